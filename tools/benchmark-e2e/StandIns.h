#pragma once
// Stand-ins for the screen capture and the output of the benchmark build of
// Glimra. Every captured frame is a copy of a fixed picture from which a
// presented frame's top-left corner tells which part of the screen it shows.
// Every presented frame writes one line to standard error,
// "F frame x y delay", with the picture coordinates of its top-left pixel and
// the microseconds from the line to the moment the frame is on the display;
// at the first frame and every 1,000th also "C frame handles gdi-objects
// user-objects commit-bytes working-set-bytes" with the process's own counts
// (the commit bytes are its committed private memory).
//
// The modes:
//  - Instant: Direct3D 9 capture (one copy of the frame), a 32-bit RGB overlay
//    whose flip copies the back buffer and returns at once, shown at once;
//  - Overlay60: the same capture, an overlay that accepts only YUY2 (so the
//    frames are packed) and flips like a 60 Hz display: a frame flipped is
//    shown at the next tick of a 60 Hz clock, and a flip asked for while the
//    previous one is still waiting for its tick waits until it has been shown
//    (what DDFLIP_WAIT waits for); the flip status says whether that tick has
//    come, and a wait for the vertical blank ends at the next tick;
//  - Window60: the Windows 10/11 path: no overlay, the real window output
//    (left out of capture through the display-affinity call, answered yes),
//    an Output Duplication stand-in that reports the whole frame changed after
//    each present (as the system does over an excluded window), and DwmFlush
//    returning at the next tick of a 60 Hz clock.
// They stay installed for the lifetime of the object. Windows only.

#include "directx/FrameOutputChoice.h"

#include <cstdint>

namespace GlimraBench {

enum class Mode { Instant, Overlay60, Window60 };

// "instant", "overlay-60hz" or "window-60hz"; false for anything else.
bool ParseMode(const wchar_t* text, Mode& mode);

class StandIns {
public:
    StandIns(int width, int height, Mode mode);
    ~StandIns();
    StandIns(const StandIns&) = delete;
    StandIns& operator=(const StandIns&) = delete;

    // What the application makes its Output Duplication with: the stand-in in
    // Window60, none otherwise.
    Orvex::DirectX::DuplicationMaker Duplication() const;

private:
    Mode mode;
};

// The pixel of the 32-bit capture picture at (x, y), and its coordinates back.
constexpr std::uint32_t CoordinatePixel(int x, int y) {
    return std::uint32_t(x) << 12 | std::uint32_t(y);
}
constexpr int PixelX(std::uint32_t pixel) {
    return int(pixel >> 12 & 0xFFF);
}
constexpr int PixelY(std::uint32_t pixel) {
    return int(pixel & 0xFFF);
}

// The picture for a YUY2 overlay, whose packing keeps only luminance exact
// enough: each pixel is one of four greys, its low bit bit x of a sequence
// in which every run of kRunBits bits occurs once, its high bit bit y of it.
// So kRunBits pixels along a row name x, as many down a column name y.
inline constexpr int kRunBits = 11;
std::uint32_t PatternPixel(int x, int y);
// The position whose run of kRunBits bits, first bit lowest, is bits; -1 for
// none.
int PatternPosition(std::uint32_t bits);

} // namespace GlimraBench
