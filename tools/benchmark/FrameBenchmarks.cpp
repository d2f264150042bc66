// One whole frame step: the pointer restored and drawn into the captured
// screen, then the lens. And the CPU work of one moving frame on the window
// path after the staging map: the desktop copy brought up to date from the
// whole frame reported changed (but unchanged), then the pointer and the
// Fullscreen lens at zoom 2 drawn from it straight into the window's bitmap
// (the BitBlt to the screen left out). Beside it each of the two steps alone,
// and the frame followed by a copy of the bitmap to another picture, a
// stand-in for the BitBlt's reading of the bitmap. And the frame with the
// bitmap stored through the caches, as after a desktop not updated whole:
// the desktop copy's mark of a whole update cleared before the lens.

#include "app/Frame.h"
#include "directx/DesktopCopy.h"
#include "hooklib/CursorReport.h"
#include "lens/Fullscreen.h"
#include "lens/Window.h"
#include "raster/PixelBuffer.h"
#include "tools/benchmark/CentredPointer.h"
#include "tools/benchmark/Harness.h"
#include "tools/benchmark/Picture.h"
#include "tools/benchmark/WrappedPicture.h"

#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <utility>

namespace GlimraBench {

namespace {

constexpr std::uint16_t kPointerSize = 32;

// A 32 x 32 arrow-like triangle: black edge, white inside, the rest transparent.
Raster::PixelBufferPtr MakePointerImage() {
    Raster::PixelBufferPtr image = Raster::CreateBuffer();
    if (!image || !Raster::Allocate(*image, 32, kPointerSize, kPointerSize, false)) {
        return nullptr;
    }
    for (int y = 0; y < kPointerSize; ++y) {
        for (int x = 0; x < kPointerSize; ++x) {
            const std::uint32_t value = x > y / 2                ? 0xFF0000FFu
                                        : (x == 0 || x == y / 2) ? 0u
                                                                 : 0x00FFFFFFu;
            std::memcpy(image->bits + y * image->pitch + x * 4, &value, 4);
        }
    }
    return image;
}

template <typename L> void Compose(benchmark::State& state, Size size) {
    Picture picture(size.width, size.height, 4);
    picture.FillRandom(7);
    Raster::PixelBuffer frame = WrapPicture(picture);
    Dededid::FrameState frameState;
    std::unique_ptr<L> lens(new (std::nothrow) L());
    if (!lens || !Dededid::SetPointerImage(frameState, MakePointerImage(), {1, 1})) {
        state.SkipWithError("out of memory for the lens or the pointer");
        return;
    }
    Dededid::Lens::LensSettings settings;
    lens->SetSettings(&settings);
    const Dededid::FocusBounds bounds{0, 0, size.width, size.height};
    const Pellomarck::CursorReport report = CentredPointer(size.width, size.height);
    Dededid::ComposeFrame(frameState, bounds, Raster::kNoEffect, &report, &frame, lens.get());
    for (auto _ : state) {
        benchmark::DoNotOptimize(Dededid::ComposeFrame(frameState, bounds, Raster::kNoEffect,
                                                       &report, &frame, lens.get()));
        benchmark::ClobberMemory();
    }
    CountBytes(state, static_cast<std::int64_t>(picture.Size()));
}

// What one iteration of the moving frame does.
struct MovingSteps {
    bool updatesCopy;
    bool drawsLens;
    bool blits;
    bool storesIntoCaches = false;
};

void MovingFrameOnTheWindowPath(benchmark::State& state, Size size, MovingSteps steps) {
    Picture surface(size.width, size.height, 4, (size.width * 4 + 255) / 256 * 256);
    surface.FillRandom(9);
    const Orvex::DirectX::SurfaceImage image{surface.Bits(), std::uint32_t(surface.Pitch())};
    Orvex::DirectX::DesktopCopy copy;
    Picture bitmap(size.width, size.height, 4);
    Raster::PixelBuffer windowBitmap = WrapPicture(bitmap);
    Picture screen(steps.blits ? size.width : 1, steps.blits ? size.height : 1, 4);
    Dededid::FrameState frameState;
    std::unique_ptr<Dededid::Lens::Fullscreen> lens(new (std::nothrow) Dededid::Lens::Fullscreen());
    if (!copy.Reset(std::uint16_t(size.width), std::uint16_t(size.height),
                    Orvex::DirectX::SurfaceRotation::None) ||
        !lens || !Dededid::SetPointerImage(frameState, MakePointerImage(), {1, 1})) {
        state.SkipWithError("out of memory");
        return;
    }
    copy.CopyAll(image);
    Dededid::Lens::LensSettings settings;
    lens->SetSettings(&settings);
    const Dededid::FocusBounds bounds{0, 0, size.width, size.height};
    const Pellomarck::CursorReport report = CentredPointer(size.width, size.height);
    const Raster::Rect whole{0, 0, size.width, size.height};
    for (auto _ : state) {
        if (steps.updatesCopy) {
            benchmark::DoNotOptimize(copy.CopyRegions(image, &whole, 1));
        }
        if (steps.storesIntoCaches) {
            copy.Picture().sweptCaches = 0;
        }
        if (steps.drawsLens) {
            Dededid::ComposeFrameInto(frameState, bounds, Raster::kNoEffect, &report,
                                      copy.Picture(), windowBitmap, lens.get());
        }
        if (steps.blits) {
            std::memcpy(screen.Bits(), bitmap.Bits(), bitmap.Size());
        }
        benchmark::ClobberMemory();
    }
    CountBytes(state, static_cast<std::int64_t>(bitmap.Size()));
}

} // namespace

void RegisterFrameBenchmarks() {
    for (const Size size : kSizes) {
        Add("ComposeFrame/Fullscreen/zoom:2/" + SizeName(size), MemcpyName(size), 0,
            [size](benchmark::State& s) { Compose<Dededid::Lens::Fullscreen>(s, size); });
        Add("ComposeFrame/Window/zoom:2/" + SizeName(size), MemcpyName(size), 0,
            [size](benchmark::State& s) { Compose<Dededid::Lens::Window>(s, size); });
        Add("MovingFrame/WindowPath/Fullscreen/zoom:2/" + SizeName(size), MemcpyName(size),
            IsTargetSize(size) ? 2.5 : 0, [size](benchmark::State& s) {
                MovingFrameOnTheWindowPath(s, size, {true, true, false});
            });
        // LensOnly is the frame when only the pointer moved.
        for (auto [name, steps] :
             {std::pair{"DesktopCopyOnly", MovingSteps{true, false, false}},
              std::pair{"LensOnly", MovingSteps{false, true, false}},
              std::pair{"ThenBlitStandIn", MovingSteps{true, true, true}},
              std::pair{"LensOnlyThenBlitStandIn", MovingSteps{false, true, true}},
              std::pair{"StoresIntoCaches", MovingSteps{true, true, false, true}},
              std::pair{"StoresIntoCachesThenBlitStandIn", MovingSteps{true, true, true, true}}}) {
            Add(std::string("MovingFrame/WindowPath/") + name + "/" + SizeName(size),
                MemcpyName(size), 0, [size, steps = steps](benchmark::State& s) {
                    MovingFrameOnTheWindowPath(s, size, steps);
                });
        }
    }
}

} // namespace GlimraBench
