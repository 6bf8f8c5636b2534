// The bilinear resampler against a plain model of its rule, pixel by
// pixel: scaling up and down, sources one pixel wide or high, grey and
// 32-bit, outputs small enough for the calling thread and large enough
// for the team.
#include "gfxlib/gfx_resample.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// The rule as the header states it, one byte at a time.
std::vector<uint8_t> model(const gfx_resample_job &job)
{
    std::vector<uint8_t> out((size_t)job.dst_width * job.dst_height * job.bpp);
    const int64_t dx = std::max<int64_t>(job.dx, 0), dy = std::max<int64_t>(job.dy, 0);
    const int32_t last_x = job.src_width - 1, last_y = job.src_height - 1;
    for (int32_t j = 0; j < job.dst_height; j++)
        for (int32_t i = 0; i < job.dst_width; i++) {
            const int64_t fxp = i * dx, fyp = j * dy;
            const int32_t x0 = (int32_t)std::min<int64_t>(fxp >> 16, last_x), x1 = std::min(x0 + 1, last_x);
            const int32_t y0 = (int32_t)std::min<int64_t>(fyp >> 16, last_y), y1 = std::min(y0 + 1, last_y);
            const auto &w = (*job.weights)[(fyp >> 12) & 15][(fxp >> 12) & 15];
            auto at = [&](int32_t x, int32_t y, int k) { return job.src[((int64_t)y * job.src_width + x) * job.bpp + k]; };
            uint8_t *o = &out[((size_t)j * job.dst_width + i) * job.bpp];
            const int colours = job.bpp == 4 ? 3 : 1;
            for (int k = 0; k < colours; k++)
                o[k] = (uint8_t)((at(x0, y0, k) * w[0] + at(x1, y0, k) * w[1] + at(x0, y1, k) * w[2] +
                                  at(x1, y1, k) * w[3]) >>
                                 8);
            if (job.bpp == 4)
                o[3] = job.fourth;
        }
    return out;
}

struct resample_case {
    int32_t sw, sh, dw, dh, bpp;
    int64_t dx_bias; // added to the step (checks a step past the last column)
};

TEST(gfx_resample, every_pixel_follows_the_rule)
{
    const resample_case cases[] = {
        {64, 48, 128, 96, 4, 0},   {64, 48, 40, 30, 4, 0},   {1, 1, 7, 5, 4, 0},    {1, 9, 17, 3, 4, 0},
        {9, 1, 3, 17, 4, 0},       {2, 2, 3, 3, 4, 0},       {320, 200, 400, 180, 4, 0}, {33, 17, 64, 31, 1, 0},
        {5, 5, 9, 9, 4, 1 << 16},  {5, 5, 9, 9, 1, 1 << 16}, {2, 3, 1, 1, 4, 0},
    };
    uint32_t seed = 12345;
    for (const resample_case &rc : cases)
        for (uint8_t fourth : {0, 255}) {
            std::vector<uint8_t> src((size_t)rc.sw * rc.sh * rc.bpp);
            for (uint8_t &v : src) {
                seed = seed * 1103515245u + 12345u;
                v = (uint8_t)(seed >> 16);
            }
            std::vector<uint8_t> dst((size_t)rc.dw * rc.dh * rc.bpp, 0xEE);
            gfx_resample_job job{};
            job.src = src.data();
            job.src_width = rc.sw;
            job.src_height = rc.sh;
            job.bpp = rc.bpp;
            job.dst = dst.data();
            job.dst_width = rc.dw;
            job.dst_height = rc.dh;
            job.dx = (((int64_t)rc.sw << 16) - 131072) / rc.dw + rc.dx_bias;
            job.dy = (((int64_t)rc.sh << 16) - 131072) / rc.dh;
            job.weights = &gfx_bilinear;
            job.fourth = fourth;
            gfx_resample_bilinear(job);
            const std::vector<uint8_t> want = model(job);
            for (size_t b = 0; b < want.size(); b++)
                ASSERT_EQ(dst[b], want[b]) << rc.sw << "x" << rc.sh << " to " << rc.dw << "x" << rc.dh << " bpp "
                                           << rc.bpp << " byte " << b;
        }
}

} // namespace
