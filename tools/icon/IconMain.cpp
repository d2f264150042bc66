// glimra-icon FILE: writes the program's icon file.
#include "tools/icon/IconImage.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: glimra-icon FILE.ico\n");
        return 2;
    }
    const std::vector<std::uint8_t> file = GlimraIcon::BuildIconFile();
    std::FILE* out = std::fopen(argv[1], "wb");
    if (out == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    // The write result is held until after fclose, because buffered bytes may only reach the disk
    // there; the status is 0 only if both succeed.
    const bool ok = std::fwrite(file.data(), 1, file.size(), out) == file.size();
    return std::fclose(out) == 0 && ok ? 0 : 1;
}
