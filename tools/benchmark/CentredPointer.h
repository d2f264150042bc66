#pragma once
// The pointer report the frame benchmarks draw: the arrow in the middle of the screen.

#include "hooklib/CursorReport.h"

namespace GlimraBench {

inline Pellomarck::CursorReport CentredPointer(int width, int height) {
    Pellomarck::CursorReport report{};
    report.kind = Pellomarck::Pointer;
    report.pointerX = width / 2;
    report.pointerY = height / 2;
    return report;
}

} // namespace GlimraBench
