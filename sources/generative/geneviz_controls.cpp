// Geneviz's control values and its frame: the MIDI controllers that set
// the narrative, time, chaos, speed, sound and glitch values, the window
// they open on the lattice, the pen and eraser requests with their random
// jumps and the walkers that mirror them on the field, the spectrum seeds,
// and the posteffect lines the glitch type records every frame for the
// first channel's chain.
//
// Threads: the controllers run on the engine thread after the renders; the
// frame under geneviz_render_lock on the thread that renders the channel.
#include "sources/generative/geneviz.h"

#include "core/core_state.h"
#include "core/crand.h"
#include "core/frame_pool.h"
#include "core/engine_clock.h"
#include "core/input_event.h"
#include "core/source.h"
#include "show/audio.h"
#include "show/records.h"
#include "sources/picture/picture_source.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Turns controller events into the shared control values, and each render into one step of the
// world and its picture. geneviz_paint keeps a fixed order: spectrum range and background, the
// window, cursors and nodes brought into line with it, the random seed, pending pen and eraser
// steps, field seeds, upkeep, the list passes, the scene and last the posteffect lines. Pen and
// eraser steps also move a walker that stamps the field, which ties the lattice to the field. The
// world steps once per render, so several channels running geneviz each advance it.
geneviz_state_record &S = geneviz_state;

void set_speed(int32_t value)
{
    // Moves a twentieth of the way to value per event and truncates: from 0, two events of 127
    // give 6 and then 12.
    S.speed_smooth = (int32_t)((double)S.speed_smooth * 0.95 + (double)value * 0.05);
    S.speed = S.speed_smooth;
}

void set_glitch(int32_t value)
{
    S.glitch = value;
    if (value == 0)
        records_add_event(engine_time, "posteffect", "down,init", 0);
}

// The type follows narativ and time_ctl as they stand when it arrives.
void set_glitch_type(int32_t value)
{
    const int32_t q = value == 127 ? 15 : value / 8;
    // Low narativ pulls the type down by up to 14, time_ctl lifts it by up to 7. A value of 64
    // gives q = 8: narativ 127 with time_ctl 0 keeps 8, narativ 0 with time_ctl 127 gives 8 - 14 +
    // 7 = 1.
    S.glitch_type = std::clamp(q - (1778 - 14 * S.narativ) / 127 + (7 * S.time_ctl) / 127, 0, 15);
}

struct controller_row {
    uint8_t controller;
    int32_t geneviz_state_record::*field;     // set to the value, or
    void (*set)(int32_t value);                 // this does the work
};
// Order matters when one event changes several controllers: narativ and time_ctl come first
// because set_glitch_type, the last, computes with them. The row with neither field nor setter
// ends the loop in geneviz_controllers.
const controller_row controller_rows[] = {
    {14, &geneviz_state_record::narativ, nullptr},
    {15, &geneviz_state_record::time_ctl, nullptr},
    {4, &geneviz_state_record::chaos, nullptr},
    {5, nullptr, set_speed},
    {8, &geneviz_state_record::snd1, nullptr},
    {9, &geneviz_state_record::snd1_mod, nullptr},
    {10, &geneviz_state_record::snd2, nullptr},
    {11, &geneviz_state_record::snd2_mod, nullptr},
    {12, nullptr, set_glitch},
    {13, nullptr, set_glitch_type},
    {0, nullptr, nullptr},
};

constexpr int32_t W = geneviz_grid_w, H = geneviz_grid_h;

int32_t wrap(int32_t value, int32_t size)
{
    const int32_t m = value % size;
    return m < 0 ? m + size : m;
}

// A walker moves `cells` in direction d over the field's torus.
void walk(int32_t &x, int32_t &y, int d, int32_t cells)
{
    static constexpr int32_t dx[4] = {0, 1, 0, -1}, dy[4] = {-1, 0, 1, 0};
    // A pen or eraser step that answers geneviz_no_dir leaves the walker where it is.
    if (d < 0)
        return;
    x = wrap(x + dx[d] * cells, W);
    y = wrap(y + dy[d] * cells, H);
}

// A random jump of a cursor into the window's corner, bounded by the
// painted box (its height bounds the column offset, its width the row's).
bool box_jump(int32_t &x, int32_t &y)
{
    if (S.paint_w == 0 || S.paint_h == 0)
        return false;
    x = S.left + crand() % (S.paint_h + 1);
    y = S.top + crand() % (S.paint_w + 1);
    return true;
}

void pen_request()
{
    if (S.narativ >= 85) {
        bool jumped = false;
        // The draw is below 127, so chaos 127 always jumps. At narativ 127 a first draw tries the
        // whole window, edges included; if that fails, or at a lower narativ, a draw tries the
        // painted box.
        if (S.narativ == 127 && S.chaos > crand() % 127) {
            S.pen_x = S.left + crand() % (S.right - S.left + 1);
            S.pen_y = S.top + crand() % (S.bottom - S.top + 1);
            jumped = true;
        }
        if (!jumped && S.chaos > crand() % 127)
            box_jump(S.pen_x, S.pen_y);
    }
    walk(S.walker1_x, S.walker1_y, geneviz_pen_step(), 23);
    geneviz_plus_stamp(geneviz_grid, S.walker1_x, S.walker1_y, 0.5, (double)0.385f);
}

void eraser_request()
{
    if (S.narativ >= 80 && crand() % 127 < S.chaos)
        box_jump(S.eraser_x, S.eraser_y);
    walk(S.walker2_x, S.walker2_y, geneviz_eraser_step(), 27);
    const int32_t x = S.walker2_x, y = S.walker2_y;
    // The walker's cell and points about half a field away. x + 60 and x - 60 are the same column
    // on a ring of 120, while y + 33 and y - 33 end one row apart on 67. geneviz_plus_stamp does
    // the wrapping.
    const int32_t centres[5][2] = {{x, y}, {x + 60, y}, {x - 60, y}, {x, y + 33}, {x, y - 33}};
    for (const auto &c : centres)
        geneviz_plus_stamp(geneviz_grid, c[0], c[1], -1.0, (double)-0.77f);
}

// A seed position from two spectrum values; false for a flat spectrum
// (silence: nothing to divide by) or a value that is not a number.
bool seed_cell(float column_value, float row_value, int32_t &x, int32_t &y)
{
    if (!(S.spec_range > 0.0f) || !std::isfinite(S.spec_range) || !std::isfinite(column_value) ||
        !std::isfinite(row_value))
        return false;
    // Scales the spectrum's range onto 0..120: with a range of 2, a value 1 above the minimum
    // gives column 60. The peak can give 120, which the stamp wraps to column 0.
    x = (int32_t)std::trunc((column_value - S.spec_min) * 120.0f / S.spec_range);
    y = (int32_t)std::trunc((row_value - S.spec_min) * 67.0f / S.spec_range);
    return true;
}

void spectrum_seeds()
{
    const float *s = S.spectrum;
    // i runs through 0..63 with engine_time, so the highest index read is 32 + 63 = 95. S.spectrum
    // must be set by now, which spectrum_statistics does earlier in the same render.
    const int32_t i = wrap(engine_time, 64);
    int32_t x, y;
    if (seed_cell(s[8 + i], s[16 + i], x, y))
        geneviz_plus_stamp(geneviz_grid, x, y, 1.0, (double)0.77f);
    if (seed_cell(s[24 + i], s[32 + i], x, y))
        geneviz_plus_stamp(geneviz_grid, x, y, -1.0, (double)-0.77f);
}

void spectrum_statistics()
{
    S.spectrum = audio_spectrum;
    // With the running value as first argument, std::min and std::max pass over a NaN sample, so
    // it does not spoil the range; seed_cell still has to test the samples it uses.
    float lo = 999.0f, hi = -999.0f;
    for (int i = 0; i < 1024; i++) {
        lo = std::min(lo, audio_spectrum[i]);
        hi = std::max(hi, audio_spectrum[i]);
    }
    S.spec_min = lo, S.spec_max = hi, S.spec_range = hi - lo;
}

void background(geneviz_block &p, uint32_t *frame)
{
    // Encoders add to the levels without a bound, so they are clamped in the block before packing:
    // a green of 258 would set a bit of red.
    p.red_level = std::clamp(p.red_level, 0, 255);
    p.green_level = std::clamp(p.green_level, 0, 255);
    p.blue_level = std::clamp(p.blue_level, 0, 255);
    const uint32_t colour = (uint32_t)p.red_level << 16 | (uint32_t)p.green_level << 8 | (uint32_t)p.blue_level;
    if (colour == 0)
        picture_source_clear(frame);
    else
        frame_fill(frame, colour);
}

int32_t shift_value(int32_t g, int32_t)
{
    // 0 is kept apart because a remainder by 0 is undefined. For g = 10 the shifts are the even
    // numbers from -10 to 8, drawn anew at each call.
    return g == 0 ? 0 : 2 * (crand() % g) - g;
}
int32_t twice(int32_t g, int32_t) { return 2 * g; }
int32_t percent(int32_t g, int32_t) { return g * 100 / 127; }
int32_t same(int32_t g, int32_t) { return g; }
int32_t half(int32_t g, int32_t) { return g >> 1; }
int32_t quarter(int32_t g, int32_t) { return g >> 2; }
int32_t upper_half(int32_t g, int32_t) { return (g + 128) >> 1; }
int32_t depth(int32_t g, int32_t) { return g * 40 / 127; }
int32_t strobe_delay(int32_t, int32_t s) { return s * 12 / 127; }

// One line of a glitch type: its format and, for a "%d", the value of
// glitch and speed. Row 16 is type 15 once narativ is 127.
struct glitch_line {
    int32_t row;
    const char *format;
    int32_t (*value)(int32_t g, int32_t s);
};
const glitch_line glitch_lines[] = {
    {0, "down,zoom_size,%d", twice}, {0, "down,zoom_aa", nullptr},
    {1, "down,feedback", nullptr}, {1, "down,feedback_level,%d", percent},
    {2, "down,shift_x,%d", shift_value},
    {3, "down,shift_y,%d", shift_value},
    {4, "down,difference_type,shadow", nullptr}, {4, "down,difference", nullptr},
    {5, "down,rgb_split", nullptr}, {5, "down,rgb_split_level,%d", same}, {5, "down,rgb_split_ry,-32", nullptr},
    {5, "down,rgb_split_by,32", nullptr},
    {6, "down,rgb_split", nullptr}, {6, "down,rgb_split_level,%d", same}, {6, "down,rgb_split_rx,-32", nullptr},
    {6, "down,rgb_split_bx,32", nullptr},
    {7, "down,mosaic816", nullptr}, {7, "down,mosaic816_type,8_smooth", nullptr}, {7, "down,merge", nullptr},
    {7, "down,merge_level,%d", half}, {7, "down,merge_fader,addsatur", nullptr},
    {8, "down,mosaic816", nullptr}, {8, "down,mosaic816_type,8_interpol", nullptr}, {8, "down,merge", nullptr},
    {8, "down,merge_level,%d", half}, {8, "down,merge_fader,cross", nullptr},
    {9, "down,mosaic_type,hor", nullptr}, {9, "down,mosaic_size,%d", quarter}, {9, "down,merge", nullptr},
    {9, "down,merge_level,%d", half}, {9, "down,merge_fader,addsatur", nullptr},
    {10, "down,feedback", nullptr}, {10, "down,feedback_level,%d", percent},
    {10, "down,feedback_fader,lumacutinv", nullptr},
    {11, "down,difference_type,light", nullptr}, {11, "down,difference", nullptr},
    {12, "down,pixel_sort", nullptr}, {12, "down,pixel_sort_type,rgb_asc", nullptr}, {12, "down,merge", nullptr},
    {12, "down,merge_level,%d", upper_half}, {12, "down,merge_fader,addsatur", nullptr},
    {13, "down,pixel_sort", nullptr}, {13, "down,pixel_sort_type,rgb_dsc", nullptr}, {13, "down,merge", nullptr},
    {13, "down,merge_level,%d", upper_half}, {13, "down,merge_fader,addsatur", nullptr},
    {14, "down,vertical3d", nullptr}, {14, "down,vertical3d_size,%d", depth},
    {15, "down,median", nullptr}, {15, "down,median_level,%d", same},
    {16, "down,strobo,on", nullptr}, {16, "down,strobo_delay,%d", strobe_delay},
};

}  // namespace

void geneviz_controllers(const source_ctx *ctx)
{
    const input_event *ev = ctx->input;
    if (!ev || ev->type != input_midi_controller)
        return;
    for (const controller_row *row = controller_rows; row->field || row->set; row++) {
        if (!ev->controller_changed[row->controller])
            continue;
        const int32_t value = ev->controller_value[row->controller];
        if (row->field)
            S.*(row->field) = value;
        else
            row->set(value);
    }
}

void geneviz_window()
{
    int32_t e_v = S.narativ * 12 / 127, e_h = S.time_ctl * 12 / 127;
    // An odd time_ctl above 96 turns the window on its side: narativ 0 with time_ctl 97 gives
    // extents 0 and 9, swapped to rows 59 to 68 and, with 1 taken off the right edge, the single
    // column 64.
    const bool swapped = S.time_ctl > 96 && S.time_ctl % 2 == 1;
    if (swapped)
        std::swap(e_v, e_h);
    S.top = (int32_t)(64.0f - (float)e_v / 2.0f);
    S.bottom = (int32_t)(64.0f + (float)e_v / 2.0f);
    S.left = (int32_t)(64.0f - (float)e_h / 2.0f);
    S.right = (int32_t)(65.0f + (float)e_h / 2.0f) - (swapped ? 1 : 0);
}

void geneviz_glitch_lines(int32_t clock)
{
    const int32_t type = std::clamp(S.glitch_type, 0, 15);
    const int32_t row = type == 15 && S.narativ == 127 ? 16 : type;
    char text[96];
    for (const glitch_line &l : glitch_lines) {
        if (l.row != row)
            continue;
        if (l.value)
            snprintf(text, sizeof text, l.format, l.value(S.glitch, S.speed));
        else
            snprintf(text, sizeof text, "%s", l.format);
        records_add_event(clock, "posteffect", text, 0);
    }
    // This fader depends on time_ctl, which the table's value functions are not given, so it is
    // chosen here and recorded after the type's own lines.
    if (type == 1)
        records_add_event(clock, "posteffect",
                          S.time_ctl <= 96 ? "down,feedback_fader,lumacut" : "down,feedback_fader,addsatur", 0);
}

void geneviz_paint(source_ctx *ctx)
{
    geneviz_block &p = *static_cast<geneviz_block *>(ctx->params);
    uint32_t *frame = picture_source_frame(ctx);
    spectrum_statistics();
    if (frame)
        background(p, frame);
    if (!geneviz_ready)
        return;
    geneviz_window();
    // The window may have shrunk since the last render, so both cursors are pulled back inside
    // before a pen or eraser step starts from them.
    S.pen_x = std::clamp(S.pen_x, S.left, S.right);
    S.eraser_x = std::clamp(S.eraser_x, S.left, S.right);
    S.pen_y = std::clamp(S.pen_y, S.top, S.bottom);
    S.eraser_y = std::clamp(S.eraser_y, S.top, S.bottom);
    for (int32_t y = 0; y < geneviz_lattice_size; y++)
        for (int32_t x = 0; x < geneviz_lattice_size; x++)
            if ((x < S.left || x > S.right || y < S.top || y > S.bottom) &&
                (geneviz_lattice[y][x].link_mask || geneviz_lattice[y][x].completed))
                geneviz_node_clear(x, y);
    // Seeded before the first draw, so a render at the same engine_time starts the same random
    // sequence.
    csrand((uint32_t)engine_time);
    if (p.pen_request) {
        p.pen_request = 0;
        pen_request();
    }
    if (p.eraser_request) {
        p.eraser_request = 0;
        eraser_request();
    }
    spectrum_seeds();
    // Upkeep and the list passes come after the pen and the eraser, so they work on the lattice
    // that the scene below draws.
    geneviz_upkeep();
    geneviz_rect_pass();
    geneviz_pairing();
    geneviz_runners_step();
    geneviz_block_pass();
    if (frame) {
        // Slots 0 to 3 have a scratch frame each; any higher slot uses the fifth. The pointer is
        // thread_local, so the rendering thread has to set it before the scene is drawn.
        geneviz_canvas = static_cast<uint32_t *>(frame_pool[pool_scratch + std::min<int>(ctx->slot, 4)]);
        geneviz_paint_scene(frame);
    }
    geneviz_shade_rebuild(geneviz_grid, geneviz_shade_map);
    geneviz_glitch_lines(engine_time);
}
