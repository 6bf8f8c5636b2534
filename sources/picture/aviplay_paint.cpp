// Aviplay's paint: the frame number to show, the fetch under the decoder
// lock, the field line-doubling, the five ways a clip frame reaches the
// channel frame, the geometric mode, the vector frame mark, the cross-fade
// from the previous output and the copy kept for the next one.
//
// Threads: runs on the channel's render thread, several channels at once.
// Only the fetch takes aviplay_lock; each channel has its own decoder
// record, its own field buffer and its own keep frame, and reads the clip's
// stretch map, which the engine thread builds and frees outside rendering.
#include "sources/picture/aviplay.h"

#include "core/core_state.h"
#include "core/crand.h"
#include "core/engine_clock.h"
#include "core/frame_pool.h"
#include "core/input_event.h"
#include "core/rows.h"
#include "core/source.h"
#include "gfxlib/gfx_bytes.h"
#include "mixer/mixer.h"
#include "sources/picture/aviplay_panel.h"
#include "sources/picture/picture_source.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <vector>

// The field line-doubling's buffer of each render slot: two channels that
// show one deinterlaced clip never write one buffer.
static std::vector<uint32_t> aviplay_fields[5];

// The same for blue, green and red; the fourth byte is `keep`'s.
static inline uint32_t aviplay_half_sum_rgb(uint32_t a, uint32_t b, uint32_t keep)
{
    return (gfx_pixel_half_sum(a, b) & 0x00FFFFFFu) | (keep & 0xFF000000u);
}

void aviplay_xfd_blend(uint32_t *frame, const uint32_t *old, int64_t pixels, int32_t a)
{
    const int64_t rows = (pixels + 1023) / 1024;
    const uint16_t w = (uint16_t)a;
    rows_for(0, rows, [&](int64_t r) {
        uint8_t *n = reinterpret_cast<uint8_t *>(frame + r * 1024);
        const uint8_t *o = reinterpret_cast<const uint8_t *>(old + r * 1024);
        const int64_t bytes = std::min<int64_t>(1024, pixels - r * 1024) * 4;
        for (int64_t i = 0; i < bytes; i++) {
            const uint16_t diff = (uint16_t)(o[i] - n[i]);
            const uint16_t product = (uint16_t)(diff * w);
            n[i] = (uint8_t)(n[i] + (product >> 8));
        }
    }, pixels >= 65536);
}

// Rows `from` to `to` (excluded) of the frame set to 0.
static void aviplay_clear_rows(uint32_t *out, int64_t from, int64_t to)
{
    from = std::clamp<int64_t>(from, 0, y_res);
    to = std::clamp<int64_t>(to, 0, y_res);
    if (to > from)
        memset(out + from * x_res, 0, (size_t)(to - from) * x_res * 4);
}

// Bottom-up rows of the clip frame: image row r (top first).
static inline const uint32_t *aviplay_row(const uint32_t *src, int32_t w, int32_t h, int32_t r)
{
    return src + (size_t)(h - 1 - r) * w;
}

static void aviplay_deinterlace(const uint32_t *bits, uint32_t *buf, int32_t w, int32_t h, bool upper)
{
    for (int32_t k = 0; k <= h / 2 - 2; k++) {
        const int32_t a = upper ? 1 + 2 * k : 2 * k, b = a + 2;
        memcpy(buf + (size_t)a * w, bits + (size_t)a * w, (size_t)w * 4);
        memcpy(buf + (size_t)b * w, bits + (size_t)b * w, (size_t)w * 4);
        const uint32_t *ra = bits + (size_t)a * w, *rb = bits + (size_t)b * w;
        uint32_t *mid = buf + (size_t)(a + 1) * w;
        for (int32_t x = 0; x < w; x++)
            mid[x] = gfx_pixel_half_sum(ra[x], rb[x]);
    }
}

static void aviplay_map(uint32_t *out, const uint32_t *src, const int32_t *map, bool by_rows)
{
    const uint8_t *sb = reinterpret_cast<const uint8_t *>(src);
    if (by_rows) {
        // Row y is the first row moved by map[y * W] - map[0]: the columns
        // come from the first row (which stays in cache), and a row that
        // reads the same source row as the one above it, within a thread's
        // own band, is a copy of that row. One band for each thread.
        const bool parallel = (int64_t)x_res * y_res >= 65536;
        const int64_t team = parallel ? rows_team_size() : 1;
        rows_for(0, team, [&](int64_t t) {
            const int32_t y0 = (int32_t)(y_res * t / team), y1 = (int32_t)(y_res * (t + 1) / team);
            for (int32_t y = y0; y < y1; y++) {
                uint32_t *o = out + (size_t)y * x_res;
                const int32_t first = map[(size_t)y * x_res];
                if (y > y0 && map[(size_t)(y - 1) * x_res] == first) {
                    memcpy(o, o - x_res, (size_t)x_res * 4);
                    continue;
                }
                const uint8_t *row = sb + (first - map[0]);
                for (int32_t x = 0; x < x_res; x++) {
                    uint32_t v;
                    memcpy(&v, row + map[x], 4);
                    o[x] = v;
                }
            }
        }, parallel);
        return;
    }
    rows_for(0, y_res, [&](int64_t y) {
        uint32_t *o = out + (size_t)y * x_res;
        const int32_t *m = map + (size_t)y * x_res;
        for (int32_t x = 0; x < x_res; x++) {
            uint32_t v;
            memcpy(&v, sb + m[x], 4);
            o[x] = v;
        }
    }, (int64_t)x_res * y_res >= 65536);
}

// Image rows placed at output row top + r, clipped to the frame both ways.
static void aviplay_place(uint32_t *out, const uint32_t *src, int32_t w, int32_t h, int64_t top, int64_t left)
{
    const int64_t x0 = std::max<int64_t>(0, -left), x1 = std::min<int64_t>(w, x_res - left);
    if (x1 <= x0)
        return;
    for (int32_t r = 0; r < h; r++) {
        const int64_t y = top + r;
        if (y < 0 || y >= y_res)
            continue;
        memcpy(out + y * x_res + left + x0, aviplay_row(src, w, h, r) + x0, (size_t)(x1 - x0) * 4);
    }
}

// 320 x 240 to 640 x 480 at the frame's top: pixels doubled with their
// neighbours' average between, rows likewise; rows and columns past the
// frame are left out.
static void aviplay_enlarge(uint32_t *out, const uint32_t *src)
{
    const int32_t rows = std::min(480, y_res), cols = std::min(640, x_res);
    for (int32_t r = 0; r < 240 && 2 * r < rows; r++) {
        const uint32_t *s = aviplay_row(src, 320, 240, r);
        uint32_t *o = out + (size_t)(2 * r) * x_res;
        for (int32_t x = 0; x < 319; x++) {
            o[2 * x] = s[x];
            if (2 * x + 1 < cols)
                o[2 * x + 1] = aviplay_half_sum_rgb(s[x], s[x + 1], o[2 * x + 1]);
        }
        o[638] = s[319];
        if (cols > 639)
            o[639] = s[319];
    }
    for (int32_t y = 1; y <= 477 && y + 1 < rows; y += 2) {
        const uint32_t *a = out + (size_t)(y - 1) * x_res, *b = out + (size_t)(y + 1) * x_res;
        uint32_t *o = out + (size_t)y * x_res;
        for (int32_t x = 0; x < cols; x++)
            o[x] = aviplay_half_sum_rgb(a[x], b[x], o[x]);
    }
    if (rows >= 480)
        memcpy(out + (size_t)479 * x_res, out + (size_t)478 * x_res, (size_t)cols * 4);
}

// Half-width clips: every pixel a 2 x 2 block, a band of at most half the
// frame's rows, centred.
static void aviplay_double(uint32_t *out, const uint32_t *src, int32_t w, int32_t h)
{
    const int32_t band = std::min(h, y_res / 2);
    const int32_t skip = h > y_res / 2 ? (h - y_res / 2) / 2 : 0;
    const int64_t top = h < y_res / 2 ? (y_res - 2 * (int64_t)h) / 2 : 0;
    aviplay_clear_rows(out, 0, top);
    aviplay_clear_rows(out, top + 2 * band, y_res);
    const int32_t cols = std::min(w, x_res / 2);
    for (int32_t r = 0; r < band; r++) {
        const uint32_t *s = aviplay_row(src, w, h, skip + r);
        for (int k = 0; k < 2; k++) {
            const int64_t y = top + 2 * r + k;
            if (y < 0 || y >= y_res)
                continue;
            uint32_t *o = out + y * x_res;
            for (int32_t x = 0; x < cols; x++)
                o[2 * x] = o[2 * x + 1] = s[x];
        }
    }
}

void aviplay_paint(source_ctx *ctx)
{
    aviplay_params &p = *static_cast<aviplay_params *>(ctx->params);
    uint32_t *out = picture_source_frame(ctx);
    if (!out || x_res < 1 || y_res < 1)
        return;
    aviplay_clip *c = p.clip >= 0 && p.clip < aviplay_clip_count ? &aviplay_clips[p.clip] : nullptr;
    if (!c) {
        picture_source_clear(out);
        return;
    }
    const int64_t d = c->deinterlace ? 2 : 1;
    int64_t g = p.frame;
    if (p.rand_frame)
        g -= 16 + crand() % 32;
    const int64_t lo = p.frame_start * d, hi = p.frame_end * d;
    if (p.mouse_pos && x_res > 1)
        g += (hi - lo) * (x_res / 2 - input_current.x) / (x_res - 1);
    if (hi <= lo) {
        // An empty range shows its first frame.
        g = lo;
    } else {
        const int64_t span = hi - lo;
        if (g > hi)
            g -= (g - hi + span - 1) / span * span;
        if (g < lo)
            g += (lo - g + span - 1) / span * span;
    }
    std::atomic_ref<int32_t>(c->shown_frame).store((int32_t)g, std::memory_order_relaxed);
    const uint32_t *bits;
    {
        std::lock_guard<std::mutex> hold(aviplay_lock);
        bits = aviplay_get_frame(&p.avi, (int32_t)((d == 2 ? g >> 1 : g) + p.range_start));
    }
    p.frame_bits = bits;
    if (!bits)
        return;
    const int32_t w = p.avi.width, h = p.avi.height;
    const uint32_t *src = bits;
    const uint8_t slot = std::min<uint8_t>(ctx->slot, 4);
    if (c->deinterlace) {
        std::vector<uint32_t> &buf = aviplay_fields[slot];
        if (buf.size() != (size_t)w * h)
            buf.assign((size_t)w * h, 0);
        aviplay_deinterlace(bits, buf.data(), w, h, c->field_parity == (g & 1));
        src = buf.data();
    }
    if (c->stretch_map)
        aviplay_map(out, src, c->stretch_map, c->stretch_rows != 0);
    else if (c->nostretch) {
        picture_source_clear(out);
        aviplay_place(out, bits, w, h, (y_res - (int64_t)h) / 2, (x_res - (int64_t)w) / 2);
    } else if (w == x_res / 2 && w == 320 && h == 240)
        aviplay_enlarge(out, src);
    else if (w == x_res / 2)
        aviplay_double(out, src, w, h);
    else if (w == x_res) {
        const int64_t top = (y_res - (int64_t)h) / 2;
        aviplay_place(out, src, w, h, top, 0);
        if (h < y_res) {
            aviplay_clear_rows(out, 0, top);
            aviplay_clear_rows(out, top + h, y_res);
        }
    }
    aviplay_panel_sample(ctx->slot, out);
    uint32_t *keep = static_cast<uint32_t *>(slot_work_a[slot]);
    if (p.geometric_mode && keep) {
        frame_copy(keep, out);
        picture_source_clear(out);
        aviplay_draw_geometric(out, slot, keep, 96, 16, 4, 255, 1, 8, 16, 0, 360, 360, 10, 0, 0, 0, 1, 291, 0,
                               p.vector_save ? aviplay_vector_record : nullptr);
        aviplay_vector_points_reset();
    }
    if (p.vector_save)
        aviplay_vector_frame_mark();
    if (p.xfd && p.xfd_start != -1 && keep) {
        const int64_t e = (int64_t)engine_time - p.xfd_start;
        // A clock that went back (a restart) ends the fade as its end does.
        if (e >= p.xfd_time || e < 0)
            p.xfd_start = -1;
        else
            aviplay_xfd_blend(out, keep, (int64_t)x_res * y_res,
                              (int32_t)std::clamp<int64_t>(255 - e * 255 / p.xfd_time, 0, 255));
    }
    if (keep)
        frame_copy(keep, out);
    p.shown_pos = std::bit_cast<int32_t>(p.frame_pos);
}
