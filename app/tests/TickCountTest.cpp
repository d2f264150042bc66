#include "app/TickCount.h"

#include <gtest/gtest.h>

namespace {

struct TickCase {
    std::uint64_t last;
    std::uint32_t now;
    std::uint64_t expected;
};

TEST(ExtendTickCount, CountsOnAcrossEachRoundOfTheShortCount) {
    const TickCase cases[] = {
        {0, 0, 0},                                 // the first reading
        {0, 1234, 1234},                           // before the first round
        {1000, 1000, 1000},                        // the same millisecond
        {0xFFFFFFF0u, 0xFFFFFFFFu, 0xFFFFFFFFu},   // the last of the first round
        {0xFFFFFFF0u, 0x10u, 0x100000010u},        // gone round
        {0x1FFFFFFFFu, 0, 0x200000000u},           // gone round a second time
        {0x300000005u, 0x7u, 0x300000007u},        // later in the fourth round
        {0x300000005u, 0x80000000u, 0x380000000u}, // half a round later
    };
    for (const TickCase& c : cases) {
        EXPECT_EQ(Dededid::ExtendTickCount(c.last, c.now), c.expected)
            << std::hex << c.last << " then " << c.now;
    }
}

} // namespace
