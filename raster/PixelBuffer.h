#pragma once
// The one raster record of the program and its primitive operations.
// Portable code: no Windows header.

#include <cstddef>
#include <cstdint>
#include <memory>

namespace Raster {

// 32-bit pixels are stored blue, green, red, fourth byte (0xAARRGGBB as a
// little-endian word). The fourth byte is only a transparency key: 0xFF marks a
// transparent pixel of a non-opaque 32-bit buffer.
struct PixelBuffer {
    std::uint8_t* bits;
    std::uint16_t width;
    std::uint16_t height;
    std::uint16_t pitch;
    std::uint8_t bitsPerPixel;
    std::uint8_t bytesPerPixel;
    std::uint32_t size;
    std::uint8_t borrowed;
    std::uint8_t opaque;
    // Hints about the processor's caches; no operation's result depends on
    // them. sweptCaches: since a picture was last drawn from this one, an
    // update of it went over its whole area (a whole desktop compared), so
    // the lines of the picture drawn from it next have most likely left the
    // caches. storesPastCaches: writers that can store this picture's rows
    // past the caches, which then neither read the old lines first nor
    // evict others.
    std::uint8_t sweptCaches;
    std::uint8_t storesPastCaches;
};

// Right and bottom are exclusive.
struct Rect {
    std::int32_t left;
    std::int32_t top;
    std::int32_t right;
    std::int32_t bottom;

    bool operator==(const Rect&) const = default;
};

// Frees owned bits, then gives the buffer zero-filled bits of this format and
// size. False (buffer left empty) when memory runs out, the format is not 8 to
// 32 bits per pixel, or the size cannot be described by the record (a row
// longer than 65535 bytes). A buffer without area gets no bits.
bool Allocate(PixelBuffer& buffer, std::uint8_t bitsPerPixel, std::uint16_t width,
              std::uint16_t height, bool opaque);
// Describes 32-bit memory owned by someone else; pitch 0 means width * 4.
// False (buffer left empty) when a row is longer than 65535 bytes or than the pitch.
bool Wrap(PixelBuffer& buffer, std::uint16_t width, std::uint16_t height, void* memory,
          std::uint16_t pitch);
// Zeroes every field but opaque, freeing nothing.
void Clear(PixelBuffer& buffer);
// Frees owned bits, then zeroes every field but opaque.
void Release(PixelBuffer& buffer);
// Release, then frees the heap record itself. Null is allowed.
void Destroy(PixelBuffer* buffer);

struct PixelBufferDeleter {
    void operator()(PixelBuffer* buffer) const { Destroy(buffer); }
};
// The single owner of a heap buffer record.
using PixelBufferPtr = std::unique_ptr<PixelBuffer, PixelBufferDeleter>;

// A new heap record, cleared (empty); null when memory runs out.
PixelBufferPtr CreateBuffer();
// Keeps the slot's buffer when its size and format match, else replaces it by
// a new opaque one (left empty in the slot if allocation fails).
void EnsureSize(PixelBufferPtr& slot, std::uint16_t width, std::uint16_t height,
                std::uint8_t bitsPerPixel);
PixelBufferPtr CreateCopy(const PixelBuffer& source, bool copyPixels, bool transpose);
// False when the sizes differ. Between formats each pixel keeps its leading
// bytes; bytes the source pixel lacks (the fourth of a 24-bit pixel) become 0.
bool Copy(const PixelBuffer& source, PixelBuffer& destination);
// Makes destination's pixels those of source and answers whether any byte of
// them differed. Rows are compared until the first that differs and copied
// from there on without comparing, so an unchanged picture is read once and
// written never. Buffers of different sizes or formats, or without pixels,
// count as different and nothing is copied.
bool CopyIfChanged(const PixelBuffer& source, PixelBuffer& destination);
// The same within rect only (clipped to the pictures); pixels outside it are
// neither compared nor copied.
bool CopyIfChanged(const PixelBuffer& source, PixelBuffer& destination, const Rect& rect);
// The same for bytes bytes: compared until the first block that differs,
// copied from that block on, in one pass.
bool CopyBytesIfChanged(const std::uint8_t* source, std::uint8_t* destination, std::size_t bytes);
// False, destination untouched, when the formats differ, either buffer has no
// pixels, the destination is not the rectangle's size or the rectangle does
// not lie inside the source.
bool Crop(const PixelBuffer& source, const Rect& rect, PixelBuffer& destination);
Rect ClampRect(const Rect& rect, std::int32_t boundsWidth, std::int32_t boundsHeight);
// The part of rect inside a picture of the bounds' size; empty (right at
// left or bottom at top) when none is.
Rect ClipRect(const Rect& rect, std::int32_t boundsWidth, std::int32_t boundsHeight);
void Fill(PixelBuffer& buffer, std::uint32_t value);

} // namespace Raster
