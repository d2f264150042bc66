// Once a lens's buffers exist, a frame allocates nothing: every heap
// allocation of this program is counted (malloc, calloc and realloc through
// the linker's wrapping, operator new by replacement).

#include "lens/reference/LensReference.h"
#include "lens/tests/LensTestFrame.h"
#include "lens/tests/ShippedLenses.h"
#include "raster/ColourEffect.h"

#include <atomic>
#include <cstdlib>
#include <gtest/gtest.h>
#include <new>
#include <random>

namespace {
std::atomic<long> allocations{0};
} // namespace

extern "C" {
void* __real_malloc(std::size_t size);
void* __real_calloc(std::size_t count, std::size_t size);
void* __real_realloc(void* memory, std::size_t size);

void* __wrap_malloc(std::size_t size) {
    ++allocations;
    return __real_malloc(size);
}
void* __wrap_calloc(std::size_t count, std::size_t size) {
    ++allocations;
    return __real_calloc(count, size);
}
void* __wrap_realloc(void* memory, std::size_t size) {
    ++allocations;
    return __real_realloc(memory, size);
}
}

namespace {
void* CountedNew(std::size_t size) {
    ++allocations;
    return __real_malloc(size == 0 ? 1 : size);
}
} // namespace

void* operator new(std::size_t size) {
    void* memory = CountedNew(size);
    if (memory == nullptr) {
        std::abort();
    }
    return memory;
}
void* operator new[](std::size_t size) {
    return operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return CountedNew(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return CountedNew(size);
}
void operator delete(void* memory) noexcept {
    std::free(memory);
}
void operator delete[](void* memory) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, std::size_t) noexcept {
    std::free(memory);
}
void operator delete(void* memory, const std::nothrow_t&) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, const std::nothrow_t&) noexcept {
    std::free(memory);
}

namespace Dededid::Lens {
namespace {

using Reference::Kind;

class LensAllocationTest : public ::testing::TestWithParam<Kind> {};

TEST_P(LensAllocationTest, FramesAfterTheFirstAllocateNothing) {
    std::mt19937 random(3);
    Testing::TestFrame frame(640, 480, 640 * 4 + 16);
    frame.Randomise(random);
    auto lens = Testing::CreateLens(GetParam());
    LensSettings settings;
    settings.zoom = 3.0f;
    lens->SetSettings(&settings);
    ASSERT_TRUE(lens->Render(frame.buffer, 320, 240));

    static constexpr Raster::ColourEffect kEffects[] = {Raster::kNoEffect, Raster::kInvert,
                                                        0x00FFFF00u, 0x00000000u};
    const long before = allocations.load();
    for (int i = 0; i < 24; ++i) {
        settings.glassTint = kEffects[i % 4];
        settings.backgroundTint = kEffects[(i / 4) % 4];
        lens->Render(frame.buffer, static_cast<int>(random() % 700) - 30,
                     static_cast<int>(random() % 540) - 30);
    }
    EXPECT_EQ(allocations.load() - before, 0);

    // A new zoom replaces the buffers: the counter does see the lens allocate.
    settings.zoom = 4.0f;
    const long beforeZoom = allocations.load();
    lens->Render(frame.buffer, 320, 240);
    EXPECT_GT(allocations.load() - beforeZoom, 0);
}

INSTANTIATE_TEST_SUITE_P(AllLenses, LensAllocationTest, ::testing::ValuesIn(Reference::kAllKinds),
                         [](const auto& info) { return Reference::KindName(info.param); });

} // namespace
} // namespace Dededid::Lens
