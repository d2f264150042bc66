#pragma once
// Checks shared by every pixel operation: a record is used only when its
// fields describe memory that can be walked row by row without leaving it.

#include "raster/PixelBuffer.h"

#include <cstddef>
#include <cstdint>

namespace Raster {

inline std::size_t RowBytes(const PixelBuffer& buffer) {
    return std::size_t{buffer.width} * buffer.bytesPerPixel;
}

// True when the buffer has pixels and its pitch, size and format agree, so
// that every byte of every row lies inside its pixel area.
inline bool HasPixels(const PixelBuffer& buffer) {
    if (buffer.bits == nullptr || buffer.width == 0 || buffer.height == 0) {
        return false;
    }
    if (buffer.bytesPerPixel == 0 || buffer.bytesPerPixel > 4 ||
        buffer.bytesPerPixel != buffer.bitsPerPixel / 8) {
        return false;
    }
    const std::size_t rowBytes = RowBytes(buffer);
    if (buffer.pitch < rowBytes) {
        return false;
    }
    return std::size_t{buffer.size} >= std::size_t{buffer.pitch} * (buffer.height - 1u) + rowBytes;
}

// The bytes of a 32-bit value as stored in memory, lowest byte first.
inline void StoreBytes(std::uint32_t value, std::uint8_t (&bytes)[4]) {
    bytes[0] = static_cast<std::uint8_t>(value);
    bytes[1] = static_cast<std::uint8_t>(value >> 8);
    bytes[2] = static_cast<std::uint8_t>(value >> 16);
    bytes[3] = static_cast<std::uint8_t>(value >> 24);
}

// A system colour value (red in the lowest byte) as a 32-bit pixel: blue,
// green, red, fourth byte zero.
inline std::uint32_t PixelFromColourValue(std::uint32_t value) {
    return (value & 0xFFu) << 16 | (value & 0xFF00u) | (value >> 16 & 0xFFu);
}

} // namespace Raster
