/*
 * Supplies the two-buffer drawing for lenses that only draw in place, by running Render on a copy
 * of the frame.
 */
#include "lens/Lens.h"

namespace Dededid::Lens {

bool _Base::SameShape(const Raster::PixelBuffer& source, const Raster::PixelBuffer& target) {
    return source.width == target.width && source.height == target.height &&
           source.bitsPerPixel == target.bitsPerPixel;
}

bool _Base::RenderInto(const Raster::PixelBuffer& source, Raster::PixelBuffer& target, int focusX,
                       int focusY) {
    if (settings == nullptr || !SameShape(source, target)) {
        return false;
    }
    // A failed copy ends here, before Render can draw over a target without the frame's pixels.
    return Raster::Copy(source, target) && Render(target, focusX, focusY);
}

} // namespace Dededid::Lens
