// A second process for the hook library tests. Exit codes by argument:
//   (none)     loads the library as the program does and exits with the id
//              that GetWindowMessage gives (0 when the library or the export
//              is missing)
//   uninstall  the same, after removing the hooks through its loader
//   install    the same, after installing the hooks with the desktop window
//              as target, and ends without removing them
//   mapped     does not load the library; makes a window, has it handle the
//              mouse and cursor messages a window-procedure hook would see,
//              and exits with 1 when the system mapped the library into this
//              process all the same, else 0
//   overwrite NAME VALUE [LIBRARY]
//              maps the library (the file LIBRARY when given) and writes over every word of its
//              writable data: VALUE "window" (this process's window), "message" (a message of its
//              own), "key" (the letter A) or "held" (every byte 1). Then signals the event
//              NAME.ready and keeps its window answering until NAME.done is signalled; exits with
//              the number of messages from WM_USER up that its window received.

#include "hookclient/PellomarckLoader.h"

#include <cstring>
#include <string>

namespace {

LONG gForeignMessages = 0;

LRESULT CALLBACK CountingProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message >= WM_USER) {
        ++gForeignMessages;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

HWND MakeWindow(DWORD style) {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = CountingProcedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"GlimraProbeWindow";
    RegisterClassW(&windowClass);
    return CreateWindowExW(0, windowClass.lpszClassName, L"Probe", style, 0, 0, 20, 20, nullptr,
                           nullptr, windowClass.hInstance, nullptr);
}

void PumpFor(DWORD milliseconds) {
    const ULONGLONG end = GetTickCount64() + milliseconds;
    do {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessageW(&message);
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    } while (GetTickCount64() < end);
}

int ReportMapped() {
    const HWND window = MakeWindow(WS_POPUP | WS_VISIBLE);
    for (int step = 0; step < 5; ++step) {
        SetCursorPos(5 + step, 5 + step);
        SendMessageW(window, WM_SETCURSOR, reinterpret_cast<WPARAM>(window), HTCLIENT);
        SendMessageW(window, WM_MOUSEMOVE, 0, MAKELPARAM(step, step));
        PumpFor(20);
    }
    return GetModuleHandleW(Dededid::PellomarckLoader::kLibraryFileName) != nullptr ? 1 : 0;
}

DWORD FillValue(const char* kind, HWND window) {
    if (std::strcmp(kind, "window") == 0) {
        return static_cast<DWORD>(reinterpret_cast<UINT_PTR>(window));
    }
    if (std::strcmp(kind, "message") == 0) {
        return RegisterWindowMessageW(L"Glimra_Probe_Foreign_Message");
    }
    if (std::strcmp(kind, "key") == 0) {
        return 'A';
    }
    return 0x01010101;
}

// Every writable section of the mapped library, every aligned word.
void OverwriteData(HMODULE module, DWORD value) {
    auto* base = reinterpret_cast<BYTE*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_SECTION_HEADER* section = IMAGE_FIRST_SECTION(nt);
    for (WORD index = 0; index < nt->FileHeader.NumberOfSections; ++index, ++section) {
        if ((section->Characteristics & IMAGE_SCN_MEM_WRITE) == 0) {
            continue;
        }
        auto* words = reinterpret_cast<DWORD*>(base + section->VirtualAddress);
        const DWORD count = section->Misc.VirtualSize / sizeof(DWORD);
        DWORD old = 0;
        VirtualProtect(words, count * sizeof(DWORD), PAGE_READWRITE, &old);
        for (DWORD word = 0; word < count; ++word) {
            words[word] = value;
        }
    }
}

int Overwrite(const char* name, const char* kind, const char* library) {
    const HWND window = MakeWindow(WS_POPUP); // hidden: the keys go to the test's window
    const HMODULE module = library != nullptr
                               ? LoadLibraryA(library)
                               : LoadLibraryW(Dededid::PellomarckLoader::kLibraryFileName);
    if (window == nullptr || module == nullptr) {
        return -1;
    }
    DisableThreadLibraryCalls(module); // no library code runs on the garbage
    OverwriteData(module, FillValue(kind, window));
    const std::string base(name);
    const HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, (base + ".ready").c_str());
    const HANDLE done = CreateEventA(nullptr, TRUE, FALSE, (base + ".done").c_str());
    SetEvent(ready);
    const ULONGLONG end = GetTickCount64() + 30000;
    while (WaitForSingleObject(done, 0) != WAIT_OBJECT_0 && GetTickCount64() < end) {
        PumpFor(10);
    }
    PumpFor(50); // what was sent before done
    // The library's data is garbage now: its detach code must not run.
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(gForeignMessages));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "mapped") == 0) {
        return ReportMapped();
    }
    if (argc > 3 && std::strcmp(argv[1], "overwrite") == 0) {
        return Overwrite(argv[2], argv[3], argc > 4 ? argv[4] : nullptr);
    }
    const Dededid::PellomarckLoader loader;
    if (argc > 1 && std::strcmp(argv[1], "uninstall") == 0 && loader.UninstallHook != nullptr) {
        loader.UninstallHook();
    }
    if (argc > 1 && std::strcmp(argv[1], "install") == 0 && loader.InstallHook != nullptr) {
        loader.InstallHook(GetDesktopWindow());
        // The loader would remove them again on its way out: end here.
        ExitProcess(loader.GetWindowMessage());
    }
    return loader.GetWindowMessage != nullptr ? static_cast<int>(loader.GetWindowMessage()) : 0;
}
