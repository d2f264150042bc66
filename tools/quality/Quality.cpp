/*
 * Makes the reference enlargements and scores an enlargement against the truth. The filter path
 * works out the weights for each axis once, applies them along the rows into a floating-point
 * buffer and then down the columns, rounding only at the end. Both scores work from luminance:
 * SSIM compares that of the two pictures, while the edge error uses the truth's alone to choose
 * pixels and then compares their colour channels. Both index the second picture by the first one's
 * dimensions, so the two must be of one size.
 */
#include "tools/quality/Quality.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace GlimraQuality {

// The record points into bytes and owns nothing, so it holds only while this picture lives and its
// vector is not resized. The 16-bit pitch limits the width to 16383 pixels, which make 65532
// bytes.
Raster::PixelBuffer Picture::Buffer() {
    Raster::PixelBuffer buffer{};
    buffer.bits = bytes.data();
    buffer.width = static_cast<std::uint16_t>(width);
    buffer.height = static_cast<std::uint16_t>(height);
    buffer.pitch = static_cast<std::uint16_t>(width * 4);
    buffer.bitsPerPixel = 32;
    buffer.bytesPerPixel = 4;
    buffer.size = static_cast<std::uint32_t>(bytes.size());
    buffer.borrowed = 1;
    buffer.opaque = 1;
    return buffer;
}

Picture FromBuffer(const Raster::PixelBuffer& buffer) {
    Picture picture(buffer.width, buffer.height);
    for (int y = 0; y < picture.height; ++y) {
        // Copied row by row because the source's pitch may exceed width * 4, while a Picture has
        // no padding. The source must have four bytes per pixel.
        std::copy_n(buffer.bits + std::size_t(y) * buffer.pitch, std::size_t(picture.width) * 4,
                    picture.bytes.begin() + std::ptrdiff_t(y) * picture.width * 4);
    }
    return picture;
}

namespace {

// The weight of a sample at distance x. Both filters give 1 at distance 0 and 0 at other whole
// distances, apart from rounding, so a sample that falls on a source pixel keeps its value.
// Halfway between pixels Catmull-Rom gives 0.5625 to the two near ones and -0.0625 to the two far
// ones, which sum to 1.
double Kernel(Filter filter, double x) {
    x = std::fabs(x);
    if (filter == Filter::CatmullRom) {
        if (x < 1) {
            return 1.5 * x * x * x - 2.5 * x * x + 1;
        }
        if (x < 2) {
            return -0.5 * x * x * x + 2.5 * x * x - 4 * x + 2;
        }
        return 0;
    }
    // The formula below would divide zero by zero here; its limit is 1.
    if (x < 1e-9) {
        return 1;
    }
    if (x >= 3) {
        return 0;
    }
    const double px = std::numbers::pi * x;
    return 3 * std::sin(px) * std::sin(px / 3) / (px * px);
}

int Support(Filter filter) {
    return filter == Filter::CatmullRom ? 2 : 3;
}

// Rows (or columns) of taps: for each destination index the first source
// index and the weights, normalised to sum 1.
struct Taps {
    std::vector<int> first;
    std::vector<std::vector<double>> weights;
};

Taps MakeTaps(int sourceLength, int length, Filter filter) {
    Taps taps;
    const int support = Support(filter);
    for (int j = 0; j < length; ++j) {
        // Maps pixel centres, not corners. Enlarging 6 to 12, index 0 lies at 0.5 * 6 / 12 - 0.5 =
        // -0.25, and for Catmull-Rom first becomes -1 - 2 + 1 = -2, so the taps are -2 to 1.
        // Indices outside the picture are left in place for Held to clamp.
        const double centre = (j + 0.5) * sourceLength / length - 0.5;
        const int first = static_cast<int>(std::floor(centre)) - support + 1;
        std::vector<double> weights;
        double sum = 0;
        for (int k = 0; k < 2 * support; ++k) {
            const double w = Kernel(filter, centre - (first + k));
            weights.push_back(w);
            sum += w;
        }
        // The raw Lanczos weights do not sum exactly to 1; without this division a flat picture
        // would change its brightness slightly.
        for (double& w : weights) {
            w /= sum;
        }
        taps.first.push_back(first);
        taps.weights.push_back(weights);
    }
    return taps;
}

// Repeats the edge pixel for indices outside the picture: -2 becomes 0. The length must be at
// least 1.
int Held(int i, int length) {
    return std::clamp(i, 0, length - 1);
}

} // namespace

Picture EnlargeWithFilter(const Picture& source, int width, int height, Filter filter) {
    const Taps across = MakeTaps(source.width, width, filter);
    const Taps down = MakeTaps(source.height, height, filter);
    // Along the rows first, kept in floating point, then down the columns.
    std::vector<double> rows(std::size_t(source.height) * width * 4);
    for (int y = 0; y < source.height; ++y) {
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < 4; ++c) {
                double value = 0;
                for (std::size_t k = 0; k < across.weights[x].size(); ++k) {
                    value += across.weights[x][k] *
                             source.At(Held(across.first[x] + int(k), source.width), y, c);
                }
                rows[(std::size_t(y) * width + x) * 4 + c] = value;
            }
        }
    }
    Picture result(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < 4; ++c) {
                double value = 0;
                for (std::size_t k = 0; k < down.weights[y].size(); ++k) {
                    const int row = Held(down.first[y] + int(k), source.height);
                    value += down.weights[y][k] * rows[(std::size_t(row) * width + x) * 4 + c];
                }
                // Negative weights can carry a value past either end of the range beside a strong
                // edge. It is clamped before the cast, as 258 would otherwise wrap to 2.
                result.At(x, y, c) =
                    static_cast<std::uint8_t>(std::clamp(std::lround(value), 0L, 255L));
            }
        }
    }
    return result;
}

namespace {

// The weights follow the blue, green, red order of the bytes and sum to 1, so the result stays
// within 0 to 255; the fourth byte plays no part.
std::vector<double> Luminance(const Picture& picture) {
    std::vector<double> y(std::size_t(picture.width) * picture.height);
    for (int row = 0; row < picture.height; ++row) {
        for (int x = 0; x < picture.width; ++x) {
            y[std::size_t(row) * picture.width + x] = 0.114 * picture.At(x, row, 0) +
                                                      0.587 * picture.At(x, row, 1) +
                                                      0.299 * picture.At(x, row, 2);
        }
    }
    return y;
}

} // namespace

double LuminanceSsim(const Picture& a, const Picture& b) {
    constexpr int kRadius = 5;
    double window[2 * kRadius + 1][2 * kRadius + 1];
    double total = 0;
    for (int dy = -kRadius; dy <= kRadius; ++dy) {
        for (int dx = -kRadius; dx <= kRadius; ++dx) {
            const double w = std::exp(-(dx * dx + dy * dy) / (2 * 1.5 * 1.5));
            window[dy + kRadius][dx + kRadius] = w;
            total += w;
        }
    }
    const std::vector<double> ya = Luminance(a);
    const std::vector<double> yb = Luminance(b);
    // These constants keep both denominators above zero, so flat or black windows, whose variances
    // or means vanish, still give a defined score.
    const double c1 = (0.01 * 255) * (0.01 * 255);
    const double c2 = (0.03 * 255) * (0.03 * 255);
    double sum = 0;
    long count = 0;
    for (int y = kRadius; y + kRadius < a.height; ++y) {
        for (int x = kRadius; x + kRadius < a.width; ++x) {
            double ma = 0, mb = 0, aa = 0, bb = 0, ab = 0;
            for (int dy = -kRadius; dy <= kRadius; ++dy) {
                for (int dx = -kRadius; dx <= kRadius; ++dx) {
                    // Dividing by the total makes the weights sum to 1, so the five sums are
                    // weighted means.
                    const double w = window[dy + kRadius][dx + kRadius] / total;
                    const std::size_t i = std::size_t(y + dy) * a.width + (x + dx);
                    ma += w * ya[i];
                    mb += w * yb[i];
                    aa += w * ya[i] * ya[i];
                    bb += w * yb[i] * yb[i];
                    ab += w * ya[i] * yb[i];
                }
            }
            // Variance as the mean of the squares less the square of the mean; the covariance
            // follows the same pattern.
            const double va = aa - ma * ma;
            const double vb = bb - mb * mb;
            const double cov = ab - ma * mb;
            sum +=
                ((2 * ma * mb + c1) * (2 * cov + c2)) / ((ma * ma + mb * mb + c1) * (va + vb + c2));
            ++count;
        }
    }
    // A picture under 11 pixels in either direction holds no whole window and scores 1.0 whatever
    // its content.
    return count > 0 ? sum / count : 1.0;
}

double EdgeColourError(const Picture& truth, const Picture& candidate) {
    const std::vector<double> y = Luminance(truth);
    double sum = 0;
    long count = 0;
    for (int row = 0; row < truth.height; ++row) {
        for (int x = 0; x < truth.width; ++x) {
            // Starting at opposite ends of the range lets the first neighbour set both limits.
            // Neighbours beyond the border repeat the edge pixel, so border pixels are judged too.
            double lo = 255, hi = 0;
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    const double v = y[std::size_t(Held(row + dy, truth.height)) * truth.width +
                                       Held(x + dx, truth.width)];
                    lo = std::min(lo, v);
                    hi = std::max(hi, v);
                }
            }
            // Flat surroundings are skipped so that they do not dilute the mean: a range of 100 to
            // 123 is left out, 100 to 124 counts.
            if (hi - lo < 24) {
                continue;
            }
            for (int c = 0; c < 3; ++c) {
                sum += std::abs(int(truth.At(x, row, c)) - int(candidate.At(x, row, c)));
            }
            // Counts channels, not pixels, so the result is a mean per channel; a truth without
            // edges gives 0.
            count += 3;
        }
    }
    return count > 0 ? sum / count : 0.0;
}

} // namespace GlimraQuality
