/*
 * Keeps a list of entries in step with Google Benchmark's own registry and builds the names that
 * link an operation to its reference. Add puts the same name in both, so main can look up an
 * entry's measured time and its reference's in one map. The link is text only: a reference that
 * matches no measured name gets no ratio.
 */
#include "tools/benchmark/Harness.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace GlimraBench {

namespace {

std::vector<Entry>& MutableEntries() {
    static std::vector<Entry> entries;
    return entries;
}

} // namespace

std::string SizeName(Size size) {
    return std::to_string(size.width) + "x" + std::to_string(size.height);
}

std::string ZoomName(float zoom) {
    char text[16];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(zoom));
    return text;
}

int SourceDimension(int pictureDimension, float zoom) {
    // The mask clears the low bit: 1920 at zoom 36 gives 53.33, cut to 53, then 52.
    return static_cast<int>(pictureDimension / static_cast<double>(zoom)) & ~1;
}

void Add(const std::string& name, const std::string& reference, double maxRatio,
         std::function<void(benchmark::State&)> body) {
    MutableEntries().push_back({name, reference, maxRatio});
    benchmark::RegisterBenchmark(name.c_str(),
                                 [body = std::move(body)](benchmark::State& state) { body(state); })
        ->Unit(benchmark::kMicrosecond)
        ->UseRealTime()
        ->ComputeStatistics("min", [](const std::vector<double>& times) {
            // Main.cpp finds this aggregate by its name, "min", so the two spellings have to
            // agree.
            return *std::min_element(times.begin(), times.end());
        });
}

const std::vector<Entry>& Entries() {
    return MutableEntries();
}

void CountBytes(benchmark::State& state, std::int64_t bytesPerIteration) {
    // The iteration count is final only after the timing loop, so benchmarks call this last.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * bytesPerIteration);
}

std::string MemcpyName(Size size) {
    return "memcpy/" + SizeName(size);
}

std::string PixmanNearestName(Size size, const std::string& zoom) {
    return "pixman-nearest/zoom:" + zoom + "/" + SizeName(size);
}

std::string PixmanBilinearName(Size size, const std::string& zoom) {
    return "pixman-bilinear/zoom:" + zoom + "/" + SizeName(size);
}

std::string LibyuvBilinearName(Size size, const std::string& zoom) {
    return "libyuv-ARGBScale-bilinear/zoom:" + zoom + "/" + SizeName(size);
}

std::string LibyuvName(const std::string& function, Size size) {
    return "libyuv-" + function + "/" + SizeName(size);
}

} // namespace GlimraBench
