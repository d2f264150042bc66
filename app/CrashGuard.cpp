/*
 * Installs a process-wide exception filter that undoes the system changes and then defers to the
 * earlier filter. The state lives at file level because the system's callback carries no context,
 * and interlocked flags guard the steps that must not run twice.
 */
#include "app/CrashGuard.h"

#include "app/ScreenSaver.h"
#include "app/SystemCursors.h"

#include <windows.h>

namespace Dededid {
namespace {

LPTOP_LEVEL_EXCEPTION_FILTER previousFilter = nullptr;
volatile LONG installed = 0;
volatile LONG restoring = 0;
volatile LONG screenSaverKnown = 0;
bool savedScreenSaverActive = true;

LONG WINAPI RestoreOnCrash(EXCEPTION_POINTERS* exception) {
    // Only the first crashing thread restores; a second one goes straight on.
    if (InterlockedExchange(&restoring, 1) == 0) {
        if (screenSaverKnown != 0) {
            SetScreenSaverActive(savedScreenSaverActive);
        }
        RestoreSystemCursors();
    }
    if (previousFilter != nullptr) {
        const LONG answer = previousFilter(exception);
        if (answer != EXCEPTION_CONTINUE_SEARCH) {
            return answer;
        }
    }
    return EXCEPTION_EXECUTE_HANDLER;
}

} // namespace

void InstallCrashGuard() {
    // A second install would save RestoreOnCrash as its own previous filter, which would then call
    // itself without end.
    if (InterlockedExchange(&installed, 1) == 0) {
        previousFilter = SetUnhandledExceptionFilter(RestoreOnCrash);
    }
}

void RecordScreenSaverFlag(bool screenSaverWasActive) {
    // The value is written before the flag is raised, so a filter that sees the flag finds the
    // value in place.
    savedScreenSaverActive = screenSaverWasActive;
    InterlockedExchange(&screenSaverKnown, 1);
}

void RemoveCrashGuard() {
    if (InterlockedExchange(&installed, 0) == 1) {
        SetUnhandledExceptionFilter(previousFilter);
        previousFilter = nullptr;
        InterlockedExchange(&screenSaverKnown, 0);
    }
}

} // namespace Dededid
