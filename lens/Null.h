#pragma once
// The lens that magnifies nothing: the frame is only given the background effect.

#include "lens/Lens.h"

namespace Dededid::Lens {

class Null : public _Base {
public:
    Null() = default;
    bool Render(Raster::PixelBuffer& frame, int focusX, int focusY) override;
    const wchar_t* Name() const override { return L"Null Len"; }
    bool ShowsBackground() const override { return true; }
};

} // namespace Dededid::Lens
