// The Output Duplication capture against recording doubles of DXGI and
// Direct3D 11 given through its system table, and once against the system's
// own libraries.
#include "DuplicationDoubles.h"
#include "directx/DuplicationCapture.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>
#include <random>
#include <string>

namespace {

using namespace DuplicationDoubles;
using Orvex::DirectX::CaptureLease;
using Orvex::DirectX::Dxgi::DuplicationCapture;

constexpr UINT kWidth = 64, kHeight = 48;

std::vector<std::uint32_t> Pixels(const Raster::PixelBuffer* picture) {
    std::vector<std::uint32_t> pixels;
    if (picture == nullptr) {
        return pixels;
    }
    for (int y = 0; y < picture->height; ++y) {
        for (int x = 0; x < picture->width; ++x) {
            std::uint32_t value;
            std::memcpy(&value, picture->bits + y * picture->pitch + 4 * x, 4);
            pixels.push_back(value);
        }
    }
    return pixels;
}

class Duplicating : public testing::Test {
protected:
    Duplicating() : primary(0, 0, kWidth, kHeight) {
        primary.duplication = &duplication;
        adapter.outputs = {&primary};
        system.factory.adapters = {&adapter};
    }

    Image Random(UINT w = kWidth, UINT h = kHeight) {
        Image image(w, h, 0);
        for (auto& pixel : image.pixels) {
            pixel = random() | 0xFF000000u;
        }
        return image;
    }
    LONG Below(LONG n) { return LONG(random() % unsigned(n)); }
    // A move of a random rectangle of the desktop by a few pixels (such a
    // scroll overlaps itself), applied to the desktop and added to the frame.
    void RandomMove(Image& desktop, Frame& frame) {
        const LONG width = LONG(desktop.width), height = LONG(desktop.height);
        const LONG w = 1 + Below(width - 1), h = 1 + Below(height - 1);
        const LONG sx = Below(width - w + 1), sy = Below(height - h + 1);
        const LONG dx = std::clamp<LONG>(sx + Below(7) - 3, 0, width - w);
        const LONG dy = std::clamp<LONG>(sy + Below(7) - 3, 0, height - h);
        frame.moves.push_back({{sx, sy}, {dx, dy, dx + w, dy + h}});
        desktop.Move(frame.moves.back());
    }
    // A random rectangle painted anew, likewise.
    void RandomRegion(Image& desktop, Frame& frame) {
        const LONG width = LONG(desktop.width), height = LONG(desktop.height);
        const LONG left = Below(width), top = Below(height);
        const RECT region{left, top, left + 1 + Below(width - left), top + 1 + Below(height - top)};
        desktop.Fill(region, random());
        frame.regions.push_back(region);
    }
    void Deliver(const Image& image, std::vector<RECT> regions = {}) {
        Frame frame;
        frame.image = image;
        frame.regions = std::move(regions);
        duplication.frames.push_back(std::move(frame));
    }
    void Fail(HRESULT result) {
        Frame frame;
        frame.result = result;
        duplication.frames.push_back(std::move(frame));
    }
    // Every reference the capture took is given back.
    void ExpectAllReleased() {
        EXPECT_EQ(system.factory.references, 1u);
        EXPECT_EQ(adapter.references, 1u);
        EXPECT_EQ(primary.references, 1u);
        EXPECT_EQ(system.device.references, 1u);
        EXPECT_EQ(system.context.references, 1u);
        EXPECT_EQ(system.device.staging.references, 1u);
        EXPECT_EQ(duplication.references, 1u);
        EXPECT_EQ(duplication.resource.references, 1u);
        EXPECT_EQ(duplication.desktop.references, 1u);
        EXPECT_FALSE(duplication.held);
        EXPECT_EQ(duplication.wrongCalls, 0);
    }

    std::mt19937 random{11};
    System system;
    Duplication duplication;
    Output primary;
    Adapter adapter;
};

TEST_F(Duplicating, PrimaryOutputIsDuplicatedOnTheAdapterThatOwnsIt) {
    Output secondary(-1280, 0, 1280, 1024);
    Output detached(0, 0, 640, 480, false);
    Adapter integrated;
    integrated.outputs = {&secondary, &detached};
    system.factory.adapters = {&integrated, &adapter};
    {
        DuplicationCapture capture(system.Entries());
        EXPECT_EQ(capture.PollMilliseconds(), 33u);
        ASSERT_TRUE(capture.Create());
        EXPECT_EQ(system.deviceAdapter, static_cast<IDXGIAdapter*>(&adapter));
        EXPECT_EQ(system.driverType, D3D_DRIVER_TYPE_UNKNOWN);
        EXPECT_EQ(primary.duplicates, 1);
        EXPECT_EQ(primary.duplicatedDevice, static_cast<ID3D11Device*>(&system.device));
        EXPECT_EQ(secondary.duplicates + detached.duplicates, 0);

        const Image desktop = Random();
        Deliver(desktop);
        CaptureLease lease = capture.Acquire();
        ASSERT_TRUE(lease);
        EXPECT_EQ(duplication.lastTimeout, 0u);
        EXPECT_TRUE(lease.DesktopChanged());
        const D3D11_TEXTURE2D_DESC& staging = system.device.stagingDesc;
        EXPECT_EQ(staging.Width, kWidth);
        EXPECT_EQ(staging.Height, kHeight);
        EXPECT_EQ(staging.Format, DXGI_FORMAT_B8G8R8A8_UNORM);
        EXPECT_EQ(staging.Usage, D3D11_USAGE_STAGING);
        EXPECT_EQ(staging.CPUAccessFlags, UINT(D3D11_CPU_ACCESS_READ));
        EXPECT_EQ(staging.BindFlags, 0u);
        Raster::PixelBuffer* picture = lease.Picture();
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->width, kWidth);
        EXPECT_EQ(picture->height, kHeight);
        EXPECT_EQ(picture->bitsPerPixel, 32);
        EXPECT_EQ(Pixels(picture), desktop.pixels);
        EXPECT_TRUE(duplication.held);
        lease.End();
        // Held until just before the next AcquireNextFrame.
        EXPECT_TRUE(duplication.held);
        EXPECT_EQ(duplication.releases, 0);
        EXPECT_FALSE(capture.Acquire().DesktopChanged()) << "nothing new: the time-out";
        EXPECT_FALSE(duplication.held);
        EXPECT_EQ(duplication.releases, 1);
    }
    ExpectAllReleased();
    EXPECT_EQ(integrated.references, 1u);
    EXPECT_EQ(secondary.references, 1u);
}

TEST_F(Duplicating, MovesAndChangedRegionsKeepThePictureEqualToTheLastImage) {
    DuplicationCapture capture(system.Entries());
    ASSERT_TRUE(capture.Create());
    Image desktop = Random();
    Deliver(desktop);
    ASSERT_TRUE(capture.Acquire());

    int regionsSent = 0, mapsBefore = 0;
    for (int step = 0; step < 16; ++step) {
        Frame frame;
        for (int n = 1 + Below(2); n > 0; --n) {
            RandomMove(desktop, frame);
        }
        // Every fourth frame only moves: the surface need not be read.
        for (int n = step % 4 == 3 ? 0 : 1 + Below(3); n > 0; --n) {
            RandomRegion(desktop, frame);
        }
        regionsSent += int(frame.regions.size());
        frame.image = desktop;
        duplication.frames.push_back(std::move(frame));
        mapsBefore = system.context.maps;

        CaptureLease lease = capture.Acquire();
        ASSERT_TRUE(lease);
        ASSERT_EQ(Pixels(lease.Picture()), desktop.pixels) << "frame " << step;
        if (step % 4 == 3) {
            EXPECT_EQ(system.context.maps, mapsBefore);
        }
    }
    EXPECT_EQ(system.context.fullCopies, 1);
    EXPECT_EQ(system.context.regionCopies, regionsSent);
    EXPECT_EQ(capture.Counts().frames, 17u);
    EXPECT_EQ(capture.Counts().fullCopies, 1u);
    EXPECT_EQ(capture.Counts().regions, unsigned(regionsSent));
    EXPECT_EQ(duplication.wrongCalls, 0);
}

TEST_F(Duplicating, DesktopChangesOnlyWhenItsBytesChange) {
    DuplicationCapture capture(system.Entries());
    ASSERT_TRUE(capture.Create());
    const Image desktop = Random();
    Deliver(desktop);
    ASSERT_TRUE(capture.Acquire());
    const int maps = system.context.maps;

    // Nothing new: the time-out. No frame was acquired, none is released.
    {
        CaptureLease lease = capture.Acquire();
        ASSERT_TRUE(lease);
        EXPECT_FALSE(lease.DesktopChanged());
        EXPECT_EQ(Pixels(lease.Picture()), desktop.pixels);
    }
    EXPECT_EQ(duplication.releases, 1);

    // A pointer-only update: the surface is not read even if it differs.
    Frame pointerOnly;
    pointerOnly.image = Random();
    pointerOnly.desktopUpdated = false;
    pointerOnly.regions = {{0, 0, kWidth, kHeight}};
    duplication.frames.push_back(pointerOnly);
    {
        CaptureLease lease = capture.Acquire();
        ASSERT_TRUE(lease);
        EXPECT_FALSE(lease.DesktopChanged());
        EXPECT_EQ(Pixels(lease.Picture()), desktop.pixels);
        EXPECT_EQ(system.context.maps, maps);
    }
    EXPECT_EQ(duplication.releases, 1) << "held until the next acquire";
    EXPECT_TRUE(duplication.held);
    EXPECT_EQ(capture.Counts().pointerOnly, 1u);
    EXPECT_EQ(capture.Counts().timeouts, 1u);

    // The program's own presents reported as changes: same bytes, no change.
    Deliver(desktop, {{0, 0, kWidth, kHeight}, {0, 0, 0, 0}});
    {
        CaptureLease lease = capture.Acquire();
        ASSERT_TRUE(lease);
        EXPECT_EQ(system.context.maps, maps + 1);
        EXPECT_FALSE(lease.DesktopChanged());
    }

    Image changed = desktop;
    changed.Fill({5, 6, 7, 8}, 0xFF123456);
    Deliver(changed, {{5, 6, 7, 8}});
    CaptureLease lease = capture.Acquire();
    EXPECT_TRUE(lease.DesktopChanged());
    EXPECT_EQ(Pixels(lease.Picture()), changed.pixels);
}

TEST_F(Duplicating, FirstPictureIsAChangeEvenWhenItIsAllZero) {
    DuplicationCapture capture(system.Entries());
    ASSERT_TRUE(capture.Create());
    Deliver(Image(kWidth, kHeight, 0));
    CaptureLease lease = capture.Acquire();
    EXPECT_TRUE(lease.DesktopChanged());
}

// The first copy comes only from a frame that carries a desktop image: not
// from a pointer-only frame, whose surface may hold no picture yet (all
// zero here), nor from a surface of another format, which CopyResource
// would not copy. After a rebuild such a frame keeps the last picture.
TEST_F(Duplicating, FirstPictureComesOnlyFromAFrameWithADesktopImage) {
    struct Row {
        const char* name;
        bool desktopUpdated;
        DXGI_FORMAT format;
    };
    const Row rows[] = {
        {"pointer only", false, DXGI_FORMAT_B8G8R8A8_UNORM},
        {"another format", true, DXGI_FORMAT_R10G10B10A2_UNORM},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        DuplicationCapture capture(system.Entries());
        ASSERT_TRUE(capture.Create());
        Frame first;
        first.image = Image(kWidth, kHeight, 0);
        first.desktopUpdated = row.desktopUpdated;
        first.format = row.format;
        duplication.frames.push_back(first);
        const int copies = system.context.fullCopies;
        EXPECT_FALSE(capture.Acquire()) << "a picture from a frame that holds none";
        EXPECT_EQ(system.context.fullCopies, copies);

        const Image desktop = Random();
        Deliver(desktop, {{0, 0, 1, 1}}); // the full copy is still due
        EXPECT_EQ(Pixels(capture.Acquire().Picture()), desktop.pixels);

        Fail(DXGI_ERROR_ACCESS_LOST);
        capture.Acquire(); // rebuilt at the next frame
        duplication.frames.push_back(first);
        {
            CaptureLease lease = capture.Acquire();
            ASSERT_TRUE(lease);
            EXPECT_FALSE(lease.DesktopChanged());
            EXPECT_EQ(Pixels(lease.Picture()), desktop.pixels);
        }
        EXPECT_EQ(duplication.wrongCalls, 0);
    }
}

TEST_F(Duplicating, WorkingPictureIsMadeAnewFromTheCopyForEachLease) {
    DuplicationCapture capture(system.Entries());
    ASSERT_TRUE(capture.Create());
    const Image desktop = Random();
    Deliver(desktop);
    {
        CaptureLease lease = capture.Acquire();
        Raster::Fill(*lease.Picture(), 0xFF00FF00); // the lens draws into it
    }
    CaptureLease lease = capture.Acquire();
    EXPECT_EQ(Pixels(lease.Picture()), desktop.pixels);
}

// The desktop copy itself is lent, the working picture neither made nor
// touched, and the next frame's update finds the copy as it was lent.
TEST_F(Duplicating, DesktopIsLentWithoutMakingTheWorkingPicture) {
    DuplicationCapture capture(system.Entries());
    ASSERT_TRUE(capture.Create());
    const Image desktop = Random();
    Deliver(desktop);
    Raster::PixelBuffer* lent = nullptr;
    {
        CaptureLease lease = capture.Acquire();
        lent = lease.Desktop();
        ASSERT_NE(lent, nullptr);
        EXPECT_EQ(Pixels(lent), desktop.pixels);
        EXPECT_EQ(lent->bitsPerPixel, 32);
        EXPECT_NE(lease.Picture(), lent);
    }
    Image changed = desktop;
    changed.Fill({5, 6, 7, 8}, 0xFF123456);
    Deliver(changed, {{5, 6, 7, 8}});
    CaptureLease lease = capture.Acquire();
    EXPECT_TRUE(lease.DesktopChanged());
    EXPECT_EQ(lease.Desktop(), lent);
    EXPECT_EQ(Pixels(lease.Desktop()), changed.pixels);
    lease.End();
    EXPECT_EQ(lease.Desktop(), nullptr);
}

// The lent desktop is marked swept by a frame that went over its whole
// area (the first, full copy; a scroll: a move and the rows it uncovered)
// and not by a small change, after a frame drawn from it cleared the mark.
TEST_F(Duplicating, LentDesktopIsMarkedSweptByFramesOverItsWholeArea) {
    DuplicationCapture capture(system.Entries());
    ASSERT_TRUE(capture.Create());
    Image desktop = Random();
    Deliver(desktop);
    Frame small;
    desktop.Fill({5, 6, 7, 8}, 0xFF123456);
    small.image = desktop;
    small.regions = {{5, 6, 7, 8}};
    Frame scroll;
    scroll.moves = {{{0, 4}, {0, 0, LONG(kWidth), LONG(kHeight) - 4}}};
    desktop.Move(scroll.moves.back());
    scroll.regions = {{0, LONG(kHeight) - 4, LONG(kWidth), LONG(kHeight)}};
    desktop.Fill(scroll.regions.back(), 0xFF654321);
    scroll.image = desktop;
    duplication.frames.push_back(std::move(small));
    duplication.frames.push_back(std::move(scroll));
    for (const bool swept : {true, false, true}) {
        CaptureLease lease = capture.Acquire();
        Raster::PixelBuffer* lent = lease.Desktop();
        ASSERT_NE(lent, nullptr);
        EXPECT_EQ(lent->sweptCaches != 0, swept);
        lent->sweptCaches = 0; // as a frame drawn from it leaves it
    }
    EXPECT_EQ(Pixels(capture.Acquire().Desktop()), desktop.pixels);
}

TEST_F(Duplicating, RegionsThatDoNotFitTheBufferGiveAFullCopyAndGrowIt) {
    DuplicationCapture capture(system.Entries());
    ASSERT_TRUE(capture.Create());
    Image desktop = Random();
    Deliver(desktop, {{0, 0, 1, 1}}); // sizes the buffer: a page, 256 rectangles
    ASSERT_TRUE(capture.Acquire());

    auto manyRegions = [&](int count, UINT reported) {
        Frame frame;
        for (int i = 0; i < count; ++i) {
            const RECT region{LONG(i % kWidth), LONG(i / kWidth), LONG(i % kWidth + 1),
                              LONG(i / kWidth + 1)};
            desktop.Fill(region, random());
            frame.regions.push_back(region);
        }
        frame.image = desktop;
        frame.reportedMetadataSize = reported;
        duplication.frames.push_back(std::move(frame));
        CaptureLease lease = capture.Acquire();
        EXPECT_TRUE(lease.DesktopChanged());
        EXPECT_EQ(Pixels(lease.Picture()), desktop.pixels);
    };
    struct Step {
        int regions;
        UINT reportedSize; // 0: the true size
        int fullCopies;
    };
    const Step steps[] = {
        {200, 0, 1},  // fits
        {300, 0, 2},  // more than the buffer holds
        {300, 0, 2},  // the grown buffer holds them
        {600, 16, 3}, // the frame's total understates: the rectangles answer more data
        {600, 0, 3},
    };
    for (const Step& step : steps) {
        manyRegions(step.regions, step.reportedSize);
        EXPECT_EQ(system.context.fullCopies, step.fullCopies) << step.regions;
    }
    EXPECT_EQ(duplication.wrongCalls, 0);
}

TEST_F(Duplicating, FramesAllocateNothingOnceTheBuffersAreMade) {
    DuplicationCapture capture(system.Entries());
    ASSERT_TRUE(capture.Create());
    Image desktop = Random();
    Deliver(desktop);
    ASSERT_NE(capture.Acquire().Picture(), nullptr);

    // Every kind of frame, queued before counting: changed regions, moves,
    // a pointer-only update, and the time-out after them.
    std::vector<Image> expected;
    for (int step = 0; step < 6; ++step) {
        Frame frame;
        frame.moves = {{{0, 0}, {1, 1, 21, 11}}};
        desktop.Move(frame.moves[0]);
        const RECT region{LONG(step), 30, LONG(step + 10), 40};
        desktop.Fill(region, random());
        frame.regions = {region};
        frame.image = desktop;
        frame.desktopUpdated = step != 4;
        if (!frame.desktopUpdated) {
            frame.moves.clear();
            frame.regions.clear();
            desktop = expected.back(); // the desktop did not change
            frame.image = desktop;
        }
        expected.push_back(desktop);
        duplication.frames.push_back(std::move(frame));
    }
    std::vector<bool> matched;
    matched.reserve(expected.size() + 1);
    const long before = Testing::AllocationCount();
    for (std::size_t i = 0; i <= expected.size(); ++i) {
        CaptureLease lease = capture.Acquire();
        const Raster::PixelBuffer* picture = lease.Picture();
        const Image& want = expected[std::min(i, expected.size() - 1)];
        matched.push_back(picture != nullptr && std::memcmp(picture->bits, want.pixels.data(),
                                                            want.pixels.size() * 4) == 0);
    }
    EXPECT_EQ(Testing::AllocationCount(), before);
    EXPECT_EQ(matched, std::vector<bool>(expected.size() + 1, true));
}

TEST_F(Duplicating, BufferThatCannotGrowLeavesFullCopies) {
    DuplicationCapture capture(system.Entries());
    ASSERT_TRUE(capture.Create());
    Image desktop = Random();
    Deliver(desktop);
    ASSERT_NE(capture.Acquire().Picture(), nullptr); // the working picture is made
    Frame frame;
    for (LONG i = 0; i < 300; ++i) { // more than the first buffer holds
        const LONG x = i % LONG(kWidth), y = i / LONG(kWidth);
        frame.regions.push_back({x, y, x + 1, y + 1});
        desktop.Fill(frame.regions.back(), random());
    }
    frame.image = desktop;
    duplication.frames.push_back(frame);
    duplication.frames.push_back(frame);
    for (int i = 0; i < 2; ++i) {
        Testing::RefuseAllocations(true);
        CaptureLease lease = capture.Acquire();
        const bool same =
            lease.Picture() != nullptr && std::memcmp(lease.Picture()->bits, desktop.pixels.data(),
                                                      desktop.pixels.size() * 4) == 0;
        Testing::RefuseAllocations(false);
        EXPECT_TRUE(same) << "frame " << i;
    }
    EXPECT_EQ(system.context.fullCopies, 3);
}

TEST_F(Duplicating, RotatedOutputIsCopiedUpright) {
    duplication.rotation = DXGI_MODE_ROTATION_ROTATE90;
    DuplicationCapture capture(system.Entries());
    ASSERT_TRUE(capture.Create());
    // The surface holds the desktop turned: turning the surface a quarter
    // clockwise shows it upright, so surface (x, y) lands at (h - 1 - y, x).
    constexpr UINT w = 6, h = 4;
    Image surface = Random(w, h);
    auto upright = [&] {
        std::vector<std::uint32_t> pixels(w * h);
        for (UINT y = 0; y < h; ++y) {
            for (UINT x = 0; x < w; ++x) {
                pixels[x * h + (h - 1 - y)] = surface.At(x, y);
            }
        }
        return pixels;
    };
    Deliver(surface);
    {
        CaptureLease lease = capture.Acquire();
        ASSERT_NE(lease.Picture(), nullptr);
        EXPECT_EQ(lease.Picture()->width, h);
        EXPECT_EQ(lease.Picture()->height, w);
        EXPECT_EQ(Pixels(lease.Picture()), upright());
    }
    surface.Fill({1, 0, 3, 2}, 0xFF0000FF);
    Frame frame;
    frame.moves = {{{3, 1}, {0, 2, 3, 4}}};
    surface.Move(frame.moves[0]);
    frame.regions = {{1, 0, 3, 2}};
    frame.image = surface;
    duplication.frames.push_back(frame);
    CaptureLease lease = capture.Acquire();
    EXPECT_EQ(Pixels(lease.Picture()), upright());
    EXPECT_EQ(system.context.fullCopies, 1);
}

TEST_F(Duplicating, LostAccessKeepsThePictureUntilTheDuplicationIsRebuilt) {
    DuplicationCapture capture(system.Entries());
    ASSERT_TRUE(capture.Create());
    const Image before = Random();
    Deliver(before);
    ASSERT_TRUE(capture.Acquire());

    Fail(DXGI_ERROR_ACCESS_LOST); // a mode change or a desktop switch
    {
        CaptureLease lease = capture.Acquire();
        ASSERT_TRUE(lease);
        EXPECT_FALSE(lease.DesktopChanged());
        EXPECT_FALSE(lease.Current()) << "the kept picture passed for the desktop";
        EXPECT_EQ(Pixels(lease.Picture()), before.pixels);
    }
    EXPECT_EQ(duplication.releases, 1); // the failed acquire is not released
    EXPECT_EQ(duplication.references, 1u);

    // The next frame rebuilds at once; the system is still switching.
    primary.duplicateResults = {DXGI_ERROR_ACCESS_LOST};
    EXPECT_EQ(Pixels(capture.Acquire().Picture()), before.pixels);
    EXPECT_EQ(primary.duplicates, 2);
    // After a failed rebuild the next attempt waits for the retry interval.
    system.now += DuplicationCapture::kRetryMilliseconds - 1;
    EXPECT_EQ(Pixels(capture.Acquire().Picture()), before.pixels);
    EXPECT_EQ(primary.duplicates, 2);

    system.now += 1;
    const Image after = Random();
    Deliver(after, {{0, 0, 1, 1}}); // a fresh duplication is copied whole
    {
        CaptureLease lease = capture.Acquire();
        EXPECT_EQ(primary.duplicates, 3);
        EXPECT_TRUE(lease.DesktopChanged());
        EXPECT_TRUE(lease.Current());
        EXPECT_EQ(Pixels(lease.Picture()), after.pixels);
    }
    EXPECT_EQ(system.context.fullCopies, 2);
    EXPECT_EQ(system.devicesMade, 1);

    // Lost again at the first frame of the rebuilt duplication.
    Fail(DXGI_ERROR_ACCESS_LOST);
    capture.Acquire();
    const Image last = Random();
    Deliver(last);
    EXPECT_EQ(Pixels(capture.Acquire().Picture()), last.pixels);
    EXPECT_EQ(primary.duplicates, 4);

    // Lost while the frame's rectangles are read: the frame is given back,
    // the picture kept, and the duplication made again at the next frame.
    Frame lostMidway;
    lostMidway.image = Random();
    lostMidway.regions = {{0, 0, 4, 4}};
    lostMidway.lostAtRegions = true;
    duplication.frames.push_back(lostMidway);
    EXPECT_EQ(Pixels(capture.Acquire().Picture()), last.pixels);
    EXPECT_FALSE(duplication.held);
    const Image rebuilt = Random();
    Deliver(rebuilt, {{0, 0, 1, 1}});
    EXPECT_EQ(Pixels(capture.Acquire().Picture()), rebuilt.pixels);
    EXPECT_EQ(primary.duplicates, 5);
    EXPECT_EQ(duplication.wrongCalls, 0);
    EXPECT_EQ(duplication.callsAfterLoss, 0) << "a lost duplication was used again";
}

// The staging copy, Map and the mapped row pitch against the system's own
// Direct3D 11 (Wine's software renderer here): the duplication hands out
// textures made on the device the capture made.
class DuplicatingOnARealDevice : public Duplicating {
protected:
    void SetUp() override {
        std::string reason;
        if (!system.UseRealDirect3D11(reason)) {
            GTEST_SKIP() << "the system's Direct3D 11 cannot make a device here: " << reason;
        }
    }
};

// Wine maps the staging rows exactly 4 * width apart (244 bytes for 61
// pixels); rows padded past that are the recording doubles' (4 * width + 64).
TEST_F(DuplicatingOnARealDevice, PictureIsTheDesktopThroughRealCopiesAndMaps) {
    constexpr UINT w = 61, h = 37; // an odd size: no row or block alignment helps
    primary.desc.DesktopCoordinates = {0, 0, LONG(w), LONG(h)};
    DuplicationCapture capture(system.Entries());
    ASSERT_TRUE(capture.Create());
    ASSERT_NE(system.lastRealDevice, nullptr);
    ASSERT_EQ(duplication.realDevice, system.lastRealDevice);

    Image desktop = Random(w, h);
    Deliver(desktop);
    ASSERT_EQ(Pixels(capture.Acquire().Picture()), desktop.pixels) << "the full copy";

    for (int step = 0; step < 8; ++step) {
        Frame frame;
        RandomMove(desktop, frame);
        RandomRegion(desktop, frame);
        frame.image = desktop;
        duplication.frames.push_back(std::move(frame));
        ASSERT_EQ(Pixels(capture.Acquire().Picture()), desktop.pixels) << "frame " << step;
    }

    // A surface of another format is left out, never copied.
    Frame other;
    other.image = Random(w, h);
    other.format = DXGI_FORMAT_R10G10B10A2_UNORM;
    other.regions = {{0, 0, LONG(w), LONG(h)}};
    duplication.frames.push_back(other);
    EXPECT_EQ(Pixels(capture.Acquire().Picture()), desktop.pixels);
    EXPECT_EQ(capture.Counts().otherFormats, 1u);
    EXPECT_EQ(capture.Counts().failures, 0u);
    EXPECT_EQ(duplication.wrongCalls, 0);
}

class Refused : public Duplicating, public testing::WithParamInterface<HRESULT> {};

std::string RefusalName(const testing::TestParamInfo<HRESULT>& info) {
    const char* names[] = {"AccessDenied", "Unsupported", "NotCurrentlyAvailable"};
    return names[info.index];
}

INSTANTIATE_TEST_SUITE_P(SecureDesktopUnsupportedOrTooMany, Refused,
                         testing::Values(E_ACCESSDENIED, DXGI_ERROR_UNSUPPORTED,
                                         DXGI_ERROR_NOT_CURRENTLY_AVAILABLE),
                         RefusalName);

TEST_P(Refused, RefusedDuplicationIsRetriedWhenAskedOrAfterTheInterval) {
    primary.duplicateResults = {GetParam(), GetParam(), GetParam()};
    {
        DuplicationCapture capture(system.Entries());
        EXPECT_FALSE(capture.Create());
        EXPECT_TRUE(capture.MakesItselfLater());
        EXPECT_FALSE(capture.Acquire()); // no picture yet
        system.now += DuplicationCapture::kRetryMilliseconds - 1;
        EXPECT_FALSE(capture.Acquire());
        EXPECT_EQ(primary.duplicates, 1);

        static_cast<Orvex::DirectX::FrameCapture&>(capture).RequestRetry(); // a desktop switch
        EXPECT_FALSE(capture.Acquire());
        EXPECT_EQ(primary.duplicates, 2);
        system.now += DuplicationCapture::kRetryMilliseconds;
        EXPECT_FALSE(capture.Acquire());
        EXPECT_FALSE(capture.Acquire());
        EXPECT_EQ(primary.duplicates, 3);

        system.now += DuplicationCapture::kRetryMilliseconds;
        const Image desktop = Random();
        Deliver(desktop);
        EXPECT_EQ(Pixels(capture.Acquire().Picture()), desktop.pixels);
        EXPECT_EQ(primary.duplicates, 4);
        // An unsupported output sends the capture through every adapter
        // again, each on a device of its own.
        EXPECT_EQ(system.devicesMade, GetParam() == DXGI_ERROR_UNSUPPORTED ? 4 : 1);
    }
    ExpectAllReleased();
}

// A laptop with two graphics adapters: the display is driven by one, while
// the other may list it too and refuses to duplicate it with
// DXGI_ERROR_UNSUPPORTED; the device has to be made on the one that drives
// it. Every attached output at 0, 0 is tried, from build 17134 in the order
// of least power.
TEST_F(Duplicating, HybridLaptopsDuplicateOnTheAdapterThatDrivesTheDisplay) {
    struct Row {
        const char* name;
        DWORD build;
        bool factoryByPower;
        HRESULT discreteAnswer; // what the discrete adapter's output answers
        bool created;
        bool onIntegrated;
        int discreteTries;
        bool makesItselfLater;
    };
    const Row rows[] = {
        {"unsupported, then the integrated one", 16299, false, DXGI_ERROR_UNSUPPORTED, true, true,
         1, false},
        {"least power first", 17134, true, DXGI_ERROR_UNSUPPORTED, true, true, 0, false},
        {"before 17134 the system's order", 16299, true, DXGI_ERROR_UNSUPPORTED, true, true, 1,
         false},
        {"no factory by power", 19041, false, DXGI_ERROR_UNSUPPORTED, true, true, 1, false},
        {"access denied: no other is tried", 16299, false, E_ACCESSDENIED, false, false, 1, true},
        {"discrete duplicates", 16299, false, S_OK, true, false, 1, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Duplication discreteDuplication;
        Output listedByDiscrete(0, 0, kWidth, kHeight);
        listedByDiscrete.duplication =
            row.discreteAnswer == DXGI_ERROR_UNSUPPORTED ? nullptr : &discreteDuplication;
        if (FAILED(row.discreteAnswer) && row.discreteAnswer != DXGI_ERROR_UNSUPPORTED) {
            listedByDiscrete.duplicateResults = {row.discreteAnswer};
        }
        Adapter discrete;
        discrete.outputs = {&listedByDiscrete};
        primary.duplicates = 0;
        // The system lists the discrete adapter first, as the default one.
        system.factory.adapters = {&discrete, &adapter};
        FactoryByPower byPower;
        byPower.leastPowerFirst = {&adapter, &discrete};
        system.factory.byPower = row.factoryByPower ? &byPower : nullptr;
        system.build = row.build;
        {
            DuplicationCapture capture(system.Entries());
            EXPECT_EQ(capture.Create(), row.created);
            EXPECT_EQ(capture.MakesItselfLater(), row.makesItselfLater);
            EXPECT_EQ(listedByDiscrete.duplicates, row.discreteTries);
            if (row.created) {
                EXPECT_EQ(system.deviceAdapter,
                          static_cast<IDXGIAdapter*>(row.onIntegrated ? &adapter : &discrete));
                EXPECT_EQ(primary.duplicates, row.onIntegrated ? 1 : 0);
            }
            if (row.factoryByPower && row.build >= 17134) {
                ASSERT_FALSE(byPower.asked.empty());
                EXPECT_EQ(byPower.asked.front(), DXGI_GPU_PREFERENCE_MINIMUM_POWER);
            } else {
                EXPECT_TRUE(byPower.asked.empty());
            }
        }
        EXPECT_EQ(discrete.references, 1u);
        EXPECT_EQ(listedByDiscrete.references, 1u);
        EXPECT_EQ(discreteDuplication.references, 1u);
        EXPECT_EQ(byPower.references, 1u);
        system.factory.byPower = nullptr;
    }
    ExpectAllReleased();
}

// When every output refuses, the refusal is the one retried later: the next
// attempt walks the adapters again and takes the one that accepts by then.
TEST_F(Duplicating, EveryOutputRefusingIsARefusalForNowAndIsTriedAgain) {
    Output listedByDiscrete(0, 0, kWidth, kHeight); // never duplicates
    Adapter discrete;
    discrete.outputs = {&listedByDiscrete};
    system.factory.adapters = {&discrete, &adapter};
    primary.duplicateResults = {DXGI_ERROR_UNSUPPORTED};
    {
        DuplicationCapture capture(system.Entries());
        EXPECT_FALSE(capture.Create());
        EXPECT_TRUE(capture.MakesItselfLater());
        EXPECT_EQ(listedByDiscrete.duplicates, 1);
        EXPECT_EQ(primary.duplicates, 1);

        static_cast<Orvex::DirectX::FrameCapture&>(capture).RequestRetry();
        const Image desktop = Random();
        Deliver(desktop);
        EXPECT_EQ(Pixels(capture.Acquire().Picture()), desktop.pixels);
        EXPECT_EQ(listedByDiscrete.duplicates, 2);
        EXPECT_EQ(primary.duplicates, 2);
        EXPECT_EQ(system.deviceAdapter, static_cast<IDXGIAdapter*>(&adapter));
    }
    ExpectAllReleased();
    EXPECT_EQ(discrete.references, 1u);
}

enum class Removal { AtAcquire, AtMap };

class Removed : public Duplicating, public testing::WithParamInterface<Removal> {};

INSTANTIATE_TEST_SUITE_P(AtAcquireOrMap, Removed,
                         testing::Values(Removal::AtAcquire, Removal::AtMap), [](const auto& info) {
                             return std::string(info.param == Removal::AtAcquire ? "AtAcquire"
                                                                                 : "AtMap");
                         });

TEST_P(Removed, RemovedDeviceIsMadeAnewAtTheNextFrame) {
    {
        DuplicationCapture capture(system.Entries());
        ASSERT_TRUE(capture.Create());
        const Image before = Random();
        Deliver(before);
        ASSERT_TRUE(capture.Acquire());

        if (GetParam() == Removal::AtAcquire) {
            Fail(DXGI_ERROR_DEVICE_REMOVED);
        } else {
            system.context.mapResult = DXGI_ERROR_DEVICE_RESET;
            Deliver(Random(), {{0, 0, 4, 4}});
        }
        {
            CaptureLease lease = capture.Acquire();
            EXPECT_FALSE(lease.DesktopChanged());
            EXPECT_EQ(Pixels(lease.Picture()), before.pixels);
        }
        EXPECT_FALSE(duplication.held);
        // The old device and everything made on it is let go.
        EXPECT_EQ(system.device.references, 1u);
        EXPECT_EQ(system.context.references, 1u);
        EXPECT_EQ(system.device.staging.references, 1u);

        system.context.mapResult = S_OK;
        const Image after = Random();
        Deliver(after, {{0, 0, 1, 1}});
        CaptureLease lease = capture.Acquire();
        EXPECT_EQ(system.factoriesMade, 2);
        EXPECT_EQ(system.devicesMade, 2);
        EXPECT_EQ(primary.duplicates, 2);
        EXPECT_TRUE(lease.DesktopChanged());
        EXPECT_EQ(Pixels(lease.Picture()), after.pixels);
    }
    ExpectAllReleased();
}

// Duplication impossible for good: the capture does not wait for it.
enum class Missing { PrimaryOutput, Factory, Device, Dxgi12, Libraries };

class CreateFails : public Duplicating, public testing::WithParamInterface<Missing> {};

std::string MissingName(const testing::TestParamInfo<Missing>& info) {
    const char* names[] = {"PrimaryOutput", "Factory", "Device", "Dxgi12", "Libraries"};
    return names[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(EachStep, CreateFails,
                         testing::Values(Missing::PrimaryOutput, Missing::Factory, Missing::Device,
                                         Missing::Dxgi12, Missing::Libraries),
                         MissingName);
TEST_P(CreateFails, CreateAnswersFalseAndFramesGetNothing) {
    Output elsewhere(1920, 0, 800, 600);
    switch (GetParam()) {
    case Missing::PrimaryOutput:
        adapter.outputs = {&elsewhere};
        break;
    case Missing::Factory:
        system.factoryResult = E_FAIL;
        break;
    case Missing::Device:
        system.deviceResult = E_INVALIDARG;
        break;
    case Missing::Dxgi12:
        primary.dxgi12 = false;
        break;
    case Missing::Libraries:
        break;
    }
    {
        Orvex::DirectX::Dxgi::DuplicationSystem entries = system.Entries();
        if (GetParam() == Missing::Libraries) {
            entries.createFactory = nullptr; // as SystemDuplicationEntries without dxgi.dll
            entries.createDevice = nullptr;
        }
        DuplicationCapture capture(std::move(entries));
        EXPECT_FALSE(capture.Create());
        EXPECT_FALSE(capture.MakesItselfLater());
        Deliver(Random());
        EXPECT_FALSE(capture.Acquire());
        EXPECT_EQ(primary.duplicates, 0);
    }
    ExpectAllReleased();
    EXPECT_EQ(elsewhere.references, 1u);
}

TEST(SystemDuplication, RealLibrariesDuplicateTheWholePrimaryDisplay) {
    Orvex::DirectX::Dxgi::DuplicationSystem entries =
        Orvex::DirectX::Dxgi::SystemDuplicationEntries();
    ASSERT_NE(entries.createFactory, nullptr);
    ASSERT_NE(entries.createDevice, nullptr);
    DuplicationCapture capture(std::move(entries));
    if (!capture.Create()) {
        // Wine does not implement the duplication of an output; Windows 8
        // and later do. Nothing of the system's own duplication is seen here.
        EXPECT_FALSE(capture.Acquire());
        GTEST_SKIP() << "this system cannot duplicate the primary output (Create failed)";
    }
    for (int frame = 0; frame < 30; ++frame) {
        CaptureLease lease = capture.Acquire();
        if (lease && lease.Picture() != nullptr) {
            EXPECT_EQ(lease.Picture()->width, GetSystemMetrics(SM_CXSCREEN));
            EXPECT_EQ(lease.Picture()->height, GetSystemMetrics(SM_CYSCREEN));
            return;
        }
        Sleep(33);
    }
    ADD_FAILURE() << "no desktop image within a second";
}

} // namespace
