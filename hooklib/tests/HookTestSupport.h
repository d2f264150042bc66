#pragma once
// Helpers of the hook tests: a window that records what it is sent, a wait
// that keeps the calling thread's messages flowing, and a thread that answers
// message boxes. Windows only.

#include <atomic>
#include <string>
#include <thread>
#include <vector>
#include <windows.h>

namespace HookTest {

// Dispatches the calling thread's messages until event is signalled or the
// time-out passes; answers whether the event came.
inline bool PumpUntil(HANDLE event, DWORD milliseconds) {
    const ULONGLONG deadline = GetTickCount64() + milliseconds;
    for (;;) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        if (event != nullptr && WaitForSingleObject(event, 0) == WAIT_OBJECT_0) {
            return true;
        }
        const ULONGLONG now = GetTickCount64();
        if (now >= deadline) {
            return false;
        }
        const DWORD left = static_cast<DWORD>(deadline - now);
        MsgWaitForMultipleObjects(event != nullptr ? 1 : 0, &event, FALSE, left, QS_ALLINPUT);
    }
}

// Dispatches messages until condition() holds or the time-out passes.
template <typename Condition> bool PumpUntilTrue(Condition condition, DWORD milliseconds) {
    const ULONGLONG deadline = GetTickCount64() + milliseconds;
    while (!condition()) {
        if (GetTickCount64() >= deadline) {
            return false;
        }
        PumpUntil(nullptr, 5);
    }
    return true;
}

// Puts the pointer at x, y, then sends a mouse move that leaves it there, so
// the low-level mouse hook sees a move to x, y. SetCursorPos also keeps the X
// server's pointer in step with Wine's.
inline void MovePointerTo(int x, int y) {
    SetCursorPos(x, y);
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = MOUSEEVENTF_MOVE;
    SendInput(1, &input, sizeof(input));
}

// Sends a key-down and a key-up of key (flags: KEYEVENTF_EXTENDEDKEY or 0).
inline void TypeKey(WORD key, DWORD flags = 0) {
    INPUT inputs[2]{};
    inputs[0].type = INPUT_KEYBOARD;
    inputs[0].ki.wVk = key;
    inputs[0].ki.wScan = static_cast<WORD>(MapVirtualKeyW(key, MAPVK_VK_TO_VSC));
    inputs[0].ki.dwFlags = flags;
    inputs[1] = inputs[0];
    inputs[1].ki.dwFlags = flags | KEYEVENTF_KEYUP;
    SendInput(2, inputs, sizeof(INPUT));
}

struct ReceivedMessage {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// A top-level window (hidden unless shown) that records every message at or
// above WM_USER, the registered ones included, and the characters it gets.
class RecordingWindow {
public:
    explicit RecordingWindow(const wchar_t* title = L"Hook test window", DWORD style = WS_POPUP,
                             RECT rect = RECT{0, 0, 10, 10}) {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = &RecordingWindow::Procedure;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"GlimraHookTestWindow";
        windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)); // IDC_ARROW
        RegisterClassW(&windowClass); // fails harmlessly when already registered
        window = CreateWindowExW(0, windowClass.lpszClassName, title, style, rect.left, rect.top,
                                 rect.right - rect.left, rect.bottom - rect.top, nullptr, nullptr,
                                 windowClass.hInstance, this);
    }
    ~RecordingWindow() {
        if (window != nullptr) {
            DestroyWindow(window);
        }
    }
    RecordingWindow(const RecordingWindow&) = delete;
    RecordingWindow& operator=(const RecordingWindow&) = delete;

    HWND Handle() const { return window; }

    std::vector<ReceivedMessage> messages;
    std::wstring typed;
    std::atomic<int> keyDowns{0};

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_NCCREATE) {
            const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
            SetWindowLongPtrW(window, GWLP_USERDATA,
                              reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        }
        auto* self = reinterpret_cast<RecordingWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (self != nullptr) {
            if (message >= WM_USER) {
                self->messages.push_back(ReceivedMessage{message, wParam, lParam});
            } else if (message == WM_CHAR) {
                self->typed.push_back(static_cast<wchar_t>(wParam));
            } else if (message == WM_KEYDOWN) {
                ++self->keyDowns;
            } else if (message == WM_NCDESTROY) {
                SetWindowLongPtrW(window, GWLP_USERDATA, 0);
            }
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }

    HWND window = nullptr;
};

// Waits on its own thread for a message box with the given caption, records
// its text and owner, and answers it with OK.
class MessageBoxAnswerer {
public:
    explicit MessageBoxAnswerer(const wchar_t* caption, DWORD milliseconds = 10000)
        : answered(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
        worker = std::thread([this, caption, milliseconds] { Watch(caption, milliseconds); });
    }
    ~MessageBoxAnswerer() {
        stop = true;
        worker.join();
        CloseHandle(answered);
    }
    MessageBoxAnswerer(const MessageBoxAnswerer&) = delete;
    MessageBoxAnswerer& operator=(const MessageBoxAnswerer&) = delete;

    // Signalled once a box was found and answered.
    HANDLE Answered() const { return answered; }
    int Count() const { return count; }

    std::wstring text;
    HWND owner = nullptr;

private:
    static BOOL CALLBACK CollectText(HWND child, LPARAM parameter) {
        wchar_t className[32] = {};
        GetClassNameW(child, className, 32);
        if (lstrcmpiW(className, L"Static") == 0) {
            wchar_t buffer[256] = {};
            GetWindowTextW(child, buffer, 256);
            reinterpret_cast<std::wstring*>(parameter)->append(buffer);
        }
        return TRUE;
    }

    void Watch(const wchar_t* caption, DWORD milliseconds) {
        const ULONGLONG deadline = GetTickCount64() + milliseconds;
        while (!stop && GetTickCount64() < deadline) {
            const HWND box = FindWindowW(L"#32770", caption);
            if (box != nullptr && IsWindowVisible(box)) {
                std::wstring found;
                EnumChildWindows(box, &MessageBoxAnswerer::CollectText,
                                 reinterpret_cast<LPARAM>(&found));
                if (count == 0) {
                    text = found;
                    owner = GetWindow(box, GW_OWNER);
                }
                ++count;
                PostMessageW(box, WM_COMMAND, IDOK, 0);
                SetEvent(answered);
                // Let the box go before looking for another one.
                while (IsWindow(box) && GetTickCount64() < deadline) {
                    Sleep(5);
                }
            }
            Sleep(10);
        }
    }

    HANDLE answered;
    std::atomic<bool> stop{false};
    std::atomic<int> count{0};
    std::thread worker;
};

} // namespace HookTest
