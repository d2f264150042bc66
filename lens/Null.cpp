/*
 * Applies backgroundTint to the whole frame in place, whatever the focus, and keeps no buffers.
 */
#include "lens/Null.h"

#include "lens/MagnifyingSteps.h"

namespace Dededid::Lens {

bool Null::Render(Raster::PixelBuffer& frame, int /*focusX*/, int /*focusY*/) {
    if (settings == nullptr) {
        return false;
    }
    Raster::ApplyColourEffect(frame, ReadSettings(*settings).backgroundTint);
    return true;
}

} // namespace Dededid::Lens
