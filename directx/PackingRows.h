#pragma once
// Scalar row packers shared by the plain-C++ paths and the tails of the
// vector paths. Internal to the packing library. Portable code.

#include "raster/PixelBuffer.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

// Internal linkage: the files built for wider instruction sets include this
// too, and their copies must not stand in for the plain ones at link time.
namespace Orvex::DirectX::PackingRows {
namespace {

static_assert(std::endian::native == std::endian::little);

// Calls packRow(source row, destination row) for every row, each at its pitch.
template <class RowFunction>
inline void ForEachRow(const Raster::PixelBuffer& source, std::uint8_t* destination,
                       std::uint32_t destinationPitch, RowFunction packRow) {
    const std::uint8_t* row = source.bits;
    for (int r = 0; r < source.height; ++r) {
        packRow(row, destination);
        row += source.pitch;
        destination += destinationPitch;
    }
}

// One row of pairs; the step (3 or 4 bytes per pixel) and the order fixed per call.
template <int step, bool uyvy>
inline void PackYuvRow(const std::uint8_t* source, std::uint8_t* destination, int pairs) {
    for (int pair = 0; pair < pairs; ++pair) {
        const std::uint8_t* left = source;
        const std::uint8_t* right = source + step;
        const int l0 = left[0], l1 = left[1], l2 = left[2];
        const int r0 = right[0], r1 = right[1], r2 = right[2];
        const std::uint32_t yLeft = ((66 * l0 + 129 * l1 + 25 * l2 + 128) >> 8) + 16;
        const std::uint32_t yRight = ((66 * r0 + 129 * r1 + 25 * r2 + 128) >> 8) + 16;
        const std::uint32_t c1 = (((112 * l0 - 94 * l1 - 18 * l2 + 128) >> 8) +
                                  ((112 * r0 - 94 * r1 - 18 * r2 + 128) >> 8) + 256) >>
                                 1;
        const std::uint32_t c2 = (((-38 * l0 - 74 * l1 + 112 * l2 + 128) >> 8) +
                                  ((-38 * r0 - 74 * r1 + 112 * r2 + 128) >> 8) + 256) >>
                                 1;
        const std::uint32_t packed = uyvy ? c1 | yLeft << 8 | c2 << 16 | yRight << 24
                                          : yLeft | c2 << 8 | yRight << 16 | c1 << 24;
        std::memcpy(destination, &packed, 4);
        source += 2 * step;
        destination += 4;
    }
}

// Nearest of levels + 1 steps for an 8-bit channel, halves rounded up.
constexpr unsigned Reduce(unsigned value, unsigned levels) {
    return (value * levels + 127) / 255;
}

// Each byte value already reduced and moved to its field, so a pixel is three
// look-ups and two ors.
struct ChannelTables {
    std::array<std::uint16_t, 256> blue;
    std::array<std::uint16_t, 256> green;
    std::array<std::uint16_t, 256> red;
};

constexpr ChannelTables MakeTables(bool sixBitGreen) {
    ChannelTables tables{};
    for (unsigned v = 0; v < 256; ++v) {
        tables.blue[v] = static_cast<std::uint16_t>(Reduce(v, 31));
        tables.green[v] =
            static_cast<std::uint16_t>(sixBitGreen ? Reduce(v, 63) << 5 : Reduce(v, 31) << 5);
        tables.red[v] = static_cast<std::uint16_t>(Reduce(v, 31) << (sixBitGreen ? 11 : 10));
    }
    return tables;
}

constexpr ChannelTables tables565 = MakeTables(true);
constexpr ChannelTables tables555 = MakeTables(false);

template <int step>
inline void PackRgb16Row(const std::uint8_t* source, std::uint8_t* destination, int pixels,
                         const ChannelTables& tables) {
    for (int x = 0; x < pixels; ++x) {
        const std::uint16_t value =
            tables.blue[source[0]] | tables.green[source[1]] | tables.red[source[2]];
        std::memcpy(destination, &value, 2);
        source += step;
        destination += 2;
    }
}

} // namespace
} // namespace Orvex::DirectX::PackingRows
