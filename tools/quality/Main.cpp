// glimra-quality: enlarges a 1x picture by each of the program's choices and
// by two reference filters, compares each with the truth at that size and
// prints the tables (SSIM on luminance, colour error near edges) with the
// targets of the sharp enlargement.
//   glimra-quality ONE.ppm N:TRUTH.ppm ...

#include "raster/Enlarge.h"
#include "tools/glimra-lens/LensTool.h"
#include "tools/quality/Quality.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using GlimraQuality::Picture;

// Reports its own failures with the path, so callers need only stop. The picture is assigned only
// on success; a failed read leaves it as it was.
bool Read(const std::string& path, Picture& picture) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        std::fprintf(stderr, "glimra-quality: cannot open %s\n", path.c_str());
        return false;
    }
    Raster::PixelBufferPtr buffer;
    std::string error;
    const bool read = GlimraLens::ReadPpm(file, buffer, error);
    // Closed before the result is looked at, so that both outcomes release the file.
    std::fclose(file);
    if (!read) {
        std::fprintf(stderr, "glimra-quality: %s: %s\n", path.c_str(), error.c_str());
        return false;
    }
    picture = GlimraQuality::FromBuffer(*buffer);
    return true;
}

struct Level {
    int zoom;
    Picture truth;
};

// The order matters: Measure casts the first three indices to Raster::Smoothing and gives the last
// two to the reference filters, and the targets in main pick their scores by the same indices.
constexpr const char* kNames[] = {"Pixels", "Smooth", "Sharp", "Catmull-Rom", "Lanczos-3"};
constexpr int kWays = 5;

struct Scores {
    double ssim[kWays];
    double edge[kWays];
};

// Enlarges the 1x picture to the truth's exact size in each of the five ways and scores every
// result against that truth, so one Scores holds a whole table row for both tables.
Scores Measure(const Picture& one, const Level& level) {
    Scores scores{};
    const int width = level.truth.width;
    const int height = level.truth.height;
    for (int way = 0; way < kWays; ++way) {
        Picture enlarged(width, height);
        if (way < 3) {
            // Buffer() is not const, since it hands out a writable pointer to the pixels, so the
            // constant 1x picture is copied first.
            Picture source = one;
            Raster::PixelBuffer from = source.Buffer();
            Raster::PixelBuffer to = enlarged.Buffer();
            Raster::Enlarge(from, to, static_cast<Raster::Smoothing>(way));
        } else {
            enlarged = GlimraQuality::EnlargeWithFilter(one, width, height,
                                                        way == 3 ? GlimraQuality::Filter::CatmullRom
                                                                 : GlimraQuality::Filter::Lanczos3);
        }
        scores.ssim[way] = GlimraQuality::LuminanceSsim(level.truth, enlarged);
        scores.edge[way] = GlimraQuality::EdgeColourError(level.truth, enlarged);
    }
    return scores;
}

// The ssim flag picks both the score array and the number format, so the two tables share one
// layout: a row for each zoom, a column for each way.
void PrintTable(const char* title, const std::vector<Level>& levels,
                const std::vector<Scores>& scores, bool ssim) {
    std::printf("\n%s\n\n| zoom |", title);
    for (const char* name : kNames) {
        std::printf(" %s |", name);
    }
    std::printf("\n| ---: |");
    for (int way = 0; way < kWays; ++way) {
        std::printf(" ---: |");
    }
    std::printf("\n");
    for (std::size_t i = 0; i < levels.size(); ++i) {
        std::printf("| %d |", levels[i].zoom);
        for (int way = 0; way < kWays; ++way) {
            std::printf(ssim ? " %.4f |" : " %.2f |",
                        ssim ? scores[i].ssim[way] : scores[i].edge[way]);
        }
        std::printf("\n");
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: glimra-quality ONE.ppm N:TRUTH.ppm ...\n");
        return 2;
    }
    Picture one;
    if (!Read(argv[1], one)) {
        return 1;
    }
    // All truths are loaded and checked before anything is measured, so a bad argument ends the
    // run before any table is printed.
    std::vector<Level> levels;
    for (int i = 2; i < argc; ++i) {
        const std::string argument = argv[i];
        const std::size_t colon = argument.find(':');
        Level level;
        // Without a colon, substr takes the whole argument, which the next test then rejects. Text
        // that is not a number gives 0 and fails the lower limit of 2. The file is read only once
        // both checks have passed.
        level.zoom = std::atoi(argument.substr(0, colon).c_str());
        if (colon == std::string::npos || level.zoom < 2 ||
            !Read(argument.substr(colon + 1), level.truth)) {
            std::fprintf(stderr, "glimra-quality: %s is not N:TRUTH.ppm\n", argument.c_str());
            return 2;
        }
        // The sizes must match exactly: a 320 x 200 picture at zoom 3 needs a truth of 960 x 600.
        // The comparisons walk both pictures with one set of dimensions.
        if (level.truth.width != one.width * level.zoom ||
            level.truth.height != one.height * level.zoom) {
            std::fprintf(stderr, "glimra-quality: %s is not %d times the 1x picture\n",
                         argument.c_str(), level.zoom);
            return 2;
        }
        levels.push_back(std::move(level));
    }
    std::vector<Scores> scores;
    for (const Level& level : levels) {
        scores.push_back(Measure(one, level));
    }
    PrintTable("SSIM on luminance (higher is better)", levels, scores, true);
    PrintTable("Mean colour error near edges, 0 ... 255 (lower is better)", levels, scores, false);

    // Each flag starts true and is cleared by a single failing zoom. At least one level exists
    // here, because argc is at least 3 and each bad argument has already returned. Indices 0 to 3
    // are Pixels, Smooth, Sharp and Catmull-Rom.
    bool sharpest = true;
    bool colours = true;
    bool stretch = true;
    for (const Scores& s : scores) {
        sharpest = sharpest && s.ssim[2] > s.ssim[0] && s.ssim[2] > s.ssim[1];
        colours = colours && s.edge[2] <= s.edge[1];
        stretch = stretch && s.ssim[2] >= s.ssim[3];
    }
    std::printf("\nTarget, Sharp above Pixels and Smooth in SSIM at every zoom: %s\n",
                sharpest ? "met" : "MISSED");
    std::printf("Target, Sharp's colour error near edges no worse than Smooth's: %s\n",
                colours ? "met" : "MISSED");
    std::printf("Stretch target, Sharp at or above Catmull-Rom in SSIM: %s\n",
                stretch ? "met" : "missed");
    // A missed target is only printed and does not change the exit status.
    return 0;
}
