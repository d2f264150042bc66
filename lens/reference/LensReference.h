#pragma once
// Plain versions of the magnifying lenses, written step by step with the plain
// raster operations and fresh buffers for every frame. Tests and the fuzz
// target hold the shipped lenses to them byte for byte.

#include "lens/Lens.h"
#include "raster/PixelBuffer.h"
#include "raster/Stretch.h"

namespace Dededid::Lens::Reference {

enum class Kind { Fullscreen, Window, Strip, VertSplit, HozSplit };

inline constexpr Kind kAllKinds[] = {Kind::Fullscreen, Kind::Window, Kind::Strip, Kind::VertSplit,
                                     Kind::HozSplit};

const char* KindName(Kind kind);

// Draws the lens into the frame in place with the given bevel colours; false
// (frame untouched) without settings.
bool Render(Kind kind, Raster::PixelBuffer& frame, const LensSettings* settings, int focusX,
            int focusY, Raster::BevelColourValues bevel);

} // namespace Dededid::Lens::Reference
