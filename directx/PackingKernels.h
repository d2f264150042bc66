#pragma once
// The vector packers written once over a small set of lane operations (Ops);
// PackingSse2.cpp, PackingSsse3.cpp and PackingAvx2.cpp instantiate them with
// their registers. Every sum fits a 16-bit lane: luma with its offsets below
// 60325, chroma with its offset from 4079 to 61199 (both unsigned), and each
// partial sum of a byte multiply-add within +-32640.

#include "directx/PackingRows.h"
#include "raster/PixelBuffer.h"

#include <cstdint>

namespace Orvex::DirectX::Kernels {

// The bytes of each pair from the luma sums with their offsets (luma in the
// high byte of each 16-bit lane) and the inverted pair chroma (in the high
// byte of the lane that outputs it), in the order of the lanes.
template <class Ops, bool uyvy>
typename Ops::Register PackYuvLanes(typename Ops::Register y, typename Ops::Register inverse) {
    if constexpr (uyvy) {
        // 255 - inverse in the low byte, below the luma.
        return Ops::Sub16(Ops::Or(y, Ops::Set16(0x00FF)), Ops::ShiftRight16(inverse, 8));
    } else {
        return Ops::Xor(Ops::ShiftRight16(y, 8),
                        Ops::AndNot(inverse, Ops::Set16(static_cast<short>(0xFF00))));
    }
}

// Calls packBlock(in, out) for each run of Ops::pixels pixels of every row and
// packs the rest of the row plainly.
template <class Ops, bool uyvy, class BlockFunction>
void PackYuvBlocks(const Raster::PixelBuffer& source, std::uint8_t* destination,
                   std::uint32_t destinationPitch, BlockFunction packBlock) {
    const int pairs = source.width / 2;
    constexpr int blockPairs = Ops::pixels / 2;
    PackingRows::ForEachRow(
        source, destination, destinationPitch, [&](const std::uint8_t* in, std::uint8_t* out) {
            int done = 0;
            for (; done + blockPairs <= pairs; done += blockPairs) {
                packBlock(in + 8 * done, out + 4 * done);
            }
            PackingRows::PackYuvRow<4, uyvy>(in + 8 * done, out + 4 * done, pairs - done);
        });
}

// The YUV packer for processors with byte shuffles and byte multiply-adds.
// Ops::pixels 32-bit pixels per step: Ops::LoadHalves gives the first and the
// second half of them, Ops::StoreInPixelOrder writes 16-bit lanes back in pixel order
// whatever order the 64-bit unpacks of the halves left them in.
//
// A byte shuffle gathers the bytes (b0, b1) of each pixel of a 128-bit lane
// into its low eight bytes and (b1, b2) into its high eight; the 64-bit unpacks
// of the two halves make u (b0, b1 in every 16-bit lane) and v (b1, b2) for the
// same pixels, a pair always sharing a 32-bit lane. An unsigned-byte by
// signed-byte multiply-add of u and one of v give every weighted sum in 16
// bits; the luma weight 129 of b1 is split as 62 on u and 67 on v, so neither
// partial sum leaves the signed 16-bit range.
//
// Luma: the sum + 128 + 16 * 256 carries the final luma in its high byte.
// Chroma: for a pixel's chroma byte c, the high byte of 0x7F7F minus the
// weighted sum is its inverse 255 - c (the weights enter negated). The pair's
// chroma is (c + c') >> 1, and the byte average (rounding up) of the two
// inverses is the inverse of exactly that, so one average gives every pair
// value. Each lane first takes the kind of chroma its output byte carries
// ("UYVY": C1 in even lanes, C2 in odd ones; "YUY2" the other way round); a
// second set of sums takes the other kind, and with the two lanes of each pair
// swapped it supplies the partner pixel's value.
template <class Ops, bool uyvy> class YuvByteBlock {
public:
    void operator()(const std::uint8_t* in, std::uint8_t* out) const {
        R low, high;
        Ops::LoadHalves(in, low, high);
        low = Ops::ShuffleBytes(low, gather);
        high = Ops::ShuffleBytes(high, gather);
        const R u = Ops::UnpackLow64(low, high);
        const R v = Ops::UnpackHigh64(low, high);
        const R y = Ops::Add16(
            Ops::Add16(Ops::MultiplyAddBytes(u, lumaU), Ops::MultiplyAddBytes(v, lumaV)), lumaBias);
        const R own = Ops::Add16(
            Ops::Add16(Ops::MultiplyAddBytes(u, ownU), Ops::MultiplyAddBytes(v, ownV)), chromaBias);
        const R other = Ops::Add16(
            Ops::Add16(Ops::MultiplyAddBytes(u, otherU), Ops::MultiplyAddBytes(v, otherV)),
            chromaBias);
        const R inverse = Ops::Average8(own, Ops::ShuffleBytes(other, swapPair));
        Ops::StoreInPixelOrder(out, PackYuvLanes<Ops, uyvy>(y, inverse));
    }

private:
    using R = typename Ops::Register;

    // Byte weights for the even 16-bit lanes (a, b) and the odd ones (c, d).
    static R Weights(int a, int b, int c, int d) {
        return Ops::Set32(static_cast<int>((a & 0xFF) | (b & 0xFF) << 8 | (c & 0xFF) << 16 |
                                           static_cast<unsigned>(d & 0xFF) << 24));
    }
    static constexpr char gatherPattern[16] = {0, 1, 4, 5, 8, 9, 12, 13, 1, 2, 5, 6, 9, 10, 13, 14};
    static constexpr char swapPattern[16] = {2, 3, 0, 1, 6, 7, 4, 5, 10, 11, 8, 9, 14, 15, 12, 13};

    const R gather = Ops::RepeatBytes(gatherPattern);
    const R swapPair = Ops::RepeatBytes(swapPattern);
    const R lumaU = Weights(66, 62, 66, 62);
    const R lumaV = Weights(67, 25, 67, 25);
    // Negated first-chroma weights: -112, 94 on u and 0, 18 on v; second
    // chroma: 38, 74 on u and 0, -112 on v.
    const R ownU = uyvy ? Weights(-112, 94, 38, 74) : Weights(38, 74, -112, 94);
    const R ownV = uyvy ? Weights(0, 18, 0, -112) : Weights(0, -112, 0, 18);
    const R otherU = uyvy ? Weights(38, 74, -112, 94) : Weights(-112, 94, 38, 74);
    const R otherV = uyvy ? Weights(0, -112, 0, 18) : Weights(0, 18, 0, -112);
    const R lumaBias = Ops::Set16(128 + 16 * 256);
    const R chromaBias = Ops::Set16(0x7F7F);
};

template <class Ops, bool uyvy>
void PackYuvRowsBytes(const Raster::PixelBuffer& source, std::uint8_t* destination,
                      std::uint32_t destinationPitch) {
    PackYuvBlocks<Ops, uyvy>(source, destination, destinationPitch, YuvByteBlock<Ops, uyvy>());
}

// The YUV packer on 16-bit lanes only (SSE2), with the luma and chroma bytes
// formed as by YuvByteBlock, from 16-bit multiplies of each byte. Ops::pixels
// 32-bit pixels per step; Ops::LoadChannels gives their first three bytes as 16-bit
// lanes in pixel order, Ops::StoreInPixelOrder writes lanes back in that order, and
// Ops::SwapPairs16 swaps the two 16-bit halves of every 32-bit lane.
template <class Ops, bool uyvy>
void PackYuvRows(const Raster::PixelBuffer& source, std::uint8_t* destination,
                 std::uint32_t destinationPitch) {
    using R = typename Ops::Register;
    // Weights for the even lanes (first) and the odd ones (second).
    auto weights = [](int even, int odd) {
        return Ops::Set32(static_cast<int>((even & 0xFFFF) | static_cast<unsigned>(odd) << 16));
    };
    const R luma0 = Ops::Set16(66), luma1 = Ops::Set16(129), luma2 = Ops::Set16(25);
    // Negated chroma weights: -112, 94, 18 (first) and 38, 74, -112 (second).
    const R own0 = uyvy ? weights(-112, 38) : weights(38, -112);
    const R own1 = uyvy ? weights(94, 74) : weights(74, 94);
    const R own2 = uyvy ? weights(18, -112) : weights(-112, 18);
    const R other0 = uyvy ? weights(38, -112) : weights(-112, 38);
    const R other1 = uyvy ? weights(74, 94) : weights(94, 74);
    const R other2 = uyvy ? weights(-112, 18) : weights(18, -112);
    const R lumaBias = Ops::Set16(128 + 16 * 256);
    const R chromaBias = Ops::Set16(0x7F7F);
    auto weigh = [](R b0, R b1, R b2, R w0, R w1, R w2, R bias) {
        return Ops::Add16(Ops::Add16(Ops::MultiplyLow16(b0, w0), Ops::MultiplyLow16(b1, w1)),
                          Ops::Add16(Ops::MultiplyLow16(b2, w2), bias));
    };
    PackYuvBlocks<Ops, uyvy>(
        source, destination, destinationPitch, [&](const std::uint8_t* in, std::uint8_t* out) {
            R b0, b1, b2;
            Ops::LoadChannels(in, b0, b1, b2);
            const R y = weigh(b0, b1, b2, luma0, luma1, luma2, lumaBias);
            const R own = weigh(b0, b1, b2, own0, own1, own2, chromaBias);
            const R other = weigh(b0, b1, b2, other0, other1, other2, chromaBias);
            Ops::StoreInPixelOrder(
                out, PackYuvLanes<Ops, uyvy>(y, Ops::Average8(own, Ops::SwapPairs16(other))));
        });
}

// The 16-bit packer, on 32-bit lanes, one pixel each. Ops::LoadHalves gives
// the first and the second half of Ops::pixels pixels, Ops::PackWords32 turns
// two registers of 32-bit values below 65536 into one of 16-bit lanes, and
// Ops::StoreInPixelOrder writes those in pixel order.
//
// Each channel is reduced by one multiply: with the rounding multiply
// (Ops::hasRoundingMultiply), (v * m + 16384) >> 15 is the nearest of 31 levels
// for every byte v with m = 3984 and of 63 with m = 8096; without it, the
// unsigned high multiplies ((v + 4) * 7973) >> 16 and ((v + 2) * 16193) >> 16
// give the same. The pixel's bytes b0 and b2 stay in place as the two 16-bit
// halves of its lane, b1 moves to the low half (b3 to the high one, where it is
// multiplied by 0); the reduced green, moved to its field, is added to blue,
// and one multiply-add of the halves puts red above them.
template <class Ops, bool sixBitGreen>
void PackRgb16Rows(const Raster::PixelBuffer& source, std::uint8_t* destination,
                   std::uint32_t destinationPitch) {
    using R = typename Ops::Register;
    constexpr bool rounding = Ops::hasRoundingMultiply;
    const R lowBytes = Ops::Set32(0x00FF00FF);
    const R offsetBlueRed = Ops::Set16(4);
    const R scaleBlueRed = Ops::Set16(rounding ? 3984 : 7973);
    const R offsetGreen = Ops::Set32(sixBitGreen ? 2 : 4);
    const R scaleGreen =
        Ops::Set32(sixBitGreen ? (rounding ? 8096 : 16193) : (rounding ? 3984 : 7973));
    const R placeRed = Ops::Set32(1 | (sixBitGreen ? 1 << 11 : 1 << 10) << 16);
    auto reduce = [](R bytes, R offset, R scale) {
        if constexpr (rounding) {
            return Ops::MultiplyRound16(bytes, scale);
        } else {
            return Ops::MultiplyHighUnsigned16(Ops::Add16(bytes, offset), scale);
        }
    };
    auto pack = [&](R pixels) {
        const R blueRed = reduce(Ops::And(pixels, lowBytes), offsetBlueRed, scaleBlueRed);
        const R green = reduce(Ops::ShiftRight16(pixels, 8), offsetGreen, scaleGreen);
        return Ops::MultiplyAdd16(Ops::Add16(blueRed, Ops::ShiftLeft16(green, 5)), placeRed);
    };
    const int blocks = source.width / Ops::pixels;
    const PackingRows::ChannelTables& tables =
        sixBitGreen ? PackingRows::tables565 : PackingRows::tables555;
    PackingRows::ForEachRow(
        source, destination, destinationPitch, [&](const std::uint8_t* in, std::uint8_t* out) {
            for (int block = 0; block < blocks; ++block) {
                R first, second;
                Ops::LoadHalves(in, first, second);
                Ops::StoreInPixelOrder(out, Ops::PackWords32(pack(first), pack(second)));
                in += 4 * Ops::pixels;
                out += 2 * Ops::pixels;
            }
            PackingRows::PackRgb16Row<4>(in, out, source.width - blocks * Ops::pixels, tables);
        });
}

} // namespace Orvex::DirectX::Kernels

namespace Orvex::DirectX::Kernels {

// Defined in PackingSse2.cpp, PackingSsse3.cpp and PackingAvx2.cpp, each
// built for its instruction set; call only when the processor has it.
void PackYuvSse2(const Raster::PixelBuffer& source, std::uint8_t* destination,
                 std::uint32_t destinationPitch, bool uyvy);
void PackYuvSsse3(const Raster::PixelBuffer& source, std::uint8_t* destination,
                  std::uint32_t destinationPitch, bool uyvy);
void PackRgb16Sse2(const Raster::PixelBuffer& source, std::uint8_t* destination,
                   std::uint32_t destinationPitch, bool sixBitGreen);
void PackYuvAvx2(const Raster::PixelBuffer& source, std::uint8_t* destination,
                 std::uint32_t destinationPitch, bool uyvy);
void PackRgb16Ssse3(const Raster::PixelBuffer& source, std::uint8_t* destination,
                    std::uint32_t destinationPitch, bool sixBitGreen);
void PackRgb16Avx2(const Raster::PixelBuffer& source, std::uint8_t* destination,
                   std::uint32_t destinationPitch, bool sixBitGreen);

} // namespace Orvex::DirectX::Kernels
