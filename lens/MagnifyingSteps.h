#pragma once
// The steps that every magnifying lens shares: reading the settings once per
// frame, the even source sizes, the centred source rectangle and drawing an
// enlarged picture over the tinted frame. Portable code.

#include "lens/Lens.h"
#include "raster/ColourEffect.h"
#include "raster/Enlarge.h"
#include "raster/PixelBuffer.h"

#include <cstdint>

namespace Dededid::Lens {

// The settings words as one frame uses them, each read once. The zoom is held
// to kMinZoom ... kMaxZoom (anything else, NaN included, is taken as the
// nearest limit, NaN as kMinZoom).
struct FrameSettings {
    float zoom;
    Raster::ColourEffect backgroundTint;
    Raster::ColourEffect glassTint;
    // Unknown words are taken as Pixels.
    Raster::Smoothing smoothing;
};
FrameSettings ReadSettings(LensSettings& settings);

// The source size that shows pictureSize pixels at this zoom: the quotient in
// double precision, truncated and rounded down to an even number. When that
// comes out 0 (a picture narrower than two zoomed pixels) the source is one
// pixel, so something is still shown; a picture size of 0 gives 0.
std::uint16_t ZoomedSize(std::uint32_t pictureSize, float zoom);

// The focus coordinate held to 0 ... limit. Every rectangle that is centred on
// a point outside the frame is clamped to the same place as one centred on
// the nearest edge, so this changes no picture and keeps the arithmetic in
// range for any int.
std::int32_t ClampFocus(int focus, std::uint16_t limit);

// A width x height rectangle centred on the focus point (half-sizes width / 2
// and height / 2), clamped into the frame. Width and height must not exceed
// the frame's, so the result lies inside it.
Raster::Rect CentredRect(std::int32_t focusX, std::int32_t focusY, std::uint16_t width,
                         std::uint16_t height, std::uint16_t frameWidth, std::uint16_t frameHeight);

// Where a lens with a picture buffer (view) draws: the picture's size, the
// frame region it enlarges, and the picture's top-left corner in the frame.
// Both rectangles lie inside the frame; a zero-sized picture draws nothing.
struct ViewLayout {
    std::uint16_t pictureWidth;
    std::uint16_t pictureHeight;
    Raster::Rect source;
    std::int32_t pictureX;
    std::int32_t pictureY;
};

// How a lens with a view lays out a frame of this size at this zoom and focus.
using LayoutFunction = ViewLayout (*)(std::uint16_t frameWidth, std::uint16_t frameHeight,
                                      float zoom, int focusX, int focusY);

// Render of every lens with a view: false without settings; otherwise lays
// the frame out, crops the source region, applies the glass effect, enlarges
// it, bevels it and applies the background effect around it. The picture is
// enlarged straight into the frame; view is kept as the picture to show while
// a new source cannot be allocated. Keeps both buffers from frame to frame.
bool RenderViewLens(LensSettings* settings, Raster::PixelBuffer& frame, int focusX, int focusY,
                    LayoutFunction layout, Raster::PixelBufferPtr& source,
                    Raster::PixelBufferPtr& view);

} // namespace Dededid::Lens
