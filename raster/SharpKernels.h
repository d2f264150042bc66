#pragma once
// The row kernels of the sharp enlargement written once for every vector
// width, as RowKernels.h. Channels are worked on as 16-bit lanes; bytes are
// widened with the unpack pair and narrowed again with the saturating pack,
// which undo each other per 128-bit lane. The arithmetic is that of
// EnlargeArithmetic.h, lane for lane.

#include "raster/Simd.h"

#include <cstddef>
#include <cstdint>

namespace Raster::Detail {

// One channel per 16-bit lane: base, step, lo and hi of SharpTap.
template <class V> struct SharpTaps { typename V::Vector base, step, lo, hi; };

// The edge gain g in the forms the taps use. Below 4096, (r - l) * g >> 6
// is one high multiply of (r - l) << 7 by g << 3 (both within 16 signed
// bits, |r - l| being at most 255); larger gains take the two halves of
// the 32-bit product.
template <class V> struct SharpGains {
    typename V::Vector gain, doubled, scaled;
    bool small;
    explicit SharpGains(std::int32_t g)
        : gain(V::Set16(static_cast<std::uint16_t>(g))),
          doubled(V::Set16(static_cast<std::uint16_t>(2 * g))),
          scaled(V::Set16(static_cast<std::uint16_t>(g < 4096 ? g << 3 : 0))), small(g < 4096) {}
};

// Always inlined: called per vector, and a call would pass the four vectors
// through memory. With d0 = m - l and d2 = r - m, m is strictly between its
// neighbours where d0 and d2 have one strict sign, and on a longer slope
// where l - l2 or r2 - r has it too; 2m - l - r is d0 - d2.
template <class V, bool SmallGain>
[[gnu::always_inline]] inline SharpTaps<V>
MakeSharpTaps(typename V::Vector l2, typename V::Vector l, typename V::Vector m,
              typename V::Vector r, typename V::Vector r2, const SharpGains<V>& gains) {
    SharpTaps<V> taps;
    const auto zero = V::Set32(0);
    taps.lo = V::Min16(V::Min16(l, m), r);
    taps.hi = V::Max16(V::Max16(l, m), r);
    const auto d0 = V::Sub16(m, l);
    const auto d2 = V::Sub16(r, m);
    const auto between = V::Greater16(V::Sign16(d2, d0), zero);
    const auto onSlope = V::Greater16(
        V::Max16(V::Sign16(V::Sub16(l, l2), d0), V::Sign16(V::Sub16(r2, r), d0)), zero);
    const auto gradient = V::And(between, onSlope);
    const auto edge = V::AndNot(onSlope, between);
    const auto change = V::Add16(d0, d2);
    typename V::Vector edgeStep;
    if constexpr (SmallGain) {
        edgeStep = V::MultiplyHigh16(V::ShiftLeft16(change, 7), gains.scaled);
    } else {
        edgeStep = V::Or(V::ShiftLeft16(V::MultiplyHigh16(change, gains.gain), 10),
                         V::ShiftRight16(V::MultiplyLow16(change, gains.gain), 6));
    }
    const auto offset = V::MultiplyHigh16(V::ShiftLeft16(V::Sub16(d0, d2), 7), gains.doubled);
    taps.step = V::Select(edge, edgeStep, V::And(gradient, change));
    taps.base = V::Select(edge, V::Add16(V::Average16(l, r), offset), m);
    return taps;
}

// At scaled phases.
template <class V>
[[gnu::always_inline]] inline typename V::Vector SharpValues(const SharpTaps<V>& taps,
                                                             typename V::Vector phase) {
    const auto offset = V::MultiplyHigh16(taps.step, phase);
    return V::Min16(V::Max16(V::Add16(taps.base, offset), taps.lo), taps.hi);
}

// Where each byte of row lies strictly between those of above and below:
// all ones there, else zero. A pixel's kind along an axis needs this for it
// and for its two neighbours, so each row's is made once and kept.
template <class V>
std::size_t SharpBetweenKernel(const std::uint8_t* above, const std::uint8_t* row,
                               const std::uint8_t* below, std::uint8_t* out, std::size_t bytes) {
    constexpr std::size_t step = 4 * V::kPixels;
    const auto zero = V::Set32(0);
    std::size_t x = 0;
    for (; x + step <= bytes; x += step) {
        const auto m = V::Load(row + x);
        const auto l = V::Load(above + x);
        const auto r = V::Load(below + x);
        // Both m - min(l, r) and max(l, r) - m above zero.
        const auto inside = V::MinUnsigned8(V::SubtractSaturated8(m, V::MinUnsigned8(l, r)),
                                            V::SubtractSaturated8(V::MaxUnsigned8(l, r), m));
        V::Store(out + x, V::AndNot(V::Equal8(inside, zero), V::Set32(0xFFFFFFFFu)));
    }
    return x;
}

// The taps of one half of a vector of channels, widened to 16-bit lanes by
// `widen` (the low or the high unpack), so that the pack of the two halves'
// values gives the channels back in their order.
template <class V, bool SmallGain, class Widen>
[[gnu::always_inline]] inline void
SharpHalfTaps(typename V::Vector l, typename V::Vector m, typename V::Vector r,
              typename V::Vector mean, typename V::Vector edge, typename V::Vector gradient,
              const SharpGains<V>& gains, const Widen& widen, typename V::Vector& base,
              typename V::Vector& step) {
    const auto l16 = widen(l);
    const auto m16 = widen(m);
    const auto r16 = widen(r);
    const auto change = V::Sub16(r16, l16);
    typename V::Vector edgeStep;
    if constexpr (SmallGain) {
        edgeStep = V::MultiplyHigh16(V::ShiftLeft16(change, 7), gains.scaled);
    } else {
        edgeStep = V::Or(V::ShiftLeft16(V::MultiplyHigh16(change, gains.gain), 10),
                         V::ShiftRight16(V::MultiplyLow16(change, gains.gain), 6));
    }
    const auto offCentre = V::Sub16(V::Sub16(V::Add16(m16, m16), l16), r16);
    const auto offset = V::MultiplyHigh16(V::ShiftLeft16(offCentre, 7), gains.doubled);
    // Mask bytes repeated fill whole 16-bit lanes.
    const auto edge16 = widen.Mask(edge);
    step = V::Select(edge16, edgeStep, V::And(widen.Mask(gradient), change));
    base = V::Select(edge16, V::Add16(widen(mean), offset), m16);
}

template <class V> struct WidenLow {
    typename V::Vector zero;
    typename V::Vector operator()(typename V::Vector bytes) const {
        return V::UnpackLow8(bytes, zero);
    }
    typename V::Vector Mask(typename V::Vector mask) const { return V::UnpackLow8(mask, mask); }
};
template <class V> struct WidenHigh {
    typename V::Vector zero;
    typename V::Vector operator()(typename V::Vector bytes) const {
        return V::UnpackHigh8(bytes, zero);
    }
    typename V::Vector Mask(typename V::Vector mask) const { return V::UnpackHigh8(mask, mask); }
};

// Down the columns of one band: destination rows 0 ... count - 1 (at out,
// out + pitch, ...) all take source row 1 of rows[0 ... 2] (one byte a
// channel) as their nearest, at scaled phases[0 ... count - 1]; between[k] is
// SharpBetweenKernel's mask of rows[k] among its own neighbours. Returns the
// pixels done in every row.
template <class V, bool SmallGain>
std::size_t SharpBandPixels(const std::uint8_t* const rows[3], const std::uint8_t* const between[3],
                            std::uint8_t* out, std::size_t pitch, const std::int32_t* phases,
                            std::size_t count, std::size_t pixels, const SharpGains<V>& gains) {
    const WidenLow<V> low{V::Set32(0)};
    const WidenHigh<V> high{V::Set32(0)};
    std::size_t x = 0;
    for (; x + V::kPixels <= pixels; x += V::kPixels) {
        const std::size_t at = 4 * x;
        const auto l = V::Load(rows[0] + at);
        const auto m = V::Load(rows[1] + at);
        const auto r = V::Load(rows[2] + at);
        const auto lo = V::MinUnsigned8(V::MinUnsigned8(l, m), r);
        const auto hi = V::MaxUnsigned8(V::MaxUnsigned8(l, m), r);
        // Strictly between its neighbours, and so are one or both of them
        // (a longer slope) or neither (an edge).
        const auto inside = V::Load(between[1] + at);
        const auto onSlope = V::Or(V::Load(between[0] + at), V::Load(between[2] + at));
        const auto gradient = V::And(inside, onSlope);
        const auto edge = V::AndNot(onSlope, inside);
        const auto mean = V::Average8(l, r);
        typename V::Vector lowBase, lowStep, highBase, highStep;
        SharpHalfTaps<V, SmallGain>(l, m, r, mean, edge, gradient, gains, low, lowBase, lowStep);
        SharpHalfTaps<V, SmallGain>(l, m, r, mean, edge, gradient, gains, high, highBase, highStep);
        std::uint8_t* row = out + at;
        for (std::size_t i = 0; i < count; ++i, row += pitch) {
            const auto phase = V::Set16(static_cast<std::uint16_t>(phases[i]));
            // Saturated to bytes first: clamping to lo ... hi gives the same.
            const auto values =
                V::PackUnsigned16(V::Add16(lowBase, V::MultiplyHigh16(lowStep, phase)),
                                  V::Add16(highBase, V::MultiplyHigh16(highStep, phase)));
            V::Store(row, V::MinUnsigned8(V::MaxUnsigned8(values, lo), hi));
        }
    }
    return x;
}

template <class V>
std::size_t SharpBandKernel(const std::uint8_t* const rows[3], const std::uint8_t* const between[3],
                            std::uint8_t* out, std::size_t pitch, const std::int32_t* phases,
                            std::size_t count, std::size_t pixels, std::int32_t gain) {
    const SharpGains<V> gains(gain);
    return gains.small
               ? SharpBandPixels<V, true>(rows, between, out, pitch, phases, count, pixels, gains)
               : SharpBandPixels<V, false>(rows, between, out, pitch, phases, count, pixels, gains);
}

} // namespace Raster::Detail
