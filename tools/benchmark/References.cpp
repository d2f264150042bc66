// The references: the memory bound (memcpy of one frame), pixman's
// nearest-neighbour and bilinear scaling, and libyuv's bilinear scaling,
// packing and grey conversion.

#include "tools/benchmark/Harness.h"
#include "tools/benchmark/Picture.h"

#include <cstring>
#include <libyuv/convert_from_argb.h>
#include <libyuv/planar_functions.h>
#include <libyuv/scale_argb.h>
#include <pixman.h>

namespace GlimraBench {

namespace {

void MemcpyFrame(benchmark::State& state, Size size) {
    Picture source(size.width, size.height, 4);
    Picture destination(size.width, size.height, 4);
    source.FillRandom(1);
    for (auto _ : state) {
        std::memcpy(destination.Bits(), source.Bits(), source.Size());
        benchmark::ClobberMemory();
    }
    CountBytes(state, static_cast<std::int64_t>(source.Size()));
}

void PixmanScale(benchmark::State& state, Size size, float zoom, pixman_filter_t filter) {
    const int sourceWidth = SourceDimension(size.width, zoom);
    const int sourceHeight = SourceDimension(size.height, zoom);
    Picture source(sourceWidth, sourceHeight, 4);
    Picture destination(size.width, size.height, 4);
    source.FillRandom(2);
    pixman_image_t* from =
        pixman_image_create_bits(PIXMAN_x8r8g8b8, sourceWidth, sourceHeight,
                                 reinterpret_cast<std::uint32_t*>(source.Bits()), source.Pitch());
    pixman_image_t* to = pixman_image_create_bits(
        PIXMAN_x8r8g8b8, size.width, size.height,
        reinterpret_cast<std::uint32_t*>(destination.Bits()), destination.Pitch());
    if (from == nullptr || to == nullptr) {
        state.SkipWithError("pixman_image_create_bits failed");
    } else {
        pixman_transform_t scale;
        pixman_transform_init_scale(
            &scale, pixman_double_to_fixed(static_cast<double>(sourceWidth) / size.width),
            pixman_double_to_fixed(static_cast<double>(sourceHeight) / size.height));
        pixman_image_set_transform(from, &scale);
        pixman_image_set_filter(from, filter, nullptr, 0);
        for (auto _ : state) {
            pixman_image_composite32(PIXMAN_OP_SRC, from, nullptr, to, 0, 0, 0, 0, 0, 0, size.width,
                                     size.height);
            benchmark::ClobberMemory();
        }
        CountBytes(state, static_cast<std::int64_t>(destination.Size()));
    }
    if (from != nullptr) {
        pixman_image_unref(from);
    }
    if (to != nullptr) {
        pixman_image_unref(to);
    }
}

// The same region into the same frame as the lens's smooth enlargement.
void LibyuvBilinear(benchmark::State& state, Size size, float zoom) {
    const int sourceWidth = SourceDimension(size.width, zoom);
    const int sourceHeight = SourceDimension(size.height, zoom);
    Picture source(sourceWidth, sourceHeight, 4);
    Picture destination(size.width, size.height, 4);
    source.FillRandom(2);
    for (auto _ : state) {
        libyuv::ARGBScale(source.Bits(), source.Pitch(), sourceWidth, sourceHeight,
                          destination.Bits(), destination.Pitch(), size.width, size.height,
                          libyuv::kFilterBilinear);
        benchmark::ClobberMemory();
    }
    CountBytes(state, static_cast<std::int64_t>(destination.Size()));
}

using PackFunction = int (*)(const std::uint8_t*, int, std::uint8_t*, int, int, int);

// A packing into 2 bytes per pixel, as for a 16-bit or a 4:2:2 overlay surface.
void LibyuvPack(benchmark::State& state, Size size, PackFunction pack) {
    Picture source(size.width, size.height, 4);
    Picture destination(size.width, size.height, 2);
    source.FillRandom(3);
    for (auto _ : state) {
        pack(source.Bits(), source.Pitch(), destination.Bits(), destination.Pitch(), size.width,
             size.height);
        benchmark::ClobberMemory();
    }
    CountBytes(state, static_cast<std::int64_t>(source.Size()));
}

void LibyuvGray(benchmark::State& state, Size size) {
    Picture frame(size.width, size.height, 4);
    frame.FillRandom(4);
    for (auto _ : state) {
        libyuv::ARGBGray(frame.Bits(), frame.Pitch(), 0, 0, size.width, size.height);
        benchmark::ClobberMemory();
    }
    CountBytes(state, static_cast<std::int64_t>(frame.Size()));
}

} // namespace

void RegisterReferences() {
    for (const Size size : kSizes) {
        Add(MemcpyName(size), "", 0, [size](benchmark::State& s) { MemcpyFrame(s, size); });
        for (const float zoom : kZooms) {
            Add(PixmanNearestName(size, ZoomName(zoom)), "", 0, [size, zoom](benchmark::State& s) {
                PixmanScale(s, size, zoom, PIXMAN_FILTER_NEAREST);
            });
            Add(PixmanBilinearName(size, ZoomName(zoom)), "", 0, [size, zoom](benchmark::State& s) {
                PixmanScale(s, size, zoom, PIXMAN_FILTER_BILINEAR);
            });
            Add(LibyuvBilinearName(size, ZoomName(zoom)), "", 0,
                [size, zoom](benchmark::State& s) { LibyuvBilinear(s, size, zoom); });
        }
        const struct {
            const char* name;
            PackFunction pack;
        } packings[] = {
            {"ARGBToUYVY", libyuv::ARGBToUYVY},
            {"ARGBToYUY2", libyuv::ARGBToYUY2},
            {"ARGBToRGB565", libyuv::ARGBToRGB565},
            {"ARGBToARGB1555", libyuv::ARGBToARGB1555},
        };
        for (const auto& packing : packings) {
            Add(LibyuvName(packing.name, size), "", 0,
                [size, pack = packing.pack](benchmark::State& s) { LibyuvPack(s, size, pack); });
        }
        Add(LibyuvName("ARGBGray", size), "", 0,
            [size](benchmark::State& s) { LibyuvGray(s, size); });
    }
}

} // namespace GlimraBench
