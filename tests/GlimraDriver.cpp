/*
 * Starts a program as a child process and works it from outside through its windows. Start fills
 * the handle and id of a Process, and the window waits poll that process's top-level windows until
 * one fits, the time runs out or the process ends. The free functions read the controls of a
 * window found this way or send it commands. Commands are sent synchronously or followed by a
 * round trip, so that a read after them sees their effect.
 */
#include "tests/GlimraDriver.h"

#include <cwchar>

namespace GlimraDriver {

namespace {

struct Search {
    DWORD processId;
    const wchar_t* prefix;
    std::vector<HWND> found;
};

BOOL CALLBACK CollectTopLevel(HWND window, LPARAM parameter) {
    auto* search = reinterpret_cast<Search*>(parameter);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == search->processId && HasClassPrefix(window, search->prefix)) {
        search->found.push_back(window);
    }
    // TRUE keeps the enumeration going, so every match is collected, not just the first.
    return TRUE;
}

BOOL CALLBACK CollectChild(HWND window, LPARAM parameter) {
    reinterpret_cast<std::vector<HWND>*>(parameter)->push_back(window);
    return TRUE;
}

// Tests done() before the clock, so even a timeout of 0 looks once.
template <typename Predicate> bool WaitUntil(DWORD timeoutMs, Predicate done) {
    const DWORD start = GetTickCount();
    while (!done()) {
        // The unsigned difference survives the wrap of the tick count: from 0xFFFFFFF0 to 0x10
        // gives 32.
        if (GetTickCount() - start > timeoutMs) {
            return false;
        }
        Sleep(20);
    }
    return true;
}

} // namespace

// Ends a program still running, so that a test that fails midway leaves no instance behind for the
// next one.
Process::~Process() {
    if (process != nullptr) {
        if (Running()) {
            Kill();
        }
        CloseHandle(process);
    }
}

bool Process::Start(const std::wstring& program) {
    std::wstring directory = program.substr(0, program.find_last_of(L'\\') + 1);
    // Quoted because the path may hold spaces, and kept in a string of its own because
    // CreateProcessW may write to the buffer.
    std::wstring commandLine = L"\"" + program + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        directory.c_str(), &startup, &info)) {
        return false;
    }
    CloseHandle(info.hThread);
    process = info.hProcess;
    processId = info.dwProcessId;
    return true;
}

HWND Process::WaitForMainWindow(DWORD timeoutMs) {
    WaitUntil(timeoutMs, [&] {
        const std::vector<HWND> windows = WindowsOf(processId, L"Orvex_GenericWndClass_Empty_");
        for (HWND window : windows) {
            if (IsWindowVisible(window)) {
                mainWindow = window;
                return true;
            }
        }
        // A process that has ended will show no window, so the wait stops early.
        return !Running();
    });
    return mainWindow;
}

// The text is searched as a substring in the dialog's child windows, but the handle returned is
// the dialog's, as Answer needs it. Null means timeout or an ended process.
HWND Process::WaitForMessageBox(const std::wstring& text, DWORD timeoutMs) {
    HWND box = nullptr;
    WaitUntil(timeoutMs, [&] {
        for (HWND dialog : WindowsOf(processId, L"#32770")) {
            std::vector<HWND> children;
            EnumChildWindows(dialog, CollectChild, reinterpret_cast<LPARAM>(&children));
            for (HWND child : children) {
                if (Text(child).find(text) != std::wstring::npos) {
                    box = dialog;
                    return true;
                }
            }
        }
        return !Running();
    });
    return box;
}

void Process::Answer(HWND box, int button) {
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(box, button)));
    // Gone before the caller looks for the next one.
    WaitUntil(10000, [&] { return !IsWindow(box); });
}

// STILL_ACTIVE (259) stands for a timeout, so a caller comparing with 0 fails then too.
DWORD Process::WaitForExit(DWORD timeoutMs) {
    if (WaitForSingleObject(process, timeoutMs) != WAIT_OBJECT_0) {
        return STILL_ACTIVE;
    }
    DWORD code = STILL_ACTIVE;
    GetExitCodeProcess(process, &code);
    return code;
}

// Waiting on a null handle fails instead of timing out, so a process never started counts as not
// running.
bool Process::Running() const {
    return WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
}

void Process::Kill() {
    TerminateProcess(process, 255);
    // TerminateProcess only begins the ending; the wait lets it finish.
    WaitForSingleObject(process, 5000);
}

std::vector<HWND> WindowsOf(DWORD processId, const wchar_t* classPrefix) {
    Search search{processId, classPrefix, {}};
    EnumWindows(CollectTopLevel, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::wstring ClassName(HWND window) {
    wchar_t name[256] = {};
    GetClassNameW(window, name, 256);
    return name;
}

bool HasClassPrefix(HWND window, const wchar_t* prefix) {
    wchar_t name[256] = {};
    GetClassNameW(window, name, 256);
    return wcsncmp(name, prefix, wcslen(prefix)) == 0;
}

// Sends the messages itself because GetWindowTextW does not fetch the text of a control in another
// process. A hung window costs at most five seconds per message.
std::wstring Text(HWND window) {
    DWORD_PTR length = 0;
    SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &length);
    // One more for the terminator: "Glimra" needs 7, and the resize below cuts back to the 6
    // copied.
    std::wstring text(length + 1, L'\0');
    DWORD_PTR copied = 0;
    SendMessageTimeoutW(window, WM_GETTEXT, length + 1, reinterpret_cast<LPARAM>(text.data()),
                        SMTO_ABORTIFHUNG, 5000, &copied);
    text.resize(copied);
    return text;
}

Control ReadControl(HWND mainWindow, HWND window) {
    Control control;
    control.window = window;
    control.className = ClassName(window);
    control.text = Text(window);
    GetWindowRect(window, &control.rect);
    // Treats the RECT as two points and turns screen coordinates into client coordinates of the
    // main window.
    MapWindowPoints(nullptr, mainWindow, reinterpret_cast<POINT*>(&control.rect), 2);
    control.enabled = IsWindowEnabled(window) != FALSE;
    control.visible = IsWindowVisible(window) != FALSE;
    if (_wcsicmp(control.className.c_str(), L"ComboBox") == 0) {
        const LRESULT count = SendMessageW(window, CB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < count; ++i) {
            const LRESULT length = SendMessageW(window, CB_GETLBTEXTLEN, i, 0);
            std::wstring item(length + 1, L'\0');
            SendMessageW(window, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(item.data()));
            item.resize(length);
            control.items.push_back(item);
            control.itemData.push_back(SendMessageW(window, CB_GETITEMDATA, i, 0));
        }
        control.selection = int(SendMessageW(window, CB_GETCURSEL, 0, 0));
    }
    return control;
}

std::vector<Control> ReadControls(HWND mainWindow) {
    std::vector<HWND> children;
    EnumChildWindows(mainWindow, CollectChild, reinterpret_cast<LPARAM>(&children));
    std::vector<Control> controls;
    for (HWND child : children) {
        // EnumChildWindows also visits grandchildren, such as the parts inside a combo box; only
        // direct children are controls here.
        if (GetParent(child) == mainWindow) {
            controls.push_back(ReadControl(mainWindow, child));
        }
    }
    return controls;
}

bool Sync(HWND window) {
    DWORD_PTR ignored = 0;
    return SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &ignored) != 0;
}

void SendShortcut(HWND mainWindow, WPARAM code) {
    static const UINT message = RegisterWindowMessageW(L"Pellomarck_Refresh_Message");
    // Returns without waiting for the other process; the Sync after it comes back once the window
    // has got past this message.
    SendNotifyMessageW(mainWindow, message, code, 0);
    Sync(mainWindow);
}

void ChooseItem(HWND mainWindow, HWND list, int index) {
    // CB_SETCURSEL sends no CBN_SELCHANGE, so the parent is notified by hand, after the selection
    // is already in place.
    SendMessageW(list, CB_SETCURSEL, WPARAM(index), 0);
    SendMessageW(mainWindow, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(list), CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(list));
}

std::wstring ProgramDirectory() {
    // The tests' programs are built in tests/, the program in app/.
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring directory = path;
    directory.resize(directory.find_last_of(L'\\') + 1);
    return directory + L"..\\app\\";
}

} // namespace GlimraDriver
