// The bilinear resampler. Its rows are independent, so they run in
// parallel over the caller's team (a small output stays on the calling
// thread: a team's start costs more than a thumbnail). A 32-bit pixel takes
// its two source pairs a|b and c|d as one 8-byte load each (the pairs are
// neighbours in their rows) and works all four bytes at once in 16-bit
// lanes: every partial sum stays below 65536, since the four weights of a
// table entry sum to at most 255. The last columns, whose right neighbour
// is the column itself, and grey pictures take the plain loop.
//
// Threads: any; the rows go to an OpenMP team of the calling thread.
#include "gfxlib/gfx_resample.h"

#include "core/rows.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Below this many output pixels the rows run on the calling thread.
constexpr int64_t resample_parallel_pixels = 65536;

// A table entry's weights as 16-bit lanes: w0 four times then w1 four
// times (for a|b), and w2, w3 likewise (for c|d).
struct resample_weights {
    alignas(16) uint16_t top[8];
    alignas(16) uint16_t bottom[8];
};

struct resample_columns {
    std::vector<int64_t> x0, x1;
    std::vector<uint8_t> fx;
    int32_t paired; // columns 0 .. paired - 1 have x1 = x0 + bpp
};

// The plain loop for one output row, columns begin .. end - 1.
void row_plain(const gfx_resample_job &job, const resample_columns &c, const uint8_t *r0, const uint8_t *r1,
               const std::array<std::array<uint8_t, 4>, 16> &wrow, uint8_t *out, int32_t begin, int32_t end)
{
    if (job.bpp == 1) {
        for (int32_t i = begin; i < end; i++) {
            const uint8_t *w = wrow[c.fx[i]].data();
            out[i] = (uint8_t)((r0[c.x0[i]] * w[0] + r0[c.x1[i]] * w[1] + r1[c.x0[i]] * w[2] + r1[c.x1[i]] * w[3]) >>
                               8);
        }
        return;
    }
    for (int32_t i = begin; i < end; i++) {
        const uint8_t *w = wrow[c.fx[i]].data();
        const uint8_t *a = r0 + c.x0[i], *b = r0 + c.x1[i];
        const uint8_t *cc = r1 + c.x0[i], *d = r1 + c.x1[i];
        uint8_t *o = out + 4 * (int64_t)i;
        for (int k = 0; k < 3; k++)
            o[k] = (uint8_t)((a[k] * w[0] + b[k] * w[1] + cc[k] * w[2] + d[k] * w[3]) >> 8);
        o[3] = job.fourth;
    }
}

// Two 32-bit pixels of one output row: a|b of each in 16-bit lanes times
// its weights, the a and b halves summed, shifted and packed.
[[gnu::always_inline]] inline __m128i two_pixels(const uint8_t *r0, const uint8_t *r1, int64_t x0p, int64_t x0q,
                                                 const resample_weights &wp, const resample_weights &wq)
{
    const __m128i zero = _mm_setzero_si128();
    auto pair = [](const uint8_t *row, int64_t p, int64_t q) {
        return _mm_castpd_si128(_mm_loadh_pd(_mm_castsi128_pd(_mm_loadl_epi64((const __m128i *)(row + p))),
                                             (const double *)(row + q)));
    };
    const __m128i ab = pair(r0, x0p, x0q), cd = pair(r1, x0p, x0q);
    auto weigh = [&](__m128i top, __m128i bottom, const resample_weights &w) {
        return _mm_add_epi16(_mm_mullo_epi16(top, _mm_load_si128((const __m128i *)w.top)),
                             _mm_mullo_epi16(bottom, _mm_load_si128((const __m128i *)w.bottom)));
    };
    const __m128i sp = weigh(_mm_unpacklo_epi8(ab, zero), _mm_unpacklo_epi8(cd, zero), wp);
    const __m128i sq = weigh(_mm_unpackhi_epi8(ab, zero), _mm_unpackhi_epi8(cd, zero), wq);
    const __m128i sum = _mm_add_epi16(_mm_unpacklo_epi64(sp, sq), _mm_unpackhi_epi64(sp, sq));
    return _mm_packus_epi16(_mm_srli_epi16(sum, 8), zero);
}

void row_wide(const resample_columns &c, const uint8_t *r0, const uint8_t *r1, const resample_weights *wrow,
              uint8_t fourth, uint8_t *out)
{
    const __m128i keep = _mm_set1_epi32(0x00FFFFFF), top = _mm_set1_epi32((int32_t)((uint32_t)fourth << 24));
    int32_t i = 0;
    for (; i + 2 <= c.paired; i += 2) {
        const __m128i px = two_pixels(r0, r1, c.x0[i], c.x0[i + 1], wrow[c.fx[i]], wrow[c.fx[i + 1]]);
        _mm_storel_epi64((__m128i *)(out + 4 * (int64_t)i), _mm_or_si128(_mm_and_si128(px, keep), top));
    }
}

} // namespace

void gfx_resample_bilinear(const gfx_resample_job &job)
{
    if (!job.src || !job.dst || job.src_width <= 0 || job.src_height <= 0 || job.dst_width <= 0 ||
        job.dst_height <= 0)
        return;
    const int64_t dx = std::max<int64_t>(job.dx, 0), dy = std::max<int64_t>(job.dy, 0);
    const int bpp = job.bpp;
    const int64_t src_row = (int64_t)job.src_width * bpp;
    const int32_t last_x = job.src_width - 1, last_y = job.src_height - 1;

    // Columns repeat on every row: their offsets and fractions once.
    resample_columns c;
    c.x0.resize(job.dst_width);
    c.x1.resize(job.dst_width);
    c.fx.resize(job.dst_width);
    c.paired = 0;
    for (int32_t i = 0; i < job.dst_width; i++) {
        const int64_t f = i * dx;
        const int32_t sx = (int32_t)std::min<int64_t>(f >> 16, last_x);
        c.x0[i] = (int64_t)sx * bpp;
        c.x1[i] = (int64_t)std::min(sx + 1, last_x) * bpp;
        c.fx[i] = (uint8_t)((f >> 12) & 15);
        if (sx < last_x)
            c.paired = i + 1;
    }
    resample_weights lanes[16][16];
    if (bpp == 4)
        for (int fy = 0; fy < 16; fy++)
            for (int fx = 0; fx < 16; fx++) {
                const auto &w = (*job.weights)[fy][fx];
                for (int k = 0; k < 4; k++) {
                    lanes[fy][fx].top[k] = w[0], lanes[fy][fx].top[4 + k] = w[1];
                    lanes[fy][fx].bottom[k] = w[2], lanes[fy][fx].bottom[4 + k] = w[3];
                }
            }

    const int64_t out_row = (int64_t)job.dst_width * bpp;
    const bool parallel = (int64_t)job.dst_width * job.dst_height >= resample_parallel_pixels;
    rows_for(
        0, job.dst_height,
        [&](int64_t j) {
            const int64_t f = j * dy;
            const int32_t sy = (int32_t)std::min<int64_t>(f >> 16, last_y);
            const uint8_t *r0 = job.src + sy * src_row;
            const uint8_t *r1 = job.src + std::min(sy + 1, last_y) * src_row;
            const int fy = (int)((f >> 12) & 15);
            uint8_t *out = job.dst + j * out_row;
            int32_t begin = 0;
            if (bpp == 4) {
                row_wide(c, r0, r1, lanes[fy], job.fourth, out);
                begin = c.paired & ~1;
            }
            row_plain(job, c, r0, r1, (*job.weights)[fy], out, begin, job.dst_width);
        },
        parallel);
}
