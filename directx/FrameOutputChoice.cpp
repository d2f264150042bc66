#include "directx/FrameOutputChoice.h"

#include "directx/ScreenOverlay.h"
#include "directx/WindowOutput.h"

#include <new>

namespace Orvex::DirectX {

FrameOutputPtr CreateFrameOutput() {
    {
        FrameOutputPtr overlay(new (std::nothrow) DirectDraw::ScreenOverlay);
        if (overlay && overlay->Create()) {
            return overlay;
        }
    }
    // The Direct3D 9 capture sees a window left out of Output Duplication only.
    std::unique_ptr<WindowOutput> window(new (std::nothrow) WindowOutput);
    if (window && window->Create() && window->Exclusion() == CaptureExclusion::FromEveryCapture) {
        return window;
    }
    return nullptr;
}

} // namespace Orvex::DirectX
