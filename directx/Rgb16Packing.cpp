#include "directx/Rgb16Packing.h"

#include "directx/PackingSimd.h"

#include <array>
#include <cstring>

namespace Orvex::DirectX {

namespace {

// Nearest of levels + 1 steps for an 8-bit channel, halves rounded up.
constexpr unsigned Reduce(unsigned value, unsigned levels) {
    return (value * levels + 127) / 255;
}

struct ChannelTables {
    std::array<std::uint16_t, 256> blue;
    std::array<std::uint16_t, 256> green;
    std::array<std::uint16_t, 256> red;
};

// Each byte value already reduced and moved to its field, so a pixel is three
// look-ups and two ors.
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
void PackRows(const Raster::PixelBuffer& source, std::uint8_t* destination,
              std::uint32_t destinationPitch, const ChannelTables& tables) {
    const std::uint8_t* row = source.bits;
    for (int r = 0; r < source.height; ++r) {
        const std::uint8_t* pixel = row;
        std::uint8_t* out = destination;
        for (int x = 0; x < source.width; ++x) {
            const std::uint16_t value =
                tables.blue[pixel[0]] | tables.green[pixel[1]] | tables.red[pixel[2]];
            std::memcpy(out, &value, 2);
            pixel += step;
            out += 2;
        }
        row += source.pitch;
        destination += destinationPitch;
    }
}

#if GLIMRA_PACKING_SSE2
// (v * levels + 127) / 255 for every byte v, exactly: t + (t >> 8) >> 8 with
// t = v * levels + 128 (t stays below 16194).
GLIMRA_SSE2_FUNCTION inline __m128i ReduceLanes(__m128i value, short levels) {
    const __m128i t =
        _mm_add_epi16(_mm_mullo_epi16(value, _mm_set1_epi16(levels)), _mm_set1_epi16(128));
    return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
}

// Eight 32-bit pixels, sixteen bytes out, per step; the rest of a row as above.
GLIMRA_SSE2_FUNCTION void PackRowsSse2(const Raster::PixelBuffer& source, std::uint8_t* destination,
                                       std::uint32_t destinationPitch, bool sixBitGreen,
                                       const ChannelTables& tables) {
    const int blocks = source.width / 8;
    const short greenLevels = sixBitGreen ? 63 : 31;
    const int redShift = sixBitGreen ? 11 : 10;
    const std::uint8_t* row = source.bits;
    for (int r = 0; r < source.height; ++r) {
        const std::uint8_t* in = row;
        std::uint8_t* out = destination;
        for (int block = 0; block < blocks; ++block) {
            const Simd::Channels c = Simd::LoadEightPixels(in);
            const __m128i value =
                _mm_or_si128(_mm_or_si128(ReduceLanes(c.first, 31),
                                          _mm_slli_epi16(ReduceLanes(c.second, greenLevels), 5)),
                             _mm_sll_epi16(ReduceLanes(c.third, 31), _mm_cvtsi32_si128(redShift)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), value);
            in += 32;
            out += 16;
        }
        for (int x = 8 * blocks; x < source.width; ++x) {
            const std::uint16_t value =
                tables.blue[in[0]] | tables.green[in[1]] | tables.red[in[2]];
            std::memcpy(out, &value, 2);
            in += 4;
            out += 2;
        }
        row += source.pitch;
        destination += destinationPitch;
    }
}
#endif

} // namespace

void PackRgb16Reference(const Raster::PixelBuffer& source, std::uint8_t* destination,
                        std::uint32_t destinationPitch, std::uint32_t greenMask) {
    const bool sixBitGreen = greenMask == GreenMask565;
    for (int r = 0; r < source.height; ++r) {
        const std::uint8_t* sourceRow = source.bits + static_cast<std::size_t>(r) * source.pitch;
        std::uint8_t* out = destination + static_cast<std::size_t>(r) * destinationPitch;
        for (int x = 0; x < source.width; ++x) {
            const std::uint8_t* pixel = sourceRow + x * source.bytesPerPixel;
            const unsigned blue = (pixel[0] * 31u + 127) / 255;
            const unsigned red = (pixel[2] * 31u + 127) / 255;
            unsigned value;
            if (sixBitGreen) {
                const unsigned green = (pixel[1] * 63u + 127) / 255;
                value = red << 11 | green << 5 | blue;
            } else {
                const unsigned green = (pixel[1] * 31u + 127) / 255;
                value = red << 10 | green << 5 | blue;
            }
            out[2 * x] = static_cast<std::uint8_t>(value);
            out[2 * x + 1] = static_cast<std::uint8_t>(value >> 8);
        }
    }
}

void PackRgb16(const Raster::PixelBuffer& source, std::uint8_t* destination,
               std::uint32_t destinationPitch, std::uint32_t greenMask) {
    const ChannelTables& tables = greenMask == GreenMask565 ? tables565 : tables555;
#if GLIMRA_PACKING_SSE2
    if (source.bytesPerPixel == 4 && Simd::HasSse2()) {
        PackRowsSse2(source, destination, destinationPitch, greenMask == GreenMask565, tables);
        return;
    }
#endif
    if (source.bytesPerPixel == 4) {
        PackRows<4>(source, destination, destinationPitch, tables);
    } else if (source.bytesPerPixel == 3) {
        PackRows<3>(source, destination, destinationPitch, tables);
    } else {
        PackRgb16Reference(source, destination, destinationPitch, greenMask);
    }
}

} // namespace Orvex::DirectX
