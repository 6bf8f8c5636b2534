// The hard cut with its outline (fader_cut_outlined) drawn from the pass
// flags of its pixels, and the map mode's flags, one loop per instruction
// set. A pixel that passes
// takes the right input's; an interior pixel (x_res + 1 .. x_res *
// (y_res - 1) - 2) that does not, but has a neighbour in memory order that
// does, takes the outline word; the rest keep the left input's.
//
// Threads: called from the four-part split of the fader team; each call
// writes only pixels begin..end - 1 of left.
#include "mixer/faders/fader_modes.h"

#include "core/core_state.h"
#include "gfxlib/gfx_isa.h"

#include <cstring>

namespace {

// The interior pixels of the span, as [first, stop) clipped to it.
struct cut_interior {
    int64_t first, stop;
};

cut_interior cut_interior_of(int64_t begin, int64_t end)
{
    const int64_t w = x_res, last = w * (y_res - 1) - 2;
    return {std::clamp<int64_t>(w + 1, begin, end), std::clamp<int64_t>(last + 1, begin, end)};
}

// Pixels from..stop - 1 (pass indexed from begin).
void cut_pixels(uint32_t *left, const uint32_t *right, const uint8_t *pass, int64_t begin, int64_t from, int64_t stop,
                bool outline, uint32_t word, const cut_interior &in)
{
    const int64_t w = x_res;
    for (int64_t p = from; p < stop; p++) {
        const uint8_t *f = pass + (p - begin);
        if (f[0])
            left[p] = right[p];
        else if (outline && p >= in.first && p < in.stop && (f[-1] | f[1] | f[-w] | f[w]))
            left[p] = word;
    }
}

void cut_span_portable(uint32_t *left, const uint32_t *right, const uint8_t *pass, int64_t begin, int64_t end,
                       bool outline, uint32_t word)
{
    cut_pixels(left, right, pass, begin, begin, end, outline, word, cut_interior_of(begin, end));
}

void map_flags_portable(uint8_t *f, const uint8_t *map, const uint8_t *flag, int64_t lo, int64_t hi)
{
    for (int64_t p = lo; p < hi; p++)
        f[p - lo] = flag[map[p]] != 0;
}

#if defined(__x86_64__)
// The flags as a 256-bit set in one register: a map byte's bit is found by
// a permute of its dword and a shift, eight map bytes a step.
__attribute__((target("avx2"))) void map_flags_avx2(uint8_t *f, const uint8_t *map, const uint8_t *flag, int64_t lo,
                                                    int64_t hi)
{
    alignas(32) uint32_t set[8] = {};
    for (int v = 0; v < 256; v++)
        set[v >> 5] |= (uint32_t)(flag[v] != 0) << (v & 31);
    const __m256i bits = _mm256_load_si256(reinterpret_cast<const __m256i *>(set));
    const __m256i low5 = _mm256_set1_epi32(31), one = _mm256_set1_epi32(1);
    // The low byte of each dword, in order, into the first eight bytes.
    const __m256i gather = _mm256_setr_epi8(0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, 4, 8, 12,
                                            -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    int64_t p = lo;
    for (; p + 8 <= hi; p += 8) {
        const __m256i v = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(map + p)));
        const __m256i word = _mm256_permutevar8x32_epi32(bits, _mm256_srli_epi32(v, 5));
        const __m256i bit = _mm256_and_si256(_mm256_srlv_epi32(word, _mm256_and_si256(v, low5)), one);
        const __m256i bytes = _mm256_shuffle_epi8(bit, gather);
        const uint64_t eight = (uint64_t)(uint32_t)_mm256_extract_epi32(bytes, 0) |
                               (uint64_t)(uint32_t)_mm256_extract_epi32(bytes, 4) << 32;
        memcpy(f + (p - lo), &eight, 8);
    }
    map_flags_portable(f + (p - lo), map, flag, p, hi);
}

// Eight pixels a step: each flag byte widened to its pixel's lane and
// made a mask by negation (0 or all ones), the pixel picked by blends. The
// outline's steps lie inside the interior; the pixels either side of it
// go one by one.
__attribute__((target("avx2"))) void cut_span_avx2(uint32_t *left, const uint32_t *right, const uint8_t *pass,
                                                   int64_t begin, int64_t end, bool outline, uint32_t word)
{
    const int64_t w = x_res;
    const cut_interior in = cut_interior_of(begin, end);
    const int64_t from = outline ? in.first : begin, stop = outline ? in.stop : end;
    auto mask8 = [](const uint8_t *f) __attribute__((target("avx2"))) {
        const __m256i one = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(f)));
        return _mm256_sub_epi32(_mm256_setzero_si256(), one);
    };
    const __m256i outline_word = _mm256_set1_epi32((int)word);
    cut_pixels(left, right, pass, begin, begin, from, outline, word, in);
    int64_t p = from;
    for (; p + 8 <= stop; p += 8) {
        const uint8_t *f = pass + (p - begin);
        auto *l = reinterpret_cast<__m256i *>(left + p);
        __m256i out = _mm256_loadu_si256(l);
        if (outline) {
            const __m256i near = _mm256_or_si256(_mm256_or_si256(mask8(f - 1), mask8(f + 1)),
                                                 _mm256_or_si256(mask8(f - w), mask8(f + w)));
            out = _mm256_blendv_epi8(out, outline_word, near);
        }
        out = _mm256_blendv_epi8(out, _mm256_loadu_si256(reinterpret_cast<const __m256i *>(right + p)), mask8(f));
        _mm256_storeu_si256(l, out);
    }
    cut_pixels(left, right, pass, begin, p, end, outline, word, in);
}
#else
#define cut_span_avx2 cut_span_portable
#define map_flags_avx2 map_flags_portable
#endif

} // namespace

void fader_cut_span(uint32_t *left, const uint32_t *right, const uint8_t *pass, int64_t begin, int64_t end,
                    bool outline, uint32_t word)
{
    // (The AVX-512 level takes the AVX2 loop: the frames' bytes, not the
    // blends, bound it.)
    gfx_isa_pick(cut_span_portable, cut_span_avx2, cut_span_avx2)(left, right, pass, begin, end, outline, word);
}

void fader_map_pass_flags(uint8_t *f, const uint8_t *map, const uint8_t *flag, int64_t lo, int64_t hi)
{
    gfx_isa_pick(map_flags_portable, map_flags_avx2, map_flags_avx2)(f, map, flag, lo, hi);
}
