/*
 * Puts frames on the screen through a chain of DirectDraw surfaces: the primary surface gives the
 * size, and an overlay with one back buffer takes the picture. Create must succeed first and
 * settles the pixel format; Show places the overlay, and Present locks the back buffer, converts
 * the frame into it and flips. Present also carries the recovery, with lost set until the surfaces
 * are restored or rebuilt. Two more flags link calls: after Hide the next flipped frame calls
 * Show, and a successful flip is what AwaitShown waits for.
 */
#include "directx/ScreenOverlay.h"

#include "directx/Rgb16Packing.h"
#include "directx/YuvPacking.h"

#include <utility>

// Not every ddraw.h defines it.
#ifndef DDOVERZ_SENDTOFRONT
#define DDOVERZ_SENDTOFRONT 0x00000000l
#endif

namespace Orvex::DirectX::DirectDraw {

namespace {

// These are the sizes with four-byte pointers. DirectDraw checks dwSize, so a build with another
// layout stops here instead of failing at run time.
static_assert(sizeof(DDSURFACEDESC2) == 124);
static_assert(sizeof(DDPIXELFORMAT) == 32);

constexpr DWORD overlayDescriptionFlags =
    DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_BACKBUFFERCOUNT | DDSD_PIXELFORMAT;
constexpr DWORD overlayCaps =
    DDSCAPS_COMPLEX | DDSCAPS_FLIP | DDSCAPS_OVERLAY | DDSCAPS_VIDEOMEMORY;
// The bits add up as 0x1 + 0x2 + 0x4 + 0x20 + 0x1000 = 0x1027, and below as 0x8 + 0x10 + 0x80 +
// 0x4000 = 0x4098.
static_assert(overlayDescriptionFlags == 0x1027);
static_assert(overlayCaps == 0x4098);

constexpr std::uint32_t fallbackBlue = 0x000000FF; // bytes 255, 0, 0: blue
constexpr LONG largestPitch = 0xFFFF;              // what PixelBuffer::pitch can hold

DDSURFACEDESC2 EmptyDescription() {
    DDSURFACEDESC2 description{};
    description.dwSize = sizeof(description);
    return description;
}

bool SetNormalCooperation(IDirectDraw7* directDraw) {
    return SUCCEEDED(directDraw->SetCooperativeLevel(nullptr, DDSCL_NORMAL));
}

} // namespace

DDPIXELFORMAT OverlayPixelFormat(int formatIndex) {
    struct Row {
        DWORD flags, bitCount, red, green, blue, fourCc;
    };
    // The row order must match the OverlayFormat values: CreateOverlaySurface keeps the index of
    // the accepted row in formatIndex, and WriteFrame compares that with Uyvy and Yuy2.
    static constexpr Row table[overlayFormatCount] = {
        {DDPF_RGB, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0}, // Rgb32
        {DDPF_RGB, 16, 0xF800, 0x07E0, 0x001F, 0},             // Rgb565
        {DDPF_RGB, 16, 0x7C00, 0x03E0, 0x001F, 0},             // Rgb555
        {DDPF_FOURCC, 0, 0, 0, 0, FourCcUyvy},                 // Uyvy
        {DDPF_FOURCC, 0, 0, 0, 0, FourCcYuy2},                 // Yuy2
    };
    // Any other index gives the last row.
    const Row& row =
        table[formatIndex >= 0 && formatIndex < overlayFormatCount ? formatIndex
                                                                   : overlayFormatCount - 1];
    DDPIXELFORMAT format{};
    format.dwSize = sizeof(format);
    format.dwFlags = row.flags;
    format.dwRGBBitCount = row.bitCount;
    format.dwRBitMask = row.red;
    format.dwGBitMask = row.green;
    format.dwBBitMask = row.blue;
    format.dwFourCC = row.fourCc;
    return format;
}

ScreenOverlay::ScreenOverlay() = default;

ScreenOverlay::~ScreenOverlay() {
    ReleaseSurfaces();
}

void ScreenOverlay::ReleaseSurfaces() {
    if (IDirectDraw7* directDraw = Interface()) {
        SetNormalCooperation(directDraw);
    }
    backBuffer.Reset();
    overlaySurface.Reset();
    primarySurface.Reset();
}

bool ScreenOverlay::Create() {
    ReleaseSurfaces();
    IDirectDraw7* directDraw = Interface();
    if (directDraw == nullptr) {
        return false;
    }
    SetNormalCooperation(directDraw);
    // A failure in either half leaves backBuffer empty, which Present takes as missing surfaces.
    return CreatePrimary() && CreateOverlaySurface();
}

bool ScreenOverlay::CreatePrimary() {
    DDSURFACEDESC2 description = EmptyDescription();
    description.dwFlags = DDSD_CAPS;
    description.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    if (FAILED(Interface()->CreateSurface(&description, primarySurface.Put(), nullptr))) {
        return false;
    }
    // Locked only to read its size.
    DDSURFACEDESC2 locked = EmptyDescription();
    if (FAILED(primarySurface->Lock(nullptr, &locked, DDLOCK_READONLY, nullptr))) {
        return false;
    }
    width = static_cast<std::int32_t>(locked.dwWidth);
    height = static_cast<std::int32_t>(locked.dwHeight);
    primarySurface->Unlock(nullptr);
    return true;
}

bool ScreenOverlay::CreateOverlaySurface() {
    backBuffer.Reset();
    overlaySurface.Reset();

    DDSURFACEDESC2 description = EmptyDescription();
    description.dwFlags = overlayDescriptionFlags;
    description.ddsCaps.dwCaps = overlayCaps;
    description.dwBackBufferCount = 1;
    description.dwWidth = static_cast<DWORD>(width);
    description.dwHeight = static_cast<DWORD>(height);
    int index = 0;
    // CreateSurface itself is the test, and the first row it accepts wins. If Rgb32 and Rgb565 are
    // refused and Rgb555 succeeds, index stays at 2; reaching 5 means that no row was accepted.
    for (; index < overlayFormatCount; ++index) {
        description.ddpfPixelFormat = OverlayPixelFormat(index);
        if (SUCCEEDED(Interface()->CreateSurface(&description, overlaySurface.Put(), nullptr))) {
            break;
        }
    }
    if (index == overlayFormatCount) {
        return false;
    }
    formatIndex = index;

    DDSCAPS2 caps{};
    // The back buffer was made along with the overlay through dwBackBufferCount, so it is only
    // looked up here.
    caps.dwCaps = DDSCAPS_BACKBUFFER;
    return SUCCEEDED(overlaySurface->GetAttachedSurface(&caps, backBuffer.Put()));
}

bool ScreenOverlay::Show() {
    if (!overlaySurface) {
        return false;
    }
    RECT destination{0, 0, width, height};
    const HRESULT placed = overlaySurface->UpdateOverlay(nullptr, primarySurface.Get(),
                                                         &destination, DDOVER_SHOW, nullptr);
    const HRESULT ordered = overlaySurface->UpdateOverlayZOrder(DDOVERZ_SENDTOFRONT, nullptr);
    // The flag is set before the call because Present can itself call Show, while recovering or
    // after Hide; the nested Show then does not present again.
    if (!shown) {
        shown = true;
        Present(nullptr);
    }
    return SUCCEEDED(placed) && SUCCEEDED(ordered);
}

// A null frame fits, because Present then draws a fallback picture of the surface's own size.
bool ScreenOverlay::FitsSurface(const Raster::PixelBuffer* frame) const {
    if (frame == nullptr) {
        return true;
    }
    return frame->width == width && frame->height == height && frame->bits != nullptr &&
           (frame->bitsPerPixel == 24 || frame->bitsPerPixel == 32);
}

bool ScreenOverlay::WriteFrame(const Raster::PixelBuffer& frame,
                               const DDSURFACEDESC2& locked) const {
    // The locked surface's own size counts here, not just the stored width and height, since the
    // rows go into this memory. A negative pitch is refused before the cast to unsigned would turn
    // it into a huge one.
    if (locked.lpSurface == nullptr || locked.lPitch <= 0 || locked.dwWidth < frame.width ||
        locked.dwHeight < frame.height) {
        return false;
    }
    auto* memory = static_cast<std::uint8_t*>(locked.lpSurface);
    const auto pitch = static_cast<std::uint32_t>(locked.lPitch);
    const DDPIXELFORMAT& format = locked.ddpfPixelFormat;
    // A driver's pitch shorter than the row that is written would have each
    // row overrun into the next and the last one past the surface.
    const std::uint64_t packedRow = 2 * std::uint64_t(frame.width);
    // Packed 4:2:2 takes two bytes per pixel, so a row of 1920 pixels needs a pitch of at least
    // 3840.
    if (formatIndex == Uyvy || formatIndex == Yuy2) {
        if (pitch < packedRow) {
            return false;
        }
        PackYuv(frame, memory, pitch, format.dwFourCC);
        return true;
    }
    if (format.dwRGBBitCount == 32) {
        // With a pitch of at most 65535 and at least four bytes per pixel, dwWidth cannot exceed
        // 16383, so narrowing width and pitch to 16 bits below loses nothing.
        if (locked.lPitch > largestPitch || pitch < 4 * std::uint64_t(locked.dwWidth)) {
            return false;
        }
        Raster::PixelBuffer surface{};
        Raster::Wrap(surface, static_cast<std::uint16_t>(locked.dwWidth),
                     static_cast<std::uint16_t>(locked.dwHeight), memory,
                     static_cast<std::uint16_t>(pitch));
        const bool copied = Raster::Copy(frame, surface);
        Raster::Release(surface);
        return copied;
    }
    if (format.dwRGBBitCount == 16) {
        if (pitch < packedRow) {
            return false;
        }
        // The green mask tells the two 16-bit layouts apart: 0x07E0 in 5-6-5, 0x03E0 in 5-5-5.
        PackRgb16(frame, memory, pitch, format.dwGBitMask);
        return true;
    }
    return false;
}

bool ScreenOverlay::Present(const Raster::PixelBuffer* frame) {
    IDirectDraw7* directDraw = Interface();
    const bool surfacesMissing = !primarySurface || !backBuffer || !overlaySurface;
    // Missing surfaces are made again only after they were lost; before a
    // successful Create nothing is touched.
    if (directDraw == nullptr || (surfacesMissing && !lost)) {
        return false;
    }
    if (!FitsSurface(frame)) {
        return false;
    }
    // While another program holds exclusive mode no frame is written. Setting lost sends the first
    // frame afterwards through the recovery below, whatever IsLost reports by then.
    if (directDraw->TestCooperativeLevel() == DDERR_EXCLUSIVEMODEALREADYSET) {
        lost = true;
        return false;
    }
    if (lost || FAILED(primarySurface->IsLost())) {
        // Restoring is tried first because it keeps the existing surfaces. When one is missing,
        // restoring cannot bring it back, so Create runs at once.
        if (surfacesMissing || FAILED(directDraw->RestoreAllSurfaces())) {
            if (!Create()) {
                // Still lost: the next frame tries again. Given up, the
                // overlay would never show anything again.
                lost = true;
                return false;
            }
        }
        // A newly made overlay is invisible until UpdateOverlay is called with DDOVER_SHOW.
        Show();
        lost = false;
        // A re-created overlay takes the primary surface's size anew.
        if (!backBuffer || !FitsSurface(frame)) {
            return false;
        }
    }

    DDSURFACEDESC2 locked = EmptyDescription();
    if (FAILED(backBuffer->Lock(nullptr, &locked, DDLOCK_WAIT, nullptr))) {
        return false;
    }
    Raster::PixelBuffer fallback{};
    bool written = false;
    if (frame != nullptr) {
        written = WriteFrame(*frame, locked);
    } else if (Raster::Allocate(fallback, 24, static_cast<std::uint16_t>(width),
                                static_cast<std::uint16_t>(height), true)) {
        Raster::Fill(fallback, fallbackBlue);
        written = WriteFrame(fallback, locked);
    }
    // Unlocked whether or not the frame was written, and before Flip, which fails on a locked
    // surface.
    backBuffer->Unlock(nullptr);
    Raster::Release(fallback);
    flipped = written && SUCCEEDED(overlaySurface->Flip(nullptr, DDFLIP_WAIT));
    if (!flipped) {
        return false;
    }
    if (hidden) {
        hidden = false;
        return Show(); // with the frame just flipped to the front
    }
    return true;
}

bool ScreenOverlay::AwaitShown() {
    IDirectDraw7* directDraw = Interface();
    // The exchange uses up the flip, so a second call for the same frame answers false at once.
    if (!std::exchange(flipped, false) || directDraw == nullptr || !overlaySurface) {
        return false;
    }
    // A flip is made at a vertical blank; one that is still pending after a
    // few has failed in some way of its own, and the next frame goes on.
    constexpr int mostBlanks = 4;
    for (int blank = 0; blank < mostBlanks; ++blank) {
        const HRESULT status = overlaySurface->GetFlipStatus(DDGFS_ISFLIPDONE);
        if (status != DDERR_WASSTILLDRAWING) {
            // Done at the first look means blank is 0 and nothing was waited for, hence false.
            // Pending once and done after one vertical blank gives blank 1 and true.
            return status == DD_OK && blank > 0;
        }
        if (FAILED(directDraw->WaitForVerticalBlank(DDWAITVB_BLOCKBEGIN, nullptr))) {
            return false;
        }
    }
    return false;
}

void ScreenOverlay::Hide() {
    if (overlaySurface && !hidden) {
        // The flag follows the result of the call, so after a failure the next Hide tries again.
        hidden = SUCCEEDED(overlaySurface->UpdateOverlay(nullptr, primarySurface.Get(), nullptr,
                                                         DDOVER_HIDE, nullptr));
    }
}

} // namespace Orvex::DirectX::DirectDraw
