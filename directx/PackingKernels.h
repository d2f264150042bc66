#pragma once
// The vector packers written once over a small set of lane operations (Ops);
// PackingSse2.cpp, PackingSsse3.cpp and PackingAvx2.cpp instantiate them with
// their registers. Every sum fits a 16-bit lane: luma below 56229 unsigned,
// chroma within +-28688 signed, 16-bit channel reductions below 16194.

#include "directx/PackingRows.h"
#include "raster/PixelBuffer.h"

#include <cstdint>

namespace Orvex::DirectX::Kernels {

// The YUV packer for processors with byte shuffles and byte multiply-adds.
// Ops::pixels 32-bit pixels per step: Ops::LoadHalves gives the first and the
// second half of them, Ops::Store writes 16-bit lanes back in pixel order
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
        const R inverse = Ops::AverageBytes(own, Ops::ShuffleBytes(other, swapPair));
        if constexpr (uyvy) {
            // 255 - inverse in the low byte, below the luma.
            Ops::Store(out, Ops::Sub16(Ops::Or(y, lowByte), Ops::ShiftRight16(inverse, 8)));
        } else {
            Ops::Store(out, Ops::Xor(Ops::ShiftRight16(y, 8), Ops::AndNot(inverse, highByte)));
        }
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
    const R lowByte = Ops::Set16(0x00FF);
    const R highByte = Ops::Set16(static_cast<short>(0xFF00));
};

template <class Ops, bool uyvy>
void PackYuvRowsBytes(const Raster::PixelBuffer& source, std::uint8_t* destination,
                      std::uint32_t destinationPitch) {
    const YuvByteBlock<Ops, uyvy> block;
    const int pairs = source.width / 2;
    constexpr int blockPairs = Ops::pixels / 2;
    PackingRows::ForEachRow(
        source, destination, destinationPitch, [&](const std::uint8_t* in, std::uint8_t* out) {
            int done = 0;
            for (; done + blockPairs <= pairs; done += blockPairs) {
                block(in + 8 * done, out + 4 * done);
            }
            PackingRows::PackYuvRow<4, uyvy>(in + 8 * done, out + 4 * done, pairs - done);
        });
}

// The YUV packer on 16- and 32-bit lanes only (SSE2). Ops::pixels 32-bit
// pixels per step; Ops::Load gives their first three bytes as 16-bit lanes,
// Ops::Store writes lanes back in pixel order (whatever order Load left them
// in).
template <class Ops, bool uyvy>
void PackYuvRows(const Raster::PixelBuffer& source, std::uint8_t* destination,
                 std::uint32_t destinationPitch) {
    using R = typename Ops::Register;
    const int pairs = source.width / 2;
    const int blocks = pairs / (Ops::pixels / 2);
    const R rounding = Ops::Set16(128);
    const R ones = Ops::Set16(1);
    const R highByte = Ops::Set16(static_cast<short>(0xFF00));
    // The offsets (16 for luma, 128 for chroma) of the four bytes of a pair,
    // added once to the packed word: ((a + 128) + (b + 128)) >> 1 is
    // ((a + b) >> 1) + 128, and each field ends in 0 ... 255, so adding the
    // signed fields and the offsets gives exactly the bytes.
    const R offsets = Ops::Set32(uyvy ? 0x10801080 : static_cast<int>(0x80108010u));
    PackingRows::ForEachRow(
        source, destination, destinationPitch, [&](const std::uint8_t* in, std::uint8_t* out) {
            for (int block = 0; block < blocks; ++block) {
                R first, second, third;
                Ops::Load(in, first, second, third);
                R y = Ops::Add16(Ops::Mul16(first, Ops::Set16(66)),
                                 Ops::Mul16(second, Ops::Set16(129)));
                y = Ops::Add16(y, Ops::Mul16(third, Ops::Set16(25)));
                // Luma already in its place: the high byte of each 16-bit lane for
                // "UYVY", the low byte for "YUY2".
                y = Ops::Add16(y, rounding);
                y = uyvy ? Ops::And(y, highByte) : Ops::ShiftRight16(y, 8);

                R c1 = Ops::Sub16(Ops::Mul16(first, Ops::Set16(112)),
                                  Ops::Mul16(second, Ops::Set16(94)));
                c1 = Ops::Sub16(c1, Ops::Mul16(third, Ops::Set16(18)));
                c1 = Ops::ShiftRightSigned16(Ops::Add16(c1, rounding), 8);

                R c2 = Ops::Sub16(Ops::Mul16(third, Ops::Set16(112)),
                                  Ops::Mul16(first, Ops::Set16(38)));
                c2 = Ops::Sub16(c2, Ops::Mul16(second, Ops::Set16(74)));
                c2 = Ops::ShiftRightSigned16(Ops::Add16(c2, rounding), 8);

                // Each 32-bit lane holds a pair (left in the low word): sum, halve.
                const R c1Pair = Ops::ShiftRightSigned32(Ops::MultiplyAddPairs16(c1, ones), 1);
                const R c2Pair = Ops::ShiftRightSigned32(Ops::MultiplyAddPairs16(c2, ones), 1);
                R packed;
                if constexpr (uyvy) {
                    packed = Ops::Add32(Ops::Add32(c1Pair, Ops::ShiftLeft32(c2Pair, 16)),
                                        Ops::Add32(y, offsets));
                } else {
                    packed = Ops::Add32(Ops::Add32(y, Ops::ShiftLeft32(c2Pair, 8)),
                                        Ops::Add32(Ops::ShiftLeft32(c1Pair, 24), offsets));
                }
                Ops::Store(out, packed);
                in += 4 * Ops::pixels;
                out += 2 * Ops::pixels;
            }
            PackingRows::PackYuvRow<4, uyvy>(in, out, pairs - blocks * (Ops::pixels / 2));
        });
}

// (v * levels + 127) / 255 for every byte v, exactly: (t + (t >> 8)) >> 8
// with t = v * levels + 128.
template <class Ops> typename Ops::Register Reduce(typename Ops::Register value, short levels) {
    const typename Ops::Register t =
        Ops::Add16(Ops::Mul16(value, Ops::Set16(levels)), Ops::Set16(128));
    return Ops::ShiftRight16(Ops::Add16(t, Ops::ShiftRight16(t, 8)), 8);
}

// Calls packBlock(in, out) for each run of Ops::pixels pixels of every row and
// packs the rest of the row plainly.
template <class Ops, bool sixBitGreen, class BlockFunction>
void PackRgb16Blocks(const Raster::PixelBuffer& source, std::uint8_t* destination,
                     std::uint32_t destinationPitch, BlockFunction packBlock) {
    const int blocks = source.width / Ops::pixels;
    const PackingRows::ChannelTables& tables =
        sixBitGreen ? PackingRows::tables565 : PackingRows::tables555;
    PackingRows::ForEachRow(
        source, destination, destinationPitch, [&](const std::uint8_t* in, std::uint8_t* out) {
            for (int block = 0; block < blocks; ++block) {
                packBlock(in, out);
                in += 4 * Ops::pixels;
                out += 2 * Ops::pixels;
            }
            PackingRows::PackRgb16Row<4>(in, out, source.width - blocks * Ops::pixels, tables);
        });
}

template <class Ops, bool sixBitGreen>
void PackRgb16Rows(const Raster::PixelBuffer& source, std::uint8_t* destination,
                   std::uint32_t destinationPitch) {
    using R = typename Ops::Register;
    PackRgb16Blocks<Ops, sixBitGreen>(
        source, destination, destinationPitch, [](const std::uint8_t* in, std::uint8_t* out) {
            R first, second, third;
            Ops::Load(in, first, second, third);
            const R blue = Reduce<Ops>(first, 31);
            const R green = Ops::ShiftLeft16(Reduce<Ops>(second, sixBitGreen ? 63 : 31), 5);
            const R red = Ops::ShiftLeft16(Reduce<Ops>(third, 31), sixBitGreen ? 11 : 10);
            Ops::Store(out, Ops::Or(Ops::Or(blue, green), red));
        });
}

// The 16-bit packer for processors with the rounding 16-bit multiply of SSSE3,
// on 32-bit lanes, one pixel each. Ops::LoadHalves gives the first and the
// second half of Ops::pixels pixels, Ops::PackWords32 turns two registers of
// 32-bit values below 65536 into one of 16-bit lanes, and Ops::Store writes
// those in pixel order.
//
// The rounding multiply gives (v * m + 16384) >> 15, which for every byte v is
// the nearest of 31 levels with m = 3984 and of 63 with m = 8096. The pixel's
// bytes b0 and b2 stay in place as the two 16-bit halves of its lane, b1 moves
// to the low half (b3 to the high one, where it is multiplied by 0); the
// reduced green, moved to its field, is added to blue, and one multiply-add
// of the halves puts red above them.
template <class Ops, bool sixBitGreen>
void PackRgb16RowsRounding(const Raster::PixelBuffer& source, std::uint8_t* destination,
                           std::uint32_t destinationPitch) {
    using R = typename Ops::Register;
    const R lowBytes = Ops::Set32(0x00FF00FF);
    const R scaleBlueRed = Ops::Set16(3984);
    const R scaleGreen = Ops::Set32(sixBitGreen ? 8096 : 3984);
    const R placeRed = Ops::Set32(1 | (sixBitGreen ? 1 << 11 : 1 << 10) << 16);
    auto pack = [&](R pixels) {
        const R blueRed = Ops::MultiplyRound16(Ops::And(pixels, lowBytes), scaleBlueRed);
        const R green = Ops::MultiplyRound16(Ops::ShiftRight16(pixels, 8), scaleGreen);
        return Ops::MultiplyAddPairs16(Ops::Add16(blueRed, Ops::ShiftLeft16(green, 5)), placeRed);
    };
    PackRgb16Blocks<Ops, sixBitGreen>(
        source, destination, destinationPitch, [&](const std::uint8_t* in, std::uint8_t* out) {
            R first, second;
            Ops::LoadHalves(in, first, second);
            Ops::Store(out, Ops::PackWords32(pack(first), pack(second)));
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
