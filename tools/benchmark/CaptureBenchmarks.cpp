// The update of the desktop copy that Output Duplication keeps: from one
// changed 200 x 200 region and from a change of the whole frame, each
// frame's surface differing from the last, as on a busy desktop.

#include "directx/DesktopCopy.h"
#include "tools/benchmark/Harness.h"
#include "tools/benchmark/Picture.h"

#include <cstdint>

namespace GlimraBench {

namespace {

constexpr int kRegionSide = 200;

// Surfaces padded as mapped textures often are (rows on 256 bytes).
int SurfacePitch(Size size) {
    return (size.width * 4 + 255) / 256 * 256;
}

template <typename Update> void UpdateCopy(benchmark::State& state, Size size, Update update) {
    Picture first(size.width, size.height, 4, SurfacePitch(size));
    Picture second(size.width, size.height, 4, SurfacePitch(size));
    first.FillRandom(3);
    second.FillRandom(4);
    const Orvex::DirectX::SurfaceImage surfaces[2] = {
        {first.Bits(), std::uint32_t(first.Pitch())},
        {second.Bits(), std::uint32_t(second.Pitch())}};
    Orvex::DirectX::DesktopCopy copy;
    if (!copy.Reset(std::uint16_t(size.width), std::uint16_t(size.height),
                    Orvex::DirectX::SurfaceRotation::None)) {
        state.SkipWithError("out of memory for the copy");
        return;
    }
    copy.CopyAll(surfaces[0]);
    int next = 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(update(copy, surfaces[next]));
        next ^= 1;
    }
}

void ChangedRegion(benchmark::State& state, Size size) {
    const Raster::Rect region{size.width / 2 - kRegionSide / 2, size.height / 2 - kRegionSide / 2,
                              size.width / 2 + kRegionSide / 2, size.height / 2 + kRegionSide / 2};
    UpdateCopy(state, size,
               [&](Orvex::DirectX::DesktopCopy& copy, const Orvex::DirectX::SurfaceImage& surface) {
                   return copy.CopyRegions(surface, &region, 1);
               });
    CountBytes(state, std::int64_t(kRegionSide) * kRegionSide * 4);
}

void ChangedFrame(benchmark::State& state, Size size) {
    UpdateCopy(state, size,
               [](Orvex::DirectX::DesktopCopy& copy, const Orvex::DirectX::SurfaceImage& surface) {
                   return copy.CopyAll(surface);
               });
    CountBytes(state, std::int64_t(size.width) * size.height * 4);
}

} // namespace

void RegisterCaptureBenchmarks() {
    for (Size size : kSizes) {
        Add("DesktopCopy/Region200/" + SizeName(size), MemcpyName(size),
            IsTargetSize(size) ? 0.05 : 0, [size](benchmark::State& s) { ChangedRegion(s, size); });
        Add("DesktopCopy/WholeFrame/" + SizeName(size), MemcpyName(size), 0,
            [size](benchmark::State& s) { ChangedFrame(s, size); });
    }
}

} // namespace GlimraBench
