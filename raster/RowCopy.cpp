#include "raster/RowCopy.h"

#include "raster/Simd.h"

#include <cstring>

#if defined(GLIMRA_X86_KERNELS)
#include <cpuid.h>
#endif

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GLIMRA_ROW_COPY_CHECKED
#endif
#elif defined(__SANITIZE_ADDRESS__)
#define GLIMRA_ROW_COPY_CHECKED
#endif
#if defined(GLIMRA_ROW_COPY_CHECKED)
#include <sanitizer/asan_interface.h>
#endif

namespace Raster::Detail {

namespace {

// Below this a string move's start-up costs more than the lines it spares.
constexpr std::size_t kShortestStringMove = 256;

bool HasFastStringMoves() {
#if defined(GLIMRA_X86_KERNELS)
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) == 0) {
        return false;
    }
    return (ebx & (1u << 9)) != 0; // CPUID.(EAX=07H, ECX=0):EBX.ERMS[bit 9]
#else
    return false;
#endif
}

// The string move is not instrumented: under AddressSanitizer a row that
// reaches outside its memory goes to memcpy instead, which reports it.
bool WithinMemory([[maybe_unused]] std::uint8_t* destination,
                  [[maybe_unused]] const std::uint8_t* source, [[maybe_unused]] std::size_t bytes) {
#if defined(GLIMRA_ROW_COPY_CHECKED)
    return __asan_region_is_poisoned(destination, bytes) == nullptr &&
           __asan_region_is_poisoned(const_cast<std::uint8_t*>(source), bytes) == nullptr;
#else
    return true;
#endif
}

} // namespace

bool CopiesRowByStringMove(std::size_t bytes) {
    static const bool fast = HasFastStringMoves();
    return fast && bytes >= kShortestStringMove && ActiveSimd() != SimdLevel::None;
}

void CopyRow(std::uint8_t* destination, const std::uint8_t* source, std::size_t bytes) {
#if defined(GLIMRA_X86_KERNELS)
    if (CopiesRowByStringMove(bytes) && WithinMemory(destination, source, bytes)) {
        asm volatile("rep movsb" : "+D"(destination), "+S"(source), "+c"(bytes) : : "memory");
        return;
    }
#endif
    std::memcpy(destination, source, bytes);
}

} // namespace Raster::Detail
