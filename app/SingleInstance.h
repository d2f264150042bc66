#pragma once
// One Glimra per session: a second start finds the running one, asks it to
// come back from the notification area and to the front, and ends. Decided
// before anything else is made, so a second start never loads the hook
// library or touches the pointers. Windows only.

#include "ui/UniqueHandle.h"

#include <windows.h>

namespace Dededid {

// Held by the running instance for its whole life; per session (Local\).
inline constexpr wchar_t kInstanceMutexName[] = L"Local\\Glimra_Instance";
// The main window's class: fixed, so another process finds the window by its
// class and not by its title (which, say, an Explorer window on a folder
// called Glimra shares). It keeps the framework's class prefix.
inline constexpr wchar_t kMainWindowClassName[] = L"Orvex_GenericWndClass_Empty_Glimra";
// Posted to the running instance's main window: restore from the
// notification area if hidden, and come to the front.
inline constexpr wchar_t kActivateMessageName[] = L"Glimra_Activate";
// How long a second start waits for the running instance's window (it may
// still be starting).
inline constexpr DWORD kRunningWindowWaitMs = 2000;

class InstanceLock {
public:
    // Creates the session's instance mutex, or finds it taken.
    InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Another instance of this session holds the mutex.
    bool AnotherInstanceRuns() const { return anotherRuns; }

private:
    Orvex::Core::UniqueHandle mutex;
    bool anotherRuns = false;
};

// For a second start: lets the running instance take the foreground and asks
// it to come to the front; without its window after kRunningWindowWaitMs,
// says "Glimra is already running.". Answers the exit code, 0.
int HandOverToRunningInstance();

} // namespace Dededid
