// Packing a frame into the overlay's 4:2:2 YUV and 16-bit RGB layouts.

#include "directx/Rgb16Packing.h"
#include "directx/YuvPacking.h"
#include "raster/PixelBuffer.h"
#include "tools/benchmark/Harness.h"
#include "tools/benchmark/Picture.h"
#include "tools/benchmark/WrappedPicture.h"

namespace GlimraBench {

namespace {

using Packer = void (*)(const Raster::PixelBuffer&, std::uint8_t*, std::uint32_t, std::uint32_t);

void Pack(benchmark::State& state, Size size, Packer pack, std::uint32_t code) {
    Picture sourcePicture(size.width, size.height, 4);
    Picture destination(size.width, size.height, 2);
    sourcePicture.FillRandom(3);
    const Raster::PixelBuffer source = WrapPicture(sourcePicture);
    for (auto _ : state) {
        pack(source, destination.Bits(), static_cast<std::uint32_t>(destination.Pitch()), code);
        benchmark::ClobberMemory();
    }
    CountBytes(state, static_cast<std::int64_t>(sourcePicture.Size()));
}

} // namespace

void RegisterPackingBenchmarks() {
    using namespace Orvex::DirectX;
    const struct {
        const char* name;
        Packer pack;
        std::uint32_t code;
        const char* reference;
        double maxRatio;
    } packings[] = {
        {"PackYuv/UYVY/", PackYuv, FourCcUyvy, "ARGBToUYVY", 1.0},
        {"PackYuv/YUY2/", PackYuv, FourCcYuy2, "ARGBToYUY2", 1.0},
        {"PackRgb16/565/", PackRgb16, GreenMask565, "ARGBToRGB565", 0},
        {"PackRgb16/555/", PackRgb16, GreenMask555, "ARGBToARGB1555", 0},
    };
    for (const Size size : kSizes) {
        for (const auto& packing : packings) {
            Add(packing.name + SizeName(size), LibyuvName(packing.reference, size),
                IsTargetSize(size) ? packing.maxRatio : 0,
                [size, pack = packing.pack, code = packing.code](benchmark::State& s) {
                    Pack(s, size, pack, code);
                });
        }
    }
}

} // namespace GlimraBench
