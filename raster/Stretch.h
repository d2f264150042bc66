#pragma once
// Nearest-neighbour enlargement, transparent drawing and the bevel. Portable code.

#include "raster/PixelBuffer.h"

#include <cstdint>

namespace Raster {

// Nearest neighbour with the ratios held as floats. False, destination
// untouched, when the formats differ or either buffer has no pixels.
bool Stretch(const PixelBuffer& source, PixelBuffer& destination);
// Draws source with its top-left pixel at (x, y), clipped to the destination.
// A non-opaque 32-bit source skips pixels whose fourth byte is 0xFF. Between
// formats each pixel keeps its leading bytes and bytes the source pixel lacks
// become 0. False only for two different formats both below 24 bits.
bool Composite(PixelBuffer& destination, const PixelBuffer& source, std::int32_t x, std::int32_t y);
// One-pixel raised edge in the button colours of BevelColours().
bool DrawBevel(PixelBuffer& buffer);

// Button colours as system colour values (red in the lowest byte). The Windows
// build starts with a source that asks GetSysColor on every call; elsewhere the
// colours start as white and 0xA0A0A0. SetBevelColours replaces any source by
// fixed colours; SetBevelColourSource(nullptr) goes back to the last of those.
struct BevelColourValues {
    std::uint32_t highlight;
    std::uint32_t shadow;
};
using BevelColourSource = BevelColourValues (*)();
void SetBevelColourSource(BevelColourSource source);
void SetBevelColours(BevelColourValues colours);
BevelColourValues BevelColours();

} // namespace Raster
