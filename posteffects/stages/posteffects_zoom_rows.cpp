// ZOOM's nearest pixel. The portable row reads the offset table pixel by
// pixel. The wide rows read the table's first row only: offset n of row r
// is map_r[0] + top[n] - top[0], so a run of 8 or 16 output pixels takes
// its pixels from as many source pixels in a row from top[n0] on; one
// load and one permute of 32-bit lanes make the run. The table is then
// read once a frame in its first row instead of four bytes a pixel.
//
// Threads: any; nothing is kept between calls.
#include "posteffects/stages/posteffects_zoom_rows.h"

#include "gfxlib/gfx_isa.h"

#include <cstring>

namespace {

void zoom_row_portable(const uint8_t *frame, const int32_t *map, const int32_t *, uint32_t *out, int32_t w)
{
    for (int32_t n = 0; n < w; n++)
        std::memcpy(&out[n], frame + map[n], 4);
}

// The source pixel of the run's first output pixel, and the places of the
// run's pixels from there (`last` the place of its last one); false when
// the run's columns spread over more than `lanes` pixels, which the table
// of an enlarging zoom never does.
bool zoom_run(const int32_t *map, const int32_t *top, int32_t n, int32_t count, int32_t lanes, int64_t *from,
              int32_t *last)
{
    const int32_t spread = top[n + count - 1] - top[n];
    if (spread < 0 || spread >= lanes * 4)
        return false;
    *from = (int64_t)map[0] - top[0] + top[n];
    *last = spread >> 2;
    return true;
}

#if defined(__x86_64__)
__attribute__((target("avx2"))) void zoom_row_avx2(const uint8_t *frame, const int32_t *map, const int32_t *top,
                                                   uint32_t *out, int32_t w)
{
    const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    int32_t n = 0;
    for (; n + 8 <= w; n += 8) {
        int64_t from;
        int32_t last;
        if (!zoom_run(map, top, n, 8, 8, &from, &last)) {
            zoom_row_portable(frame, map + n, top, out + n, 8);
            continue;
        }
        const __m256i cols = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(top + n));
        const __m256i idx = _mm256_srli_epi32(_mm256_sub_epi32(cols, _mm256_set1_epi32(top[n])), 2);
        // Only the source pixels the run uses are read: the last row's
        // run may end at the frame's last pixel.
        const __m256i needed = _mm256_cmpgt_epi32(_mm256_set1_epi32(last + 1), lane);
        const __m256i src = _mm256_maskload_epi32(reinterpret_cast<const int *>(frame + from), needed);
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + n), _mm256_permutevar8x32_epi32(src, idx));
    }
    zoom_row_portable(frame, map + n, top, out + n, w - n);
}

GFX_AVX512 void zoom_row_avx512(const uint8_t *frame, const int32_t *map, const int32_t *top, uint32_t *out,
                                int32_t w)
{
    for (int32_t n = 0; n < w; n += 16) {
        const int32_t count = w - n < 16 ? w - n : 16;
        int64_t from;
        int32_t last;
        if (!zoom_run(map, top, n, count, 16, &from, &last)) {
            zoom_row_portable(frame, map + n, top, out + n, count);
            continue;
        }
        const __mmask16 m = gfx_pixels16((size_t)count);
        const __m512i cols = _mm512_maskz_loadu_epi32(m, top + n);
        // (The zero-masking forms: g++ 12 warns of the plain ones' undefined
        // pass-through.)
        const __m512i idx = _mm512_maskz_srli_epi32(m, _mm512_sub_epi32(cols, _mm512_set1_epi32(top[n])), 2);
        const __m512i src = _mm512_maskz_loadu_epi32(gfx_pixels16((size_t)last + 1), frame + from);
        _mm512_mask_storeu_epi32(out + n, m, _mm512_maskz_permutexvar_epi32(m, idx, src));
    }
}
#endif

} // namespace

void posteffects_zoom_row(const uint8_t *frame, const int32_t *map, const int32_t *top, uint32_t *out, int32_t w)
{
#if defined(__x86_64__)
    gfx_isa_pick(zoom_row_portable, zoom_row_avx2, zoom_row_avx512)(frame, map, top, out, w);
#else
    zoom_row_portable(frame, map, top, out, w);
#endif
}
