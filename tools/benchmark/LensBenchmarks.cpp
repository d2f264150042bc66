// Every lens's Render over a whole frame, at each zoom, with each kind of
// colour effect on both the glass and the background.

#include "lens/Fullscreen.h"
#include "lens/HozSplit.h"
#include "lens/Lens.h"
#include "lens/Null.h"
#include "lens/Strip.h"
#include "lens/VertSplit.h"
#include "lens/Window.h"
#include "raster/ColourEffect.h"
#include "raster/PixelBuffer.h"
#include "tools/benchmark/Harness.h"
#include "tools/benchmark/Picture.h"
#include "tools/benchmark/WrappedPicture.h"

#include <memory>
#include <new>

namespace GlimraBench {

namespace {

using LensFactory = std::unique_ptr<Dededid::Lens::_Base> (*)();

// Gives every lens type a factory of one signature, so that a plain function pointer in kLenses
// can stand for it. A failed allocation comes back as null, not as an exception, and RenderLens
// checks for it.
template <typename L> std::unique_ptr<Dededid::Lens::_Base> Make() {
    return std::unique_ptr<Dededid::Lens::_Base>(new (std::nothrow) L());
}

const struct {
    const char* name;
    LensFactory make;
} kLenses[] = {
    {"Fullscreen", Make<Dededid::Lens::Fullscreen>}, {"Window", Make<Dededid::Lens::Window>},
    {"Strip", Make<Dededid::Lens::Strip>},           {"VertSplit", Make<Dededid::Lens::VertSplit>},
    {"HozSplit", Make<Dededid::Lens::HozSplit>},     {"Null", Make<Dededid::Lens::Null>},
};

// The "Yellow" tint of the drop lists.
constexpr Raster::ColourEffect kYellowTint = 0x00FFFF00;

const struct {
    const char* name;
    Raster::ColourEffect effect;
} kEffects[] = {
    {"plain", Raster::kNoEffect},
    {"inverted", Raster::kInvert},
    {"tinted", kYellowTint},
};

// Times one lens with one zoom and one effect. The settings go in before the first Render, and
// that Render runs outside the loop so that making the buffers is not counted.
void RenderLens(benchmark::State& state, Size size, LensFactory make, float zoom,
                Raster::ColourEffect effect) {
    Picture picture(size.width, size.height, 4);
    picture.FillRandom(6);
    Raster::PixelBuffer frame = WrapPicture(picture);
    std::unique_ptr<Dededid::Lens::_Base> lens = make();
    if (!lens) {
        state.SkipWithError("out of memory for the lens");
        return;
    }
    Dededid::Lens::LensSettings settings;
    settings.zoom = zoom;
    settings.glassTint = effect;
    settings.backgroundTint = effect;
    lens->SetSettings(&settings);
    const int focusX = size.width / 2;
    const int focusY = size.height / 2;
    lens->Render(frame, focusX, focusY); // the lens makes its buffers in the first frame
    for (auto _ : state) {
        // The picture is not refilled between iterations, so whatever a Render leaves in the frame
        // is the next one's input.
        benchmark::DoNotOptimize(lens->Render(frame, focusX, focusY));
        benchmark::ClobberMemory();
    }
    // The whole picture is counted at every zoom, although a higher zoom cuts a smaller source out
    // of it.
    CountBytes(state, static_cast<std::int64_t>(picture.Size()));
}

} // namespace

void RegisterLensBenchmarks() {
    for (const Size size : kSizes) {
        for (const auto& lens : kLenses) {
            for (const float zoom : kZooms) {
                // Of the 108 combinations, 18 carry a target: six lenses with three effects at
                // 1920x1080 and zoom 2. The others pass 0 and get a ratio without a verdict.
                const bool checked = IsTargetSize(size) && zoom == 2.0f;
                for (const auto& effect : kEffects) {
                    // Builds names such as "Render/Strip/zoom:2/plain/1920x1080". The body runs
                    // long after these loops have ended, so the lambda captures its values by
                    // copy.
                    Add(std::string("Render/") + lens.name + "/zoom:" + ZoomName(zoom) + "/" +
                            effect.name + "/" + SizeName(size),
                        MemcpyName(size), checked ? 1.5 : 0,
                        [size, make = lens.make, zoom, effect = effect.effect](
                            benchmark::State& s) { RenderLens(s, size, make, zoom, effect); });
                }
            }
        }
    }
}

} // namespace GlimraBench
