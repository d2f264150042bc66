#pragma once
// Conversion of a frame into the packed 4:2:2 YUV layouts of an overlay surface.
// Portable code: no Windows header.

#include "raster/PixelBuffer.h"

#include <cstdint>

namespace Orvex::DirectX {

// Four-character codes as DirectDraw reports them (first character in the
// lowest byte).
inline constexpr std::uint32_t FourCcUyvy = 0x59565955; // "UYVY"
inline constexpr std::uint32_t FourCcYuy2 = 0x32595559; // "YUY2"

// Packs every pair of neighbouring pixels of each row of the source (24 or 32
// bits per pixel; only the first three bytes of a pixel are read) into four
// bytes at destination + row * destinationPitch. "UYVY" order when fourCc is
// FourCcUyvy, "YUY2" order for any other code. An odd last column is left
// unwritten, as are the bytes between a packed row and the pitch. The
// destination holds at least height rows of 2 * width bytes. Allocates nothing.
void PackYuv(const Raster::PixelBuffer& source, std::uint8_t* destination,
             std::uint32_t destinationPitch, std::uint32_t fourCc);

// The same conversion written plainly, pixel by pixel: the oracle of the tests.
void PackYuvReference(const Raster::PixelBuffer& source, std::uint8_t* destination,
                      std::uint32_t destinationPitch, std::uint32_t fourCc);

} // namespace Orvex::DirectX
