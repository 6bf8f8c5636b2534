/*
 * Checks the Lanczos resize against a slow double-precision model written from the kernel's
 * definition. The model finds weights for each axis, multiplies them together for a pixel and
 * rounds each byte once at the end. Other tests ask for exact results: flat pictures stay flat,
 * refused arguments leave the target untouched, and the thread count does not alter the picture.
 */
#include "posteffects/posteffects_resize.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

double sinc(double x)
{
    // At zero the quotient would be 0 / 0, so the limit 1 is returned there.
    return std::fabs(x) < 1e-12 ? 1.0 : std::sin(M_PI * x) / (M_PI * x);
}

// The weights of one axis position in double precision, taken straight
// from the definition: every source index whose kernel value is non-zero.
std::vector<std::pair<int32_t, double>> reference_taps(int32_t i, int32_t src_n, int32_t dst_n)
{
    // Pixel centres are mapped, not corners: for 37 pixels shrunk to 20, target 0 sits at 0.5 * 37
    // / 20 - 0.5 = 0.425 in the source. At equal sizes the centre is i itself, and the neighbours'
    // weights vanish.
    const double centre = (i + 0.5) * src_n / dst_n - 0.5;
    std::vector<std::pair<int32_t, double>> taps;
    double sum = 0.0;
    // The kernel reaches three source pixels each way at any scale; it is not widened for
    // shrinking. For centre 0.425 this visits -3 to 3 and drops -3, whose distance is 3.425.
    for (int32_t j = (int32_t)std::floor(centre) - 3; j <= (int32_t)std::floor(centre) + 3; j++) {
        const double t = centre - j;
        if (std::fabs(t) >= 3.0)
            continue;
        const double w = sinc(t) * sinc(t / 3.0);
        // Indexes outside the picture fall on its edge pixel, so one index can occur several times
        // and its weights add up.
        taps.emplace_back(std::clamp(j, 0, src_n - 1), w);
        sum += w;
    }
    // The raw weights do not add up to exactly 1; dividing by their sum keeps a flat area at its
    // own value.
    for (auto &tap : taps)
        tap.second /= sum;
    return taps;
}

// The resampled picture in double precision, rounded and saturated.
std::vector<uint32_t> reference_resize(const std::vector<uint32_t> &src, int32_t sw, int32_t sh, int32_t stride_px,
                                       int32_t dw, int32_t dh)
{
    std::vector<uint32_t> out((size_t)dw * dh);
    for (int32_t y = 0; y < dh; y++) {
        const auto ty = reference_taps(y, sh, dh);
        for (int32_t x = 0; x < dw; x++) {
            const auto tx = reference_taps(x, sw, dw);
            uint32_t px = 0;
            for (int b = 0; b < 4; b++) {
                double v = 0.0;
                for (const auto &[row, wy] : ty)
                    for (const auto &[col, wx] : tx)
                        v += wy * wx * (src[(size_t)row * stride_px + col] >> (8 * b) & 255);
                // Negative kernel lobes can push the sum below 0 or above 255, so it is limited
                // before the cast to unsigned.
                px |= (uint32_t)std::clamp(std::lround(v), 0L, 255L) << (8 * b);
            }
            out[(size_t)y * dw + x] = px;
        }
    }
    return out;
}

std::vector<uint32_t> random_pixels(size_t n, uint32_t seed)
{
    // The sequence of mt19937 is fixed by the C++ standard, so a seed gives the same pixels on
    // each platform.
    std::mt19937 rng(seed);
    std::vector<uint32_t> px(n);
    for (auto &p : px)
        p = rng();
    return px;
}

int32_t largest_byte_gap(uint32_t a, uint32_t b)
{
    int32_t gap = 0;
    // The bytes are made signed before subtracting, as an unsigned difference would wrap when b's
    // byte is the larger.
    for (int s = 0; s < 32; s += 8)
        gap = std::max(gap, std::abs((int32_t)(a >> s & 255) - (int32_t)(b >> s & 255)));
    return gap;
}

struct resize_case {
    const char *name;
    int32_t sw, sh, dw, dh;
};

// Random bytes (the hardest case for the kernel's overshoot) and a source
// rectangle inside a wider, taller buffer whose surroundings are white: a
// read outside the rectangle shows up as a byte far from the reference.
TEST(posteffects_resize, lanczos_matches_a_double_reference_within_one)
{
    static const resize_case cases[] = {
        {"shrink", 37, 23, 20, 11}, {"enlarge", 13, 9, 40, 31}, {"same size", 16, 12, 16, 12},
        {"one pixel up", 1, 1, 7, 5}, {"to one pixel", 9, 7, 1, 1}, {"mixed", 30, 8, 11, 25},
        {nullptr, 0, 0, 0, 0},
    };
    for (const resize_case *c = cases; c->name; c++) {
        // The rectangle starts three rows down and two pixels in, which leaves three white rows
        // below it and three white pixels to its right.
        const int32_t stride_px = c->sw + 5, rows = c->sh + 6;
        std::vector<uint32_t> buffer((size_t)stride_px * rows, 0xFFFFFFFFu);
        const auto inner = random_pixels((size_t)c->sw * c->sh, 7u + (uint32_t)c->sw);
        const size_t origin = (size_t)3 * stride_px + 2;
        for (int32_t y = 0; y < c->sh; y++)
            std::copy_n(&inner[(size_t)y * c->sw], c->sw, &buffer[origin + (size_t)y * stride_px]);
        // The copy begins at the rectangle's first pixel, so the reference can count from 0 with
        // the unchanged stride.
        const std::vector<uint32_t> view(buffer.begin() + (ptrdiff_t)origin, buffer.end());
        const auto want = reference_resize(view, c->sw, c->sh, stride_px, c->dw, c->dh);
        // Three spare pixels end each target row and must keep their fill value.
        const int32_t dst_stride_px = c->dw + 3;
        std::vector<uint32_t> got((size_t)dst_stride_px * c->dh, 0x12345678u);
        posteffects_resize_lanczos(&buffer[origin], c->sw, c->sh, stride_px * 4, got.data(), c->dw, c->dh,
                                   dst_stride_px * 4);
        int32_t worst = 0;
        for (int32_t y = 0; y < c->dh; y++) {
            for (int32_t x = 0; x < c->dw; x++)
                worst = std::max(worst, largest_byte_gap(got[(size_t)y * dst_stride_px + x], want[(size_t)y * c->dw + x]));
            for (int32_t x = c->dw; x < dst_stride_px; x++)
                EXPECT_EQ(got[(size_t)y * dst_stride_px + x], 0x12345678u) << c->name << ": wrote past the row";
        }
        EXPECT_LE(worst, 1) << c->name;
    }
}

TEST(posteffects_resize, lanczos_keeps_flat_pictures_exact)
{
    const std::vector<uint32_t> src(64 * 48, 0x80FF0140u);
    // One target is smaller than the source and one larger. The match is exact: weights adding up
    // to 1.01 would turn byte 0x80 from 128 into 129.
    for (const auto &[dw, dh] : {std::pair{17, 13}, std::pair{150, 101}}) {
        std::vector<uint32_t> dst((size_t)dw * dh, 0u);
        posteffects_resize_lanczos(src.data(), 64, 48, 64 * 4, dst.data(), dw, dh, dw * 4);
        for (uint32_t p : dst)
            ASSERT_EQ(p, 0x80FF0140u);
    }
}

TEST(posteffects_resize, lanczos_refuses_bad_sizes_without_writing)
{
    const std::vector<uint32_t> src(8 * 8, 0xFFFFFFFFu);
    // Each row spoils one argument of a valid call from 8x8 to 4x4, whose strides are 32 and 16
    // bytes. A stride of 28 is too short for eight pixels, and 34 is no multiple of four.
    struct refused {
        const char *name;
        const uint32_t *src;
        int32_t sw, sh, ss, dw, dh, ds;
    } cases[] = {
        {"no source", nullptr, 8, 8, 32, 4, 4, 16}, {"zero width", src.data(), 0, 8, 32, 4, 4, 16},
        {"negative height", src.data(), 8, -1, 32, 4, 4, 16}, {"short stride", src.data(), 8, 8, 28, 4, 4, 16},
        {"ragged stride", src.data(), 8, 8, 34, 4, 4, 16}, {"zero target", src.data(), 8, 8, 32, 0, 4, 16},
        {"short target stride", src.data(), 8, 8, 32, 4, 4, 12}, {"huge target", src.data(), 8, 8, 32, 4, 1 << 20, 16},
        {nullptr, nullptr, 0, 0, 0, 0, 0, 0},
    };
    for (const refused *c = cases; c->name; c++) {
        std::vector<uint32_t> dst(16, 0x01020304u);
        posteffects_resize_lanczos(c->src, c->sw, c->sh, c->ss, dst.data(), c->dw, c->dh, c->ds);
        for (uint32_t p : dst)
            ASSERT_EQ(p, 0x01020304u) << c->name;
    }
}

TEST(posteffects_resize, lanczos_gives_the_same_picture_with_any_team)
{
    const auto src = random_pixels(203 * 77, 3);
    std::vector<uint32_t> one(120 * 131), other(120 * 131);
    // The thread setting outlives this test, so it is kept here and put back at the end.
    const int32_t before = omp_get_max_threads();
    omp_set_num_threads(1);
    posteffects_resize_lanczos(src.data(), 203, 77, 203 * 4, one.data(), 120, 131, 120 * 4);
    for (int32_t team : {2, 3, 4}) {
        omp_set_num_threads(team);
        // Clearing the target stops the previous team's picture from passing for this one's.
        std::fill(other.begin(), other.end(), 0u);
        posteffects_resize_lanczos(src.data(), 203, 77, 203 * 4, other.data(), 120, 131, 120 * 4);
        EXPECT_EQ(one, other) << team << " threads";
    }
    omp_set_num_threads(before);
}

} // namespace
