// The benchmark build of Glimra: the application as Glimra.exe runs it, with
// Pellomarck.dll beside it, but with its capture and overlay on stand-ins
// that cost one copy of the frame each and report every presented frame.
#include "app/App.h"
#include "tools/benchmark-e2e/StandIns.h"

#include <windows.h>

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    GlimraBench::StandIns standIns(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    return Dededid::RunApplication(instance);
}
