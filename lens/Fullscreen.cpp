/*
 * Fills the frame with the enlarged region around the focus point. Render and RenderInto check the
 * settings and buffers before calling Draw, which dereferences settings unchecked. Draw gets its
 * region from SourceRect and either enlarges it straight into the target or goes through the
 * source buffer, which is kept between frames.
 */
#include "lens/Fullscreen.h"

#include "lens/MagnifyingSteps.h"
#include "raster/ColourEffect.h"
#include "raster/Enlarge.h"
#include "raster/PixelLayout.h"

#include <cstddef>

namespace Dededid::Lens {

Raster::Rect Fullscreen::SourceRect(std::uint16_t frameWidth, std::uint16_t frameHeight, float zoom,
                                    int focusX, int focusY) {
    // A 1920 x 1080 frame at zoom 2 with focus 960, 540 gives a 960 x 540 region from 480, 270 to
    // 1440, 810.
    return CentredRect(ClampFocus(focusX, frameWidth), ClampFocus(focusY, frameHeight),
                       ZoomedSize(frameWidth, zoom), ZoomedSize(frameHeight, zoom), frameWidth,
                       frameHeight);
}

Raster::Rect Fullscreen::SourceRegion(std::uint16_t width, std::uint16_t height, int focusX,
                                      int focusY) const {
    if (settings == nullptr) {
        return _Base::SourceRegion(width, height, focusX, focusY);
    }
    return SourceRect(width, height, ReadSettings(*settings).zoom, focusX, focusY);
}

bool Fullscreen::Draw(const Raster::PixelBuffer& from, Raster::PixelBuffer& to, int focusX,
                      int focusY) {
    const FrameSettings words = ReadSettings(*settings);
    const Raster::Rect rect = SourceRect(from.width, from.height, words.zoom, focusX, focusY);
    // The one-pass path below skips ApplyColourEffect, so a glassTint with a zero top byte or an
    // inversion has to go through the copy.
    const bool untinted =
        (words.glassTint & 0xFF000000u) != 0 && !Raster::IsInversion(words.glassTint);
    if (from.bits != to.bits && untinted && words.smoothing == Raster::Smoothing::Pixels) {
        // Repeated pixels read nothing outside the region: they are taken
        // from the source in place, without a copy of the region.
        Raster::PixelBuffer region = from;
        const std::size_t offset =
            std::size_t(rect.top) * from.pitch + std::size_t(rect.left) * from.bytesPerPixel;
        region.bits = from.bits + offset;
        region.width = static_cast<std::uint16_t>(rect.right - rect.left);
        region.height = static_cast<std::uint16_t>(rect.bottom - rect.top);
        // The pitch stays that of the whole frame, so the size runs from the region's first pixel
        // to the end of from.
        region.size = static_cast<std::uint32_t>(from.size - offset);
        region.borrowed = 1;
        Raster::Enlarge(region, to, words.smoothing);
        return true;
    }
    Raster::EnsureSize(source, static_cast<std::uint16_t>(rect.right - rect.left),
                       static_cast<std::uint16_t>(rect.bottom - rect.top), from.bitsPerPixel);
    if (!source) {
        return false;
    }
    // The crop comes before Enlarge because to may share from's memory, and writing there would
    // overwrite pixels still to be read. Tinting the copy leaves from unchanged and touches fewer
    // pixels than tinting the enlarged picture.
    Raster::Crop(from, rect, *source);
    Raster::ApplyColourEffect(*source, words.glassTint);
    Raster::Enlarge(*source, to, words.smoothing);
    return true;
}

bool Fullscreen::Render(Raster::PixelBuffer& frame, int focusX, int focusY) {
    if (settings == nullptr) {
        return false;
    }
    if (Raster::HasPixels(frame)) {
        Draw(frame, frame, focusX, focusY); // without memory the frame stays unmagnified
    }
    return true;
}

bool Fullscreen::RenderInto(const Raster::PixelBuffer& from, Raster::PixelBuffer& to, int focusX,
                            int focusY) {
    if (settings == nullptr || !SameShape(from, to)) {
        return false;
    }
    // Shared memory already holds the frame, so it is drawn in place and Copy is never reached.
    if (from.bits == to.bits) {
        return Render(to, focusX, focusY);
    }
    if (!Raster::HasPixels(from) || !Raster::HasPixels(to)) {
        return true;
    }
    // Without memory for the region the target shows the frame unmagnified,
    // as Render leaves it.
    return Draw(from, to, focusX, focusY) || Raster::Copy(from, to);
}

} // namespace Dededid::Lens
