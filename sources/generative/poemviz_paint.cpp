// poemviz's projection and paint: the waves and the rotation that place the
// current text's words in the channel's view, then per visible word its
// picture scaled by depth into the channel's scratch picture and added in a
// colour, the line from the word before it and its circle.
//
// Threads: the channel's render thread. A paint writes its block's derived
// fields, its scratch picture and row flags, and the words' view of its own
// channel only, so the four channels paint at once without a lock.
#include "sources/generative/poemviz.h"

#include "core/core_state.h"
#include "gfxlib/gfx_draw.h"
#include "sources/generative/gfx_circle_aa.h"
#include "sources/picture/picture_source.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Row flags of the filled circles, one vector per channel.
std::vector<uint8_t> poemviz_rows[poemviz_channel_count];

constexpr int64_t radius_max = 65536;

// Truncation toward zero that saturates (and reads NaN as 0), so lines and
// waves with extreme settings never convert out of range.
int64_t trunc64(double v)
{
    if (!(v == v))
        return 0;
    return (int64_t)std::clamp(v, -9.0e18, 9.0e18);
}

int32_t to_i32(int64_t v)
{
    return (int32_t)std::clamp<int64_t>(v, INT32_MIN, INT32_MAX);
}

// Amplitude times wave, taken to single precision as a float field keeps it.
double swing(int32_t amp, int32_t period, int64_t a)
{
    return (double)amp * poemviz_wave(period, a);
}

float offset(int32_t base, int32_t amp, int32_t period, int32_t t)
{
    return (float)((double)((float)base / 10.0f) + swing(amp, period, t));
}

float angle(int32_t base, int32_t amp, int32_t period, int32_t turn, int32_t t)
{
    double a = (6.283185306 * base + swing(amp, period, t)) / 1024.0;
    if (turn != 0)
        a += (double)(2.0f * (float)((int64_t)t % turn)) * 3.141592653 / turn;
    return (float)a;
}

// The scratch picture of a channel, made again when the frame size changed
// since the load (or when it was never made, as in a bare render).
picture *scratch_of(int32_t channel)
{
    picture &s = poemviz_scratch[channel];
    const int32_t w = 2 * std::max(x_res, 1), h = std::max(y_res / 2, 1);
    if (s.width != w || s.height != h || !s.pixels)
        gfx_picture_alloc8(&s, w, h);
    return s.pixels ? &s : nullptr;
}

// The additive blend of one grey level: a[g] scales the picture byte by
// the opacity, c[0..2][q] gives the blue, green and red added for it.
struct blend_tables {
    int32_t a[256];
    int32_t c[3][256];
};

void make_tables(blend_tables &t, int32_t opacity, const uint8_t *colour)
{
    for (int k = 0; k < 256; k++) {
        t.a[k] = (int32_t)(((int64_t)opacity * k) >> 8) & 255;
        for (int c = 0; c < 3; c++)
            t.c[c][k] = colour ? colour[2 - c] * k / 255 : k;
    }
}

inline void blend_add(uint8_t *d, const blend_tables &t, uint8_t g)
{
    const int32_t q = t.a[g];
    for (int c = 0; c < 3; c++)
        d[c] = (uint8_t)std::min(d[c] + t.c[c][q], 255);
}

// Column sample of each output column, one vector per channel.
std::vector<int32_t> poemviz_columns[poemviz_channel_count];

// The word's picture scaled to A x B into the scratch picture, each byte
// the mean of a 2 x 2 box of samples in 16.16 fixed point, and added into
// the frame with its top left at (x, y). Only the part that lands inside
// the frame is scaled: the rest could never be seen. A word is too small
// to pay for waking a team.
void scaled_blit(uint32_t *frame, int32_t channel, const picture &from, picture &scratch, int32_t A, int32_t B,
                 int64_t x, int64_t y, const blend_tables &t)
{
    const int64_t i0 = std::max<int64_t>(0, -x), i1 = std::min<int64_t>(A, x_res - x);
    const int64_t j0 = std::max<int64_t>(0, -y), j1 = std::min<int64_t>(B, y_res - y);
    if (i0 >= i1 || j0 >= j1)
        return;
    const int64_t dy = ((int64_t)(from.height - 1) * 65536) / (2 * (int64_t)B);
    const int64_t dx = ((int64_t)(from.width - 1) * 65536) / (2 * (int64_t)A);
    const int64_t step = dx >> 16;
    std::vector<int32_t> &col = poemviz_columns[channel];
    col.resize((size_t)A);
    for (int64_t i = i0; i < i1; i++)
        col[(size_t)i] = (int32_t)((2 * i * dx) >> 16);
    const int32_t *c0 = col.data();
    uint8_t *out_base = scratch.pixels;
    for (int64_t j = j0; j < j1; j++) {
        const uint8_t *r0 = from.pixels + ((2 * j * dy) >> 16) * from.width;
        const uint8_t *r1 = from.pixels + ((2 * j * dy + dy) >> 16) * from.width;
        uint8_t *out = out_base + j * A;
        uint8_t *d = reinterpret_cast<uint8_t *>(frame + (y + j) * x_res);
        for (int64_t i = i0; i < i1; i++) {
            const int32_t c = c0[i];
            const uint8_t g = (uint8_t)((r0[c] + r0[c + step] + r1[c] + r1[c + step]) >> 2);
            out[i] = g;
            // Empty margins add nothing: most of a word picture is skipped.
            if (g)
                blend_add(d + 4 * (x + i), t, g);
        }
    }
}

int32_t clamp_byte(int64_t v)
{
    return (int32_t)std::clamp<int64_t>(v, 0, 255);
}

// The word's opacity from its depth m (0 nearest) and the opacity wave;
// lw carries the wave's value from word to word.
int32_t opacity(const poemviz_params &p, float m, float span, int64_t span_i, int64_t n, int32_t t, int64_t &lw)
{
    if (p.alfa_mid) {
        if (p.alfa_freq != 0)
            lw = trunc64(swing(p.alfa_amp, p.alfa_freq, n * p.alfa_fmul + t));
        const int64_t v = trunc64(std::sin(m * 3.141592653 / span) * 255 + (double)lw);
        return clamp_byte((int64_t)p.alfa_max * v / 255);
    }
    const int64_t k = trunc64(m) * 255 / span_i;
    const int64_t near = (int64_t)p.alfa_max * (255 - k) / 255, far = (int64_t)p.alfa_max * k / 255;
    const int64_t o1 = p.alfa_inv ? far : near, o2 = p.alfa_inv ? near : far;
    if (p.alfa_freq != 0) {
        const int32_t h = p.alfa_amp / 2;
        lw = trunc64(h + h * poemviz_wave(p.alfa_freq, (int64_t)t - n * p.alfa_fmul));
    }
    // Lines and waves set alfa_max and alfa_amp freely; the blend tables
    // take 0..255.
    return clamp_byte(o1 + (((o2 - o1) * lw) >> 8));
}

void word_colour(const poemviz_params &p, const poemviz_view &v, int32_t H, uint8_t *rgb)
{
    if (!p.col_grad) {
        std::copy(p.col1, p.col1 + 3, rgb);
        return;
    }
    const float x_span = p.cam_x_max + 1 - p.cam_x_min, y_span = p.cam_y_max + 1 - p.cam_y_min;
    // A gradient type outside 0..2 follows the opacity, as type 0.
    int64_t e = H;
    if (p.grad_type == 1)
        e = trunc64((v.cam_x - p.cam_x_min) / x_span * 255);
    else if (p.grad_type == 2)
        e = trunc64((v.cam_y - p.cam_y_min) / y_span * 255);
    const uint8_t *from = p.grad_swap ? p.col2 : p.col1, *to = p.grad_swap ? p.col1 : p.col2;
    for (int c = 0; c < 3; c++)
        rgb[c] = (uint8_t)(from[c] + (int64_t)std::floor((double)(to[c] - from[c]) * (double)e / 256.0));
}

void word_line(const poemviz_params &p, uint32_t *frame, int64_t px, int64_t py, int64_t X, int64_t Y, int32_t H)
{
    const int64_t I = p.line_alfa_glob ? (int64_t)p.line_alfa * H / 255 : p.line_alfa;
    int64_t dx = (X - px) * p.line_scale, dy = (Y - py) * p.line_scale;
    int64_t x0, y0;
    if (p.line_scale > 0) {
        dx >>= 8, dy >>= 8;
        x0 = px + dx, y0 = py + dy;
    } else {
        dx >>= 7, dy >>= 7;
        x0 = px - dx, y0 = py - dy;
    }
    const int32_t a = to_i32(x0), b = to_i32(y0), c = to_i32(X - dx), d = to_i32(Y - dy);
    if (p.line_n == 0)
        gfx_line_aa(frame, a, b, c, d, p.col3, (uint8_t)I, 0);
    else
        gfx_line_aa_step(frame, a, b, c, d, p.line_n, p.col3, (uint8_t)I);
}

void filled_circle(uint32_t *frame, int32_t channel, int64_t ccx, int64_t ccy, int64_t r, const uint8_t *rgb,
                   uint8_t I)
{
    std::vector<uint8_t> &seen = poemviz_rows[channel];
    seen.assign((size_t)std::max(y_res, 0), 0);
    auto span = [&](int64_t row, int64_t x0, int64_t x1) {
        if (row < 0 || row >= y_res || seen[(size_t)row])
            return;
        seen[(size_t)row] = 1;
        gfx_line_aa(frame, to_i32(x0), (int32_t)row, to_i32(x1), (int32_t)row, rgb, I, 0);
    };
    int64_t x = r, y = 0, d = 1 - r, e1 = 2 - 2 * r, e2 = 3;
    while (y <= x) {
        span(ccy + x, ccx - y, ccx + y);
        span(ccy - x, ccx - y, ccx + y);
        span(ccy + y, ccx - x, ccx + x);
        span(ccy - y, ccx - x, ccx + x);
        if (d >= 0) {
            d += e1;
            e1 += 2;
            x -= 1;
        }
        d += e2;
        e2 += 2;
        y += 1;
    }
}

void word_circle(const poemviz_params &p, uint32_t *frame, int32_t channel, const poemviz_view &v, int32_t A,
                 float w, int32_t H)
{
    const int64_t I = p.circ_alfa_glob ? (int64_t)p.circ_alfa * H / 255 : p.circ_alfa;
    const int64_t r = std::clamp<int64_t>(((int64_t)(A >> 1) * ((int64_t)p.circ_scale + 256)) >> 8, -radius_max,
                                          radius_max);
    const int64_t ccx = trunc64(v.screen_x), ccy = trunc64(v.screen_y - 8 * w);
    // A centre this far out leaves every bounded circle off the frame.
    if (std::abs(ccx) > (1 << 30) || std::abs(ccy) > (1 << 30))
        return;
    if (p.circ_full)
        filled_circle(frame, channel, ccx, ccy, r, p.col4, (uint8_t)I);
    else
        gfx_circle_aa(frame, (int32_t)ccx, (int32_t)ccy, (int32_t)r, p.col4, (int32_t)I);
}

}  // namespace

double poemviz_wave(int32_t period, int64_t a)
{
    if (period == 0)
        return 0.0;
    const float r = (float)(a % period);
    return std::sin(6.283185306 * (double)r / (double)period);
}

void poemviz_update_lfos(poemviz_params &p, int32_t channel, int32_t t)
{
    p.pos_off_x = offset(p.pos_x, p.pos_xa, p.pos_xs, t);
    p.pos_off_y = offset(p.pos_y, p.pos_ya, p.pos_ys, t);
    p.pos_off_z = offset(p.pos_z, p.pos_za, p.pos_zs, t);
    p.rot_angle_x = angle(p.rot_x, p.rot_xa, p.rot_xs, p.rot_xadd, t);
    p.rot_angle_y = angle(p.rot_y, p.rot_ya, p.rot_ys, p.rot_yadd, t);
    p.rot_angle_z = angle(p.rot_z, p.rot_za, p.rot_zs, p.rot_zadd, t);
    poemviz_word *words = poemviz_words_of(p.text);
    if (!words || channel < 0 || channel >= poemviz_channel_count)
        return;
    p.depth_min = (float)p.hor_e;
    p.depth_max = (float)p.hor_s;
    p.cam_x_min = p.cam_y_min = 999999.0f;
    p.cam_x_max = p.cam_y_max = -999999.0f;
    const double sx = std::sin((double)p.rot_angle_x), cx = std::cos((double)p.rot_angle_x);
    const double sy = std::sin((double)p.rot_angle_y), cy = std::cos((double)p.rot_angle_y);
    const double sz = std::sin((double)p.rot_angle_z), cz = std::cos((double)p.rot_angle_z);
    int64_t n = 0;
    for (poemviz_word *w = words; w; w = w->next, n++) {
        const float mx = p.mid_x_freq ? (float)trunc64(p.mid_x + swing(p.mid_x_amp, p.mid_x_freq, n * p.mid_x_fmul + t))
                                      : (float)p.mid_x;
        const float my = p.mid_y_freq ? (float)trunc64(p.mid_y + swing(p.mid_y_amp, p.mid_y_freq, t + n * p.mid_y_fmul))
                                      : (float)p.mid_y;
        p.focal = (float)(p.scale + (p.scale_time ? swing(p.scale_amp, p.scale_time, t + n * p.scale_fmul) : 0.0));
        const double x = w->pos_x, y = w->pos_y, z = w->pos_z;
        const float u = (float)(x * sy + z * cy);
        poemviz_view &v = w->view[channel];
        v.cam_z = (float)(cx * u - sx * y);
        const float vv = (float)(cy * x - sy * z);
        const float q = (float)(sx * u + cx * y);
        v.cam_x = (float)(cz * vv + sz * q);
        v.cam_y = (float)(cz * q - sz * vv);
        v.cam_x += p.pos_off_x;
        v.cam_y += p.pos_off_y;
        v.cam_z += p.pos_off_z;
        if (v.cam_z == 0.0f)
            v.cam_z = 0.001f;
        v.screen_x = std::trunc(mx + p.focal * v.cam_x / v.cam_z);
        v.screen_y = std::trunc(my - p.focal * v.cam_y / v.cam_z);
        if ((float)p.hor_s <= v.cam_z && v.cam_z <= (float)p.hor_e) {
            p.depth_min = std::min(p.depth_min, v.cam_z);
            p.depth_max = std::max(p.depth_max, v.cam_z);
        }
        p.cam_x_min = std::min(p.cam_x_min, v.cam_x);
        p.cam_x_max = std::max(p.cam_x_max, v.cam_x);
        p.cam_y_min = std::min(p.cam_y_min, v.cam_y);
        p.cam_y_max = std::max(p.cam_y_max, v.cam_y);
    }
}

void poemviz_paint(poemviz_params &p, uint32_t *frame, int32_t channel, int32_t t)
{
    picture_source_clear(frame);
    if (p.text < 0 || p.text >= poemviz_text_count || channel < 0 || channel >= poemviz_channel_count)
        return;
    poemviz_update_lfos(p, channel, t);
    poemviz_word *words = poemviz_words_of(p.text);
    picture *scratch = scratch_of(channel);
    if (!words || !scratch)
        return;
    float span = p.global_z ? (float)((double)p.hor_e - (double)p.hor_s + 1.0) : p.depth_max + 1 - p.depth_min;
    if (!(span > 0))
        span = 1;
    const float half = span / 2;
    const int64_t span_i = std::max<int64_t>(trunc64(span), 1);
    bool have_prev = false;
    int64_t px = 0, py = 0, lw = 0, n = 0;
    for (poemviz_word *w = words; w; w = w->next, n++) {
        const poemviz_view &v = w->view[channel];
        if (!((float)p.hor_s <= v.cam_z && v.cam_z <= (float)p.hor_e)) {
            have_prev = false;
            continue;
        }
        const float m = p.global_z ? v.cam_z - (float)p.hor_s : v.cam_z - p.depth_min;
        int64_t fs = p.font_scale;
        if (p.font_scale_freq)
            fs = trunc64(p.font_scale + swing(p.font_scale_amp, p.font_scale_freq, n * p.font_scale_fmul + t));
        fs = std::clamp<int64_t>(fs, 0, 512);
        const float ws = std::max(0.25f, (3.0f - m / half) * (float)fs / 256.0f);
        int64_t A = trunc64((float)w->image.width * ws), B = trunc64((float)w->image.height * ws);
        if (A > scratch->width)
            A = scratch->width - 1;
        if (B > scratch->height)
            B = scratch->height - 1;
        const bool has_image = w->image.pixels && w->image.width > 0 && w->image.height > 0 && A > 0 && B > 0;
        const int32_t H = opacity(p, m, span, span_i, n, t, lw);
        uint8_t rgb[3];
        word_colour(p, v, H, rgb);
        // Whole 32-bit positions keep (X - px) x line_scale within 64 bits.
        const int64_t X = to_i32(trunc64(v.screen_x)), Y = to_i32(trunc64(v.screen_y));
        if (p.line && have_prev)
            word_line(p, frame, px, py, X, Y, H);
        have_prev = !w->sentence_end;
        px = X, py = Y;
        if (p.circ)
            word_circle(p, frame, channel, v, (int32_t)A, ws, H);
        if (p.alfa_max != 0 && has_image) {
            blend_tables tables;
            make_tables(tables, H, rgb);
            scaled_blit(frame, channel, w->image, *scratch, (int32_t)A, (int32_t)B,
                        to_i32(trunc64(v.screen_x - (float)(A >> 1))), to_i32(trunc64(v.screen_y - (float)(B >> 1))),
                        tables);
        }
    }
}

void poemviz_blit_glyph(uint32_t *frame, int32_t x, int32_t y, const picture &pic, int32_t opacity,
                        const uint8_t *colour)
{
    const int64_t W = pic.width, Hh = pic.height;
    if (!frame || !pic.pixels || W <= 0 || Hh <= 0 || (int64_t)x + W < 0 || x >= x_res || (int64_t)y + Hh < 0 ||
        y >= y_res)
        return;
    blend_tables t;
    make_tables(t, opacity, colour);
    const int64_t x0 = std::max<int64_t>(x, 0), x1 = std::min<int64_t>((int64_t)x + W, x_res);
    const int64_t y0 = std::max<int64_t>(y, 0), y1 = std::min<int64_t>((int64_t)y + Hh, y_res);
    for (int64_t row = y0; row < y1; row++) {
        const uint8_t *src = pic.pixels + (row - y) * W;
        uint8_t *dst = reinterpret_cast<uint8_t *>(frame + row * x_res);
        for (int64_t col = x0; col < x1; col++)
            blend_add(dst + 4 * col, t, src[col - x]);
    }
}
