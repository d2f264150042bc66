#pragma once
// The vector levels a test runs its cases under: scalar, and every level the
// processor has.

#include "raster/Simd.h"

#include <gtest/gtest.h>
#include <vector>

namespace Raster::Testing {

inline std::vector<Detail::SimdLevel> SimdLevels() {
    std::vector<Detail::SimdLevel> levels{Detail::SimdLevel::None};
    for (Detail::SimdLevel level : {Detail::SimdLevel::Sse2, Detail::SimdLevel::Avx2}) {
        if (static_cast<int>(level) <= static_cast<int>(Detail::AvailableSimd())) {
            levels.push_back(level);
        }
    }
    return levels;
}

inline const char* SimdName(Detail::SimdLevel level) {
    switch (level) {
    case Detail::SimdLevel::None:
        return "scalar";
    case Detail::SimdLevel::Sse2:
        return "SSE2";
    case Detail::SimdLevel::Avx2:
        return "AVX2";
    }
    return "?";
}

// Caps the vector level for one pass of a test and lifts the cap afterwards.
class SimdPass {
public:
    explicit SimdPass(Detail::SimdLevel level) : trace(__FILE__, __LINE__, SimdName(level)) {
        Detail::LimitSimd(level);
    }
    ~SimdPass() { Detail::LimitSimd(Detail::SimdLevel::Avx2); }
    SimdPass(const SimdPass&) = delete;
    SimdPass& operator=(const SimdPass&) = delete;

private:
    testing::ScopedTrace trace;
};

} // namespace Raster::Testing
