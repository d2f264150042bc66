#pragma once
// Plain versions of the pixel operations, written step by step after each
// algorithm with no shortcut. They refuse the same inputs as the shipped
// operations and serve the tests as the oracle the fast code must equal byte
// for byte.

#include "raster/Enlarge.h"
#include "raster/PixelBuffer.h"
#include "raster/Stretch.h"

#include <cstdint>

namespace Raster::Reference {

bool Copy(const PixelBuffer& source, PixelBuffer& destination);
bool Crop(const PixelBuffer& source, const Rect& rect, PixelBuffer& destination);
void Fill(PixelBuffer& buffer, std::uint32_t value);

void ApplyColourEffect(PixelBuffer& buffer, std::uint32_t effect);
void Tint(PixelBuffer& buffer, std::uint32_t colour);
void Invert(PixelBuffer& buffer);

bool Stretch(const PixelBuffer& source, PixelBuffer& destination);
// Pixels is Stretch; Smooth and Sharp pixel by pixel from the source, with no
// row kept from one pixel to the next.
bool Enlarge(const PixelBuffer& source, PixelBuffer& destination, Smoothing smoothing);
bool Composite(PixelBuffer& destination, const PixelBuffer& source, std::int32_t x, std::int32_t y);
bool DrawBevel(PixelBuffer& buffer, BevelColourValues colours);

} // namespace Raster::Reference
