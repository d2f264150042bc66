// The frame lease against a capture double that records what it was asked.
#include "directx/FrameCapture.h"

#include <gtest/gtest.h>
#include <utility>

namespace {

using Orvex::DirectX::CaptureLease;

// Counts how often a lease comes back to its capture for the picture and for the end of the frame.
// A lease calls into it until it ends, so the double is declared before its leases and outlives
// them.
struct RecordingCapture : Orvex::DirectX::FrameCapture {
    Raster::PixelBuffer picture{};
    bool hasPicture = true;
    int pictures = 0;
    int ends = 0;

    bool Create() override { return true; }
    CaptureLease Acquire() override { return CaptureLease(*this, true); }
    unsigned PollMilliseconds() const override { return 0; }
    Raster::PixelBuffer* LeasePicture() override {
        ++pictures;
        return hasPicture ? &picture : nullptr;
    }
    void EndLease() override { ++ends; }
};

TEST(CaptureLease, EmptyLeaseHasNoPictureAndNothingToGiveBack) {
    CaptureLease lease;
    EXPECT_FALSE(lease);
    EXPECT_FALSE(lease.DesktopChanged());
    // No capture stands behind this lease, so these calls and End must manage without one.
    EXPECT_EQ(lease.Picture(), nullptr);
    EXPECT_EQ(lease.Desktop(), nullptr);
    lease.End();
}

TEST(CaptureLease, PictureIsMadeOnceAndTheFrameGivenBackOnce) {
    RecordingCapture capture;
    {
        CaptureLease lease(capture, false);
        EXPECT_TRUE(lease);
        EXPECT_FALSE(lease.DesktopChanged());
        EXPECT_EQ(capture.pictures, 0); // a frame that draws nothing copies nothing
        EXPECT_EQ(lease.Picture(), &capture.picture);
        EXPECT_EQ(lease.Picture(), &capture.picture);
        EXPECT_EQ(capture.pictures, 1);
        EXPECT_EQ(lease.Desktop(), nullptr) << "a capture that keeps no desktop lends none";
        lease.End();
        EXPECT_EQ(capture.ends, 1);
        EXPECT_FALSE(lease);
        EXPECT_EQ(lease.Picture(), nullptr);
    }
    // The lease's destructor has run by now and must not end the frame a second time after the
    // explicit End.
    EXPECT_EQ(capture.ends, 1);
    EXPECT_EQ(capture.pictures, 1);
}

TEST(CaptureLease, PictureThatCannotBeMadeIsAskedForOnce) {
    RecordingCapture capture;
    capture.hasPicture = false;
    CaptureLease lease = capture.Acquire();
    EXPECT_EQ(lease.Picture(), nullptr);
    EXPECT_EQ(lease.Picture(), nullptr);
    // The lease has to remember that it asked, not just the pointer: null is also the answer of a
    // failed attempt.
    EXPECT_EQ(capture.pictures, 1);
    // A missing picture does not make the lease empty; it still holds the frame and has to end it.
    EXPECT_TRUE(lease);
}

TEST(CaptureLease, MovesHandTheFrameOnAndEndItOnce) {
    RecordingCapture first, second;
    CaptureLease a(first, true);
    CaptureLease b(std::move(a));
    EXPECT_FALSE(a);
    EXPECT_TRUE(b);
    EXPECT_TRUE(b.DesktopChanged());
    // The moved-from lease no longer owns the frame, so ending it must leave the count at 0 while
    // b still holds it.
    a.End();
    EXPECT_EQ(first.ends, 0);

    CaptureLease c(second, false);
    c = std::move(b); // ends the frame c held
    EXPECT_EQ(second.ends, 1);
    EXPECT_EQ(first.ends, 0);
    EXPECT_TRUE(c.DesktopChanged());
    auto& self = c;
    // Self-move must keep the frame: an assignment that first ended what it held would leave c
    // empty. The reference keeps compilers from warning about the plain form.
    c = std::move(self);
    EXPECT_TRUE(c);
    // Assigning an empty lease ends the held frame, so first goes from 0 to 1 while second stays
    // at 1.
    c = CaptureLease();
    EXPECT_EQ(first.ends, 1);
    EXPECT_EQ(second.ends, 1);
}

} // namespace
