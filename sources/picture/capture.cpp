// The capture source: live video from a capture device into a ring of
// frames on the device's thread, and each channel's render drawing the
// newest, a delayed, a random or a stepped slot through the 640 x 480
// display modes or the scaled, cropped, panned or unscaled paths. Every
// result is also copied into the picture "<live-capture>".
//
// Threads: capture_init and capture_close run on the engine thread while no
// render runs. The device's thread stores frames and the renders (engine
// thread and workers) draw them, both under capture_lock for the whole
// conversion or draw. The use count, ready and freeze are atomics read by
// the device's thread without the lock; the option flags are bytes that
// msg_input sets on the engine thread.
#include "sources/picture/capture.h"

#include "core/config.h"
#include "core/core_state.h"
#include "core/crand.h"
#include "core/engine_settings.h"
#include "core/engine_clock.h"
#include "core/frame_pool.h"
#include "core/input_event.h"
#include "core/log.h"
#include "core/rows.h"
#include "core/source.h"
#include "gfxlib/gfx_bytes.h"
#include "gfxlib/gfx_cache.h"
#include "gfxlib/gfx_picture.h"
#include "gfxlib/gfx_tables.h"
#include "mixer/mixer.h"
#include "platform/plat_capture.h"
#include "sources/picture/rotozoom_typer_panels.h"
#include "sources/picture/picture_source.h"
#include "sources/picture/picture_sources.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

struct capture_params {
    int32_t display;
    int32_t frame_delay;
    uint8_t random;
    uint8_t step_back;
    uint8_t step_forward;
    uint8_t pan;
    int32_t held_index;
    int32_t mouse_x, mouse_y;
};
static_assert(sizeof(capture_params) == 24);

inline constexpr int32_t capture_ring_max = 128;

struct capture_state_record {
    std::atomic<uint8_t> ready{0};
    std::atomic<int32_t> use_count{0};
    std::atomic<uint8_t> freeze{0};
    int32_t width = 0, height = 0, bits = 0, pixels = 0, row_bytes = 0;
    int32_t format_class = -1;
    plat_capture_layout layout{};
    uint8_t display_path = 3;
    int32_t ring_count = 16;
    uint8_t flip_vert = 0, wide_16_9 = 0, no_scale = 0, wide_full = 0, deinterlace = 0;
    std::vector<uint32_t> ring[capture_ring_max];
    int32_t write_index = 0;
    std::vector<int32_t> scale_map, crop_map;
    std::vector<uint32_t> work_frame;
    int32_t live_clock = -1;
};

static capture_state_record capture_state;
static std::mutex capture_lock;
static plat_capture_device *capture_dev;
static picture capture_live_picture;
static capture_params capture_default_block;

// 16.16 fixed point; the clamp table runs from -384 to 639.
struct capture_yuv_table_set {
    int32_t y[256], v_red[256], v_green[256], u_green[256], u_blue[256];
    uint8_t clamp[1024];
};
static capture_yuv_table_set capture_yuv_tables;

static const char *const capture_display_words[4] = {"320240_display_norm", "320240_display_smooth",
                                                     "320240_display_mesh2x2", "320240_display_mesh4x4"};

static void capture_build_yuv_tables()
{
    capture_yuv_table_set &t = capture_yuv_tables;
    for (int k = 0; k < 256; k++) {
        t.y[k] = (k - 16) * 76309;
        t.v_red[k] = (k - 128) * 104597;
        t.v_green[k] = (k - 128) * 53279;
        t.u_green[k] = (k - 128) * 25675;
        t.u_blue[k] = (k - 128) * 132201;
    }
    for (int i = 0; i < 1024; i++)
        t.clamp[i] = (uint8_t)std::clamp(i - 384, 0, 255);
}

// Blue, green and red of one YUV sample into the pixel's first three bytes;
// the fourth byte stays as it was.
static inline void capture_yuv_pixel(uint8_t *to, int32_t y, int32_t u, int32_t v)
{
    const capture_yuv_table_set &t = capture_yuv_tables;
    const int32_t yy = t.y[y];
    to[0] = t.clamp[((yy + t.u_blue[u]) >> 16) + 384];
    to[1] = t.clamp[((yy - t.u_green[u] - t.v_green[v]) >> 16) + 384];
    to[2] = t.clamp[((yy + t.v_red[v]) >> 16) + 384];
}

// The table formulas as arithmetic, so a row of packed YUV vectorises: the
// tables hold exactly these products and the clamp table exactly this clamp
// (every sum stays inside -384..639 after the shift).
static inline uint32_t capture_yuv_bgr(int32_t yy, int32_t bu, int32_t g, int32_t rv)
{
    const uint32_t b = (uint32_t)std::clamp((yy + bu) >> 16, 0, 255);
    const uint32_t gr = (uint32_t)std::clamp((yy - g) >> 16, 0, 255);
    const uint32_t r = (uint32_t)std::clamp((yy + rv) >> 16, 0, 255);
    return b | gr << 8 | r << 16;
}

// One row of YUY2 (Y0 U Y1 V) or UYVY (U Y0 V Y1): pairs pixels sharing
// one U and V; the pixels' fourth bytes stay as they were.
// AVX2 where the processor has it: eight 32-bit lanes with their own
// multiplies and clamps, which SSE2 has to emulate.
__attribute__((target_clones("avx2", "default")))
static void capture_convert_packed_row(uint32_t *out, const uint8_t *in, int32_t pairs, bool yuy2)
{
    const int ys = yuy2 ? 0 : 8, us = yuy2 ? 8 : 0;
#pragma omp simd
    for (int32_t i = 0; i < pairs; i++) {
        uint32_t q;
        memcpy(&q, in + (size_t)i * 4, 4);
        const int32_t y0 = (int32_t)(q >> ys & 255) - 16, y1 = (int32_t)(q >> (ys + 16) & 255) - 16;
        const int32_t u = (int32_t)(q >> us & 255) - 128, v = (int32_t)(q >> (us + 16) & 255) - 128;
        const int32_t bu = u * 132201, g = u * 25675 + v * 53279, rv = v * 104597;
        out[2 * i] = (out[2 * i] & 0xFF000000u) | capture_yuv_bgr(y0 * 76309, bu, g, rv);
        out[2 * i + 1] = (out[2 * i + 1] & 0xFF000000u) | capture_yuv_bgr(y1 * 76309, bu, g, rv);
    }
}

// Every class lands bottom-up in its slot (the devices deliver top-down),
// so every path reads slots the same way. Rows and chroma rows are found
// through the driver's row lengths, which may hold padding.
static void capture_convert(uint8_t *slot, const uint8_t *data)
{
    const capture_state_record &s = capture_state;
    const int32_t w = s.width, h = s.height;
    const plat_capture_layout &l = s.layout;
    const size_t stride = l.row;
    if (s.format_class == 2) {
        rows_for(0, h, [&](int64_t y) {
            const uint8_t *yr = data + (size_t)y * stride;
            const uint8_t *ur = data + l.u_at + (size_t)(y / 2) * l.chroma_row;
            const uint8_t *vr = data + l.v_at + (size_t)(y / 2) * l.chroma_row;
            uint8_t *out = slot + (size_t)(h - 1 - y) * w * 4;
            for (int32_t x = 0; x < w; x++)
                capture_yuv_pixel(out + (size_t)x * 4, yr[x], ur[x / 2], vr[x / 2]);
        }, (int64_t)w * h >= 65536);
        return;
    }
    rows_for(0, h, [&](int64_t y) {
        const uint8_t *in = data + (size_t)y * stride;
        uint8_t *out = slot + (size_t)(h - 1 - y) * w * 4;
        if (s.format_class == 1 || s.format_class == 3) {
            capture_convert_packed_row(reinterpret_cast<uint32_t *>(out), in, w / 2, s.format_class == 1);
            // An odd width's last pixel is the first of a half-used pair.
            if (w & 1) {
                const uint8_t *q = in + (size_t)(w / 2) * 4;
                const bool yuy2 = s.format_class == 1;
                capture_yuv_pixel(out + (size_t)(w - 1) * 4, q[yuy2 ? 0 : 1], q[yuy2 ? 1 : 0], q[yuy2 ? 3 : 2]);
            }
        } else if (s.bits == 16) {
            for (int32_t x = 0; x < w; x++) {
                const uint8_t lo = in[x * 2], hi = in[x * 2 + 1];
                out[x * 4] = (uint8_t)(lo << 3);
                out[x * 4 + 1] = (uint8_t)(hi << 6 | (lo & 0xE0) >> 2);
                out[x * 4 + 2] = (uint8_t)((hi & 0x7C) << 1);
            }
        } else if (s.bits == 24) {
            for (int32_t x = 0; x < w; x++)
                memcpy(out + (size_t)x * 4, in + (size_t)x * 3, 3);
        } else if (s.bits == 32) {
            memcpy(out, in, (size_t)w * 4);
        }
    }, (int64_t)w * h >= 65536);
}

void capture_store_frame(const uint8_t *data, size_t length)
{
    capture_state_record &s = capture_state;
    if (!s.ready.load(std::memory_order_acquire) || s.use_count.load() == 0 || s.freeze.load())
        return;
    // A short or truncated buffer would be read past its end.
    if (!data || length < s.layout.bytes)
        return;
    std::lock_guard<std::mutex> hold(capture_lock);
    s.write_index = (s.write_index + 1) % s.ring_count;
    capture_convert(reinterpret_cast<uint8_t *>(s.ring[s.write_index].data()), data);
}

static bool capture_open_driver()
{
    int32_t index = 0;
    if (config_has("capture_device") && config_value("capture_device")[0])
        index = config_int("capture_device");
    else if (config_has("capture") && config_value("capture")[0])
        index = config_int("capture");
    index = std::clamp(index, 0, 15);
    for (int attempt = 0; attempt < 9 && !capture_dev; attempt++)
        capture_dev = plat_capture_open(attempt == 0 ? index : index % 8, capture_store_frame);
    if (!capture_dev) {
        engine_log("error driver connect");
        return false;
    }
    if (!plat_capture_setup(capture_dev)) {
        engine_log("capture set setup error");
        return false;
    }
    plat_capture_format f = plat_capture_get_format(capture_dev);
    capture_state_record &s = capture_state;
    s.width = f.width;
    s.height = f.height;
    s.bits = f.bits;
    static const struct {
        uint32_t code;
        int32_t cls;
        const char *name;
    } classes[] = {{0, 0, "RGB"},
                   {plat_fourcc('V', '4', '2', '2'), 1, "YUY2"},
                   {plat_capture_yuy2, 1, "YUY2"},
                   {plat_fourcc('Y', 'U', 'Y', 'I'), 1, "YUY2"},
                   {plat_capture_i420, 2, "I420"},
                   {plat_capture_uyvy, 3, "UYVY"},
                   {0, -1, nullptr}};
    s.format_class = -1;
    for (int i = 0; classes[i].name; i++)
        if (classes[i].code == f.compression) {
            s.format_class = classes[i].cls;
            engine_log("capture format %s (%d bits)", classes[i].name, f.bits);
            break;
        }
    if (s.format_class < 0)
        engine_log("capture unknown format %x (%d bits)", f.compression, f.bits);
    if (!plat_capture_set_format(capture_dev, f)) {
        engine_log("capture unsupported video format");
        return false;
    }
    // The device may settle the row length only now.
    // The layout goes by the class, whichever code of it the device named.
    static const uint32_t class_codes[4] = {0, plat_capture_yuy2, plat_capture_i420, plat_capture_uyvy};
    f = plat_capture_get_format(capture_dev);
    const uint32_t code = s.format_class >= 0 ? class_codes[s.format_class] : f.compression;
    s.layout = plat_capture_layout_of({s.width, s.height, s.bits, code, f.row_bytes});
    s.row_bytes = (int32_t)s.layout.row;
    if (!plat_capture_start(capture_dev))
        return false;
    capture_build_yuv_tables();
    return true;
}

static void capture_close_driver()
{
    capture_state.ready.store(0);
    plat_capture_close(capture_dev);
    capture_dev = nullptr;
}

static void capture_build_maps()
{
    capture_state_record &s = capture_state;
    const int64_t w = s.width, h = s.height;
    const int64_t xd = std::max(x_res - 1, 1), yd = std::max(y_res - 1, 1);
    s.scale_map.assign((size_t)x_res * y_res, 0);
    for (int32_t t = 0; t < y_res; t++) {
        const int64_t row = 4 * w * (((int64_t)(y_res - 1 - t) * (h - 1)) / yd);
        for (int32_t u = 0; u < x_res; u++)
            s.scale_map[(size_t)t * x_res + u] = (int32_t)(4 * ((u * (w - 1)) / xd) + row);
    }
    s.crop_map.clear();
    if (w >= x_res && h >= y_res) {
        s.crop_map.assign((size_t)x_res * y_res, 0);
        for (int32_t t = 0; t < y_res; t++)
            for (int32_t u = 0; u < x_res; u++)
                s.crop_map[(size_t)t * x_res + u] = (int32_t)(4 * u + 4 * w * (y_res - 1 - t));
    }
}

// The work frame and the ring slots are counted in alloc_mem_total for as
// long as they hold pixels: every size they have is in the count, so a
// second load takes the old size out before it counts the new one.
static void capture_release(std::vector<uint32_t> &v)
{
    alloc_mem_total -= (int64_t)v.size() * 4;
    std::vector<uint32_t>().swap(v);
}

static bool capture_alloc(std::vector<uint32_t> &v, size_t pixels)
{
    capture_release(v);
    try {
        v.assign(pixels, 0);
    } catch (const std::bad_alloc &) {
        engine_log("ALLOC_MEM ERROR [size:%d]", (int)std::min<size_t>(pixels * 4, INT32_MAX));
        alloc_mem_error = 1;
        return false;
    }
    alloc_mem_total += (int64_t)pixels * 4;
    return true;
}

// A second load registers the same picture record once only.
static bool capture_live_registered()
{
    for (int32_t i = 0; i < gfx_cache_count; i++)
        if (gfx_cache[i] && gfx_cache[i]->pic == &capture_live_picture)
            return true;
    return false;
}

static void capture_init(source_ctx *ctx)
{
    capture_close_driver();
    capture_state_record &s = capture_state;
    s.use_count.store(0);
    s.freeze.store(0);
    s.width = s.height = s.bits = s.pixels = s.row_bytes = 0;
    s.layout = {};
    s.write_index = 0;
    s.live_clock = -1;
    s.flip_vert = config_has("capture_flip_vert");
    s.wide_16_9 = config_has("capture_16:9");
    s.no_scale = config_has("capture_no_scale");
    s.wide_full = config_has("capture_wide_full");
    s.deinterlace = config_has("capture_deinterlace");
    s.ring_count = config_has("capture_buffer_size") ? std::clamp(config_int("capture_buffer_size"), 1, 128) : 16;
    // Every failure closes the device again, so nothing delivers into a
    // source that never loaded.
    if (!capture_open_driver()) {
        capture_close_driver();
        ctx->load_error = 1;
        return;
    }
    const bool rgb_ok = s.format_class == 0 && (s.bits == 16 || s.bits == 24 || s.bits == 32);
    if (!(rgb_ok || s.format_class > 0) || s.width <= 0 || s.height <= 0) {
        engine_log("capture error: please use uncompressed 16,24,32 bit RGB, UYVY, YUY2 or I420 modes.");
        capture_close_driver();
        ctx->load_error = 1;
        return;
    }
    s.pixels = s.width * s.height;
    const bool vga = x_res == 640 && y_res == 480;
    if (vga && s.width == 320 && s.height == 240)
        s.display_path = 0;
    else if (vga && s.width == 640 && s.height == 480)
        s.display_path = 1;
    else {
        s.display_path = 3;
        capture_build_maps();
    }
    bool all = capture_alloc(s.work_frame, (size_t)s.pixels);
    for (int k = 0; k < capture_ring_max; k++) {
        if (k < s.ring_count)
            all = capture_alloc(s.ring[k], (size_t)s.pixels) && all;
        else
            capture_release(s.ring[k]);
    }
    gfx_picture_alloc32(&capture_live_picture, x_res, y_res);
    capture_live_picture.alpha = 1;
    if (capture_live_picture.pixels && !capture_live_registered())
        gfx_cache_add(&capture_live_picture, "<live-capture>", "capture");
    // A ring with a missing slot would be written past nothing.
    if (all)
        s.ready.store(1, std::memory_order_release);
}

// Path 0: a 320 x 240 slot onto the 640 x 480 frame, image row r being
// slot row 239 - r.
static void capture_draw_320(uint32_t *frame, const uint32_t *slot, int32_t display)
{
    auto src = [slot](int32_t x, int32_t r) { return slot[(size_t)(239 - r) * 320 + x]; };
    switch (display) {
    case 1:
        for (int32_t r = 0; r < 240; r++) {
            uint32_t *out = frame + (size_t)(2 * r) * 640;
            for (int32_t x = 0; x < 319; x++) {
                out[2 * x] = src(x, r);
                out[2 * x + 1] = gfx_pixel_half_sum(src(x, r), src(x + 1, r));
            }
            out[638] = out[639] = src(319, r);
        }
        for (int32_t t = 1; t <= 477; t += 2)
            for (int32_t x = 0; x < 640; x++)
                frame[(size_t)t * 640 + x] = gfx_pixel_half_sum(frame[(size_t)(t - 1) * 640 + x], frame[(size_t)(t + 1) * 640 + x]);
        memcpy(frame + 479 * 640, frame + 478 * 640, 640 * 4);
        break;
    case 2:
        for (int32_t r = 0; r < 240; r++)
            for (int32_t x = 0; x < 320; x += 2) {
                const uint32_t w = src(x, r), X = src(x + 1, r);
                uint32_t *top = frame + (size_t)(2 * r) * 640 + 2 * x, *bottom = top + 640;
                top[0] = w, top[1] = X, top[2] = X, top[3] = w;
                bottom[0] = X, bottom[1] = w, bottom[2] = w, bottom[3] = X;
            }
        break;
    case 3:
        for (int32_t r = 0; r < 240; r += 2)
            for (int32_t x = 0; x < 320; x += 2) {
                const uint32_t w = src(x, r), X = src(x + 1, r), Y = src(x, r + 1), Z = src(x + 1, r + 1);
                const uint32_t rows[4][4] = {{w, Y, X, Z}, {X, Z, w, Y}, {Y, w, Z, X}, {Z, X, Y, w}};
                for (int i = 0; i < 4; i++)
                    memcpy(frame + (size_t)(2 * r + i) * 640 + 2 * x, rows[i], 16);
            }
        break;
    default:
        for (int32_t t = 0; t < 480; t++)
            for (int32_t x = 0; x < 640; x++)
                frame[(size_t)t * 640 + x] = src(x / 2, t / 2);
        break;
    }
}

// One frame row through a map of byte offsets (gathers where AVX2 has them).
__attribute__((target_clones("avx2", "default")))
static void capture_gather_row(uint32_t *out, const uint32_t *from, const int32_t *map, int32_t n)
{
#pragma omp simd
    for (int32_t u = 0; u < n; u++)
        out[u] = from[map[u] >> 2];
}

// Path 3: deinterlace, then unscaled, panned or scaled. Reads only inside
// the slot: the maps hold offsets inside it and the pan is clamped.
static void capture_draw_mapped(uint32_t *frame, const uint32_t *slot, const capture_params &p)
{
    capture_state_record &s = capture_state;
    const int32_t w = s.width, h = s.height;
    if (s.deinterlace) {
        uint32_t *work = s.work_frame.data();
        // Even rows kept, odd rows the mean of their neighbours; each pair
        // of rows belongs to one iteration, so rows split over threads.
        const int32_t pairs = h / 2 - 1;
        rows_for(0, pairs, [&](int64_t k) {
            const uint32_t *a = slot + (size_t)(2 * k) * w, *b = a + 2 * (size_t)w;
            memcpy(work + (size_t)(2 * k) * w, a, (size_t)w * 4);
            uint32_t *mid = work + (size_t)(2 * k + 1) * w;
#pragma omp simd
            for (int32_t x = 0; x < w; x++)
                mid[x] = gfx_pixel_half_sum(a[x], b[x]);
        }, (int64_t)w * h >= 65536);
        if (pairs > 0)
            memcpy(work + (size_t)(2 * pairs) * w, slot + (size_t)(2 * pairs) * w, (size_t)w * 4);
        slot = work;
    }
    const size_t n = (size_t)x_res * y_res;
    if (s.no_scale) {
        // Centred and upright: frame row t shows image row t - oy.
        picture_source_clear(frame);
        const int32_t ox = (x_res - w) >> 1, oy = (y_res - h) >> 1;
        const int32_t x0 = std::max(0, ox), x1 = std::min(x_res, ox + w);
        for (int32_t t = std::max(0, oy); t < std::min(y_res, oy + h); t++)
            if (x1 > x0)
                memcpy(frame + (size_t)t * x_res + x0, slot + (size_t)(h - 1 - (t - oy)) * w + (x0 - ox),
                       (size_t)(x1 - x0) * 4);
    } else {
        // Both maps hold byte offsets of whole pixels; the pan moves the
        // crop map's window by a clamped, non-negative whole-pixel shift.
        const int32_t *map = s.scale_map.data();
        const uint32_t *from = slot;
        if (p.pan && !s.crop_map.empty()) {
            const int64_t mx = std::clamp(p.mouse_x, 0, x_res - 1), my = std::clamp(p.mouse_y, 0, y_res - 1);
            const int64_t xd = std::max(x_res - 1, 1), yd = std::max(y_res - 1, 1);
            map = s.crop_map.data();
            from = slot + ((int64_t)(w - x_res) * mx) / xd + (int64_t)w * ((h - y_res) - (my * (h - y_res)) / yd);
        }
        rows_for(0, y_res, [&](int64_t t) {
            capture_gather_row(frame + (size_t)t * x_res, from, map + (size_t)t * x_res, x_res);
        }, n >= 65536);
    }
}

// 16:9: the image squeezed to 640 x 360 between black bars.
static void capture_squeeze(uint32_t *to, const uint32_t *from)
{
    memset(to, 0, 640 * 60 * 4);
    memset(to + 420 * 640, 0, 640 * 60 * 4);
    for (int32_t j = 0; j < 360; j++) {
        const uint32_t acc = (uint32_t)j * 87198;
        const uint32_t *r0 = from + (size_t)(acc >> 16) * 640, *r1 = from + (size_t)((acc + 43599) >> 16) * 640;
        uint32_t *out = to + (size_t)(60 + j) * 640;
        for (int32_t i = 0; i < 640; i++) {
            const uint32_t c = (uint32_t)i * 65432, c0 = c >> 16, c1 = (c + 32716) >> 16;
            uint32_t px = 0;
            for (int b = 0; b < 32; b += 8) {
                uint32_t sum = (r0[c0] >> b & 255) + (r0[c1] >> b & 255) + (r1[c0] >> b & 255) + (r1[c1] >> b & 255);
                px |= (sum >> 2) << b;
            }
            out[i] = px;
        }
    }
}

// wide_full: the centre (from column 80, row 60) zoomed to the frame.
static void capture_zoom(uint32_t *to, const uint32_t *from)
{
    for (int32_t j = 0; j < 480; j++) {
        const uint32_t ra = (uint32_t)j * 48878;
        const uint32_t *top = from + (size_t)(60 + (ra >> 16)) * 640 + 80, *bottom = top + 640;
        for (int32_t i = 0; i < 640; i++) {
            const uint32_t ca = (uint32_t)i * 48947, cx = ca >> 16;
            const auto &wt = gfx_bilinear[(ra >> 12) & 15][(ca >> 12) & 15];
            uint32_t px = 0;
            for (int b = 0; b < 32; b += 8) {
                uint32_t v = wt[0] * (top[cx] >> b & 255) + wt[1] * (top[cx + 1] >> b & 255) +
                             wt[2] * (bottom[cx] >> b & 255) + wt[3] * (bottom[cx + 1] >> b & 255);
                px |= ((v >> 8) & 255) << b;
            }
            to[(size_t)j * 640 + i] = px;
        }
    }
}

// The step through the channel's spare frame: the result becomes the
// channel frame by trading the two pointers (a null frame pointer stands
// for mix_frame, which then moves itself).
static uint32_t *capture_through_spare(source_ctx *ctx, uint32_t *frame, void (*step)(uint32_t *, const uint32_t *))
{
    void **cell = ctx->frame && *ctx->frame ? ctx->frame : &mix_frame;
    if (ctx->slot > 4 || !frame_pool[ctx->slot] || *cell != frame)
        return frame;
    step(static_cast<uint32_t *>(frame_pool[ctx->slot]), frame);
    std::swap(*cell, frame_pool[ctx->slot]);
    return static_cast<uint32_t *>(*cell);
}

static void capture_paint(source_ctx *ctx)
{
    capture_params &p = *static_cast<capture_params *>(ctx->params);
    uint32_t *frame = picture_source_frame(ctx);
    capture_state_record &s = capture_state;
    if (!frame)
        return;
    if (!s.ready.load(std::memory_order_acquire)) {
        picture_source_clear(frame);
        return;
    }
    std::lock_guard<std::mutex> hold(capture_lock);
    const int32_t count = s.ring_count;
    int32_t base = p.random ? crand() % count : s.write_index;
    p.held_index = ((p.held_index % count) + count) % count;
    if (p.step_back)
        p.held_index = p.held_index == 0 ? count - 1 : p.held_index - 1;
    if (p.step_forward)
        p.held_index = (p.held_index + 1) % count;
    if (p.step_back || p.step_forward)
        base = p.held_index;
    // In 64 bits: a delay from a line may be any 32-bit value.
    int64_t slot_index = ((int64_t)base - p.frame_delay) % count;
    if (slot_index < 0)
        slot_index += count;
    const uint32_t *slot = s.ring[slot_index].data();
    if (s.display_path == 0)
        capture_draw_320(frame, slot, p.display);
    else if (s.display_path == 1)
        for (int32_t t = 0; t < 480; t++)
            memcpy(frame + (size_t)t * 640, slot + (size_t)(479 - t) * 640, 640 * 4);
    else
        capture_draw_mapped(frame, slot, p);
    if (s.flip_vert)
        for (int32_t t = 0; t < y_res / 2; t++)
            std::swap_ranges(frame + (size_t)t * x_res, frame + (size_t)(t + 1) * x_res,
                             frame + (size_t)(y_res - 1 - t) * x_res);
    // Both steps address a 640 x 480 frame; other sizes keep the image.
    if (x_res == 640 && y_res == 480) {
        if (s.wide_16_9)
            frame = capture_through_spare(ctx, frame, capture_squeeze);
        if (s.wide_full)
            frame = capture_through_spare(ctx, frame, capture_zoom);
    }
    if (engine_settings.gui_visible && ctx->slot == source_panel_side_channel())
        capture_panel_sample(ctx->slot, frame);
    if (engine_time != s.live_clock && capture_live_picture.pixels) {
        auto *live = reinterpret_cast<uint32_t *>(capture_live_picture.pixels);
        rows_map(live, frame, (size_t)x_res, y_res, [](uint32_t p) { return p | 0xFF000000u; });
        s.live_clock = engine_time;
    }
}

static void capture_defaults()
{
    capture_default_block = capture_params{};
    capture_default_block.display = 1;
    capture_default_block.held_index = capture_state.write_index;
}

static void capture_input(source_ctx *ctx)
{
    capture_params &p = *static_cast<capture_params *>(ctx->params);
    capture_state_record &s = capture_state;
    const input_event *ev = ctx->input;
    if (!ev)
        return;
    if (uint8_t key = picture_source_key(ctx)) {
        auto only = [&p](uint8_t &mode) {
            uint8_t on = !mode;
            p.random = p.step_back = p.step_forward = 0;
            mode = on;
        };
        switch (key) {
        case '1': case '2': case '3': case '4': p.display = key - '1'; break;
        case 'R': only(p.random); break;
        case 'B': only(p.step_back); break;
        case 'F': only(p.step_forward); break;
        case 'C':
            s.freeze.store(!s.freeze.load());
            p.held_index = s.write_index;
            break;
        case 'V': s.flip_vert = !s.flip_vert; break;
        case 'W': s.wide_16_9 = !s.wide_16_9; break;
        case 'Q': s.wide_full = !s.wide_full; break;
        case 'Z':
            if (s.width >= x_res && s.height >= y_res)
                p.pan = !p.pan;
            break;
        default: break;
        }
    } else if (ev->type == input_key_down && ev->lctrl && ev->key >= '0' && ev->key <= '9') {
        static const int32_t delays[10] = {0, 1, 2, 3, 4, 6, 8, 12, 16, 32};
        p.frame_delay = delays[ev->key - '0'];
    } else if (ev->type == input_mouse_event) {
        p.frame_delay = std::clamp<int64_t>((int64_t)p.frame_delay - ev->wheel, 0, std::max(s.ring_count - 1, 0));
        p.mouse_x = ev->x;
        p.mouse_y = ev->y;
    }
}

static void capture_save(source_ctx *ctx)
{
    const capture_params &p = *static_cast<const capture_params *>(ctx->params);
    if (p.display >= 0 && p.display < 4)
        picture_source_write(ctx, "%s", capture_display_words[p.display]);
    picture_source_write(ctx, "frame_delay,%d", p.frame_delay);
}

static void capture_load_line(source_ctx *ctx)
{
    capture_params &p = *static_cast<capture_params *>(ctx->params);
    picture_source_line line = picture_source_split(ctx);
    for (int d = 0; d < 4; d++)
        if (line.name == capture_display_words[d])
            p.display = d;
    if (line.name == "frame_delay")
        p.frame_delay = picture_source_int(line.value, INT32_MIN, INT32_MAX);
}

void capture_handler(uint8_t code, source_ctx *ctx)
{
    switch (ctx->params || code == msg_reset || code == msg_load || code == msg_free || code == msg_deactivate ||
                    code == msg_build_panels
                ? code
                : 0xFF) {
    case msg_load: capture_init(ctx); break;
    case msg_reset:
        capture_defaults();
        capture_state.use_count.fetch_add(1);
        break;
    case msg_tick: std::this_thread::yield(); break;
    case msg_input: capture_input(ctx); break;
    case msg_render: capture_paint(ctx); break;
    case msg_save: capture_save(ctx); break;
    case msg_load_line: capture_load_line(ctx); break;
    case msg_deactivate:
        if (capture_state.use_count.load() > 0)
            capture_state.use_count.fetch_sub(1);
        break;
    case msg_free:
        capture_close_driver();
        source_panel_release(capture_panels[0]);
        source_panel_free_previews(capture_previews);
        break;
    case msg_build_panels:
        // The previews first: the panel's picture shows one of them.
        source_panel_make_previews(capture_previews);
        capture_panel();
        ctx->panel_a = &capture_panels[0];
        break;
    default: break;
    }
    source_answer(ctx, &capture_default_block, sizeof capture_default_block);
}

plat_capture_device *capture_device() { return capture_dev; }
int32_t capture_ring_count() { return capture_state.ring_count; }
int32_t capture_write_index()
{
    std::lock_guard<std::mutex> hold(capture_lock);
    return capture_state.write_index;
}
int32_t capture_display_path() { return capture_state.display_path; }
int32_t capture_users() { return capture_state.use_count.load(); }
const uint32_t *capture_slot(int32_t k)
{
    if (k < 0 || k >= capture_ring_max || capture_state.ring[k].empty())
        return nullptr;
    return capture_state.ring[k].data();
}
