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
#include "tests/GlimraDriver.h"

#include <cstdio>
#include <cwchar>
#include <string>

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

} // namespace

int wmain(int argc, wchar_t** argv) {
    const std::wstring command = argc >= 2 ? argv[1] : L"";
    const bool needsArgument = command == L"point" || command == L"box" || command == L"nobox";
    if (command.empty() || argc != (needsArgument ? 3 : 2)) {
        std::fprintf(stderr,
                     "usage: glimra-probe wait|quit|visible|point HIT|box TEXT|nobox TEXT\n");
        return 2;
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
