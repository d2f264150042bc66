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
    FrameOutputPtr window(new (std::nothrow) WindowOutput);
    if (window && window->Create()) {
        return window;
    }
    return nullptr;
}

} // namespace Orvex::DirectX
