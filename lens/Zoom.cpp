#include "lens/Lens.h"

namespace Dededid::Lens {

void ZoomIn(LensSettings& settings) {
    const float zoom = settings.zoom + kZoomStep;
    settings.zoom = zoom > kMaxZoom ? kMaxZoom : zoom;
}

void ZoomOut(LensSettings& settings) {
    const float zoom = settings.zoom - kZoomStep;
    settings.zoom = zoom < kMinZoom ? kMinZoom : zoom;
}

} // namespace Dededid::Lens
