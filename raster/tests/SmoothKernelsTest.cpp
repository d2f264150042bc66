#include "raster/EnlargeArithmetic.h"
#include "raster/EnlargeSmooth.h"
#include "raster/tests/SimdLevels.h"

#include <gtest/gtest.h>
#include <vector>

namespace Raster::Detail {
namespace {

// Every pair of bytes at every weight, a row alone and with a next row at
// the weight 128 - w: the multiplying blends and the averages that stand for
// them at weights 32, 64 and 96 must give Blend() exactly.
TEST(SmoothKernels, RowBlendsEqualBlendForEveryPairOfBytesAndWeight) {
    std::vector<std::uint8_t> a(65536);
    std::vector<std::uint8_t> b(65536);
    for (std::size_t i = 0; i < a.size(); ++i) {
        a[i] = static_cast<std::uint8_t>(i);
        b[i] = static_cast<std::uint8_t>(i >> 8);
    }
    const auto wrongBytes = [&](const std::vector<std::uint8_t>& out, std::uint32_t weight) {
        std::size_t wrong = 0;
        for (std::size_t i = 0; i < a.size(); ++i) {
            wrong += out[i] != Blend(a[i], b[i], weight);
        }
        return wrong;
    };
    for (const SimdLevel level : Testing::SimdLevels()) {
        if (level == SimdLevel::None) {
            continue;
        }
        SCOPED_TRACE(Testing::SimdName(level));
        const auto blendRows = level == SimdLevel::Avx2 ? BlendRowsAvx2 : BlendRowsSse2;
        std::vector<std::uint8_t> out(a.size());
        std::vector<std::uint8_t> next(a.size());
        for (std::uint32_t weight = 1; weight < 128; ++weight) {
            ASSERT_EQ(blendRows(a.data(), b.data(), a.size(), out.data(), weight, nullptr, 0),
                      a.size());
            EXPECT_EQ(wrongBytes(out, weight), 0u) << "weight " << weight << " alone";
            ASSERT_EQ(blendRows(a.data(), b.data(), a.size(), out.data(), weight, next.data(),
                                128 - weight),
                      a.size());
            EXPECT_EQ(wrongBytes(out, weight), 0u) << "weight " << weight << " in a pair";
            EXPECT_EQ(wrongBytes(next, 128 - weight), 0u) << "weight " << 128 - weight << " next";
        }
    }
}

TEST(SmoothKernels, CentrePositionsInTurnEqualEachWorkedOutAlone) {
    struct Lengths {
        std::uint32_t source, destination;
    };
    const Lengths cases[] = {{960, 1920}, {53, 1920}, {1, 71},        {75, 151},
                             {13, 14},    {7, 3},     {65535, 65535}, {3, 65535}};
    for (const Lengths& lengths : cases) {
        CentrePositions positions(lengths.source, lengths.destination);
        for (std::uint32_t j = 0; j < lengths.destination; ++j) {
            ASSERT_EQ(positions.Next(), CentrePosition(j, lengths.source, lengths.destination))
                << lengths.source << " into " << lengths.destination << " at " << j;
        }
    }
}

} // namespace
} // namespace Raster::Detail
