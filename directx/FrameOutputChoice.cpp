/*
 * Pairs an output with a capture that does not read that output's picture back. ChooseFramePath
 * tries the overlay, then the window. The other two entry points work on the FramePath it filled:
 * TakeNextFramePath steps down to Direct3D 9, and RebuildFramePath creates both objects again in
 * place before it falls back to a new choice.
 */
#include "directx/FrameOutputChoice.h"

#include "directx/DuplicationCapture.h"
#include "directx/ScreenCapture.h"
#include "directx/ScreenOverlay.h"
#include "directx/WindowOutput.h"

#include <new>
#include <utility>

namespace Orvex::DirectX {

namespace {

FrameOutputPtr CreateOverlay() {
    FrameOutputPtr overlay(new (std::nothrow) DirectDraw::ScreenOverlay);
    if (overlay && overlay->Create()) {
        return overlay;
    }
    return nullptr;
}

std::unique_ptr<WindowOutput> CreateWindowOutput(bool& scaledByWindows) {
    std::unique_ptr<WindowOutput> window(new (std::nothrow) WindowOutput);
    if (window && window->Create()) {
        return window;
    }
    // Read before the failed window is destroyed on return; a failed allocation gives false.
    scaledByWindows = window && window->ScaledByWindows();
    return nullptr;
}

// True when the capture was made, or was refused only for now and makes
// itself later.
bool Usable(FrameCapture& capture) {
    return capture.Create() || capture.MakesItselfLater();
}

FrameCapturePtr CreateDuplication(DuplicationMaker makeDuplication) {
    FrameCapturePtr duplication = makeDuplication != nullptr ? makeDuplication() : nullptr;
    if (duplication && Usable(*duplication)) {
        return duplication;
    }
    return nullptr;
}

} // namespace

FrameCapturePtr MakeSystemDuplication() {
    return FrameCapturePtr(new (std::nothrow)
                               Dxgi::DuplicationCapture(Dxgi::SystemDuplicationEntries()));
}

FramePath ChooseFramePath(DuplicationMaker makeDuplication) {
    FramePath path;
    path.output = CreateOverlay();
    if (!path.output) {
        if (std::unique_ptr<WindowOutput> window = CreateWindowOutput(path.scaledByWindows)) {
            const bool seenByDirect3D9 = window->Exclusion() != CaptureExclusion::FromEveryCapture;
            path.capture = CreateDuplication(makeDuplication);
            if (path.capture) {
                path.captureKind = CaptureKind::Duplication;
                path.captureCreated = true;
            }
            // Without a duplication, a window that Direct3D 9 would see is not handed over: it is
            // destroyed at the end of this scope and output stays null, while the capture below is
            // still made.
            if (path.capture || !seenByDirect3D9) {
                path.output = std::move(window);
            }
        }
    }
    if (!path.capture) {
        path.capture.reset(new (std::nothrow) Direct3D::ScreenCapture);
        path.captureCreated = path.capture && path.capture->Create();
    }
    return path;
}

bool TakeNextFramePath(FramePath& path) {
    const auto* window = dynamic_cast<const WindowOutput*>(path.output.get());
    // Settled before captureKind is overwritten below. A second call finds Direct3D9 there, so it
    // drops the output and returns false.
    const bool direct3D9Next = window != nullptr && path.captureKind == CaptureKind::Duplication &&
                               window->Exclusion() == CaptureExclusion::FromEveryCapture;
    path.capture.reset();
    if (!direct3D9Next) {
        path.output.reset();
    }
    path.captureKind = CaptureKind::Direct3D9;
    path.capture.reset(new (std::nothrow) Direct3D::ScreenCapture);
    path.captureCreated = path.capture && path.capture->Create();
    return path.output && path.captureCreated;
}

bool RebuildFramePath(FramePath& path, DuplicationMaker makeDuplication) {
    const bool outputBuilt = path.output && path.output->Create();
    // The capture is created again only once the output stands; if the output fails, this is false
    // and the whole choice is made anew.
    path.captureCreated = outputBuilt && path.capture && Usable(*path.capture);
    if (path.captureCreated) {
        return true;
    }
    // The old output and capture go before the new ones are made: two
    // overlays or two duplications of one display may not both be had.
    path.output.reset();
    path.capture.reset();
    path = ChooseFramePath(makeDuplication);
    return path.output && path.captureCreated;
}

} // namespace Orvex::DirectX
