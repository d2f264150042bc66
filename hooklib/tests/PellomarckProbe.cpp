// A second process for the hook library tests: loads the library as the
// program does and exits with the id that GetWindowMessage gives (0 when the
// library or the export is missing). With the argument "uninstall" it first
// removes the hooks through the shared state, whoever installed them; with
// "install" it installs them and ends without removing them.

#include "hookclient/PellomarckLoader.h"

#include <cstring>

int main(int argc, char** argv) {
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
