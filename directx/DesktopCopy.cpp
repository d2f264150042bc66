/*
 * Keeps an upright 32-bit picture in step with a surface that may lie turned. Reset sizes the
 * picture; after that callers pass moves and regions in surface coordinates, and Update is the
 * path they share. MoveWithin first shifts pixels already in the picture, then CopyRegion reads
 * new ones from the surface, both turning their rectangles with Upright. Both compare before they
 * write, so the answer tells whether a byte really differed, and both add up the area they covered
 * for NoteSwept. Right and bottom edges are exclusive throughout.
 */
#include "directx/DesktopCopy.h"

#include <cstring>

namespace Orvex::DirectX {

namespace {

// Only the quarter turns swap width and height; a half turn keeps them.
bool Turned(SurfaceRotation rotation) {
    return rotation == SurfaceRotation::Quarter || rotation == SurfaceRotation::ThreeQuarters;
}

// Empty rectangles pass, inverted ones do not. The four order checks together keep each edge
// within 0 to width or height.
bool Inside(const Raster::Rect& rect, std::int32_t width, std::int32_t height) {
    return rect.left >= 0 && rect.top >= 0 && rect.left <= rect.right && rect.top <= rect.bottom &&
           rect.right <= width && rect.bottom <= height;
}

bool HasArea(const Raster::Rect& rect) {
    return rect.left < rect.right && rect.top < rect.bottom;
}

// Expects a rectangle that passed Inside, so neither side is negative. Widening comes before the
// product: 65535 × 65535 = 4294836225 would not fit in a signed 32-bit integer.
std::uint64_t Area(const Raster::Rect& rect) {
    return std::uint64_t(rect.right - rect.left) * std::uint64_t(rect.bottom - rect.top);
}

// Copies count pixels to a row of the copy, the source stepping step bytes a
// pixel; answers whether one differed.
bool CopyPixels(const std::uint8_t* source, std::ptrdiff_t step, std::uint8_t* destination,
                std::int32_t count) {
    // A step of 4 means the source pixels lie as close together as the copy's, so the row can go
    // as one block.
    if (step == 4) {
        return Raster::CopyBytesIfChanged(source, destination, std::size_t(count) * 4);
    }
    bool changed = false;
    // The loop runs on after the first difference, because the remaining pixels still have to be
    // brought up to date.
    for (std::int32_t i = 0; i < count; ++i, source += step, destination += 4) {
        if (std::memcmp(destination, source, 4) != 0) {
            std::memcpy(destination, source, 4);
            changed = true;
        }
    }
    return changed;
}

} // namespace

DesktopCopy::DesktopCopy() : picture{} {
    picture.opaque = 1;
}

DesktopCopy::~DesktopCopy() {
    Raster::Release(picture);
}

bool DesktopCopy::Reset(std::uint16_t width, std::uint16_t height, SurfaceRotation turn) {
    // The rotation counts too: a half turn leaves both sizes alike but puts every pixel elsewhere.
    // An empty copy always goes on to allocate, even for the same size.
    if (!Empty() && width == surfaceWidth && height == surfaceHeight && turn == rotation) {
        return true;
    }
    surfaceWidth = width;
    surfaceHeight = height;
    rotation = turn;
    const bool turned = Turned(turn);
    // Quarter turns swap the sides: a 1080 × 1920 surface gets a 1920 × 1080 picture. An
    // allocation that reports success but leaves no bits counts as a failure.
    if (!Raster::Allocate(picture, 32, turned ? height : width, turned ? width : height, true) ||
        Empty()) {
        Clear();
        return false;
    }
    return true;
}

void DesktopCopy::Clear() {
    Raster::Release(picture);
    surfaceWidth = 0;
    surfaceHeight = 0;
}

// Mirroring an axis makes the far edge the near one, so left and top stay the smaller values. On a
// 100 × 50 surface, {10, 5, 30, 15} becomes {35, 10, 45, 30} for Quarter, {70, 35, 90, 45} for
// Half and {5, 70, 15, 90} for ThreeQuarters.
Raster::Rect DesktopCopy::Upright(const Raster::Rect& r) const {
    const std::int32_t w = surfaceWidth;
    const std::int32_t h = surfaceHeight;
    switch (rotation) {
    case SurfaceRotation::Quarter:
        return {h - r.bottom, r.left, h - r.top, r.right};
    case SurfaceRotation::Half:
        return {w - r.right, h - r.bottom, w - r.left, h - r.top};
    case SurfaceRotation::ThreeQuarters:
        return {r.top, w - r.right, r.bottom, w - r.left};
    case SurfaceRotation::None:
        break;
    }
    return r;
}

bool DesktopCopy::Fits(const SurfaceMove* moves, std::size_t moveCount, const Raster::Rect* regions,
                       std::size_t regionCount) const {
    // An empty copy fits nothing, not even a report without moves or regions.
    if (Empty()) {
        return false;
    }
    for (std::size_t i = 0; i < moveCount; ++i) {
        const Raster::Rect& to = moves[i].destination;
        // A move carries only its source point; the size comes from the destination.
        const Raster::Rect from{moves[i].sourceX, moves[i].sourceY,
                                moves[i].sourceX + (to.right - to.left),
                                moves[i].sourceY + (to.bottom - to.top)};
        if (!Inside(to, surfaceWidth, surfaceHeight) ||
            !Inside(from, surfaceWidth, surfaceHeight)) {
            return false;
        }
    }
    for (std::size_t i = 0; i < regionCount; ++i) {
        if (!Inside(regions[i], surfaceWidth, surfaceHeight)) {
            return false;
        }
    }
    return true;
}

bool DesktopCopy::CopyAll(const SurfaceImage& surface) {
    const Raster::Rect whole{0, 0, surfaceWidth, surfaceHeight};
    return CopyRegions(surface, &whole, 1);
}

bool DesktopCopy::CopyRegions(const SurfaceImage& surface, const Raster::Rect* regions,
                              std::size_t count) {
    return Update(surface, nullptr, 0, regions, count);
}

bool DesktopCopy::Move(const SurfaceMove* moves, std::size_t count) {
    // The null surface is never read, since no regions are passed with it.
    return Update({nullptr, 0}, moves, count, nullptr, 0);
}

bool DesktopCopy::Update(const SurfaceImage& surface, const SurfaceMove* moves,
                         std::size_t moveCount, const Raster::Rect* regions,
                         std::size_t regionCount) {
    std::uint64_t pixels = 0;
    // Moves must come first: they read the picture as it was before this frame, and a region
    // copied earlier could change their source or be overwritten by them.
    bool changed = MoveWithin(moves, moveCount, pixels);
    for (std::size_t i = 0; i < regionCount; ++i) {
        // The |= keeps the call running for each region; a short-circuiting || would stop copying
        // after the first change.
        changed |= CopyRegion(surface, regions[i], pixels);
    }
    NoteSwept(pixels);
    return changed;
}

void DesktopCopy::NoteSwept(std::uint64_t pixels) {
    // Counts pixels gone over, whether or not they differed, and overlapping rectangles count more
    // than once. The mark is only set here, never cleared.
    if (pixels >= std::uint64_t{picture.width} * picture.height) {
        picture.sweptCaches = 1;
    }
}

bool DesktopCopy::CopyRegion(const SurfaceImage& surface, const Raster::Rect& region,
                             std::uint64_t& pixels) {
    // A region that reaches outside the surface is skipped whole, not clipped, so the pointers
    // below stay within the surface and the picture.
    if (Empty() || !HasArea(region) || !Inside(region, surfaceWidth, surfaceHeight)) {
        return false;
    }
    pixels += Area(region);
    // Walk the upright rectangle row by row; each row of the copy is one
    // row (no rotation, half turn) or one column (quarter turns) of the
    // surface, read forwards or backwards.
    const Raster::Rect to = Upright(region);
    // The pitch is made signed here because a quarter turn steps by -pitch; negating the unsigned
    // 32-bit field would give a large positive step.
    const std::ptrdiff_t pitch = surface.pitch;
    const std::int32_t w = surfaceWidth;
    const std::int32_t h = surfaceHeight;
    const std::int32_t count = to.right - to.left;
    bool changed = false;
    // For the Quarter example at Upright, the first row is y = 10: sx = 10, sy = 50 - 1 - 35 = 14,
    // and ten steps of -pitch read surface rows 14 up to 5, exactly the region's height.
    for (std::int32_t y = to.top; y < to.bottom; ++y) {
        std::int32_t sx = 0, sy = 0;
        std::ptrdiff_t step = 4;
        switch (rotation) {
        case SurfaceRotation::None:
            sx = to.left, sy = y;
            break;
        case SurfaceRotation::Quarter: // upright (x, y) shows surface (y, h - 1 - x)
            sx = y, sy = h - 1 - to.left, step = -pitch;
            break;
        case SurfaceRotation::Half: // upright (x, y) shows surface (w - 1 - x, h - 1 - y)
            sx = w - 1 - to.left, sy = h - 1 - y, step = -4;
            break;
        case SurfaceRotation::ThreeQuarters: // upright (x, y) shows surface (w - 1 - y, x)
            sx = w - 1 - y, sy = to.left, step = pitch;
            break;
        }
        const std::uint8_t* source = surface.bits + sy * pitch + std::ptrdiff_t(sx) * 4;
        std::uint8_t* destination =
            picture.bits + std::size_t(y) * picture.pitch + std::size_t(to.left) * 4;
        changed |= CopyPixels(source, step, destination, count);
    }
    return changed;
}

bool DesktopCopy::MoveWithin(const SurfaceMove* moves, std::size_t count, std::uint64_t& pixels) {
    if (Empty()) {
        return false;
    }
    bool changed = false;
    for (std::size_t i = 0; i < count; ++i) {
        const Raster::Rect& toSurface = moves[i].destination;
        const Raster::Rect fromSurface{moves[i].sourceX, moves[i].sourceY,
                                       moves[i].sourceX + (toSurface.right - toSurface.left),
                                       moves[i].sourceY + (toSurface.bottom - toSurface.top)};
        // A move that does not fit is left out, and the ones after it are still made.
        if (!HasArea(toSurface) || !Inside(toSurface, surfaceWidth, surfaceHeight) ||
            !Inside(fromSurface, surfaceWidth, surfaceHeight)) {
            continue;
        }
        pixels += Area(toSurface);
        // A turn keeps a move a shift: both rectangles turn alike.
        const Raster::Rect to = Upright(toSurface);
        const Raster::Rect from = Upright(fromSurface);
        const std::size_t bytes = std::size_t(to.right - to.left) * 4;
        const std::int32_t rows = to.bottom - to.top;
        // Moving down, the lowest row goes first, so no source row is
        // overwritten before it is read; memmove handles a shift sideways.
        const bool downwards = to.top > from.top;
        for (std::int32_t n = 0; n < rows; ++n) {
            const std::int32_t row = downwards ? rows - 1 - n : n;
            std::uint8_t* destination =
                picture.bits + std::size_t(to.top + row) * picture.pitch + std::size_t(to.left) * 4;
            const std::uint8_t* source = picture.bits +
                                         std::size_t(from.top + row) * picture.pitch +
                                         std::size_t(from.left) * 4;
            // Equal rows are not written, so a move over uniform content reports no change.
            if (std::memcmp(destination, source, bytes) != 0) {
                std::memmove(destination, source, bytes);
                changed = true;
            }
        }
    }
    return changed;
}

} // namespace Orvex::DirectX
