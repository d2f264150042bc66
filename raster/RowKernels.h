#pragma once
// The tint and the inversion of 32-bit pixels written once for every vector width. V supplies
// the vector type and its operations; each instruction set's file instantiates
// it with its own V (in an unnamed namespace, so nothing is shared between
// files built with different instruction sets). All work stays inside 32-bit
// pixel lanes except the pack and unpack pair, which undo each other per
// 128-bit lane, so the same steps serve 128- and 256-bit vectors.

#include "raster/Simd.h"

#include <cstddef>
#include <cstdint>

namespace Raster::Detail {

template <class V> typename V::Vector TintLevels(typename V::Vector pixels) {
    // Per pixel (55 b0 + 20 b2) + 181 b1, then >> 8: the luminance in each 32-bit lane.
    const auto evenBytes = V::And(pixels, V::Set32(0x00FF00FF));
    const auto oddBytes = V::ShiftRight16(pixels, 8);
    const auto sum = V::Add32(V::MultiplyAdd16(evenBytes, V::Set32(20u << 16 | 55u)),
                              V::MultiplyAdd16(oddBytes, V::Set32(181u)));
    return V::ShiftRight32(sum, 8);
}

template <class V> typename V::Vector WashChannel(typename V::Vector levels, std::uint32_t c) {
    const auto product = V::MultiplyLow16(levels, V::Set16(static_cast<std::uint16_t>(c)));
    return V::ShiftRight16(
        V::MultiplyHighUnsigned16(product, V::Set16(static_cast<std::uint16_t>(kReciprocal255))),
        7);
}

template <class V>
std::size_t TintRowKernel(std::uint8_t* row, std::size_t pixels, std::uint32_t colour) {
    constexpr std::size_t step = 2 * V::kPixels;
    const std::uint32_t c0 = colour & 0xFFu;
    const std::uint32_t c1 = colour >> 8 & 0xFFu;
    const std::uint32_t c2 = colour >> 16 & 0xFFu;
    const auto fourthBytes = V::Set32(0xFF000000u);
    std::size_t x = 0;
    for (; x + step <= pixels; x += step) {
        std::uint8_t* first = row + 4 * x;
        std::uint8_t* second = first + 4 * V::kPixels;
        const auto a = V::Load(first);
        const auto b = V::Load(second);
        // One 16-bit lane per pixel.
        const auto levels = V::PackSigned32(TintLevels<V>(a), TintLevels<V>(b));
        const auto blueGreen =
            V::Or(WashChannel<V>(levels, c0), V::ShiftLeft16(WashChannel<V>(levels, c1), 8));
        const auto red = WashChannel<V>(levels, c2);
        V::Store(first, V::Or(V::UnpackLow16(blueGreen, red), V::And(a, fourthBytes)));
        V::Store(second, V::Or(V::UnpackHigh16(blueGreen, red), V::And(b, fourthBytes)));
    }
    return x;
}

template <class V> std::size_t InvertRowKernel(std::uint8_t* row, std::size_t pixels) {
    const auto colourBytes = V::Set32(0x00FFFFFFu);
    std::size_t x = 0;
    for (; x + V::kPixels <= pixels; x += V::kPixels) {
        std::uint8_t* at = row + 4 * x;
        V::Store(at, V::Xor(V::Load(at), colourBytes));
    }
    return x;
}

} // namespace Raster::Detail
