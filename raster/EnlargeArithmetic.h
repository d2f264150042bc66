#pragma once
// The fixed-point arithmetic of the smooth and the sharp enlargement, one
// channel at a time. The fast paths and the plain versions both use these
// definitions, so that they agree byte for byte. Portable code.
//
// Positions: destination pixel j of n covers source coordinates in units
// where source pixel k spans [k, k + 1); its centre lies at
// (j + 1/2) * sourceLength / n, held in 16.16 fixed point and rounded down.

#include <cstdint>

namespace Raster::Detail {

inline constexpr std::uint32_t CentrePosition(std::uint32_t j, std::uint32_t sourceLength,
                                              std::uint32_t destinationLength) {
    return static_cast<std::uint32_t>((std::uint64_t{2u * j + 1u} * sourceLength << 16) /
                                      (std::uint64_t{2} * destinationLength));
}

// CentrePosition(j, ...) for j = 0, 1, 2, ... in turn, the quotient and
// remainder carried from one to the next instead of a 64-bit division each
// (a library call in the 32-bit build).
class CentrePositions {
public:
    CentrePositions(std::uint32_t sourceLength, std::uint32_t destinationLength)
        : divisor(std::uint64_t{2} * destinationLength),
          stepQuotient((std::uint64_t{2} * sourceLength << 16) / divisor),
          stepRemainder((std::uint64_t{2} * sourceLength << 16) % divisor),
          quotient((std::uint64_t{sourceLength} << 16) / divisor),
          remainder((std::uint64_t{sourceLength} << 16) % divisor) {}
    std::uint32_t Next() {
        const auto position = static_cast<std::uint32_t>(quotient);
        quotient += stepQuotient;
        remainder += stepRemainder;
        if (remainder >= divisor) {
            remainder -= divisor;
            ++quotient;
        }
        return position;
    }

private:
    std::uint64_t divisor;
    std::uint64_t stepQuotient;
    std::uint64_t stepRemainder;
    std::uint64_t quotient;
    std::uint64_t remainder;
};

// Smooth (bilinear): destination pixel j blends source pixels first and
// first + 1 with `weight` / 128 of the second (seven bits, so that a byte
// pair multiply-add can take both weights). Held to the row at both ends: the
// first and the last half pixel take the end pixels alone (weight 0).
struct LinearTap {
    std::uint32_t first;
    std::uint32_t weight;
};

// The tap of the destination pixel whose centre lies at `position`.
inline constexpr LinearTap LinearTapAt(std::uint32_t position, std::uint32_t sourceLength) {
    if (position < 0x8000u) {
        return {0, 0};
    }
    const std::uint32_t shifted = position - 0x8000u;
    const std::uint32_t first = shifted >> 16;
    if (first + 1 >= sourceLength) {
        return {sourceLength - 1, 0};
    }
    return {first, shifted >> 9 & 0x7Fu};
}

inline constexpr LinearTap MakeLinearTap(std::uint32_t j, std::uint32_t sourceLength,
                                         std::uint32_t destinationLength) {
    return LinearTapAt(CentrePosition(j, sourceLength, destinationLength), sourceLength);
}

inline constexpr std::uint32_t Blend(std::uint32_t a, std::uint32_t b, std::uint32_t weight) {
    return (a * (128u - weight) + b * weight + 64u) >> 7;
}

// Sharp: destination pixel j takes the source pixel under its centre,
// `nearest`, reshaped by where in that pixel the centre lies: `phase` is that
// place minus one half, in 1/128 of a source pixel (-64 ... 63).
struct SharpPlace {
    std::uint32_t nearest;
    std::int32_t phase;
};

// The place of the destination pixel whose centre lies at `position`.
inline constexpr SharpPlace SharpPlaceAt(std::uint32_t position) {
    return {position >> 16, static_cast<std::int32_t>(position >> 9 & 0x7Fu) - 64};
}

inline constexpr SharpPlace MakeSharpPlace(std::uint32_t j, std::uint32_t sourceLength,
                                           std::uint32_t destinationLength) {
    return SharpPlaceAt(CentrePosition(j, sourceLength, destinationLength));
}

// The steepness of a sharp edge: the enlargement ratio in 1/128, so that an
// edge ramps over one destination pixel. Held to 8191 (ratios of 64 and more
// ramp over less than a pixel, which no eye can tell), so that every step
// below fits 16 signed bits.
inline constexpr std::int32_t EdgeGain(std::uint32_t sourceLength,
                                       std::uint32_t destinationLength) {
    const std::uint64_t gain =
        (std::uint64_t{destinationLength} * 128u + sourceLength / 2) / sourceLength;
    return gain > 8191u ? 8191 : static_cast<std::int32_t>(gain);
}

// How one channel of a pixel m, between its neighbours l and r (and the next
// ones out, l2 and r2), is reshaped across the pixel. Along one axis a source
// pixel is one of three kinds:
// - flat: not strictly between its neighbours (a plateau, the core of a line,
//   a corner): it keeps its value over its whole extent, as when repeated;
// - edge: strictly between them and the only such pixel of its slope: an edge
//   between two levels passes through it, and its value says where. The edge
//   is placed there (the level of l on one side, of r on the other) and
//   ramps over one destination pixel;
// - gradient: strictly between them, like a neighbour on its slope: a ramp,
//   through the pixel centre with half the slope from l to r.
// The value at phase p is clamp(base + (step * 256 p >> 16), lo, hi), all
// within 16 signed bits, with lo and hi the smallest and largest of l, m and
// r: no value leaves the range of the pixels it comes from.
struct SharpTap {
    std::int32_t base;
    std::int32_t step;
    std::int32_t lo;
    std::int32_t hi;
};

inline constexpr std::int32_t Smaller(std::int32_t a, std::int32_t b) {
    return a < b ? a : b;
}
inline constexpr std::int32_t Larger(std::int32_t a, std::int32_t b) {
    return a > b ? a : b;
}

inline constexpr SharpTap MakeSharpTap(std::int32_t l2, std::int32_t l, std::int32_t m,
                                       std::int32_t r, std::int32_t r2, std::int32_t edgeGain) {
    const std::int32_t lo = Smaller(Smaller(l, m), r);
    const std::int32_t hi = Larger(Larger(l, m), r);
    const bool up = l < m && m < r;
    const bool down = l > m && m > r;
    if (!up && !down) {
        return {m, 0, lo, hi};
    }
    const bool gradient = up ? (l2 < l || r < r2) : (l2 > l || r > r2);
    if (gradient) {
        return {m, r - l, lo, hi};
    }
    // The edge's level change r - l over one destination pixel, moved from
    // the middle of the source pixel by as much as m lies off the middle of
    // the two levels: base = (l + r) / 2 + ratio * (m - (l + r) / 2) and step
    // = 2 * ratio * (r - l), with the ratio edgeGain / 128.
    const std::int32_t offset = (2 * m - l - r) * 128 * (edgeGain * 2) >> 16;
    return {((l + r + 1) >> 1) + offset, (r - l) * edgeGain >> 6, lo, hi};
}

// The phase as the vector paths hold it, 256 times larger.
inline constexpr std::int32_t ScaledPhase(std::int32_t phase) {
    return phase * 256;
}

inline constexpr std::uint32_t SharpValue(const SharpTap& tap, std::int32_t scaledPhase) {
    const std::int32_t offset = tap.step * scaledPhase >> 16;
    return static_cast<std::uint32_t>(Smaller(Larger(tap.base + offset, tap.lo), tap.hi));
}

} // namespace Raster::Detail
