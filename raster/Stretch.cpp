#include "raster/Stretch.h"

#include "raster/PixelLayout.h"
#include "raster/Simd.h"

#include <algorithm>
#include <cstring>

namespace Raster {

namespace {

// Source columns are looked up in a table made once per call; it covers the
// widest 32-bit row. Wider rows (narrower pixels only) sample column by column.
constexpr std::size_t kTableColumns = 16384;

// The source index for destination index k: k times the float ratio, in
// double precision (exact), truncated. Below the source length for every k
// short of the destination length.
inline std::size_t Sample(std::size_t k, float ratio) {
    return static_cast<std::size_t>(static_cast<double>(k) * static_cast<double>(ratio));
}

template <std::size_t Bytes>
void GatherRow(const std::uint8_t* in, std::uint8_t* out, const std::uint16_t* columns,
               std::size_t width) {
    for (std::size_t j = 0; j < width; ++j) {
        std::memcpy(out + Bytes * j, in + Bytes * std::size_t{columns[j]}, Bytes);
    }
}

void GatherRow(std::size_t bytes, const std::uint8_t* in, std::uint8_t* out,
               const std::uint16_t* columns, std::size_t width) {
    switch (bytes) {
    case 4:
        GatherRow<4>(in, out, columns, width);
        break;
    case 3:
        GatherRow<3>(in, out, columns, width);
        break;
    case 2:
        GatherRow<2>(in, out, columns, width);
        break;
    default:
        GatherRow<1>(in, out, columns, width);
        break;
    }
}

// Columns from..width - 1 of a doubled row, one by one.
void DoubleColumns(const std::uint8_t* in, std::uint8_t* out, std::size_t from, std::size_t width) {
    for (std::size_t k = from; k < width; ++k) {
        std::memcpy(out + 4 * k, in + 4 * (k / 2), 4);
    }
}

// The doubling past the caches, from the first column whose store lies on
// the vector's boundary; that column must be even, so the row's start must
// lie on 8 bytes. Answers the columns done, 0 when it cannot start.
std::size_t DoubleRowPastCaches(const std::uint8_t* in, std::uint8_t* out, std::size_t width) {
    const bool avx2 = Detail::ActiveSimd() == Detail::SimdLevel::Avx2;
    const std::size_t boundary = avx2 ? 32 : 16;
    const auto address = reinterpret_cast<std::uintptr_t>(out);
    if (address % 8 != 0) {
        return 0;
    }
    const std::size_t head = std::min(width, (boundary - address % boundary) % boundary / 4);
    DoubleColumns(in, out, 0, head);
    return head + (avx2 ? Detail::DoubleRowPastCachesAvx2 : Detail::DoubleRowPastCachesSse2)(
                      in + 2 * head, out + 4 * head, width - head);
}

// Every source pixel twice: column j takes source column j / 2.
void DoubleRow(const std::uint8_t* in, std::uint8_t* out, std::size_t width, bool pastCaches) {
    std::size_t j = pastCaches ? DoubleRowPastCaches(in, out, width) : 0;
    if (j == 0) {
        j = Detail::ActiveSimd() == Detail::SimdLevel::Avx2 ? Detail::DoubleRowAvx2(in, out, width)
                                                            : 0;
        j += Detail::DoubleRowSse2(in + 2 * j, out + 4 * j, width - j);
    }
    DoubleColumns(in, out, j, width);
}

// Each source column over its run.
void FillRuns(const std::uint8_t* in, std::uint8_t* out, const std::uint16_t* runStart,
              std::size_t runs, float rx, std::size_t width) {
    // The kernel stops where a vector store would pass the row end.
    const std::size_t done = Detail::FillRunsSse2(in, out, runStart, runs, width);
    for (std::size_t j = done; j < width; ++j) {
        std::memcpy(out + 4 * j, in + 4 * Sample(j, rx), 4);
    }
}

void SampleRow(std::size_t bytes, const std::uint8_t* in, std::uint8_t* out, float rx,
               std::size_t width) {
    for (std::size_t j = 0; j < width; ++j) {
        std::memcpy(out + bytes * j, in + bytes * Sample(j, rx), bytes);
    }
}

// How a destination row is made from its source row, decided once per call.
enum class RowPlan {
    Copy,   // same width: the row as it is
    Double, // 32-bit, column j takes j / 2
    Runs,   // 32-bit enlargement by two or more: each source column filled over its run
    Gather, // any other width up to the table's: column by column from the table
    Sample, // wider rows: column by column, sampled as it goes
};

// Fills `table` for the plan it returns: run starts (one per source column
// and the row end after them) for Runs, source columns for Double and Gather.
RowPlan PlanRows(const PixelBuffer& source, const PixelBuffer& destination, float rx, bool vector,
                 std::uint16_t* table, std::size_t& runs) {
    const std::size_t width = destination.width;
    if (source.width == destination.width) {
        return RowPlan::Copy;
    }
    if (width > kTableColumns) {
        return RowPlan::Sample;
    }
    if (vector && destination.bytesPerPixel == 4 && 2u * source.width <= width) {
        // Enlarging by two or more, successive columns differ by 0 or 1.
        bool doubled = true;
        std::size_t previous = 0;
        runs = 1;
        table[0] = 0;
        for (std::size_t j = 1; j < width; ++j) {
            const std::size_t column = Sample(j, rx);
            doubled = doubled && column == j / 2;
            if (column != previous) {
                table[runs++] = static_cast<std::uint16_t>(j);
                previous = column;
            }
        }
        table[runs] = static_cast<std::uint16_t>(width);
        return doubled ? RowPlan::Double : RowPlan::Runs;
    }
    for (std::size_t j = 0; j < width; ++j) {
        table[j] = static_cast<std::uint16_t>(Sample(j, rx));
    }
    return RowPlan::Gather;
}

} // namespace

bool Stretch(const PixelBuffer& source, PixelBuffer& destination) {
    if (source.bitsPerPixel != destination.bitsPerPixel) {
        return false;
    }
    if (!HasPixels(source) || !HasPixels(destination)) {
        return false;
    }
    const float rx = static_cast<float>(static_cast<double>(source.width) / destination.width);
    const float ry = static_cast<float>(static_cast<double>(source.height) / destination.height);
    const std::size_t bytes = destination.bytesPerPixel;
    const std::size_t width = destination.width;
    const std::size_t rowBytes = RowBytes(destination);
    const bool vector = Detail::ActiveSimd() != Detail::SimdLevel::None;
    // Only the vector doubling has stores past the caches.
    const bool pastCaches = vector && destination.storesPastCaches != 0;

    std::uint16_t table[kTableColumns + 1];
    std::size_t runs = 0;
    const RowPlan plan = PlanRows(source, destination, rx, vector, table, runs);

    // Destination rows that show the same source row are made together. The
    // doubling makes each of them from the source row, one row after the
    // other: one stream of stores into the picture, measured faster than
    // storing each vector into both rows and than copying a row made in the
    // cache. The others make the first row and copy it into the rest.
    const std::size_t pitch = destination.pitch;
    std::uint8_t* out = destination.bits;
    for (std::size_t i = 0; i < destination.height;) {
        const std::size_t sy = Sample(i, ry);
        std::size_t rows = 1;
        while (i + rows < destination.height && Sample(i + rows, ry) == sy) {
            ++rows;
        }
        const std::uint8_t* in = source.bits + sy * source.pitch;
        std::size_t made = 1;
        switch (plan) {
        case RowPlan::Copy:
            std::memcpy(out, in, rowBytes);
            break;
        case RowPlan::Double:
            for (made = 0; made < rows; ++made) {
                DoubleRow(in, out + made * pitch, width, pastCaches);
            }
            break;
        case RowPlan::Runs:
            FillRuns(in, out, table, runs, rx, width);
            break;
        case RowPlan::Gather:
            GatherRow(bytes, in, out, table, width);
            break;
        case RowPlan::Sample:
            SampleRow(bytes, in, out, rx, width);
            break;
        }
        for (std::size_t r = made; r < rows; ++r) {
            std::memcpy(out + r * pitch, out, rowBytes);
        }
        i += rows;
        out += rows * pitch;
    }
    if (pastCaches && plan == RowPlan::Double) {
        Detail::FenceStoresSse2();
    }
    return true;
}

bool Composite(PixelBuffer& destination, const PixelBuffer& source, std::int32_t x,
               std::int32_t y) {
    if (source.bitsPerPixel < 24 && destination.bitsPerPixel < 24 &&
        source.bitsPerPixel != destination.bitsPerPixel) {
        return false;
    }
    if (!HasPixels(source) || !HasPixels(destination)) {
        return true;
    }
    // Clip once: source columns [firstColumn, endColumn) and rows [firstRow, endRow) land
    // inside the destination.
    const std::int64_t firstColumn = x < 0 ? -std::int64_t{x} : 0;
    const std::int64_t firstRow = y < 0 ? -std::int64_t{y} : 0;
    const std::int64_t endColumn =
        std::min<std::int64_t>(source.width, std::int64_t{destination.width} - x);
    const std::int64_t endRow =
        std::min<std::int64_t>(source.height, std::int64_t{destination.height} - y);
    if (firstColumn >= endColumn || firstRow >= endRow) {
        return true;
    }
    const std::size_t from = source.bytesPerPixel;
    const std::size_t to = destination.bytesPerPixel;
    const std::size_t common = from < to ? from : to;
    const std::size_t count = static_cast<std::size_t>(endColumn - firstColumn);
    const bool keyed = !source.opaque && source.bitsPerPixel == 32;

    const std::uint8_t* in = source.bits + static_cast<std::size_t>(firstRow) * source.pitch +
                             static_cast<std::size_t>(firstColumn) * from;
    std::uint8_t* out = destination.bits +
                        static_cast<std::size_t>(y + firstRow) * destination.pitch +
                        static_cast<std::size_t>(x + firstColumn) * to;
    for (std::int64_t i = firstRow; i < endRow; ++i, in += source.pitch, out += destination.pitch) {
        if (!keyed && from == to) {
            std::memcpy(out, in, count * to);
            continue;
        }
        for (std::size_t j = 0; j < count; ++j) {
            const std::uint8_t* pixel = in + j * from;
            if (keyed && pixel[3] == 0xFF) {
                continue;
            }
            std::memcpy(out + j * to, pixel, common);
            std::memset(out + j * to + common, 0, to - common);
        }
    }
    return true;
}

} // namespace Raster
