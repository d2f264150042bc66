#pragma once
// A benchmark picture described as a borrowed 32-bit buffer, the way the
// captured screen is described to a frame.

#include "raster/PixelBuffer.h"
#include "tools/benchmark/Picture.h"

#include <cstdint>

namespace GlimraBench {

inline Raster::PixelBuffer WrapPicture(const Picture& picture) {
    Raster::PixelBuffer buffer;
    Raster::Clear(buffer);
    Raster::Wrap(buffer, static_cast<std::uint16_t>(picture.Width()),
                 static_cast<std::uint16_t>(picture.Height()), picture.Bits(),
                 static_cast<std::uint16_t>(picture.Pitch()));
    return buffer;
}

} // namespace GlimraBench
