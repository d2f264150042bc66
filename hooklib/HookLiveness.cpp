#include "hooklib/HookLiveness.h"

namespace Pellomarck {

namespace {

// later - earlier across a wrap of the tick count; negative when "later" is
// in fact the earlier one.
std::int32_t Since(std::uint32_t earlier, std::uint32_t later) {
    return static_cast<std::int32_t>(later - earlier);
}

} // namespace

bool HooksLookRemoved(const HookWatch& watch, std::uint32_t lastInput, std::uint32_t now) {
    if (Since(watch.lastHookCall, lastInput) <=
        static_cast<std::int32_t>(kClockSlackMilliseconds)) {
        return false; // every input so far reached a hook
    }
    if (Since(lastInput, now) < static_cast<std::int32_t>(kMissedInputMilliseconds)) {
        return false; // a live hook may still be called for it
    }
    return !watch.renewed ||
           Since(watch.lastRenewal, now) >= static_cast<std::int32_t>(kRenewalSpacingMilliseconds);
}

} // namespace Pellomarck
