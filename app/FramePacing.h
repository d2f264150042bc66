#pragma once
// When the render thread takes its next pointer report. A frame whose picture
// reaches the display at a refresh of its own was best composed as late as
// is safe before that refresh, with the newest pointer position: the pacing
// learns the refresh's period and phase from when the output's waits for the
// display ended, and how long frames take from their report to the output,
// and answers how long the next frame should wait before it takes its report.
// It never delays a frame while the refresh is unknown, while frames are too
// slow to gain anything, or after a turn that showed nothing (at rest the
// thread waits for news as ever, and a move that ends the rest is drawn at
// once). Portable code; times are microseconds of one steady clock.

#include <array>
#include <cstdint>

namespace Dededid {

class FramePacing {
public:
    // Kept between a frame's planned hand-over and the refresh.
    static constexpr std::int64_t kMarginMicroseconds = 2000;
    // Periods outside these are not taken for a display's refresh (up to
    // 250 Hz, down to 40 Hz): frames shown further apart are too slow to
    // gain anything, and waiting for the display would cost them more.
    static constexpr std::int64_t kShortestPeriod = 4000;
    static constexpr std::int64_t kLongestPeriod = 25000;
    // A wait for the display shorter than this did not wait for a refresh.
    static constexpr std::int64_t kShortestWait = 250;

    // A frame took its pointer report at taken and gave its picture to the
    // output at handed.
    void Composed(std::int64_t taken, std::int64_t handed);
    // The output's wait for that picture ended at shown, at the display's
    // refresh that shows it. A wait that ended at once tells no refresh (an
    // output whose wait returns without waiting), and counts as Unknown.
    void Shown(std::int64_t shown);
    // The turn showed no picture at a known refresh (it rested, the output
    // dropped the frame or cannot tell when it is shown): the next frame
    // takes its report at once.
    void Unknown() { chained = false; }
    // A frame that waited until planned took its report at woke: the
    // system's timer may wake late and the report takes time to read, and
    // both count as part of the frame's time.
    void Woke(std::int64_t planned, std::int64_t woke);

    // How long from now the next frame waits before it takes its report.
    std::int64_t Delay(std::int64_t now) const;
    // Whether frames should wait for the display after presenting: not while
    // they are known to take about a refresh period or longer (then waiting
    // would only cost frames). Once frames take less than half the interval
    // they were last shown at, the refreshes are learned anew.
    bool AwaitsDisplay() const;
    // The refresh period learned so far; 0 while unknown.
    std::int64_t Period() const;

private:
    // The last kHistory samples of one quantity.
    static constexpr int kHistory = 64;
    // The slowest samples the budget leaves out: one or two frames or
    // wake-ups in 64 that a busy machine held up would otherwise set it for
    // all 64.
    static constexpr int kOutliers = 2;
    struct Samples {
        std::array<std::int64_t, kHistory> values{};
        int count = 0; // samples held, up to kHistory
        int next = 0;
        void Add(std::int64_t value);
        std::int64_t Latest() const;
        std::int64_t Median() const;
        // The highest sample once the kOutliers highest are left out (the
        // lowest while no more are held; 0 while none is).
        std::int64_t Tail() const;
        void Clear() { count = next = 0; }
    };
    // From the report to the display: the frames' time, the timer's
    // lateness and the margin. 0 while too few frames were seen.
    std::int64_t Budget() const;

    Samples composeTimes;
    Samples lateness;
    Samples intervals; // between refreshes that showed frames one after another
    std::int64_t lastHanded = 0;
    std::int64_t lastShown = 0;
    bool chained = false; // the last turn's picture was shown at lastShown
};

} // namespace Dededid
