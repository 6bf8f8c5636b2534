// Colour stages that change each pixel from the pixel itself: GRAY, NEGA,
// STROBO, THRESHOLD, POSTERIZE, HUE, SATURATION, LEVELS and GAMMA. All work
// in place on the frame.
//
// Threads: the thread rendering the set; rows run in parallel, each row
// its own. Tables are built on the stack per frame (256 bytes each).
#include "posteffects/stages/posteffects_stages.h"

#include "core/core_state.h"
#include "core/frame_pool.h"
#include "core/source.h"
#include "gfxlib/gfx_blit.h"
#include "gfxlib/gfx_isa.h"
#include "gfxlib/gfx_tables.h"
#include "posteffects/posteffects.h"
#include "posteffects/posteffects_blend.h"
#include "posteffects/posteffects_colour.h"
#include "posteffects/posteffects_gen.h"
#include "posteffects/posteffects_rows.h"
#include "posteffects/stages/posteffects_colour_avx2.h"
#include "posteffects/stages/posteffects_colour_wide.h"

#include <algorithm>
#include <cmath>
#include <cstring>

static posteffect_set *posteffects_set_of(source_ctx *ctx)
{
    return static_cast<posteffect_set *>(ctx->params);
}

static uint32_t *posteffects_frame_of(source_ctx *ctx)
{
    return static_cast<uint32_t *>(*ctx->frame);
}

void posteffects_fade_back_copy(source_ctx *ctx, uint8_t mode)
{
    uint32_t *copy = posteffects_work_frame(ctx);
    if (mode != 0 && copy)
        frame_copy(copy, *ctx->frame);
}

void posteffects_fade_back_blend(source_ctx *ctx, uint8_t mode)
{
    uint32_t *copy = posteffects_work_frame(ctx);
    if ((mode != 1 && mode != 2) || !copy)
        return;
    const int32_t level = std::clamp(posteffects_set_of(ctx)->flag_xfade_level, 0, 255);
    posteffects_lerp_frame(posteffects_frame_of(ctx), copy, mode == 1 ? level : 255 - level);
}

// Every colour byte through a 256-byte table; the fourth byte stays. Each
// row goes first to `wide` (the row's pixels and count; false where no
// wider clone ran).
template <class W> static void posteffects_table_bytes(uint32_t *frame, const uint8_t *t, W wide)
{
    posteffects_for_rows([frame, t, wide](int32_t, size_t begin, size_t end) {
        if (wide(frame + begin, end - begin))
            return;
        for (size_t i = begin; i < end; i++) {
            const uint32_t p = frame[i];
            frame[i] = (p & 0xFF000000u) | (uint32_t)t[p >> 16 & 255] << 16 | (uint32_t)t[p >> 8 & 255] << 8 |
                       t[p & 255];
        }
    });
}

void posteffects_stage_gray(source_ctx *ctx)
{
    uint32_t *frame = posteffects_frame_of(ctx);
    posteffects_for_rows([frame](int32_t, size_t begin, size_t end) {
        if (posteffects_wide_gray(frame + begin, end - begin))
            return;
        for (size_t i = begin; i < end; i++)
            frame[i] = gfx_pixel_luma(frame[i]) * 0x01010101u;
    });
}

void posteffects_stage_nega(source_ctx *ctx)
{
    uint32_t *frame = posteffects_frame_of(ctx);
    posteffects_for_rows([frame](int32_t, size_t begin, size_t end) {
        if (posteffects_wide_nega(frame + begin, end - begin))
            return;
        for (size_t i = begin; i < end; i++)
            frame[i] ^= 0x00FFFFFFu;
    });
}

// Every colour byte v blended toward 255 - v at weight w: the byte blend
// (v * (256 - w) + (255 - v) * w) >> 8, as a table.
static void posteffects_invert_toward(uint32_t *frame, int32_t w)
{
    uint8_t t[256];
    for (int32_t v = 0; v < 256; v++)
        t[v] = (uint8_t)((v * (256 - w) + (255 - v) * w) >> 8);
    posteffects_table_bytes(frame, t, [w, &t](uint32_t *px, size_t n) {
        return posteffects_wide_invert_toward(px, n, w, t);
    });
}

void posteffects_stage_strobo(source_ctx *ctx)
{
    posteffect_set *set = posteffects_set_of(ctx);
    const int32_t n = std::clamp(set->strobo_delay, 0, 255), period = 2 * n + 2;
    if (set->strobo_xfd == 0) {
        // The count is kept whole: taken modulo 256 first, periods above
        // 256 frames would never reach their inverted half.
        set->strobo_count = (int32_t)(((int64_t)std::max(set->strobo_count, 0) + 1) % period);
        if (set->strobo_count > n)
            posteffects_invert_toward(posteffects_frame_of(ctx), 255);
        return;
    }
    int32_t p = std::max(set->strobo_phase, 0);
    uint8_t d = set->strobo_dir;
    if (p >= period) {
        p = period;
        d = 0;
    }
    if (d != 0) {
        if (++p >= period)
            d = 0;
    } else if (p != 0) {
        if (--p == 0)
            d = 1;
    }
    set->strobo_phase = p;
    set->strobo_dir = d;
    posteffects_invert_toward(posteffects_frame_of(ctx), p * 255 / period);
}

void posteffects_stage_threshold(source_ctx *ctx)
{
    posteffect_set *set = posteffects_set_of(ctx);
    const int32_t level = posteffects_gen_level(set, set->trashhold_level, set->trashhold_level_gen, 0, 255, ctx->slot);
    auto colour = [](int32_t r, int32_t g, int32_t b) {
        return (uint32_t)std::clamp(r, 0, 255) << 16 | (uint32_t)std::clamp(g, 0, 255) << 8 |
               (uint32_t)std::clamp(b, 0, 255);
    };
    const uint32_t high = colour(set->high_red, set->high_green, set->high_blue);
    const uint32_t low = colour(set->low_red, set->low_green, set->low_blue);
    const uint8_t mode = set->threshold_xfade_mode;
    posteffects_fade_back_copy(ctx, mode);
    uint32_t *frame = posteffects_frame_of(ctx);
    if (set->trashhold_mix == 1) {
        // Per byte: above 255 - L takes the high colour's byte.
        const uint32_t limit = 255 - level;
        posteffects_for_rows([=](int32_t, size_t begin, size_t end) {
            for (size_t i = begin; i < end; i++) {
                const uint32_t p = frame[i];
                uint32_t out = 0;
                for (int sh = 0; sh < 24; sh += 8)
                    out |= ((p >> sh & 255) > limit ? high : low) & (255u << sh);
                frame[i] = out;
            }
        });
    } else if (set->trashhold_mix == 0) {
        const int32_t t = level == 255 ? 0 : 3 * (255 - level) - 1;
        posteffects_for_rows([=](int32_t, size_t begin, size_t end) {
            for (size_t i = begin; i < end; i++) {
                const uint32_t p = frame[i];
                const int32_t s = (int32_t)((p & 255) + (p >> 8 & 255) + (p >> 16 & 255));
                frame[i] = s > t ? high : low;
            }
        });
    }
    posteffects_fade_back_blend(ctx, mode);
}

void posteffects_stage_posterize(source_ctx *ctx)
{
    posteffect_set *set = posteffects_set_of(ctx);
    const int32_t level =
        posteffects_gen_level(set, set->posterize_level, set->posterize_level_gen, 0, 255, ctx->slot);
    if (level <= 0)
        return;
    uint8_t t[256];
    for (int32_t v = 0; v < 256; v++)
        t[v] = (uint8_t)(v / level * level);
    posteffects_table_bytes(posteffects_frame_of(ctx), t, [level, &t](uint32_t *px, size_t n) {
        return posteffects_wide_posterize(px, n, level, t);
    });
}

// Every output byte of the hue turn is a[x] + b[y] (wrapping) of two of
// the pixel's colour bytes, and the three pairs are (R, G), (G, B) and
// (B, R) in some order. One table of all 65,536 sums, indexed by the pair
// as x << 8 | y, gives each byte in one load: three loads a pixel instead
// of six and no branch in the loop. Built per call (a fraction of a frame's
// work); one per thread, since render workers turn hues at the same time.
// Three bytes past the end let a gather read a dword at the last entry.
//
// With AVX2, where the two rows follow the file's rule, the bytes are
// worked out with no table (posteffects_avx2_hue_rule); a table of other
// rows costs three gathers for eight pixels. With
// AVX-512's byte permutes the table is not needed at all: a[] and b[] are
// 256-byte tables looked up for sixty-four bytes at once (two two-register
// permutes and a blend on the top bit), and the sums are byte adds.
namespace {
thread_local uint8_t hue_pair_table[65536 + 3];

// Which byte of the pixel (0 blue, 1 green, 2 red) indexes a[] and which
// b[] for the output's blue, green and red, by third.
constexpr int8_t hue_a_byte[3][3] = {{0, 1, 2}, {2, 0, 1}, {1, 2, 0}};
constexpr int8_t hue_b_byte[3][3] = {{2, 0, 1}, {1, 2, 0}, {0, 1, 2}};

// The sums of the pairs (R, G), (G, B), (B, R) as the output's red,
// green and blue, by third.
template <int third, class T>
[[gnu::always_inline]] inline void hue_order(const T &x, const T &y, const T &z, T &r, T &g, T &bl)
{
    if (third == 0)
        r = x, g = y, bl = z;
    else if (third == 1)
        r = y, g = z, bl = x;
    else
        r = z, g = x, bl = y;
}

template <int third> inline uint32_t hue_pixel(uint32_t p, const uint8_t *pair)
{
    const uint32_t rg = p >> 8 & 0xFFFF, gb = p & 0xFFFF, br = (p & 255) << 8 | (p >> 16 & 255);
    uint32_t r, g, bl;
    hue_order<third, uint32_t>(pair[rg], pair[gb], pair[br], r, g, bl);
    return (p & 0xFF000000u) | r << 16 | g << 8 | bl;
}

template <int third> void hue_row_portable(uint32_t *px, size_t n, const uint8_t *pair)
{
    for (size_t i = 0; i < n; i++)
        px[i] = hue_pixel<third>(px[i], pair);
}

#if defined(__x86_64__)
template <int third> __attribute__((target("avx2"))) void hue_row_avx2(uint32_t *px, size_t n, const uint8_t *pair)
{
    const __m256i low16 = _mm256_set1_epi32(0xFFFF), low8 = _mm256_set1_epi32(255);
    const __m256i alpha = _mm256_set1_epi32((int)0xFF000000u);
    const auto *base = reinterpret_cast<const int *>(pair);
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(px + i));
        const __m256i rg = _mm256_and_si256(_mm256_srli_epi32(p, 8), low16);
        const __m256i gb = _mm256_and_si256(p, low16);
        const __m256i br = _mm256_or_si256(_mm256_slli_epi32(_mm256_and_si256(p, low8), 8),
                                           _mm256_and_si256(_mm256_srli_epi32(p, 16), low8));
        const __m256i x = _mm256_and_si256(_mm256_i32gather_epi32(base, rg, 1), low8);
        const __m256i y = _mm256_and_si256(_mm256_i32gather_epi32(base, gb, 1), low8);
        const __m256i z = _mm256_and_si256(_mm256_i32gather_epi32(base, br, 1), low8);
        __m256i r, g, bl;
        hue_order<third>(x, y, z, r, g, bl);
        const __m256i out = _mm256_or_si256(_mm256_or_si256(_mm256_and_si256(p, alpha), _mm256_slli_epi32(r, 16)),
                                            _mm256_or_si256(_mm256_slli_epi32(g, 8), bl));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(px + i), out);
    }
    for (; i < n; i++)
        px[i] = hue_pixel<third>(px[i], pair);
}

// The byte shuffle that puts, in every pixel, the byte `which[c]` at
// byte c (the fourth byte stays where it is).
GFX_AVX512 inline __m512i hue_pick(const int8_t which[3])
{
    alignas(64) int8_t s[64];
    for (int i = 0; i < 64; i += 4) {
        for (int c = 0; c < 3; c++)
            s[i + c] = (int8_t)((i & 15) + which[c]);
        s[i + 3] = (int8_t)((i & 15) + 3);
    }
    return _mm512_load_si512(s);
}

// Sixteen pixels: both tables looked up on the pixel's own bytes (one
// top-bit mask serves the four permutes), each result's bytes moved to
// the output byte they feed (no move where the order is already right),
// and the byte sums written over the colour bytes only.
template <int third>
[[gnu::always_inline]] GFX_AVX512 inline __m512i hue_sixteen(__m512i p, const __m512i ta[4], const __m512i tb[4],
                                                           __m512i pick_a, __m512i pick_b)
{
    const __mmask64 top = _mm512_movepi8_mask(p);
    __m512i x = _mm512_mask_blend_epi8(top, _mm512_permutex2var_epi8(ta[0], p, ta[1]),
                                       _mm512_permutex2var_epi8(ta[2], p, ta[3]));
    __m512i y = _mm512_mask_blend_epi8(top, _mm512_permutex2var_epi8(tb[0], p, tb[1]),
                                       _mm512_permutex2var_epi8(tb[2], p, tb[3]));
    if (third != 0)
        x = _mm512_shuffle_epi8(x, pick_a);
    if (third != 2)
        y = _mm512_shuffle_epi8(y, pick_b);
    return _mm512_mask_add_epi8(p, 0x7777777777777777ull, x, y);
}

template <int third> GFX_AVX512 void hue_row_avx512(uint32_t *px, size_t n, const uint8_t *a, const uint8_t *b)
{
    __m512i ta[4], tb[4];
    gfx_table_load(ta, a);
    gfx_table_load(tb, b);
    const __m512i pick_a = hue_pick(hue_a_byte[third]), pick_b = hue_pick(hue_b_byte[third]);
    size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m512i p = _mm512_loadu_si512(px + i);
        _mm512_storeu_si512(px + i, hue_sixteen<third>(p, ta, tb, pick_a, pick_b));
    }
    if (i < n) {
        const __mmask16 m = gfx_pixels16(n - i);
        const __m512i p = _mm512_maskz_loadu_epi32(m, px + i);
        _mm512_mask_storeu_epi32(px + i, m, hue_sixteen<third>(p, ta, tb, pick_a, pick_b));
    }
}
#endif

template <int third> void hue_rows_pair(uint32_t *px, size_t n, const uint8_t *pair, int32_t isa, int64_t rule)
{
#if defined(__x86_64__)
    if (isa >= gfx_isa_avx2 && rule >= 0) {
        posteffects_avx2_hue_rule(px, n, (int32_t)rule, third);
        return;
    }
    if (isa >= gfx_isa_avx2) {
        hue_row_avx2<third>(px, n, pair);
        return;
    }
#endif
    hue_row_portable<third>(px, n, pair);
}

// Rows y0..y1-1 turned in place: num[0] the third, num[1] the instruction
// set, num[2] k where rows k and 127 - k follow the rule (else -1); ptr[0]
// and ptr[1] the tables a[] and b[], ptr[2] the pair table (where a loop
// below AVX-512 reads it).
void hue_rows(const posteffect_row_job &job, const uint32_t *, uint32_t *frame, int32_t y0, int32_t y1)
{
    uint32_t *px = frame + (size_t)y0 * (size_t)x_res;
    const size_t n = (size_t)(y1 - y0) * (size_t)x_res;
    const auto third = (int32_t)job.num[0], isa = (int32_t)job.num[1];
#if defined(__x86_64__)
    if (isa >= gfx_isa_avx512) {
        const auto *a = static_cast<const uint8_t *>(job.ptr[0]), *b = static_cast<const uint8_t *>(job.ptr[1]);
        if (third == 0)
            hue_row_avx512<0>(px, n, a, b);
        else if (third == 1)
            hue_row_avx512<1>(px, n, a, b);
        else
            hue_row_avx512<2>(px, n, a, b);
        return;
    }
#endif
    const auto *pair = static_cast<const uint8_t *>(job.ptr[2]);
    if (third == 0)
        hue_rows_pair<0>(px, n, pair, isa, job.num[2]);
    else if (third == 1)
        hue_rows_pair<1>(px, n, pair, isa, job.num[2]);
    else
        hue_rows_pair<2>(px, n, pair, isa, job.num[2]);
}

// Whether a[] and b[] are rows 127 - k and k of the data file's rule (a
// file of other rows is turned through the rows themselves).
bool hue_rows_follow_rule(const uint8_t *a, const uint8_t *b, int32_t k)
{
    const uint8_t *rule = gfx_coltab_rule_rows();
    return memcmp(a, rule + (size_t)(127 - k) * 256, 256) == 0 && memcmp(b, rule + (size_t)k * 256, 256) == 0;
}

// The turn by `level` as a row job; false without coltab or for a level
// outside 0..383. The pair table is the calling thread's: the rows must
// run before this thread prepares another turn.
bool hue_job(int32_t level, posteffect_row_job *job)
{
    const auto *t = static_cast<const uint8_t *>(frame_pool[pool_coltab]);
    if (!t || level < 0 || level > 383)
        return false;
    const int32_t third = level / 128, k = level % 128;
    const uint8_t *a = t + (size_t)(127 - k) * 256, *b = t + (size_t)k * 256;
    const int32_t isa = gfx_isa();
    job->rows = hue_rows;
    job->num[0] = third;
    job->num[1] = isa;
    job->ptr[0] = a;
    job->ptr[1] = b;
    job->num[2] = hue_rows_follow_rule(a, b, k) ? k : -1;
    if (isa < gfx_isa_avx2 || (isa < gfx_isa_avx512 && job->num[2] < 0)) {
        uint8_t *pair = hue_pair_table;
        for (int32_t x = 0; x < 256; x++)
            for (int32_t y = 0; y < 256; y++)
                pair[x << 8 | y] = (uint8_t)(a[x] + b[y]);
        job->ptr[2] = pair;
    }
    return true;
}
} // namespace

void posteffects_hue_rotate(uint32_t *frame, int32_t level)
{
    posteffect_row_job job;
    if (!frame || !hue_job(level, &job))
        return;
    posteffects_for_rows([&](int32_t y, size_t, size_t) { hue_rows(job, frame, frame, y, y + 1); });
}

posteffect_prepared posteffects_hue_prepare(source_ctx *ctx, posteffect_row_job *job)
{
    posteffect_set *set = posteffects_set_of(ctx);
    const int32_t level = posteffects_gen_level(set, set->hue_level, set->hue_level_gen, 0, 383, ctx->slot);
    if (level == 0 || !*ctx->frame || !hue_job(level, job))
        return posteffect_prep_none;
    return posteffect_prep_rows;
}

void posteffects_stage_hue(source_ctx *ctx)
{
    posteffects_rows_apply(ctx, posteffects_hue_prepare, nullptr);
}

// Rows y0..y1-1 pulled toward (or pushed from) their luma by num[0] / 64.
static void posteffects_saturation_rows(const posteffect_row_job &job, const uint32_t *, uint32_t *frame, int32_t y0,
                                        int32_t y1)
{
    const auto s = (int32_t)job.num[0];
    if (posteffects_wide_saturation(frame + (size_t)y0 * x_res, (size_t)(y1 - y0) * x_res, s))
        return;
    for (size_t i = (size_t)y0 * x_res, end = (size_t)y1 * x_res; i < end; i++) {
        const uint32_t p = frame[i];
        const int32_t y = (int32_t)gfx_pixel_luma(p);
        uint32_t out = 0;
        for (int sh = 0; sh < 32; sh += 8) {
            const int32_t v = (int32_t)(p >> sh & 255);
            out |= (uint32_t)std::clamp(y + (((v - y) * s) >> 6), 0, 255) << sh;
        }
        frame[i] = out;
    }
}

posteffect_prepared posteffects_saturation_prepare(source_ctx *ctx, posteffect_row_job *job)
{
    posteffect_set *set = posteffects_set_of(ctx);
    const int32_t s =
        posteffects_gen_level(set, set->saturation_level, set->saturation_level_gen, 0, 127, ctx->slot);
    if (s == 64)
        return posteffect_prep_none;
    job->rows = posteffects_saturation_rows;
    job->num[0] = s;
    return posteffect_prep_rows;
}

void posteffects_stage_saturation(source_ctx *ctx)
{
    posteffects_rows_apply(ctx, posteffects_saturation_prepare, nullptr);
}

// Rows y0..y1-1 with red, green and blue scaled by num[0..2] / 256 and the
// fourth byte by 255 / 256.
static void posteffects_levels_rows(const posteffect_row_job &job, const uint32_t *, uint32_t *frame, int32_t y0,
                                    int32_t y1)
{
    const auto lr = (uint32_t)job.num[0], lg = (uint32_t)job.num[1], lb = (uint32_t)job.num[2];
    if (posteffects_wide_levels(frame + (size_t)y0 * x_res, (size_t)(y1 - y0) * x_res, lr, lg, lb))
        return;
    for (size_t i = (size_t)y0 * x_res, end = (size_t)y1 * x_res; i < end; i++) {
        const uint32_t p = frame[i];
        frame[i] = ((p >> 24) * 255 >> 8) << 24 | ((p >> 16 & 255) * lr >> 8) << 16 | ((p >> 8 & 255) * lg >> 8) << 8 |
                   ((p & 255) * lb >> 8);
    }
}

posteffect_prepared posteffects_levels_prepare(source_ctx *ctx, posteffect_row_job *job)
{
    posteffect_set *set = posteffects_set_of(ctx);
    const uint32_t lr = (uint32_t)posteffects_gen_level(set, set->red_level, set->red_level_gen, 0, 255, ctx->slot);
    const uint32_t lg =
        (uint32_t)posteffects_gen_level(set, set->green_level, set->green_level_gen, 0, 255, ctx->slot);
    const uint32_t lb =
        (uint32_t)posteffects_gen_level(set, set->blue_level, set->blue_level_gen, 0, 255, ctx->slot);
    if (lr == 255 && lg == 255 && lb == 255)
        return posteffect_prep_none;
    job->rows = posteffects_levels_rows;
    job->num[0] = lr;
    job->num[1] = lg;
    job->num[2] = lb;
    return posteffect_prep_rows;
}

void posteffects_stage_levels(source_ctx *ctx)
{
    posteffects_rows_apply(ctx, posteffects_levels_prepare, nullptr);
}

void posteffects_gamma_table(int32_t level, uint8_t *t)
{
    float g = 1.0f + (float)(level - 128) / 128.0f;
    if (level > 128)
        g += (float)(level - 128) / 128.0f;
    // Level 0 is g = 0: an infinite exponent, every byte below 255 to 0.
    const double e = g > 0.0f ? 1.0 / (double)g : INFINITY;
    for (int32_t i = 0; i < 256; i++) {
        // Level 128 is the exponent 1: the bytes as they are (the double
        // round trip i / 255 * 255 is not exact for every i).
        const double v = e == 1.0 ? (double)i : 255.0 * std::pow(i / 255.0, e);
        t[i] = (uint8_t)std::clamp(std::trunc(v), 0.0, 255.0);
    }
}

void posteffects_stage_gamma(source_ctx *ctx)
{
    uint8_t t[256];
    posteffects_gamma_table(std::clamp(posteffects_set_of(ctx)->gamma_level, 0, 255), t);
    posteffects_table_bytes(posteffects_frame_of(ctx), t,
                            [&t](uint32_t *px, size_t n) { return posteffects_wide_table_bytes(px, n, t); });
}
