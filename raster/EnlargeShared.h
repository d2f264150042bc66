#pragma once
// What the smooth and the sharp enlargement share: the working memory each
// enlarging thread keeps, the carving of its tables out of it and a cache of
// enlarged rows. Internal to the raster library. Portable code.

#include "raster/PixelBuffer.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace Raster::Detail {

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

// This thread's.
WorkingMemory& EnlargeWorkingMemory();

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
    std::uint8_t* memory = EnlargeWorkingMemory().Reserve(sizing.Used());
    if (memory == nullptr) {
        return false;
    }
    Carver carver(memory);
    carve(carver, tables);
    tables.cache.Clear();
    return true;
}

inline const std::uint8_t* SourceRow(const PixelBuffer& source, std::uint32_t row) {
    return source.bits + std::size_t{row} * source.pitch;
}

// Source rows enlarged along the row, kept in `slots` rows so that the
// destination rows that need the same source row find it done.
template <std::size_t Slots> class RowCache {
public:
    std::uint8_t* rows[Slots];
    std::int64_t tags[Slots];
    // A tag no row has: rows above the picture (-1, -2) are asked for too.
    void Clear() {
        for (std::int64_t& tag : tags) {
            tag = std::numeric_limits<std::int64_t>::min();
        }
    }
};

} // namespace Raster::Detail
