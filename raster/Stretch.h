#pragma once
// Nearest-neighbour enlargement, transparent drawing and the bevel. Portable code.

#include "raster/PixelBuffer.h"

#include <cstdint>

namespace Raster {

bool Stretch(const PixelBuffer& source, PixelBuffer& destination);
bool Composite(PixelBuffer& destination, const PixelBuffer& source, std::int32_t x,
               std::int32_t y);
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
