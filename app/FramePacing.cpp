#include "app/FramePacing.h"

#include <algorithm>

namespace Dededid {

namespace {

// Enough frames to tell how long they take and how far apart refreshes are.
constexpr int kFewestSamples = 5;

// The sample at rank (0 the lowest) of the first count values.
template <std::size_t N>
std::int64_t Ranked(std::array<std::int64_t, N> values, int count, int rank) {
    const auto at = values.begin() + rank;
    std::nth_element(values.begin(), at, values.begin() + count);
    return *at;
}

} // namespace

void FramePacing::Samples::Add(std::int64_t value) {
    values[std::size_t(next)] = value;
    next = (next + 1) % kHistory;
    count = std::min(count + 1, kHistory);
}

std::int64_t FramePacing::Samples::Latest() const {
    return count == 0 ? 0 : values[std::size_t((next + kHistory - 1) % kHistory)];
}

std::int64_t FramePacing::Samples::Median() const {
    return count == 0 ? 0 : Ranked(values, count, (count - 1) / 2);
}

std::int64_t FramePacing::Samples::Tail() const {
    return count == 0 ? 0 : Ranked(values, count, std::max(count - 1 - kOutliers, 0));
}

void FramePacing::Composed(std::int64_t taken, std::int64_t handed) {
    composeTimes.Add(std::max<std::int64_t>(handed - taken, 0));
    lastHanded = handed;
    if (!AwaitsDisplay() && composeTimes.Median() + kMarginMicroseconds < intervals.Median() / 2) {
        intervals.Clear(); // quick again: the refreshes are learned anew
    }
}

void FramePacing::Shown(std::int64_t shown) {
    if (shown - lastHanded < kShortestWait) {
        chained = false;
        return;
    }
    // A refresh before the last one is a clock that went back: no interval.
    if (chained && shown > lastShown) {
        intervals.Add(shown - lastShown);
    }
    lastShown = shown;
    chained = true;
}

void FramePacing::Woke(std::int64_t planned, std::int64_t woke) {
    lateness.Add(std::max<std::int64_t>(woke - planned, 0));
}

std::int64_t FramePacing::Period() const {
    if (intervals.count < kFewestSamples) {
        return 0;
    }
    // The median: a frame that missed its refresh gives one interval of two.
    const std::int64_t period = intervals.Median();
    return period >= kShortestPeriod && period <= kLongestPeriod ? period : 0;
}

std::int64_t FramePacing::Budget() const {
    if (composeTimes.count < kFewestSamples) {
        return 0;
    }
    // The recent frames and wake-ups but the slowest few, and the frame just
    // composed (a busy machine often slows the next frame too). A frame that
    // misses its refresh costs a whole period; but one far slower than the
    // rest (the machine was busy) misses it however early it started, and
    // left in the budget it would start the next 64 frames as soon as the
    // last was shown, each a period older on the display. A wake-up is timed
    // only when a frame waited, so until a few were the timer is taken to
    // be on time: one far late among the first would otherwise stop the
    // waits, and with them its own renewal, for good.
    const std::int64_t late = lateness.count < kFewestSamples ? 0 : lateness.Tail();
    return std::max(composeTimes.Tail(), composeTimes.Latest()) + late + kMarginMicroseconds;
}

std::int64_t FramePacing::Delay(std::int64_t now) const {
    const std::int64_t period = Period();
    const std::int64_t budget = Budget();
    if (!chained || period == 0 || budget == 0 || budget >= period) {
        return 0;
    }
    return std::max<std::int64_t>(lastShown + period - budget - now, 0);
}

bool FramePacing::AwaitsDisplay() const {
    if (intervals.count < kFewestSamples || composeTimes.count < kFewestSamples) {
        return true; // learning
    }
    const std::int64_t shownEvery = intervals.Median();
    return shownEvery <= kLongestPeriod && composeTimes.Median() + kMarginMicroseconds < shownEvery;
}

} // namespace Dededid
