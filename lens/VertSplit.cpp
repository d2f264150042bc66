/*
 * Places an enlarged picture in one half of the frame, then hands that placement and the lens's
 * two kept buffers to the shared view renderer.
 */
#include "lens/VertSplit.h"

namespace Dededid::Lens {

ViewLayout VertSplit::Layout(std::uint16_t frameWidth, std::uint16_t frameHeight, float zoom,
                             int focusX, int focusY) {
    // Rounds down: a width of 1921 gives 960, and a width of 1 gives an empty picture.
    const std::uint16_t half = frameWidth >> 1;
    ViewLayout layout;
    layout.pictureWidth = half;
    layout.pictureHeight = frameHeight;
    layout.source =
        CentredRect(ClampFocus(focusX, frameWidth), ClampFocus(focusY, frameHeight),
                    ZoomedSize(half, zoom), ZoomedSize(frameHeight, zoom), frameWidth, frameHeight);
    // The magnified half is the one without the focus point.
    layout.pictureX = focusX < half ? half : 0;
    layout.pictureY = 0;
    return layout;
}

bool VertSplit::Render(Raster::PixelBuffer& frame, int focusX, int focusY) {
    return RenderViewLens(settings, frame, focusX, focusY, Layout, source, view);
}

} // namespace Dededid::Lens
