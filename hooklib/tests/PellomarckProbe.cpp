// A second process for the hook library tests: loads the library as the
// program does and exits with the id that GetWindowMessage gives (0 when the
// library or the export is missing). With the argument "uninstall" it first
// removes the hooks through the shared state, whoever installed them.

#include "hookclient/PellomarckLoader.h"

#include <cstring>

int main(int argc, char** argv) {
    const Dededid::PellomarckLoader loader;
    if (argc > 1 && std::strcmp(argv[1], "uninstall") == 0 && loader.UninstallHook != nullptr) {
        loader.UninstallHook();
    }
    return loader.GetWindowMessage != nullptr ? static_cast<int>(loader.GetWindowMessage()) : 0;
}
