#pragma once
// The vector packers written once over a small set of 16- and 32-bit lane
// operations (Ops); PackingSse2.cpp and PackingAvx2.cpp instantiate them with
// their registers. Every sum fits a 16-bit lane: luma below 56229 unsigned,
// chroma within +-28688 signed, 16-bit channel reductions below 16194.

#include "directx/PackingRows.h"
#include "raster/PixelBuffer.h"

#include <cstdint>

namespace Orvex::DirectX::Kernels {

// Ops::pixels 32-bit pixels per step; Ops::Load gives their first three bytes
// as 16-bit lanes, Ops::Store writes lanes back in pixel order (whatever
// order Load left them in).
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

template <class Ops, bool sixBitGreen>
void PackRgb16Rows(const Raster::PixelBuffer& source, std::uint8_t* destination,
                   std::uint32_t destinationPitch) {
    using R = typename Ops::Register;
    const int blocks = source.width / Ops::pixels;
    const PackingRows::ChannelTables& tables =
        sixBitGreen ? PackingRows::tables565 : PackingRows::tables555;
    PackingRows::ForEachRow(
        source, destination, destinationPitch, [&](const std::uint8_t* in, std::uint8_t* out) {
            for (int block = 0; block < blocks; ++block) {
                R first, second, third;
                Ops::Load(in, first, second, third);
                const R blue = Reduce<Ops>(first, 31);
                const R green = Ops::ShiftLeft16(Reduce<Ops>(second, sixBitGreen ? 63 : 31), 5);
                const R red = Ops::ShiftLeft16(Reduce<Ops>(third, 31), sixBitGreen ? 11 : 10);
                Ops::Store(out, Ops::Or(Ops::Or(blue, green), red));
                in += 4 * Ops::pixels;
                out += 2 * Ops::pixels;
            }
            PackingRows::PackRgb16Row<4>(in, out, source.width - blocks * Ops::pixels, tables);
        });
}

} // namespace Orvex::DirectX::Kernels

namespace Orvex::DirectX::Kernels {

// Defined in PackingSse2.cpp and PackingAvx2.cpp, each built for its
// instruction set; call only when the processor has it.
void PackYuvSse2(const Raster::PixelBuffer& source, std::uint8_t* destination,
                 std::uint32_t destinationPitch, bool uyvy);
void PackRgb16Sse2(const Raster::PixelBuffer& source, std::uint8_t* destination,
                   std::uint32_t destinationPitch, bool sixBitGreen);
void PackYuvAvx2(const Raster::PixelBuffer& source, std::uint8_t* destination,
                 std::uint32_t destinationPitch, bool uyvy);
void PackRgb16Avx2(const Raster::PixelBuffer& source, std::uint8_t* destination,
                   std::uint32_t destinationPitch, bool sixBitGreen);

} // namespace Orvex::DirectX::Kernels
