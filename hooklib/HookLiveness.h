#pragma once
// Whether the system has removed the low-level hooks. From Windows 7 on a
// low-level hook that once kept input waiting longer than the system allows
// is removed without notice; the only sign is input that no hook was called
// for. Portable code: the times are tick counts in milliseconds
// (GetTickCount, GetLastInputInfo), which wrap after 49.7 days.

#include <cstdint>

namespace Pellomarck {

// Input this old that reached no hook was not waiting for one any more: the
// system lets no low-level hook keep input waiting for longer.
inline constexpr std::uint32_t kMissedInputMilliseconds = 1000;
// The time of input and the time a hook reads need not come from one
// reading of the clock (under Wine the input's was seen a tick later):
// input this close after a hook call counts as seen by it.
inline constexpr std::uint32_t kClockSlackMilliseconds = 100;
// Hooks are installed again at most this often.
inline constexpr std::uint32_t kRenewalSpacingMilliseconds = 5000;

struct HookWatch {
    std::uint32_t lastHookCall = 0; // when a low-level hook was last called (or installed)
    std::uint32_t lastRenewal = 0;
    bool renewed = false; // lastRenewal means something
};

// True when input arrived after the last hook call (by more than
// kClockSlackMilliseconds), at least
// kMissedInputMilliseconds before now, and no renewal came within
// kRenewalSpacingMilliseconds.
bool HooksLookRemoved(const HookWatch& watch, std::uint32_t lastInput, std::uint32_t now);

} // namespace Pellomarck
