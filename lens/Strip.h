#pragma once
// A band kBandHeight pixels high across the whole frame, centred on the focus
// row, showing the rows around it stretched vertically only; the rest of the
// frame is background. A frame lower than the band gets a band of its height. Portable code.

#include "lens/Lens.h"
#include "lens/MagnifyingSteps.h"
#include "raster/PixelBuffer.h"

namespace Dededid::Lens {

class Strip : public _Base {
public:
    Strip() = default;

    bool Render(Raster::PixelBuffer& frame, int focusX, int focusY) override;
    const wchar_t* Name() const override { return L"Strip Len"; }
    bool ShowsBackground() const override { return true; }

    static constexpr std::uint16_t kBandHeight = 200;

    // The band and its source rows for this frame size, zoom and focus row
    // (the focus column plays no part).
    static ViewLayout Layout(std::uint16_t frameWidth, std::uint16_t frameHeight, float zoom,
                             int focusX, int focusY);

private:
    Raster::PixelBufferPtr source;
    Raster::PixelBufferPtr view;
};

} // namespace Dededid::Lens
