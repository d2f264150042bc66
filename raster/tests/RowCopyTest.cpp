#include "raster/RowCopy.h"

#include "raster/tests/SimdLevels.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

namespace Raster {
namespace {

// Rows of every length class (empty, below and above the string move's
// threshold, a 1920-pixel row plus a ragged tail) at aligned and unaligned
// places: exactly the row lands, nothing around it moves.
TEST(RowCopy, CopiesExactlyTheRowAtEveryLengthAndAlignment) {
    constexpr std::size_t kGuard = 64;
    for (const Detail::SimdLevel level : Testing::SimdLevels()) {
        const Testing::SimdPass pass(level);
        for (const std::size_t bytes : {0u, 1u, 63u, 255u, 256u, 257u, 4099u, 7683u}) {
            for (const std::size_t sourceOffset : {0u, 1u, 13u}) {
                for (const std::size_t destinationOffset : {0u, 3u, 32u}) {
                    SCOPED_TRACE(testing::Message() << bytes << " bytes, source +" << sourceOffset
                                                    << ", destination +" << destinationOffset);
                    std::vector<std::uint8_t> source(bytes + 2 * kGuard);
                    for (std::size_t i = 0; i < source.size(); ++i) {
                        source[i] = static_cast<std::uint8_t>(i * 7 + 1);
                    }
                    std::vector<std::uint8_t> destination(bytes + 2 * kGuard, 0xA5);
                    Detail::CopyRow(destination.data() + destinationOffset,
                                    source.data() + sourceOffset, bytes);
                    for (std::size_t i = 0; i < destination.size(); ++i) {
                        const bool inRow = i >= destinationOffset && i < destinationOffset + bytes;
                        const std::uint8_t expected =
                            inRow ? source[i - destinationOffset + sourceOffset] : 0xA5;
                        ASSERT_EQ(destination[i], expected) << "at byte " << i;
                    }
                }
            }
        }
    }
}

TEST(RowCopy, ScalarPassAndShortRowsNeverTakeTheStringMove) {
    {
        const Testing::SimdPass pass(Detail::SimdLevel::None);
        EXPECT_FALSE(Detail::CopiesRowByStringMove(7680));
    }
    EXPECT_FALSE(Detail::CopiesRowByStringMove(64));
}

} // namespace
} // namespace Raster
