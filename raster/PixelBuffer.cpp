#include "raster/PixelBuffer.h"

#include "raster/PixelLayout.h"
#include "raster/Simd.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace Raster {

namespace {

// The widest row the 16-bit pitch can describe, rounded down to a multiple of 4.
constexpr std::size_t kMaxPitch = 65532;

void FreeOwnedBits(PixelBuffer& buffer) {
    if (buffer.bits != nullptr && !buffer.borrowed) {
        std::free(buffer.bits);
    }
    buffer.bits = nullptr;
}

// The start of the first block of Detail::kEqualBlock bytes in which a and b
// differ, or where the whole blocks end.
std::size_t EqualBlocks(const std::uint8_t* a, const std::uint8_t* b, std::size_t bytes) {
    switch (Detail::ActiveSimd()) {
    case Detail::SimdLevel::Avx2:
        return Detail::EqualBlocksAvx2(a, b, bytes);
    case Detail::SimdLevel::Sse2:
        return Detail::EqualBlocksSse2(a, b, bytes);
    case Detail::SimdLevel::None:
        break;
    }
    std::size_t i = 0;
    while (i + Detail::kEqualBlock <= bytes &&
           std::memcmp(a + i, b + i, Detail::kEqualBlock) == 0) {
        i += Detail::kEqualBlock;
    }
    return i;
}

// Every field but opaque to zero.
void ZeroFields(PixelBuffer& buffer) {
    buffer.bits = nullptr;
    buffer.width = 0;
    buffer.height = 0;
    buffer.pitch = 0;
    buffer.bitsPerPixel = 0;
    buffer.bytesPerPixel = 0;
    buffer.size = 0;
    buffer.borrowed = 0;
    buffer.sweptCaches = 0;
    buffer.storesPastCaches = 0;
}

std::uint8_t* Row(const PixelBuffer& buffer, std::size_t y) {
    return buffer.bits + y * buffer.pitch;
}

// Copies rows of equal format; one block when both pitches agree.
void CopyRows(const PixelBuffer& source, PixelBuffer& destination) {
    const std::size_t rowBytes = RowBytes(source);
    if (source.pitch == destination.pitch) {
        std::memcpy(destination.bits, source.bits,
                    std::size_t{source.pitch} * (source.height - 1u) + rowBytes);
        return;
    }
    for (std::size_t y = 0; y < source.height; ++y) {
        std::memcpy(Row(destination, y), Row(source, y), rowBytes);
    }
}

// Pixel by pixel between formats: the common leading bytes are copied, bytes
// the source pixel does not have (the fourth byte of a 24-bit source written
// into a 32-bit destination) become zero.
void ConvertRows(const PixelBuffer& source, PixelBuffer& destination) {
    const std::size_t from = source.bytesPerPixel;
    const std::size_t to = destination.bytesPerPixel;
    const std::size_t common = from < to ? from : to;
    for (std::size_t y = 0; y < source.height; ++y) {
        const std::uint8_t* in = Row(source, y);
        std::uint8_t* out = Row(destination, y);
        if (from == 4 && to == 3) {
            for (std::size_t x = 0; x < source.width; ++x, in += 4, out += 3) {
                out[0] = in[0];
                out[1] = in[1];
                out[2] = in[2];
            }
        } else if (from == 3 && to == 4) {
            for (std::size_t x = 0; x < source.width; ++x, in += 3, out += 4) {
                out[0] = in[0];
                out[1] = in[1];
                out[2] = in[2];
                out[3] = 0;
            }
        } else {
            for (std::size_t x = 0; x < source.width; ++x, in += from, out += to) {
                std::memcpy(out, in, common);
                std::memset(out + common, 0, to - common);
            }
        }
    }
}

void CopyTransposed(const PixelBuffer& source, PixelBuffer& destination) {
    const std::size_t bytes = source.bytesPerPixel;
    for (std::size_t r = 0; r < destination.height; ++r) {
        std::uint8_t* out = Row(destination, r);
        for (std::size_t c = 0; c < destination.width; ++c, out += bytes) {
            std::memcpy(out, Row(source, c) + r * bytes, bytes);
        }
    }
}

} // namespace

bool Allocate(PixelBuffer& buffer, std::uint8_t bitsPerPixel, std::uint16_t width,
              std::uint16_t height, bool opaque) {
    FreeOwnedBits(buffer);
    ZeroFields(buffer);
    if (bitsPerPixel < 8 || bitsPerPixel > 32) {
        return false;
    }
    const std::size_t bytesPerPixel = bitsPerPixel / 8u;
    const std::size_t pitch = (bytesPerPixel * width + 3u) / 4u * 4u;
    if (pitch > kMaxPitch) {
        return false;
    }
    const std::size_t size = pitch * height;
    if (size != 0) {
        buffer.bits = static_cast<std::uint8_t*>(std::calloc(size, 1));
        if (buffer.bits == nullptr) {
            return false;
        }
    }
    buffer.width = width;
    buffer.height = height;
    buffer.bitsPerPixel = bitsPerPixel;
    buffer.bytesPerPixel = static_cast<std::uint8_t>(bytesPerPixel);
    buffer.pitch = static_cast<std::uint16_t>(pitch);
    buffer.size = static_cast<std::uint32_t>(size);
    buffer.opaque = opaque ? 1 : 0;
    return true;
}

bool Wrap(PixelBuffer& buffer, std::uint16_t width, std::uint16_t height, void* memory,
          std::uint16_t pitch) {
    FreeOwnedBits(buffer);
    ZeroFields(buffer);
    const std::size_t rowBytes = std::size_t{width} * 4u;
    const std::size_t stride = pitch != 0 ? pitch : rowBytes;
    if (stride > 65535u || stride < rowBytes) {
        return false;
    }
    buffer.bits = static_cast<std::uint8_t*>(memory);
    buffer.width = width;
    buffer.height = height;
    buffer.bitsPerPixel = 32;
    buffer.bytesPerPixel = 4;
    buffer.pitch = static_cast<std::uint16_t>(stride);
    buffer.size = static_cast<std::uint32_t>(stride * height);
    buffer.borrowed = 1;
    buffer.opaque = 1;
    return true;
}

void Clear(PixelBuffer& buffer) {
    ZeroFields(buffer);
}

void Release(PixelBuffer& buffer) {
    FreeOwnedBits(buffer);
    ZeroFields(buffer);
}

void Destroy(PixelBuffer* buffer) {
    if (buffer == nullptr) {
        return;
    }
    Release(*buffer);
    delete buffer;
}

PixelBufferPtr CreateBuffer() {
    PixelBufferPtr buffer(new (std::nothrow) PixelBuffer{});
    if (buffer) {
        Clear(*buffer);
    }
    return buffer;
}

void EnsureSize(PixelBufferPtr& slot, std::uint16_t width, std::uint16_t height,
                std::uint8_t bitsPerPixel) {
    if (slot && slot->width == width && slot->height == height &&
        slot->bitsPerPixel == bitsPerPixel) {
        return;
    }
    slot.reset();
    slot = CreateBuffer();
    if (slot) {
        Allocate(*slot, bitsPerPixel, width, height, true);
    }
}

PixelBufferPtr CreateCopy(const PixelBuffer& source, bool copyPixels, bool transpose) {
    PixelBufferPtr copy = CreateBuffer();
    if (!copy) {
        return copy;
    }
    const std::uint16_t width = transpose ? source.height : source.width;
    const std::uint16_t height = transpose ? source.width : source.height;
    if (!Allocate(*copy, source.bitsPerPixel, width, height, true)) {
        copy.reset();
        return copy;
    }
    if (copyPixels && HasPixels(source)) {
        if (transpose) {
            CopyTransposed(source, *copy);
        } else {
            CopyRows(source, *copy);
        }
    }
    return copy;
}

bool Copy(const PixelBuffer& source, PixelBuffer& destination) {
    if (source.width != destination.width || source.height != destination.height) {
        return false;
    }
    if (!HasPixels(source) || !HasPixels(destination)) {
        return true;
    }
    if (source.bitsPerPixel == destination.bitsPerPixel) {
        if (source.bits == destination.bits && source.pitch == destination.pitch) {
            return true;
        }
        CopyRows(source, destination);
    } else {
        ConvertRows(source, destination);
    }
    return true;
}

bool CopyBytesIfChanged(const std::uint8_t* source, std::uint8_t* destination, std::size_t bytes) {
    const std::size_t same = EqualBlocks(source, destination, bytes);
    // Rows of whole blocks end here without a call for their empty tail.
    if (same == bytes || (bytes - same < Detail::kEqualBlock &&
                          std::memcmp(destination + same, source + same, bytes - same) == 0)) {
        return false;
    }
    std::memcpy(destination + same, source + same, bytes - same);
    return true;
}

bool CopyIfChanged(const PixelBuffer& source, PixelBuffer& destination) {
    return CopyIfChanged(source, destination, Rect{0, 0, source.width, source.height});
}

bool CopyIfChanged(const PixelBuffer& source, PixelBuffer& destination, const Rect& rect) {
    if (source.width != destination.width || source.height != destination.height ||
        source.bitsPerPixel != destination.bitsPerPixel || !HasPixels(source) ||
        !HasPixels(destination)) {
        return true;
    }
    const Rect within = ClipRect(rect, source.width, source.height);
    if (within.right == within.left || within.bottom == within.top) {
        return false;
    }
    const std::size_t offset = std::size_t(within.left) * source.bytesPerPixel;
    const std::size_t bytes = std::size_t(within.right - within.left) * source.bytesPerPixel;
    auto y = std::size_t(within.top);
    const auto end = std::size_t(within.bottom);
    while (y < end &&
           !CopyBytesIfChanged(Row(source, y) + offset, Row(destination, y) + offset, bytes)) {
        ++y;
    }
    if (y == end) {
        return false;
    }
    for (++y; y < end; ++y) {
        std::memcpy(Row(destination, y) + offset, Row(source, y) + offset, bytes);
    }
    return true;
}

bool Crop(const PixelBuffer& source, const Rect& rect, PixelBuffer& destination) {
    if (source.bitsPerPixel != destination.bitsPerPixel || !HasPixels(source) ||
        !HasPixels(destination)) {
        return false;
    }
    const std::int64_t width = std::int64_t{rect.right} - rect.left;
    const std::int64_t height = std::int64_t{rect.bottom} - rect.top;
    if (width != destination.width || height != destination.height) {
        return false;
    }
    // The rectangle must lie inside the source.
    if (rect.left < 0 || rect.top < 0 || rect.right > source.width || rect.bottom > source.height) {
        return false;
    }
    const std::size_t rowBytes = RowBytes(destination);
    const std::uint8_t* in = Row(source, static_cast<std::size_t>(rect.top)) +
                             static_cast<std::size_t>(rect.left) * source.bytesPerPixel;
    for (std::size_t y = 0; y < destination.height; ++y, in += source.pitch) {
        std::memcpy(Row(destination, y), in, rowBytes);
    }
    return true;
}

namespace {

// Moves the span [low, high) into [0, bound) keeping its length; the low edge wins.
void ClampSpan(std::int32_t low, std::int32_t high, std::int32_t bound, std::int64_t& outLow,
               std::int64_t& outHigh) {
    const std::int64_t length = std::int64_t{high} - low;
    if (low < 0) {
        outLow = 0;
        outHigh = length;
    } else if (high > bound) {
        outHigh = bound;
        outLow = std::int64_t{bound} - length;
    } else {
        outLow = low;
        outHigh = high;
    }
}

std::int32_t Saturate(std::int64_t value) {
    if (value > INT32_MAX) {
        return INT32_MAX;
    }
    if (value < INT32_MIN) {
        return INT32_MIN;
    }
    return static_cast<std::int32_t>(value);
}

} // namespace

Rect ClampRect(const Rect& rect, std::int32_t boundsWidth, std::int32_t boundsHeight) {
    std::int64_t left, right, top, bottom;
    ClampSpan(rect.left, rect.right, boundsWidth, left, right);
    ClampSpan(rect.top, rect.bottom, boundsHeight, top, bottom);
    return Rect{Saturate(left), Saturate(top), Saturate(right), Saturate(bottom)};
}

Rect ClipRect(const Rect& rect, std::int32_t boundsWidth, std::int32_t boundsHeight) {
    const std::int32_t left = std::clamp(rect.left, 0, std::max(boundsWidth, 0));
    const std::int32_t top = std::clamp(rect.top, 0, std::max(boundsHeight, 0));
    return Rect{left, top, std::clamp(rect.right, left, std::max(boundsWidth, left)),
                std::clamp(rect.bottom, top, std::max(boundsHeight, top))};
}

void Fill(PixelBuffer& buffer, std::uint32_t value) {
    if (!HasPixels(buffer)) {
        return;
    }
    std::uint8_t bytes[4];
    StoreBytes(value, bytes);
    const std::size_t bytesPerPixel = buffer.bytesPerPixel;
    std::uint8_t* first = buffer.bits;
    for (std::size_t x = 0; x < buffer.width; ++x) {
        std::memcpy(first + x * bytesPerPixel, bytes, bytesPerPixel);
    }
    const std::size_t rowBytes = RowBytes(buffer);
    for (std::size_t y = 1; y < buffer.height; ++y) {
        std::memcpy(Row(buffer, y), first, rowBytes);
    }
}

} // namespace Raster
