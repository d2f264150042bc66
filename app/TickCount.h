#pragma once
// A 64-bit millisecond count made from the 32-bit one that every Windows
// has, for systems whose kernel has no GetTickCount64. Portable code.

#include <cstdint>

namespace Dededid {

// The 64-bit count at the 32-bit reading now, given the last 64-bit count
// answered: a reading below the last one's low half means the 32-bit count
// went round (every 49.7 days) since.
constexpr std::uint64_t ExtendTickCount(std::uint64_t last, std::uint32_t now) {
    const std::uint64_t round = last & ~std::uint64_t{0xFFFFFFFFu};
    const auto lastLow = static_cast<std::uint32_t>(last);
    return (now < lastLow ? round + (std::uint64_t{1} << 32) : round) | now;
}

} // namespace Dededid
