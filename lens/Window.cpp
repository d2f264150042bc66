/*
 * Places a glass and its source region around the focus point and passes that layout to the shared
 * view renderer.
 */
#include "lens/Window.h"

namespace Dededid::Lens {

ViewLayout Window::Layout(std::uint16_t frameWidth, std::uint16_t frameHeight, float zoom,
                          int focusX, int focusY) {
    const std::uint16_t glassWidth = frameWidth < kGlassSize ? frameWidth : kGlassSize;
    const std::uint16_t glassHeight = frameHeight < kGlassSize ? frameHeight : kGlassSize;
    const std::int32_t x = ClampFocus(focusX, frameWidth);
    const std::int32_t y = ClampFocus(focusY, frameHeight);
    // Glass and source are moved into the frame separately: at zoom 2 on 1920 x 1080, focus 10,10
    // puts the glass at 0,0 and the source at 0,0 to 100,100.
    const Raster::Rect glass = CentredRect(x, y, glassWidth, glassHeight, frameWidth, frameHeight);
    ViewLayout layout;
    layout.pictureWidth = glassWidth;
    layout.pictureHeight = glassHeight;
    layout.source = CentredRect(x, y, ZoomedSize(glassWidth, zoom), ZoomedSize(glassHeight, zoom),
                                frameWidth, frameHeight);
    layout.pictureX = glass.left;
    layout.pictureY = glass.top;
    return layout;
}

bool Window::Render(Raster::PixelBuffer& frame, int focusX, int focusY) {
    return RenderViewLens(settings, frame, focusX, focusY, Layout, source, view);
}

} // namespace Dededid::Lens
