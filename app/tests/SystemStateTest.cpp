#include "app/ColourDepth.h"
#include "app/CrashGuard.h"
#include "app/ScreenSaver.h"
#include "app/SystemCursors.h"

#include <gtest/gtest.h>
#include <vector>
#include <windows.h>

namespace Dededid {
namespace {

// Keeps the user's flag across a test.
class ScreenSaverTest : public ::testing::Test {
protected:
    void SetUp() override { original = ScreenSaverActive(); }
    void TearDown() override { SetScreenSaverActive(original); }
    bool original = true;
};

TEST_F(ScreenSaverTest, FlagIsWrittenBack) {
    for (bool active : {false, true, false}) {
        SetScreenSaverActive(active);
        EXPECT_EQ(ScreenSaverActive(), active);
    }
}

// Runs after the guard (it was the filter before it) and reports the flag
// the crashing process sees. Wine keeps a flag set without profile update per
// process, so the flag is read back inside the crashing process.
LONG WINAPI ReportScreenSaverFlag(EXCEPTION_POINTERS*) {
    ExitProcess(ScreenSaverActive() ? 71 : 70);
    return EXCEPTION_EXECUTE_HANDLER;
}

void CrashWithGuard(bool recorded, bool removeGuard) {
    SetUnhandledExceptionFilter(ReportScreenSaverFlag);
    InstallCrashGuard();
    HideSystemCursors(GetModuleHandleW(nullptr));
    RecordScreenSaverFlag(recorded);
    if (removeGuard) {
        RemoveCrashGuard();
    }
    SetScreenSaverActive(!recorded);
    *static_cast<volatile int*>(nullptr) = 1;
}

TEST_F(ScreenSaverTest, CrashWritesTheRecordedFlagBack) {
    EXPECT_EXIT(CrashWithGuard(true, false), ::testing::ExitedWithCode(71), "");
    EXPECT_EXIT(CrashWithGuard(false, false), ::testing::ExitedWithCode(70), "");
}

TEST_F(ScreenSaverTest, RemovedGuardLeavesTheFlagAlone) {
    EXPECT_EXIT(CrashWithGuard(true, true), ::testing::ExitedWithCode(70), "");
}

TEST_F(ScreenSaverTest, UnhandledCrashEndsWithItsCode) {
    EXPECT_EXIT(
        {
            SetUnhandledExceptionFilter(nullptr);
            InstallCrashGuard();
            RaiseException(0xE0474C4Du, EXCEPTION_NONCONTINUABLE, 0, nullptr);
        },
        ::testing::ExitedWithCode(int(0xE0474C4Du)), "");
}

SIZE CursorSize(LPCWSTR id) {
    ICONINFO info{};
    SIZE size{0, 0};
    if (!GetIconInfo(LoadCursorW(nullptr, id), &info)) {
        return size;
    }
    BITMAP mask{};
    GetObjectW(info.hbmMask, sizeof(mask), &mask);
    size = {mask.bmWidth, info.hbmColor != nullptr ? mask.bmHeight : mask.bmHeight / 2};
    DeleteObject(info.hbmMask);
    if (info.hbmColor != nullptr) {
        DeleteObject(info.hbmColor);
    }
    return size;
}

// What the system was handed in place of its cursors. The system would own
// the cursors it takes; here the test destroys them.
struct CursorRecord {
    HCURSOR cursor;
    DWORD id;
    bool readable; // GetIconInfo answered while the cursor was handed over
    POINT hotSpot;
    SIZE size;
    bool andSet; // the pixel's AND bit
    bool xorSet; // the pixel's XOR bit
};
std::vector<CursorRecord> handedOver;
constexpr DWORD kRefusedId = 32513; // OCR_IBEAM: the system refuses this one

BOOL WINAPI RecordReplacement(HCURSOR cursor, DWORD id) {
    CursorRecord record{cursor, id, false, {-1, -1}, {0, 0}, false, true};
    ICONINFO info{};
    if (GetIconInfo(cursor, &info)) {
        record.readable = true;
        record.hotSpot = {LONG(info.xHotspot), LONG(info.yHotspot)};
        BITMAP mask{};
        GetObjectW(info.hbmMask, sizeof(mask), &mask);
        // A monochrome cursor: the AND rows above the XOR rows, each row
        // word-aligned.
        record.size = {mask.bmWidth, mask.bmHeight / 2};
        BYTE bits[8] = {};
        if (info.hbmColor == nullptr && mask.bmHeight == 2 &&
            GetBitmapBits(info.hbmMask, sizeof(bits), bits) >= 4) {
            record.andSet = (bits[0] & 0x80) != 0;
            record.xorSet = (bits[2] & 0x80) != 0;
        }
        DeleteObject(info.hbmMask);
        if (info.hbmColor != nullptr) {
            DeleteObject(info.hbmColor);
        }
    }
    handedOver.push_back(record);
    return id != kRefusedId;
}

TEST(SystemCursors, EachCursorIsReplacedByItsOwnInvisibleCursorInOrder) {
    handedOver.clear();
    const CursorReplaceFunction original = SetCursorReplaceFunction(&RecordReplacement);
    HideSystemCursors(GetModuleHandleW(nullptr));
    EXPECT_EQ(SetCursorReplaceFunction(original), &RecordReplacement);

    const DWORD order[13] = {32650, 32512, 32515, 32513, 32649, 32648, 32646,
                             32643, 32645, 32642, 32644, 32516, 32514};
    ASSERT_EQ(handedOver.size(), 13u);
    for (int i = 0; i < 13; ++i) {
        const CursorRecord& record = handedOver[i];
        EXPECT_EQ(record.id, order[i]) << i;
        ASSERT_TRUE(record.readable) << i;
        EXPECT_EQ(record.hotSpot.x, 1) << i;
        EXPECT_EQ(record.hotSpot.y, 1) << i;
        EXPECT_EQ(record.size.cx, 1) << i;
        EXPECT_EQ(record.size.cy, 1) << i;
        // AND set and XOR clear: the pixel leaves the screen as it is.
        EXPECT_TRUE(record.andSet) << i;
        EXPECT_FALSE(record.xorSet) << i;
        for (int j = 0; j < i; ++j) {
            EXPECT_NE(record.cursor, handedOver[j].cursor) << i << " reuses " << j;
        }
    }
    for (const CursorRecord& record : handedOver) {
        ICONINFO info{};
        const bool alive = GetIconInfo(record.cursor, &info) != FALSE;
        if (alive) {
            DeleteObject(info.hbmMask);
            DestroyCursor(record.cursor);
        }
        // The refused cursor was destroyed again by the program.
        EXPECT_EQ(alive, record.id != kRefusedId) << record.id;
    }
}

TEST(SystemCursors, RestoredSchemeGivesTheArrowBack) {
    HideSystemCursors(GetModuleHandleW(nullptr));
    RestoreSystemCursors();
    const SIZE restored = CursorSize(IDC_ARROW);
    EXPECT_GT(restored.cx, 1);
    EXPECT_GT(restored.cy, 1);
}

// Takes each cursor over as SetSystemCursor does, counting them.
LONG takenCursors = 0;
BOOL WINAPI TakeCursor(HCURSOR cursor, DWORD) {
    ++takenCursors;
    DestroyCursor(cursor);
    return TRUE;
}

TEST(SystemCursors, SavedCopiesCanBePutBackAgainAndAgain) {
    SavedSystemCursors saved;
    ASSERT_TRUE(saved.Save());
    const CursorReplaceFunction previous = SetCursorReplaceFunction(&TakeCursor);
    takenCursors = 0;
    saved.PutBack();
    saved.PutBack();
    SetCursorReplaceFunction(previous);
    EXPECT_EQ(takenCursors, 26);
    // The system destroyed what it was handed, never the saved copies.
    for (int i = 0; i < 13; ++i) {
        ICONINFO info{};
        ASSERT_TRUE(GetIconInfo(saved.Saved(i), &info)) << i;
        BITMAP mask{};
        GetObjectW(info.hbmMask, sizeof(mask), &mask);
        EXPECT_GT(mask.bmWidth, 1) << i;
        DeleteObject(info.hbmMask);
        if (info.hbmColor != nullptr) {
            DeleteObject(info.hbmColor);
        }
    }
}

TEST(ColourDepth, SavesAndReappliesTheCurrentMode) {
    const int width = GetSystemMetrics(SM_CXSCREEN);
    const int height = GetSystemMetrics(SM_CYSCREEN);
    {
        Orvex::GUI::Tools::ColourDepth depth;
        EXPECT_EQ(int(depth.SavedMode().dmPelsWidth), width);
        EXPECT_EQ(int(depth.SavedMode().dmPelsHeight), height);
        EXPECT_NE(depth.SavedMode().dmBitsPerPel, 0u);
        Orvex::GUI::Tools::ResetDisplayMode();
        EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), width);
    }
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), width);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), height);
}

} // namespace
} // namespace Dededid
