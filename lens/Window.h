#pragma once
// A square glass of up to kGlassSize x kGlassSize pixels over the focus point,
// showing the square around it enlarged; the rest of the frame is background.
// A frame narrower or lower than the glass gets a glass cut to its size. Portable code.

#include "lens/Lens.h"
#include "lens/MagnifyingSteps.h"
#include "raster/PixelBuffer.h"

namespace Dededid::Lens {

class Window : public _Base {
public:
    Window() = default;

    bool Render(Raster::PixelBuffer& frame, int focusX, int focusY) override;
    const wchar_t* Name() const override { return L"Window Len"; }
    bool ShowsBackground() const override { return true; }

    static constexpr std::uint16_t kGlassSize = 200;

    // The glass and its source square for this frame size, zoom and focus.
    static ViewLayout Layout(std::uint16_t frameWidth, std::uint16_t frameHeight, float zoom,
                             int focusX, int focusY);

private:
    Raster::PixelBufferPtr source;
    Raster::PixelBufferPtr view;
};

} // namespace Dededid::Lens
