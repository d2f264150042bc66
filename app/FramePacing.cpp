#include "app/FramePacing.h"

#include <algorithm>

namespace Dededid {

namespace {

// Enough frames to tell how long they take and how far apart refreshes are.
constexpr int kFewestSamples = 5;

} // namespace

void FramePacing::Samples::Add(std::int64_t value) {
    values[std::size_t(next)] = value;
    next = (next + 1) % kHistory;
    count = std::min(count + 1, kHistory);
}

std::int64_t FramePacing::Samples::Percentile(int percent) const {
    if (count == 0) {
        return 0;
    }
    // The sample below which percent of them lie.
    std::array<std::int64_t, kHistory> sorted = values;
    const auto at = sorted.begin() + (count * percent + 99) / 100 - 1;
    std::nth_element(sorted.begin(), at, sorted.begin() + count);
    return *at;
}

void FramePacing::Composed(std::int64_t taken, std::int64_t handed) {
    composeTimes.Add(std::max<std::int64_t>(handed - taken, 0));
    lastHanded = handed;
    if (!AwaitsDisplay() &&
        composeTimes.Percentile(50) + kMarginMicroseconds < intervals.Percentile(50) / 2) {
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
    const std::int64_t period = intervals.Percentile(50);
    return period >= kShortestPeriod && period <= kLongestPeriod ? period : 0;
}

std::int64_t FramePacing::Budget() const {
    if (composeTimes.count < kFewestSamples) {
        return 0;
    }
    // Nine in ten recent frames and wake-ups: a frame that misses its refresh
    // costs a whole period, and one that is far slower than the rest (the
    // machine was busy) misses it however early it started.
    return composeTimes.Percentile(kBudgetPercentile) + lateness.Percentile(kBudgetPercentile) +
           kMarginMicroseconds;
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
    const std::int64_t shownEvery = intervals.Percentile(50);
    return shownEvery <= kLongestPeriod &&
           composeTimes.Percentile(50) + kMarginMicroseconds < shownEvery;
}

} // namespace Dededid
