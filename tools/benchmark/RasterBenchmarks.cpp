// Stretch and the smooth and sharp enlargements alone, the colour effects over a whole frame, and
// the 32-bit copy of a frame into a surface whose pitch is longer than its rows.

#include "raster/ColourEffect.h"
#include "raster/Enlarge.h"
#include "raster/PixelBuffer.h"
#include "raster/Stretch.h"
#include "tools/benchmark/Harness.h"
#include "tools/benchmark/Picture.h"
#include "tools/benchmark/WrappedPicture.h"
#include "tools/glimra-lens/LensTool.h"

#include <string>

namespace GlimraBench {

namespace {

// The "White" tint: a grey picture, the same work as libyuv's ARGBGray.
constexpr std::uint32_t kGreyTint = 0x00FFFFFF;

// Length of a row of a locked surface: the row rounded up to 4 KiB.
int SurfacePitch(int width) {
    return (width * 4 + 4095) / 4096 * 4096;
}

void StretchSource(benchmark::State& state, Size size, float zoom) {
    Picture sourcePicture(SourceDimension(size.width, zoom), SourceDimension(size.height, zoom), 4);
    Picture framePicture(size.width, size.height, 4);
    sourcePicture.FillRandom(2);
    const Raster::PixelBuffer source = WrapPicture(sourcePicture);
    Raster::PixelBuffer frame = WrapPicture(framePicture);
    for (auto _ : state) {
        benchmark::DoNotOptimize(Raster::Stretch(source, frame));
        benchmark::ClobberMemory();
    }
    CountBytes(state, static_cast<std::int64_t>(framePicture.Size()));
}

// What the lens's region shows: random pixels (every vector takes the full
// arithmetic) or screen content, the quality fixture's text, lines and icons
// tiled over it (mostly flat, as a desktop is).
enum class Content { Random, Screen };

// The quality fixture at 1x, read once; null when it cannot be read.
const Raster::PixelBuffer* ScreenTile() {
    static const Raster::PixelBufferPtr tile = GlimraLens::ReadPpmFile(GLIMRA_SCREEN_SOURCE);
    return tile.get();
}

// The lens's region into the whole frame.
void EnlargeSource(benchmark::State& state, Size size, float zoom, Raster::Smoothing smoothing,
                   Content content) {
    Picture sourcePicture(SourceDimension(size.width, zoom), SourceDimension(size.height, zoom), 4);
    Picture framePicture(size.width, size.height, 4);
    if (content == Content::Random) {
        sourcePicture.FillRandom(2);
    } else if (const Raster::PixelBuffer* tile = ScreenTile()) {
        sourcePicture.FillTiled(tile->bits, tile->width, tile->height, tile->pitch);
    } else {
        state.SkipWithError("cannot read " GLIMRA_SCREEN_SOURCE);
        return;
    }
    const Raster::PixelBuffer source = WrapPicture(sourcePicture);
    Raster::PixelBuffer frame = WrapPicture(framePicture);
    for (auto _ : state) {
        benchmark::DoNotOptimize(Raster::Enlarge(source, frame, smoothing));
        benchmark::ClobberMemory();
    }
    CountBytes(state, static_cast<std::int64_t>(framePicture.Size()));
}

template <void (*effect)(Raster::PixelBuffer&)> void Effect(benchmark::State& state, Size size) {
    Picture picture(size.width, size.height, 4);
    picture.FillRandom(4);
    Raster::PixelBuffer frame = WrapPicture(picture);
    for (auto _ : state) {
        effect(frame);
        benchmark::ClobberMemory();
    }
    CountBytes(state, static_cast<std::int64_t>(picture.Size()));
}

void GreyTint(Raster::PixelBuffer& frame) {
    Raster::Tint(frame, kGreyTint);
}

void CopyIntoSurface(benchmark::State& state, Size size) {
    Raster::PixelBufferPtr source = Raster::CreateBuffer();
    if (!source || !Raster::Allocate(*source, 32, static_cast<std::uint16_t>(size.width),
                                     static_cast<std::uint16_t>(size.height), true)) {
        state.SkipWithError("Allocate failed");
        return;
    }
    Picture surfacePicture(size.width, size.height, 4, SurfacePitch(size.width));
    Picture sourcePicture(size.width, size.height, 4);
    sourcePicture.FillRandom(5);
    Raster::PixelBuffer surface = WrapPicture(surfacePicture);
    if (!Raster::Copy(WrapPicture(sourcePicture), *source)) {
        state.SkipWithError("filling the frame failed");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(Raster::Copy(*source, surface));
        benchmark::ClobberMemory();
    }
    CountBytes(state, static_cast<std::int64_t>(size.width) * 4 * size.height);
}

} // namespace

void RegisterRasterBenchmarks() {
    for (const Size size : kSizes) {
        const bool checked = IsTargetSize(size);
        for (const float zoom : kZooms) {
            const std::string zoomName = ZoomName(zoom);
            Add("Stretch/zoom:" + zoomName + "/" + SizeName(size),
                PixmanNearestName(size, zoomName), checked ? 0.5 : 0,
                [size, zoom](benchmark::State& s) { StretchSource(s, size, zoom); });
            // Smooth within libyuv's time and two frame copies, Sharp within
            // four; pixman's bilinear for comparison.
            const auto enlarge = [size, zoom](Raster::Smoothing smoothing, Content content) {
                return
                    [=](benchmark::State& s) { EnlargeSource(s, size, zoom, smoothing, content); };
            };
            const auto smooth = enlarge(Raster::Smoothing::Smooth, Content::Random);
            const auto sharp = enlarge(Raster::Smoothing::Sharp, Content::Random);
            Add("Smooth/zoom:" + zoomName + "/" + SizeName(size),
                LibyuvBilinearName(size, zoomName), checked ? 1.0 : 0, smooth);
            Add("Smooth-against-memcpy/zoom:" + zoomName + "/" + SizeName(size), MemcpyName(size),
                checked ? 2.0 : 0, smooth);
            Add("Smooth-against-pixman/zoom:" + zoomName + "/" + SizeName(size),
                PixmanBilinearName(size, zoomName), 0, smooth);
            Add("Sharp/zoom:" + zoomName + "/" + SizeName(size), MemcpyName(size),
                checked ? 4.0 : 0, sharp);
            // The same on what the program mostly magnifies.
            Add("Sharp-screen/zoom:" + zoomName + "/" + SizeName(size), MemcpyName(size),
                checked ? 4.0 : 0, enlarge(Raster::Smoothing::Sharp, Content::Screen));
            Add("Smooth-screen/zoom:" + zoomName + "/" + SizeName(size), MemcpyName(size),
                checked ? 2.0 : 0, enlarge(Raster::Smoothing::Smooth, Content::Screen));
        }
        Add("Tint/" + SizeName(size), LibyuvName("ARGBGray", size), checked ? 1.0 : 0,
            [size](benchmark::State& s) { Effect<GreyTint>(s, size); });
        Add("Invert/" + SizeName(size), MemcpyName(size), 0,
            [size](benchmark::State& s) { Effect<Raster::Invert>(s, size); });
        Add("Copy-into-surface/" + SizeName(size), MemcpyName(size), 0,
            [size](benchmark::State& s) { CopyIntoSurface(s, size); });
    }
}

} // namespace GlimraBench
