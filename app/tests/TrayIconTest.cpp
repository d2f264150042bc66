#include "app/TrayIcon.h"

#include <cwchar>
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <windows.h>

namespace Dededid {
namespace {

class TrayIconTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = CreateWindowExW(0, L"STATIC", L"tray test", WS_POPUP, 0, 0, 10, 10, nullptr,
                                 nullptr, GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override { DestroyWindow(window); }
    HWND window = nullptr;
};

TEST_F(TrayIconTest, FirstUpdateAddsWithMessageIconAndTip) {
    TrayIcon icon;
    // Every supported system is of the NT family, version 5 or later.
    EXPECT_EQ(icon.Data().cbSize, 936u);
    EXPECT_EQ(icon.Data().uFlags, 0u);
    EXPECT_FALSE(icon.IsAdded());
    icon.Update(); // nothing changed: nothing sent
    EXPECT_FALSE(icon.IsAdded());

    icon.SetIcon(LoadIconW(nullptr, MAKEINTRESOURCEW(32512)));
    icon.SetTip(L"Glimra");
    icon.SetWindow(window);
    icon.SetCallbackMessage(RegisterWindowMessageW(L"TrayIcon"));
    icon.Update();
    EXPECT_TRUE(icon.IsAdded());
    EXPECT_EQ(icon.Data().uFlags, UINT(NIF_MESSAGE | NIF_ICON | NIF_TIP));
    EXPECT_STREQ(icon.Data().szTip, L"Glimra");
    EXPECT_EQ(icon.Data().hWnd, window);

    icon.Remove();
    EXPECT_FALSE(icon.IsAdded());
}

TEST_F(TrayIconTest, LongTipIsCutAndTerminated) {
    TrayIcon icon;
    const std::wstring tip(300, L'x');
    icon.SetTip(tip.c_str());
    EXPECT_EQ(std::wcslen(icon.Data().szTip), 127u);
    // An empty tip that was set still counts as a tip change.
    icon.SetTip(L"");
    icon.SetWindow(window);
    icon.Update();
    EXPECT_EQ(icon.Data().uFlags, UINT(NIF_TIP));
}

// A stand-in shell that records what it is asked and refuses adds while it
// is not ready.
std::vector<DWORD> asked;
bool shellReady = true;
BOOL WINAPI StandInShell(DWORD message, PNOTIFYICONDATAW) {
    asked.push_back(message);
    return message != NIM_ADD || shellReady;
}

TEST_F(TrayIconTest, RefusedAddIsTriedAgainAndARestartedShellGetsTheIconAnew) {
    asked.clear();
    shellReady = false;
    const TrayIcon::NotifyFunction original = TrayIcon::SetNotifyFunction(&StandInShell);
    {
        TrayIcon icon;
        icon.SetWindow(window);
        icon.SetTip(L"Glimra");
        icon.Update();
        EXPECT_FALSE(icon.IsAdded());
        icon.Update(); // still waiting: asked again
        EXPECT_FALSE(icon.IsAdded());
        icon.Remove(); // nothing to delete
        EXPECT_EQ(asked, (std::vector<DWORD>{NIM_ADD, NIM_ADD}));

        shellReady = true;
        icon.SetTip(L"Glimra");
        icon.Update();
        EXPECT_TRUE(icon.IsAdded());
        icon.SetTip(L"Glimra again");
        icon.Update();
        EXPECT_EQ(asked.back(), DWORD(NIM_MODIFY));
        EXPECT_EQ(icon.Data().uFlags, UINT(NIF_TIP));

        // After a restart the shell knows no icon: add, not modify.
        EXPECT_TRUE(icon.AddAgain());
        EXPECT_EQ(asked.back(), DWORD(NIM_ADD));
        shellReady = false;
        EXPECT_FALSE(icon.AddAgain());
        EXPECT_FALSE(icon.IsAdded());
        shellReady = true;
        EXPECT_TRUE(icon.AddAgain());
        asked.clear();
    }
    // The destructor removes the added icon.
    EXPECT_EQ(asked, (std::vector<DWORD>{NIM_DELETE}));
    EXPECT_EQ(TrayIcon::SetNotifyFunction(original), &StandInShell);
}

} // namespace
} // namespace Dededid
