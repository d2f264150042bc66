// The benchmark build of Glimra: the application as Glimra.exe runs it, with
// Pellomarck.dll beside it, but with its capture and output on stand-ins
// that report every presented frame (StandIns.h). Its one argument names the
// stand-ins' mode: instant (the default), overlay-60hz or window-60hz.
#include "app/App.h"
#include "tools/benchmark-e2e/StandIns.h"
#include "ui/MessageLoop.h"

#include <shellapi.h>
#include <windows.h>

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    GlimraBench::Mode mode = GlimraBench::Mode::Instant;
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    const bool understood =
        arguments != nullptr && (count < 2 || GlimraBench::ParseMode(arguments[1], mode));
    LocalFree(arguments);
    if (!understood) {
        return 2;
    }
    GlimraBench::StandIns standIns(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN),
                                   mode);
    Dededid::App app(instance, standIns.Duplication());
    if (!app.StartupOk()) {
        return 1;
    }
    return Orvex::Core::Thread::RunMessageLoop();
}
