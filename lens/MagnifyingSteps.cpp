#include "lens/MagnifyingSteps.h"

#include "raster/Enlarge.h"
#include "raster/PixelLayout.h"
#include "raster/Stretch.h"

#include <atomic>

namespace Dededid::Lens {

FrameSettings ReadSettings(LensSettings& settings) {
    // The window's thread writes these words while frames run; each is read
    // whole, once.
    FrameSettings words;
    words.zoom = std::atomic_ref<float>(settings.zoom).load(std::memory_order_relaxed);
    words.backgroundTint = std::atomic_ref<Raster::ColourEffect>(settings.backgroundTint)
                               .load(std::memory_order_relaxed);
    words.glassTint =
        std::atomic_ref<Raster::ColourEffect>(settings.glassTint).load(std::memory_order_relaxed);
    words.smoothing = Raster::SmoothingFromWord(static_cast<std::uint32_t>(
        std::atomic_ref<Raster::Smoothing>(settings.smoothing).load(std::memory_order_relaxed)));
    if (!(words.zoom >= kMinZoom)) {
        words.zoom = kMinZoom;
    } else if (words.zoom > kMaxZoom) {
        words.zoom = kMaxZoom;
    }
    return words;
}

std::uint16_t ZoomedSize(std::uint32_t pictureSize, float zoom) {
    const double quotient = static_cast<double>(pictureSize) / static_cast<double>(zoom);
    std::uint32_t size = static_cast<std::uint32_t>(quotient) & ~1u;
    if (size == 0 && pictureSize > 0) {
        size = 1;
    }
    return static_cast<std::uint16_t>(size);
}

std::int32_t ClampFocus(int focus, std::uint16_t limit) {
    if (focus < 0) {
        return 0;
    }
    if (focus > limit) {
        return limit;
    }
    return focus;
}

Raster::Rect CentredRect(std::int32_t focusX, std::int32_t focusY, std::uint16_t width,
                         std::uint16_t height, std::uint16_t frameWidth,
                         std::uint16_t frameHeight) {
    Raster::Rect rect;
    rect.left = focusX - width / 2;
    rect.top = focusY - height / 2;
    rect.right = rect.left + width;
    rect.bottom = rect.top + height;
    return Raster::ClampRect(rect, frameWidth, frameHeight);
}

namespace {

// A record describing part of the frame in place (the frame's pitch), so an
// effect can be applied to it without copying.
Raster::PixelBuffer Region(const Raster::PixelBuffer& frame, std::int32_t left, std::int32_t top,
                           std::int32_t right, std::int32_t bottom) {
    Raster::PixelBuffer region = frame;
    region.bits = frame.bits + static_cast<std::size_t>(top) * frame.pitch +
                  static_cast<std::size_t>(left) * frame.bytesPerPixel;
    region.width = static_cast<std::uint16_t>(right - left);
    region.height = static_cast<std::uint16_t>(bottom - top);
    region.size = static_cast<std::uint32_t>(region.pitch) * region.height;
    region.borrowed = 1;
    return region;
}

void ApplyToRegion(const Raster::PixelBuffer& frame, Raster::ColourEffect effect, std::int32_t left,
                   std::int32_t top, std::int32_t right, std::int32_t bottom) {
    if (left >= right || top >= bottom) {
        return;
    }
    Raster::PixelBuffer region = Region(frame, left, top, right, bottom);
    Raster::ApplyColourEffect(region, effect);
}

// Applies the effect to every frame pixel outside the rectangle, which lies
// inside the frame. Allocates nothing.
void ApplyColourEffectOutside(Raster::PixelBuffer& frame, Raster::ColourEffect effect,
                              const Raster::Rect& inside) {
    const std::int32_t width = frame.width;
    const std::int32_t height = frame.height;
    ApplyToRegion(frame, effect, 0, 0, width, inside.top);
    ApplyToRegion(frame, effect, 0, inside.top, inside.left, inside.bottom);
    ApplyToRegion(frame, effect, inside.right, inside.top, width, inside.bottom);
    ApplyToRegion(frame, effect, 0, inside.bottom, width, height);
}

bool BothHavePixels(const Raster::PixelBufferPtr& source, const Raster::PixelBufferPtr& view) {
    return source && view && Raster::HasPixels(*source) && Raster::HasPixels(*view);
}

bool SameShape(const Raster::PixelBuffer& buffer, std::uint16_t width, std::uint16_t height,
               std::uint8_t bitsPerPixel) {
    return buffer.width == width && buffer.height == height && buffer.bitsPerPixel == bitsPerPixel;
}

// The drawing of RenderViewLens once the layout is known. While both buffers
// have pixels the picture is enlarged straight into its place in the frame and
// view is not kept current: source still holds the last picture's region, so
// view is brought up to date from it only when source is about to be replaced,
// which is when a failed allocation could leave view as all there is to show.
void RenderThroughView(Raster::PixelBuffer& frame, const FrameSettings& words,
                       const ViewLayout& layout, Raster::PixelBufferPtr& source,
                       Raster::PixelBufferPtr& view) {
    if (layout.pictureWidth == 0 || layout.pictureHeight == 0) {
        Raster::ApplyColourEffect(frame, words.backgroundTint);
        return;
    }
    const auto sourceWidth = static_cast<std::uint16_t>(layout.source.right - layout.source.left);
    const auto sourceHeight = static_cast<std::uint16_t>(layout.source.bottom - layout.source.top);
    // Both buffers had pixels after the last frame that reached this point,
    // so it drew directly and view is behind.
    if (BothHavePixels(source, view) &&
        !SameShape(*source, sourceWidth, sourceHeight, frame.bitsPerPixel)) {
        Raster::Enlarge(*source, *view, words.smoothing);
        Raster::DrawBevel(*view);
    }
    Raster::EnsureSize(source, sourceWidth, sourceHeight, frame.bitsPerPixel);
    Raster::EnsureSize(view, layout.pictureWidth, layout.pictureHeight, frame.bitsPerPixel);
    // The view covers its rectangle completely (opaque, inside the frame), so
    // only the pixels around it need the background effect.
    const Raster::Rect picture = {layout.pictureX, layout.pictureY,
                                  layout.pictureX + layout.pictureWidth,
                                  layout.pictureY + layout.pictureHeight};
    if (BothHavePixels(source, view)) {
        Raster::Crop(frame, layout.source, *source);
        Raster::ApplyColourEffect(*source, words.glassTint);
        ApplyColourEffectOutside(frame, words.backgroundTint, picture);
        Raster::PixelBuffer place =
            Region(frame, picture.left, picture.top, picture.right, picture.bottom);
        Raster::Enlarge(*source, place, words.smoothing);
        Raster::DrawBevel(place);
        return;
    }
    if (source) {
        Raster::Crop(frame, layout.source, *source);
        Raster::ApplyColourEffect(*source, words.glassTint);
        if (view) {
            Raster::Enlarge(*source, *view, words.smoothing);
        }
    }
    if (!view || view->bits == nullptr) {
        // Nothing to draw for the lens; the whole frame is background.
        Raster::ApplyColourEffect(frame, words.backgroundTint);
        return;
    }
    Raster::DrawBevel(*view);
    ApplyColourEffectOutside(frame, words.backgroundTint, picture);
    Raster::Composite(frame, *view, layout.pictureX, layout.pictureY);
}

} // namespace

bool RenderViewLens(LensSettings* settings, Raster::PixelBuffer& frame, int focusX, int focusY,
                    LayoutFunction layout, Raster::PixelBufferPtr& source,
                    Raster::PixelBufferPtr& view) {
    if (settings == nullptr) {
        return false;
    }
    if (!Raster::HasPixels(frame)) {
        return true;
    }
    const FrameSettings words = ReadSettings(*settings);
    RenderThroughView(frame, words, layout(frame.width, frame.height, words.zoom, focusX, focusY),
                      source, view);
    return true;
}

} // namespace Dededid::Lens
