#pragma once
// Conversion of a frame into the 16-bit RGB layouts of an overlay surface.
// Portable code: no Windows header.

#include "raster/PixelBuffer.h"

#include <cstdint>

namespace Orvex::DirectX {

// Green mask of the 5-6-5 layout; any other mask is taken as 5-5-5.
inline constexpr std::uint32_t GreenMask565 = 0x07E0;
inline constexpr std::uint32_t GreenMask555 = 0x03E0;

// Writes each source pixel (24 or 32 bits; bytes blue, green, red, the fourth
// never read) as one little-endian 16-bit pixel at destination + row *
// destinationPitch: red 5, green 6, blue 5 bits when greenMask is GreenMask565,
// else red 5, green 5, blue 5 bits with the top bit clear. Each channel is
// rounded to the nearest level (v * levels / 255, halves up), so 0 and 255 stay
// black and full intensity. Bytes past 2 * width in a row are not touched. The
// destination holds at least height rows of 2 * width bytes. Allocates nothing.
void PackRgb16(const Raster::PixelBuffer& source, std::uint8_t* destination,
               std::uint32_t destinationPitch, std::uint32_t greenMask);

// The same conversion written plainly, pixel by pixel: the oracle of the tests.
void PackRgb16Reference(const Raster::PixelBuffer& source, std::uint8_t* destination,
                        std::uint32_t destinationPitch, std::uint32_t greenMask);

} // namespace Orvex::DirectX
