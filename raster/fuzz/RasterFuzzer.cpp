// libFuzzer target over the pixel operations: formats, sizes, pitches,
// rectangles, positions, effect words, bevel colours and vector levels, on
// consistent and on damaged buffer records. Each operation is run shipped and
// plain on equal inputs; results and every byte must agree, and nothing may
// be read or written outside a buffer's memory (the sanitizers watch).

#include "raster/ColourEffect.h"
#include "raster/Enlarge.h"
#include "raster/PixelBuffer.h"
#include "raster/Simd.h"
#include "raster/Stretch.h"
#include "raster/reference/RasterReference.h"
#include "raster/reference/TestBuffer.h"

#include <cstdlib>
#include <fuzzer/FuzzedDataProvider.h>
#include <random>

namespace {

using Raster::PixelBuffer;
using Raster::Reference::TestBuffer;

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

TestBuffer MakeBuffer(FuzzedDataProvider& data, std::mt19937& random) {
    static constexpr std::uint8_t kFormats[] = {32, 32, 32, 24, 16, 8, 0, 33};
    const std::uint8_t bitsPerPixel = data.PickValueInArray(kFormats);
    const bool wide = data.ConsumeIntegralInRange(0, 15) == 0;
    const auto width = data.ConsumeIntegralInRange<std::uint16_t>(0, wide ? 4000 : 70);
    const auto height = data.ConsumeIntegralInRange<std::uint16_t>(0, wide ? 2 : 24);
    const std::size_t rowBytes = std::size_t{width} * (bitsPerPixel / 8u);
    const std::size_t padding = data.ConsumeIntegralInRange<std::size_t>(0, 9);
    const auto pitch = static_cast<std::uint16_t>(
        rowBytes + padding > 65535 ? 65535 : (rowBytes + padding == 0 ? 4 : rowBytes + padding));
    TestBuffer buffer(bitsPerPixel, width, height, pitch, data.ConsumeIntegral<std::uint8_t>(),
                      data.ConsumeBool());
    buffer.Randomise(random);
    // Now and then a record that does not describe its memory; both versions
    // must refuse it without touching anything.
    switch (data.ConsumeIntegralInRange(0, 12)) {
    case 0:
        buffer->pitch = static_cast<std::uint16_t>(buffer->pitch / 2);
        break;
    case 1:
        buffer->size = buffer->size / 2;
        break;
    case 2:
        buffer->bytesPerPixel = static_cast<std::uint8_t>(buffer->bytesPerPixel + 1);
        break;
    default:
        break;
    }
    return buffer;
}

Raster::Rect MakeRect(FuzzedDataProvider& data) {
    Raster::Rect rect;
    rect.left = data.ConsumeIntegralInRange<std::int32_t>(-80, 80);
    rect.top = data.ConsumeIntegralInRange<std::int32_t>(-30, 30);
    rect.right = rect.left + data.ConsumeIntegralInRange<std::int32_t>(-2, 80);
    rect.bottom = rect.top + data.ConsumeIntegralInRange<std::int32_t>(-2, 30);
    if (data.ConsumeIntegralInRange(0, 20) == 0) {
        rect.left = data.ConsumeIntegral<std::int32_t>();
        rect.right = data.ConsumeIntegral<std::int32_t>();
    }
    return rect;
}

// A destination sized like the rectangle (within reason), as a lens would make it.
TestBuffer RectBuffer(const Raster::Rect& rect, std::uint8_t bitsPerPixel, std::uint8_t sentinel) {
    const std::int64_t width = std::int64_t{rect.right} - rect.left;
    const std::int64_t height = std::int64_t{rect.bottom} - rect.top;
    const auto w = static_cast<std::uint16_t>(width < 0 ? 0 : width > 200 ? 200 : width);
    const auto h = static_cast<std::uint16_t>(height < 0 ? 0 : height > 200 ? 200 : height);
    return TestBuffer(bitsPerPixel, w, h, 0, sentinel);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t length) {
    FuzzedDataProvider data(bytes, length);
    std::mt19937 random(data.ConsumeIntegral<std::uint32_t>());
    const int level = data.ConsumeIntegralInRange(0, 2);
    Raster::Detail::LimitSimd(static_cast<Raster::Detail::SimdLevel>(level));
    const int operation = data.ConsumeIntegralInRange(0, 7);
    TestBuffer first = MakeBuffer(data, random);
    TestBuffer second = MakeBuffer(data, random);
    TestBuffer plain = second;
    switch (operation) {
    case 0:
        Check(Raster::Copy(*first, *second) == Raster::Reference::Copy(*first, *plain));
        break;
    case 1: {
        const Raster::Rect rect =
            data.ConsumeBool() ? Raster::ClampRect(MakeRect(data), first->width, first->height)
                               : MakeRect(data);
        TestBuffer fast = RectBuffer(rect, first->bitsPerPixel, 0xEE);
        TestBuffer slow = fast;
        Check(Raster::Crop(*first, rect, *fast) == Raster::Reference::Crop(*first, rect, *slow));
        Check(fast.Bytes() == slow.Bytes());
        break;
    }
    case 2: {
        const auto value = data.ConsumeIntegral<std::uint32_t>();
        Raster::Fill(*second, value);
        Raster::Reference::Fill(*plain, value);
        break;
    }
    case 3: {
        const auto effect = data.ConsumeIntegral<std::uint32_t>();
        Raster::ApplyColourEffect(*second, effect);
        Raster::Reference::ApplyColourEffect(*plain, effect);
        break;
    }
    case 4: {
        // Pixels (Stretch), Smooth, Sharp or a word that is none of them.
        const auto smoothing =
            static_cast<Raster::Smoothing>(data.ConsumeIntegralInRange<std::uint32_t>(0, 3));
        Check(Raster::Enlarge(*first, *second, smoothing) ==
              Raster::Reference::Enlarge(*first, *plain, smoothing));
        break;
    }
    case 5: {
        const auto x = data.ConsumeIntegralInRange<std::int32_t>(-90, 90);
        const auto y = data.ConsumeIntegralInRange<std::int32_t>(-30, 30);
        Check(Raster::Composite(*second, *first, x, y) ==
              Raster::Reference::Composite(*plain, *first, x, y));
        break;
    }
    case 6: {
        const Raster::BevelColourValues colours{data.ConsumeIntegral<std::uint32_t>(),
                                                data.ConsumeIntegral<std::uint32_t>()};
        Raster::SetBevelColours(colours);
        Check(Raster::DrawBevel(*second) && Raster::Reference::DrawBevel(*plain, colours));
        break;
    }
    default: {
        // Only that it stays inside the source; the copies are checked by the tests.
        Raster::PixelBufferPtr copy = Raster::CreateCopy(*first, true, data.ConsumeBool());
        break;
    }
    }
    Check(second.Bytes() == plain.Bytes());
    Raster::Detail::LimitSimd(Raster::Detail::SimdLevel::Avx2);
    return 0;
}
