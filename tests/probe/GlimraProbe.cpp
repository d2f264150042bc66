// glimra-probe COMMAND: looks at the running Glimra from outside, for scripts
// that drive it with real input. Exit code 0 on success, 1 when the thing
// asked for is not there, 2 on a usage error.
//   wait           waits (up to 30 s) for the main window to be shown
//   quit           sends the quit shortcut and waits until the program ended
//   visible        exit code 0 when the main window is visible
//   point HIT      prints "x y", a screen point of the main window where the
//                  system's hit test answers HIT (close, minimize, caption)
//   box TEXT       waits (up to 20 s) for a message box containing TEXT
//   nobox TEXT     waits (up to 20 s) until no such message box is left
//   front          waits (up to 10 s) until the main window is the foreground window
//   list N         prints the selected item of the Nth drop list from the left
//                  (0 Lens Mode, 1 Cursor Colour, 2 Background Tint, 3 Glass Tint)
//   session CODE   sends the main window WM_WTSSESSION_CHANGE with CODE
//   typist         shows a window in front that takes typed characters; prints
//                  "ready" once it has the keyboard focus, then, when a '.' is
//                  typed (or after 60 s), everything typed before it
//   window X,Y,W,H shows a window there with a caret at 10, 10 of its client
//                  area that raises EVENT_SYSTEM_FOREGROUND when it is
//                  activated, as Windows would (Wine does not); prints
//                  "active" each time it becomes the foreground window and
//                  "inactive" each time it stops being it, and ends when
//                  closed (or after 120 s)
#include "tests/GlimraDriver.h"

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace {

HWND FindGlimra(DWORD timeoutMs) {
    const DWORD start = GetTickCount();
    for (;;) {
        for (HWND window = FindWindowExW(nullptr, nullptr, nullptr, L"Glimra"); window != nullptr;
             window = FindWindowExW(nullptr, window, nullptr, L"Glimra")) {
            // Visible once its start-up has finished.
            if (GlimraDriver::HasClassPrefix(window, L"Orvex_GenericWndClass_Empty_") &&
                IsWindowVisible(window)) {
                return window;
            }
        }
        if (GetTickCount() - start > timeoutMs) {
            return nullptr;
        }
        Sleep(100);
    }
}

HWND FindAnyGlimra() {
    for (HWND window = FindWindowExW(nullptr, nullptr, nullptr, L"Glimra"); window != nullptr;
         window = FindWindowExW(nullptr, window, nullptr, L"Glimra")) {
        if (GlimraDriver::HasClassPrefix(window, L"Orvex_GenericWndClass_Empty_")) {
            return window;
        }
    }
    return nullptr;
}

DWORD ProcessOf(HWND window) {
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    return processId;
}

bool BoxPresent(DWORD processId, const std::wstring& text) {
    for (HWND dialog : GlimraDriver::WindowsOf(processId, L"#32770")) {
        for (HWND child = FindWindowExW(dialog, nullptr, nullptr, nullptr); child != nullptr;
             child = FindWindowExW(dialog, child, nullptr, nullptr)) {
            if (GlimraDriver::Text(child).find(text) != std::wstring::npos) {
                return true;
            }
        }
    }
    return false;
}

int Point(HWND window, const wchar_t* name) {
    const LRESULT wanted = std::wcscmp(name, L"close")
                               ? std::wcscmp(name, L"minimize") ? HTCAPTION : HTMINBUTTON
                               : HTCLOSE;
    RECT rect{};
    GetWindowRect(window, &rect);
    for (int y = rect.top; y < rect.top + 40 && y < rect.bottom; ++y) {
        for (int x = rect.right - 1; x >= rect.left; --x) {
            if (SendMessageW(window, WM_NCHITTEST, 0, MAKELPARAM(x, y)) == wanted) {
                // Aim at the middle of the run of matching points on this row.
                int left = x;
                while (left > rect.left &&
                       SendMessageW(window, WM_NCHITTEST, 0, MAKELPARAM(left - 1, y)) == wanted) {
                    --left;
                }
                std::printf("%d %d\n", (left + x) / 2, y + 4);
                return 0;
            }
        }
    }
    return 1;
}

int ListSelection(HWND window, const wchar_t* column) {
    std::vector<GlimraDriver::Control> lists;
    for (const GlimraDriver::Control& control : GlimraDriver::ReadControls(window)) {
        if (_wcsicmp(control.className.c_str(), L"ComboBox") == 0) {
            lists.push_back(control);
        }
    }
    std::sort(lists.begin(), lists.end(),
              [](const auto& a, const auto& b) { return a.rect.left < b.rect.left; });
    const std::size_t index = std::wcstoul(column, nullptr, 10);
    if (index >= lists.size()) {
        return 1;
    }
    std::printf("%d\n", lists[index].selection);
    return 0;
}

std::wstring gTyped;
bool gTypingEnded = false;

LRESULT CALLBACK TypistProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CHAR) {
        if (wParam == L'.') {
            gTypingEnded = true;
        } else {
            gTyped.push_back(static_cast<wchar_t>(wParam));
        }
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

int Typist() {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = TypistProcedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"GlimraProbeTypist";
    RegisterClassW(&windowClass);
    const HWND window = CreateWindowExW(0, windowClass.lpszClassName, L"Glimra probe typist",
                                        WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 300, 200, nullptr,
                                        nullptr, windowClass.hInstance, nullptr);
    if (window == nullptr) {
        return 1;
    }
    SetForegroundWindow(window);
    SetFocus(window);
    const DWORD start = GetTickCount();
    bool ready = false;
    while (!gTypingEnded && GetTickCount() - start < 60000) {
        if (!ready && GetForegroundWindow() == window && GetFocus() == window) {
            ready = true;
            std::printf("ready\n");
            std::fflush(stdout);
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    std::printf("%ls\n", gTyped.c_str());
    std::fflush(stdout);
    DestroyWindow(window);
    return gTypingEnded ? 0 : 1;
}

LRESULT CALLBACK ForegroundWindowProcedure(HWND window, UINT message, WPARAM wParam,
                                           LPARAM lParam) {
    if (message == WM_ACTIVATE && LOWORD(wParam) != WA_INACTIVE) {
        NotifyWinEvent(EVENT_SYSTEM_FOREGROUND, window, OBJID_WINDOW, CHILDID_SELF);
    } else if (message == WM_SETFOCUS) {
        CreateCaret(window, nullptr, 2, 16);
        SetCaretPos(10, 10);
        ShowCaret(window);
    } else if (message == WM_KILLFOCUS) {
        DestroyCaret();
    } else if (message == WM_DESTROY) {
        PostQuitMessage(0);
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

int ForegroundWindow(const wchar_t* where) {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    if (std::swscanf(where, L"%d,%d,%d,%d", &x, &y, &width, &height) != 4) {
        return 2;
    }
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = ForegroundWindowProcedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"GlimraProbeWindow";
    windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)); // IDC_ARROW
    RegisterClassW(&windowClass);
    const HWND window = CreateWindowExW(0, windowClass.lpszClassName, L"Glimra probe window",
                                        WS_OVERLAPPEDWINDOW | WS_VISIBLE, x, y, width, height,
                                        nullptr, nullptr, windowClass.hInstance, nullptr);
    if (window == nullptr) {
        return 1;
    }
    SetForegroundWindow(window);
    const DWORD start = GetTickCount();
    bool active = false;
    for (;;) {
        const bool now = GetForegroundWindow() == window;
        if (now != active) {
            std::printf(now ? "active\n" : "inactive\n");
            std::fflush(stdout);
        }
        active = now;
        if (GetTickCount() - start > 120000) {
            DestroyWindow(window);
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                return 0;
            }
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    const std::wstring command = argc >= 2 ? argv[1] : L"";
    const bool needsArgument = command == L"point" || command == L"box" || command == L"nobox" ||
                               command == L"list" || command == L"session" || command == L"window";
    if (command.empty() || argc != (needsArgument ? 3 : 2)) {
        std::fprintf(stderr,
                     "usage: glimra-probe wait|quit|visible|point HIT|box TEXT|nobox TEXT|front|"
                     "list N|session CODE|typist|window X,Y,W,H\n");
        return 2;
    }
    if (command == L"typist") {
        return Typist();
    }
    if (command == L"window") {
        return ForegroundWindow(argv[2]);
    }
    // A minimised Glimra has no visible window; only wait and visible need one.
    HWND window = FindGlimra(command == L"wait" ? 30000 : command == L"visible" ? 0 : 5000);
    if (window == nullptr && command != L"wait" && command != L"visible") {
        window = FindAnyGlimra();
    }
    if (window == nullptr) {
        if (command != L"visible") {
            std::fprintf(stderr, "glimra-probe: no Glimra window\n");
        }
        return 1;
    }
    if (command == L"wait") {
        return 0;
    }
    if (command == L"visible") {
        return 0; // found, so visible
    }
    if (command == L"point") {
        return Point(window, argv[2]);
    }
    if (command == L"list") {
        return ListSelection(window, argv[2]);
    }
    if (command == L"front") {
        const DWORD start = GetTickCount();
        while (GetForegroundWindow() != window) {
            if (GetTickCount() - start > 10000) {
                return 1;
            }
            Sleep(50);
        }
        return 0;
    }
    if (command == L"session") {
        // Sent, not posted: handled once the call returns.
        DWORD_PTR ignored = 0;
        return SendMessageTimeoutW(window, WM_WTSSESSION_CHANGE, std::wcstoul(argv[2], nullptr, 10),
                                   0, SMTO_NORMAL, 10000, &ignored) != 0
                   ? 0
                   : 1;
    }
    const DWORD processId = ProcessOf(window);
    if (command == L"box" || command == L"nobox") {
        const bool present = command == L"box";
        const DWORD start = GetTickCount();
        while (BoxPresent(processId, argv[2]) != present) {
            if (GetTickCount() - start > 20000) {
                return 1;
            }
            Sleep(50);
        }
        return 0;
    }
    if (command == L"quit") {
        HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, processId);
        GlimraDriver::SendShortcut(window, 5);
        const bool ended =
            process != nullptr && WaitForSingleObject(process, 20000) == WAIT_OBJECT_0;
        if (process != nullptr) {
            CloseHandle(process);
        }
        return ended ? 0 : 1;
    }
    std::fprintf(stderr, "glimra-probe: unknown command\n");
    return 2;
}
