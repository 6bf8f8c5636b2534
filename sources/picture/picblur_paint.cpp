// Picblur's paint: the channel's picture placed over the frame (widened to
// the frame width when smaller, downscaled by the scale value when
// larger, 1:1 at 255), blended into the channel's trail, then fire, flash
// and the colour cut into the frame.
//
// Threads: a paint runs for channel 0 on the engine thread and for
// channels 1..3 on render workers at once; it writes only its channel's
// block, frame, trail (slot_work_a), spare frame, work picture and
// scale_wid/scale_hei entry. The row loops spread over the OpenMP team, or
// over the part of it that runs the channel's render.
#include "sources/picture/picblur.h"

#include "core/core_state.h"
#include "core/crand.h"
#include "core/frame_pool.h"
#include "core/log.h"
#include "core/rows.h"
#include "core/source.h"
#include "gfxlib/gfx_bytes.h"
#include "gfxlib/gfx_draw.h"
#include "gfxlib/gfx_tables.h"
#include "mixer/mixer.h"
#include "sources/picture/picture_source.h"
#include "sources/picture/picture_source_cut.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

const uint8_t picblur_cut_table[8] = {0x7F, 0x3F, 0x1F, 0x0F, 0x07, 0x03, 0x01, 0x00};

// Rows below this many pixels stay on the calling thread.
static constexpr int64_t picblur_parallel_pixels = 65536;

// ---- scaling ----

int picblur_scale_picture(int32_t channel, picblur_params &p, int32_t s)
{
    const picture &src = picblur_entries[p.pic].pic;
    picture &work = picblur_work[channel];
    const int64_t w = src.width, h = src.height;
    int64_t n = w, m = h;
    const bool copy = w == x_res || h == y_res;
    if (!copy) {
        const int64_t l = w * y_res / h;
        int64_t a = s * (w - l), b = s * (h - y_res);
        n = l + (a >> 8);
        m = y_res + (b >> 8);
        // Bounded: after 256 rounds n = w and m = h, both beyond the frame.
        for (int round = 0; (n < x_res || m < y_res) && round < 512; round++) {
            a += w - l;
            b += h - y_res;
            n = l + (a >> 8);
            m = y_res + (b >> 8);
        }
    }
    if (!work.pixels)
        return 1;
    if (n * m > picblur_work_capacity || !src.pixels) {
        engine_log("Picblur: %s does not fit its work picture", picblur_entries[p.pic].path);
        return 1;
    }
    work.kind = gfx_kind_32bit;
    work.width = (int32_t)n;
    work.height = (int32_t)m;
    p.last_slot = (uint8_t)channel;
    uint32_t *out = reinterpret_cast<uint32_t *>(work.pixels);
    if (copy) {
        if (src.kind == gfx_kind_32bit)
            memcpy(out, src.pixels, (size_t)(n * m * 4));
        else
            for (int64_t i = 0; i < n * m; i++)
                out[i] = src.pixels[i] * 0x010101u;
        return 0;
    }
    const int64_t cx = ((w - 1) << 16) / (2 * n), cy = ((h - 1) << 16) / (2 * m);
    const int bpp = src.kind == gfx_kind_32bit ? 4 : 1;
    const bool all4 = bpp == 4 && (src.alpha & 2);
    rows_for(0, m, [&](int64_t j) {
        const uint8_t *r0 = src.pixels + (size_t)(((2 * j * cy) >> 16) * w * bpp);
        const uint8_t *r1 = src.pixels + (size_t)((((2 * j + 1) * cy) >> 16) * w * bpp);
        uint8_t *o = reinterpret_cast<uint8_t *>(out + j * n);
        for (int64_t i = 0; i < n; i++, o += 4) {
            const int64_t c0 = ((2 * i * cx) >> 16) * bpp, c1 = (((2 * i + 1) * cx) >> 16) * bpp;
            if (bpp == 1) {
                o[0] = o[1] = o[2] = (uint8_t)((r0[c0] + r0[c1] + r1[c0] + r1[c1]) >> 2);
                continue;
            }
            for (int k = 0; k < (all4 ? 4 : 3); k++)
                o[k] = (uint8_t)((r0[c0 + k] + r0[c1 + k] + r1[c0 + k] + r1[c1 + k]) >> 2);
        }
    }, n * m >= picblur_parallel_pixels);
    return 0;
}

// Bilinear rows of a picture widened to the frame width: bytes 0..bytes-1
// of each pixel from the four neighbours weighted by gfx_bilinear (the
// 8-bit pictures; 32-bit ones go packed below).
template <int bpp, int bytes>
static void picblur_widen_rows(uint8_t *dst, int64_t rows, const picture &src)
{
    const int64_t w = src.width, h = src.height;
    const int64_t sy = ((h << 16) - 131072) / rows, sx = ((w << 16) - 131072) / x_res;
    const int64_t out_bpp = bpp == 1 ? 1 : 4;
    rows_for(0, rows, [&](int64_t r) {
        const int64_t ypos = r * sy;
        const uint8_t *a = src.pixels + (size_t)((ypos >> 16) * w * bpp);
        const uint8_t *b = a + w * bpp;
        const int fy = (int)((ypos >> 12) & 15);
        uint8_t *o = dst + r * x_res * out_bpp;
        for (int64_t k = 0; k < x_res; k++, o += out_bpp) {
            const int64_t xpos = k * sx;
            const int64_t c = (xpos >> 16) * bpp;
            const auto &wt = gfx_bilinear[fy][(xpos >> 12) & 15];
            for (int q = 0; q < bytes; q++)
                o[q] = (uint8_t)((a[c + q] * wt[0] + a[c + bpp + q] * wt[1] + b[c + q] * wt[2] +
                                  b[c + bpp + q] * wt[3]) >> 8);
        }
    }, rows * x_res >= picblur_parallel_pixels);
}

// The 32-bit widening on packed pixels: blue with red and green with the
// fourth byte in the two halves of a word, so each tap is two products.
// The weights sum to at most 255, so no lane carries into the next and
// every byte comes out as (sum of weight x byte) >> 8, as byte by byte.
template <bool all4>
static void picblur_widen_rows32(uint32_t *dst, int64_t rows, const picture &src)
{
    const int64_t w = src.width, h = src.height;
    const int64_t sy = ((h << 16) - 131072) / rows, sx = ((w << 16) - 131072) / x_res;
    const uint32_t keep = all4 ? 0u : 0xFF000000u;
    rows_for(0, rows, [&](int64_t r) {
        const int64_t ypos = r * sy;
        const uint32_t *a = reinterpret_cast<const uint32_t *>(src.pixels) + (ypos >> 16) * w;
        const uint32_t *b = a + w;
        const auto &wrow = gfx_bilinear[(ypos >> 12) & 15];
        uint32_t *o = dst + r * x_res;
        for (int64_t k = 0; k < x_res; k++) {
            const int64_t xpos = k * sx, c = xpos >> 16;
            const auto &wt = wrow[(xpos >> 12) & 15];
            const uint32_t p0 = a[c], p1 = a[c + 1], p2 = b[c], p3 = b[c + 1];
            const uint32_t rb = (p0 & 0xFF00FFu) * wt[0] + (p1 & 0xFF00FFu) * wt[1] + (p2 & 0xFF00FFu) * wt[2] +
                                (p3 & 0xFF00FFu) * wt[3];
            const uint32_t ga = ((p0 >> 8) & 0xFF00FFu) * wt[0] + ((p1 >> 8) & 0xFF00FFu) * wt[1] +
                                ((p2 >> 8) & 0xFF00FFu) * wt[2] + ((p3 >> 8) & 0xFF00FFu) * wt[3];
            const uint32_t v = ((rb >> 8) & 0xFF00FFu) | (ga & 0xFF00FF00u);
            o[k] = (v & ~keep) | (o[k] & keep);
        }
    }, rows * x_res >= picblur_parallel_pixels);
}

// Step 8: a picture narrower or lower than the frame, widened to x_res
// into the work picture; false when the work picture cannot hold it.
static bool picblur_widen(int32_t channel, picblur_params &p, const picture &src)
{
    picture &work = picblur_work[channel];
    const int64_t fh = (int64_t)src.height * x_res / src.width;
    const int64_t height = std::max<int64_t>(fh, y_res);
    if (!work.pixels || fh < 1 || (int64_t)x_res * height > picblur_work_capacity)
        return false;
    const int64_t out_bpp = src.kind == gfx_kind_32bit ? 4 : 1;
    if (p.changed) {
        int64_t top = 0;
        if (fh < y_res) {
            // The bands above and below the picture; an odd remainder
            // clears its last row too, so no row keeps an old picture.
            top = (y_res - fh) >> 1;
            memset(work.pixels, 0, (size_t)(top * x_res * out_bpp));
            memset(work.pixels + (top + fh) * x_res * out_bpp, 0, (size_t)((y_res - top - fh) * x_res * out_bpp));
        }
        uint8_t *dst = work.pixels + top * x_res * out_bpp;
        if (src.kind != gfx_kind_32bit)
            picblur_widen_rows<1, 1>(dst, fh, src);
        else if (src.alpha & 2)
            picblur_widen_rows32<true>(reinterpret_cast<uint32_t *>(dst), fh, src);
        else
            picblur_widen_rows32<false>(reinterpret_cast<uint32_t *>(dst), fh, src);
    }
    work.width = x_res;
    work.height = (int32_t)height;
    work.kind = src.kind;
    return true;
}

// ---- the paint's steps ----

// Two white lines across the 640 x 480 corner: the picture would not load.
static void picblur_error_picture(uint32_t *frame)
{
    static const uint8_t white[3] = {255, 255, 255};
    picture_source_clear(frame);
    gfx_line_aa(frame, 0, 0, 639, 479, white, 128, 0);
    gfx_line_aa(frame, 0, 479, 639, 0, white, 128, 0);
}

// Step 5: the GIF frame copied into the cleared spare frame at the
// channel's place.
static void picblur_place_gif_frame(const picblur_params &p, const picblur_entry &e, uint32_t *spare)
{
    const int32_t f = std::clamp(p.gif_frame, 0, e.frame_count - 1);
    const picture &fr = *e.frames[f];
    int64_t x = (int64_t)((float)x_res * p.pos_x + (float)(-(fr.width >> 1)));
    int64_t y = (int64_t)((float)y_res * p.pos_y + (float)(-(fr.height >> 1)));
    if (p.rand_size != 0) {
        x += crand() % p.rand_size - p.rand_size / 2;
        y += crand() % p.rand_size - p.rand_size / 2;
    }
    const double sn = std::sin((double)p.rot_pos), cs = std::cos((double)p.rot_pos);
    x = (int64_t)std::trunc((double)x + sn * p.rot_size) - p.shift_size;
    y = (int64_t)std::trunc((double)y + cs * p.rot_size) - p.shift_size;
    picture_source_clear(spare);
    picture_source_copy_rect(spare, (int32_t)std::clamp<int64_t>(x, INT32_MIN / 2, INT32_MAX / 2),
                             (int32_t)std::clamp<int64_t>(y, INT32_MIN / 2, INT32_MAX / 2), fr.width, fr.height, fr,
                             0, 0);
}

// Step 9: where a still source is read from.
static void picblur_place_still(const picblur_params &p, int64_t w, int64_t h, int64_t &ox, int64_t &oy)
{
    const int64_t dx = w - x_res, dy = h - y_res;
    ox = (int64_t)((float)dx * p.pos_x);
    oy = (int64_t)((float)dy * p.pos_y);
    if (p.rand_size != 0) {
        ox += p.chop_x;
        oy += p.chop_y;
    }
    const double sn = std::sin((double)p.rot_pos), cs = std::cos((double)p.rot_pos);
    ox = (int64_t)std::trunc((double)ox + sn * p.rot_size) - p.shift_size;
    oy = (int64_t)std::trunc((double)oy + cs * p.rot_size) - p.shift_size;
    ox = std::clamp<int64_t>(ox, 0, std::max<int64_t>(dx, 0));
    oy = std::clamp<int64_t>(oy, 0, std::max<int64_t>(dy, 0));
}

// Fire on one row: each colour byte becomes the sum of a quarter of the
// byte below it, of the two beside that one a row further down and of the
// one three rows down (each quarter at most 63, so the bytes of a pixel
// add without a carry between them); the ends and the fourth byte stay.
static void picblur_fire_row(uint32_t *row, const uint32_t *r1, const uint32_t *r2, const uint32_t *r3, int64_t w)
{
    constexpr uint32_t quarter = 0x3F3F3F3Fu;
#pragma GCC ivdep
    for (int64_t x = 1; x + 1 < w; x++) {
        const uint32_t sum = ((r1[x] >> 2) & quarter) + ((r2[x - 1] >> 2) & quarter) + ((r2[x + 1] >> 2) & quarter) +
                             ((r3[x] >> 2) & quarter);
        row[x] = (row[x] & 0xFF000000u) | (sum & 0x00FFFFFFu);
    }
}

// Step 12: the flames rise, each pixel from the four below it, in place
// and top down, so every row reads the rows below it as they were. Over
// the threads the rows go in bands; each band keeps a copy of the three
// rows below it, taken before any band writes, for its last rows to read.
static void picblur_fire(uint8_t *t)
{
    const int64_t w = x_res, rows = (int64_t)y_res - 3;
    if (rows <= 0)
        return;
    uint32_t *px = reinterpret_cast<uint32_t *>(t);
    const int team = rows_team_size();
    const int64_t bands = std::min<int64_t>(4 * (int64_t)team, rows / 8);
    static thread_local std::vector<uint32_t> below_store;
    std::vector<uint32_t> &below = below_store;
    bool banded = team > 1 && bands > 1 && w * rows >= picblur_parallel_pixels;
    if (banded) {
        try {
            below.resize((size_t)(3 * bands * w));
        } catch (const std::bad_alloc &) {
            banded = false;
        }
    }
    if (!banded) {
        for (int64_t y = 0; y < rows; y++)
            picblur_fire_row(px + y * w, px + (y + 1) * w, px + (y + 2) * w, px + (y + 3) * w, w);
        return;
    }
    uint32_t *copies = below.data();
    rows_for(0, bands, [&](int64_t k) {
        const int64_t end = rows * (k + 1) / bands;
        std::memcpy(copies + 3 * k * w, px + end * w, (size_t)(3 * w) * 4);
    });
    rows_for(0, bands, [&](int64_t k) {
        const int64_t first = rows * k / bands, end = rows * (k + 1) / bands;
        const uint32_t *copy = copies + 3 * k * w;
        auto old_row = [&](int64_t j) { return j < end ? px + j * w : copy + (j - end) * w; };
        for (int64_t y = first; y < end; y++)
            picblur_fire_row(px + y * w, old_row(y + 1), old_row(y + 2), old_row(y + 3), w);
    });
}

// Step 13, 32-bit, one row: t + ((s - t) * k >> 8) on 16-bit words, byte
// by byte.
static void picblur_blend32_row(uint8_t *o, const uint8_t *s, int32_t blur)
{
    gfx_blend_bytes(o, o, s, (size_t)x_res * 4, (uint16_t)(254 - 2 * blur));
}

// Step 13, 8-bit, one row: colour through coltab rows A (the trail) and B
// (the grey).
static void picblur_blend8_row(uint8_t *o, const uint8_t *s, int32_t blur, uint8_t flash)
{
    const uint8_t *a = coltab + blur * 256;
    const uint8_t *b = coltab + (flash + 127 - blur) * 256;
    for (int64_t x = 0; x < x_res; x++, o += 4) {
        const uint8_t g = s[x], bg = b[g];
        o[0] = (uint8_t)(a[o[0]] + bg);
        o[1] = (uint8_t)(a[o[1]] + bg);
        o[2] = (uint8_t)(a[o[2]] + bg);
        o[3] = g;
    }
}

// Steps 14 and 15 as one paint does them: the flash, and the cut's level
// (drawn once a paint when random) with the masks it gives.
struct picblur_cut_plan {
    bool flash;
    int32_t type;
    uint32_t or_v, mask, limit;
};

static picblur_cut_plan picblur_cut_plan_of(const picblur_params &p)
{
    picblur_cut_plan c{p.flash != 0, p.color_cut_type, 0, 0, 0};
    const int32_t level = p.color_cut_rand ? crand() % 4 : (uint8_t)p.color_cut & 7;
    const uint32_t v = picblur_cut_table[level];
    if (c.type == 0) {
        c.or_v = v * 0x010101u;
        c.mask = 0xFF000000u | (p.red ? 0xFF0000u : 0) | (p.green ? 0xFF00u : 0) | (p.blue ? 0xFFu : 0);
    } else if (c.type == 1) {
        const uint32_t k = v ^ 0xFFu;
        c.mask = (p.red ? k << 16 : 0) + (p.green ? k << 8 : 0) + (p.blue ? k : 0);
    } else if (c.type == 2) {
        c.limit = (uint32_t)level * 96 + 1;
    }
    return c;
}

// Steps 14 and 15 over one row: flash, then the cut from the trail into
// the frame (another cut type leaves the frame as it was).
static void picblur_cut_row(const picblur_cut_plan &c, uint32_t *t, uint32_t *frame)
{
    const int64_t n = x_res;
    if (c.flash) {
#pragma omp simd
        for (int64_t i = 0; i < n; i++)
            t[i] ^= 0x00FFFFFFu;
    }
    if (c.type == 0) {
#pragma omp simd
        for (int64_t i = 0; i < n; i++)
            frame[i] = (t[i] | c.or_v) & c.mask;
    } else if (c.type == 1) {
#pragma omp simd
        for (int64_t i = 0; i < n; i++)
            frame[i] = t[i] & c.mask;
    } else if (c.type == 2) {
#pragma omp simd
        for (int64_t i = 0; i < n; i++) {
            const uint32_t v = t[i];
            frame[i] = (v & 255) + ((v >> 8) & 255) + ((v >> 16) & 255) > c.limit ? 0xFFFFFFFFu : 0;
        }
    }
}

// The source a still entry shows (steps 6 to 8): false clears the frame.
static bool picblur_still_source(int32_t ch, picblur_params &p, const picture &pic, int32_t s, picture &source)
{
    if (pic.width > x_res && pic.height > y_res && s != 255) {
        if (p.changed || s != p.last_scale || ch != p.last_slot || p.pic != p.last_pic) {
            if (picblur_scale_picture(ch, p, s) != 0)
                return false;
            p.last_scale = s;
        }
        source = picblur_work[ch];
        p.last_pic = p.pic;
        return true;
    }
    if (pic.width >= x_res && pic.height >= y_res) {
        source = pic;
        return true;
    }
    if (!picblur_widen(ch, p, pic))
        return false;
    source = picblur_work[ch];
    return true;
}

void picblur_paint(source_ctx *ctx)
{
    picblur_params &p = *static_cast<picblur_params *>(ctx->params);
    uint32_t *frame = picture_source_frame(ctx);
    const int32_t ch = ctx->slot;
    if (!frame || x_res <= 0 || y_res <= 0)
        return;
    if (ch >= picblur_channels || !slot_work_a[ch] || !frame_pool[ch] || !coltab) {
        picture_source_clear(frame);
        return;
    }
    if (picblur_acquire(p)) {
        picblur_error_picture(frame);
        return;
    }
    const int32_t s = p.scale_anim ? p.anim_scale : p.scale_zoom ? p.zoom : p.scale;
    if (picblur_entry_count == 0 || p.pic < 0 || p.pic >= picblur_entry_count) {
        picture_source_clear(frame);
        return;
    }
    picblur_entry &e = picblur_entries[p.pic];
    picture source{};
    int64_t ox = 0, oy = 0;
    if (e.animated) {
        if (!e.frames || e.frame_count <= 0) {
            picture_source_clear(frame);
            return;
        }
        uint32_t *spare = static_cast<uint32_t *>(frame_pool[ch]);
        picblur_place_gif_frame(p, e, spare);
        source.kind = gfx_kind_32bit;
        source.width = x_res;
        source.height = y_res;
        source.pixels = reinterpret_cast<uint8_t *>(spare);
    } else {
        if (!e.pic.pixels || !picblur_size_ok(e.pic.width, e.pic.height) ||
            !picblur_still_source(ch, p, e.pic, std::clamp(s, 0, 255), source)) {
            picture_source_clear(frame);
            return;
        }
        picblur_place_still(p, source.width, source.height, ox, oy);
    }
    scale_wid[ch] = source.width;
    scale_hei[ch] = source.height;
    if (!source.pixels) {
        picture_source_clear(frame);
        return;
    }
    uint8_t *t = static_cast<uint8_t *>(slot_work_a[ch]);
    if (p.fire && y_res > 3)
        picblur_fire(t);
    const int32_t blur = std::clamp(p.blur, 0, 127);
    const bool wide = source.kind == gfx_kind_32bit;
    const uint8_t *src = wide ? source.pixels + (oy * source.width + ox) * 4 : source.pixels + oy * source.width + ox;
    const int64_t src_row = wide ? (int64_t)source.width * 4 : source.width;
    const uint8_t blur_flash = p.blur_flash ? 1 : 0;
    // The blend and the cut row by row in one pass: the trail row is still
    // in the cache when the cut reads it back, and a late thread takes
    // fewer rows.
    const picblur_cut_plan cut = picblur_cut_plan_of(p);
    rows_for_dynamic(0, y_res, 4, [&](int64_t y) {
        uint8_t *o = t + y * x_res * 4;
        if (wide)
            picblur_blend32_row(o, src + y * src_row, blur);
        else
            picblur_blend8_row(o, src + y * src_row, blur, blur_flash);
        picblur_cut_row(cut, reinterpret_cast<uint32_t *>(o), frame + y * x_res);
    }, (int64_t)x_res * y_res >= picblur_parallel_pixels);
    p.changed = 0;
}
