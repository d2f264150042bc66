#include "app/ColourDepth.h"
#include "app/CrashGuard.h"
#include "app/ScreenSaver.h"
#include "app/SystemCursors.h"

#include <gtest/gtest.h>
#include <windows.h>

namespace Dededid {
namespace {

bool RunningOnWine() {
    return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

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

TEST(SystemCursors, HiddenThenRestored) {
    EXPECT_EQ(kReplacedCursors[0], 32650u);
    EXPECT_EQ(kReplacedCursors[12], 32514u);
    EXPECT_TRUE(HideSystemCursors(GetModuleHandleW(nullptr)));
    const SIZE hidden = CursorSize(IDC_ARROW);
    RestoreSystemCursors();
    const SIZE restored = CursorSize(IDC_ARROW);
    if (RunningOnWine()) {
        // Wine accepts SetSystemCursor without replacing anything, so only
        // Windows can show the 1 x 1 cursor here.
        GTEST_SKIP() << "SetSystemCursor has no visible effect under Wine";
    }
    EXPECT_EQ(hidden.cx, 1);
    EXPECT_EQ(hidden.cy, 1);
    EXPECT_GT(restored.cx, 1);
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
