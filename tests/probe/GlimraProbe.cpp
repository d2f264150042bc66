// glimra-probe wait|quit: finds the running Glimra's main window; "wait"
// waits for it (up to 30 s), "quit" sends it the quit shortcut and waits
// until the program has ended. Exit code 0 on success.
#include "tests/GlimraDriver.h"

#include <cstdio>
#include <cwchar>

namespace {

HWND FindGlimra(DWORD timeoutMs) {
    const DWORD start = GetTickCount();
    for (;;) {
        HWND found = nullptr;
        for (HWND window = FindWindowExW(nullptr, nullptr, nullptr, L"Glimra"); window != nullptr;
             window = FindWindowExW(nullptr, window, nullptr, L"Glimra")) {
            if (GlimraDriver::HasClassPrefix(window, L"Orvex_GenericWndClass_Empty_")) {
                found = window;
                break;
            }
        }
        if (found != nullptr || GetTickCount() - start > timeoutMs) {
            return found;
        }
        Sleep(100);
    }
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 2 || (std::wcscmp(argv[1], L"wait") != 0 && std::wcscmp(argv[1], L"quit") != 0)) {
        std::fprintf(stderr, "usage: glimra-probe wait|quit\n");
        return 2;
    }
    HWND window = FindGlimra(30000);
    if (window == nullptr) {
        std::fprintf(stderr, "glimra-probe: no Glimra window\n");
        return 1;
    }
    if (std::wcscmp(argv[1], L"wait") == 0) {
        return 0;
    }
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, processId);
    GlimraDriver::SendShortcut(window, 5);
    const bool ended = process != nullptr && WaitForSingleObject(process, 20000) == WAIT_OBJECT_0;
    if (process != nullptr) {
        CloseHandle(process);
    }
    return ended ? 0 : 1;
}
