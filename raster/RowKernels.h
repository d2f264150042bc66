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

// One channel of the wash, c * L / 255 rounded down for every level L, as one
// high multiply: for c below 255 of L by ScaledChannelFactor(c); for c = 255
// of L * 256 by 257 (ScaledChannelShift gives the 8).
template <class V> struct ScaledChannel {
    explicit ScaledChannel(std::uint32_t c)
        : shift(V::ShiftCount(ScaledChannelShift(c))),
          factor(V::Set16(static_cast<std::uint16_t>(ScaledChannelFactor(c)))) {}
    typename V::Vector operator()(typename V::Vector levels) const {
        return V::MultiplyHighUnsigned16(V::ShiftLeft16(levels, shift), factor);
    }
    typename V::Count shift;
    typename V::Vector factor;
};

// A channel of 0 or 255: the level itself, or nothing.
template <class V> struct MaskedChannel {
    explicit MaskedChannel(std::uint32_t c) : mask(V::Set16(c == 0 ? 0 : 0xFFFF)) {}
    typename V::Vector operator()(typename V::Vector levels) const { return V::And(levels, mask); }
    typename V::Vector mask;
};

template <class V, template <class> class Channel>
std::size_t TintRows(std::uint8_t* row, std::size_t pixels, std::uint32_t colour) {
    constexpr std::size_t step = 2 * V::kPixels;
    const Channel<V> wash0(colour & 0xFFu);
    const Channel<V> wash1(colour >> 8 & 0xFFu);
    const Channel<V> wash2(colour >> 16 & 0xFFu);
    const auto fourthBytes = V::Set32(0xFF000000u);
    std::size_t x = 0;
    for (; x + step <= pixels; x += step) {
        std::uint8_t* first = row + 4 * x;
        std::uint8_t* second = first + 4 * V::kPixels;
        const auto a = V::Load(first);
        const auto b = V::Load(second);
        // One 16-bit lane per pixel.
        const auto levels = V::PackSigned32(TintLevels<V>(a), TintLevels<V>(b));
        const auto blueGreen = V::Or(wash0(levels), V::ShiftLeft16(wash1(levels), 8));
        const auto red = wash2(levels);
        V::Store(first, V::Or(V::UnpackLow16(blueGreen, red), V::And(a, fourthBytes)));
        V::Store(second, V::Or(V::UnpackHigh16(blueGreen, red), V::And(b, fourthBytes)));
    }
    return x;
}

template <class V>
std::size_t TintRowKernel(std::uint8_t* row, std::size_t pixels, std::uint32_t colour) {
    // Every tint the lists offer has channels of 0 or 255 only; those need no multiply.
    if (IsMaskColour(colour)) {
        return TintRows<V, MaskedChannel>(row, pixels, colour);
    }
    return TintRows<V, ScaledChannel>(row, pixels, colour);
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
