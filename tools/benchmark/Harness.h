#pragma once
// The benchmark program's registry: every measured operation names the
// reference it is compared with, and the ratio it has to stay within, if any.

#include <benchmark/benchmark.h>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace GlimraBench {

struct Size {
    int width;
    int height;
};

// Every operation is measured at both sizes; targets are checked at the first.
inline constexpr Size kSizes[] = {{1920, 1080}, {3840, 2160}};
inline constexpr Size kTargetSize = kSizes[0];
inline bool IsTargetSize(Size size) {
    return size.width == kTargetSize.width && size.height == kTargetSize.height;
}

std::string SizeName(Size size);

// The zooms every magnifying operation is measured at, and their names.
inline constexpr float kZooms[] = {2.0f, 4.0f, 36.0f};
std::string ZoomName(float zoom);
// A picture dimension divided by the zoom, truncated and made even: the size
// a lens cuts out of the frame.
int SourceDimension(int pictureDimension, float zoom);

// Registers a benchmark called `name`. `reference` is the full name of the
// benchmark it is compared with (empty: none); `maxRatio` (0: none) is the
// highest time ratio to the reference that meets the target.
void Add(const std::string& name, const std::string& reference, double maxRatio,
         std::function<void(benchmark::State&)> body);

struct Entry {
    std::string name;
    std::string reference;
    double maxRatio;
};
const std::vector<Entry>& Entries();

// Sets the bytes processed per iteration, for the rate column.
void CountBytes(benchmark::State& state, std::int64_t bytesPerIteration);

// Each part of the program registers its benchmarks here; main calls them in
// this order.
void RegisterReferences();
void RegisterRasterBenchmarks();
void RegisterLensBenchmarks();
void RegisterPackingBenchmarks();
void RegisterFrameBenchmarks();
void RegisterCaptureBenchmarks();
void RegisterRestBenchmarks();

// Names of the reference benchmarks, shared by the parts that compare with them.
std::string MemcpyName(Size size);
std::string PixmanNearestName(Size size, const std::string& zoom);
std::string LibyuvName(const std::string& function, Size size);
std::string PixmanBilinearName(Size size, const std::string& zoom);
// ARGBScale with kFilterBilinear.
std::string LibyuvBilinearName(Size size, const std::string& zoom);

} // namespace GlimraBench
