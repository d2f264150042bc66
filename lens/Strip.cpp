/*
 * Places a full-width band around the focus row and leaves the drawing to RenderViewLens.
 */
#include "lens/Strip.h"

namespace Dededid::Lens {

ViewLayout Strip::Layout(std::uint16_t frameWidth, std::uint16_t frameHeight, float zoom,
                         int /*focusX*/, int focusY) {
    const std::uint16_t bandHeight = frameHeight < kBandHeight ? frameHeight : kBandHeight;
    const std::int32_t y = ClampFocus(focusY, frameHeight);
    const Raster::Rect band = CentredRect(0, y, frameWidth, bandHeight, frameWidth, frameHeight);
    ViewLayout layout;
    layout.pictureWidth = frameWidth;
    layout.pictureHeight = bandHeight;
    // Only the height is divided by the zoom: in a 1080-row frame at zoom 2 and focus row 540, the
    // band covers rows 440 to 640 and shows rows 490 to 590.
    layout.source =
        CentredRect(0, y, frameWidth, ZoomedSize(bandHeight, zoom), frameWidth, frameHeight);
    layout.pictureX = 0;
    layout.pictureY = band.top;
    return layout;
}

bool Strip::Render(Raster::PixelBuffer& frame, int focusX, int focusY) {
    return RenderViewLens(settings, frame, focusX, focusY, Layout, source, view);
}

} // namespace Dededid::Lens
