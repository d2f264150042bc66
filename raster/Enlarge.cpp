#include "raster/Enlarge.h"

#include "raster/EnlargeArithmetic.h"
#include "raster/EnlargeShared.h"
#include "raster/EnlargeSharp.h"
#include "raster/PixelLayout.h"
#include "raster/Simd.h"
#include "raster/Stretch.h"

#include <cstring>

namespace Raster {

namespace {

using Detail::Carver;
using Detail::CarveWorkingMemory;
using Detail::RowCache;
using Detail::SimdLevel;
using Detail::SourceRow;

struct SmoothTables {
    std::uint32_t* firsts;
    std::int16_t* weights;
    std::int8_t* pairs;
    std::uint8_t* padded;
    RowCache<2> cache;
};

void SmoothRow(const PixelBuffer& source, std::uint32_t row, std::size_t width,
               const SmoothTables& tables, std::uint8_t* out, SimdLevel level) {
    const std::size_t sourceBytes = RowBytes(source);
    std::uint8_t* padded = tables.padded;
    std::memcpy(padded, SourceRow(source, row), sourceBytes);
    std::memcpy(padded + sourceBytes, padded + sourceBytes - 4, 4);
    std::size_t j = 0;
    if (level == SimdLevel::Avx2) {
        j = Detail::SmoothRowAvx2(padded, out, tables.firsts, tables.pairs, width);
    } else if (level == SimdLevel::Sse2) {
        j = Detail::SmoothRowSse2(padded, out, tables.firsts, tables.weights, width);
    }
    for (; j < width; ++j) {
        const std::uint8_t* first = padded + 4 * std::size_t{tables.firsts[j]};
        const auto weight = static_cast<std::uint32_t>(tables.weights[8 * j + 4]);
        for (std::size_t c = 0; c < 4; ++c) {
            out[4 * j + c] =
                static_cast<std::uint8_t>(Detail::Blend(first[c], first[4 + c], weight));
        }
    }
}

bool EnlargeSmooth(const PixelBuffer& source, PixelBuffer& destination, SimdLevel level) {
    const std::uint32_t sw = source.width;
    const std::uint32_t sh = source.height;
    const std::size_t dw = destination.width;
    const std::uint32_t dh = destination.height;
    const std::size_t rowBytes = RowBytes(destination);

    const auto carve = [&](Carver& carver, SmoothTables& tables) {
        tables.firsts = carver.Take<std::uint32_t>(dw);
        tables.weights = carver.Take<std::int16_t>(8 * dw);
        tables.pairs = carver.Take<std::int8_t>(8 * dw);
        tables.padded = carver.Take<std::uint8_t>(4 * (std::size_t{sw} + 1));
        for (std::uint8_t*& row : tables.cache.rows) {
            row = carver.Take<std::uint8_t>(rowBytes);
        }
    };
    SmoothTables tables;
    if (!CarveWorkingMemory(tables, carve)) {
        return false;
    }
    for (std::size_t j = 0; j < dw; ++j) {
        const Detail::LinearTap tap = Detail::MakeLinearTap(static_cast<std::uint32_t>(j), sw,
                                                            static_cast<std::uint32_t>(dw));
        tables.firsts[j] = tap.first;
        for (std::size_t c = 0; c < 4; ++c) {
            tables.weights[8 * j + c] = static_cast<std::int16_t>(128 - tap.weight);
            tables.weights[8 * j + 4 + c] = static_cast<std::int16_t>(tap.weight);
            tables.pairs[8 * j + 2 * c] = static_cast<std::int8_t>(-std::int32_t(tap.weight));
            tables.pairs[8 * j + 2 * c + 1] = static_cast<std::int8_t>(tap.weight);
        }
    }
    // A source row as wide as the destination enlarges to itself.
    const auto along = [&](std::uint32_t row) -> const std::uint8_t* {
        if (sw == dw) {
            return SourceRow(source, row);
        }
        const std::size_t slot = row & 1u;
        if (tables.cache.tags[slot] != row) {
            SmoothRow(source, row, dw, tables, tables.cache.rows[slot], level);
            tables.cache.tags[slot] = row;
        }
        return tables.cache.rows[slot];
    };
    std::uint8_t* out = destination.bits;
    for (std::uint32_t i = 0; i < dh; ++i, out += destination.pitch) {
        const Detail::LinearTap tap = Detail::MakeLinearTap(i, sh, dh);
        const std::uint8_t* a = along(tap.first);
        if (tap.weight == 0) {
            std::memcpy(out, a, rowBytes);
            continue;
        }
        const std::uint8_t* b = along(tap.first + 1);
        std::size_t x = 0;
        if (level == SimdLevel::Avx2) {
            x = Detail::BlendRowsAvx2(a, b, out, rowBytes, tap.weight);
        } else if (level == SimdLevel::Sse2) {
            x = Detail::BlendRowsSse2(a, b, out, rowBytes, tap.weight);
        }
        for (; x < rowBytes; ++x) {
            out[x] = static_cast<std::uint8_t>(Detail::Blend(a[x], b[x], tap.weight));
        }
    }
    return true;
}

} // namespace

namespace Detail {

WorkingMemory& EnlargeWorkingMemory() {
    thread_local WorkingMemory memory;
    return memory;
}

} // namespace Detail

Smoothing NextSmoothing(Smoothing smoothing) {
    const auto word = static_cast<std::uint32_t>(smoothing);
    return word + 1 < kSmoothingCount ? static_cast<Smoothing>(word + 1) : Smoothing::Pixels;
}

Smoothing SmoothingFromWord(std::uint32_t word) {
    return word < kSmoothingCount ? static_cast<Smoothing>(word) : Smoothing::Pixels;
}

bool Enlarge(const PixelBuffer& source, PixelBuffer& destination, Smoothing smoothing) {
    if ((smoothing != Smoothing::Smooth && smoothing != Smoothing::Sharp) ||
        source.bitsPerPixel != 32 || destination.bitsPerPixel != 32) {
        return Stretch(source, destination);
    }
    if (!HasPixels(source) || !HasPixels(destination)) {
        return false;
    }
    const SimdLevel level = Detail::ActiveSimd();
    const bool done = smoothing == Smoothing::Smooth
                          ? EnlargeSmooth(source, destination, level)
                          : Detail::EnlargeSharp(source, destination, level);
    return done || Stretch(source, destination);
}

} // namespace Raster
