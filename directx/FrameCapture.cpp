/*
 * Ties a frame's loan to an object's lifetime: the lease forwards requests to its capture,
 * remembers the picture and the change answer, and gives the frame back once. A non-null capture
 * pointer marks a live lease, so the capture must outlive it.
 */
#include "directx/FrameCapture.h"

#include <utility>

namespace Orvex::DirectX {

CaptureLease::CaptureLease(FrameCapture& capture, bool desktopChanged, bool current)
    : capture(&capture), desktopChanged(desktopChanged), current(current) {}

CaptureLease::CaptureLease(FrameCapture& capture, ComparedWhenAsked)
    : capture(&capture), comparesWhenAsked(true), current(true) {}

// The source is left empty, so its destructor gives nothing back.
CaptureLease::CaptureLease(CaptureLease&& other) noexcept
    : capture(std::exchange(other.capture, nullptr)),
      picture(std::exchange(other.picture, nullptr)),
      pictureAsked(std::exchange(other.pictureAsked, false)),
      desktopChanged(std::exchange(other.desktopChanged, false)),
      comparesWhenAsked(std::exchange(other.comparesWhenAsked, false)),
      current(std::exchange(other.current, false)) {}

CaptureLease& CaptureLease::operator=(CaptureLease&& other) noexcept {
    if (this != &other) {
        // In lease = capture.Acquire() the right side runs first, so the old frame would go back
        // only after the new one is taken; call End() beforehand.
        End();
        capture = std::exchange(other.capture, nullptr);
        picture = std::exchange(other.picture, nullptr);
        pictureAsked = std::exchange(other.pictureAsked, false);
        desktopChanged = std::exchange(other.desktopChanged, false);
        comparesWhenAsked = std::exchange(other.comparesWhenAsked, false);
        current = std::exchange(other.current, false);
    }
    return *this;
}

CaptureLease::~CaptureLease() {
    End();
}

Raster::PixelBuffer* CaptureLease::Picture() {
    if (capture != nullptr && !pictureAsked) {
        // Set before the call so that a null picture is remembered too and not asked for again.
        pictureAsked = true;
        picture = capture->LeasePicture();
    }
    return picture;
}

bool CaptureLease::ChangedWithin(const Raster::Rect* region, std::uint16_t width,
                                 std::uint16_t height) {
    if (capture != nullptr && comparesWhenAsked) {
        // The first ask settles the answer: a later one for another region gets the same result.
        comparesWhenAsked = false;
        desktopChanged = capture->LeaseChangedWithin(region, width, height);
    }
    return desktopChanged;
}

Raster::PixelBuffer* CaptureLease::Desktop() {
    return capture != nullptr ? capture->LeaseDesktop() : nullptr;
}

void CaptureLease::End() {
    // Emptied before EndLease runs, so a second End() or the destructor does nothing.
    if (FrameCapture* ending = std::exchange(capture, nullptr)) {
        picture = nullptr;
        pictureAsked = false;
        desktopChanged = false;
        comparesWhenAsked = false;
        current = false;
        ending->EndLease();
    }
}

} // namespace Orvex::DirectX
