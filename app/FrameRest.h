#pragma once
// Whether a frame can rest: where the capture tells unchanged desktops apart
// (Output Duplication), a frame whose picture would be the one already shown
// presents nothing and leaves the output as it is. Portable code.

#include "app/Frame.h"
#include "hooklib/CursorReport.h"
#include "lens/Lens.h"
#include "raster/ColourEffect.h"

namespace Dededid {

// Everything beside the desktop image that a composed picture depends on.
struct FrameInputs {
    Point focus{0, 0};
    // Where and which pointer is drawn; no report draws none.
    bool pointerDrawn = false;
    Point pointer{0, 0};
    PointerShape pointerShape;
    float zoom = 0.0f;
    Raster::ColourEffect backgroundTint = 0;
    Raster::ColourEffect glassTint = 0;
    Raster::ColourEffect cursorColour = 0;
    Raster::Smoothing smoothing = Raster::Smoothing::Pixels;
    // The lens's Name: lenses of one kind draw the same picture from the same
    // inputs, so a new lens of the kind just shown changes nothing.
    const wchar_t* lens = nullptr;

    bool operator==(const FrameInputs& other) const;
};

// What the next frame would draw from, read without drawing anything.
FrameInputs InputsOf(const FrameState& state, const FocusBounds& bounds,
                     Raster::ColourEffect cursorColour, const Pellomarck::CursorReport* report,
                     const Lens::_Base& lens, const Lens::LensSettings& settings);

class FrameRest {
public:
    // Every capture's word on the desktop, also of frames that drew nothing
    // (a closed gate, no lens): a change stays due until a picture shows it.
    void NoteDesktop(bool changed) { desktopDue = desktopDue || changed; }
    // True when a picture was shown, the desktop has not changed since, and
    // the inputs are those of that picture.
    bool Rests(const FrameInputs& inputs) const {
        return shownOnce && !desktopDue && inputs == shown;
    }
    // The output no longer shows the picture (it was made anew): the next
    // frame that can draw presents.
    void Forget() { shownOnce = false; }
    void Presented(const FrameInputs& inputs) {
        shown = inputs;
        shownOnce = true;
        desktopDue = false;
    }

private:
    FrameInputs shown;
    bool shownOnce = false;
    bool desktopDue = false;
};

} // namespace Dededid
