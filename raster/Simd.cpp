#include "raster/Simd.h"

#include <atomic>

namespace Raster::Detail {

namespace {

SimdLevel Detect() {
#if defined(GLIMRA_X86_KERNELS)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2")) {
        return SimdLevel::Avx2;
    }
    if (__builtin_cpu_supports("sse2")) {
        return SimdLevel::Sse2;
    }
#endif
    return SimdLevel::None;
}

std::atomic<SimdLevel> limit{SimdLevel::Avx2};

} // namespace

SimdLevel AvailableSimd() {
    static const SimdLevel available = Detect();
    return available;
}

void LimitSimd(SimdLevel level) {
    limit.store(level, std::memory_order_relaxed);
}

SimdLevel ActiveSimd() {
    const SimdLevel available = AvailableSimd();
    const SimdLevel cap = limit.load(std::memory_order_relaxed);
    return static_cast<int>(cap) < static_cast<int>(available) ? cap : available;
}

#if !defined(GLIMRA_X86_KERNELS)
// Without x86 kernels ActiveSimd() is None and the operations never call
// these; they exist so the portable build links. Each does no pixel.
std::size_t TintRowSse2(std::uint8_t*, std::size_t, std::uint32_t) {
    return 0;
}
std::size_t TintRowAvx2(std::uint8_t*, std::size_t, std::uint32_t) {
    return 0;
}
std::size_t InvertRowSse2(std::uint8_t*, std::size_t) {
    return 0;
}
std::size_t InvertRowAvx2(std::uint8_t*, std::size_t) {
    return 0;
}
std::size_t DoubleRowSse2(const std::uint8_t*, std::uint8_t*, std::size_t) {
    return 0;
}
std::size_t DoubleRowAvx2(const std::uint8_t*, std::uint8_t*, std::size_t) {
    return 0;
}
std::size_t DoubleRowPastCachesSse2(const std::uint8_t*, std::uint8_t*, std::size_t) {
    return 0;
}
std::size_t DoubleRowPastCachesAvx2(const std::uint8_t*, std::uint8_t*, std::size_t) {
    return 0;
}
void FenceStoresSse2() {}
std::size_t FillRunsSse2(const std::uint8_t*, std::uint8_t*, const std::uint16_t*, std::size_t,
                         std::size_t) {
    return 0;
}
std::size_t EqualBlocksSse2(const std::uint8_t*, const std::uint8_t*, std::size_t) {
    return 0;
}
std::size_t EqualBlocksAvx2(const std::uint8_t*, const std::uint8_t*, std::size_t) {
    return 0;
}
#endif

} // namespace Raster::Detail
