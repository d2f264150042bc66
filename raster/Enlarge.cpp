#include "raster/Enlarge.h"

#include "raster/EnlargeArithmetic.h"
#include "raster/PixelLayout.h"
#include "raster/Simd.h"
#include "raster/Stretch.h"

#include <cstdlib>
#include <cstring>

namespace Raster {

namespace {

using Detail::SimdLevel;

// Working memory kept by each enlarging thread from call to call (tables and
// a few rows), grown only when a larger picture needs more.
class WorkingMemory {
public:
    WorkingMemory() = default;
    WorkingMemory(const WorkingMemory&) = delete;
    WorkingMemory& operator=(const WorkingMemory&) = delete;
    ~WorkingMemory() { std::free(bytes); }
    // Null when the memory cannot be had.
    std::uint8_t* Reserve(std::size_t size) {
        if (size > capacity) {
            void* larger = std::malloc(size);
            if (larger == nullptr) {
                return nullptr;
            }
            std::free(bytes);
            bytes = static_cast<std::uint8_t*>(larger);
            capacity = size;
        }
        return bytes;
    }

private:
    std::uint8_t* bytes = nullptr;
    std::size_t capacity = 0;
};

thread_local WorkingMemory workingMemory;

// Cuts the working memory into arrays, each starting on a cache line. Run once
// without memory to learn the size, then again over the memory.
class Carver {
public:
    explicit Carver(std::uint8_t* base) : base(reinterpret_cast<std::uintptr_t>(base)) {}
    template <class T> T* Take(std::size_t count) {
        T* piece = reinterpret_cast<T*>(base + used);
        used += (count * sizeof(T) + 63) & ~std::size_t{63};
        return piece;
    }
    std::size_t Used() const { return used; }

private:
    std::uintptr_t base;
    std::size_t used = 0;
};

// Lays a kernel's tables out in this thread's working memory: carved once
// without memory to learn the size, then again into the reserved block.
template <class Tables, class Carve> bool CarveWorkingMemory(Tables& tables, const Carve& carve) {
    Carver sizing(nullptr);
    carve(sizing, tables);
    std::uint8_t* memory = workingMemory.Reserve(sizing.Used());
    if (memory == nullptr) {
        return false;
    }
    Carver carver(memory);
    carve(carver, tables);
    tables.cache.Clear();
    return true;
}

const std::uint8_t* SourceRow(const PixelBuffer& source, std::uint32_t row) {
    return source.bits + std::size_t{row} * source.pitch;
}

// Source rows enlarged along the row, kept in `slots` rows so that the
// destination rows that need the same source row find it done.
template <std::size_t Slots> class RowCache {
public:
    std::uint8_t* rows[Slots];
    std::int64_t tags[Slots];
    void Clear() {
        for (std::int64_t& tag : tags) {
            tag = -1;
        }
    }
};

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

struct SharpTables {
    std::uint32_t* nearest;
    std::int16_t* phases;
    std::uint8_t* padded;
    std::int16_t* taps;
    std::int32_t* bandPhases;
    RowCache<5> cache;
};

Detail::SharpTap StoredTap(const std::int16_t* taps, std::size_t c) {
    return {taps[c], taps[4 + c], taps[8 + c], taps[12 + c]};
}

// The row's values along it, one 16-bit word a channel, so that the pass
// down the columns takes them without widening.
void SharpRow(const PixelBuffer& source, std::uint32_t row, std::size_t width, std::int32_t gain,
              const SharpTables& tables, std::int16_t* out, SimdLevel level) {
    const std::size_t sw = source.width;
    const std::size_t sourceBytes = RowBytes(source);
    // Two pixels more at each end, repeating the end pixels.
    std::uint8_t* padded = tables.padded;
    std::memcpy(padded + 8, SourceRow(source, row), sourceBytes);
    std::memcpy(padded, padded + 8, 4);
    std::memcpy(padded + 4, padded + 8, 4);
    std::memcpy(padded + 8 + sourceBytes, padded + 4 + sourceBytes, 4);
    std::memcpy(padded + 12 + sourceBytes, padded + 4 + sourceBytes, 4);

    std::int16_t* taps = tables.taps;
    std::size_t k = 0;
    if (level == SimdLevel::Avx2) {
        k = Detail::SharpTapsAvx2(padded, taps, sw, gain);
    } else if (level == SimdLevel::Sse2) {
        k = Detail::SharpTapsSse2(padded, taps, sw, gain);
    }
    for (; k < sw; ++k) {
        const std::uint8_t* around = padded + 4 * k;
        std::int16_t* stored = taps + 16 * k;
        for (std::size_t c = 0; c < 4; ++c) {
            const Detail::SharpTap tap = Detail::MakeSharpTap(
                around[c], around[4 + c], around[8 + c], around[12 + c], around[16 + c], gain);
            const std::int32_t words[4] = {tap.base, tap.step, tap.lo, tap.hi};
            for (std::size_t w = 0; w < 4; ++w) {
                stored[4 * w + c] = static_cast<std::int16_t>(words[w]);
            }
        }
    }
    std::size_t j = 0;
    if (level == SimdLevel::Avx2) {
        j = Detail::SharpRowAvx2(taps, tables.nearest, tables.phases, out, width);
    } else if (level == SimdLevel::Sse2) {
        j = Detail::SharpRowSse2(taps, tables.nearest, tables.phases, out, width);
    }
    for (; j < width; ++j) {
        const std::int16_t* stored = taps + 16 * std::size_t{tables.nearest[j]};
        for (std::size_t c = 0; c < 4; ++c) {
            out[4 * j + c] = static_cast<std::int16_t>(
                Detail::SharpValue(StoredTap(stored, c), tables.phases[4 * j]));
        }
    }
}

bool EnlargeSharp(const PixelBuffer& source, PixelBuffer& destination, SimdLevel level) {
    const std::uint32_t sw = source.width;
    const std::uint32_t sh = source.height;
    const std::size_t dw = destination.width;
    const std::uint32_t dh = destination.height;
    const std::size_t rowBytes = RowBytes(destination);
    const std::int32_t acrossGain = Detail::EdgeGain(sw, static_cast<std::uint32_t>(dw));
    const std::int32_t downGain = Detail::EdgeGain(sh, dh);

    const auto carve = [&](Carver& carver, SharpTables& tables) {
        tables.nearest = carver.Take<std::uint32_t>(dw);
        tables.phases = carver.Take<std::int16_t>(4 * dw);
        tables.padded = carver.Take<std::uint8_t>(4 * (std::size_t{sw} + 4));
        tables.taps = carver.Take<std::int16_t>(16 * std::size_t{sw});
        tables.bandPhases = carver.Take<std::int32_t>(dh);
        for (std::uint8_t*& row : tables.cache.rows) {
            row = carver.Take<std::uint8_t>(2 * rowBytes);
        }
    };
    SharpTables tables;
    if (!CarveWorkingMemory(tables, carve)) {
        return false;
    }
    for (std::size_t j = 0; j < dw; ++j) {
        const Detail::SharpPlace place = Detail::MakeSharpPlace(static_cast<std::uint32_t>(j), sw,
                                                                static_cast<std::uint32_t>(dw));
        tables.nearest[j] = place.nearest;
        for (std::size_t c = 0; c < 4; ++c) {
            tables.phases[4 * j + c] = static_cast<std::int16_t>(Detail::ScaledPhase(place.phase));
        }
    }
    // A source row as wide as the destination enlarges to itself (every
    // phase is 0 and every tap gives its own pixel).
    const auto along = [&](std::int64_t wanted) -> const std::int16_t* {
        const auto row = static_cast<std::uint32_t>(
            wanted < 0 ? 0 : (wanted >= std::int64_t{sh} ? sh - 1 : wanted));
        const std::size_t slot = row % 5u;
        auto* words = reinterpret_cast<std::int16_t*>(tables.cache.rows[slot]);
        if (tables.cache.tags[slot] != row) {
            if (sw == dw) {
                const std::uint8_t* bytes = SourceRow(source, row);
                for (std::size_t x = 0; x < rowBytes; ++x) {
                    words[x] = bytes[x];
                }
            } else {
                SharpRow(source, row, dw, acrossGain, tables, words, level);
            }
            tables.cache.tags[slot] = row;
        }
        return words;
    };
    std::uint32_t i = 0;
    while (i < dh) {
        // One band: the destination rows whose nearest source row is k.
        const std::uint32_t k = Detail::MakeSharpPlace(i, sh, dh).nearest;
        std::size_t count = 0;
        for (std::uint32_t r = i; r < dh; ++r, ++count) {
            const Detail::SharpPlace place = Detail::MakeSharpPlace(r, sh, dh);
            if (place.nearest != k) {
                break;
            }
            tables.bandPhases[count] = Detail::ScaledPhase(place.phase);
        }
        const std::int16_t* rows[5];
        for (int o = 0; o < 5; ++o) {
            rows[o] = along(std::int64_t{k} - 2 + o);
        }
        std::uint8_t* out = destination.bits + std::size_t{i} * destination.pitch;
        std::size_t x = 0;
        if (level == SimdLevel::Avx2) {
            x = Detail::SharpBandAvx2(rows, out, destination.pitch, tables.bandPhases, count, dw,
                                      downGain);
        } else if (level == SimdLevel::Sse2) {
            x = Detail::SharpBandSse2(rows, out, destination.pitch, tables.bandPhases, count, dw,
                                      downGain);
        }
        for (; x < dw; ++x) {
            for (std::size_t c = 0; c < 4; ++c) {
                const std::size_t at = 4 * x + c;
                const Detail::SharpTap tap = Detail::MakeSharpTap(
                    rows[0][at], rows[1][at], rows[2][at], rows[3][at], rows[4][at], downGain);
                for (std::size_t r = 0; r < count; ++r) {
                    out[r * destination.pitch + at] =
                        static_cast<std::uint8_t>(Detail::SharpValue(tap, tables.bandPhases[r]));
                }
            }
        }
        i += static_cast<std::uint32_t>(count);
    }
    return true;
}

} // namespace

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
    const bool done = smoothing == Smoothing::Smooth ? EnlargeSmooth(source, destination, level)
                                                     : EnlargeSharp(source, destination, level);
    return done || Stretch(source, destination);
}

} // namespace Raster
