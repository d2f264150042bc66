#pragma once
// Whether the output window is really left out of the capture: the system's
// answer to the exclusion is not proof (one way is undocumented, and whether
// the other hides the window from Direct3D 9's read is not documented at
// all), and a window that is captured magnifies itself every frame. So, with
// the first frame that carries a desktop image, the output shows a marker
// for one frame, the capture reads again, and the path is kept only when the
// marker is not in what it read. Portable code.

#include "raster/PixelBuffer.h"

#include <cstdint>

namespace Dededid {

// True when every pixel of the picture has the colour of the first (its
// fourth byte aside): a black or blank first frame shows nothing to compare.
bool OneColour(const Raster::PixelBuffer& picture);
// Fills a 32-bit picture with the marker: cells of colours in an order no
// desktop shows.
void DrawMarker(Raster::PixelBuffer& picture);
// True when most of the marker's cells are in the 32-bit picture, at their
// places: the capture saw the output.
bool ShowsMarker(const Raster::PixelBuffer& picture);

class ExclusionCheck {
public:
    enum class Verdict { Unchecked, Checking, Kept, Seen };
    // What the frame does: compose as usual, show the marker in place of its
    // picture, or present nothing while the marker is being looked for.
    enum class Action { Compose, ShowMarker, HoldMarker };

    // After the marker was shown, at least this many frames and this long
    // look for it in the capture.
    static constexpr int kFramesToLook = 3;
    static constexpr std::uint32_t kMillisecondsToLook = 150;

    // Asks for a check with the next frame that carries a desktop image (a
    // new output, or the first); Reset checks nothing.
    void Arm() { verdict = Verdict::Unchecked, armed = true, markerUp = false; }
    void Reset() { verdict = Verdict::Unchecked, armed = false, markerUp = false; }

    // Each frame's lease: its picture (null when it has none), whether the
    // desktop changed, and a millisecond tick that may wrap. ShowMarker is
    // answered once, before the picture is drawn into; the frame then draws
    // the marker into it and presents it.
    Action Frame(const Raster::PixelBuffer* picture, bool desktopChanged, std::uint32_t now);
    // Whether the marker was presented; a check whose marker could not be
    // shown is tried again with the next desktop image.
    void MarkerShown(bool presented, std::uint32_t now);
    Verdict Result() const { return verdict; }
    // Armed and not yet decided.
    bool Active() const {
        return armed && (verdict == Verdict::Unchecked || verdict == Verdict::Checking);
    }
    bool MarkerUp() const { return markerUp; }

private:
    bool armed = false;
    bool markerUp = false;
    Verdict verdict = Verdict::Unchecked;
    std::uint32_t shownAt = 0;
    int framesSince = 0;
};

} // namespace Dededid
