#include "raster/EnlargeSmooth.h"

#include "raster/EnlargeArithmetic.h"
#include "raster/EnlargeShared.h"
#include "raster/PixelLayout.h"

#include <cstring>

namespace Raster::Detail {

namespace {

struct SmoothTables {
    LinearTap* taps;
    // The gathering kernels': firsts, and the SSE2 weights or the AVX2 pairs.
    std::uint32_t* firsts;
    std::int16_t* weights;
    std::int8_t* pairs;
    // The AVX2 window kernel's, when every block of the row fits it.
    std::uint32_t* windows;
    SmoothBlock* blocks;
    bool windowed;
    // Exactly twice as wide (SmoothDouble*, either level).
    bool doubled;
    std::uint8_t* padded;
    RowCache<2> cache;
};

// The windows and blocks of SmoothWindowsAvx2 for the whole blocks of a row;
// false when a block's pixels do not all come from four neighbours.
bool MakeWindows(const LinearTap* taps, std::size_t width, std::uint32_t sourceWidth,
                 std::uint32_t* windows, SmoothBlock* blocks) {
    if (sourceWidth < 4) {
        return false;
    }
    for (std::size_t b = 0; b < width / 8; ++b) {
        for (std::size_t lane = 0; lane < 2; ++lane) {
            const LinearTap* four = taps + 8 * b + 4 * lane;
            // Held inside the row, so that the window needs no padding.
            const std::uint32_t start =
                four[0].first < sourceWidth - 4 ? four[0].first : sourceWidth - 4;
            windows[2 * b + lane] = 4 * start;
            for (std::size_t q = 0; q < 4; ++q) {
                const std::uint32_t first = four[q].first;
                const std::uint32_t weight = four[q].weight;
                const std::uint32_t second = weight != 0 ? first + 1 : first;
                if (first < start || second > start + 3) {
                    return false;
                }
                const std::size_t at = 16 * lane + 8 * (q % 2);
                std::int8_t* pairs = blocks[b].pairs[q / 2] + at;
                std::int8_t* weights = blocks[b].weights[q / 2] + at;
                const std::uint32_t taken = weight != 0 ? weight : 1;
                for (std::uint32_t c = 0; c < 4; ++c) {
                    pairs[2 * c] = static_cast<std::int8_t>(4 * (first - start) + c);
                    pairs[2 * c + 1] = static_cast<std::int8_t>(4 * (second - start) + c);
                    weights[2 * c] = static_cast<std::int8_t>(128 - taken);
                    weights[2 * c + 1] = static_cast<std::int8_t>(taken);
                }
            }
        }
    }
    return true;
}

// True when the row is enlarged exactly twice: every destination pixel but
// the two end ones a quarter of the way between two source pixels.
bool IsDoubling(const LinearTap* taps, std::size_t width, std::uint32_t sourceWidth) {
    if (width != 2 * std::size_t{sourceWidth}) {
        return false;
    }
    for (std::size_t j = 1; j + 1 < width; ++j) {
        if (taps[j].first != (j - 1) / 2 || taps[j].weight != (j % 2 == 1 ? 32u : 96u)) {
            return false;
        }
    }
    return true;
}

void SmoothRow(const PixelBuffer& source, std::uint32_t row, std::size_t width,
               const SmoothTables& tables, std::uint8_t* out, SimdLevel level) {
    const std::uint8_t* in = SourceRow(source, row);
    // The next source row is asked for now, so that it is in the cache when
    // its turn comes (read straight from the picture, it would wait for
    // memory every few blocks).
    if (row + 1 < source.height) {
        const std::uint8_t* next = SourceRow(source, row + 1);
        for (std::size_t x = 0; x < RowBytes(source); x += 64) {
            __builtin_prefetch(next + x);
        }
    }
    const auto blend = [&](std::size_t from, std::size_t to) {
        for (std::size_t j = from; j < to; ++j) {
            const LinearTap tap = tables.taps[j];
            const std::uint8_t* first = in + 4 * std::size_t{tap.first};
            const std::uint8_t* second = tap.weight != 0 ? first + 4 : first;
            for (std::size_t c = 0; c < 4; ++c) {
                out[4 * j + c] = static_cast<std::uint8_t>(Blend(first[c], second[c], tap.weight));
            }
        }
    };
    std::size_t j = 0;
    if (tables.doubled) {
        const std::size_t done = level == SimdLevel::Avx2 ? SmoothDoubleAvx2(in, out, source.width)
                                                          : SmoothDoubleSse2(in, out, source.width);
        blend(0, 1);
        j = 2 * done + 1;
    } else if (tables.windowed) {
        j = SmoothWindowsAvx2(in, out, tables.windows, tables.blocks, width);
    } else if (level != SimdLevel::None) {
        // The gathering kernels read the pixel after the last one.
        const std::size_t sourceBytes = RowBytes(source);
        std::memcpy(tables.padded, in, sourceBytes);
        std::memcpy(tables.padded + sourceBytes, tables.padded + sourceBytes - 4, 4);
        j = level == SimdLevel::Avx2
                ? SmoothRowAvx2(tables.padded, out, tables.firsts, tables.pairs, width)
                : SmoothRowSse2(tables.padded, out, tables.firsts, tables.weights, width);
    }
    blend(j, width);
}

} // namespace

bool EnlargeSmooth(const PixelBuffer& source, PixelBuffer& destination, SimdLevel level) {
    const std::uint32_t sw = source.width;
    const std::uint32_t sh = source.height;
    const std::size_t dw = destination.width;
    const std::uint32_t dh = destination.height;
    const std::size_t rowBytes = RowBytes(destination);
    const bool sse2 = level == SimdLevel::Sse2;
    const bool avx2 = level == SimdLevel::Avx2;

    const auto carve = [&](Carver& carver, SmoothTables& tables) {
        tables.taps = carver.Take<LinearTap>(dw);
        tables.firsts = carver.Take<std::uint32_t>(sse2 || avx2 ? dw : 0);
        tables.weights = carver.Take<std::int16_t>(sse2 ? 8 * dw : 0);
        tables.pairs = carver.Take<std::int8_t>(avx2 ? 8 * dw : 0);
        tables.windows = carver.Take<std::uint32_t>(avx2 ? dw / 4 : 0);
        tables.blocks = carver.Take<SmoothBlock>(avx2 ? dw / 8 : 0);
        tables.padded = carver.Take<std::uint8_t>(sse2 || avx2 ? 4 * (std::size_t{sw} + 1) : 0);
        for (std::uint8_t*& row : tables.cache.rows) {
            row = carver.Take<std::uint8_t>(rowBytes);
        }
    };
    SmoothTables tables;
    if (!CarveWorkingMemory(tables, carve)) {
        return false;
    }
    CentrePositions across(sw, static_cast<std::uint32_t>(dw));
    for (std::size_t j = 0; j < dw; ++j) {
        tables.taps[j] = LinearTapAt(across.Next(), sw);
    }
    tables.doubled = (sse2 || avx2) && IsDoubling(tables.taps, dw, sw);
    tables.windowed =
        !tables.doubled && avx2 && MakeWindows(tables.taps, dw, sw, tables.windows, tables.blocks);
    if (!tables.doubled && !tables.windowed && level != SimdLevel::None) {
        for (std::size_t j = 0; j < dw; ++j) {
            const LinearTap tap = tables.taps[j];
            tables.firsts[j] = tap.first;
            for (std::size_t c = 0; c < 4; ++c) {
                if (sse2) {
                    tables.weights[8 * j + c] = static_cast<std::int16_t>(128 - tap.weight);
                    tables.weights[8 * j + 4 + c] = static_cast<std::int16_t>(tap.weight);
                } else {
                    tables.pairs[8 * j + 2 * c] =
                        static_cast<std::int8_t>(-std::int32_t(tap.weight));
                    tables.pairs[8 * j + 2 * c + 1] = static_cast<std::int8_t>(tap.weight);
                }
            }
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
    // Down, a row at a time, or two together where the next one lies between
    // the same two source rows: they share the reading of those rows, and
    // the frame takes two rows' stores side by side faster than one's.
    const std::size_t pitch = destination.pitch;
    const auto blendRows = [&](const std::uint8_t* a, const std::uint8_t* b, std::uint8_t* out,
                               std::uint32_t weight, std::uint8_t* nextOut,
                               std::uint32_t nextWeight) {
        std::size_t x = 0;
        if (avx2) {
            x = BlendRowsAvx2(a, b, rowBytes, out, weight, nextOut, nextWeight);
        } else if (sse2) {
            x = BlendRowsSse2(a, b, rowBytes, out, weight, nextOut, nextWeight);
        }
        for (; x < rowBytes; ++x) {
            out[x] = static_cast<std::uint8_t>(Blend(a[x], b[x], weight));
            if (nextOut != nullptr) {
                nextOut[x] = static_cast<std::uint8_t>(Blend(a[x], b[x], nextWeight));
            }
        }
    };
    CentrePositions down(sh, dh);
    const auto tapDown = [&](std::uint32_t i) {
        return i < dh ? LinearTapAt(down.Next(), sh) : LinearTap{0, 0};
    };
    LinearTap tap = tapDown(0);
    for (std::uint32_t i = 0; i < dh;) {
        std::uint8_t* out = destination.bits + std::size_t{i} * pitch;
        const std::uint8_t* a = along(tap.first);
        const LinearTap next = tapDown(i + 1);
        if (tap.weight == 0) {
            std::memcpy(out, a, rowBytes);
            tap = next;
            i += 1;
        } else if (i + 1 < dh && next.first == tap.first && next.weight != 0) {
            blendRows(a, along(tap.first + 1), out, tap.weight, out + pitch, next.weight);
            tap = tapDown(i + 2);
            i += 2;
        } else {
            blendRows(a, along(tap.first + 1), out, tap.weight, nullptr, 0);
            tap = next;
            i += 1;
        }
    }
    return true;
}

#if !defined(GLIMRA_X86_KERNELS)
// Without x86 kernels ActiveSimd() is None and the enlargement never calls
// these; they exist so the portable build links. Each does no pixel.
std::size_t SmoothRowSse2(const std::uint8_t*, std::uint8_t*, const std::uint32_t*,
                          const std::int16_t*, std::size_t) {
    return 0;
}
std::size_t SmoothRowAvx2(const std::uint8_t*, std::uint8_t*, const std::uint32_t*,
                          const std::int8_t*, std::size_t) {
    return 0;
}
std::size_t SmoothWindowsAvx2(const std::uint8_t*, std::uint8_t*, const std::uint32_t*,
                              const SmoothBlock*, std::size_t) {
    return 0;
}
std::size_t SmoothDoubleSse2(const std::uint8_t*, std::uint8_t*, std::size_t) {
    return 0;
}
std::size_t SmoothDoubleAvx2(const std::uint8_t*, std::uint8_t*, std::size_t) {
    return 0;
}
std::size_t BlendRowsSse2(const std::uint8_t*, const std::uint8_t*, std::size_t, std::uint8_t*,
                          std::uint32_t, std::uint8_t*, std::uint32_t) {
    return 0;
}
std::size_t BlendRowsAvx2(const std::uint8_t*, const std::uint8_t*, std::size_t, std::uint8_t*,
                          std::uint32_t, std::uint8_t*, std::uint32_t) {
    return 0;
}
#endif

} // namespace Raster::Detail
