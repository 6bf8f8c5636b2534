#include "gfxlib/gfx_blit.h"

#include "core/core_state.h"
#include "core/frame_pool.h"
#include "core/rows.h"
#include "gfxlib/gfx_isa.h"
#include "gfxlib/gfx_tables.h"

#include <algorithm>
#include <array>
#include <cstring>

// The lane vectors are wider than an SSE register in the AVX2 and AVX-512
// clones; every function using them is inlined, so none passes one by
// value (GCC's ABI note).
#pragma GCC diagnostic ignored "-Wpsabi"

namespace {

// A blit rectangle after clipping: w x h pixels from (sx, sy) of the
// picture to (x, y) of the frame.
struct blit_rect {
    int64_t x, y, w, h, sx, sy;
};

bool blit_clip(int64_t x, int64_t y, int64_t w, int64_t h, int64_t sx, int64_t sy,
               const picture &p, blit_rect &r)
{
    if (w == -1)
        w = p.width;
    if (h == -1)
        h = p.height;
    if (x + w < 0 || x >= x_res || y + h < 0 || y >= y_res || w <= 0 || h <= 0)
        return false;
    // A start before 0 moves to 0, moving the other corner with it and
    // shortening the span. The source corner is cut like the frame's edges:
    // a corner left of or above the picture would read before its pixels.
    auto cut = [](int64_t &start, int64_t &other, int64_t &span) {
        if (start < 0) {
            other -= start;
            span += start;
            start = 0;
        }
    };
    cut(x, sx, w);
    cut(y, sy, h);
    cut(sx, x, w);
    cut(sy, y, h);
    if (sx > p.width || sy > p.height)
        return false;
    w = std::min<int64_t>(w, p.width - sx);
    h = std::min<int64_t>(h, p.height - sy);
    w = std::min<int64_t>(w, x_res - x);
    h = std::min<int64_t>(h, y_res - y);
    if (w <= 0 || h <= 0)
        return false;
    r = {x, y, w, h, sx, sy};
    return true;
}

// Blits of at least this many pixels run over the row loops' threads.
constexpr int64_t blit_large = 1 << 14;
// Blits of at least this many pixels take the blends from the data file's
// rule when coltab follows it: the check reads 32 KB of the table, which a
// smaller blit (a sprite, a scene fade's block of a band) would not earn
// back.
constexpr int64_t blit_by_rule = 1 << 10;

// blit_row(j) for the clipped rectangle's rows j: small blits (sprites, a
// row at a time) on the calling thread without a loop's set-up, large ones
// over the row loops' threads.
template <typename Row> void blit_each_row(const blit_rect &r, Row blit_row)
{
    if (r.w * r.h < blit_large) {
        for (int64_t j = 0; j < r.h; j++)
            blit_row(j);
        return;
    }
    rows_for(0, r.h, blit_row);
}

// Calls f(source pixel, frame pixel) over the clipped rectangle.
template <int bpp, typename F>
void blit_rows(uint32_t *frame, const blit_rect &r, const picture &p, F f)
{
    blit_each_row(r, [&](int64_t j) {
        uint8_t *d = reinterpret_cast<uint8_t *>(frame + (r.y + j) * x_res + r.x);
        const uint8_t *s = p.pixels + ((r.sy + j) * p.width + r.sx) * bpp;
        for (int64_t i = 0; i < r.w; i++, s += bpp, d += 4)
            f(s, d);
    });
}

inline const uint8_t *row(int k)
{
    return coltab + k * 256;
}

// Whether coltab's rows 0..127 (every row a blend reads) are the data
// file's rule, (v k + 63) / 127: then a blend needs no table.
bool blit_rows_follow_rule()
{
    return memcmp(coltab, gfx_coltab_rule_rows(), 128 * 256) == 0;
}

// t / 127 for t up to 255 * 127 + 63: the product's top bits.
[[gnu::always_inline]] constexpr uint32_t div127(uint32_t t)
{
    return (t * 33027u) >> 22;
}

constexpr bool div127_exact()
{
    for (uint32_t t = 0; t <= 255 * 127 + 63; t++)
        if (div127(t) != t / 127)
            return false;
    return true;
}
static_assert(div127_exact());

// The blends of gfx_blit by the rule, pixel by pixel as the table loops
// blend them. The weight: `k_from` 0 takes rule.k for every pixel, 1 (a x
// level) >> 9 and 2 a >> 1 of the source's fourth byte a; `sum_top`: the
// frame's fourth byte becomes min(255, a + d) (else it stays); `tinted`:
// the source's colour bytes are scaled by rule.tb first.
struct blit_rule {
    uint32_t k, level, tb[3];
};

template <int k_from, bool sum_top, bool tinted>
[[gnu::always_inline]] inline void blit_rule_row(uint32_t *d, const uint32_t *s, int64_t n, const blit_rule &r)
{
#pragma omp simd
    for (int64_t i = 0; i < n; i++) {
        const uint32_t sp = s[i], dp = d[i], a = sp >> 24;
        const uint32_t k = k_from == 0 ? r.k : k_from == 1 ? (a * r.level) >> 9 : a >> 1;
        uint32_t out = sum_top ? std::min(255u, a + (dp >> 24)) << 24 : dp & 0xFF000000u;
        for (int c = 0; c < 3; c++) {
            uint32_t sc = sp >> (8 * c) & 255;
            if (tinted)
                sc = (sc * r.tb[c]) >> 8;
            const uint32_t dc = dp >> (8 * c) & 255;
            out |= (div127(sc * k + 63) + div127(dc * (127 - k) + 63)) << (8 * c);
        }
        d[i] = out;
    }
}

using blit_rule_fn = void (*)(uint32_t *, const uint32_t *, int64_t, const blit_rule &);

// The rule's loops take 32-bit lane products, which SSE2 lacks: they are
// built for AVX2 and AVX-512 only, and a portable run keeps the tables.
#if defined(__x86_64__)
#define BLIT_RULE_CLONES(name, k_from, sum_top, tinted)                                                \
    __attribute__((target("avx2"))) void name##_avx2(uint32_t *d, const uint32_t *s, int64_t n,        \
                                                     const blit_rule &r)                                \
    {                                                                                                   \
        blit_rule_row<k_from, sum_top, tinted>(d, s, n, r);                                             \
    }                                                                                                   \
    GFX_AVX512 void name##_avx512(uint32_t *d, const uint32_t *s, int64_t n, const blit_rule &r)       \
    {                                                                                                   \
        blit_rule_row<k_from, sum_top, tinted>(d, s, n, r);                                             \
    }                                                                                                   \
    blit_rule_fn name() { return gfx_isa_pick<blit_rule_fn>(nullptr, name##_avx2, name##_avx512); }

BLIT_RULE_CLONES(blit_rule_level, 0, false, false)
BLIT_RULE_CLONES(blit_rule_alpha, 1, false, false)
BLIT_RULE_CLONES(blit_rule_accumulate, 2, true, false)
BLIT_RULE_CLONES(blit_rule_alpha_tint, 2, false, true)
BLIT_RULE_CLONES(blit_rule_tint, 0, false, true)

// The rule's loop for a blit's mode, null where the tables must serve.
blit_rule_fn blit_rule_for(uint8_t alpha, uint32_t tint, uint8_t level)
{
    if (gfx_isa() < gfx_isa_avx2)
        return nullptr;
    return !alpha ? (tint ? blit_rule_tint() : blit_rule_level())
           : tint ? blit_rule_alpha_tint()
           : level == 255 ? blit_rule_accumulate()
                          : blit_rule_alpha();
}
#else
blit_rule_fn blit_rule_for(uint8_t, uint32_t, uint8_t)
{
    return nullptr;
}
#endif

// The rows of a blit by the rule.
void blit_rule_rows(uint32_t *frame, const blit_rect &r, const picture &p, blit_rule_fn fn, const blit_rule &rule)
{
    blit_each_row(r, [&](int64_t j) {
        fn(frame + (r.y + j) * x_res + r.x,
           reinterpret_cast<const uint32_t *>(p.pixels) + (r.sy + j) * p.width + r.sx, r.w, rule);
    });
}

// gfx_blit with what is known of the rule: 1 follows, 0 not, -1 unknown
// (asked of large blits only).
void blit(uint32_t *frame, int32_t x, int32_t y, int32_t w, int32_t h, const picture *pic, int32_t sx, int32_t sy,
          uint8_t alpha, uint32_t tint, uint8_t level, int follows_rule)
{
    blit_rect r;
    if (!frame || !pic || !pic->pixels || pic->kind != gfx_kind_32bit || !coltab ||
        !blit_clip(x, y, w, h, sx, sy, *pic, r))
        return;
    const int tb[3] = {(int)(tint & 255), (int)(tint >> 8 & 255), (int)(tint >> 16 & 255)};

    if (follows_rule == 1 || (follows_rule < 0 && r.w * r.h >= blit_by_rule)) {
        const blit_rule_fn fn = blit_rule_for(alpha, tint, level);
        if (fn && (follows_rule == 1 || blit_rows_follow_rule())) {
            const blit_rule rule{!alpha && tint ? 127u : (uint32_t)((level * 255) >> 9), level,
                                 {(uint32_t)tb[0], (uint32_t)tb[1], (uint32_t)tb[2]}};
            blit_rule_rows(frame, r, *pic, fn, rule);
            return;
        }
    }
    if (!alpha && !tint) {
        const int k = (level * 255) >> 9;
        const uint8_t *ts = row(k), *td = row(127 - k);
        blit_rows<4>(frame, r, *pic, [&](const uint8_t *s, uint8_t *d) {
            for (int c = 0; c < 3; c++)
                d[c] = (uint8_t)(ts[s[c]] + td[d[c]]);
        });
    } else if (!alpha) {
        const uint8_t *ts = row(127), *td = row(0);
        blit_rows<4>(frame, r, *pic, [&](const uint8_t *s, uint8_t *d) {
            for (int c = 0; c < 3; c++)
                d[c] = (uint8_t)(ts[(s[c] * tb[c]) >> 8] + td[d[c]]);
        });
    } else if (tint) {
        blit_rows<4>(frame, r, *pic, [&](const uint8_t *s, uint8_t *d) {
            const int k = s[3] >> 1;
            const uint8_t *ts = row(k), *td = row(127 - k);
            for (int c = 0; c < 3; c++)
                d[c] = (uint8_t)(ts[(s[c] * tb[c]) >> 8] + td[d[c]]);
        });
    } else if (level == 255) {
        // The accumulating mode: the frame's fourth byte gathers coverage.
        blit_rows<4>(frame, r, *pic, [&](const uint8_t *s, uint8_t *d) {
            const int k = s[3] >> 1;
            const uint8_t *ts = row(k), *td = row(127 - k);
            for (int c = 0; c < 3; c++)
                d[c] = (uint8_t)(ts[s[c]] + td[d[c]]);
            d[3] = (uint8_t)std::min(255, s[3] + d[3]);
        });
    } else {
        blit_rows<4>(frame, r, *pic, [&](const uint8_t *s, uint8_t *d) {
            const int k = (s[3] * level) >> 9;
            const uint8_t *ts = row(k), *td = row(127 - k);
            for (int c = 0; c < 3; c++)
                d[c] = (uint8_t)(ts[s[c]] + td[d[c]]);
        });
    }
}

}  // namespace

void gfx_blit(uint32_t *frame, int32_t x, int32_t y, int32_t w, int32_t h, const picture *pic,
              int32_t sx, int32_t sy, uint8_t alpha, uint32_t tint, uint8_t level)
{
    blit(frame, x, y, w, h, pic, sx, sy, alpha, tint, level, -1);
}

bool gfx_blit_follows_rule()
{
    return coltab && blit_rows_follow_rule();
}

void gfx_blit_ruled(uint32_t *frame, int32_t x, int32_t y, int32_t w, int32_t h, const picture *pic,
                    int32_t sx, int32_t sy, uint8_t alpha, uint32_t tint, uint8_t level, bool follows_rule)
{
    blit(frame, x, y, w, h, pic, sx, sy, alpha, tint, level, follows_rule ? 1 : 0);
}

void gfx_blit8(uint32_t *frame, int32_t x, int32_t y, int32_t w, int32_t h, const picture *pic,
               int32_t sx, int32_t sy, uint8_t level)
{
    (void)sy;   // the rows always start at the picture's first row
    blit_rect r;
    if (!frame || !pic || !pic->pixels || pic->kind != gfx_kind_8bit || !coltab ||
        !blit_clip(x, y, w, h, sx, 0, *pic, r))
        return;
    if (level == 255) {
        blit_rows<1>(frame, r, *pic, [](const uint8_t *s, uint8_t *d) {
            *reinterpret_cast<uint32_t *>(d) = s[0] * 0x010101u;
        });
        return;
    }
    const int k = level >> 1;
    const uint8_t *ts = row(k), *td = row(127 - k);
    blit_rows<1>(frame, r, *pic, [&](const uint8_t *s, uint8_t *d) {
        for (int c = 0; c < 3; c++)
            d[c] = (uint8_t)(ts[s[0]] + td[d[c]]);
    });
}

void gfx_luma(uint8_t *dst, const uint32_t *frame)
{
    if (!dst || !frame || x_res <= 0 || y_res <= 0)
        return;
    rows_map(dst, frame, (size_t)x_res, y_res, [](uint32_t p) { return (uint8_t)gfx_pixel_luma(p); });
}

int gfx_input_picture(int slot, int32_t choice, picture *out, const picture *pic, int have)
{
    static const int channel_slot[4] = {11, 10, 8, 9};
    if (!out)
        return 0;
    if (choice >= 0) {
        if (!have || !pic)
            return 0;
        *out = *pic;
        return 1;
    }
    if (choice < -4)
        return 0;
    const int channel = -choice - 1;
    void *frame = frame_pool[channel_slot[channel]];
    if (channel == slot || !frame)
        return 0;
    if (slot >= 0 && slot < 4)
        mixer_input_used[slot][channel] = 1;
    out->pixels = static_cast<uint8_t *>(frame);
    out->width = x_res;
    out->height = y_res;
    out->kind = gfx_kind_32bit;
    return 1;
}
