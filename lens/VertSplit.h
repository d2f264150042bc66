#pragma once
// The left or right half of the frame (the one without the focus point)
// shows the region around the focus point enlarged; the other half is
// background. Portable code.

#include "lens/Lens.h"
#include "lens/MagnifyingSteps.h"
#include "raster/PixelBuffer.h"

namespace Dededid::Lens {

class VertSplit : public _Base {
public:
    VertSplit() = default;

    bool Render(Raster::PixelBuffer& frame, int focusX, int focusY) override;
    const wchar_t* Name() const override { return L"VertSplit Len"; }
    bool ShowsBackground() const override { return true; }

    // The magnified half and its source region for this frame size, zoom and focus.
    static ViewLayout Layout(std::uint16_t frameWidth, std::uint16_t frameHeight, float zoom,
                             int focusX, int focusY);

private:
    Raster::PixelBufferPtr source;
    Raster::PixelBufferPtr view;
};

} // namespace Dededid::Lens
