/*
 * Checks the bevel colours in use, and two pixels DrawBevel writes with them, against what
 * GetSysColor reports. The colours are shared state that SetBevelColours changes for later
 * callers, so the second test ends by reinstalling the system ones.
 */
#include "raster/SystemBevelColours.h"

#include "raster/Stretch.h"
#include "raster/reference/TestBuffer.h"

#include <gtest/gtest.h>
#include <windows.h>

namespace Raster {
namespace {

// A COLORREF holds red in its lowest byte but the pixel word holds blue there, so expected pixels
// are reassembled: 0x00123456 would become 0x00563412.
void ExpectSystemColours() {
    const DWORD highlight = GetSysColor(COLOR_BTNHIGHLIGHT);
    const DWORD shadow = GetSysColor(COLOR_BTNSHADOW);
    EXPECT_EQ(BevelColours().highlight, highlight);
    EXPECT_EQ(BevelColours().shadow, shadow);
    Reference::TestBuffer buffer(32, 3, 2);
    ASSERT_TRUE(DrawBevel(*buffer));
    // Blue, green, red in memory, fourth byte zero.
    EXPECT_EQ(buffer.Pixel(0, 0), std::uint32_t(GetRValue(highlight)) << 16 |
                                      GetGValue(highlight) << 8 | GetBValue(highlight));
    EXPECT_EQ(buffer.Pixel(2, 1),
              std::uint32_t(GetRValue(shadow)) << 16 | GetGValue(shadow) << 8 | GetBValue(shadow));
}

TEST(SystemBevelColours, TheBevelStartsWithTheButtonColoursOfTheColourScheme) {
    ExpectSystemColours();
}

TEST(SystemBevelColours, FixedColoursReplaceThemUntilReinstalled) {
    SetBevelColours({0x00123456, 0x00654321});
    EXPECT_EQ(BevelColours().highlight, 0x00123456u);
    EXPECT_EQ(BevelColours().shadow, 0x00654321u);
    InstallSystemBevelColours();
    ExpectSystemColours();
}

} // namespace
} // namespace Raster
