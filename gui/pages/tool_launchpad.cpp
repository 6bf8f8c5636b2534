// The launchpad tool: the random pick among the marked record pads, the
// scene fade that may go with it, and the spectrum bands that drive the
// faders' generators. It runs in the tool slot: it sets the tool flag on
// load and works on every tick.
//
// The pick fires the picked pad's launcher item through the launcher's own
// fire, which refuses banks and items it does not hold, exactly as a press
// on the record pages does. The band values are clamped in floating point
// to their generator row's own range before they become integers, so a
// NaN or a huge spectrum cannot reach the mixer as garbage.
//
// State: launchpad_param_block, launchpad_pick and the panel; the engine
// thread (tick) and the thread that owns the screen (panel), the same
// thread on the full-screen road.
#include "gui/pages/tool_launchpad.h"

#include "core/crand.h"
#include "core/engine_clock.h"
#include "core/source.h"
#include "gui/pages/tool_panels.h"
#include "gui/pages/tools.h"
#include "mixer/effects/fx_scene.h"
#include "mixer/mixer.h"
#include "show/audio.h"
#include "show/midi.h"
#include "sources/picture/source_panel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

launchpad_params launchpad_param_block;
launchpad_pick_state launchpad_pick = {0, 0, -1};

namespace {

// The record pages of the launch pad, whose pads fire launcher banks 0..2.
constexpr int32_t first_record_page = 4, record_pages = 3;
constexpr int32_t band_values = 256;
constexpr int32_t band_pos_max = audio_block_samples - band_values;
constexpr int32_t fade_types = 3;           // cross, adds, blow: the first rows of the fade table
constexpr int32_t fade_param = 100;
constexpr uint8_t fade_after_snapshot = 3;  // the request state that snapshots the output first

// The generator row band k drives, by its target: rand, sin, freq.
const char *const band_rows[3][3] = {
    {"cross_fade_gen_rand", "cross_fade_gen_sin", "cross_fade_gen_freq"},
    {"cross_fade2_gen_rand", "cross_fade2_gen_sin", "cross_fade2_gen_freq"},
    {"cross_fade3_gen_rand", "cross_fade3_gen_sin", "cross_fade3_gen_freq"},
};

bool pad_ready(int32_t slot)
{
    return launchpad_pads[slot].kind != 0 && launchpad_marks[slot] != 0;
}

// The r-th (from 0) pad of pages 4, 5, 6 that holds a text and a mark, as
// a slot of launchpad_pads; -1 when there is none.
int32_t nth_ready_pad(int32_t r)
{
    for (int32_t slot = first_record_page * 64; slot < (first_record_page + record_pages) * 64; slot++)
        if (pad_ready(slot) && r-- == 0)
            return slot;
    return -1;
}

// Only pads that can fire are counted: a mark left on a pad whose text is
// gone would otherwise make some picks fire nothing.
int32_t ready_pad_count()
{
    int32_t n = 0;
    for (int32_t slot = first_record_page * 64; slot < (first_record_page + record_pages) * 64; slot++)
        n += pad_ready(slot);
    return n;
}

void launchpad_fire_pick()
{
    const int32_t count = ready_pad_count();
    if (count == 0)
        return;
    const int32_t slot = nth_ready_pad(crand() % count);
    if (slot < 0)
        return;
    launchpad_pick.picked = slot;
    midi_launcher_fire(slot / 64 - first_record_page, slot % 64);
}

void launchpad_request_fade(const launchpad_params &p)
{
    fx_scene_fade_record &f = fx_scene_fade_state;
    f.type = p.fade_type < fade_types ? p.fade_type : 0;
    f.param = fade_param;
    f.duration = std::max(p.fade_time, 0);
    f.state = fade_after_snapshot;
}

void launchpad_pick_step(const launchpad_params &p)
{
    const int64_t since = (int64_t)engine_time - launchpad_pick.last_pick;
    if (since <= launchpad_period())
        return;
    launchpad_pick.last_pick = engine_time;
    launchpad_pick.period_draw = crand();
    launchpad_fire_pick();
    if (p.crossfade)
        launchpad_request_fade(p);
}

// mul x the band's sum, clamped to the row's range while still a float; a
// NaN counts as silence.
int32_t band_value(int32_t mul, int32_t pos, const mixer_param &row)
{
    pos = std::clamp(pos, 0, band_pos_max);
    float sum = 0.0f;
    for (int32_t i = 0; i < band_values; i++)
        sum += audio_spectrum[pos + i];
    const double v = (double)mul * (double)sum;
    if (std::isnan(v))
        return row.min;
    return (int32_t)std::clamp(v, (double)row.min, (double)row.max);
}

void launchpad_drive_step(const launchpad_params &p)
{
    for (int k = 0; k < 3; k++) {
        if (p.mul[k] == 0 || p.target[k] > 2)
            continue;
        mixer_param *row = mixer_param_find(band_rows[k][p.target[k]]);
        if (row && row->value)
            *row->value = band_value(p.mul[k], p.pos[k], *row);
    }
}

// ---- the panel ----

gui_panel launchpad_panel;
launchpad_params &lp = launchpad_param_block;

gui_rec_toggle randomize_toggle = SOURCE_PANEL_TOGGLE("randomize", &lp.randomize);
gui_rec_toggle crossfade_toggle = SOURCE_PANEL_TOGGLE("crossfade", &lp.crossfade);
gui_rec_toggle fft_toggle = SOURCE_PANEL_TOGGLE("fft", &lp.fft);
const gui_cycle_entry fade_names[3] = {{"CROSS", ""}, {"ADDSA", ""}, {"BLOOW", ""}};
gui_rec_cycle fade_cycle = {3, &lp.fade_type, -1, fade_names};
gui_rec_fader time_fader = source_panel_fader("time", 4, 8, 100, 30000, &lp.interval);
gui_rec_fader trnd_fader = source_panel_fader("trnd", 4, 8, 1, 10000, &lp.random_part);
gui_rec_fader fade_fader = source_panel_fader("fade", 4, 8, 100, 5000, &lp.fade_time);
gui_rec_fader mul_faders[3] = {
    source_panel_fader("mul1", 4, 8, 0, 10000, &lp.mul[0]),
    source_panel_fader("mul2", 4, 8, 0, 10000, &lp.mul[1]),
    source_panel_fader("mul3", 4, 8, 0, 10000, &lp.mul[2]),
};
gui_rec_fader pos_faders[3] = {
    source_panel_fader("pos1", 4, 8, 0, band_pos_max, &lp.pos[0]),
    source_panel_fader("pos2", 4, 8, 0, band_pos_max, &lp.pos[1]),
    source_panel_fader("pos3", 4, 8, 0, band_pos_max, &lp.pos[2]),
};
const gui_cycle_entry target_names[3][3] = {
    {{"F1 RND", ""}, {"F1 SIN", ""}, {"F1 FRQ", ""}},
    {{"F2 RND", ""}, {"F2 SIN", ""}, {"F2 FRQ", ""}},
    {{"F3 RND", ""}, {"F3 SIN", ""}, {"F3 FRQ", ""}},
};
gui_rec_cycle target_cycles[3] = {
    {3, &lp.target[0], -1, target_names[0]},
    {3, &lp.target[1], -1, target_names[1]},
    {3, &lp.target[2], -1, target_names[2]},
};

constexpr size_t launchpad_row_count = 1 + 3 + 1 + 3 + 3 + 3 + 3 + 1;
const std::array<gui_layout_entry, launchpad_row_count> launchpad_rows = [] {
    std::array<gui_layout_entry, launchpad_row_count> rows{};
    size_t n = 0;
    rows[n++] = {widget_canvas, 0, 0, 0, &source_panel_background};
    rows[n++] = {widget_toggle, 1, 1, 0, &randomize_toggle};
    rows[n++] = {widget_toggle, 15, 1, 0, &crossfade_toggle};
    rows[n++] = {widget_toggle, 30, 1, 0, &fft_toggle};
    rows[n++] = {widget_cycle, 7, 13, 0, &fade_cycle};
    rows[n++] = {widget_fader, 1, 3, 0, &time_fader};
    rows[n++] = {widget_fader, 6, 3, 0, &trnd_fader};
    rows[n++] = {widget_fader, 11, 3, 0, &fade_fader};
    for (int32_t k = 0; k < 3; k++)
        rows[n++] = {widget_fader, 16 + 5 * k, 3, 0, &mul_faders[k]};
    for (int32_t k = 0; k < 3; k++)
        rows[n++] = {widget_fader, 31 + 5 * k, 3, 0, &pos_faders[k]};
    for (int32_t k = 0; k < 3; k++)
        rows[n++] = {widget_cycle, 18, 13 + k, 0, &target_cycles[k]};
    rows[n] = {widget_end, 0, 0, 0, nullptr};
    return rows;
}();

}  // namespace

int32_t launchpad_period()
{
    const launchpad_params &p = launchpad_param_block;
    int64_t period = p.interval;
    if (p.random_part > 0)
        period += launchpad_pick.period_draw % p.random_part;
    return (int32_t)std::min<int64_t>(period, std::numeric_limits<int32_t>::max());
}

void launchpad_reset()
{
    launchpad_params &p = launchpad_param_block;
    p = launchpad_params{};
    p.interval = 10000;
    p.fade_time = 250;
    p.pos[0] = 0, p.pos[1] = 256, p.pos[2] = 512;
    launchpad_pick = {0, crand(), -1};
}

void launchpad_step(source_ctx *)
{
    const launchpad_params &p = launchpad_param_block;
    if (p.randomize)
        launchpad_pick_step(p);
    if (p.fft)
        launchpad_drive_step(p);
}

void launchpad_handler(uint8_t code, source_ctx *ctx)
{
    switch (code) {
    case msg_load:
        ctx->tool_flag = 1;
        launchpad_reset();
        break;
    case msg_tick:
        launchpad_step(ctx);
        break;
    case msg_build_panels:
        // One panel, and its items keep no copies: it edits the static block.
        ctx->panel_a = tool_panel_build(launchpad_panel, "LAUNCHPAD", launchpad_rows, false) ? &launchpad_panel
                                                                                               : nullptr;
        ctx->panel_b = nullptr;
        break;
    case msg_free:
        source_panel_release(launchpad_panel);
        break;
    default:
        break;
    }
    source_answer(ctx, &launchpad_param_block, sizeof launchpad_param_block);
}
