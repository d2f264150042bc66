#pragma once
// The lens interface and the settings every lens reads. Portable code.

#include "raster/ColourEffect.h"
#include "raster/Enlarge.h"
#include "raster/PixelBuffer.h"

namespace Dededid::Lens {

struct LensSettings {
    float zoom = 2.0f;
    Raster::ColourEffect backgroundTint = Raster::kNoEffect;
    Raster::ColourEffect glassTint = Raster::kNoEffect;
    // How the magnified picture is enlarged, for every lens alike.
    Raster::Smoothing smoothing = Raster::Smoothing::Pixels;
};

inline constexpr float kMinZoom = 2.0f;
inline constexpr float kMaxZoom = 36.0f;
inline constexpr float kZoomStep = 0.5f;

void ZoomIn(LensSettings& settings);
void ZoomOut(LensSettings& settings);

class _Base {
public:
    virtual ~_Base() = default;
    virtual void SetSettings(LensSettings* newSettings) { settings = newSettings; }
    // Draws the lens into the frame in place; false (frame untouched) without settings.
    virtual bool Render(Raster::PixelBuffer& frame, int focusX, int focusY) = 0;
    // Draws into target the picture Render would make of a frame holding
    // source's pixels, source left as it is; target may be source itself
    // (the same memory).
    // This one copies source into target and draws there; a lens that can
    // read one and write the other in a single pass does so. False (target
    // untouched) without settings or when the two differ in size or format.
    virtual bool RenderInto(const Raster::PixelBuffer& source, Raster::PixelBuffer& target,
                            int focusX, int focusY);
    // The part of a frame of this size that the picture drawn for this focus
    // is made from: a change elsewhere leaves the picture as it is. The whole
    // frame unless the lens reads less.
    virtual Raster::Rect SourceRegion(std::uint16_t width, std::uint16_t height, int /*focusX*/,
                                      int /*focusY*/) const {
        return Raster::Rect{0, 0, width, height};
    }
    virtual const wchar_t* Name() const = 0;
    // True when part of the frame stays unmagnified, so the background tint shows.
    virtual bool ShowsBackground() const = 0;

protected:
    _Base() = default;
    // True when target can take source's picture.
    static bool SameShape(const Raster::PixelBuffer& source, const Raster::PixelBuffer& target);

    _Base(const _Base&) = delete;
    _Base& operator=(const _Base&) = delete;

    LensSettings* settings = nullptr;
};

} // namespace Dededid::Lens
