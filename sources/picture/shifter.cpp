// The shifter source: a feedback source that draws nothing of its own. Each
// render it fades whatever its channel's frame holds, moves it by a
// wrapping shift that drifts, displaces it through a twirl or shift map and
// lets it rise as fire, so repeated frames leave trails and swirls.
//
// Threads: the maps and the twirl table are written on msg_load (engine
// thread) and only read by renders. A render writes its channel's block,
// frame and spare frame (frame_pool slot = channel). shifter_dragging is
// written by msg_input, on the engine thread only.
#include "sources/picture/shifter.h"
#include "sources/picture/picture_sources.h"
#include "sources/picture/picture_panels.h"

#include "core/core_state.h"
#include "core/input_event.h"
#include "core/log.h"
#include "core/rows.h"
#include "core/source.h"
#include "gfxlib/gfx_load.h"
#include "gfxlib/gfx_tables.h"
#include "mixer/mixer.h"
#include "show/midi.h"
#include "sources/picture/picture_source.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

static_assert(sizeof(shifter_params) == 68);

shifter_params shifter_default_block;

picture shifter_twirl_x;
picture shifter_twirl_y;
picture shifter_shift_map;
std::vector<int32_t> shifter_twirl_table;
static int32_t shifter_table_width, shifter_table_height;     // the frame the table was built for
static uint8_t shifter_dragging;

static void shifter_defaults()
{
    shifter_params &p = shifter_default_block;
    int32_t drag_x = p.drag_last_x, drag_y = p.drag_last_y;
    p = shifter_params{};
    p.drag_last_x = drag_x;
    p.drag_last_y = drag_y;
    p.fade_speed = 127;
    p.wrap = 1;
}

// A map is read one byte per frame pixel: anything else is never read.
static bool shifter_map_usable(const picture &map)
{
    return map.pixels && map.kind == gfx_kind_8bit && map.width == x_res && map.height == y_res;
}

static void shifter_load_map(const char *name, picture &map)
{
    gfx_picture_release(&map);
    if (gfx_picture_load(name, &map, x_res, y_res) != 0)
        return;
    if (!shifter_map_usable(map)) {
        engine_log("shifter: %s is not an 8-bit map of the frame's size, not used", name);
        gfx_picture_release(&map);
    }
}

void shifter_build_twirl_table()
{
    shifter_twirl_table.clear();
    shifter_table_width = shifter_table_height = 0;
    if (!shifter_map_usable(shifter_twirl_x) || !shifter_map_usable(shifter_twirl_y) || x_res <= 0 || y_res <= 0)
        return;
    try {
        shifter_twirl_table.assign((size_t)x_res * y_res, 0);
    } catch (const std::bad_alloc &) {
        engine_log("ALLOC_MEM ERROR [size:%d]", (int)((size_t)x_res * y_res * 4));
        alloc_mem_error = 1;
        return;
    }
    for (int32_t y = 0; y < y_res; y++)
        for (int32_t x = 0; x < x_res; x++) {
            size_t i = (size_t)y * x_res + x;
            int32_t tx = shifter_twirl_x.pixels[i] >> 5, ty = shifter_twirl_y.pixels[i] >> 5;
            int32_t row = std::clamp(y + ty, 0, y_res - 1), column = std::clamp(x + tx - 4, 0, x_res - 1);
            shifter_twirl_table[i] = row * x_res + column;
        }
    shifter_table_width = x_res;
    shifter_table_height = y_res;
}

static void shifter_load()
{
    shifter_load_map(shifter_map_names[0], shifter_twirl_x);
    shifter_load_map(shifter_map_names[1], shifter_twirl_y);
    shifter_load_map(shifter_map_names[2], shifter_shift_map);
    shifter_build_twirl_table();
    // Said once here, so a render never reads a missing map.
    if (shifter_twirl_table.empty())
        engine_log("shifter: no twirl table, twirl is off");
    if (!shifter_map_usable(shifter_shift_map))
        engine_log("shifter: no shift map, shift is off");
}

static void shifter_free()
{
    gfx_picture_release(&shifter_twirl_x);
    gfx_picture_release(&shifter_twirl_y);
    gfx_picture_release(&shifter_shift_map);
    shifter_twirl_table = {};
    shifter_table_width = shifter_table_height = 0;
}

static void shifter_tick(shifter_params &p)
{
    if (p.step_mode == 0) {
        p.pos_x += p.step_x;
        p.pos_y += p.step_y;
    } else if (p.step_mode == 1) {
        p.pos_x += (float)p.pulse_x * p.step_x;
        p.pos_y += (float)p.pulse_y * p.step_y;
        p.pulse_x = p.pulse_y = 0;
    }
}

// One subtraction or addition of span brings the usual drift back into
// 0..span; a position read from a line can lie many spans away, so those
// take a floored modulo.
float shifter_wrap_position(float pos, int32_t span)
{
    if (span <= 0 || !std::isfinite(pos))
        return 0;
    if (pos < 0)
        pos += (float)span;
    if (pos > (float)span)
        pos -= (float)span;
    if (pos < 0 || pos > (float)span) {
        double m = std::fmod((double)pos, (double)span);
        pos = (float)(m < 0 ? m + span : m);
    }
    return pos;
}

// A truncated shift brought into 0..size - 1.
static int32_t shifter_floor_mod(double v, int32_t size)
{
    double m = std::fmod(std::trunc(v), (double)size);
    return (int32_t)(m < 0 ? m + size : m);
}

static void shifter_fade(uint32_t *frame, int32_t k)
{
    const uint8_t *row = coltab + (size_t)k * 256;
    int64_t n = (int64_t)x_res * y_res;
    rows_for(0, n, [&](int64_t i) {
        uint32_t v = frame[i];
        frame[i] = (v & 0xFF000000u) | (uint32_t)row[(v >> 16) & 255] << 16 | (uint32_t)row[(v >> 8) & 255] << 8 |
                   row[v & 255];
    });
}

static void shifter_shift(uint32_t *to, const uint32_t *from, int32_t sx, int32_t sy)
{
    rows_for(0, y_res, [&](int64_t y) {
        const uint32_t *src = from + (size_t)((y + sy) % y_res) * x_res;
        uint32_t *dst = to + (size_t)y * x_res;
        std::memcpy(dst + sx, src, (size_t)(x_res - sx) * 4);
        std::memcpy(dst, src + (x_res - sx), (size_t)sx * 4);
    });
}

static void shifter_twirl(uint32_t *to, const uint32_t *from)
{
    const int32_t *table = shifter_twirl_table.data();
    rows_for(0, y_res, [&](int64_t y) {
        for (int64_t i = y * x_res, end = i + x_res; i < end; i++)
            to[i] = from[table[i]];
    });
}

// A displacement that points before the first pixel runs on from the
// frame's end, so every read stays inside the frame (round the frame more
// than once when it has fewer pixels than the largest displacement).
static void shifter_shift_by_map(uint32_t *to, const uint32_t *from)
{
    const uint8_t *map = shifter_shift_map.pixels;
    const int64_t n = (int64_t)x_res * y_res;
    rows_for(0, y_res, [&](int64_t y) {
        for (int64_t i = y * x_res, end = i + x_res; i < end; i++) {
            int64_t at = i - map[i];
            to[i] = from[at < 0 ? (at % n + n) % n : at];
        }
    });
}

// The fire written into `to` from `from`: reading an untouched copy is the
// same as the top-down pass in place (each row reads only rows below it),
// and lets row bands run at once. The rows and columns the fire leaves
// alone are copied as they are.
void shifter_fire(uint32_t *to, const uint32_t *from)
{
    const int32_t w = x_res, last = y_res - 4;
    rows_for(0, y_res, [&](int64_t y) {
        const uint32_t *src = from + (size_t)y * w;
        uint32_t *dst = to + (size_t)y * w;
        if (y > last || w < 3) {
            std::memcpy(dst, src, (size_t)w * 4);
            return;
        }
        const uint32_t *r1 = src + w, *r2 = src + 2 * w, *r3 = src + 3 * w;
        dst[0] = src[0];
        dst[w - 1] = src[w - 1];
        // Each quarter keeps six bits per byte, so four of them add up
        // without a carry into the next byte.
#pragma omp simd
        for (int32_t x = 1; x < w - 1; x++) {
            uint32_t sum = ((r1[x] >> 2) & 0x3F3F3F3Fu) + ((r2[x - 1] >> 2) & 0x3F3F3F3Fu) +
                           ((r2[x + 1] >> 2) & 0x3F3F3F3Fu) + ((r3[x] >> 2) & 0x3F3F3F3Fu);
            dst[x] = (sum & 0x00FFFFFFu) | (src[x] & 0xFF000000u);
        }
    });
}

static void shifter_paint(source_ctx *ctx)
{
    shifter_params &p = *static_cast<shifter_params *>(ctx->params);
    // A null frame pointer stands for mix_frame, and the exchanges then
    // move mix_frame itself.
    void **frame = ctx->frame && *ctx->frame ? ctx->frame : &mix_frame;
    void **spare = ctx->slot <= 4 && frame_pool[ctx->slot] ? &frame_pool[ctx->slot] : nullptr;
    auto f = [&] { return static_cast<uint32_t *>(*frame); };
    auto s = [&] { return static_cast<uint32_t *>(*spare); };
    if (!*frame || x_res <= 0 || y_res <= 0)
        return;
    const bool faders_up = mixer_state.cross_fade[0] != 0;

    if (p.clear_now || (p.clear_count != 0 && p.clear_counter == 0)) {
        frame_clear(f());
        p.clear_now = 0;
        if (p.clear_count != 0)
            p.clear_counter = (uint8_t)p.clear_count;
    }
    // Fade rows beyond the table are held at its last row.
    int32_t k = (int32_t)std::clamp<int64_t>((int64_t)p.fade_speed + p.fade_satur, 0, coltab_rows - 1);
    bool pulse_pending = p.pulse_x != 0 || p.pulse_y != 0;
    if (k != 127 && coltab && (faders_up || !p.hold) && (p.step_mode == 0 || (p.step_mode == 1 && pulse_pending)))
        shifter_fade(f(), k);

    p.pos_x = shifter_wrap_position(p.pos_x, x_res - 1);
    p.pos_y = shifter_wrap_position(p.pos_y, y_res - 1);
    double damping = (64.0 - p.shift_damping) * 0.015625;
    int32_t sx = shifter_floor_mod(p.pos_x + p.shift_x * damping, x_res);
    int32_t sy = shifter_floor_mod(p.pos_y - p.shift_y * damping, y_res);
    if ((sx != 0 || sy != 0) && spare) {
        shifter_shift(s(), f(), sx, sy);
        std::swap(*frame, *spare);
    }

    if (p.clear_count != 0)
        p.clear_counter = (uint8_t)(std::min<int32_t>(p.clear_counter, p.clear_count) - 1);

    bool table_fits = !shifter_twirl_table.empty() && shifter_table_width == x_res && shifter_table_height == y_res;
    if (p.twirl && (faders_up || !p.twirl_hold) && table_fits && spare) {
        shifter_twirl(s(), f());
        std::swap(*frame, *spare);
    }
    if (p.shift && shifter_map_usable(shifter_shift_map) && spare) {
        shifter_shift_by_map(s(), f());
        std::swap(*frame, *spare);
    }
    if (p.fire && y_res >= 4 && spare) {
        shifter_fire(s(), f());
        std::swap(*frame, *spare);
    }
}

static void shifter_set_clear(shifter_params &p, int32_t n)
{
    p.clear_count = n;
    p.clear_counter = (uint8_t)n;
}

static void shifter_pulse(shifter_params &p, int32_t x, int32_t y)
{
    p.pulse_x = x;
    p.pulse_y = y;
}

static void shifter_keys(shifter_params &p, uint8_t key)
{
    switch (key) {
    case '0': shifter_set_clear(p, 0); break;
    case 'I': p.clear_now = 1; break;
    case 'Q': p.shift_x--; break;
    case 'W': p.shift_x++; break;
    case 'A': p.shift_y--; break;
    case 'Z': p.shift_y++; break;
    case 'E': p.step_x -= 0.25f; break;
    case 'R': p.step_x += 0.25f; break;
    case 'D': p.step_y -= 0.25f; break;
    case 'C': p.step_y += 0.25f; break;
    case 'O': p.pos_x = p.step_x = 0, p.shift_x = 0; break;
    case 'P': p.pos_y = p.step_y = 0, p.shift_y = 0; break;
    case 'T': shifter_pulse(p, -1, -1); break;
    case 'Y': shifter_pulse(p, 0, -1); break;
    case 'U': shifter_pulse(p, 1, -1); break;
    case 'G': shifter_pulse(p, -1, 0); break;
    case 'J': shifter_pulse(p, 1, 0); break;
    case 'B': shifter_pulse(p, -1, 1); break;
    case 'N': shifter_pulse(p, 0, 1); break;
    case 'M': shifter_pulse(p, 1, 1); break;
    default:
        if (key >= '3' && key <= '9')
            shifter_set_clear(p, key - '0');
        break;
    }
}

static void shifter_ctrl_keys(shifter_params &p, uint8_t key)
{
    if (key >= '0' && key <= '9')
        p.fade_satur = key - '0';
    else if (key == 'Z')
        p.twirl ^= 1;
    else if (key == 'K')
        p.twirl_hold ^= 1;
    else if (key == 'X')
        p.shift ^= 1;
    else if (key == 'C')
        p.fire ^= 1;
}

// The value of a touch-pad controller when its row is mapped and it moved
// in this event.
static bool shifter_touchpad_value(const input_event &ev, const char *name, int32_t &value)
{
    for (const midi_name *row = midi_names; row->name; row++)
        if (strcmp(row->name, name) == 0) {
            if (!ev.controller_changed[row->controller])
                return false;
            value = ev.controller_value[row->controller];
            return true;
        }
    return false;
}

static void shifter_midi(source_ctx *ctx, shifter_params &p, const input_event &ev)
{
    int32_t factor = ev.lctrl ? 4 : 1, step = 0;
    if (picture_source_encoder(ctx, 0, step))
        p.shift_x += step * factor;
    if (picture_source_encoder(ctx, 1, step))
        p.shift_y -= step * factor;
    if (picture_source_encoder(ctx, 2, step))
        p.fade_speed = std::clamp(p.fade_speed + step * factor, 0, 127);
    if (!midi_touchpad_active || midi_touchpad_channel != ctx->slot)
        return;
    if (int32_t v; shifter_touchpad_value(ev, "midi_touchpad_x", v))
        p.shift_x = v <= 61 ? v - 61 : v <= 64 ? 0 : v - 65;
    if (int32_t v; shifter_touchpad_value(ev, "midi_touchpad_y", v))
        p.shift_y = 63 - v;
}

static void shifter_mouse(shifter_params &p, const input_event &ev)
{
    if (!ev.button2) {
        shifter_dragging = 0;
        return;
    }
    if (!shifter_dragging) {
        shifter_dragging = 1;
        p.drag_last_x = ev.x;
        p.drag_last_y = ev.y;
        p.pos_x = p.pos_y = 0;
    }
    p.pos_x += (float)((ev.x - p.drag_last_x) / 8);
    p.pos_y -= (float)((ev.y - p.drag_last_y) / 8);
    p.drag_last_x = ev.x;
    p.drag_last_y = ev.y;
}

static void shifter_input(source_ctx *ctx)
{
    shifter_params &p = *static_cast<shifter_params *>(ctx->params);
    const input_event *ev = ctx->input;
    if (!ev)
        return;
    if (uint8_t key = picture_source_key(ctx))
        shifter_keys(p, key);
    else if (ev->type == input_key_down && ev->lctrl)
        shifter_ctrl_keys(p, ev->key);
    else if (ev->type == input_midi_controller)
        shifter_midi(ctx, p, *ev);
    else if (ev->type == input_mouse_event)
        shifter_mouse(p, *ev);
}

static void shifter_load_line(source_ctx *ctx)
{
    shifter_params &p = *static_cast<shifter_params *>(ctx->params);
    picture_source_line line = picture_source_split(ctx);
    static const struct {
        const char *name;
        size_t offset;
    } floats[] = {
        {"pos_x", offsetof(shifter_params, pos_x)},   {"pos_y", offsetof(shifter_params, pos_y)},
        {"step_x", offsetof(shifter_params, step_x)}, {"step_y", offsetof(shifter_params, step_y)},
        {nullptr, 0},
    }, ints[] = {
        {"shift_x", offsetof(shifter_params, shift_x)},       {"shift_y", offsetof(shifter_params, shift_y)},
        {"pulse_x", offsetof(shifter_params, pulse_x)},       {"pulse_y", offsetof(shifter_params, pulse_y)},
        {"fade_speed", offsetof(shifter_params, fade_speed)}, {"fade_satur", offsetof(shifter_params, fade_satur)},
        {"clear_count", offsetof(shifter_params, clear_count)}, {nullptr, 0},
    }, flags[] = {
        {"wrap", offsetof(shifter_params, wrap)},   {"hold", offsetof(shifter_params, hold)},
        {"twirl", offsetof(shifter_params, twirl)}, {"twirl_hold", offsetof(shifter_params, twirl_hold)},
        {"shift", offsetof(shifter_params, shift)}, {"fire", offsetof(shifter_params, fire)},
        {nullptr, 0},
    };
    auto *base = reinterpret_cast<uint8_t *>(&p);
    for (auto *row = floats; row->name; row++)
        if (line.name == row->name)
            *reinterpret_cast<float *>(base + row->offset) = picture_source_float(line.value);
    for (auto *row = ints; row->name; row++)
        if (line.name == row->name)
            *reinterpret_cast<int32_t *>(base + row->offset) = picture_source_int(line.value, INT32_MIN, INT32_MAX);
    for (auto *row = flags; row->name; row++)
        if (line.name == row->name)
            base[row->offset] = 1;
}

static void shifter_save(source_ctx *ctx)
{
    const shifter_params &p = *static_cast<const shifter_params *>(ctx->params);
    picture_source_write(ctx, "pos_x,%f", p.pos_x);
    picture_source_write(ctx, "pos_y,%f", p.pos_y);
    picture_source_write(ctx, "shift_x,%d", p.shift_x);
    picture_source_write(ctx, "shift_y,%d", p.shift_y);
    picture_source_write(ctx, "step_x,%f", p.step_x);
    picture_source_write(ctx, "step_y,%f", p.step_y);
    picture_source_write(ctx, "pulse_x,%d", p.pulse_x);
    picture_source_write(ctx, "pulse_y,%d", p.pulse_y);
    picture_source_write(ctx, "fade_speed,%d", p.fade_speed);
    picture_source_write(ctx, "fade_satur,%d", p.fade_satur);
    if (p.wrap)
        picture_source_write(ctx, "wrap");
    if (p.hold)
        picture_source_write(ctx, "hold");
    if (p.clear_count != 0)
        picture_source_write(ctx, "clear_count,%d", p.clear_count);
    const std::pair<const char *, uint8_t> flags[] = {
        {"twirl", p.twirl}, {"twirl_hold", p.twirl_hold}, {"shift", p.shift}, {"fire", p.fire}};
    for (const auto &[name, on] : flags)
        if (on)
            picture_source_write(ctx, "%s", name);
}

void shifter_handler(uint8_t code, source_ctx *ctx)
{
    // The panels edit the default block, so they need no channel.
    if (code == msg_build_panels) {
        source_panel_answer(ctx, shifter_panels, shifter_panel);
    } else if (code == msg_free) {
        shifter_free_panels();
    }
    switch (ctx->params || code == msg_reset || code == msg_load || code == msg_free ? code : 0xFF) {
    case msg_load: shifter_load(); break;
    case msg_free: shifter_free(); break;
    case msg_reset: shifter_defaults(); break;
    case msg_tick: shifter_tick(*static_cast<shifter_params *>(ctx->params)); break;
    case msg_input: shifter_input(ctx); break;
    case msg_render: shifter_paint(ctx); break;
    case msg_save: shifter_save(ctx); break;
    case msg_load_line: shifter_load_line(ctx); break;
    default: break;
    }
    source_answer(ctx, &shifter_default_block, sizeof shifter_default_block);
}
