#include "raster/PixelLayout.h"
#include "raster/Stretch.h"

#if defined(_WIN32)
#include "raster/SystemBevelColours.h"
#endif

#include <atomic>
#include <cstring>

namespace Raster {

namespace {

#if defined(_WIN32)
constexpr BevelColourSource kStartSource = &SystemButtonColours;
#else
constexpr BevelColourSource kStartSource = nullptr;
#endif

// Written by whoever sets the colours, read by the thread that draws.
std::atomic<BevelColourSource> installedSource{kStartSource};
std::atomic<std::uint32_t> storedHighlight{0x00FFFFFFu};
std::atomic<std::uint32_t> storedShadow{0x00A0A0A0u};

void FillPixels(std::uint8_t* out, std::size_t count, std::size_t step, const std::uint8_t* pixel,
                std::size_t bytes) {
    for (std::size_t i = 0; i < count; ++i, out += step) {
        std::memcpy(out, pixel, bytes);
    }
}

} // namespace

void SetBevelColourSource(BevelColourSource source) {
    installedSource.store(source);
}

void SetBevelColours(BevelColourValues colours) {
    storedHighlight.store(colours.highlight);
    storedShadow.store(colours.shadow);
    installedSource.store(nullptr);
}

BevelColourValues BevelColours() {
    if (const BevelColourSource source = installedSource.load()) {
        return source();
    }
    return BevelColourValues{storedHighlight.load(), storedShadow.load()};
}

bool DrawBevel(PixelBuffer& buffer) {
    const BevelColourValues colours = BevelColours();
    if (!HasPixels(buffer)) {
        return true;
    }
    std::uint8_t highlight[4];
    std::uint8_t shadow[4];
    StoreBytes(PixelFromColourValue(colours.highlight), highlight);
    StoreBytes(PixelFromColourValue(colours.shadow), shadow);
    const std::size_t bytes = buffer.bytesPerPixel;
    std::uint8_t* top = buffer.bits;
    std::uint8_t* bottom = buffer.bits + std::size_t{buffer.pitch} * (buffer.height - 1u);
    // Rows first, then columns, so the corners on the right and the bottom
    // right end in the shadow colour and those on the left in the highlight.
    FillPixels(top, buffer.width, bytes, highlight, bytes);
    FillPixels(bottom, buffer.width, bytes, shadow, bytes);
    FillPixels(top, buffer.height, buffer.pitch, highlight, bytes);
    FillPixels(top + (buffer.width - 1u) * bytes, buffer.height, buffer.pitch, shadow, bytes);
    return true;
}

} // namespace Raster
