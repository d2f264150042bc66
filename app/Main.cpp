// The program's entry.
#include "app/App.h"
#include "app/SingleInstance.h"

#include <conio.h>
#include <windows.h>

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    // Before anything is made: a second instance would take over the hooks
    // and the hidden pointers of the first.
    const Dededid::InstanceLock lock;
    if (lock.AnotherInstanceRuns()) {
        return Dededid::HandOverToRunningInstance();
    }
    _cwprintf(L"Starting up...\n");
    const int result = Dededid::RunApplication(instance);
    _cwprintf(L"\nShutdown\n");
    return result;
}
