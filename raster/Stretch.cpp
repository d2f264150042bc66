#include "raster/Stretch.h"

#include "raster/PixelLayout.h"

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

void SampleRow(std::size_t bytes, const std::uint8_t* in, std::uint8_t* out, float rx,
               std::size_t width) {
    for (std::size_t j = 0; j < width; ++j) {
        std::memcpy(out + bytes * j, in + bytes * Sample(j, rx), bytes);
    }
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
    const bool sameWidth = source.width == destination.width;
    const bool tabled = !sameWidth && width <= kTableColumns;

    std::uint16_t columns[kTableColumns];
    if (tabled) {
        for (std::size_t j = 0; j < width; ++j) {
            columns[j] = static_cast<std::uint16_t>(Sample(j, rx));
        }
    }

    const std::uint8_t* previous = nullptr;
    std::size_t previousRow = 0;
    std::uint8_t* out = destination.bits;
    for (std::size_t i = 0; i < destination.height; ++i, out += destination.pitch) {
        const std::size_t sy = Sample(i, ry);
        if (previous != nullptr && sy == previousRow) {
            std::memcpy(out, previous, rowBytes);
            continue;
        }
        const std::uint8_t* in = source.bits + sy * source.pitch;
        if (sameWidth) {
            std::memcpy(out, in, rowBytes);
        } else if (tabled) {
            GatherRow(bytes, in, out, columns, width);
        } else {
            SampleRow(bytes, in, out, rx, width);
        }
        previous = out;
        previousRow = sy;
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
