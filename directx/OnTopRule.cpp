/*
 * Decides from tick counts when a covered output may be raised, and otherwise how long to wait.
 * MayCoverOutput filters the events; Check then tests a running pause, the frame spacing and the
 * raises per second, in that order, and records a raise only when all three let it through.
 */
#include "directx/OnTopRule.h"

#include <algorithm>

namespace Orvex::DirectX {

bool MayCoverOutput(const WindowEventFacts& facts) {
    if (facts.aboutOutput) {
        return false;
    }
    switch (facts.event) {
    case WindowEvent::Shown:
    case WindowEvent::Reordered:
        return facts.windowObject && facts.topLevel;
    case WindowEvent::Foreground:
        return true;
    case WindowEvent::Other:
        break;
    }
    return false;
}

OnTopRule::OnTopRule(const OnTopLimits& limits) : limits(limits) {
    // A limit of 0 would never let a raise through, and one above the ring's size could never be
    // reached.
    this->limits.raisesPerSecond =
        std::clamp<std::uint32_t>(limits.raisesPerSecond, 1, kMaxRaisesKept);
    this->limits.firstPauseMilliseconds = std::max<std::uint32_t>(limits.firstPauseMilliseconds, 1);
    this->limits.longestPauseMilliseconds =
        std::max(limits.longestPauseMilliseconds, this->limits.firstPauseMilliseconds);
}

std::uint32_t OnTopRule::RaisesWithinSecond(std::uint32_t now) const {
    std::uint32_t count = 0;
    for (std::uint32_t i = 0; i < raiseCount; ++i) {
        if (now - raiseTimes[i] < 1000) {
            ++count;
        }
    }
    return count;
}

OnTopStep OnTopRule::Check(bool onTop, std::uint32_t now) {
    if (onTop) {
        return {};
    }
    if (pausing) {
        // Differences of wrapping ticks: the pause ends when its end is no
        // longer ahead.
        const std::uint32_t left = pauseEnd - now;
        // With a pause of 1000, 200 ms into it left is 800; 50 ms past its end left wraps to a
        // huge value above pauseLength, so the pause is over.
        if (left != 0 && left <= pauseLength) {
            return {false, left};
        }
        pausing = false;
    }
    if (raiseCount > 0) {
        const std::uint32_t last = raiseTimes[(nextSlot + kMaxRaisesKept - 1) % kMaxRaisesKept];
        const std::uint32_t since = now - last;
        if (since < limits.frameMilliseconds) {
            return {false, limits.frameMilliseconds - since};
        }
    }
    if (RaisesWithinSecond(now) >= limits.raisesPerSecond) {
        // A contest soon after the last pause: a longer one.
        const bool soonAgain = pausedBefore && now - pauseEnd < 2 * pauseLength + 1000;
        // With the default limits, repeated contests pause for 1000, 2000, 4000 and so on up to
        // 16000; after a pause of 1000, "soon" means less than 3000 ms from its end.
        pauseLength = soonAgain ? std::min(pauseLength * 2, limits.longestPauseMilliseconds)
                                : limits.firstPauseMilliseconds;
        pauseEnd = now + pauseLength;
        pausing = true;
        pausedBefore = true;
        // With no raises on record, the first covered check after the pause raises at once.
        raiseCount = 0;
        nextSlot = 0;
        return {false, pauseLength};
    }
    raiseTimes[nextSlot] = now;
    nextSlot = (nextSlot + 1) % kMaxRaisesKept;
    raiseCount = std::min(raiseCount + 1, kMaxRaisesKept);
    return {true, 0};
}

} // namespace Orvex::DirectX
