#include "lens/Fullscreen.h"

#include "lens/MagnifyingSteps.h"
#include "raster/ColourEffect.h"
#include "raster/Enlarge.h"
#include "raster/PixelLayout.h"

namespace Dededid::Lens {

Raster::Rect Fullscreen::SourceRect(std::uint16_t frameWidth, std::uint16_t frameHeight, float zoom,
                                    int focusX, int focusY) {
    return CentredRect(ClampFocus(focusX, frameWidth), ClampFocus(focusY, frameHeight),
                       ZoomedSize(frameWidth, zoom), ZoomedSize(frameHeight, zoom), frameWidth,
                       frameHeight);
}

bool Fullscreen::Render(Raster::PixelBuffer& frame, int focusX, int focusY) {
    if (settings == nullptr) {
        return false;
    }
    if (!Raster::HasPixels(frame)) {
        return true;
    }
    const FrameSettings words = ReadSettings(*settings);
    const Raster::Rect rect = SourceRect(frame.width, frame.height, words.zoom, focusX, focusY);
    Raster::EnsureSize(source, static_cast<std::uint16_t>(rect.right - rect.left),
                       static_cast<std::uint16_t>(rect.bottom - rect.top), frame.bitsPerPixel);
    if (source) {
        Raster::Crop(frame, rect, *source);
        Raster::ApplyColourEffect(*source, words.glassTint);
        Raster::Enlarge(*source, frame, words.smoothing);
    }
    return true;
}

} // namespace Dededid::Lens
