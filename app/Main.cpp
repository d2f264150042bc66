// The program's entry.
#include "app/App.h"

#include <conio.h>
#include <windows.h>

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    _cwprintf(L"Starting up...\n");
    const int result = Dededid::RunApplication(instance);
    _cwprintf(L"\nShutdown\n");
    return result;
}
