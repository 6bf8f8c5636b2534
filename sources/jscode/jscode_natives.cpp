// The 39 drawing natives and the pen helpers. A native reads its arguments
// by name, never raises a script error and draws only while its instance
// has a target frame; the user data is the instance number.
#include "sources/jscode/jscode.h"

#include "core/core_state.h"
#include "core/frame_pool.h"
#include "core/log.h"
#include "gfxlib/gfx_3d.h"
#include "gfxlib/gfx_blit.h"
#include "gfxlib/gfx_draw.h"
#include "gfxlib/gfx_picture.h"
#include "gfxlib/gfx_tables.h"
#include "gfxlib/gfx_text.h"
#include "script/script_interp.h"
#include "sources/jscode/jscode_batch.h"
#include "sources/jscode/jscode_fill.h"

#include <algorithm>
#include <cmath>

// Puts rotation, source marks, fill and font back to their starting values. Position, colours and
// rotation centre in the pen stay as they were, and so does the instance's alfa, which is held
// outside the pen. An instance out of range is ignored, and the result is 0 either way.
int32_t jscode_pen_reset(int32_t instance)
{
    if (instance < 0 || instance >= jscode_instance_count)
        return 0;
    jscode_pen &pen = jscode_pens[instance];
    pen.rotation = 0;
    // fillSrc accepts only sources that mapSrc has marked, so after a reset a script must map a
    // source again before filling from it.
    std::fill(std::begin(pen.source_used), std::end(pen.source_used), 0);
    // -1 means fills use the pen's colour; 0..3 picks a source.
    pen.fill_source = -1;
    pen.font_index = 1;
    return 0;
}

// Wraps a pooled frame in a picture header without copying its pixels. An index outside 0..3 still
// gets the frame's width and height, so null pixels are the only sign that there is no such
// source.
void jscode_source_picture(int32_t index, picture *out)
{
    *out = picture{};
    out->kind = 2;
    out->width = x_res;
    out->height = y_res;
    out->pixels = index >= 0 && index < 4 ? static_cast<uint8_t *>(frame_pool[pool_prev_channel[index]]) : nullptr;
}

// Turns a point about the centre by an angle in radians, from the x axis towards the y axis: (10,
// 0) about (0, 0) by a quarter turn lands on (0, 10).
void jscode_rotate_point(float *out_x, float *out_y, float x, float y, float centre_x, float centre_y, float angle)
{
    float dx = x - centre_x, dy = y - centre_y;
    double s = std::sin((double)angle), c = std::cos((double)angle);
    *out_x = (float)(centre_x + c * dx - s * dy);
    *out_y = (float)(centre_y + s * dx + c * dy);
}

namespace {

// One native call: the scope, the instance and its state.
struct js_call {
    CScriptValue *scope;
    // The instance number, used as the index into every per-instance array here.
    int32_t b;
    // A reference into jscode_pens, so what one native changes is still there for the next call.
    jscode_pen &pen;
    // Null while the instance has no target; natives that draw leave through JS_FRAME in that
    // case.
    uint32_t *frame;

    // The user pointer carries the instance number itself, not an address. It indexes the arrays
    // unchecked, so only valid instances may be registered.
    js_call(CScriptValue *s, void *user)
        : scope(s), b((int32_t)(intptr_t)user), pen(jscode_pens[b]),
          frame(static_cast<uint32_t *>(jscode_instances[b]))
    {
    }
    // Arguments are looked up by name, so the name here must match the one in the declaration
    // string of jscode_native_rows.
    int32_t i(const char *name) const { return scope->get_parameter(name)->get_int(); }
    double d(const char *name) const { return scope->get_parameter(name)->get_double(); }
    std::string text(const char *name) const { return scope->get_parameter(name)->get_string(); }
    // Clamped before narrowing: 300 becomes 255, where a bare cast would give 44.
    uint8_t alpha() const { return (uint8_t)std::clamp(jscode_alpha[b], 0, 255); }
    // Takes the internal number 0..3, not the 10..13 that scripts pass; anything else gives null.
    const uint32_t *source(int32_t k) const
    {
        picture p;
        jscode_source_picture(k, &p);
        return reinterpret_cast<const uint32_t *>(p.pixels);
    }
    void ret_int(int32_t v) const { scope->get_return_value()->set_int(v); }
    void ret_double(double v) const { scope->get_return_value()->set_double(v); }
};

// Lines whose ends lie far outside the frame are cut (in double precision,
// keeping their slope) to a box a few frames wide before the library sees
// them, so no coordinate arithmetic there can overflow.
bool jscode_clip_far(int32_t &x0, int32_t &y0, int32_t &x1, int32_t &y1)
{
    // With an x_res of 640 the box runs from -2560 to 3200 across.
    const double lo_x = -4.0 * x_res, hi_x = 5.0 * x_res, lo_y = -4.0 * y_res, hi_y = 5.0 * y_res;
    double ax = x0, ay = y0, bx = x1, by = y1;
    // t0 .. t1 is the part of the line still kept, measured from 0 at the first end to 1 at the
    // second.
    double t0 = 0, t1 = 1, dx = bx - ax, dy = by - ay;
    // One entry per box edge: left, right, top, bottom. The point at t is inside edge k while t *
    // p[k] <= q[k]. For x from -10000 to 10000 and x_res 640, the left edge has p = -20000 and q =
    // -7440, so t = 0.372, which is x = -2560.
    const double p[4] = {-dx, dx, -dy, dy}, q[4] = {ax - lo_x, hi_x - ax, ay - lo_y, hi_y - ay};
    for (int k = 0; k < 4; k++) {
        // The line runs parallel to this edge, or is a single point: it lies wholly inside or
        // wholly outside, and dividing by p would fail.
        if (p[k] == 0) {
            if (q[k] < 0)
                return false;
            continue;
        }
        double t = q[k] / p[k];
        // A negative p means the line enters across this edge, so the start moves up; a positive
        // one means it leaves, so the end moves down.
        if (p[k] < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
    }
    // It would enter after it has left, so no part crosses the box.
    if (t0 > t1)
        return false;
    // Ends are rewritten only when something was cut, so ordinary lines keep their exact integer
    // coordinates.
    if (t0 > 0 || t1 < 1) {
        x0 = (int32_t)std::lround(ax + t0 * dx), y0 = (int32_t)std::lround(ay + t0 * dy);
        x1 = (int32_t)std::lround(ax + t1 * dx), y1 = (int32_t)std::lround(ay + t1 * dy);
    }
    return true;
}

// Goes through the batch, so natives that draw only with this need no js_after_kept wrapper.
void jscode_line(const js_call &c, int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    if (jscode_clip_far(x0, y0, x1, y1))
        jscode_batch_line(c.b, c.frame, x0, y0, x1, y1, c.pen.colour, c.alpha());
}

// Draws straight into the frame, so every native that calls it is registered through
// js_after_kept. A NaN or infinite width becomes 0.
void jscode_line_wide(const js_call &c, int32_t x0, int32_t y0, int32_t x1, int32_t y1, double wid)
{
    // A width that is not a number, or wider than a frame, is held at the
    // frame's size.
    float w = std::isfinite(wid) ? (float)std::clamp(wid, -1.0 * (x_res + y_res), 1.0 * (x_res + y_res)) : 0.0f;
    if (jscode_clip_far(x0, y0, x1, y1))
        gfx_line_wide(c.frame, x0, y0, x1, y1, w, c.pen.colour, c.alpha());
}

void jscode_circle(const js_call &c, int32_t x, int32_t y, int32_t r, int32_t fill)
{
    if (r < 0)
        return;
    // 64-bit sums keep a centre or radius near the 32-bit limits from overflowing in the off-frame
    // test.
    int64_t reach = (int64_t)r + 2;
    if ((int64_t)x + reach < 0 || (int64_t)x - reach >= x_res || (int64_t)y + reach < 0 ||
        (int64_t)y - reach >= y_res || r > jscode_radius_max)
        return;
    // Only the low byte of fill counts: 256 draws an outline, -1 a filled circle.
    if ((fill & 0xFF) == 0)
        gfx_ring(c.frame, x, y, r, c.pen.colour, c.alpha());
    else if (c.pen.fill_source == -1)
        jscode_fill_circle_colour(c.frame, x, y, r, c.pen.colour, c.alpha());
    else
        jscode_fill_circle_source(c.frame, x, y, r, c.source(c.pen.fill_source), c.alpha());
}

void jscode_rect_lines(const js_call &c, int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    jscode_line(c, x0, y0, x1, y0);
    jscode_line(c, x1, y0, x1, y1);
    jscode_line(c, x1, y1, x0, y1);
    jscode_line(c, x0, y1, x0, y0);
}

// The pen's alfa plays no part: colour and source are both written opaque. With a negative width
// or height the colour box still accepts the corners, while the source box covers nothing.
void jscode_square(const js_call &c, int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    if (c.pen.fill_source == -1) {
        jscode_batch_box(c.b, c.frame, jscode_rect_colour_box(x0, y0, x1, y1), jscode_colour_paint(c.pen.colour));
    } else if (const uint32_t *source = c.source(c.pen.fill_source)) {
        jscode_batch_box(c.b, c.frame, jscode_rect_source_box(x0, y0, x1, y1),
                         jscode_paint{jscode_paint::source_copy, 0, source, nullptr, nullptr});
    }
}

void jscode_triangle(const js_call &c, const int32_t *xs, const int32_t *ys, int32_t fill)
{
    if ((fill & 0xFF) == 0) {
        jscode_line(c, xs[0], ys[0], xs[1], ys[1]);
        jscode_line(c, xs[1], ys[1], xs[2], ys[2]);
        jscode_line(c, xs[2], ys[2], xs[0], ys[0]);
        return;
    }
    // tri points at these local vertices, so neither may be referred to after this function
    // returns.
    gfx_vertex v[3] = {};
    gfx_triangle tri = {};
    for (int k = 0; k < 3; k++) {
        v[k].sx = xs[k], v[k].sy = ys[k];
        tri.v[k] = &v[k];
    }
    if (c.pen.fill_source >= 0) {
        const uint32_t *source = c.source(c.pen.fill_source);
        // A source fill goes through the blend table even at alpha 255, so without the table
        // nothing is drawn.
        if (coltab && source)
            jscode_batch_triangle_blend(c.b, c.frame, &tri,
                                        jscode_blend_paint(jscode_paint::source_blend, 0, source, c.alpha()));
    } else if (c.alpha() == 255) {
        // Full opacity needs no blend table, so this case works before the table is loaded.
        jscode_batch_triangle_opaque(c.b, c.frame, &tri, c.pen.colour);
    } else if (coltab) {
        jscode_batch_triangle_blend(
            c.b, c.frame, &tri,
            jscode_blend_paint(jscode_paint::colour_blend, gfx_pack_rgb(c.pen.colour), nullptr, c.alpha()));
    }
}

// A float to an integer pixel position, truncating; NaN and values beyond
// the 32-bit range give the same pattern as get_int does.
int32_t jscode_trunc(float v)
{
    // NaN fails both comparisons, and the test comes before the cast because casting an
    // out-of-range float is undefined. As a float the lower bound rounds to -2147483648, so that
    // exact value takes the other branch, which yields the same number.
    return v > -2147483649.0f && v < 2147483648.0f ? (int32_t)v : INT32_MIN;
}

// Texts are drawn as they are (no format), at most 255 characters.
void jscode_print(const js_call &c, int32_t x, int32_t y, const std::string &text)
{
    // The low byte is used, so font 257 is read as 1; a number past the loaded fonts prints
    // nothing.
    uint32_t font = (uint32_t)c.pen.font_index & 0xFF;
    if (font >= gfx_font_count)
        return;
    // The colour is the shared gfx_text_colour; neither the pen's colour nor its alfa is passed.
    gfx_text_draw(c.frame, x, y, (uint8_t)font, std::string_view(text).substr(0, 255), gfx_text_colour);
}

#define JS_NATIVE(name) void name(CScriptValue *scope, void *user)
// Declares c and returns from the enclosing native when there is no frame, so it has to stand
// first in the body. Natives that need no frame build js_call directly.
#define JS_FRAME(c)                                                                                                   \
    js_call c(scope, user);                                                                                           \
    if (!c.frame)                                                                                                     \
        return;

JS_NATIVE(js_log)
{
    // The text is passed as an argument to a fixed format, so percent signs in a script's text are
    // not interpreted.
    engine_log("js log: %s", js_call(scope, user).text("text").c_str());
}
JS_NATIVE(js_line)
{
    JS_FRAME(c);
    jscode_line(c, c.i("xs"), c.i("ys"), c.i("xe"), c.i("ye"));
}
JS_NATIVE(js_line_w)
{
    JS_FRAME(c);
    jscode_line_wide(c, c.i("xs"), c.i("ys"), c.i("xe"), c.i("ye"), c.d("wid"));
}
JS_NATIVE(js_move)
{
    JS_FRAME(c);
    // Sets an absolute position, whereas moveTo adds to the current one. Without a target frame
    // the pen does not move.
    c.pen.x = c.i("x"), c.pen.y = c.i("y");
}
JS_NATIVE(js_move_to)
{
    JS_FRAME(c);
    // Added as unsigned so that a huge offset wraps around instead of overflowing a signed
    // integer, which is undefined.
    c.pen.x = (int32_t)((uint32_t)c.pen.x + (uint32_t)c.i("x"));
    c.pen.y = (int32_t)((uint32_t)c.pen.y + (uint32_t)c.i("y"));
}
JS_NATIVE(js_line_to)
{
    JS_FRAME(c);
    int32_t ex = (int32_t)((uint32_t)c.pen.x + (uint32_t)c.i("x"));
    int32_t ey = (int32_t)((uint32_t)c.pen.y + (uint32_t)c.i("y"));
    jscode_line(c, c.pen.x, c.pen.y, ex, ey);
    // The pen takes the end the script asked for, not the cut one: jscode_line clips its own
    // copies.
    c.pen.x = ex, c.pen.y = ey;
}
JS_NATIVE(js_line_w_to)
{
    JS_FRAME(c);
    int32_t ex = (int32_t)((uint32_t)c.pen.x + (uint32_t)c.i("x"));
    int32_t ey = (int32_t)((uint32_t)c.pen.y + (uint32_t)c.i("y"));
    jscode_line_wide(c, c.pen.x, c.pen.y, ex, ey, c.d("wid"));
    c.pen.x = ex, c.pen.y = ey;
}
JS_NATIVE(js_circle)
{
    JS_FRAME(c);
    int32_t fill = c.i("fill");
    jscode_circle(c, c.i("x"), c.i("y"), c.i("r"), fill);
}
JS_NATIVE(js_circle_to)
{
    JS_FRAME(c);
    int32_t fill = c.i("fill");
    // Centred on the pen, which stays where it is.
    jscode_circle(c, c.pen.x, c.pen.y, c.i("r"), fill);
}
JS_NATIVE(js_rect)
{
    JS_FRAME(c);
    int32_t x = c.i("x"), y = c.i("y");
    // w and h are offsets to the opposite corner, so rect(10, 10, 5, 5) has sides at 10 and 15,
    // and negative sizes extend left or up.
    jscode_rect_lines(c, x, y, (int32_t)((uint32_t)x + (uint32_t)c.i("w")),
                      (int32_t)((uint32_t)y + (uint32_t)c.i("h")));
}
JS_NATIVE(js_rect_to)
{
    JS_FRAME(c);
    // The shift rounds down, so widths 4 and 5 both reach 2 pixels to each side of the pen.
    int32_t hw = c.i("w") >> 1, hh = c.i("h") >> 1;
    jscode_rect_lines(c, c.pen.x - hw, c.pen.y - hh, c.pen.x + hw, c.pen.y + hh);
}
JS_NATIVE(js_square)
{
    JS_FRAME(c);
    int32_t x = c.i("x"), y = c.i("y");
    jscode_square(c, x, y, (int32_t)((uint32_t)x + (uint32_t)c.i("w")), (int32_t)((uint32_t)y + (uint32_t)c.i("h")));
}
JS_NATIVE(js_square_to)
{
    JS_FRAME(c);
    int32_t hw = c.i("w") >> 1, hh = c.i("h") >> 1;
    jscode_square(c, c.pen.x - hw, c.pen.y - hh, c.pen.x + hw, c.pen.y + hh);
}
// Negative colour or size numbers wrap into the tables instead of indexing
// before them.
JS_NATIVE(js_blob)
{
    JS_FRAME(c);
    // % keeps the sign of its left operand, hence the additions below: colour -1 becomes the last
    // one.
    int32_t col = c.i("col") % gfx_dot_colours, size = c.i("size") % gfx_dot_sizes;
    if (col < 0)
        col += gfx_dot_colours;
    if (size < 0)
        size += gfx_dot_sizes;
    const picture &dot = gfx_dot_sprites[col][size];
    if (!dot.pixels)
        return;
    int32_t x = c.i("x"), y = c.i("y");
    // A coarse rejection in 64 bits; sprites partly outside the frame still go on to gfx_blit.
    if ((int64_t)x < -(int64_t)dot.width || x > x_res || (int64_t)y < -(int64_t)dot.height || y > y_res)
        return;
    // x and y name the sprite's centre: a dot 16 wide at x = 100 starts at 92.
    gfx_blit(c.frame, x - (dot.width >> 1), y - (dot.height >> 1), dot.width, dot.height, &dot, 0, 0, 1, 0,
             c.alpha());
}
JS_NATIVE(js_alfa)
{
    js_call c(scope, user);
    // Kept per instance outside the pen, and usable without a target frame.
    jscode_alpha[c.b] = std::clamp(c.i("alfa"), 0, 255);
}
JS_NATIVE(js_rot)
{
    js_call c(scope, user);
    // In radians; js_triangle_to applies it to its corner offsets.
    c.pen.rotation = c.d("rot");
}
JS_NATIVE(js_rot_mid)
{
    js_call c(scope, user);
    c.pen.rot_mid_x = c.i("x"), c.pen.rot_mid_y = c.i("y");
}
// Shared body of rot_x and rot_y: the same rotation as jscode_rotate_point, but with gfx_sinf and
// gfx_cosf. Each call returns one coordinate, so a script makes two calls with the same arguments
// to get a point.
void jscode_rot_xy(CScriptValue *scope, void *user, bool want_y)
{
    js_call c(scope, user);
    float x = (float)c.d("x"), y = (float)c.d("y"), mx = (float)c.d("mx"), my = (float)c.d("my");
    float a = (float)c.d("ang");
    float s = gfx_sinf(a), co = gfx_cosf(a);
    float r = want_y ? my + (x - mx) * s + (y - my) * co : mx + (x - mx) * co - (y - my) * s;
    c.ret_double(r);
}
JS_NATIVE(js_rot_x) { jscode_rot_xy(scope, user, false); }
JS_NATIVE(js_rot_y) { jscode_rot_xy(scope, user, true); }
JS_NATIVE(js_triangle)
{
    JS_FRAME(c);
    int32_t xs[3] = {c.i("x1"), c.i("x2"), c.i("x3")}, ys[3] = {c.i("y1"), c.i("y2"), c.i("y3")};
    jscode_triangle(c, xs, ys, c.i("fill"));
}
JS_NATIVE(js_triangle_w)
{
    JS_FRAME(c);
    int32_t xs[3] = {c.i("x1"), c.i("x2"), c.i("x3")}, ys[3] = {c.i("y1"), c.i("y2"), c.i("y3")};
    double w = c.d("wid");
    // The index modulo 3 joins the last corner back to the first.
    for (int k = 0; k < 3; k++)
        jscode_line_wide(c, xs[k], ys[k], xs[(k + 1) % 3], ys[(k + 1) % 3], w);
}
JS_NATIVE(js_triangle_to)
{
    JS_FRAME(c);
    const char *names[3][2] = {{"x1", "y1"}, {"x2", "y2"}, {"x3", "y3"}};
    int32_t xs[3], ys[3];
    float rot = (float)c.pen.rotation;
    for (int k = 0; k < 3; k++) {
        float rx, ry;
        // The corners are offsets from the pen, so they are turned about (0, 0) and the pen's
        // position is added afterwards. With the pen at (100, 50) and a quarter turn, offset (10,
        // 0) ends at (100, 60).
        jscode_rotate_point(&rx, &ry, (float)c.i(names[k][0]), (float)c.i(names[k][1]), 0.0f, 0.0f, rot);
        xs[k] = jscode_trunc(rx + (float)c.pen.x);
        ys[k] = jscode_trunc(ry + (float)c.pen.y);
    }
    jscode_triangle(c, xs, ys, c.i("fill"));
}
JS_NATIVE(js_pos_x) { js_call c(scope, user); c.ret_int(c.pen.x); }
JS_NATIVE(js_pos_y) { js_call c(scope, user); c.ret_int(c.pen.y); }
JS_NATIVE(js_color)
{
    js_call c(scope, user);
    // Keeps the low byte rather than clamping: 256 becomes 0 and -1 becomes 255.
    c.pen.colour[0] = (uint8_t)c.i("r"), c.pen.colour[1] = (uint8_t)c.i("g"), c.pen.colour[2] = (uint8_t)c.i("b");
}
JS_NATIVE(js_color_mix)
{
    js_call c(scope, user);
    // 0 gives col1 and 255 gives col2; 256 wraps to 0. With channels 100 and 200, a mix of 128
    // adds 12800 / 255 = 50 and gives 150. A negative mix stays negative and moves away from col2.
    int32_t m = c.i("mix") % 256;
    for (int k = 0; k < 3; k++)
        c.pen.colour[k] = (uint8_t)(c.pen.col1[k] + m * (c.pen.col2[k] - c.pen.col1[k]) / 255);
}
JS_NATIVE(js_color_src)
{
    js_call c(scope, user);
    // The inner max keeps the upper bound from dropping below 0 when the frame is empty, since
    // std::clamp requires ordered bounds.
    int32_t x = std::clamp(c.i("x"), 0, std::max(0, x_res - 1));
    int32_t y = std::clamp(c.i("y"), 0, std::max(0, y_res - 1));
    int32_t src = c.i("src");
    // The range is tested first because it guards the index into source_used.
    if (src < 10 || src > 13 || !c.pen.source_used[src - 10])
        return;
    const uint32_t *pixels = c.source(src - 10);
    if (!pixels || x_res <= 0 || y_res <= 0)
        return;
    uint32_t p = pixels[(size_t)y * x_res + x];
    // Pixels hold red in bits 16..23, green in 8..15 and blue in 0..7.
    c.pen.colour[0] = (uint8_t)(p >> 16), c.pen.colour[1] = (uint8_t)(p >> 8), c.pen.colour[2] = (uint8_t)p;
}
JS_NATIVE(js_col_ch)
{
    js_call c(scope, user);
    // A negative ch can leave a negative remainder, which is returned as it is instead of indexing
    // before the array.
    int32_t k = c.i("ch") % 3;
    c.ret_int(k >= 0 ? c.pen.colour[k] : k);
}
JS_NATIVE(js_col)
{
    js_call c(scope, user);
    // An id of 0 selects col1, any other value col2.
    std::copy_n(c.i("id") ? c.pen.col2 : c.pen.col1, 3, c.pen.colour);
}
JS_NATIVE(js_set_font)
{
    js_call c(scope, user);
    // Stored unchecked; jscode_print tests the number when it draws.
    c.pen.font_index = c.i("fid");
}
JS_NATIVE(js_print_to)
{
    JS_FRAME(c);
    jscode_print(c, c.pen.x, c.pen.y, c.text("text"));
}
JS_NATIVE(js_print_at)
{
    JS_FRAME(c);
    jscode_print(c, c.i("x"), c.i("y"), c.text("text"));
}
JS_NATIVE(js_map_src)
{
    js_call c(scope, user);
    int32_t src = c.i("src");
    // Marks the source and makes it the current fill in one step, storing 10..13 as 0..3.
    if (src >= 10 && src <= 13)
        c.pen.source_used[src - 10] = 1, c.pen.fill_source = src - 10;
}
JS_NATIVE(js_fill_src)
{
    js_call c(scope, user);
    int32_t src = c.i("src");
    // Selects only a source already marked; 0 goes back to the pen's colour, and any other number
    // leaves the fill unchanged.
    if (src >= 10 && src <= 13 && c.pen.source_used[src - 10])
        c.pen.fill_source = src - 10;
    else if (src == 0)
        c.pen.fill_source = -1;
}
JS_NATIVE(js_blit_src)
{
    JS_FRAME(c);
    int32_t w = c.i("w"), h = c.i("h");
    // Copies from the current fill source, so nothing happens while the pen fills with its colour.
    if (w == 0 || h == 0 || c.pen.fill_source < 0 || c.pen.fill_source > 3)
        return;
    if (w < 0 || h < 0)
        return;
    picture pic;
    jscode_source_picture(c.pen.fill_source, &pic);
    if (!pic.pixels)
        return;
    int64_t sx = c.i("sx"), sy = c.i("sy");
    // Slides the window back inside the source: with x_res 640 and w 100, sx 600 becomes 540. The
    // lower bound is applied second, so a w of 800 gives -160 and then 0.
    if (sx + w >= x_res)
        sx = (int64_t)x_res - w;
    if (sx <= 0)
        sx = 0;
    if (sy + h >= y_res)
        sy = (int64_t)y_res - h;
    if (sy <= 0)
        sy = 0;
    int32_t x = c.i("x"), y = c.i("y");
    if (x >= x_res || y >= y_res || (int64_t)x + w <= 0 || (int64_t)y + h <= 0)
        return;
    // The source is exactly frame-sized, so cutting the size to the frame keeps the window within
    // it.
    gfx_blit(c.frame, x, y, std::min(w, x_res), std::min(h, y_res), &pic, (int32_t)sx, (int32_t)sy, 0, 0, c.alpha());
}
JS_NATIVE(js_wave)
{
    js_call c(scope, user);
    // Positions beyond either end read the nearest entry.
    c.ret_double(jscode_smooth_wave[c.b][std::clamp(c.i("pos"), 0, jscode_buffer_len - 1)]);
}
JS_NATIVE(js_wave_num) { js_call(scope, user).ret_int(jscode_buffer_len); }
JS_NATIVE(js_pixel)
{
    JS_FRAME(c);
    int32_t x = c.i("x"), y = c.i("y");
    // Must come before the reference below, which would otherwise lie outside the frame.
    if (x < 0 || x >= x_res || y < 0 || y >= y_res)
        return;
    uint32_t &p = c.frame[(size_t)y * x_res + x];
    uint32_t a = c.alpha();
    // Blue first, so that entry k lines up with the bits at 8 * k.
    const uint8_t nb[3] = {c.pen.colour[2], c.pen.colour[1], c.pen.colour[0]};
    // The top byte of the old pixel is carried over unchanged.
    uint32_t out = p & 0xFF000000u;
    for (int k = 0; k < 3; k++) {
        uint32_t old = (p >> (8 * k)) & 0xFF;
        // Both products are divided by 256 and truncated, so at alpha 255 a channel of 255 is
        // written as 254.
        out |= ((nb[k] * a / 256 + old * (255 - a) / 256) & 0xFF) << (8 * k);
    }
    p = out;
}
JS_NATIVE(js_inter)
{
    JS_FRAME(c);
    double v1 = c.d("v1"), v2 = c.d("v2");
    // i is not clamped, so values outside 0..1 extrapolate: from 0 to 10 with i = 1.5 gives 15.
    c.ret_double(v1 + (v2 - v1) * c.d("i"));
}

// The natives that draw other than through the instance's kept shapes, or
// read pixels, draw those shapes first.
template <js_native_fn native> void js_after_kept(CScriptValue *scope, void *user)
{
    // The flush has to precede the native, so that shapes the script drew earlier end up beneath
    // what it draws now.
    jscode_batch_flush((int32_t)(intptr_t)user);
    native(scope, user);
}

struct jscode_native_row {
    // The parameter names in this string are the ones the callback asks its scope for, so the two
    // must be changed together.
    const char *declaration;
    js_native_fn callback;
};

// The registration order scripts see.
const jscode_native_row jscode_native_rows[] = {
    {"function log(text)", js_log},
    {"function line(xs, ys, xe, ye)", js_line},
    {"function lineW(xs, ys, xe, ye, wid)", js_after_kept<js_line_w>},
    {"function move(x, y)", js_move},
    {"function moveTo(x, y)", js_move_to},
    {"function lineTo(x, y)", js_line_to},
    {"function lineWTo(x, y, wid)", js_after_kept<js_line_w_to>},
    {"function circle(x, y, r, fill)", js_after_kept<js_circle>},
    {"function circleTo(r, fill)", js_after_kept<js_circle_to>},
    {"function rect(x, y, w, h)", js_rect},
    {"function rectTo(w, h)", js_rect_to},
    {"function square(x, y, w, h)", js_square},
    {"function squareTo(w, h)", js_square_to},
    {"function blob(x, y, col, size)", js_after_kept<js_blob>},
    {"function alfa(alfa)", js_alfa},
    {"function rot(rot)", js_rot},
    {"function rot_mid(x, y)", js_rot_mid},
    {"function rot_x(x, y, mx, my, ang)", js_rot_x},
    {"function rot_y(x, y, mx, my, ang)", js_rot_y},
    {"function triangle(x1,y1,x2,y2,x3,y3,fill)", js_triangle},
    {"function triangleW(x1,y1,x2,y2,x3,y3,wid)", js_after_kept<js_triangle_w>},
    {"function triangleTo(x1,y1,x2,y2,x3,y3,fill)", js_triangle_to},
    {"function posX()", js_pos_x},
    {"function posY()", js_pos_y},
    {"function color(r,g,b)", js_color},
    {"function color_mix(mix)", js_color_mix},
    {"function colorSrc(x,y,src)", js_after_kept<js_color_src>},
    {"function colCh(ch)", js_col_ch},
    {"function col(id)", js_col},
    {"function setFont(fid)", js_set_font},
    {"function printTo(text)", js_after_kept<js_print_to>},
    {"function printAt(x,y,text)", js_after_kept<js_print_at>},
    {"function mapSrc(src)", js_map_src},
    {"function fillSrc(src)", js_fill_src},
    {"function blitSrc(x,y,w,h,sx,sy)", js_after_kept<js_blit_src>},
    {"function wave(pos)", js_wave},
    {"function wave_num()", js_wave_num},
    {"function pixel(x,y);", js_after_kept<js_pixel>},
    {"function inter(v1,v2,i);", js_inter},
    {nullptr, nullptr},
};

} // namespace

// Binds every native to one instance by storing its number in the user pointer, which js_call and
// js_after_kept read back.
void jscode_register_natives(CScriptInterpreter *interp, int32_t instance)
{
    // The row with a null declaration ends the table, so new natives must be added above it.
    for (const jscode_native_row *r = jscode_native_rows; r->declaration; r++)
        interp->add_native(r->declaration, r->callback, (void *)(intptr_t)instance);
}
