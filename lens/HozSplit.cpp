/*
 * Splits the frame into an upper and a lower half and leaves the drawing of the magnified one to
 * RenderViewLens.
 */
#include "lens/HozSplit.h"

namespace Dededid::Lens {

ViewLayout HozSplit::Layout(std::uint16_t frameWidth, std::uint16_t frameHeight, float zoom,
                            int focusX, int focusY) {
    const std::uint16_t half = frameHeight >> 1;
    ViewLayout layout;
    layout.pictureWidth = frameWidth;
    layout.pictureHeight = half;
    layout.source =
        CentredRect(ClampFocus(focusX, frameWidth), ClampFocus(focusY, frameHeight),
                    ZoomedSize(frameWidth, zoom), ZoomedSize(half, zoom), frameWidth, frameHeight);
    // The magnified half is the one without the focus point.
    layout.pictureX = 0;
    // With 1081 rows half is 540: focus row 539 puts the picture at row 540, focus row 540 puts it
    // at row 0.
    layout.pictureY = focusY < half ? half : 0;
    return layout;
}

bool HozSplit::Render(Raster::PixelBuffer& frame, int focusX, int focusY) {
    return RenderViewLens(settings, frame, focusX, focusY, Layout, source, view);
}

} // namespace Dededid::Lens
