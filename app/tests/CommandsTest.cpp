/*
 * Checks the tables and arithmetic behind the control window: stepping through a list, the texts
 * and values of its items, the help text, the placing of the controls, and the lens made for a
 * mode. The expected texts are written out here in mode order, so a reordered mode shows up both
 * in the item list and in the lens names. The tests share no state and can run in any order.
 */
#include "app/Commands.h"

#include <cwchar>
#include <gtest/gtest.h>

namespace Dededid {
namespace {

TEST(StepItem, CyclesBothWays) {
    struct Case {
        int current;
        int count;
        int delta;
        int result;
    };
    // The list wraps at both ends. A current item outside it lands inside again: 9 of 6 by -1
    // gives 8, which is past the end and so becomes 0, where a remainder would give 2.
    const Case cases[] = {
        {0, 6, +1, 1}, {4, 6, +1, 5},  {5, 6, +1, 0},  {0, 6, -1, 5}, {3, 6, -1, 2},
        {6, 7, +1, 0}, {-1, 7, +1, 0}, {-1, 6, -1, 5}, {9, 6, -1, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StepItem(c.current, c.count, c.delta), c.result)
            << c.current << " of " << c.count << " by " << c.delta;
    }
    // Six steps lead back to the start because there are six modes; a seventh would need a seventh
    // step here.
    int mode = kFullscreen;
    for (int i = 0; i < 6; ++i) {
        mode = StepItem(mode, kLensModeCount, +1);
    }
    EXPECT_EQ(mode, kFullscreen);
}

TEST(Lists, ItemsAndValues) {
    const wchar_t* modes[] = {L"Fullscreen", L"Window",     L"Strip",
                              L"Vertical",   L"Horizontal", L"None"};
    for (int i = 0; i < kLensModeCount; ++i) {
        EXPECT_STREQ(kLensModeItems[i].text, modes[i]);
    }
    EXPECT_STREQ(kCursorColourItems[6].text, L"Black");
    EXPECT_EQ(kCursorColourItems[6].value, 0u);
    EXPECT_STREQ(kCursorColourItems[7].text, L"White");
    EXPECT_STREQ(kTintItems[6].text, L"White");
    // The tint lists are the cursor list without "Black".
    for (int i = 0, j = 0; i < 8; ++i) {
        // Skipping "Black" makes j lag by one from here on: cursor item 7 is compared with tint
        // item 6.
        if (i == 6) {
            continue;
        }
        EXPECT_STREQ(kTintItems[j].text, kCursorColourItems[i].text);
        EXPECT_EQ(kTintItems[j].value, kCursorColourItems[i].value);
        ++j;
    }
    EXPECT_EQ(kTintItems[0].value, Raster::kNoEffect);
    EXPECT_EQ(kTintItems[1].value, Raster::kInvert);
    EXPECT_EQ(kTintItems[2].value, 0x000000FFu);
}

TEST(HelpText, FourLines) {
    const wchar_t* text = kHelpText;
    // Breaks separate lines, so three of them make four lines; one at the very end would count as
    // a fifth.
    int lines = 1;
    for (const wchar_t* p = text; *p != 0; ++p) {
        lines += *p == L'\n';
    }
    EXPECT_EQ(lines, 4);
    EXPECT_NE(std::wcsstr(text, L"Glimra Key=` (Below the ESC key)\n"), nullptr);
    EXPECT_NE(std::wcsstr(text, L"Glimra+End : Smoothing"), nullptr);
    EXPECT_EQ(std::wcsncmp(text, L"Keyboard Shortcuts\n", 19), 0);
}

TEST(Layout, ColumnsAndRows) {
    EXPECT_EQ(ColumnWidth(494), 98);
    // Only the low 16 bits of the width count: 65546 becomes 10, and a fifth of that is 2.
    EXPECT_EQ(ColumnWidth(65536 + 10), 2);
    // With rows of 21, labels take 0 to 21, a gap of 2 follows, lists take 23 to 44 and the help
    // text the rest.
    const ControlLayout layout = LayOutControls(494, 116, 21);
    for (int i = 0; i < kListColumns; ++i) {
        EXPECT_EQ(layout.labels[i].left, i * 98);
        EXPECT_EQ(layout.labels[i].right, (i + 1) * 98);
        EXPECT_EQ(layout.labels[i].top, 0);
        EXPECT_EQ(layout.labels[i].bottom, 21);
        EXPECT_EQ(layout.lists[i].left, i * 98);
        EXPECT_EQ(layout.lists[i].top, 23);
        EXPECT_EQ(layout.lists[i].bottom, 44);
    }
    EXPECT_EQ(layout.lists[4].right, 490); // four pixels at the right stay empty
    EXPECT_EQ(layout.help.left, 0);
    EXPECT_EQ(layout.help.top, 44);
    EXPECT_EQ(layout.help.right, 494);
    EXPECT_EQ(layout.help.bottom, 116);
}

} // namespace
} // namespace Dededid

#include "app/LensFactory.h"

namespace Dededid {
namespace {

TEST(CreateLens, OneLensPerMode) {
    const wchar_t* names[kLensModeCount] = {L"Fullscreen", L"Window",   L"Strip",
                                            L"VertSplit",  L"HozSplit", L"Null"};
    for (int mode = 0; mode < kLensModeCount; ++mode) {
        const LensPtr lens = CreateLens(mode);
        // Stops the test on an empty pointer, which the next lines would dereference.
        ASSERT_TRUE(lens) << mode;
        EXPECT_NE(std::wcsstr(lens->Name(), names[mode]), nullptr) << mode;
        // Only the full-screen lens covers the whole frame.
        EXPECT_EQ(lens->ShowsBackground(), mode != kFullscreen) << mode;
    }
    EXPECT_FALSE(CreateLens(-1));
    EXPECT_FALSE(CreateLens(kLensModeCount));
}

} // namespace
} // namespace Dededid
