#include "lens/Null.h"

namespace Dededid::Lens {

bool Null::Render(Raster::PixelBuffer& frame, int /*focusX*/, int /*focusY*/) {
    if (settings == nullptr) {
        return false;
    }
    Raster::ApplyColourEffect(frame, settings->backgroundTint);
    return true;
}

} // namespace Dededid::Lens
