#include "lens/Lens.h"

#include <atomic>

namespace Dededid::Lens {

// The render thread reads the zoom while the window's thread steps it, so the
// word is read and written whole, as the frames read it.

void ZoomIn(LensSettings& settings) {
    std::atomic_ref<float> zoom(settings.zoom);
    const float next = zoom.load(std::memory_order_relaxed) + kZoomStep;
    zoom.store(next > kMaxZoom ? kMaxZoom : next, std::memory_order_relaxed);
}

void ZoomOut(LensSettings& settings) {
    std::atomic_ref<float> zoom(settings.zoom);
    const float next = zoom.load(std::memory_order_relaxed) - kZoomStep;
    zoom.store(next < kMinZoom ? kMinZoom : next, std::memory_order_relaxed);
}

} // namespace Dededid::Lens
