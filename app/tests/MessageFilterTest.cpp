// The integrity boundary of an elevated Glimra: of all its messages only the
// second start's activation and the shell's "TaskbarCreated" may come from a
// process of lower integrity. Commands ("Pellomarck_Refresh_Message") never
// may: any program could otherwise steer or end the magnifier. The filter
// calls are seen through their seam, since Wine has no integrity levels.
#include "app/MessageFilter.h"

#include "app/SingleInstance.h"
#include "app/tests/AppHarness.h"

#include <vector>

namespace {

struct FilterCall {
    HWND window;
    UINT message;
    DWORD action;
};
std::vector<FilterCall> gCalls;

BOOL WINAPI RecordFilterCall(HWND window, UINT message, DWORD action, void*) {
    gCalls.push_back(FilterCall{window, message, action});
    return TRUE;
}

class MessageFilter : public AppHarness::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        gCalls.clear();
        previous = Dededid::SetMessageFilterCall(&RecordFilterCall);
    }
    void TearDown() override {
        AppTest::TearDown();
        Dededid::SetMessageFilterCall(previous);
    }
    Dededid::MessageFilterCall previous = nullptr;
};

TEST_F(MessageFilter, OnlyTheSecondStartAndTheRestartedShellMayCallFromBelow) {
    StartApp();
    const UINT activate = RegisterWindowMessageW(Dededid::kActivateMessageName);
    const UINT taskbarCreated = RegisterWindowMessageW(L"TaskbarCreated");
    ASSERT_EQ(gCalls.size(), 2u);
    for (const FilterCall& call : gCalls) {
        EXPECT_EQ(call.window, window);
        EXPECT_EQ(call.action, 1u); // MSGFLT_ALLOW
        EXPECT_TRUE(call.message == activate || call.message == taskbarCreated) << call.message;
        EXPECT_NE(call.message, RegisterWindowMessageW(L"Pellomarck_Refresh_Message"));
    }
    EXPECT_NE(gCalls[0].message, gCalls[1].message);
}

} // namespace
