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

// Down the columns of one band: destination rows 0 ... count - 1 (at out,
// out + pitch, ...) all take source row 2 of rows[0 ... 4] (one 16-bit word a
// channel) as their nearest, at scaled phases[0 ... count - 1]. Returns the
// pixels done in every row.
template <class V, bool SmallGain>
std::size_t SharpBandPixels(const std::int16_t* const rows[5], std::uint8_t* out, std::size_t pitch,
                            const std::int32_t* phases, std::size_t count, std::size_t pixels,
                            const SharpGains<V>& gains) {
    // The channels of the first half, one vector of 16-bit words.
    constexpr std::size_t half = 2 * V::kPixels;
    // Each half's five rows loaded just before their taps are made, so that
    // no more vectors are live than the registers hold.
    const auto tapsAt = [&](std::size_t at) {
        const auto row = [&](int k) {
            return V::Load(reinterpret_cast<const std::uint8_t*>(rows[k] + at));
        };
        return MakeSharpTaps<V, SmallGain>(row(0), row(1), row(2), row(3), row(4), gains);
    };
    std::size_t x = 0;
    for (; x + V::kPixels <= pixels; x += V::kPixels) {
        const std::size_t at = 4 * x;
        const SharpTaps<V> low = tapsAt(at);
        const SharpTaps<V> high = tapsAt(at + half);
        std::uint8_t* row = out + at;
        for (std::size_t i = 0; i < count; ++i, row += pitch) {
            const auto phase = V::Set16(static_cast<std::uint16_t>(phases[i]));
            V::Store(row, V::PackUnsignedInOrder16(SharpValues<V>(low, phase),
                                                   SharpValues<V>(high, phase)));
        }
    }
    return x;
}

template <class V>
std::size_t SharpBandKernel(const std::int16_t* const rows[5], std::uint8_t* out, std::size_t pitch,
                            const std::int32_t* phases, std::size_t count, std::size_t pixels,
                            std::int32_t gain) {
    const SharpGains<V> gains(gain);
    return gains.small ? SharpBandPixels<V, true>(rows, out, pitch, phases, count, pixels, gains)
                       : SharpBandPixels<V, false>(rows, out, pitch, phases, count, pixels, gains);
}

} // namespace Raster::Detail
