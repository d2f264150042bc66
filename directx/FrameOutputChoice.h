#pragma once
// Picks the output the magnified frames go to.

#include "directx/FrameOutput.h"

#include <memory>

namespace Orvex::DirectX {

using FrameOutputPtr = std::unique_ptr<FrameOutput>;

// Start-up, on the thread that runs the message loop:
//   FrameOutputPtr output = CreateFrameOutput();
//   if (!output) { ... "Unable to create overlay interface!" ... }
//   else output->Show();
// The hardware overlay (DirectDraw::ScreenOverlay) when it can be created;
// otherwise the capture-excluded window (WindowOutput) when the system leaves
// it out of every capture; otherwise null. The result is already created, not shown.
FrameOutputPtr CreateFrameOutput();

} // namespace Orvex::DirectX
