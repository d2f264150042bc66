#pragma once
// Picks the output the magnified frames go to, and the capture that goes
// with it.

#include "directx/FrameCapture.h"
#include "directx/FrameOutput.h"

#include <memory>

namespace Orvex::DirectX {

using FrameOutputPtr = std::unique_ptr<FrameOutput>;

enum class CaptureKind {
    Direct3D9,   // Direct3D::ScreenCapture
    Duplication, // Output Duplication
};

// Makes an Output Duplication capture, not yet created; null when there is
// none to be had.
using DuplicationMaker = FrameCapturePtr (*)();
// The system's: Dxgi::DuplicationCapture on SystemDuplicationEntries.
FrameCapturePtr MakeSystemDuplication();

// The output and the capture the program runs with.
struct FramePath {
    // Created, not shown; null when no output can be used ("Unable to create
    // overlay interface!").
    FrameOutputPtr output;
    // Always made: Output Duplication where it was taken, else Direct3D 9.
    FrameCapturePtr capture;
    CaptureKind captureKind = CaptureKind::Direct3D9;
    // False when the capture's Create failed ("Unable to create capture
    // interface!"). True also for an Output Duplication the system refused
    // only for now, which makes itself later (MakesItselfLater).
    bool captureCreated = false;
    // The window output was refused because Windows scales the program (a
    // compatibility override of its DPI scaling): the start-up names the
    // setting to undo instead of the overlay message.
    bool scaledByWindows = false;
};

// Start-up, on the thread that runs the message loop, once:
// - the hardware overlay when it can be created, with Direct3D 9 (the
//   overlay is not part of the desktop that any capture reads);
// - otherwise the window output left out of every capture, with Output
//   Duplication when it can be created or was refused only for now (it
//   makes itself later: a start at sign-in, on a locked screen, beside
//   another duplicating program), else with Direct3D 9;
// - otherwise the window output left out of Output Duplication only, with
//   Output Duplication alone, made or refused only for now (Direct3D 9
//   would see the window);
// - otherwise no output. The capture is then Direct3D 9, as without a choice.
// Output Duplication is made only for the window output.
FramePath ChooseFramePath(DuplicationMaker makeDuplication);

// The window output was found in what the capture read (the exclusion the
// system accepted does not work for it), on the same thread while no frame
// runs: the next choice is taken. Output Duplication gives way to Direct3D 9
// where the window is to be left out of every capture; otherwise no output
// is left, and the capture is Direct3D 9 as without a choice. False when the
// path that results lacks an output or a created capture.
bool TakeNextFramePath(FramePath& path);

// After a display change, on the same thread while no frame runs: the output
// and the capture chosen at start-up are built anew for the new display,
// keeping their kinds; only when one of them cannot be built is the choice
// made again. The output is then created, not shown. False when the path
// that results lacks an output or a created capture.
bool RebuildFramePath(FramePath& path, DuplicationMaker makeDuplication);

} // namespace Orvex::DirectX
