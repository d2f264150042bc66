// Helpers of the window tests: answering message boxes from the test, and
// handing queued messages to their windows.
#pragma once

#include "ui/UniqueHandle.h"

#include <string>
#include <vector>
#include <windows.h>

namespace UiTest {

// While alive, answers every message box that this thread opens with the
// given button (IDYES, IDNO, ...) and records the boxes' titles and texts.
// The answer is posted as the box becomes active, so no person is needed.
class MessageBoxAnswerer {
public:
    struct Box {
        std::wstring title;
        std::wstring text;
        bool questionIcon = false;
        bool yesNoButtons = false; // Yes and No, and no OK
    };

    explicit MessageBoxAnswerer(int answer);
    ~MessageBoxAnswerer();
    MessageBoxAnswerer(const MessageBoxAnswerer&) = delete;
    MessageBoxAnswerer& operator=(const MessageBoxAnswerer&) = delete;

    const std::vector<Box>& Boxes() const { return boxes; }

private:
    static LRESULT CALLBACK CbtProc(int code, WPARAM wParam, LPARAM lParam);
    void Answer(HWND box);

    int answer;
    std::vector<Box> boxes;
    Orvex::Core::UniqueHook hook;
};

// Removes a pending WM_QUIT (posted or requested) and answers whether there
// was one, with its code.
bool TakeQuit(int* code = nullptr);

// The module of the test program.
inline HINSTANCE TestModule() {
    return GetModuleHandleW(nullptr);
}

} // namespace UiTest
