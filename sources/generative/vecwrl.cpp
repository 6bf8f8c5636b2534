// vecwrl: the handler, the defaults, the parameter lines, the keys and the
// view of each tick (the wobbling window or the flight along a camera
// path). The drawing is in vecwrl_paint.cpp, the panel in vecwrl_panel.cpp.
//
// Threads: see vecwrl.h.
#include "sources/generative/generative_sources.h"
#include "sources/generative/vecwrl.h"

#include "core/engine_clock.h"
#include "core/input_event.h"
#include "core/source.h"
#include "show/records.h"
#include "sources/picture/picture_source.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>

// Turns the engine's messages into changes of a channel's block. Keys and parameter lines set
// values; each tick then works out the view from them, the clock and the shared camera paths, and
// msg_render draws from what the last tick stored. While a path is followed, its keyframes
// overwrite v3, the tilt and the depth on every tick.
vecwrl_params vecwrl_default_block;

namespace {

// The numbers a parameter line sets, with the range it is held to; bytes
// keep the low 8 bits of the held number.
struct vecwrl_number {
    const char *name;
    size_t offset;
    uint8_t bytes;
    int32_t minimum, maximum;
};
// The field's name doubles as the name in a parameter line, so renaming a field changes which
// lines are accepted.
#define VN(f, lo, hi) {#f, offsetof(vecwrl_params, f), sizeof(vecwrl_params::f), lo, hi}
const vecwrl_number vecwrl_numbers[] = {
    VN(v1, 0, 100000), VN(v2, 0, 100000), VN(v3, 0, 100000), VN(v4, 1, 100000), VN(v5, 0, 100000),
    VN(v6, 1, 100000), VN(v7, 0, 100000), VN(v8, 1, 100000), VN(v9, 0, 100000), VN(keep_bg, 0, 1),
    VN(levels, 0, 100000), VN(alfa, 0, 100000), VN(col_r, 0, 255), VN(col_g, 0, 255), VN(col_b, 0, 255),
    {nullptr, 0, 0, 0, 0},
};
#undef VN

// The entry's size must match the field, since anything but 1 is written as an int32_t. Clamping
// comes before narrowing: 300 for col_r is stored as 255, not 44.
void set_number(vecwrl_params &p, const vecwrl_number &n, int32_t value)
{
    uint8_t *at = reinterpret_cast<uint8_t *>(&p) + n.offset;
    value = std::clamp(value, n.minimum, n.maximum);
    if (n.bytes == 1)
        *at = (uint8_t)value;
    else
        *reinterpret_cast<int32_t *>(at) = value;
}

// Sine of the engine clock, or 0 for a period that cannot be divided by. The remainder is taken on
// integers, so a large clock loses no precision: with period 20000, a clock of 25000 leaves 5000,
// a quarter turn, and gives 1.
float wave(int32_t period)
{
    if (period <= 0)
        return 0.0f;
    return (float)std::sin(6.283185306 * (double)(engine_time % period) / (double)period);
}

// The path the block follows, or null for the fixed view of v1 to v3: a
// path index past the table, or a path whose keyframes were all left out,
// has nothing to divide by.
const vecwrl_path *followed_path(const vecwrl_params &p)
{
    if (!p.int_on || p.path < 0 || p.path >= vecwrl_paths.count)
        return nullptr;
    const vecwrl_path &path = vecwrl_paths.paths[p.path];
    return path.count > 0 && path.total > 0 ? &path : nullptr;
}

// Casting a float beyond int32_t is undefined, so both ends are held; 2147483520 is the largest
// float below 2 to the 31st. The negated comparison also catches NaN, which becomes 0.
int32_t integer_of(float v)
{
    if (!(v > -2147483520.0f))
        return v != v ? 0 : INT32_MIN;
    return v < 2147483520.0f ? (int32_t)v : INT32_MAX;
}

void vecwrl_input(vecwrl_params &p, const source_ctx *ctx)
{
    const input_event *ev = ctx->input;
    if (!ev || ev->type != 2 || ev->mods != 0)
        return;
    const int32_t n = vecwrl_paths.count;
    switch (ev->key) {
    case 'X':
    case 'Z':
        if (n < 1)
            return;
        // With three paths, X on path 2 gives 0, and Z on path 0 gives -1, which the next check
        // turns into 2. That check also brings Z back from an index past the table, such as 200
        // set by int_act.
        p.path = ev->key == 'X' ? (int32_t)(((int64_t)p.path + 1) % n) : p.path - 1;
        if (p.path < 0 || p.path >= n)
            p.path = n - 1;
        p.path_start = engine_time;
        break;
    case 'C': p.show_cities = !p.show_cities; break;
    case 'S': p.show_seismic = !p.show_seismic; break;
    default: break;
    }
}

void vecwrl_save(const vecwrl_params &p, source_ctx *ctx)
{
    if (!ctx->line_writer)
        return;
    const struct {
        const char *name;
        int32_t value;
    } lines[] = {{"v1", p.v1}, {"v2", p.v2}, {"v3", p.v3}, {"v4", p.v4}, {"v5", p.v5}, {"v6", p.v6},
                 {"v7", p.v7}, {"v8", p.v8}, {"v9", p.v9}, {"alfa", p.alfa}, {"levels", p.levels},
                 {"keep_bg", p.keep_bg}, {"col_r", p.col_r}, {"col_g", p.col_g}, {"col_b", p.col_b},
                 {"show_cities", p.show_cities}, {"show_seismic", p.show_seismic}};
    // The longest line, show_seismic with an eleven-character number, takes 25 bytes with its
    // terminator. The buffer is reused, so a pointer kept by the writer would show later text.
    char text[64];
    for (const auto &l : lines) {
        snprintf(text, sizeof text, "%s,%d", l.name, (int)l.value);
        ctx->line_writer(text);
    }
}

}  // namespace

void vecwrl_defaults(vecwrl_params &p)
{
    p.path_start = engine_time;
    p.path = 0;
    p.show_cities = 1;
    p.show_seismic = 0;
    p.counter = 0;
    p.v1 = 220, p.v2 = 214, p.v3 = 91;
    // The periods have no effect until an amplitude in the next line is raised from 0.
    p.v4 = p.v6 = p.v8 = 20000;
    p.v5 = p.v7 = p.v9 = 0;
    p.tilt_x = p.tilt_y = 0;
    p.depth = 320;
    p.keep_bg = 1;
    p.int_on = 1;
    p.levels = 255;
    p.alfa = 255;
    p.col_r = p.col_g = p.col_b = 255;
    p.col2_r = p.col2_g = 255, p.col2_b = 0;
    p.reserved_bytes[0] = p.reserved_bytes[1] = p.reserved_bytes[2] = 255;
}

void vecwrl_tick(vecwrl_params &p)
{
    float lon = (float)p.v1, lat = (float)p.v2, width = (float)p.v3;
    if (const vecwrl_path *path = followed_path(p)) {
        // A clock behind path_start still lands inside the path.
        int64_t u = ((int64_t)engine_time - p.path_start) % path->total;
        if (u < 0)
            u += path->total;
        // Finds the keyframe whose time span holds u. With durations 1000 and 2000, u = 1500 drops
        // to 500, then to -1500, so j is 1; adding 2000 back gives r = 500 and f = 0.25.
        int32_t j = 0;
        for (; j < path->count; j++) {
            u -= path->keys[j].duration;
            if (u <= 0)
                break;
        }
        j = std::min(j, path->count - 1);
        const vecwrl_keyframe &a = path->keys[j];
        // The last keyframe leads back to the first, so a path is a closed loop; a single keyframe
        // blends with itself and holds still.
        const vecwrl_keyframe &b = path->keys[(j + 1) % path->count];
        const int64_t r = u + a.duration;
        const float f = (float)r / (float)a.duration;
        lon = (float)a.lon + (float)(b.lon - (int64_t)a.lon) * f;
        lat = (float)a.lat + (float)(b.lat - (int64_t)a.lat) * f;
        width = (float)a.width + (float)(b.width - (int64_t)a.width) * f;
        auto step = [&](int32_t from, int32_t to) {
            return (int32_t)(from + ((int64_t)to - from) * r / a.duration);
        };
        p.tilt_x = step(a.tilt_x, b.tilt_x);
        p.tilt_y = step(a.tilt_y, b.tilt_y);
        p.depth = step(a.depth, b.depth);
    }
    // Stored before the wobble is added: v3 is the next tick's starting width in the fixed view,
    // and the wobble would otherwise build up.
    p.v3 = integer_of(width);
    const float W = width + (float)p.v9 * wave(p.v8);
    const float left = ((lon - 360.0f) + (float)p.v5 * wave(p.v4)) - W * 0.5f;
    const float right = left + W * 0.5f;
    const float top = W * 0.25f + ((lat - 180.0f) + (float)p.v7 * wave(p.v6));
    const float bottom = top - (right - left) * 0.5f;
    p.view_left = left, p.view_right = right, p.view_top = top, p.view_bottom = bottom, p.view_width = W;
    // The mask wraps 4095 to 0 and needs vecwrl_record_max to be a power of two.
    p.counter = (p.counter + 1) & (vecwrl_record_max - 1);
}

void vecwrl_load_line(vecwrl_params &p, const char *line)
{
    const std::string name = records_param_name(line);
    const std::string value = records_param_value(line);
    if (name == "int_act") {
        // An index past the table is accepted; followed_path then answers null and the view falls
        // back to v1 to v3.
        p.path = std::clamp(records_number(value.c_str()), 0, 255);
        p.path_start = engine_time;
    } else if (name == "show_cities") {
        p.show_cities = records_flag(value.c_str());
    } else if (name == "show_seismic") {
        p.show_seismic = records_flag(value.c_str());
    } else {
        for (const vecwrl_number *n = vecwrl_numbers; n->name; n++)
            if (name == n->name) {
                set_number(p, *n, records_number(value.c_str()));
                break;
            }
    }
}

void vecwrl_handler(uint8_t code, source_ctx *ctx)
{
    // May be null: messages that need a channel's block are then passed over, while the others
    // still run.
    vecwrl_params *p = static_cast<vecwrl_params *>(ctx->params);
    switch (code) {
    case msg_load:
        vecwrl_load_int();
        vecwrl_load_vvv2();
        vecwrl_load_seismic();
        vecwrl_load_cities();
        vecwrl_load_pictures();
        break;
    case msg_reset: vecwrl_defaults(vecwrl_default_block); break;
    case msg_tick: if (p) vecwrl_tick(*p); break;
    case msg_input: if (p) vecwrl_input(*p, ctx); break;
    case msg_render:
        if (p) {
            if (uint32_t *frame = picture_source_frame(ctx))
                vecwrl_render(*p, frame, ctx->slot);
        }
        break;
    case msg_save: if (p) vecwrl_save(*p, ctx); break;
    case msg_load_line: if (p && ctx->line) vecwrl_load_line(*p, ctx->line); break;
    case msg_build_panels: vecwrl_panel_answer(ctx); break;
    case msg_free: vecwrl_panel_release(); break;
    default: break;
    }
    source_answer(ctx, &vecwrl_default_block, sizeof vecwrl_default_block);
}
