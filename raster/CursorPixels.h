#pragma once
// What the pixels of a captured cursor image do once it is drawn: opaque
// pixels cover the screen, transparent ones leave it, inverting ones show the
// inverse of what lies under them. Portable code.

#include "raster/PixelBuffer.h"

#include <cstdint>

namespace Raster {

// False for a 1 x 1 image and for one without an opaque or inverting pixel:
// such a capture (an invisible stand-in cursor) shows nothing.
bool IsDrawableCursor(const PixelBuffer& cursor);

// With the cursor's top-left pixel at (x, y) of the frame, every inverting
// pixel of the cursor takes the frame's pixel under it, inverted when invert
// is set (as it is when the image is not inverted as a whole afterwards), and
// becomes opaque; an inverting pixel outside the frame becomes transparent.
// False, nothing changed, unless both are 32-bit buffers with pixels.
bool ResolveInvertingPixels(PixelBuffer& cursor, const PixelBuffer& frame, std::int32_t x,
                            std::int32_t y, bool invert);

} // namespace Raster
