// A second process for the hook library tests: loads the library as the
// program does and exits with the id that GetWindowMessage gives (0 when the
// library or the export is missing).

#include "hookclient/PellomarckLoader.h"

int main() {
    const Dededid::PellomarckLoader loader;
    return loader.GetWindowMessage != nullptr ? static_cast<int>(loader.GetWindowMessage()) : 0;
}
