/*
 * Draws one lens picture into a frame with the plain raster operations, as the result other
 * renderers are compared with. Render turns away missing settings and empty frames, then either
 * enlarges a region over the whole frame or builds a plan of sizes and positions and draws from
 * that plan. Source sizes come from the picture size and the limited zoom, and rectangles are
 * centred and clamped in 64-bit integers before they are narrowed for the raster calls. No state
 * is kept between calls: the scratch buffers live for one picture.
 */
#include "lens/reference/LensReference.h"

#include "raster/reference/RasterReference.h"

#include <cmath>
#include <cstdint>

namespace Dededid::Lens::Reference {

namespace {

using Raster::PixelBuffer;

// Written out rather than taken from Window::kGlassSize, so a change of the glass size has to be
// made in both places or the comparisons fail.
constexpr std::int64_t kGlassSize = 200;
constexpr std::int64_t kBandHeight = 200;

// A rectangle in wide integers, so that a focus point anywhere in the int
// range can be worked with as given.
struct WideRect {
    std::int64_t left;
    std::int64_t top;
    std::int64_t right;
    std::int64_t bottom;
};

float FrameZoom(const LensSettings& settings) {
    float zoom = settings.zoom;
    // NaN compares false with both limits, so it needs its own test; it becomes 2, as do negative
    // values and minus infinity, while plus infinity becomes 36.
    if (std::isnan(zoom) || zoom < 2.0f) {
        zoom = 2.0f;
    }
    if (zoom > 36.0f) {
        zoom = 36.0f;
    }
    return zoom;
}

// Picture dimension / zoom in double precision, truncated toward zero, the
// lowest bit cleared; a result of zero pixels is taken as one pixel.
std::int64_t SourceDimension(std::int64_t picture, float zoom) {
    // Zero must stay zero and not be raised to one below, since an empty split half has an empty
    // source.
    if (picture == 0) {
        return 0;
    }
    // A picture of 200 at zoom 3 gives 66.67, cut to 66; 200 at 36 gives 5.56, cut to 5 and made
    // even as 4; 3 at 2 gives 1, which becomes 0 and then 1.
    double quotient = static_cast<double>(picture) / static_cast<double>(zoom);
    std::int64_t dimension = static_cast<std::int64_t>(std::trunc(quotient));
    dimension = dimension & ~std::int64_t{1};
    if (dimension == 0) {
        dimension = 1;
    }
    return dimension;
}

std::int64_t Smaller(std::int64_t a, std::int64_t b) {
    return a < b ? a : b;
}

// Centred on the point with half-sizes w / 2 and h / 2 (an odd size puts the
// extra pixel on the right or bottom).
WideRect Centred(std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h) {
    WideRect rect;
    rect.left = x - w / 2;
    rect.right = x + w / 2 + (w % 2);
    rect.top = y - h / 2;
    rect.bottom = y + h / 2 + (h % 2);
    return rect;
}

// Moved, never resized, into 0, 0, W, H; the left and top edges win.
WideRect Clamp(WideRect rect, std::int64_t W, std::int64_t H) {
    // The size is measured before an edge moves. With W 1920, a rectangle from 1440 to 2400 is 960
    // wide and moves to 960 to 1920.
    std::int64_t width = rect.right - rect.left;
    std::int64_t height = rect.bottom - rect.top;
    if (rect.left < 0) {
        rect.left = 0;
        rect.right = width;
    } else if (rect.right > W) {
        rect.right = W;
        rect.left = W - width;
    }
    if (rect.top < 0) {
        rect.top = 0;
        rect.bottom = height;
    } else if (rect.bottom > H) {
        rect.bottom = H;
        rect.top = H - height;
    }
    return rect;
}

// Expects a rectangle already clamped to a frame, whose 16-bit sizes keep each edge within 32
// bits; an unclamped focus near the int limits might not fit.
Raster::Rect Narrow(const WideRect& rect) {
    return Raster::Rect{static_cast<std::int32_t>(rect.left), static_cast<std::int32_t>(rect.top),
                        static_cast<std::int32_t>(rect.right),
                        static_cast<std::int32_t>(rect.bottom)};
}

// A fresh, opaque, zero-filled buffer; freed when it goes out of scope.
struct Scratch {
    PixelBuffer buffer{};
    Scratch(std::int64_t width, std::int64_t height, std::uint8_t bitsPerPixel) {
        Raster::Clear(buffer);
        Raster::Allocate(buffer, bitsPerPixel, static_cast<std::uint16_t>(width),
                         static_cast<std::uint16_t>(height), true);
    }
    ~Scratch() { Raster::Release(buffer); }
};

void RenderFullscreen(PixelBuffer& frame, const LensSettings& settings, int focusX, int focusY) {
    const std::int64_t W = frame.width;
    const std::int64_t H = frame.height;
    const float zoom = FrameZoom(settings);
    const std::int64_t sw = SourceDimension(W, zoom);
    const std::int64_t sh = SourceDimension(H, zoom);
    Scratch source(sw, sh, frame.bitsPerPixel);
    const WideRect rect = Clamp(Centred(focusX, focusY, sw, sh), W, H);
    // The region is copied out first because Enlarge writes over the same frame the region came
    // from.
    Raster::Reference::Crop(frame, Narrow(rect), source.buffer);
    Raster::Reference::ApplyColourEffect(source.buffer, settings.glassTint);
    Raster::Reference::Enlarge(source.buffer, frame, settings.smoothing);
}

// Everything a lens with a view needs: picture size, source size, the source
// rectangle's centre and the picture's top-left corner.
struct ViewPlan {
    std::int64_t pictureWidth;
    std::int64_t pictureHeight;
    std::int64_t sourceWidth;
    std::int64_t sourceHeight;
    std::int64_t centreX;
    std::int64_t centreY;
    std::int64_t pictureX;
    std::int64_t pictureY;
};

void RenderView(PixelBuffer& frame, const LensSettings& settings, const ViewPlan& plan,
                Raster::BevelColourValues bevel) {
    const std::int64_t W = frame.width;
    const std::int64_t H = frame.height;
    // A frame one pixel wide or high has a split half of zero pixels; then only the background
    // effect is left to draw.
    if (plan.pictureWidth == 0 || plan.pictureHeight == 0) {
        Raster::Reference::ApplyColourEffect(frame, settings.backgroundTint);
        return;
    }
    Scratch source(plan.sourceWidth, plan.sourceHeight, frame.bitsPerPixel);
    Scratch view(plan.pictureWidth, plan.pictureHeight, frame.bitsPerPixel);
    const WideRect rect =
        Clamp(Centred(plan.centreX, plan.centreY, plan.sourceWidth, plan.sourceHeight), W, H);
    // The order sets the result: the crop is taken before the background effect, so the picture
    // never carries it; the glass tint goes on before the bevel, which keeps its own colours; and
    // the picture is laid over the frame last.
    Raster::Reference::Crop(frame, Narrow(rect), source.buffer);
    Raster::Reference::ApplyColourEffect(source.buffer, settings.glassTint);
    Raster::Reference::Enlarge(source.buffer, view.buffer, settings.smoothing);
    Raster::Reference::DrawBevel(view.buffer, bevel);
    Raster::Reference::ApplyColourEffect(frame, settings.backgroundTint);
    Raster::Reference::Composite(frame, view.buffer, static_cast<std::int32_t>(plan.pictureX),
                                 static_cast<std::int32_t>(plan.pictureY));
}

ViewPlan WindowPlan(const PixelBuffer& frame, float zoom, int focusX, int focusY) {
    const std::int64_t W = frame.width;
    const std::int64_t H = frame.height;
    ViewPlan plan;
    plan.pictureWidth = Smaller(kGlassSize, W);
    plan.pictureHeight = Smaller(kGlassSize, H);
    plan.sourceWidth = SourceDimension(plan.pictureWidth, zoom);
    plan.sourceHeight = SourceDimension(plan.pictureHeight, zoom);
    plan.centreX = focusX;
    plan.centreY = focusY;
    // Same centre as the source but clamped at picture size, so near an edge the two rectangles
    // shift by different amounts.
    const WideRect glass =
        Clamp(Centred(focusX, focusY, plan.pictureWidth, plan.pictureHeight), W, H);
    plan.pictureX = glass.left;
    plan.pictureY = glass.top;
    return plan;
}

ViewPlan StripPlan(const PixelBuffer& frame, float zoom, int focusY) {
    const std::int64_t W = frame.width;
    const std::int64_t H = frame.height;
    ViewPlan plan;
    plan.pictureWidth = W;
    plan.pictureHeight = Smaller(kBandHeight, H);
    // The zoom acts on rows only. With the full width centred on W / 2 the source spans each
    // column: for W 5, 2 - 2 is 0 and 2 + 2 + 1 is 5.
    plan.sourceWidth = W;
    plan.sourceHeight = SourceDimension(plan.pictureHeight, zoom);
    plan.centreX = W / 2;
    plan.centreY = focusY;
    const WideRect band = Clamp(Centred(W / 2, focusY, W, plan.pictureHeight), W, H);
    plan.pictureX = 0;
    plan.pictureY = band.top;
    return plan;
}

ViewPlan VertSplitPlan(const PixelBuffer& frame, float zoom, int focusX, int focusY) {
    const std::int64_t W = frame.width;
    const std::int64_t H = frame.height;
    const std::int64_t half = W >> 1;
    ViewPlan plan;
    plan.pictureWidth = half;
    plan.pictureHeight = H;
    plan.sourceWidth = SourceDimension(half, zoom);
    plan.sourceHeight = SourceDimension(H, zoom);
    plan.centreX = focusX;
    plan.centreY = focusY;
    // A focus exactly on the middle counts as the right half: at W 1920, 959 puts the picture at
    // 960 and 960 puts it at 0.
    plan.pictureX = focusX < half ? half : 0;
    plan.pictureY = 0;
    return plan;
}

ViewPlan HozSplitPlan(const PixelBuffer& frame, float zoom, int focusX, int focusY) {
    const std::int64_t W = frame.width;
    const std::int64_t H = frame.height;
    const std::int64_t half = H >> 1;
    ViewPlan plan;
    plan.pictureWidth = W;
    plan.pictureHeight = half;
    plan.sourceWidth = SourceDimension(W, zoom);
    plan.sourceHeight = SourceDimension(half, zoom);
    plan.centreX = focusX;
    plan.centreY = focusY;
    plan.pictureX = 0;
    plan.pictureY = focusY < half ? half : 0;
    return plan;
}

} // namespace

const char* KindName(Kind kind) {
    switch (kind) {
    case Kind::Fullscreen:
        return "Fullscreen";
    case Kind::Window:
        return "Window";
    case Kind::Strip:
        return "Strip";
    case Kind::VertSplit:
        return "VertSplit";
    case Kind::HozSplit:
        return "HozSplit";
    }
    return "?";
}

bool Render(Kind kind, Raster::PixelBuffer& frame, const LensSettings* settings, int focusX,
            int focusY, Raster::BevelColourValues bevel) {
    // Tested before the frame, so an empty frame without settings also gives false.
    if (settings == nullptr) {
        return false;
    }
    if (frame.bits == nullptr || frame.width == 0 || frame.height == 0) {
        return true;
    }
    const float zoom = FrameZoom(*settings);
    switch (kind) {
    case Kind::Fullscreen:
        RenderFullscreen(frame, *settings, focusX, focusY);
        break;
    case Kind::Window:
        RenderView(frame, *settings, WindowPlan(frame, zoom, focusX, focusY), bevel);
        break;
    case Kind::Strip:
        RenderView(frame, *settings, StripPlan(frame, zoom, focusY), bevel);
        break;
    case Kind::VertSplit:
        RenderView(frame, *settings, VertSplitPlan(frame, zoom, focusX, focusY), bevel);
        break;
    case Kind::HozSplit:
        RenderView(frame, *settings, HozSplitPlan(frame, zoom, focusX, focusY), bevel);
        break;
    }
    return true;
}

} // namespace Dededid::Lens::Reference
