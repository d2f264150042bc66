#pragma once
// The whole frame shows the region around the focus point enlarged. Portable
// code.

#include "lens/Lens.h"
#include "raster/PixelBuffer.h"

namespace Dededid::Lens {

class Fullscreen : public _Base {
public:
    Fullscreen() = default;

    bool Render(Raster::PixelBuffer& frame, int focusX, int focusY) override;
    // Enlarges straight from source into target.
    bool RenderInto(const Raster::PixelBuffer& source, Raster::PixelBuffer& target, int focusX,
                    int focusY) override;
    // The region SourceRect names at the zoom Render would read now.
    Raster::Rect SourceRegion(std::uint16_t width, std::uint16_t height, int focusX,
                              int focusY) const override;
    const wchar_t* Name() const override { return L"Fullscreen Len"; }
    bool ShowsBackground() const override { return false; }

    // The frame region that fills the frame for this size, zoom and focus.
    static Raster::Rect SourceRect(std::uint16_t frameWidth, std::uint16_t frameHeight, float zoom,
                                   int focusX, int focusY);

private:
    // Enlarges the region around the focus of from into to (the same size);
    // false when the region's copy cannot be had.
    bool Draw(const Raster::PixelBuffer& from, Raster::PixelBuffer& to, int focusX, int focusY);

    Raster::PixelBufferPtr source;
};

} // namespace Dededid::Lens
