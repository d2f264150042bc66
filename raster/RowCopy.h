#pragma once
// Copies a row already made (in a small buffer that stays in the first-level
// cache) into a picture. Portable code.
//
// Vector stores into a picture larger than the cache first read every line
// they overwrite (read for ownership). On processors with fast string moves
// (the ERMS feature) `rep movsb` of a whole row writes full lines without
// reading them, and the picture stays in the cache for whatever reads it
// next, unlike non-temporal stores.

#include <cstddef>
#include <cstdint>

namespace Raster::Detail {

void CopyRow(std::uint8_t* destination, const std::uint8_t* source, std::size_t bytes);

// Whether CopyRow takes the string move for a row of this size: x86 with
// ERMS, the vector paths not capped to scalar (so tests reach both), and a
// row long enough for it to pay.
bool CopiesRowByStringMove(std::size_t bytes);

} // namespace Raster::Detail
