// glimra-lens: renders a lens over a binary PPM picture as the magnifier
// would show it. See Usage() for the options.

#include "tools/glimra-lens/LensTool.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    GlimraLens::Options options;
    std::string error;
    if (!GlimraLens::ParseArguments(argc, argv, options, error)) {
        std::fprintf(stderr, "glimra-lens: %s\n", error.c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(GlimraLens::Usage(), stdout);
        return 0;
    }
    const int code = GlimraLens::Run(options, error);
    if (code != 0) {
        std::fprintf(stderr, "glimra-lens: %s\n", error.c_str());
    }
    return code;
}
