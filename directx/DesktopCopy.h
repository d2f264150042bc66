#pragma once
// The program's own copy of the desktop, kept up to date from the regions a
// duplicated surface reports as moved and as changed, so that a small change
// copies only its pixels. The surface may hold the desktop turned (a rotated
// output); the copy is always upright. Portable: no Windows types.

#include "raster/PixelBuffer.h"

#include <cstddef>
#include <cstdint>

namespace Orvex::DirectX {

// How the desktop lies in the surface: turning the surface clockwise by this
// shows the desktop upright.
enum class SurfaceRotation : std::uint8_t { None, Quarter, Half, ThreeQuarters };

// A mapped 32-bit surface, rows top-down, pitch bytes apart.
struct SurfaceImage {
    const std::uint8_t* bits;
    std::uint32_t pitch;
};

// Pixels moved within the surface: the destination rectangle now shows what
// lay at the source point before. Surface coordinates.
struct SurfaceMove {
    std::int32_t sourceX;
    std::int32_t sourceY;
    Raster::Rect destination;
};

class DesktopCopy {
public:
    DesktopCopy();
    ~DesktopCopy();
    DesktopCopy(const DesktopCopy&) = delete;
    DesktopCopy& operator=(const DesktopCopy&) = delete;

    // Sizes the copy for a surface of this size and rotation. Keeps the
    // pixels when neither changed, else starts from a black picture. False
    // (copy empty) when the picture cannot be allocated or described.
    bool Reset(std::uint16_t surfaceWidth, std::uint16_t surfaceHeight, SurfaceRotation rotation);
    void Clear();
    bool Empty() const { return picture.bits == nullptr; }
    // The upright desktop: 32 bits, opaque, rows 4 × width apart.
    const Raster::PixelBuffer& Picture() const { return picture; }
    // The same, for a frame that draws into it and puts back what it drew
    // over before the copy is next updated.
    Raster::PixelBuffer& Picture() { return picture; }

    // True when every rectangle has area or is empty and lies inside the
    // surface, moves' sources included. Updates are made only from regions
    // that fit; a report that does not fit calls for CopyAll.
    bool Fits(const SurfaceMove* moves, std::size_t moveCount, const Raster::Rect* regions,
              std::size_t regionCount) const;

    // Each answers whether a byte of the copy changed. One that went over
    // at least the copy's whole area marks the picture sweptCaches, until
    // a frame drawn from it clears the mark.
    bool CopyAll(const SurfaceImage& surface);
    // Moves in the order given; a move whose source and destination overlap
    // reads every pixel before it is overwritten.
    bool Move(const SurfaceMove* moves, std::size_t count);
    bool CopyRegions(const SurfaceImage& surface, const Raster::Rect* regions, std::size_t count);
    // One frame's report: the moves, then the regions.
    bool Update(const SurfaceImage& surface, const SurfaceMove* moves, std::size_t moveCount,
                const Raster::Rect* regions, std::size_t regionCount);

private:
    // A surface rectangle in the copy's (upright) coordinates.
    Raster::Rect Upright(const Raster::Rect& rect) const;
    // Adds the pixels it went over to pixels.
    bool CopyRegion(const SurfaceImage& surface, const Raster::Rect& region, std::uint64_t& pixels);
    bool MoveWithin(const SurfaceMove* moves, std::size_t count, std::uint64_t& pixels);
    void NoteSwept(std::uint64_t pixels);

    Raster::PixelBuffer picture;
    std::uint16_t surfaceWidth = 0;
    std::uint16_t surfaceHeight = 0;
    SurfaceRotation rotation = SurfaceRotation::None;
};

} // namespace Orvex::DirectX
