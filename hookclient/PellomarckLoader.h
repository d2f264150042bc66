#pragma once
// Binds the hook library at run time: loads it from the program's own
// directory and looks up its nine exports. Every caller tests an entry for
// null before calling it. Windows only.

#include "hooklib/CursorReport.h"
#include "ui/UniqueHandle.h"

#include <windows.h>

namespace Dededid {

class PellomarckLoader {
public:
    using InstallHookEntry = BOOL(WINAPI*)(HWND target);
    using UninstallHookEntry = BOOL(WINAPI*)();
    using PollCursorDataEntry = Pellomarck::CursorReport*(WINAPI*)(DWORD milliseconds);
    using PollCursorDataOrWakeEntry = Pellomarck::CursorReport*(WINAPI*)(DWORD milliseconds,
                                                                         HANDLE wake);
    using GetWindowMessageEntry = UINT(WINAPI*)();
    using ParkCursorEntry = BOOL(WINAPI*)();
    using ForgetHeldKeysEntry = BOOL(WINAPI*)();
    using RenewHooksEntry = BOOL(WINAPI*)();
    using MouseButtonTimeEntry = BOOL(WINAPI*)(DWORD* tick);

    static constexpr const wchar_t* kLibraryFileName = L"Pellomarck.dll";

    // Loads fileName (a plain file name) from the directory of the program's
    // executable, never through the library search order, so no library of
    // that name in the current directory or on the path is picked up.
    explicit PellomarckLoader(const wchar_t* fileName = kLibraryFileName);
    // Removes the hooks once more (harmless when they are gone), then
    // unloads the library.
    virtual ~PellomarckLoader();

    PellomarckLoader(const PellomarckLoader&) = delete;
    PellomarckLoader& operator=(const PellomarckLoader&) = delete;

    HMODULE Module() const { return module.Get(); }

private:
    Orvex::Core::UniqueModule module;

public:
    // Written only by the constructor; null when missing.
    InstallHookEntry InstallHook = nullptr;
    UninstallHookEntry UninstallHook = nullptr;
    PollCursorDataEntry PollCursorData = nullptr;
    // PollCursorData whose wait ends also when wake is signalled, so news the
    // library does not see (the focus tracker's) ends it too.
    PollCursorDataOrWakeEntry PollCursorDataOrWake = nullptr;
    GetWindowMessageEntry GetWindowMessage = nullptr;
    ParkCursorEntry ParkCursor = nullptr;
    // Has the keyboard hook forget the keys it holds (after a session change).
    ForgetHeldKeysEntry ForgetHeldKeys = nullptr;
    // On the hook thread: installs the low-level hooks again when the system
    // has removed them.
    RenewHooksEntry RenewHooks = nullptr;
    // The tick count of the last mouse button event the hooks saw.
    MouseButtonTimeEntry MouseButtonTime = nullptr;
};

// The full path of fileName in the directory of the program's executable;
// false when fileName is not a plain file name or the path does not fit.
bool PathBesideProgram(const wchar_t* fileName, wchar_t* path, DWORD capacity);

} // namespace Dededid
