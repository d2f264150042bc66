// Frames while the focus slot is followed and the poll cannot wait for it:
// a frame waits for news in slices and ends its wait as soon as the slot has
// a record it has not seen. The library's poll is a double that never has
// news. And the slot's news event, on which the application's poll waits.
#include "app/FocusSlot.h"
#include "app/RenderThread.h"

#include <atomic>
#include <gtest/gtest.h>
#include <vector>
#include <windows.h>

namespace Dededid {
namespace {

class RecordingLens : public Lens::_Base {
public:
    bool Render(Raster::PixelBuffer&, int x, int y) override {
        focusX = x;
        focusY = y;
        return true;
    }
    const wchar_t* Name() const override { return L"Recording"; }
    bool ShowsBackground() const override { return true; }

    std::atomic<int> focusX{-1};
    std::atomic<int> focusY{-1};
};

class SlicedPoll;

// Each lease a changed desktop, as Direct3D 9 reads it, at its pace.
struct SlicedPollCapture : Orvex::DirectX::FrameCapture {
    explicit SlicedPollCapture(SlicedPoll& test) : test(test) {}
    bool Create() override { return true; }
    Orvex::DirectX::CaptureLease Acquire() override;
    unsigned PollMilliseconds() const override { return 100; }
    Raster::PixelBuffer* LeasePicture() override;
    void EndLease() override;

    SlicedPoll& test;
};

class SlicedPoll : public ::testing::Test, public RenderThreadOwner {
    friend struct SlicedPollCapture;

protected:
    void SetUp() override {
        ASSERT_TRUE(Raster::Allocate(screen, 32, 8, 8, true));
        gate.Open();
    }
    void TearDown() override {
        frames.Stop();
        Raster::Release(screen);
        CloseHandle(twoFrames);
    }

    // RenderThreadOwner
    FrameGate& Gate() override { return gate; }
    bool HasCursorPoll() const override { return true; }
    const Pellomarck::CursorReport* PollCursor(DWORD milliseconds) override {
        askedFor.push_back(milliseconds);
        ++pollsThisFrame;
        Sleep(milliseconds);
        if (askedFor.size() == kNewsAtPoll) {
            news.store(true);
        }
        return &quiet;
    }
    DWORD PollMilliseconds() const override { return capture.PollMilliseconds(); }
    Orvex::DirectX::CaptureLease CaptureScreen() override { return capture.Acquire(); }
    bool PresentFrame(const Raster::PixelBuffer&) override { return true; }
    Lens::_Base* CurrentLens() const override { return const_cast<RecordingLens*>(&lens); }
    const Lens::LensSettings& Settings() const override { return settings; }
    const FocusBounds& Bounds() const override { return bounds; }
    Raster::ColourEffect CursorColour() const override { return Raster::kNoEffect; }
    bool FollowsFocus() const override { return true; }
    bool ReadFocusNews(Focus::FocusNews& out) const override {
        if (!news.load()) {
            return false;
        }
        static int window;
        out =
            Focus::FocusNews{1, Pellomarck::FocusWindow, &window, {300, 200}, Focus::FocusStamp()};
        return true;
    }

    // The first frame polls ten times; the news comes with the third poll
    // of the second frame.
    static constexpr std::size_t kNewsAtPoll = 13;

    FrameGate gate;
    HANDLE twoFrames = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    Pellomarck::CursorReport quiet{};
    Raster::PixelBuffer screen{};
    FocusBounds bounds{0, 0, 1280, 1024};
    RecordingLens lens;
    Lens::LensSettings settings;
    SlicedPollCapture capture{*this};
    std::atomic<bool> news{false};
    // Written by the render thread only, read once it is parked.
    std::vector<DWORD> askedFor;
    int pollsThisFrame = 0;
    std::vector<int> pollsPerFrame;
    RenderThread frames;
};

Orvex::DirectX::CaptureLease SlicedPollCapture::Acquire() {
    test.pollsPerFrame.push_back(test.pollsThisFrame);
    test.pollsThisFrame = 0;
    return Orvex::DirectX::CaptureLease(*this, true);
}

Raster::PixelBuffer* SlicedPollCapture::LeasePicture() {
    return &test.screen;
}

void SlicedPollCapture::EndLease() {
    if (test.pollsPerFrame.size() == 2) {
        test.gate.Close(); // no third frame
        SetEvent(test.twoFrames);
    }
}

TEST_F(SlicedPoll, QuietFrameWaitsTheWholePollAndSlotNewsEndsTheWait) {
    ASSERT_TRUE(frames.Start(*this, 0));
    ASSERT_EQ(WaitForSingleObject(twoFrames, 30000), WAIT_OBJECT_0);
    frames.Stop();
    ASSERT_EQ(pollsPerFrame.size(), 2u);
    EXPECT_EQ(pollsPerFrame[0], 10);
    EXPECT_EQ(pollsPerFrame[1], 3);
    for (DWORD milliseconds : askedFor) {
        EXPECT_EQ(milliseconds, RenderThread::kFocusSliceMilliseconds);
    }
    EXPECT_EQ(lens.focusX.load(), 300);
    EXPECT_EQ(lens.focusY.load(), 200);
}

// The slot's news event: one signal for any number of records taken since
// the last wait, none for a record older than the one it holds.
TEST(FocusSlotNews, EveryRecordTakenSignalsTheEventAndAnOlderOneDoesNot) {
    Focus::FocusSlot slot;
    const HANDLE news = slot.NewsEvent();
    ASSERT_NE(news, nullptr);
    EXPECT_EQ(WaitForSingleObject(news, 0), WAIT_TIMEOUT);
    slot.Publish(Pellomarck::Caret, nullptr, {10, 20}, 200);
    slot.Publish(Pellomarck::Caret, nullptr, {30, 40}, 300);
    EXPECT_EQ(WaitForSingleObject(news, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(news, 0), WAIT_TIMEOUT) << "auto-reset: one wait takes it";
    slot.Publish(Pellomarck::Caret, nullptr, {50, 60}, 100);
    EXPECT_EQ(WaitForSingleObject(news, 0), WAIT_TIMEOUT);
    Focus::FocusNews record;
    ASSERT_TRUE(slot.TryRead(record));
    EXPECT_EQ(record.point.x, 30);
}

} // namespace
} // namespace Dededid
