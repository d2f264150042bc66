/*
 * Draws a grid of known colours into a picture, looks for it in later captures and turns the
 * outcome into a verdict. Frame drives the check: it asks for the marker on a changed picture of
 * more than one colour, MarkerShown then starts the count, and Frame holds until the marker is
 * found or enough frames and time have passed. A final verdict stands until the check is armed or
 * reset again.
 */
#include "app/ExclusionCheck.h"

#include <cstring>

namespace Dededid {

namespace {

// The marker: a grid of cells, each of one colour from a sequence that
// steps through bright and dark values of every channel.
constexpr int kCellsAcross = 16;
constexpr int kCellsDown = 12;

std::uint32_t CellColour(int column, int row) {
    std::uint32_t n = std::uint32_t(row * kCellsAcross + column + 1) * 2654435761u;
    n ^= n >> 15;
    // Every second cell, as on a chessboard, gets the top bit of each channel set, so its channels
    // are all at least 128.
    return (n & 0x00FFFFFFu) | 0x00808080u * ((column + row) & 1);
}

std::uint32_t PixelAt(const Raster::PixelBuffer& picture, int x, int y) {
    std::uint32_t value;
    std::memcpy(&value, picture.bits + std::size_t(y) * picture.pitch + std::size_t(x) * 4, 4);
    return value & 0x00FFFFFFu;
}

bool Usable(const Raster::PixelBuffer& picture) {
    // Pixels are read as four bytes, and each cell needs at least one pixel of its own.
    return picture.bits != nullptr && picture.bitsPerPixel == 32 && picture.width >= kCellsAcross &&
           picture.height >= kCellsDown;
}

} // namespace

bool OneColour(const Raster::PixelBuffer& picture) {
    if (!Usable(picture)) {
        // An unusable picture counts as one colour, so Frame does not start a check on it.
        return true;
    }
    const std::uint32_t first = PixelAt(picture, 0, 0);
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            if (PixelAt(picture, x, y) != first) {
                return false;
            }
        }
    }
    return true;
}

void DrawMarker(Raster::PixelBuffer& picture) {
    if (!Usable(picture)) {
        return;
    }
    for (int y = 0; y < picture.height; ++y) {
        std::uint8_t* row = picture.bits + std::size_t(y) * picture.pitch;
        const int cellRow = y * kCellsDown / picture.height;
        for (int x = 0; x < picture.width; ++x) {
            const std::uint32_t value = CellColour(x * kCellsAcross / picture.width, cellRow);
            std::memcpy(row + std::size_t(x) * 4, &value, 4);
        }
    }
}

bool ShowsMarker(const Raster::PixelBuffer& picture) {
    if (!Usable(picture)) {
        return false;
    }
    // The centre of each cell; a pointer or a little scaling leaves most.
    int found = 0;
    for (int row = 0; row < kCellsDown; ++row) {
        for (int column = 0; column < kCellsAcross; ++column) {
            // At a width of 1920 a cell is 120 wide, and column 0 is sampled at 1 * 1920 / 32 =
            // 60.
            const int x = (2 * column + 1) * picture.width / (2 * kCellsAcross);
            const int y = (2 * row + 1) * picture.height / (2 * kCellsDown);
            found += PixelAt(picture, x, y) == CellColour(column, row) ? 1 : 0;
        }
    }
    // Three quarters must match: 144 of the 192 cells.
    return found * 4 >= kCellsAcross * kCellsDown * 3;
}

ExclusionCheck::Action ExclusionCheck::Frame(const Raster::PixelBuffer* picture,
                                             bool desktopChanged, std::uint32_t now) {
    if (!armed || verdict == Verdict::Kept || verdict == Verdict::Seen) {
        return Action::Compose;
    }
    if (!markerUp) {
        if (picture != nullptr && desktopChanged && !OneColour(*picture)) {
            verdict = Verdict::Checking;
            return Action::ShowMarker;
        }
        return Action::Compose;
    }
    // Looked for before the limits are tested, so a marker found in the very last frame still
    // counts as seen.
    if (picture != nullptr && ShowsMarker(*picture)) {
        verdict = Verdict::Seen;
        markerUp = false;
        return Action::Compose;
    }
    ++framesSince;
    // The unsigned difference survives a wrap of the tick: shown 16 before the wrap and read at
    // 134, it gives 150.
    if (framesSince >= kFramesToLook && now - shownAt >= kMillisecondsToLook) {
        verdict = Verdict::Kept;
        markerUp = false;
        return Action::Compose;
    }
    return Action::HoldMarker;
}

void ExclusionCheck::MarkerShown(bool presented, std::uint32_t now) {
    markerUp = presented;
    if (!presented) {
        verdict = Verdict::Unchecked;
        return;
    }
    shownAt = now;
    framesSince = 0;
}

} // namespace Dededid
