// The memory count of ReadProcessCounts is the commit charge of private
// memory: committed pages count before they are touched, reserved ones never,
// and released ones no longer. (A count of touched pages would make memory
// touched late in a run look like a leak, and hide a leak not yet touched.)
#include "tests/support/ProcessCounts.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

using GlimraDriver::CommittedPrivateBytes;
using GlimraDriver::ReadProcessCounts;

constexpr std::size_t kBlock = 16u << 20;
// Room for what the test program itself may allocate meanwhile.
constexpr std::uint64_t kSlack = 1u << 20;

TEST(ProcessCounts, PrivateBytesAreTheCommittedPrivateMemory) {
    const HANDLE self = GetCurrentProcess();
    const std::uint64_t before = ReadProcessCounts(self).privateBytes;
    ASSERT_GT(before, 0u);
    EXPECT_EQ(before, CommittedPrivateBytes(self));

    void* reserved = VirtualAlloc(nullptr, kBlock, MEM_RESERVE, PAGE_NOACCESS);
    ASSERT_NE(reserved, nullptr);
    EXPECT_LT(CommittedPrivateBytes(self), before + kSlack) << "reserved pages counted";

    auto* committed =
        static_cast<char*>(VirtualAlloc(reserved, kBlock, MEM_COMMIT, PAGE_READWRITE));
    ASSERT_EQ(committed, reserved);
    const std::uint64_t untouched = CommittedPrivateBytes(self);
    EXPECT_GE(untouched, before + kBlock) << "committed pages not counted until touched";
    EXPECT_LT(untouched, before + kBlock + kSlack);

    std::memset(committed, 1, kBlock);
    const std::uint64_t touched = CommittedPrivateBytes(self);
    EXPECT_GE(touched + kSlack, untouched) << "touching changed the count";
    EXPECT_LE(touched, untouched + kSlack) << "touching changed the count";

    ASSERT_TRUE(VirtualFree(reserved, 0, MEM_RELEASE));
    EXPECT_LT(CommittedPrivateBytes(self), before + kSlack) << "released pages still counted";
}

} // namespace
