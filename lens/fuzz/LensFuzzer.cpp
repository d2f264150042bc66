// Renders one frame with one magnifying lens from the fuzzer's bytes and
// with the plain version of that lens, and traps when the two differ. The
// frame memory is exactly pitch x height bytes, so AddressSanitizer reports
// any access outside it. The lenses live across inputs, so their buffers are
// kept and replaced as sizes change.

#include "lens/Fullscreen.h"
#include "lens/HozSplit.h"
#include "lens/Strip.h"
#include "lens/VertSplit.h"
#include "lens/Window.h"
#include "lens/reference/LensReference.h"
#include "raster/PixelBuffer.h"
#include "raster/Stretch.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

using namespace Dededid::Lens;

// Reads the input front to back; missing bytes read as zero.
class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : data(data), size(size) {}

    std::uint32_t Take(int bytes) {
        std::uint32_t value = 0;
        for (int i = 0; i < bytes; ++i) {
            value |= static_cast<std::uint32_t>(position < size ? data[position] : 0) << (8 * i);
            ++position;
        }
        return value;
    }

private:
    const std::uint8_t* data;
    std::size_t size;
    std::size_t position = 0;
};

// At most this many pixels per frame, so each input stays quick.
constexpr std::uint32_t kMaxPixels = 1u << 17;

_Base& ShippedLens(Reference::Kind kind) {
    static Fullscreen fullscreen;
    static Window window;
    static Strip strip;
    static VertSplit vertSplit;
    static HozSplit hozSplit;
    switch (kind) {
    case Reference::Kind::Fullscreen:
        return fullscreen;
    case Reference::Kind::Window:
        return window;
    case Reference::Kind::Strip:
        return strip;
    case Reference::Kind::VertSplit:
        return vertSplit;
    case Reference::Kind::HozSplit:
        break;
    }
    return hozSplit;
}

Raster::PixelBuffer Describe(std::uint8_t* memory, std::uint16_t width, std::uint16_t height,
                             std::uint16_t pitch, std::uint8_t bitsPerPixel) {
    Raster::PixelBuffer frame{};
    frame.bits = memory;
    frame.width = width;
    frame.height = height;
    frame.pitch = pitch;
    frame.bitsPerPixel = bitsPerPixel;
    frame.bytesPerPixel = bitsPerPixel / 8;
    frame.size = static_cast<std::uint32_t>(pitch) * height;
    frame.borrowed = 1;
    frame.opaque = 1;
    return frame;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input input(data, size);
    const auto kind = static_cast<Reference::Kind>(input.Take(1) % 5);
    const std::uint8_t bitsPerPixel = (input.Take(1) & 1) ? 24 : 32;
    const std::uint16_t width = static_cast<std::uint16_t>(1 + input.Take(2) % 16383);
    std::uint32_t height = 1 + input.Take(2) % 4096;
    if (width * height > kMaxPixels) {
        height = kMaxPixels / width;
    }
    const std::uint32_t row = width * (bitsPerPixel / 8u);
    std::uint32_t pitch = ((row + 3) & ~3u) + 4 * (input.Take(1) % 8);
    if (pitch > 0xFFFF) {
        pitch = (row + 3) & ~3u;
    }

    LensSettings settings;
    const std::uint32_t zoomChoice = input.Take(1);
    if (zoomChoice < 69 * 3) {
        settings.zoom = 2.0f + 0.5f * static_cast<float>(zoomChoice % 69);
    } else {
        // Any float at all, NaN and infinities included.
        const std::uint32_t bits = input.Take(4);
        std::memcpy(&settings.zoom, &bits, sizeof bits);
    }
    const int focusX = static_cast<int>(input.Take(4));
    const int focusY = static_cast<int>(input.Take(4));
    settings.glassTint = input.Take(4);
    settings.backgroundTint = input.Take(4);
    const Raster::BevelColourValues bevel = {input.Take(3), input.Take(3)};
    // The three choices and one word that is none of them.
    settings.smoothing = static_cast<Raster::Smoothing>(input.Take(1) % 4);
    std::uint32_t pattern = input.Take(4) | 1u;

    const std::size_t bytes = static_cast<std::size_t>(pitch) * height;
    auto* shipped = static_cast<std::uint8_t*>(std::malloc(bytes));
    auto* expected = static_cast<std::uint8_t*>(std::malloc(bytes));
    if (shipped == nullptr || expected == nullptr) {
        std::free(shipped);
        std::free(expected);
        return 0;
    }
    for (std::size_t i = 0; i < bytes; ++i) {
        pattern ^= pattern << 13;
        pattern ^= pattern >> 17;
        pattern ^= pattern << 5;
        shipped[i] = static_cast<std::uint8_t>(pattern);
    }
    std::memcpy(expected, shipped, bytes);

    const auto h = static_cast<std::uint16_t>(height);
    const auto p = static_cast<std::uint16_t>(pitch);
    Raster::PixelBuffer shippedFrame = Describe(shipped, width, h, p, bitsPerPixel);
    Raster::PixelBuffer expectedFrame = Describe(expected, width, h, p, bitsPerPixel);

    Raster::SetBevelColours(bevel);
    _Base& lens = ShippedLens(kind);
    lens.SetSettings(&settings);
    const bool shippedDrew = lens.Render(shippedFrame, focusX, focusY);
    lens.SetSettings(nullptr);
    const bool expectedDrew =
        Reference::Render(kind, expectedFrame, &settings, focusX, focusY, bevel);
    if (shippedDrew != expectedDrew || std::memcmp(shipped, expected, bytes) != 0) {
        __builtin_trap();
    }
    std::free(shipped);
    std::free(expected);
    return 0;
}
