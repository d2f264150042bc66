#pragma once
// The row kernels of the sharp enlargement written once for every vector
// width, as RowKernels.h. Channels are worked on as bytes, 4 * V::kPixels a
// vector; only the taps' base and step and the values before their clamp
// take 16-bit lanes, widened with the unpack pair and narrowed again with the
// saturating pack, which undo each other per 128-bit lane. The arithmetic is
// that of EnlargeArithmetic.h, lane for lane.

#include "raster/Simd.h"

#include <cstddef>
#include <cstdint>

namespace Raster::Detail {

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

// Where each byte of row does not lie strictly between those of above and
// below: all ones there, else zero (the polarity the kernels take with the
// fewest operations). A pixel's kind along an axis needs this for it and for
// its two neighbours, so each row's is made once and kept. Its operations
// are those SharpTwiceBytes starts with, so that where both take the same
// rows they are worked out once.
template <class V>
[[gnu::always_inline]] inline typename V::Vector
SharpOutsideBytes(typename V::Vector above, typename V::Vector row, typename V::Vector below) {
    const auto lower = V::MinUnsigned8(above, below);
    const auto higher = V::MaxUnsigned8(above, below);
    // Both row - lower and higher - row above zero.
    const auto inside =
        V::MinUnsigned8(V::SubtractSaturated8(row, lower), V::SubtractSaturated8(higher, row));
    return V::Equal8(inside, V::Set32(0));
}

template <class V>
std::size_t SharpOutsideKernel(const std::uint8_t* above, const std::uint8_t* row,
                               const std::uint8_t* below, std::uint8_t* out, std::size_t bytes) {
    constexpr std::size_t step = 4 * V::kPixels;
    std::size_t x = 0;
    for (; x + step <= bytes; x += step) {
        V::Store(out + x,
                 SharpOutsideBytes<V>(V::Load(above + x), V::Load(row + x), V::Load(below + x)));
    }
    return x;
}

// The taps of one half of a vector of channels, widened to 16-bit lanes by
// `widen` (the low or the high unpack), so that the pack of the two halves'
// values gives the channels back in their order. Always inlined: called per
// vector, and a call would pass the vectors through memory.
template <class V, bool SmallGain, class Widen>
[[gnu::always_inline]] inline void
SharpHalfTaps(typename V::Vector l, typename V::Vector m, typename V::Vector r,
              typename V::Vector mean, typename V::Vector edge, typename V::Vector notGradient,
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
    step = V::Blend(edge16, edgeStep, V::AndNot(widen.Mask(notGradient), change));
    base = V::Blend(edge16, V::Add16(widen(mean), offset), m16);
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

// The taps of a vector of channels: lo and hi as bytes, base and step in the
// two unpacked halves.
template <class V> struct SharpVectorTaps {
    typename V::Vector lo, hi, lowBase, lowStep, highBase, highStep;
};

// From the channels before (l), at (m) and after (r) along one axis and
// SharpOutsideKernel's masks of each (lOut, mOut, rOut).
template <class V, bool SmallGain>
[[gnu::always_inline]] inline SharpVectorTaps<V>
MakeSharpVectorTaps(typename V::Vector l, typename V::Vector m, typename V::Vector r,
                    typename V::Vector lOut, typename V::Vector mOut, typename V::Vector rOut,
                    const SharpGains<V>& gains) {
    SharpVectorTaps<V> taps;
    taps.lo = V::MinUnsigned8(V::MinUnsigned8(l, m), r);
    taps.hi = V::MaxUnsigned8(V::MaxUnsigned8(l, m), r);
    // Strictly between its neighbours, and so are one or both of them (a
    // longer slope: a gradient) or neither (an edge).
    const auto neitherBetween = V::And(lOut, rOut);
    const auto notGradient = V::Or(mOut, neitherBetween);
    const auto edge = V::AndNot(mOut, neitherBetween);
    const auto mean = V::Average8(l, r);
    const auto zero = V::Set32(0);
    SharpHalfTaps<V, SmallGain>(l, m, r, mean, edge, notGradient, gains, WidenLow<V>{zero},
                                taps.lowBase, taps.lowStep);
    SharpHalfTaps<V, SmallGain>(l, m, r, mean, edge, notGradient, gains, WidenHigh<V>{zero},
                                taps.highBase, taps.highStep);
    return taps;
}

// base + (step * phase >> 16) for both halves, saturated to bytes and
// clamped to lo ... hi (which gives the clamp of the unsaturated values).
template <class V>
[[gnu::always_inline]] inline typename V::Vector
SharpBytes(typename V::Vector lowBase, typename V::Vector lowStep, typename V::Vector lowPhase,
           typename V::Vector highBase, typename V::Vector highStep, typename V::Vector highPhase,
           typename V::Vector lo, typename V::Vector hi) {
    const auto values =
        V::PackUnsigned16(V::Add16(lowBase, V::MultiplyHigh16(lowStep, lowPhase)),
                          V::Add16(highBase, V::MultiplyHigh16(highStep, highPhase)));
    return V::MinUnsigned8(V::MaxUnsigned8(values, lo), hi);
}

// Both values of a vector of channels enlarged exactly twice, before the
// centre (scaled phase -8192) and after it (+8192), with the edge gain of
// that zoom (256), worked out on bytes. The arithmetic of SharpValue reduces
// there to moving m towards r (after) or towards l (before), held at r or l:
// at an edge by the smaller of |m - l| and |r - m| (2m - l after, 2m - r
// before, clamped), at a gradient by an eighth of |r - l|, rounded down
// towards the higher neighbour and up towards the lower (m + floor(change /
// 8) after, m + floor(-change / 8) before); a flat channel stays m. Sources
// as MakeSharpVectorTaps.
//
// Worked out as the middle of three: with raised = m + up and lowered =
// m - down (up and down at least 0), after is the middle of raised, lowered
// and r, before that of raised, lowered and l, so a neighbour above m holds
// raised at it and one below holds lowered. At an edge up is m - min(l, r)
// and down max(l, r) - m, which gives 2m - l and 2m - r where m lies between
// l and r; where it does not, one of them is 0 and the neighbour lies on its
// side, so the middle is m. At a gradient up and down are the eighth of
// |r - l| rounded down and up, whichever way the slope runs.
template <class V>
[[gnu::always_inline]] inline void
SharpTwiceBytes(typename V::Vector l, typename V::Vector m, typename V::Vector r,
                typename V::Vector lOut, typename V::Vector mOut, typename V::Vector rOut,
                typename V::Vector& before, typename V::Vector& after) {
    const auto zero = V::Set32(0);
    const auto lower = V::MinUnsigned8(l, r);
    const auto higher = V::MaxUnsigned8(l, r);
    const auto aboveLower = V::SubtractSaturated8(m, lower);
    const auto belowHigher = V::SubtractSaturated8(higher, m);
    // |r - l|, used where m lies between them.
    const auto size = V::SubtractSaturated8(higher, lower);
    const auto eighth = V::And(V::ShiftRight16(size, 3), V::Set32(0x1F1F1F1Fu));
    // Halvings that round up, as often as the shift: the eighth rounded up.
    const auto eighthUp = V::Average8(V::Average8(V::Average8(size, zero), zero), zero);
    const auto notGradient = V::Or(mOut, V::And(lOut, rOut));
    const auto raised = V::AddSaturated8(m, V::Blend(notGradient, aboveLower, eighth));
    const auto lowered = V::SubtractSaturated8(m, V::Blend(notGradient, belowHigher, eighthUp));
    // The middle of the three, as raised >= m >= lowered.
    after = V::MaxUnsigned8(lowered, V::MinUnsigned8(raised, r));
    before = V::MaxUnsigned8(lowered, V::MinUnsigned8(raised, l));
}

// The four values of a vector of channels enlarged exactly four times, at
// scaled phases -12288, -4096, 4096 and 12288, with the edge gain of that
// zoom (512), worked out on bytes. With A = m - lo, B = hi - m and
// D = hi - lo, an edge rising to the later side comes out at lo plus
// max(0, A - 3B), clamp(2 (A - B)), clamp(3A - B) and clamp(4A) (clamped to
// 0 ... D), a falling one at the same in the other order; a gradient at
// m + floor(change * phase / 256), that is m minus the quotients of 3D and D
// by 16 rounded up and plus them rounded down (in the direction of the
// change), clamped to lo ... hi. Sources as MakeSharpVectorTaps.
template <class V>
[[gnu::always_inline]] inline void
SharpFourTimesBytes(typename V::Vector l, typename V::Vector m, typename V::Vector r,
                    typename V::Vector lOut, typename V::Vector mOut, typename V::Vector rOut,
                    typename V::Vector values[4]) {
    const auto lo = V::MinUnsigned8(V::MinUnsigned8(l, m), r);
    const auto hi = V::MaxUnsigned8(V::MaxUnsigned8(l, m), r);
    const auto neitherBetween = V::And(lOut, rOut);
    const auto notGradient = V::Or(mOut, neitherBetween);
    const auto edge = V::AndNot(mOut, neitherBetween);
    const auto rising = V::Equal8(r, hi);
    const auto zero = V::Set32(0);
    const auto toLo = V::SubtractSaturated8(m, lo);
    const auto toHi = V::SubtractSaturated8(hi, m);
    const auto size = V::SubtractSaturated8(hi, lo);
    // Edges, as offsets from lo in the order of a rising one.
    const auto nearer = V::SubtractSaturated8(toLo, toHi);
    const auto twiceToLo = V::AddSaturated8(toLo, toLo);
    const auto edge0 = V::SubtractSaturated8(V::SubtractSaturated8(nearer, toHi), toHi);
    const auto edge1 = V::MinUnsigned8(size, V::AddSaturated8(nearer, nearer));
    const auto edge2 =
        V::MinUnsigned8(size, V::SubtractSaturated8(twiceToLo, V::SubtractSaturated8(toHi, toLo)));
    const auto edge3 = V::MinUnsigned8(size, V::AddSaturated8(twiceToLo, twiceToLo));
    // Gradients: D / 16 and 3D / 16 rounded down and up, by halvings that
    // round up (Average8 with 0) and shifts that round down (3D / 4 as
    // D - D / 4 rounded the other way).
    const auto half = [&](typename V::Vector x) { return V::Average8(x, zero); };
    const auto quarterDown = [&](typename V::Vector x) {
        return V::And(V::ShiftRight16(x, 2), V::Set32(0x3F3F3F3Fu));
    };
    const auto sixteenthUp = half(half(half(half(size))));
    const auto sixteenthDown = V::And(V::ShiftRight16(size, 4), V::Set32(0x0F0F0F0Fu));
    const auto threeSixteenthsDown = quarterDown(V::Sub8(size, half(half(size))));
    const auto threeSixteenthsUp = half(half(V::Sub8(size, quarterDown(size))));
    const typename V::Vector up[4] = {
        V::SubtractSaturated8(m, threeSixteenthsUp), V::SubtractSaturated8(m, sixteenthUp),
        V::AddSaturated8(m, sixteenthDown), V::AddSaturated8(m, threeSixteenthsDown)};
    const typename V::Vector down[4] = {
        V::AddSaturated8(m, threeSixteenthsDown), V::AddSaturated8(m, sixteenthDown),
        V::SubtractSaturated8(m, sixteenthUp), V::SubtractSaturated8(m, threeSixteenthsUp)};
    const typename V::Vector edges[4] = {edge0, edge1, edge2, edge3};
    // Unrolled, so that the arrays stay in registers at -O2 too.
#pragma GCC unroll 4
    for (int s = 0; s < 4; ++s) {
        const auto edgeValue = V::Add8(lo, V::Select(rising, edges[s], edges[3 - s]));
        const auto gradientValue = V::Select(rising, up[s], down[s]);
        const auto value = V::Blend(edge, edgeValue, V::Blend(notGradient, m, gradientValue));
        values[s] = V::MinUnsigned8(V::MaxUnsigned8(value, lo), hi);
    }
}

// The Zoom values of a vector of channels enlarged exactly Zoom (2 or 4)
// times, from the first to the last phase. Where no channel of the vector
// lies between its neighbours (flat areas, most of a screen), every value is
// m, and the arithmetic is skipped.
template <class V, int Zoom>
[[gnu::always_inline]] inline void SharpWholeBytes(typename V::Vector l, typename V::Vector m,
                                                   typename V::Vector r, typename V::Vector lOut,
                                                   typename V::Vector mOut, typename V::Vector rOut,
                                                   typename V::Vector values[Zoom]) {
    static_assert(Zoom == 2 || Zoom == 4);
    if (V::IsAllOnesMask(mOut)) {
#pragma GCC unroll 4
        for (int s = 0; s < Zoom; ++s) {
            values[s] = m;
        }
    } else if constexpr (Zoom == 2) {
        SharpTwiceBytes<V>(l, m, r, lOut, mOut, rOut, values[0], values[1]);
    } else {
        SharpFourTimesBytes<V>(l, m, r, lOut, mOut, rOut, values);
    }
}

// Bands (one or two) bands of a picture enlarged exactly Zoom (2 or 4) times
// down, one source row after the other: their Zoom * Bands rows, pitch apart
// from out, as SharpBandPixels would make them, from rows[0 ... Bands + 2]
// (one above the first band's source row to two below the last) and the
// masks of the first two. The masks of the rows below each band, which the
// next bands need, are made on the way, into nextOutside[0 ... Bands - 1].
template <class V, int Zoom, int Bands>
std::size_t SharpBandsWholeKernel(const std::uint8_t* const rows[],
                                  const std::uint8_t* const outside[2],
                                  std::uint8_t* const nextOutside[], std::uint8_t* out,
                                  std::size_t pitch, std::size_t pixels) {
    static_assert(Bands == 1 || Bands == 2);
    constexpr int kRows = Bands + 3;
    // Held apart from the arrays, which the stores could otherwise change.
    const std::uint8_t* source[kRows];
    for (int o = 0; o < kRows; ++o) {
        source[o] = rows[o];
    }
    const std::uint8_t* const aboveOutside = outside[0];
    const std::uint8_t* const centreOutside = outside[1];
    std::uint8_t* made[Bands];
    for (int b = 0; b < Bands; ++b) {
        made[b] = nextOutside[b];
    }
    std::size_t x = 0;
    for (; x + V::kPixels <= pixels; x += V::kPixels) {
        const std::size_t at = 4 * x;
        typename V::Vector w[kRows];
        typename V::Vector masks[Bands + 2];
        // Unrolled, so that the vectors stay in registers.
#pragma GCC unroll 5
        for (int o = 0; o < kRows; ++o) {
            w[o] = V::Load(source[o] + at);
        }
        masks[0] = V::Load(aboveOutside + at);
        masks[1] = V::Load(centreOutside + at);
#pragma GCC unroll 2
        for (int b = 0; b < Bands; ++b) {
            masks[b + 2] = SharpOutsideBytes<V>(w[b + 1], w[b + 2], w[b + 3]);
            V::Store(made[b] + at, masks[b + 2]);
        }
        // The second band first: it shares the operations of the mask just
        // made for its centre row, which are then still in registers.
#pragma GCC unroll 2
        for (int b = Bands - 1; b >= 0; --b) {
            typename V::Vector values[Zoom];
            SharpWholeBytes<V, Zoom>(w[b], w[b + 1], w[b + 2], masks[b], masks[b + 1], masks[b + 2],
                                     values);
#pragma GCC unroll 4
            for (int s = 0; s < Zoom; ++s) {
                V::Store(out + (b * Zoom + s) * pitch + at, values[s]);
            }
        }
    }
    return x;
}

template <class V, int Zoom>
std::size_t SharpBandWholeKernel(const std::uint8_t* const rows[],
                                 const std::uint8_t* const outside[2],
                                 std::uint8_t* const nextOutside[], std::uint8_t* out,
                                 std::size_t pitch, std::size_t pixels, int bands) {
    return bands == 2
               ? SharpBandsWholeKernel<V, Zoom, 2>(rows, outside, nextOutside, out, pitch, pixels)
               : SharpBandsWholeKernel<V, Zoom, 1>(rows, outside, nextOutside, out, pitch, pixels);
}

// Down the columns of one band: destination rows 0 ... count - 1 (at out,
// out + pitch, ...) all take source row 1 of rows[0 ... 2] (one byte a
// channel) as their nearest, at scaled phases[0 ... count - 1]; outside[k] is
// SharpOutsideKernel's mask of rows[k] among its own neighbours. Returns the
// pixels done in every row.
template <class V, bool SmallGain>
std::size_t SharpBandPixels(const std::uint8_t* const rows[3], const std::uint8_t* const outside[3],
                            std::uint8_t* out, std::size_t pitch, const std::int32_t* phases,
                            std::size_t count, std::size_t pixels, const SharpGains<V>& gains) {
    // Held apart from the arrays, which the stores could otherwise change.
    const std::uint8_t* const above = rows[0];
    const std::uint8_t* const centre = rows[1];
    const std::uint8_t* const below = rows[2];
    const std::uint8_t* const aboveOutside = outside[0];
    const std::uint8_t* const centreOutside = outside[1];
    const std::uint8_t* const belowOutside = outside[2];
    std::size_t x = 0;
    for (; x + V::kPixels <= pixels; x += V::kPixels) {
        const std::size_t at = 4 * x;
        const auto m = V::Load(centre + at);
        const auto mOut = V::Load(centreOutside + at);
        std::uint8_t* row = out + at;
        if (V::IsAllOnesMask(mOut)) {
            // Flat down every column here: the centre row's channels throughout.
            for (std::size_t i = 0; i < count; ++i, row += pitch) {
                V::Store(row, m);
            }
            continue;
        }
        const SharpVectorTaps<V> taps = MakeSharpVectorTaps<V, SmallGain>(
            V::Load(above + at), m, V::Load(below + at), V::Load(aboveOutside + at), mOut,
            V::Load(belowOutside + at), gains);
        for (std::size_t i = 0; i < count; ++i, row += pitch) {
            const auto phase = V::Set16(static_cast<std::uint16_t>(phases[i]));
            V::Store(row, SharpBytes<V>(taps.lowBase, taps.lowStep, phase, taps.highBase,
                                        taps.highStep, phase, taps.lo, taps.hi));
        }
    }
    return x;
}

template <class V>
std::size_t SharpBandKernel(const std::uint8_t* const rows[3], const std::uint8_t* const outside[3],
                            std::uint8_t* out, std::size_t pitch, const std::int32_t* phases,
                            std::size_t count, std::size_t pixels, std::int32_t gain) {
    const SharpGains<V> gains(gain);
    return gains.small
               ? SharpBandPixels<V, true>(rows, outside, out, pitch, phases, count, pixels, gains)
               : SharpBandPixels<V, false>(rows, outside, out, pitch, phases, count, pixels, gains);
}

// Along a row: the taps of source pixels 0 ... pixels - 1 from a row that
// starts two pixels early (padded) and the masks of SharpOutsideKernel along
// it starting one pixel early (outside), as four planes: lo and hi one byte a
// channel, base and step one 16-bit word a channel, pixel by pixel.
template <class V, bool SmallGain>
std::size_t SharpAlongPixels(const std::uint8_t* padded, const std::uint8_t* outside,
                             std::uint8_t* lo, std::uint8_t* hi, std::int16_t* base,
                             std::int16_t* step, std::size_t pixels, const SharpGains<V>& gains) {
    constexpr std::size_t bytes = 4 * V::kPixels;
    std::size_t k = 0;
    for (; k + V::kPixels <= pixels; k += V::kPixels) {
        const std::size_t at = 4 * k;
        const auto m = V::Load(padded + at + 8);
        const auto mOut = V::Load(outside + at + 4);
        SharpVectorTaps<V> taps;
        if (V::IsAllOnesMask(mOut)) {
            // Flat along the row here: each channel its own value at every phase.
            const auto zero = V::Set32(0);
            taps = {m, m, V::UnpackLow8(m, zero), zero, V::UnpackHigh8(m, zero), zero};
        } else {
            taps = MakeSharpVectorTaps<V, SmallGain>(
                V::Load(padded + at + 4), m, V::Load(padded + at + 12), V::Load(outside + at), mOut,
                V::Load(outside + at + 8), gains);
        }
        V::Store(lo + at, taps.lo);
        V::Store(hi + at, taps.hi);
        auto* baseBytes = reinterpret_cast<std::uint8_t*>(base + at);
        auto* stepBytes = reinterpret_cast<std::uint8_t*>(step + at);
        V::Store(baseBytes, V::FirstOfHalves(taps.lowBase, taps.highBase));
        V::Store(baseBytes + bytes, V::SecondOfHalves(taps.lowBase, taps.highBase));
        V::Store(stepBytes, V::FirstOfHalves(taps.lowStep, taps.highStep));
        V::Store(stepBytes + bytes, V::SecondOfHalves(taps.lowStep, taps.highStep));
    }
    return k;
}

template <class V>
std::size_t SharpAlongKernel(const std::uint8_t* padded, const std::uint8_t* outside,
                             std::uint8_t* lo, std::uint8_t* hi, std::int16_t* base,
                             std::int16_t* step, std::size_t pixels, std::int32_t gain) {
    const SharpGains<V> gains(gain);
    return gains.small
               ? SharpAlongPixels<V, true>(padded, outside, lo, hi, base, step, pixels, gains)
               : SharpAlongPixels<V, false>(padded, outside, lo, hi, base, step, pixels, gains);
}

// Along a row enlarged exactly Zoom (2 or 4) times: destination pixel
// Zoom k + s takes source pixel k at the phase of destination pixel s, the
// same for every k; the values come straight from SharpTwiceBytes or
// SharpFourTimesBytes and are spread by interleaving. Sources as
// SharpAlongPixels; returns the source pixels done.
template <class V, int Zoom>
std::size_t SharpAlongWholeKernel(const std::uint8_t* padded, const std::uint8_t* outside,
                                  std::uint8_t* out, std::size_t pixels) {
    static_assert(Zoom == 2 || Zoom == 4);
    constexpr std::size_t bytes = 4 * V::kPixels;
    std::size_t k = 0;
    for (; k + V::kPixels <= pixels; k += V::kPixels) {
        const std::size_t at = 4 * k;
        const auto l = V::Load(padded + at + 4);
        const auto m = V::Load(padded + at + 8);
        const auto r = V::Load(padded + at + 12);
        const auto lOut = V::Load(outside + at);
        const auto mOut = V::Load(outside + at + 4);
        const auto rOut = V::Load(outside + at + 8);
        typename V::Vector values[Zoom];
        SharpWholeBytes<V, Zoom>(l, m, r, lOut, mOut, rOut, values);
        std::uint8_t* to = out + Zoom * at;
        if constexpr (Zoom == 2) {
            const auto first = V::UnpackLow32(values[0], values[1]);
            const auto second = V::UnpackHigh32(values[0], values[1]);
            V::Store(to, V::FirstOfHalves(first, second));
            V::Store(to + bytes, V::SecondOfHalves(first, second));
        } else {
            const auto low01 = V::UnpackLow32(values[0], values[1]);
            const auto low23 = V::UnpackLow32(values[2], values[3]);
            const auto high01 = V::UnpackHigh32(values[0], values[1]);
            const auto high23 = V::UnpackHigh32(values[2], values[3]);
            // Source pixels 0 ... 3 of each 128-bit lane, all four phases each.
            const auto pixel0 = V::UnpackLow64(low01, low23);
            const auto pixel1 = V::UnpackHigh64(low01, low23);
            const auto pixel2 = V::UnpackLow64(high01, high23);
            const auto pixel3 = V::UnpackHigh64(high01, high23);
            if constexpr (V::kPixels == 4) {
                // One 128-bit lane: the four pixels in order.
                V::Store(to, pixel0);
                V::Store(to + bytes, pixel1);
                V::Store(to + 2 * bytes, pixel2);
                V::Store(to + 3 * bytes, pixel3);
            } else {
                // Two: pixels 0 ... 3 from the first lanes, 4 ... 7 from the second.
                V::Store(to, V::FirstOfHalves(pixel0, pixel1));
                V::Store(to + bytes, V::FirstOfHalves(pixel2, pixel3));
                V::Store(to + 2 * bytes, V::SecondOfHalves(pixel0, pixel1));
                V::Store(to + 3 * bytes, V::SecondOfHalves(pixel2, pixel3));
            }
        }
    }
    return k;
}

} // namespace Raster::Detail
