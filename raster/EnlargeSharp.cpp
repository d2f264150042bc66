#include "raster/EnlargeSharp.h"

#include "raster/EnlargeArithmetic.h"
#include "raster/EnlargeShared.h"
#include "raster/PixelLayout.h"

#include <cstring>

namespace Raster::Detail {

namespace {

struct SharpTables {
    std::uint32_t* nearest;
    std::int16_t* phases;
    // For the AVX2 row kernel, where the destination is at least as wide as
    // the source.
    std::int32_t* wordIndices;
    std::int32_t* pixelIndices;
    std::uint8_t* padded;
    std::uint8_t* paddedOutside;
    SharpPlanes taps;
    // Each destination row's nearest source row and scaled phase.
    std::uint32_t* rowNearest;
    std::int32_t* rowPhases;
    // From two above a band's source row to two below (three below the
    // second of the bands taken together at exactly two or four times).
    RowCache<6> cache;
    // The masks of SharpOutside down the columns, by row index (which runs
    // one beyond the picture at both ends): from one above a band's source
    // row to one below (two below the second of two bands).
    RowCache<4> outside;
};

void Outside(const std::uint8_t* above, const std::uint8_t* row, const std::uint8_t* below,
             std::uint8_t* out, std::size_t bytes, SimdLevel level) {
    std::size_t x = 0;
    if (level == SimdLevel::Avx2) {
        x = SharpOutsideAvx2(above, row, below, out, bytes);
    } else if (level == SimdLevel::Sse2) {
        x = SharpOutsideSse2(above, row, below, out, bytes);
    }
    for (; x < bytes; ++x) {
        const bool inside =
            (above[x] < row[x] && row[x] < below[x]) || (above[x] > row[x] && row[x] > below[x]);
        out[x] = inside ? 0u : 0xFFu;
    }
}

// The row's values along it, one byte a channel.
void SharpRow(const PixelBuffer& source, std::uint32_t row, std::size_t width, std::int32_t gain,
              const SharpTables& tables, std::uint8_t* out, SimdLevel level) {
    const std::size_t sw = source.width;
    const std::size_t sourceBytes = RowBytes(source);
    // Two pixels more at each end, repeating the end pixels.
    std::uint8_t* padded = tables.padded;
    std::memcpy(padded + 8, SourceRow(source, row), sourceBytes);
    std::memcpy(padded, padded + 8, 4);
    std::memcpy(padded + 4, padded + 8, 4);
    std::memcpy(padded + 8 + sourceBytes, padded + 4 + sourceBytes, 4);
    std::memcpy(padded + 12 + sourceBytes, padded + 4 + sourceBytes, 4);
    // From pixel -1 to pixel sw.
    Outside(padded, padded + 4, padded + 8, tables.paddedOutside, sourceBytes + 8, level);

    // Exactly two or four times: pixel z k + s takes pixel k at the phase of
    // destination pixel s.
    const std::size_t zoom = width % sw == 0 ? width / sw : 0;
    if (level != SimdLevel::None && (zoom == 2 || zoom == 4)) {
        std::int16_t slotPhases[4];
        for (std::size_t s = 0; s < zoom; ++s) {
            slotPhases[s] = tables.phases[4 * s];
        }
        const std::uint8_t* outside = tables.paddedOutside;
        std::size_t k = 0;
        if (level == SimdLevel::Avx2) {
            k = zoom == 2 ? SharpAlongTwiceAvx2(padded, outside, out, sw)
                          : SharpAlongFourTimesAvx2(padded, outside, out, sw);
        } else {
            k = zoom == 2 ? SharpAlongTwiceSse2(padded, outside, out, sw)
                          : SharpAlongFourTimesSse2(padded, outside, out, sw);
        }
        for (std::size_t at = 4 * k; at < sourceBytes; ++at) {
            const SharpTap tap = MakeSharpTap(padded[at], padded[at + 4], padded[at + 8],
                                              padded[at + 12], padded[at + 16], gain);
            const std::size_t pixel = at / 4;
            for (std::size_t s = 0; s < zoom; ++s) {
                out[4 * (zoom * pixel + s) + at % 4] =
                    static_cast<std::uint8_t>(SharpValue(tap, slotPhases[s]));
            }
        }
        return;
    }

    const SharpPlanes& taps = tables.taps;
    std::size_t k = 0;
    if (level == SimdLevel::Avx2) {
        k = SharpAlongAvx2(padded, tables.paddedOutside, taps, sw, gain);
    } else if (level == SimdLevel::Sse2) {
        k = SharpAlongSse2(padded, tables.paddedOutside, taps, sw, gain);
    }
    for (std::size_t at = 4 * k; at < sourceBytes; ++at) {
        const SharpTap tap = MakeSharpTap(padded[at], padded[at + 4], padded[at + 8],
                                          padded[at + 12], padded[at + 16], gain);
        taps.base[at] = static_cast<std::int16_t>(tap.base);
        taps.step[at] = static_cast<std::int16_t>(tap.step);
        taps.lo[at] = static_cast<std::uint8_t>(tap.lo);
        taps.hi[at] = static_cast<std::uint8_t>(tap.hi);
    }
    std::size_t j = 0;
    if (level == SimdLevel::Avx2 && width >= sw) {
        j = SharpRowAvx2(taps, tables.nearest, tables.wordIndices, tables.pixelIndices,
                         tables.phases, out, width);
    } else if (level != SimdLevel::None) {
        j = SharpRowSse2(taps, tables.nearest, tables.phases, out, width);
    }
    for (; j < width; ++j) {
        const std::size_t from = 4 * std::size_t{tables.nearest[j]};
        for (std::size_t c = 0; c < 4; ++c) {
            const SharpTap tap = {taps.base[from + c], taps.step[from + c], taps.lo[from + c],
                                  taps.hi[from + c]};
            out[4 * j + c] = static_cast<std::uint8_t>(SharpValue(tap, tables.phases[4 * j]));
        }
    }
}

// Where destination pixels j ... j + 3 (and j ... j + 7) find their source
// pixels' taps among the 32-bit pieces of a plane that start at pixel j's
// nearest: two pieces a pixel in base and step, one in lo and hi.
void SharpRowIndices(const std::uint32_t* nearest, std::size_t width, std::int32_t* wordIndices,
                     std::int32_t* pixelIndices) {
    for (std::size_t j = 0; j < width / 8 * 8; ++j) {
        const auto from = [&](std::size_t group) {
            return static_cast<std::int32_t>(nearest[j] - nearest[j - j % group]);
        };
        wordIndices[2 * j] = 2 * from(4);
        wordIndices[2 * j + 1] = 2 * from(4) + 1;
        pixelIndices[j] = from(8);
    }
}

} // namespace

bool EnlargeSharp(const PixelBuffer& source, PixelBuffer& destination, SimdLevel level) {
    const std::uint32_t sw = source.width;
    const std::uint32_t sh = source.height;
    const std::size_t dw = destination.width;
    const std::uint32_t dh = destination.height;
    const std::size_t rowBytes = RowBytes(destination);
    const std::int32_t acrossGain = EdgeGain(sw, static_cast<std::uint32_t>(dw));
    const std::int32_t downGain = EdgeGain(sh, dh);

    const auto carve = [&](Carver& carver, SharpTables& tables) {
        tables.nearest = carver.Take<std::uint32_t>(dw);
        tables.phases = carver.Take<std::int16_t>(4 * dw);
        tables.wordIndices = carver.Take<std::int32_t>(2 * dw);
        tables.pixelIndices = carver.Take<std::int32_t>(dw);
        tables.padded = carver.Take<std::uint8_t>(4 * (std::size_t{sw} + 4));
        tables.paddedOutside = carver.Take<std::uint8_t>(4 * (std::size_t{sw} + 2));
        // Room for the eight pixels the row kernels may read beyond the last.
        const std::size_t planeChannels = 4 * (std::size_t{sw} + 8);
        tables.taps = {
            carver.Take<std::uint8_t>(planeChannels), carver.Take<std::uint8_t>(planeChannels),
            carver.Take<std::int16_t>(planeChannels), carver.Take<std::int16_t>(planeChannels)};
        tables.rowNearest = carver.Take<std::uint32_t>(dh);
        tables.rowPhases = carver.Take<std::int32_t>(dh);
        for (std::uint8_t*& row : tables.cache.rows) {
            row = carver.Take<std::uint8_t>(rowBytes);
        }
        for (std::uint8_t*& row : tables.outside.rows) {
            row = carver.Take<std::uint8_t>(rowBytes);
        }
    };
    SharpTables tables;
    if (!CarveWorkingMemory(tables, carve)) {
        return false;
    }
    tables.outside.Clear();
    CentrePositions across(sw, static_cast<std::uint32_t>(dw));
    for (std::size_t j = 0; j < dw; ++j) {
        const SharpPlace place = SharpPlaceAt(across.Next());
        tables.nearest[j] = place.nearest;
        for (std::size_t c = 0; c < 4; ++c) {
            tables.phases[4 * j + c] = static_cast<std::int16_t>(ScaledPhase(place.phase));
        }
    }
    if (level == SimdLevel::Avx2 && dw >= sw) {
        SharpRowIndices(tables.nearest, dw, tables.wordIndices, tables.pixelIndices);
    }
    const auto clamped = [&](std::int64_t wanted) {
        return static_cast<std::uint32_t>(
            wanted < 0 ? 0 : (wanted >= std::int64_t{sh} ? sh - 1 : wanted));
    };
    // A source row as wide as the destination enlarges to itself (every
    // phase is 0 and every tap gives its own pixel).
    const auto along = [&](std::int64_t wanted) -> const std::uint8_t* {
        const std::uint32_t row = clamped(wanted);
        if (sw == dw) {
            return SourceRow(source, row);
        }
        const std::size_t slot = row % 6u;
        if (tables.cache.tags[slot] != row) {
            SharpRow(source, row, dw, acrossGain, tables, tables.cache.rows[slot], level);
            tables.cache.tags[slot] = row;
        }
        return tables.cache.rows[slot];
    };
    const auto outside = [&](std::int64_t wanted) -> const std::uint8_t* {
        const auto slot = static_cast<std::size_t>((wanted + 4) % 4);
        std::uint8_t* mask = tables.outside.rows[slot];
        if (tables.outside.tags[slot] != wanted) {
            Outside(along(wanted - 1), along(wanted), along(wanted + 1), mask, rowBytes, level);
            tables.outside.tags[slot] = wanted;
        }
        return mask;
    };
    // Exactly two or four times down: every band that many rows at the phases
    // and gain SharpBandTwice and SharpBandFourTimes work with.
    const std::uint32_t wholeDown = dh % sh == 0 ? dh / sh : 0;
    CentrePositions down(sh, dh);
    for (std::uint32_t i = 0; i < dh; ++i) {
        const SharpPlace place = SharpPlaceAt(down.Next());
        tables.rowNearest[i] = place.nearest;
        tables.rowPhases[i] = ScaledPhase(place.phase);
    }
    // At exactly two or four times down the bands' kernel takes two bands at
    // a time and makes the masks of the rows below them, which the next
    // bands need, on its way.
    const bool whole = (wholeDown == 2 || wholeDown == 4) && level != SimdLevel::None;
    std::uint32_t i = 0;
    while (i < dh) {
        // One band, the destination rows whose nearest source row is k, or
        // two, those of k and k + 1.
        const std::uint32_t k = tables.rowNearest[i];
        const int bands = whole && k + 1 < sh ? 2 : 1;
        std::uint32_t count = 1;
        while (i + count < dh && tables.rowNearest[i + count] < k + bands) {
            ++count;
        }
        const std::uint8_t* masks[3];
        for (int o = 0; o < (whole ? 2 : 3); ++o) {
            masks[o] = outside(std::int64_t{k} - 1 + o);
        }
        // After the masks, which may have made rows of their own: from k - 2
        // to k + 1 + bands.
        const std::uint8_t* rows[6];
        for (int o = 0; o < bands + 4; ++o) {
            rows[o] = along(std::int64_t{k} - 2 + o);
        }
        std::uint8_t* out = destination.bits + std::size_t{i} * destination.pitch;
        std::size_t x = 0;
        if (whole) {
            std::uint8_t* made[2];
            for (int b = 0; b < bands; ++b) {
                made[b] = tables.outside.rows[(k + 1 + b) % 4];
            }
            if (wholeDown == 2 && level == SimdLevel::Avx2) {
                x = SharpBandTwiceAvx2(rows + 1, masks, made, out, destination.pitch, dw, bands);
            } else if (wholeDown == 2) {
                x = SharpBandTwiceSse2(rows + 1, masks, made, out, destination.pitch, dw, bands);
            } else if (level == SimdLevel::Avx2) {
                x = SharpBandFourTimesAvx2(rows + 1, masks, made, out, destination.pitch, dw,
                                           bands);
            } else {
                x = SharpBandFourTimesSse2(rows + 1, masks, made, out, destination.pitch, dw,
                                           bands);
            }
            // Made for the pixels the kernel did, the only ones the next
            // bands' kernels read (the scalar tail below takes the rows).
            for (int b = 0; b < bands; ++b) {
                tables.outside.tags[(k + 1 + b) % 4] = std::int64_t{k} + 1 + b;
            }
        } else if (level == SimdLevel::Avx2) {
            x = SharpBandAvx2(rows + 1, masks, out, destination.pitch, tables.rowPhases + i, count,
                              dw, downGain);
        } else if (level == SimdLevel::Sse2) {
            x = SharpBandSse2(rows + 1, masks, out, destination.pitch, tables.rowPhases + i, count,
                              dw, downGain);
        }
        for (std::uint32_t r = 0; r < count; ++r) {
            // The five rows around this destination row's nearest.
            const std::uint8_t* const* around = rows + (tables.rowNearest[i + r] - k);
            std::uint8_t* const to = out + r * destination.pitch;
            for (std::size_t at = 4 * x; at < rowBytes; ++at) {
                const SharpTap tap = MakeSharpTap(around[0][at], around[1][at], around[2][at],
                                                  around[3][at], around[4][at], downGain);
                to[at] = static_cast<std::uint8_t>(SharpValue(tap, tables.rowPhases[i + r]));
            }
        }
        i += count;
    }
    return true;
}

#if !defined(GLIMRA_X86_KERNELS)
// Without x86 kernels ActiveSimd() is None and the enlargement never calls
// these; they exist so the portable build links. Each does no pixel.
std::size_t SharpBandTwiceSse2(const std::uint8_t* const[], const std::uint8_t* const[2],
                               std::uint8_t* const[], std::uint8_t*, std::size_t, std::size_t,
                               int) {
    return 0;
}
std::size_t SharpBandTwiceAvx2(const std::uint8_t* const[], const std::uint8_t* const[2],
                               std::uint8_t* const[], std::uint8_t*, std::size_t, std::size_t,
                               int) {
    return 0;
}
std::size_t SharpBandFourTimesSse2(const std::uint8_t* const[], const std::uint8_t* const[2],
                                   std::uint8_t* const[], std::uint8_t*, std::size_t, std::size_t,
                                   int) {
    return 0;
}
std::size_t SharpBandFourTimesAvx2(const std::uint8_t* const[], const std::uint8_t* const[2],
                                   std::uint8_t* const[], std::uint8_t*, std::size_t, std::size_t,
                                   int) {
    return 0;
}
std::size_t SharpAlongSse2(const std::uint8_t*, const std::uint8_t*, const SharpPlanes&,
                           std::size_t, std::int32_t) {
    return 0;
}
std::size_t SharpAlongAvx2(const std::uint8_t*, const std::uint8_t*, const SharpPlanes&,
                           std::size_t, std::int32_t) {
    return 0;
}
std::size_t SharpAlongTwiceSse2(const std::uint8_t*, const std::uint8_t*, std::uint8_t*,
                                std::size_t) {
    return 0;
}
std::size_t SharpAlongTwiceAvx2(const std::uint8_t*, const std::uint8_t*, std::uint8_t*,
                                std::size_t) {
    return 0;
}
std::size_t SharpAlongFourTimesSse2(const std::uint8_t*, const std::uint8_t*, std::uint8_t*,
                                    std::size_t) {
    return 0;
}
std::size_t SharpAlongFourTimesAvx2(const std::uint8_t*, const std::uint8_t*, std::uint8_t*,
                                    std::size_t) {
    return 0;
}
std::size_t SharpRowSse2(const SharpPlanes&, const std::uint32_t*, const std::int16_t*,
                         std::uint8_t*, std::size_t) {
    return 0;
}
std::size_t SharpRowAvx2(const SharpPlanes&, const std::uint32_t*, const std::int32_t*,
                         const std::int32_t*, const std::int16_t*, std::uint8_t*, std::size_t) {
    return 0;
}
std::size_t SharpOutsideSse2(const std::uint8_t*, const std::uint8_t*, const std::uint8_t*,
                             std::uint8_t*, std::size_t) {
    return 0;
}
std::size_t SharpOutsideAvx2(const std::uint8_t*, const std::uint8_t*, const std::uint8_t*,
                             std::uint8_t*, std::size_t) {
    return 0;
}
std::size_t SharpBandSse2(const std::uint8_t* const[3], const std::uint8_t* const[3], std::uint8_t*,
                          std::size_t, const std::int32_t*, std::size_t, std::size_t,
                          std::int32_t) {
    return 0;
}
std::size_t SharpBandAvx2(const std::uint8_t* const[3], const std::uint8_t* const[3], std::uint8_t*,
                          std::size_t, const std::int32_t*, std::size_t, std::size_t,
                          std::int32_t) {
    return 0;
}
#endif

} // namespace Raster::Detail
