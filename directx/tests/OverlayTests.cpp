// ScreenOverlay and its shared DirectDraw interface against recording doubles
// of IDirectDraw7 and IDirectDrawSurface7.
#include "OverlayDoubles.h"
#include "directx/Rgb16Packing.h"
#include "directx/ScreenOverlay.h"
#include "directx/YuvPacking.h"

#include <gtest/gtest.h>
#include <random>
#include <string>

namespace {

using namespace Orvex::DirectX;
using DirectDraw::ScreenOverlay;
using OverlayDoubles::sentinel;

// In the order of the format indexes, because the test parameter is used as the subscript.
const char* const formatNames[] = {"Rgb32", "Rgb565", "Rgb555", "Uyvy", "Yuy2"};

// A picture of pseudo-random bytes that owns its buffer. The same seed and size give the same
// bytes in each run, so a failure can be repeated.
struct Frame {
    Raster::PixelBuffer buffer{};
    Frame(int width, int height, int bitsPerPixel, unsigned seed) {
        Raster::Allocate(buffer, static_cast<std::uint8_t>(bitsPerPixel),
                         static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height),
                         true);
        std::mt19937 random(seed);
        for (std::uint32_t i = 0; i < buffer.size; ++i) {
            buffer.bits[i] = static_cast<std::uint8_t>(random());
        }
    }
    ~Frame() { Raster::Release(buffer); }
};

// The back buffer as the overlay must leave it after writing the frame: only
// the bytes of each row's pixels change, the rest of the pitch keeps the
// sentinel. Fourth bytes of a 32-bit surface written from a 24-bit frame are
// not displayed and not compared.
std::vector<std::uint8_t> Expected(const Raster::PixelBuffer& frame,
                                   const OverlayDoubles::Surface& back, int formatIndex) {
    // Starts from the sentinel and not from the surface's memory, so bytes written into the
    // padding of a row show up as a difference.
    std::vector<std::uint8_t> expected(back.memory.size(), sentinel);
    const auto pitch = static_cast<std::uint32_t>(back.pitch);
    switch (formatIndex) {
    case 0:
        for (int y = 0; y < frame.height; ++y) {
            for (int x = 0; x < frame.width; ++x) {
                // Rows are taken in memory order, so the first row of the frame belongs in the
                // first row of the surface.
                const std::uint8_t* in = frame.bits + y * frame.pitch + x * frame.bytesPerPixel;
                std::uint8_t* out = expected.data() + y * pitch + 4 * x;
                std::memcpy(out, in, frame.bytesPerPixel);
                if (frame.bytesPerPixel == 3) {
                    // The actual byte is copied into the expectation, which makes the comparison
                    // of this byte succeed whatever it is. That works after a flip because the
                    // double leaves the back buffer's memory in place.
                    out[3] = back.memory[y * pitch + 4 * x + 3];
                }
            }
        }
        break;
    case 1:
    case 2:
        // The green mask is what tells the two 16-bit layouts apart: 0x07E0 has six bits of green,
        // 0x03E0 has five.
        PackRgb16Reference(frame, expected.data(), pitch, back.format.dwGBitMask);
        break;
    default:
        // Both packed YUV formats take this way; the FourCC code selects the order of the bytes.
        PackYuvReference(frame, expected.data(), pitch, back.format.dwFourCC);
        break;
    }
    return expected;
}

// The pixel formats the hardware is asked for, in the order they are tried:
// written out here, not taken from the code under test.
struct AskedFormat {
    DWORD flags, bitCount, red, green, blue, fourCc;
};
// The position in this table is the format index, the same order as in formatNames.
const AskedFormat askedFormats[] = {
    {DDPF_RGB, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0},
    {DDPF_RGB, 16, 0xF800, 0x07E0, 0x001F, 0},
    {DDPF_RGB, 16, 0x7C00, 0x03E0, 0x001F, 0},
    {DDPF_FOURCC, 0, 0, 0, 0, MAKEFOURCC('U', 'Y', 'V', 'Y')},
    {DDPF_FOURCC, 0, 0, 0, 0, MAKEFOURCC('Y', 'U', 'Y', '2')},
};

// Gives each test a fresh driver double. The double is declared before its installation, so it is
// destroyed after the creation function has been put back; overlays are locals of the test bodies
// and are gone before both.
class Overlay : public testing::Test {
protected:
    // Creates and shows the overlay, then loses its surfaces beyond restoring.
    void ShowThenLoseForGood(ScreenOverlay& overlay) {
        // A failing ASSERT leaves only this helper, not the test that called it, which is why the
        // callers wrap the call in ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(overlay.Create());
        ASSERT_TRUE(overlay.Show());
        // The loss stays reported even after the surfaces are made anew, so a test that presents
        // several frames sets this back to DD_OK when the loss should end.
        directDraw.primary.isLostResult = DDERR_SURFACELOST;
        directDraw.restoreResult = DDERR_WRONGMODE;
    }

    OverlayDoubles::DirectDraw directDraw;
    OverlayDoubles::Installed installed{&directDraw};
};

// Off the screen while there is no picture; back with the next frame.
TEST_F(Overlay, HiddenOverlayComesBackWithTheNextPresentedFrame) {
    ScreenOverlay overlay;
    ASSERT_TRUE(overlay.Create());
    ASSERT_TRUE(overlay.Show());
    overlay.Hide();
    EXPECT_EQ(directDraw.overlay.updateFlags, DWORD(DDOVER_HIDE));
    // Hiding has to name the primary surface as well, just as showing does.
    EXPECT_EQ(directDraw.overlay.updateDestination, &directDraw.primary);
    // Two at this point, one for Show and one for Hide; the count must stay there through the
    // second Hide and reach three with the next Present.
    const int updates = directDraw.overlay.updates;
    overlay.Hide(); // once is enough
    EXPECT_EQ(directDraw.overlay.updates, updates);
    const std::size_t flips = directDraw.overlay.flipped.size();
    // A null frame counts as a picture too: it is flipped and brings the overlay back.
    EXPECT_TRUE(overlay.Present(nullptr));
    EXPECT_EQ(directDraw.overlay.flipped.size(), flips + 1);
    EXPECT_EQ(directDraw.overlay.updateFlags, DWORD(DDOVER_SHOW));
    EXPECT_EQ(directDraw.overlay.updates, updates + 1);
    EXPECT_TRUE(overlay.Present(nullptr));
    EXPECT_EQ(directDraw.overlay.updates, updates + 1) << "shown again while on the screen";
}

// Runs its tests once for each overlay format, with the format index as the parameter.
class OverlayFormat : public Overlay, public testing::WithParamInterface<int> {};

// The end of Range is excluded, so the parameters are 0 to 4.
INSTANTIATE_TEST_SUITE_P(OnlyOneAccepted, OverlayFormat, testing::Range(0, 5),
                         [](const auto& info) { return std::string(formatNames[info.param]); });

TEST_P(OverlayFormat, CreateTriesTheFormatsInOrderUpToTheAcceptedOne) {
    // Refusing the formats before this one forces the search to walk up to it: with parameter 2
    // the expected tries are 0, 1 and 2, and nothing after the accepted one.
    directDraw.accepted = {GetParam()};
    ScreenOverlay overlay;
    ASSERT_TRUE(overlay.Create());
    EXPECT_EQ(overlay.FormatIndex(), GetParam());
    std::vector<int> expectedTries;
    for (int i = 0; i <= GetParam(); ++i) {
        expectedTries.push_back(i);
    }
    EXPECT_EQ(directDraw.tried, expectedTries);
    // Must stop the test on a difference, since the loop below indexes the descriptions by the
    // expected count.
    ASSERT_EQ(directDraw.overlayDescriptions.size(), expectedTries.size());
    for (int i = 0; i <= GetParam(); ++i) {
        // Each field is checked, the unused ones included: the FourCC formats must leave bit count
        // and masks at zero, and the RGB formats the FourCC code.
        const DDPIXELFORMAT& format = directDraw.overlayDescriptions[i].ddpfPixelFormat;
        const AskedFormat& asked = askedFormats[i];
        EXPECT_EQ(format.dwSize, 32u) << i;
        EXPECT_EQ(format.dwFlags, asked.flags) << i;
        EXPECT_EQ(format.dwRGBBitCount, asked.bitCount) << i;
        EXPECT_EQ(format.dwRBitMask, asked.red) << i;
        EXPECT_EQ(format.dwGBitMask, asked.green) << i;
        EXPECT_EQ(format.dwBBitMask, asked.blue) << i;
        EXPECT_EQ(format.dwFourCC, asked.fourCc) << i;
        EXPECT_EQ(format.dwRGBAlphaBitMask, 0u) << i;
    }
    for (const DDSURFACEDESC2& description : directDraw.overlayDescriptions) {
        // The flags and caps are written as numbers, so the expectation does not depend on
        // constants of the code under test. Width and height are the 64 by 8 that the primary
        // surface reports when locked.
        EXPECT_EQ(description.dwFlags, DWORD(0x1027));
        EXPECT_EQ(description.ddsCaps.dwCaps, DWORD(0x4098));
        EXPECT_EQ(description.dwBackBufferCount, 1u);
        EXPECT_EQ(description.dwWidth, 64u);
        EXPECT_EQ(description.dwHeight, 8u);
    }
    EXPECT_EQ(directDraw.primaryDescription.dwFlags, DWORD(DDSD_CAPS));
    EXPECT_EQ(directDraw.primaryDescription.ddsCaps.dwCaps, DWORD(DDSCAPS_PRIMARYSURFACE));
    // The screen size comes from locking the primary surface, which must be for reading only and
    // must be undone, as a lock left open would keep the screen's surface held.
    EXPECT_EQ(directDraw.primary.lockFlags, DWORD(DDLOCK_READONLY));
    EXPECT_EQ(directDraw.primary.unlocks, 1);
    EXPECT_EQ(directDraw.overlay.attachCaps, DWORD(DDSCAPS_BACKBUFFER));
    // A null here was really passed: the recorded window starts as a different value.
    EXPECT_EQ(directDraw.cooperativeWindow, nullptr);
    EXPECT_EQ(directDraw.cooperativeFlags, DWORD(DDSCL_NORMAL));
    EXPECT_EQ(directDraw.overlay.updates, 0); // created, not yet shown
}

// The overlay needs a picture of its own at the first Show, because no frame has been presented
// yet and the surface would otherwise appear with whatever it holds.
TEST_P(OverlayFormat, FirstShowPresentsTheBlueFallbackFrameOnce) {
    directDraw.accepted = {GetParam()};
    ScreenOverlay overlay;
    ASSERT_TRUE(overlay.Create());
    ASSERT_TRUE(overlay.Show());
    const OverlayDoubles::Surface& front = directDraw.overlay;
    // No source rectangle means the whole overlay surface, placed here over the whole 64 by 8
    // screen, so nothing is scaled.
    EXPECT_EQ(front.updateSource, nullptr);
    EXPECT_EQ(front.updateDestination, &directDraw.primary);
    EXPECT_EQ(front.updateRect.left, 0);
    EXPECT_EQ(front.updateRect.top, 0);
    EXPECT_EQ(front.updateRect.right, 64);
    EXPECT_EQ(front.updateRect.bottom, 8);
    EXPECT_EQ(front.updateFlags, DWORD(DDOVER_SHOW));
    EXPECT_EQ(front.updateEffects, nullptr);
    EXPECT_EQ(front.zOrderFlags, 0u); // DDOVERZ_SENDTOFRONT
    EXPECT_EQ(front.zOrderReference, nullptr);
    ASSERT_EQ(front.flipped.size(), 1u);
    EXPECT_EQ(front.flipFlags, DWORD(DDFLIP_WAIT));
    EXPECT_EQ(front.flipTarget, nullptr);

    // The random bytes are overwritten by Fill. With 24 bits per pixel, Expected leaves the fourth
    // byte of a 32-bit surface out of the comparison.
    Frame blue(64, 8, 24, 0);
    Raster::Fill(blue.buffer, 0x000000FF);
    EXPECT_EQ(front.flipped[0], Expected(blue.buffer, directDraw.back, GetParam()));

    // A second Show places the overlay again, hence two updates, but must not flip the fallback
    // over a picture that may already be there.
    EXPECT_TRUE(overlay.Show());
    EXPECT_EQ(front.updates, 2);
    EXPECT_EQ(front.flipped.size(), 1u); // no second fallback frame
}

TEST_P(OverlayFormat, PresentWritesTheFrameInTheOverlayFormatAndFlips) {
    directDraw.accepted = {GetParam()};
    ScreenOverlay overlay;
    ASSERT_TRUE(overlay.Create());
    ASSERT_TRUE(overlay.Show());
    // Two different pictures, so that content left over from the first cannot pass for the second.
    for (unsigned seed : {1u, 2u}) {
        Frame frame(64, 8, 32, seed);
        ASSERT_TRUE(overlay.Present(&frame.buffer));
        EXPECT_EQ(directDraw.back.lockFlags, DWORD(DDLOCK_WAIT));
        // Equal counts show that the surface is unlocked again once the frame is written; on real
        // hardware a locked surface cannot be flipped.
        EXPECT_EQ(directDraw.back.locks, directDraw.back.unlocks);
        ASSERT_FALSE(directDraw.overlay.flipped.empty());
        EXPECT_EQ(directDraw.overlay.flipped.back(),
                  Expected(frame.buffer, directDraw.back, GetParam()))
            << "seed " << seed;
    }
    // The fallback frame from Show and the two frames presented here.
    EXPECT_EQ(directDraw.overlay.flipped.size(), 3u);
}

// A pitch shorter than a row of the surface's format is refused before
// anything is written: the surface is unlocked, nothing is flipped and the
// last picture stays. The tightest pitch that holds a row is accepted.
TEST_P(OverlayFormat, LockedPitchShorterThanARowIsRefused) {
    // The double lets the pitch change between creation and lock, so this proves that the pitch is
    // checked at the lock and not just once at creation.
    directDraw.accepted = {GetParam()};
    ScreenOverlay overlay;
    ASSERT_TRUE(overlay.Create());
    ASSERT_TRUE(overlay.Show());
    const LONG tightest = GetParam() == 0 ? 256 : 128; // 64 pixels of 4 or 2 bytes
    OverlayDoubles::Surface& back = directDraw.back;
    const std::size_t flips = directDraw.overlay.flipped.size();
    Frame frame(64, 8, 32, 12);
    // For format 0 these are 255, 128 and 1 bytes, for the others 127, 64 and 1: one byte short,
    // half a row, and next to nothing.
    for (LONG pitch : {tightest - 1, tightest / 2, LONG(1)}) {
        // Shape allocates exactly pitch times height bytes, so writing full rows would run past
        // the end of the memory. It also restores the sentinel for the comparison below.
        back.Shape(64, 8, pitch, back.format);
        EXPECT_FALSE(overlay.Present(&frame.buffer)) << pitch;
        EXPECT_EQ(back.locks, back.unlocks) << pitch;
        EXPECT_EQ(back.memory, std::vector<std::uint8_t>(back.memory.size(), sentinel)) << pitch;
    }
    EXPECT_EQ(directDraw.overlay.flipped.size(), flips);

    // With no padding at all, 256 or 128 bytes per row, the frame must still be accepted, which
    // fixes the limit at exactly one row.
    back.Shape(64, 8, tightest, back.format);
    ASSERT_TRUE(overlay.Present(&frame.buffer));
    EXPECT_EQ(directDraw.overlay.flipped.back(), Expected(frame.buffer, back, GetParam()));
}

TEST_F(Overlay, FramesOfAnotherSizeOrDepthAreRefusedUntouched) {
    ScreenOverlay overlay;
    ASSERT_TRUE(overlay.Create());
    ASSERT_TRUE(overlay.Show());
    // Holds the fallback picture from Show, not the sentinel.
    const std::vector<std::uint8_t> before = directDraw.back.memory;
    const int locks = directDraw.back.locks;
    struct Case {
        int width, height, bitsPerPixel;
    };
    // One pixel too narrow, too low and too wide, then the right size with a depth of 16 and of 8
    // bits.
    for (Case c :
         {Case{63, 8, 32}, Case{64, 7, 32}, Case{65, 8, 32}, Case{64, 8, 16}, Case{64, 8, 8}}) {
        Frame frame(c.width, c.height, c.bitsPerPixel, 3);
        EXPECT_FALSE(overlay.Present(&frame.buffer))
            << c.width << "x" << c.height << "x" << c.bitsPerPixel;
    }
    // An unchanged lock count means the frame is refused before the surface is even locked.
    EXPECT_EQ(directDraw.back.locks, locks);
    EXPECT_EQ(directDraw.back.memory, before);
    EXPECT_EQ(directDraw.overlay.flipped.size(), 1u);
}

TEST_F(Overlay, PresentAndShowBeforeCreateTouchNothing) {
    ScreenOverlay overlay;
    Frame frame(64, 8, 32, 4);
    EXPECT_FALSE(overlay.Present(&frame.buffer));
    EXPECT_FALSE(overlay.Present(nullptr));
    EXPECT_FALSE(overlay.Show());
    // The refusal must come before the first call to the driver: without surfaces there is nothing
    // whose state could be asked.
    EXPECT_EQ(directDraw.testCooperativeCalls, 0);
    EXPECT_EQ(directDraw.primaryCreates, 0);
}

TEST(OverlayWithoutDirectDraw, EverythingFailsAndNothingIsTouched) {
    // With a null double the creation function fails, as on a system without DirectDraw.
    OverlayDoubles::Installed installed(nullptr);
    ScreenOverlay overlay;
    // The interface is asked for when the overlay object is constructed, before Create is called.
    EXPECT_EQ(OverlayDoubles::created, 1);
    EXPECT_EQ(DirectDraw::DirectDrawBase::Interface(), nullptr);
    EXPECT_FALSE(overlay.Create());
    EXPECT_FALSE(overlay.Show());
    EXPECT_FALSE(overlay.Present(nullptr));
}

// The steps of Create that can fail, in the order they are reached. FailureName uses the values as
// subscripts, so a new one needs a name at the same position.
enum class Failure { Primary, PrimaryLock, EveryFormat, BackBuffer };

class OverlayCreateFailure : public Overlay, public testing::WithParamInterface<Failure> {};

std::string FailureName(const testing::TestParamInfo<Failure>& info) {
    const char* names[] = {"Primary", "PrimaryLock", "EveryFormat", "BackBuffer"};
    return names[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(EachStep, OverlayCreateFailure,
                         testing::Values(Failure::Primary, Failure::PrimaryLock,
                                         Failure::EveryFormat, Failure::BackBuffer),
                         FailureName);

TEST_P(OverlayCreateFailure, CreateFailsAndPresentIsRefused) {
    switch (GetParam()) {
    case Failure::Primary:
        directDraw.primaryResult = DDERR_OUTOFMEMORY;
        break;
    case Failure::PrimaryLock:
        directDraw.primary.lockResult = DDERR_SURFACEBUSY;
        break;
    case Failure::EveryFormat:
        directDraw.accepted.clear();
        break;
    case Failure::BackBuffer:
        directDraw.overlay.attachResult = DDERR_NOTFOUND;
        break;
    }
    {
        // The inner block destroys the overlay before the reference counts are checked.
        ScreenOverlay overlay;
        EXPECT_FALSE(overlay.Create());
        // Failures at the primary surface come before the first format is tried. With no format
        // accepted all five are tried; a missing back buffer shows up after the first one was
        // accepted, and no other format is tried for it.
        EXPECT_EQ(directDraw.tried.size(), GetParam() == Failure::EveryFormat  ? 5u
                                           : GetParam() == Failure::BackBuffer ? 1u
                                                                               : 0u);
        EXPECT_FALSE(overlay.Present(nullptr));
        EXPECT_EQ(directDraw.back.locks, 0);
        EXPECT_TRUE(directDraw.overlay.flipped.empty());
    }
    // One is the count a surface starts with, so whatever was taken before the failure has been
    // given back. The interface ends at 0 because its starting reference belongs to the overlay
    // code.
    EXPECT_EQ(directDraw.primary.references, 1u);
    EXPECT_EQ(directDraw.overlay.references, 1u);
    EXPECT_EQ(directDraw.references, 0u);
}

TEST_F(Overlay, ShowReportsAFailedPlacementButStillBringsTheOverlayToTheFront) {
    directDraw.overlay.updateResult = DDERR_INVALIDPARAMS;
    ScreenOverlay overlay;
    ASSERT_TRUE(overlay.Create());
    EXPECT_FALSE(overlay.Show());
    // The order change is still requested after the placement has failed; the failure is
    // remembered and returned at the end.
    EXPECT_EQ(directDraw.overlay.zOrders, 1);
    directDraw.overlay.updateResult = DD_OK;
    // Now the other half fails alone, which must be reported as well.
    directDraw.overlay.zOrderResult = DDERR_INVALIDPARAMS;
    EXPECT_FALSE(overlay.Show());
}

TEST_F(Overlay, ExclusiveModeElsewhereDropsFramesThenRestoresShowsAndFlips) {
    ScreenOverlay overlay;
    ASSERT_TRUE(overlay.Create());
    ASSERT_TRUE(overlay.Show());
    Frame frame(64, 8, 32, 5);
    directDraw.testCooperativeResult = DDERR_EXCLUSIVEMODEALREADYSET;
    // While another program holds exclusive mode, frames are dropped without an attempt to restore
    // or flip; the single flip counted below is the fallback frame.
    EXPECT_FALSE(overlay.Present(&frame.buffer));
    EXPECT_FALSE(overlay.Present(&frame.buffer));
    EXPECT_EQ(directDraw.restores, 0);
    EXPECT_EQ(directDraw.overlay.flipped.size(), 1u);

    directDraw.testCooperativeResult = DDERR_NOEXCLUSIVEMODE; // any other result goes on
    ASSERT_TRUE(overlay.Present(&frame.buffer));
    // The primary surface never reported a loss here, so the restore follows from the frames
    // dropped before. The overlay must then be placed again before the flip can be seen.
    EXPECT_EQ(directDraw.restores, 1);
    EXPECT_EQ(directDraw.overlay.updates, 2); // shown again
    ASSERT_EQ(directDraw.overlay.flipped.size(), 2u);
    EXPECT_EQ(directDraw.overlay.flipped.back(), Expected(frame.buffer, directDraw.back, 0));

    directDraw.testCooperativeResult = DD_OK;
    ASSERT_TRUE(overlay.Present(&frame.buffer));
    EXPECT_EQ(directDraw.restores, 1); // restored once only
}

TEST_F(Overlay, LostPrimarySurfaceIsRestoredBeforeDrawing) {
    ScreenOverlay overlay;
    ASSERT_TRUE(overlay.Create());
    ASSERT_TRUE(overlay.Show());
    // Cooperative level stays DD_OK, so the lost surface alone has to trigger the restore.
    directDraw.primary.isLostResult = DDERR_SURFACELOST;
    Frame frame(64, 8, 32, 6);
    EXPECT_TRUE(overlay.Present(&frame.buffer));
    EXPECT_EQ(directDraw.restores, 1);
    // One update from Show and one after the restore.
    EXPECT_EQ(directDraw.overlay.updates, 2);
}

TEST_F(Overlay, FailedRestoreCreatesTheSurfacesAnew) {
    ScreenOverlay overlay;
    ASSERT_NO_FATAL_FAILURE(ShowThenLoseForGood(overlay));
    Frame frame(64, 8, 32, 7);
    ASSERT_TRUE(overlay.Present(&frame.buffer));
    // Once in Create and once in Present. The first format is accepted both times, hence two tries
    // in total.
    EXPECT_EQ(directDraw.primaryCreates, 2);
    EXPECT_EQ(directDraw.tried.size(), 2u);
    EXPECT_EQ(directDraw.overlay.updates, 2);
    EXPECT_EQ(directDraw.overlay.flipped.back(), Expected(frame.buffer, directDraw.back, 0));
    // The old references were released before the new ones were taken.
    EXPECT_EQ(directDraw.primary.references, 2u);
    // The starting count of one plus the one reference now held; a 3 would mean that a reference
    // to the earlier surfaces was kept.
    EXPECT_EQ(directDraw.overlay.references, 2u);
    EXPECT_EQ(directDraw.back.references, 2u);
}

TEST_F(Overlay, FailedReCreationIsTriedAgainWithTheNextFrames) {
    ScreenOverlay overlay;
    ASSERT_NO_FATAL_FAILURE(ShowThenLoseForGood(overlay));
    // The primary surface can still be made, so each attempt gets as far as the formats and fails
    // there.
    directDraw.accepted.clear(); // no overlay can be made for now
    Frame frame(64, 8, 32, 11);
    EXPECT_FALSE(overlay.Present(&frame.buffer));
    EXPECT_FALSE(overlay.Present(&frame.buffer));
    // One from Create and one from each of the two dropped frames.
    EXPECT_EQ(directDraw.primaryCreates, 3); // every frame tries again

    directDraw.accepted = {0};
    // Without this the surfaces would look lost again at the last Present below and be made a
    // fifth time.
    directDraw.primary.isLostResult = DD_OK;
    ASSERT_TRUE(overlay.Present(&frame.buffer));
    // The failed attempts placed nothing: the second update belongs to the overlay that was
    // finally made.
    EXPECT_EQ(directDraw.overlay.updates, 2); // shown again
    EXPECT_EQ(directDraw.overlay.flipped.back(), Expected(frame.buffer, directDraw.back, 0));
    ASSERT_TRUE(overlay.Present(&frame.buffer));
    EXPECT_EQ(directDraw.primaryCreates, 4); // made once more, then kept
}

TEST_F(Overlay, ReCreatedOverlayOfANewSizeRefusesFramesOfTheOldOne) {
    ScreenOverlay overlay;
    ASSERT_NO_FATAL_FAILURE(ShowThenLoseForGood(overlay));
    // The screen changes its size while the surfaces are lost, so the new overlay is 32 pixels
    // wide and the frame at hand no longer fits.
    directDraw.screenWidth = 32;
    Frame old(64, 8, 32, 8);
    EXPECT_FALSE(overlay.Present(&old.buffer));
    EXPECT_EQ(overlay.Width(), 32);
    // Making the surface anew filled it with the sentinel, so an intact sentinel shows that no
    // part of the old frame was written.
    EXPECT_EQ(directDraw.back.memory,
              std::vector<std::uint8_t>(directDraw.back.memory.size(), sentinel));
    directDraw.primary.isLostResult = DD_OK;
    Frame fitting(32, 8, 32, 9);
    EXPECT_TRUE(overlay.Present(&fitting.buffer));
}

TEST_F(Overlay, FailedLockOrFlipDropsTheFrame) {
    ScreenOverlay overlay;
    ASSERT_TRUE(overlay.Create());
    ASSERT_TRUE(overlay.Show());
    Frame frame(64, 8, 32, 10);
    directDraw.back.lockResult = DDERR_SURFACEBUSY;
    EXPECT_FALSE(overlay.Present(&frame.buffer));
    // The refused lock is not counted by the double, so equal counts also mean that Unlock was not
    // called for it.
    EXPECT_EQ(directDraw.back.unlocks, directDraw.back.locks);
    directDraw.back.lockResult = DD_OK;
    // Now the lock works and the frame is written, but a failed flip must still be reported as a
    // dropped frame.
    directDraw.overlay.flipResult = DDERR_WASSTILLDRAWING;
    EXPECT_FALSE(overlay.Present(&frame.buffer));
}

// The wait for a flipped frame ends at the vertical blank that made the flip,
// and tells so only when the flip was pending at the call.
TEST_F(Overlay, AwaitShownWaitsForTheBlankThatMakesTheFlip) {
    // Here blanks is the number of successful waits expected, and shown the expected answer of
    // AwaitShown.
    struct Case {
        const char* name;
        int flipBlanks;
        HRESULT statusResult;
        HRESULT blankResult;
        bool shown;
        int blanks;
    };
    // With flipBlanks 2 the status is pending, the first wait leaves one blank, the second leaves
    // none and the answer is true. With 100 the wait gives up after four blanks, so a flip that
    // never completes cannot hang the caller.
    const Case cases[] = {
        {"flip done before the call", 0, DD_OK, DD_OK, false, 0},
        {"flip made at the next blank", 1, DD_OK, DD_OK, true, 1},
        {"flip made at the blank after", 2, DD_OK, DD_OK, true, 2},
        {"flip that is never made", 100, DD_OK, DD_OK, false, 4},
        {"flip status unreadable", 1, DDERR_SURFACELOST, DD_OK, false, 0},
        {"blanks cannot be waited for", 1, DD_OK, DDERR_UNSUPPORTED, false, 0},
    };
    ScreenOverlay overlay;
    ASSERT_TRUE(overlay.Create());
    ASSERT_TRUE(overlay.Show());
    for (const Case& c : cases) {
        directDraw.blanks = 0;
        directDraw.overlay.flipStatusFlags.clear();
        // Set before Present, because Flip copies it into the pending count. That also replaces
        // what an earlier case left over, such as the 96 blanks remaining after the flip that is
        // never made.
        directDraw.overlay.flipBlanks = c.flipBlanks;
        directDraw.overlay.flipStatusResult = c.statusResult;
        directDraw.blankResult = c.blankResult;
        Frame frame(64, 8, 32, 11);
        ASSERT_TRUE(overlay.Present(&frame.buffer)) << c.name;
        EXPECT_EQ(overlay.AwaitShown(), c.shown) << c.name;
        EXPECT_EQ(directDraw.blanks, c.blanks) << c.name;
        // May be empty or hold several entries, as the status can be asked again after each blank.
        for (const DWORD flags : directDraw.overlay.flipStatusFlags) {
            EXPECT_EQ(flags, DWORD(DDGFS_ISFLIPDONE)) << c.name;
        }
        if (c.blanks > 0) {
            EXPECT_EQ(directDraw.blankFlags, DWORD(DDWAITVB_BLOCKBEGIN)) << c.name;
        }
        // Nothing flipped since: nothing to wait for.
        const std::size_t asked = directDraw.overlay.flipStatusFlags.size();
        // One presented frame allows one wait, whether that wait succeeded or not: the second call
        // must answer without asking the driver.
        EXPECT_FALSE(overlay.AwaitShown()) << c.name;
        EXPECT_EQ(directDraw.overlay.flipStatusFlags.size(), asked) << c.name;
    }
}

TEST_F(Overlay, AwaitShownAfterADroppedFrameWaitsForNothing) {
    ScreenOverlay overlay;
    EXPECT_FALSE(overlay.AwaitShown()); // never created
    ASSERT_TRUE(overlay.Create());
    ASSERT_TRUE(overlay.Show());
    // Set after Show, so the fallback frame is not pending and only a flip made by Present could
    // be waited for.
    directDraw.overlay.flipBlanks = 1;
    directDraw.overlay.flipResult = DDERR_SURFACEBUSY;
    Frame frame(64, 8, 32, 12);
    EXPECT_FALSE(overlay.Present(&frame.buffer));
    EXPECT_FALSE(overlay.AwaitShown());
    EXPECT_EQ(directDraw.blanks, 0);
    // Show has flipped the fallback frame earlier, yet after the dropped frame the driver is not
    // even asked for a status.
    EXPECT_TRUE(directDraw.overlay.flipStatusFlags.empty());
}

TEST_F(Overlay, SharedInterfaceIsReleasedOnlyWithTheLastInstance) {
    // Made with new so that the test decides which instance goes first.
    auto* first = new ScreenOverlay;
    auto* second = new ScreenOverlay;
    // The second instance found the interface already there and shares it.
    EXPECT_EQ(OverlayDoubles::created, 1);
    ASSERT_TRUE(first->Create());
    delete first;
    // Deleting the instance that made the surfaces must release those at once, back to their
    // starting count of one, while the interface stays for the other instance.
    EXPECT_EQ(directDraw.references, 1u);
    EXPECT_EQ(DirectDraw::DirectDrawBase::Interface(), &directDraw);
    EXPECT_EQ(directDraw.primary.references, 1u);
    EXPECT_EQ(directDraw.overlay.references, 1u);
    EXPECT_EQ(directDraw.back.references, 1u);
    delete second;
    // The last instance gives up the interface and clears the shared pointer, so a later overlay
    // would not find a released one.
    EXPECT_EQ(directDraw.references, 0u);
    EXPECT_EQ(DirectDraw::DirectDrawBase::Interface(), nullptr);
}

} // namespace
