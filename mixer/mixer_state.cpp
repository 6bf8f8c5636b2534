// The mixer's static records (see mixer.h for their threads), its start-up
// and its reset to defaults.
#include "mixer/mixer.h"

#include "core/config.h"
#include "core/core_state.h"
#include "core/log.h"
#include "gfxlib/gfx_load.h"
#include "gfxlib/gfx_picture.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

void *out_frame;
void *mix_frame;
void *slot_work_a[5];
void *slot_work_b[5];
render_history_record render_history;
mixer_state_record mixer_state;
uint8_t mixer_clamp_table[512];
uint8_t mixer_gray_table[768];
picture mixer_motion_mask;
char mixer_fkey_sources[10][64];
char mixer_ctrl_fkey_sources[10][64];

mixer_channel mixer_channels[mixer_channel_rows] = {
    {"down", "s1", -1, "", 0, nullptr, 0, 0, 0, 100, 0},
    {"up", "s2", -1, "", 0, nullptr, 0, 0, 0, 100, 0},
    {"right", "s3", -1, "", 0, nullptr, 0, 0, 0, 100, 0},
    {"master", "mst", -1, "", 0, nullptr, 0, 0, 0, 100, 0},
    {"tool", "tl", -1, "", 0, nullptr, 0, 0, 0, 100, 0},
    {"tool2", "tl", -1, "", 0, nullptr, 0, 0, 0, 100, 0},
    {"", "", -1, "", 0, nullptr, 0, 0, 0, 100, 0},
};

// The sources bound to f1..f10 and cf1..cf10 by the configuration; an
// unbound key keeps "", which names no source.
static void mixer_fkey_sources_load()
{
    char key[8];
    for (int k = 0; k < 10; k++) {
        snprintf(key, sizeof key, "f%d", k + 1);
        snprintf(mixer_fkey_sources[k], sizeof mixer_fkey_sources[k], "%s", config_value(key));
        snprintf(key, sizeof key, "cf%d", k + 1);
        snprintf(mixer_ctrl_fkey_sources[k], sizeof mixer_ctrl_fkey_sources[k], "%s", config_value(key));
    }
}

void mixer_init()
{
    engine_log("> mixer < init");
    gfx_picture_release(&mixer_motion_mask);
    gfx_picture_load(mixer_motion_mask_name, &mixer_motion_mask, x_res, y_res);
    size_t pixels = (size_t)x_res * (size_t)y_res;
    // The master blur exchanges its accumulation with mix_frame and the
    // scratch frame, so it is at least as large as they are (a row taller
    // than wide: the rotating stages read past the frame).
    frame_pool_take(&frame_pool[pool_master_blur], frame_square_bytes());
    frame_pool_take(&frame_pool[pool_time_distort], pixels * 68);
    frame_pool_take(&frame_pool[pool_time_distort_map], pixels);
    for (int i = 0; i < 512; i++)
        mixer_clamp_table[i] = (uint8_t)std::min(i, 255);
    for (int k = 0; k < 256; k++)
        mixer_gray_table[3 * k] = mixer_gray_table[3 * k + 1] = mixer_gray_table[3 * k + 2] = (uint8_t)k;
    mixer_fkey_sources_load();
    fx_scene_fade_setup();
    mixer_alloc_overlay_buffers();
}

// Without the key 60 rows; a value of 1 or more is kept to half the frame,
// anything below gives 1.
static int32_t mixer_scanline_height(const char *key)
{
    if (!config_has(key))
        return 60;
    int32_t v = config_int(key);
    return v >= 1 ? std::min(v, y_res / 2) : 1;
}

static void mixer_name_copy(char (&to)[30], const char *name)
{
    snprintf(to, sizeof to, "%s", name);
}

void mixer_reset()
{
    mixer_state_record &m = mixer_state;
    memset(&m, 0, sizeof m);
    m.brightness = 64;
    m.master_levels = 255;
    m.midi_note = 255;
    m.gen_level = 127;
    for (mixer_fader_state &f : m.fader) {
        f.rotate_add = 32;
        f.rotate_dir = 1;
        f.outline_fade_dir = 1;
        mixer_name_copy(f.mode_name, "cross");
        for (char(&entry)[30] : f.seq)
            mixer_name_copy(entry, "cross");
    }
    for (lfo_gen &g : m.fader_gen)
        lfo_gen_reset(&g);
    lfo_gen_reset(&m.gen);
    lfo_gen_reset(&m.mouse_gen);
    for (lfo_gen &g : m.fader_gen)
        g.on = 1;
    mixer_name_copy(m.blur_mode_name, "motion");
    for (char(&entry)[30] : m.blur_seq)
        mixer_name_copy(entry, "motion");
    m.output_scanline_blank = config_has("output_scanline_blank") ? 1 : 0;
    m.scanline_top_hei = mixer_scanline_height("output_scanline_blank_top_hei");
    m.scanline_bottom_hei = mixer_scanline_height("output_scanline_blank_bottom_hei");
}
