// mk-3d played by hand: the three key tables (plain, Ctrl for model 1's
// distortion and morph, Ctrl with left Alt for model 2's) and the
// channel's first three MIDI encoders.
//
// Threads: msg_input comes on the engine thread; the render workers may
// read the block while a key changes it, without a lock (every field is
// written whole).
#include "sources/generative/mk3d.h"

#include "core/engine_clock.h"
#include "core/input_event.h"
#include "core/log.h"
#include "core/source.h"

#include <algorithm>

namespace {

enum : int32_t { event_key_down = 2, event_midi_controller = 4 };

// One step through `count` choices: previous wraps from below 0 to the
// last, next from the count to 0. With no choice at all an entry selector
// stays where it is; a texture selector still moves, since the channel
// frames below 0 are always there (next from -2 gives -1).
int32_t step_wrapped(int32_t v, int32_t delta, int32_t count)
{
    v += delta;
    if (delta < 0 && v < 0)
        return count - 1;
    return delta > 0 && v >= count ? 0 : v;
}

void step_entry(int32_t &v, int32_t delta)
{
    if (mk3d_model_count > 0)
        v = step_wrapped(v, delta, mk3d_model_count);
}

void step_texture(int32_t &v, int32_t delta)
{
    v = step_wrapped(v, delta, mk3d_texture_count);
}

void toggle(uint8_t &v)
{
    v = !v;
}

void start_show_effect(uint8_t &on, int32_t &time, int32_t &start)
{
    on = 1;
    time = 1000;
    start = engine_time;
}

bool plain_key(mk3d_params &p, uint8_t key)
{
    switch (key) {
    case 'W': step_entry(p.model, 1); break;
    case 'Q': step_entry(p.model, -1); break;
    case 'S': step_entry(p.model2, 1); break;
    case 'A': step_entry(p.model2, -1); break;
    case 'R': step_texture(p.model_txt, 1); break;
    case 'E': step_texture(p.model_txt, -1); break;
    case 'F': step_texture(p.model2_txt, 1); break;
    case 'D': step_texture(p.model2_txt, -1); break;
    case 'U': toggle(p.model_on); break;
    case 'T': toggle(p.model_tmap); break;
    case 'Y': toggle(p.model_flat); break;
    case 'J': toggle(p.model2_on); break;
    case 'G': toggle(p.model2_tmap); break;
    case 'H': toggle(p.model2_flat); break;
    case 'M': toggle(p.merge_on); break;
    case 'P': start_show_effect(p.show_effect_obj1, p.show_effect_obj1_time, p.show_effect_obj1_start); break;
    case 'L': start_show_effect(p.show_effect_obj2, p.show_effect_obj2_time, p.show_effect_obj2_start); break;
    default: return false;
    }
    return true;
}

// The distortion and morph fields of one model; the Ctrl tables differ
// only in which set they edit (and model 2's has no morph type, level or
// speed keys).
struct distort_fields {
    uint8_t &fft;
    int32_t &level, &type, &style;
    uint8_t &component, &dir, &morph;
    int32_t &morph_start;
    int32_t *morph_type, *morph_level, *morph_speed;     // null for model 2
    bool log_fft;
};

constexpr int32_t distort_levels[10] = {0, 1, 2, 4, 8, 16, 32, 64, 128, 255};

void distort_key(const distort_fields &d, uint8_t key)
{
    if (key >= '0' && key <= '9') {
        d.level = distort_levels[key - '0'];
        return;
    }
    switch (key) {
    case 'D':
        toggle(d.fft);
        if (d.log_fft)
            engine_log("fft distort: %d", d.fft);
        return;
    case 'Q': d.type = 0; return;
    case 'W': d.type = 1; return;
    case 'E': d.type = 2; return;
    case 'R': d.type = 3; return;
    case 'Z': d.style = 0; return;
    case 'X': d.style = 1; return;
    case 'C': d.style = 2; return;
    case 'V': d.style = 3; return;
    case 'A': d.style = 4; return;
    case 'M': d.component ^= 1; return;
    case 'N': d.component ^= 2; return;
    case 'B': d.component ^= 4; return;
    case 'L': d.dir ^= 1; return;
    case 'K': d.dir ^= 2; return;
    case 'J': d.dir ^= 4; return;
    case 'I':
        d.style = 0, d.type = 0, d.component = 7, d.dir = 0;
        return;
    case 'T':
        toggle(d.morph);
        if (d.morph)
            d.morph_start = engine_time;
        return;
    default: break;
    }
    if (!d.morph_type)
        return;
    // The keys that lower stop short of the bottom step; those that raise
    // have no ceiling (a later parameter line clamps again).
    switch (key) {
    case 'Y': *d.morph_type = (*d.morph_type + 1) % 2; break;
    case 'H': *d.morph_level += 10; break;
    case 'G':
        if (*d.morph_level > 10)
            *d.morph_level -= 10;
        break;
    case 'P': *d.morph_speed += 500; break;
    case 'O':
        if (*d.morph_speed > 500)
            *d.morph_speed -= 500;
        break;
    default: break;
    }
}

void key_down(mk3d_params &p, const input_event &in)
{
    if (!in.ctrl) {
        plain_key(p, in.key);
    } else if (!in.lalt) {
        distort_key({p.fft_distort, p.distort_level, p.distort_type, p.distort_style, p.distort_component,
                     p.distort_dir, p.obj_morph, p.obj_morph_start, &p.obj_morph_type, &p.obj_morph_level,
                     &p.obj_morph_speed, true},
                    in.key);
    } else {
        distort_key({p.fft2_distort, p.distort2_level, p.distort2_type, p.distort2_style, p.distort2_component,
                     p.distort2_dir, p.obj2_morph, p.obj2_morph_start, nullptr, nullptr, nullptr, false},
                    in.key);
    }
}

// One row of the encoder table: the three fields, the step's factor (and
// with left Ctrl) and the range each sum is kept in.
struct encoder_row {
    int32_t *fields[3];
    int32_t factor, ctrl_factor;
    int32_t lo[3], hi[3];
};

void encoders(mk3d_params &p, const input_event &in, int32_t channel)
{
    if (in.lalt && in.shift)
        return;
    mk3d_transform &t = p.t1;
    const encoder_row row =
        in.lalt    ? encoder_row{{&p.fft_amp, &p.fft_bands, &p.fft_threshold}, 1, 1, {1, 1, 0}, {256, 1024, 256}}
        : in.shift ? encoder_row{{&t.pos_x, &t.pos_y, &t.pos_z}, 10, 100, {-10000, -10000, -10000}, {10000, 10000, 10000}}
                   : encoder_row{{&t.rot_xadd, &t.rot_yadd, &t.rot_zadd}, 100, 1000,
                                 {-40000, -40000, -40000}, {40000, 40000, 40000}};
    for (int e = 0; e < 3; e++) {
        const int32_t n = 8 * channel + e;
        if (!in.encoder_changed[n])
            continue;
        const int64_t step = (int64_t)in.encoder_step[n] * (in.lctrl ? row.ctrl_factor : row.factor);
        *row.fields[e] = (int32_t)std::clamp<int64_t>(*row.fields[e] + step, row.lo[e], row.hi[e]);
    }
}

}  // namespace

void mk3d_input(source_ctx *ctx)
{
    if (!ctx || !ctx->input || !ctx->params)
        return;
    mk3d_params &p = *static_cast<mk3d_params *>(ctx->params);
    const input_event &in = *ctx->input;
    if (in.type == event_key_down)
        key_down(p, in);
    else if (in.type == event_midi_controller && ctx->slot < mk3d_channel_count)
        encoders(p, in, ctx->slot);
}
