/*
 * Answers message boxes without a user and takes pending quit requests off the queue. While a
 * MessageBoxAnswerer lives, a CBT hook watches its thread; when a dialog window is activated, its
 * title, buttons, icon and text are stored and the chosen button's command is posted to it. The
 * hook finds its object through a thread-local pointer, so a thread can have one answerer at a
 * time.
 */
#include "WindowTestSupport.h"

namespace UiTest {

namespace {
thread_local MessageBoxAnswerer* activeAnswerer = nullptr;

std::wstring ClassOf(HWND window) {
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return name;
}

std::wstring TextOf(HWND window) {
    wchar_t text[512] = {};
    GetWindowTextW(window, text, 512);
    return text;
}

struct BoxReading {
    MessageBoxAnswerer::Box* box;
    HICON question;
};

// Returns TRUE for other children too, because FALSE would end the enumeration early.
BOOL CALLBACK ReadBoxChild(HWND child, LPARAM parameter) {
    auto* reading = reinterpret_cast<BoxReading*>(parameter);
    if (ClassOf(child) != L"Static") {
        return TRUE;
    }
    const auto icon = reinterpret_cast<HICON>(SendMessageW(child, STM_GETICON, 0, 0));
    if (icon && icon == reading->question) {
        reading->box->questionIcon = true;
    }
    const std::wstring text = TextOf(child);
    if (!text.empty()) {
        reading->box->text += text;
    }
    return TRUE;
}
} // namespace

MessageBoxAnswerer::MessageBoxAnswerer(int answer) : answer(answer) {
    activeAnswerer = this;
    hook.Reset(SetWindowsHookExW(WH_CBT, &CbtProc, nullptr, GetCurrentThreadId()));
}

MessageBoxAnswerer::~MessageBoxAnswerer() {
    hook.Reset();
    activeAnswerer = nullptr;
}

void MessageBoxAnswerer::Answer(HWND box) {
    Box seen;
    seen.title = TextOf(box);
    seen.yesNoButtons = GetDlgItem(box, IDYES) && GetDlgItem(box, IDNO) && !GetDlgItem(box, IDOK);
    BoxReading reading{&seen, LoadIconW(nullptr, MAKEINTRESOURCEW(32514))}; // IDI_QUESTION
    EnumChildWindows(box, &ReadBoxChild, reinterpret_cast<LPARAM>(&reading));
    boxes.push_back(seen);
    // Posted, so the box finishes its activation first and then handles the command in its own
    // message loop.
    PostMessageW(box, WM_COMMAND, static_cast<WPARAM>(answer), 0);
}

LRESULT CALLBACK MessageBoxAnswerer::CbtProc(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_ACTIVATE && activeAnswerer) {
        auto* box = reinterpret_cast<HWND>(wParam);
        if (ClassOf(box) == L"#32770") {
            activeAnswerer->Answer(box);
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

bool TakeQuit(int* code) {
    MSG msg;
    // The filter takes only WM_QUIT and leaves other posted messages in the queue.
    if (PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        if (code) {
            *code = static_cast<int>(msg.wParam);
        }
        return true;
    }
    return false;
}

} // namespace UiTest
