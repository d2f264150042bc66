#pragma once
// Colour effects selected by one 32-bit word. Portable code.

#include "raster/PixelBuffer.h"

#include <cstdint>

namespace Raster {

// Top byte zero: tint with the low 24 bits (laid out like a pixel);
// top byte set and low 24 bits set: invert; 0xFF000000 (and any other word
// with zero low bits): nothing.
using ColourEffect = std::uint32_t;

inline constexpr ColourEffect kNoEffect = 0xFF000000u;
inline constexpr ColourEffect kInvert = 0xFFFFFFFFu;

// True for the words ApplyColourEffect answers with Invert.
inline constexpr bool IsInversion(ColourEffect effect) {
    return (effect & 0xFF000000u) != 0 && (effect & 0x00FFFFFFu) != 0;
}

void ApplyColourEffect(PixelBuffer& buffer, ColourEffect effect);
void Tint(PixelBuffer& buffer, std::uint32_t colour);
void Invert(PixelBuffer& buffer);

} // namespace Raster
