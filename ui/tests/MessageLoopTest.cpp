// RunMessageLoop and DrainMessages on the test's own thread and window.
#include "ui/MessageLoop.h"

#include <gtest/gtest.h>
#include <vector>
#include <windows.h>

using Orvex::Core::Thread::DrainMessages;
using Orvex::Core::Thread::RunMessageLoop;

namespace {

// Global because the window procedure gets no pointer to the fixture. SetUp empties it, so a test
// sees only its own messages.
std::vector<UINT> dispatched;

// Keeps only messages from WM_APP upwards, so creation messages do not disturb the exact
// comparisons.
LRESULT CALLBACK RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message >= WM_APP) {
        dispatched.push_back(message);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

class MessageLoopTest : public ::testing::Test {
protected:
    void SetUp() override {
        dispatched.clear();
        WNDCLASSEXW info = {};
        info.cbSize = sizeof(info);
        info.lpfnWndProc = RecordingProc;
        info.hInstance = GetModuleHandleW(nullptr);
        info.lpszClassName = L"GlimraMessageLoopTest";
        // The class stays registered for the whole process. In later tests this call fails and the
        // window is made from the class that is already there.
        RegisterClassExW(&info);
        window = CreateWindowExW(0, L"GlimraMessageLoopTest", L"", 0, 0, 0, 10, 10, HWND_MESSAGE,
                                 nullptr, info.hInstance, nullptr);
        ASSERT_NE(window, nullptr);
        MSG msg;
        // Empties the thread's queue, including a WM_QUIT left by an earlier test, which would end
        // the next loop at once.
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        }
    }
    void TearDown() override { DestroyWindow(window); }

    HWND window = nullptr;
};

// PostQuitMessage only sets a flag, and WM_QUIT appears once the posted messages are used up. Both
// messages are therefore dispatched before the loop returns 7.
TEST_F(MessageLoopTest, RunMessageLoopDispatchesThenReturnsTheQuitCode) {
    PostMessageW(window, WM_APP + 1, 0, 0);
    PostMessageW(window, WM_APP + 2, 0, 0);
    PostQuitMessage(7);
    EXPECT_EQ(RunMessageLoop(), 7);
    EXPECT_EQ(dispatched, (std::vector<UINT>{WM_APP + 1, WM_APP + 2}));
}

TEST_F(MessageLoopTest, DrainMessagesStopsAtQuitAndLeavesItForTheLoop) {
    PostMessageW(window, WM_APP + 1, 0, 0);
    // Unlike PostQuitMessage, this puts WM_QUIT into the queue between the two messages. Draining
    // must stop there and keep the code 5, yet the second message must still be dispatched by the
    // later loop.
    PostThreadMessageW(GetCurrentThreadId(), WM_QUIT, 5, 0);
    PostMessageW(window, WM_APP + 2, 0, 0);

    DrainMessages();
    EXPECT_EQ(dispatched, (std::vector<UINT>{WM_APP + 1}));

    EXPECT_EQ(RunMessageLoop(), 5);
    EXPECT_EQ(dispatched, (std::vector<UINT>{WM_APP + 1, WM_APP + 2}));
}

TEST_F(MessageLoopTest, DrainMessagesKeepsAPostQuitMessageRequest) {
    PostMessageW(window, WM_APP + 1, 0, 0);
    PostQuitMessage(3);
    DrainMessages();
    EXPECT_EQ(dispatched, (std::vector<UINT>{WM_APP + 1}));
    EXPECT_EQ(RunMessageLoop(), 3);
}

TEST_F(MessageLoopTest, DrainMessagesOnEmptyQueueReturns) {
    DrainMessages();
    EXPECT_TRUE(dispatched.empty());
    MSG msg;
    // Also shows that draining an empty queue does not leave a quit request behind.
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE));
}

} // namespace
