/*
 * Chooses between the vector kernels and the plain row code for 32-bit sources. BestLevel reports
 * the widest path the processor runs, and the caller hands that level to a packer, which forwards
 * the whole frame to the matching kernel and returns. Level::None, or a build without the x86
 * kernels, falls through to the scalar rows. The packers don't check the level against the
 * processor, so a level it lacks would run instructions it cannot execute.
 */
#include "directx/PackingSimd.h"

#include "directx/PackingKernels.h"
#include "directx/PackingRows.h"

namespace Orvex::DirectX::Simd {

// Asks for the widest set first, since a processor with AVX2 also reports SSSE3 and SSE2 and the
// first match wins.
Level BestLevel() {
#if GLIMRA_PACKING_X86
    // The processor's features, including the system's saving of the wide
    // registers, read once.
    static const Level best = __builtin_cpu_supports("avx2")    ? Level::Avx2
                              : __builtin_cpu_supports("ssse3") ? Level::Ssse3
                              : __builtin_cpu_supports("sse2")  ? Level::Sse2
                                                                : Level::None;
    return best;
#else
    return Level::None;
#endif
}

void PackYuv32(Level level, const Raster::PixelBuffer& source, std::uint8_t* destination,
               std::uint32_t destinationPitch, bool uyvy) {
#if GLIMRA_PACKING_X86
    if (level == Level::Avx2) {
        Kernels::PackYuvAvx2(source, destination, destinationPitch, uyvy);
        return;
    }
    if (level == Level::Ssse3) {
        Kernels::PackYuvSsse3(source, destination, destinationPitch, uyvy);
        return;
    }
    if (level == Level::Sse2) {
        Kernels::PackYuvSse2(source, destination, destinationPitch, uyvy);
        return;
    }
#endif
    // Each pair of pixels becomes four bytes, and width / 2 rounds down: a width of 5 gives two
    // pairs, 8 bytes, and the fifth pixel is not written.
    PackingRows::ForEachRow(source, destination, destinationPitch,
                            [&](const std::uint8_t* in, std::uint8_t* out) {
                                // The byte order is a template argument, so it is decided once per
                                // row and not inside the pixel loop.
                                uyvy ? PackingRows::PackYuvRow<4, true>(in, out, source.width / 2)
                                     : PackingRows::PackYuvRow<4, false>(in, out, source.width / 2);
                            });
}

void PackRgb16From32(Level level, const Raster::PixelBuffer& source, std::uint8_t* destination,
                     std::uint32_t destinationPitch, bool sixBitGreen) {
#if GLIMRA_PACKING_X86
    if (level == Level::Avx2) {
        Kernels::PackRgb16Avx2(source, destination, destinationPitch, sixBitGreen);
        return;
    }
    if (level == Level::Ssse3) {
        Kernels::PackRgb16Ssse3(source, destination, destinationPitch, sixBitGreen);
        return;
    }
    if (level == Level::Sse2) {
        Kernels::PackRgb16Sse2(source, destination, destinationPitch, sixBitGreen);
        return;
    }
#endif
    const PackingRows::ChannelTables& tables =
        sixBitGreen ? PackingRows::tables565 : PackingRows::tables555;
    PackingRows::ForEachRow(source, destination, destinationPitch,
                            [&](const std::uint8_t* in, std::uint8_t* out) {
                                PackingRows::PackRgb16Row<4>(in, out, source.width, tables);
                            });
}

} // namespace Orvex::DirectX::Simd
