#pragma once
// Drives a running Glimra.exe from another process, as a user or a script
// would: starts it, finds its windows, reads its controls, sends it the hook
// library's shortcut message and answers its message boxes. Windows only.

#include <string>
#include <vector>
#include <windows.h>

namespace GlimraDriver {

struct Control {
    HWND window = nullptr;
    std::wstring className;
    std::wstring text;
    RECT rect{}; // in the main window's client coordinates
    bool enabled = false;
    bool visible = false;
    // Combo boxes only.
    std::vector<std::wstring> items;
    std::vector<LRESULT> itemData;
    int selection = -1;
};

class Process {
public:
    Process() = default;
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    // Starts the program (full path) in its own directory.
    bool Start(const std::wstring& program);
    // The main window, waited for up to timeoutMs; null when it never came.
    HWND WaitForMainWindow(DWORD timeoutMs = 20000);
    // A message box of the program whose text contains text; null on time-out.
    HWND WaitForMessageBox(const std::wstring& text, DWORD timeoutMs = 20000);
    // Presses IDOK, IDYES or IDNO of a message box and waits until it is gone.
    static void Answer(HWND box, int button);
    // Exit code once the process has ended, or STILL_ACTIVE on time-out.
    DWORD WaitForExit(DWORD timeoutMs = 20000);
    bool Running() const;
    // Ends the process without its shutdown (last resort of a failed test).
    void Kill();

    HANDLE Handle() const { return process; }
    DWORD Id() const { return processId; }
    HWND MainWindow() const { return mainWindow; }

private:
    HANDLE process = nullptr;
    DWORD processId = 0;
    HWND mainWindow = nullptr;
};

// The top-level windows of a process whose class name starts with prefix.
std::vector<HWND> WindowsOf(DWORD processId, const wchar_t* classPrefix);
std::wstring ClassName(HWND window);
bool HasClassPrefix(HWND window, const wchar_t* prefix);
std::wstring Text(HWND window);
// Every child window of the main window, in the system's order.
std::vector<Control> ReadControls(HWND mainWindow);
Control ReadControl(HWND mainWindow, HWND control);

// Sends the hook library's registered message with a shortcut code, then
// waits until the window thread has handled it.
void SendShortcut(HWND mainWindow, WPARAM code);
// Selects item index of a drop list and notifies the parent as the list does.
void ChooseItem(HWND mainWindow, HWND list, int index);
// Waits until every message sent so far has been handled (false on time-out).
bool Sync(HWND window);

// The directory of the built program (with Pellomarck.dll), ending in '\\'.
std::wstring ProgramDirectory();

} // namespace GlimraDriver
