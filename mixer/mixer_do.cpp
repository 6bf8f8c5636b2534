// The frame mix: once per turn the channel frames become the output frame.
// Besides the normal mix through the three faders and the master effects,
// the test card, the maker-named 3D effect or a channel on direct output
// may take the whole frame.
//
// Threads: engine thread, after the render workers handed their channels
// back. The effect and history state here is engine-thread state.
#include "mixer/mixer.h"

#include "core/core_state.h"
#include "core/engine_settings.h"
#include "core/gpu_pass.h"
#include "core/input_event.h"
#include "core/log.h"
#include "core/source.h"
#include "mixer/faders/fader_modes.h"
#include "mixer/mixer_ctx.h"
#include "mixer/mixer_do.h"
#include "mixer/effects/mixer_effects.h"
#include "show/midi.h"
#include "show/records.h"
#include "sources/generative/generative_sources.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

static void mixer_gpu_hook(int32_t point, void *frame)
{
    if (engine_settings.glgpu && frame && gpu_pass_mix_point() == point)
        gpu_pass_run(frame);
}

static void mixer_quenda(int32_t ms)
{
    source_ctx ctx;
    ctx.step = (uint8_t)ms;
    ctx.slot = 0;
    ctx.frame = &out_frame;
    quenda_tick(&ctx);
    ctx.params = &quenda_state;
    quenda_paint(&ctx);
}

const mixer_effect_calls mixer_effects_default = {
    fx_scene_fade_snapshot, fx_overlay_snapshots, mixer_monoscope, mixer_fader_map_invert,
    mixer_blur_step,        mixer_do_colorize,    time_distort_step, fx_scene_fade_step,
    fx_overlay_step,        mixer_gpu_hook,       mixer_quenda,
};
mixer_effect_calls mixer_effects = mixer_effects_default;

// The rotate position moves by the fader's rotate speed and its generator
// and wraps by 255 (not 256). A direction of 0 stands still: the speed is
// divided by it.
void mixer_fader_rotate_step(mixer_fader_state &f, int32_t ms)
{
    if (f.rotate && f.rotate_dir != 0)
        f.rotate_posf += (float)f.rotate_add * (float)ms / 256.0f / (float)f.rotate_dir;
    if (f.rotate_gen)
        f.rotate_posf += (float)mixer_state.gen.out_x * (float)ms / 256.0f;
    float p = f.rotate_posf;
    if (!std::isfinite(p))
        p = 0;
    if (p < 0 || p > 255) {
        p = std::fmod(p, 255.0f);
        if (p < 0)
            p += 255.0f;
    }
    f.rotate_posf = p;
    f.rotate_pos = (uint8_t)(int32_t)p;
}

// The sequence entry of this frame, then the step to the next one. A
// delay above 127 steps backwards, so the position wraps at both ends.
static int32_t mixer_sequence_step(float &pos, float step)
{
    int32_t i = std::clamp((int32_t)pos, 0, 7);
    pos += step;
    if (!(pos >= 0 && pos < 8))
        pos = std::isfinite(pos) ? pos - 8.0f * std::floor(pos / 8.0f) : 0.0f;
    return i;
}

static void mixer_outline_colour(mixer_fader_state &f, int32_t value)
{
    int32_t rgb[3] = {f.outline_r, f.outline_g, f.outline_b};
    int32_t v = f.outline_fade_dir > 1 ? 255 - value : value;
    for (int c = 0; c < 3; c++)
        f.outline_color[c] = (uint8_t)(f.outline_fade == 0 ? rgb[c] : rgb[c] * v / 255);
}

// The fader 1 fields the modes read, saved while fader 2 or 3 lends its own.
struct mixer_fader_lent {
    int32_t mix, map, outline, outline_fade, outline_fade_dir, rotate, rotate_pos, rotate_add, key_level;
    int32_t map_3rd;
};

static mixer_fader_lent mixer_fader_fields(const mixer_fader_state &f, int32_t map_3rd)
{
    return {f.mix,    f.map,        f.outline,    f.outline_fade, f.outline_fade_dir,
            f.rotate, f.rotate_pos, f.rotate_add, f.key_level,    map_3rd};
}

static void mixer_fader_fields_set(mixer_fader_state &f, const mixer_fader_lent &v)
{
    f.mix = v.mix;
    f.map = v.map;
    f.outline = v.outline;
    f.outline_fade = v.outline_fade;
    f.outline_fade_dir = v.outline_fade_dir;
    f.rotate = v.rotate;
    f.rotate_pos = v.rotate_pos;
    f.rotate_add = v.rotate_add;
    f.key_level = v.key_level;
    mixer_state.fader_map_3rd = v.map_3rd;
}

// Fader n (0 fader 1, 1 fader 2, 2 the master fader) with its mode of this
// frame; *result is the frame the GPU hook then works on.
static void mixer_run_fader(int n, const mixer_frame_choice &choice, mixer_input_hook left,
                            mixer_input_hook right, int32_t target, void **result)
{
    mixer_state_record &m = mixer_state;
    frame_pool[pool_fader_left] = reinterpret_cast<void *>(left);
    frame_pool[pool_fader_right] = reinterpret_cast<void *>(right);
    mixer_fader_state &f1 = m.fader[0];
    mixer_fader_lent saved = mixer_fader_fields(f1, m.fader_map_3rd);
    if (n > 0) {
        mixer_fader_fields_set(f1, mixer_fader_fields(m.fader[n], 0));
        memcpy(f1.outline_color, m.fader[n].outline_color, sizeof f1.outline_color);
    }
    if (const fader_mode *mode = fader_mode_find(choice.mode[n])) {
        fader_ctx ctx;
        ctx.value = m.cross_fade_eff[n];
        snprintf(ctx.param, sizeof ctx.param, "%s", choice.param[n]);
        ctx.kind = n == 2 ? 2 : 1;
        records_fill_input_event(input_current, target);
        mode->handler(fader_msg_render, &ctx);
    }
    mixer_effects.gpu(n + 1, *result);
    if (n > 0)
        mixer_fader_fields_set(f1, saved);
}

// Renders channel `channel` into pool slot `slot` for a GUI preview,
// once per turn.
static void mixer_preview_channel(int32_t channel, int32_t slot)
{
    if (channel_rendered[channel])
        return;
    if (render_workers_count() > 0) {
        mixer_render_channel(channel, &frame_pool[slot]);
    } else {
        std::swap(mix_frame, frame_pool[slot]);
        mixer_render_channel(channel, nullptr);
        std::swap(mix_frame, frame_pool[slot]);
    }
    channel_rendered[channel] = 1;
}

static void mixer_gui_previews(uint8_t page)
{
    if (page == 6)
        frame_copy(frame_pool[pool_fade_work], mix_frame);
    if (page == 1 || page == 7)
        mixer_preview_channel(0, 44);
    if (page == 2 || page == 7)
        mixer_preview_channel(1, 45);
    if (page == 3 || page == 7)
        mixer_preview_channel(2, 46);
    if (page == 4)
        mixer_preview_channel(3, 47);
}

// The master set over the whole mix when channel 3 does not run it; it
// never chains here.
static void mixer_master_posteffects()
{
    mixer_call call;
    call.ctx.frame = &mix_frame;
    call.ctx.next_set = -1;
    mixer_channels[3].pe_status = mixer_posteffects_send(msg_render, 3, call);
}

static void mixer_master_blur(const mixer_frame_choice &choice)
{
    mixer_state_record &m = mixer_state;
    int32_t strength = m.blur + (m.blur_gen ? m.gen.out_x : 0);
    strength = std::clamp(strength, 0, 127);
    bool blurred = mixer_effects.blur(strength, choice.blur_mode);
    mixer_effects.colorize();
    // The blur left its result in slot 43 for colorize; the next frame's
    // blur accumulates on top of it.
    if (blurred)
        std::swap(mix_frame, frame_pool[pool_master_blur]);
}

void mixer_choose_modes(mixer_frame_choice &choice)
{
    mixer_state_record &m = mixer_state;
    for (int n = 0; n < 3; n++) {
        mixer_fader_state &f = m.fader[n];
        if (f.seq_play) {
            int32_t i = mixer_sequence_step(f.seq_pos, 1.0f - (float)f.seq_delay / 127.0f);
            choice.mode[n] = f.seq[i];
            choice.param[n] = f.seq_param[i];
        } else {
            choice.mode[n] = f.mode_name;
            choice.param[n] = f.param;
        }
    }
    if (m.blur_seq_play)
        choice.blur_mode = m.blur_seq[mixer_sequence_step(m.blur_seq_pos, 1.0f)];
    else
        choice.blur_mode = m.blur_mode_name;
}

// The first channel switched to direct output, -1 none.
static int32_t mixer_direct_channel()
{
    for (int32_t k = 0; k < 4; k++)
        if (mixer_channels[k].direct_out)
            return k;
    return -1;
}

// A frame the pixel kernels cannot cover is refused once, with a line,
// and the output stays black rather than a loop running off a buffer.
static bool mixer_frame_size_refused()
{
    static int32_t refused_x = -1, refused_y = -1;
    if (fader_frame_size_ok(x_res, y_res))
        return false;
    if (refused_x != x_res || refused_y != y_res) {
        engine_log("! mixer: frame size %dx%d refused, the mix needs an even width and a pixel count "
                   "divisible by 8",
                   x_res, y_res);
        refused_x = x_res;
        refused_y = y_res;
    }
    if (out_frame)
        memset(out_frame, 0, frame_bytes());
    return true;
}

static void mixer_faders(const mixer_frame_choice &choice)
{
    mixer_state_record &m = mixer_state;
    uint8_t page = engine_settings.gui_page;
    if (m.cross_fade_eff[1] != 255 || page == 5)
        mixer_run_fader(0, choice, mixer_input_src1, mixer_input_src2, 1, &mix_frame);
    if (page == 5)
        frame_copy(frame_pool[pool_fade_work], mix_frame);
    if (m.cross_fade_eff[1] != 0 && m.cross_fade_eff[2] != 255) {
        // Fader 2's left hook takes fader 1's result back from slot 44. No
        // mode runs for a name that is none (an empty sequence entry) and
        // no hook takes it back: the chain goes on from fader 1's result,
        // not from whatever slot 44 holds.
        if (m.cross_fade_eff[1] != 255 && fader_mode_find(choice.mode[1]))
            std::swap(mix_frame, frame_pool[pool_channel0]);
        mixer_run_fader(1, choice, mixer_input_mix1, mixer_input_src3, 2, &mix_frame);
    }
    mixer_gui_previews(page);
    if (m.cross_fade_eff[2] != 0 && !engine_settings.master_last)
        mixer_run_fader(2, choice, mixer_input_mix, mixer_input_src4, 0, &mix_frame);
}

void mixer_do(int32_t ms)
{
    mixer_state_record &m = mixer_state;
    if (mixer_frame_size_refused())
        return;
    mixer_effects.scene_fade_snapshot();
    mixer_effects.overlay_snapshots();
    int32_t mouse_x = input_current.x, mouse_y = input_current.y;

    if (midi_monoscope) {
        std::swap(out_frame, mix_frame);
        mixer_effects.monoscope();
        std::swap(out_frame, mix_frame);
        return;
    }
    if (quenda_on) {
        mixer_effects.quenda(ms);
        return;
    }
    int32_t direct = mixer_direct_channel();
    if (direct >= 0) {
        std::swap(out_frame, mix_frame);
        mixer_render_channel(direct, nullptr);
        std::swap(out_frame, mix_frame);
        mixer_output_stage();
        return;
    }

    for (int n = 0; n < 3; n++)
        mixer_fader_rotate_step(m.fader[n], ms);
    for (int n = 0; n < 3; n++)
        if (m.fader[n].invert) {
            mixer_effects.fader_map_invert(m.fader[n].map);
            m.fader[n].invert = 0;
        }
    mixer_frame_choice choice;
    mixer_choose_modes(choice);
    for (int n = 0; n < 3; n++)
        mixer_outline_colour(m.fader[n], m.cross_fade_eff[n]);

    mixer_faders(choice);
    mixer_history_store(0, mix_frame);
    if (!engine_settings.master_with_fx)
        mixer_master_posteffects();
    mixer_effect_rows(ms);
    mixer_master_blur(choice);
    mixer_effects.time_distort();
    input_current.x = mouse_x;
    input_current.y = mouse_y;
    mixer_history_store(1, out_frame);
    if (m.cross_fade_eff[2] != 0 && engine_settings.master_last)
        mixer_run_fader(2, choice, mixer_input_out, mixer_input_src4, 6, &out_frame);
    mixer_effects.gpu(0, out_frame);
    mixer_history_turn_end();
    mixer_effects.scene_fade();
    mixer_effects.overlays();
    mixer_output_stage();
}
