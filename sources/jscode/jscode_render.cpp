// The jscode source's turn: the state prefix, the channel's run text on its
// instance, and the keys, pointer and encoders that steer it.
#include "sources/jscode/jscode.h"
#include "sources/jscode/jscode_editor.h"

#include "core/core_state.h"
#include "core/engine_clock.h"
#include "core/frame_pool.h"
#include "core/input_event.h"
#include "core/log.h"
#include "core/source.h"
#include "posteffects/posteffects.h"
#include "show/audio.h"
#include "sources/picture/picture_source.h"

#include <algorithm>
#include <cstdio>

// The state prefix of channel n's turn: the frame's variables, 128 fft
// values and the eight generators, as one text of assignments.
static std::string jscode_state_prefix(const jscode_params &p, int n)
{
    std::string text;
    text.reserve(8192);
    char line[640];
    // Creates the fft array, so this line has to come before the fft[k] assignments. Sliders are
    // scaled from 0..1024 to 0..1, and the time goes from milliseconds to seconds.
    std::snprintf(line, sizeof line,
                  "x_res=%d; y_res=%d; src1=10; src2=11; src3=12; src4=13; time=%f; frames=%d;mouse_x=%d; "
                  "mouse_y=%d; mouse_in = %d; init=%d; fft = new Array(); slider1=%f; slider2=%f; slider3=%f; "
                  "btn1=%d; btn2=%d; btn3=%d;val1=%d;val2=%d;PI=3.1415926;\n",
                  x_res, y_res, (double)((float)engine_time / 1000.0f), p.frames, p.mouse_x, p.mouse_y, p.mouse_in,
                  p.init, (double)(p.slider1 / 1024.0f), (double)(p.slider2 / 1024.0f), (double)(p.slider3 / 1024.0f),
                  p.button1, p.button2, p.button3, p.value1, p.value2);
    text += line;
    // Scales the panel's 0..127 to bins 0..512: 64 becomes 258 and 127 becomes 512.
    int32_t a = std::clamp(p.fft_start, 0, 127) * 512 / 127;
    int32_t e = std::clamp(p.fft_end, 0, 127) * 512 / 127;
    // A start after the end selects the whole spectrum.
    if (a > e)
        a = 0, e = 512;
    float top = 0.0f;
    for (int k = 0; k < 128; k++) {
        // Spreads 128 readings over a to e, both included, so bin 512 can be read. A narrow range
        // repeats bins: with a = 40 and e = 80, k = 0 to 3 all read bin 40.
        float v = jscode_smooth_spectrum[n][a + (k * (e - a)) / 127];
        top = std::max(top, v);
        std::snprintf(line, sizeof line, "fft[%d]=%f; ", k, (double)v);
        text += line;
    }
    std::snprintf(line, sizeof line, "fft_num=%d; fft_max=%f; ", 128, (double)top);
    text += line;
    posteffect_set *set = posteffects_set_of(n);
    for (int k = 1; k <= 8; k++) {
        // Without a posteffect set the eight variables still exist, as 0.
        std::snprintf(line, sizeof line, "gen%d=%d; ", k, set ? set->gen[k - 1].out_x : 0);
        text += line;
    }
    return text;
}

// Overwrites the pointer with recorded samples, so it must run before the prefix is built from
// that pointer.
static void jscode_mouse_replay(jscode_params &p, int n)
{
    if (!p.mouse_replay || p.mouse_samples <= 0)
        return;
    // The panel can set the count by hand, so it is capped to the recording's size.
    int32_t count = std::min(p.mouse_samples, jscode_mouse_samples_max);
    const jscode_mouse_sample *rec = jscode_mouse_recording[n];
    if (!p.replay_realtime) {
        // One sample per turn whatever its recorded time; with three samples the index goes 0, 1,
        // 2, 0.
        int32_t i = std::clamp(p.replay_index, 0, count - 1);
        p.mouse_x = rec[i].x, p.mouse_y = rec[i].y, p.mouse_in = 1;
        p.replay_index = (i + 1) % count;
        return;
    }
    // Uses up every sample already due, and the latest wins: with times 0, 40 and 90 and 50 ms
    // gone, the pointer ends on the second sample and the index on 2.
    while (p.replay_index >= 0 && p.replay_index < count && engine_time - p.replay_start > rec[p.replay_index].time) {
        p.mouse_x = rec[p.replay_index].x, p.mouse_y = rec[p.replay_index].y, p.mouse_in = 1;
        p.replay_index++;
    }
    if (p.replay_index >= count || p.replay_index < 0) {
        p.replay_index = 0;
        // The new start lies replay_tail ahead, which repeats the pause between the last sample
        // and the end of the recording before the next round.
        p.replay_start = engine_time + p.replay_tail;
    }
}

// Running average: at fft_blur 512 each turn keeps half the old value and adds half the new.
// Because the input is weighted by 1 - b, a steady level settles at level times fft_mul for the
// spectrum and at the level itself for the wave, whatever the blur.
static void jscode_smooth(const jscode_params &p, int n)
{
    float b = std::clamp(p.fft_blur, 0, 1024) / 1024.0f;
    float gain = (float)p.fft_mul * (1.0f - b);
    float keep_wave = 1.0f - b;
    float *spec = jscode_smooth_spectrum[n];
    float *wave = jscode_smooth_wave[n];
    for (int i = 0; i < jscode_buffer_len; i++) {
        spec[i] = spec[i] * b + audio_spectrum[i] * gain;
        wave[i] = wave[i] * b + audio_wave[i] * keep_wave;
    }
}

void jscode_render(source_ctx *ctx)
{
    int n = ctx->slot;
    if (n >= jscode_channel_count || !jscode_ready)
        return;
    jscode_params &p = *static_cast<jscode_params *>(ctx->params);
    uint32_t *frame = picture_source_frame(ctx);
    jscode_pen &pen = jscode_pens[n];
    if (p.init) {
        jscode_alpha[n] = 255;
        std::fill(std::begin(pen.source_used), std::end(pen.source_used), 0);
        pen.fill_source = -1;
    }
    // Read before this turn's script runs, so the flags come from earlier turns. The channel's own
    // number is left out.
    for (int s = 0; s < 4; s++)
        if (s != n && pen.source_used[s])
            mixer_input_used[n][s] = 1;
    frame_clear(frame);
    // The block stores blue first and the pen red first, hence the 2 - c. Drawing starts each turn
    // in the first colour.
    for (int c = 0; c < 3; c++) {
        pen.colour[c] = pen.col1[c] = (uint8_t)p.col1[2 - c];
        pen.col2[c] = (uint8_t)p.col2[2 - c];
    }
    // Both steps feed the prefix: the replay sets the pointer and the smoothing sets the fft
    // values.
    jscode_mouse_replay(p, n);
    jscode_smooth(p, n);
    // A failing prefix is dropped: the script still runs on what was set.
    jscode_run_guarded(n, jscode_state_prefix(p, n), true);
    // Both flags last one turn. They are cleared after the prefix has passed them on, so the
    // script sees each once.
    p.init = 0;
    p.mouse_in = 0;
    // The grid follows the slot; the running script does not: the grid is
    // what Ctrl+R runs. A slot text holds 1,999 characters, so a full grid
    // written back is cut to fit.
    if (p.slot != p.shown_slot) {
        // A negative shown_slot means the grid holds no slot yet. Otherwise the old slot takes its
        // edits before the grid is overwritten.
        if (p.shown_slot >= 0)
            jscode_slot_set_text(p.shown_slot, jscode_editor_text(n));
        jscode_editor_set_text(n, jscode_slot_text(p.slot).c_str());
        p.shown_slot = p.slot;
    }
    // Cleared each turn, so a message stays only while the script keeps failing.
    p.error_text[0] = 0;
    // Set before the run, so the instance works on this turn's frame and not the last one's.
    jscode_instances[n] = frame;
    std::string error = jscode_run_guarded(n, jscode_run_text[n], false, jscode_slot_label(p.slot));
    if (!error.empty()) {
        jscode_copy_message(p.error_text, error);
        // Passed through "%s" because the message may contain percent signs.
        engine_log("%s", p.error_text);
    }
    if (p.overlay_through_fx)
        jscode_draw_overlay(p, frame, n);
}

// Ctrl+C: the editor opens on the current slot and takes the typed keys, or
// closes and writes its text back into the slot.
static void jscode_toggle_editor(jscode_params &p, int n)
{
    // Flipped first, so the branches below test the new state.
    p.code_edit ^= 1;
    if (p.code_edit) {
        jscode_editor_set_text(n, jscode_slot_text(p.slot).c_str());
        jscode_editor_hook_install(n);
    } else {
        jscode_slot_set_text(p.slot, jscode_editor_text(n));
        jscode_editor_hook_remove(n);
    }
}

// Ctrl key commands of the key-down records.
static void jscode_key(jscode_params &p, int n, uint8_t key)
{
    switch (key) {
    case '1': p.button1 ^= 1; break;
    case '2': p.button2 ^= 1; break;
    case '3': p.button3 ^= 1; break;
    // Only the count is dropped; the next recording overwrites the samples from index 0.
    case 'L': p.mouse_samples = 0; break;
    // Changes the number only. The next render turn sees that it differs from shown_slot and swaps
    // the grid's text.
    case 'M': p.slot = (p.slot + 1) % jscode_slot_count; break;
    case 'N': p.slot = p.slot - 1 < 0 ? jscode_slot_count - 1 : p.slot - 1; break;
    case 'A': jscode_editor_cursor_move(n, -1, 0); break;
    case 'D': jscode_editor_cursor_move(n, 1, 0); break;
    case 'W': jscode_editor_cursor_move(n, 0, -1); break;
    case 'S': jscode_editor_cursor_move(n, 0, 1); break;
    case 'C': jscode_toggle_editor(p, n); break;
    case 'I': jscode_editor_toggle_overwrite(n); break;
    case 'Y': jscode_editor_delete_row(n); break;
    case 'R':
        // Takes a copy, so later typing doesn't reach the running script until the next Ctrl+R.
        // With init set, the next turn's prefix tells the script init=1.
        jscode_run_text[n] = jscode_editor_text(n).substr(0, jscode_run_text_bytes - 1);
        jscode_pen_reset(n);
        p.init = 1;
        break;
    case 'X':
        p.mouse_replay ^= 1;
        if (p.mouse_replay)
            p.replay_index = 0, p.replay_start = engine_time;
        break;
    case 'Z':
        p.mouse_record ^= 1;
        // Measures the pause after the last sample: started at 1000, last sample at 400 and
        // stopped at 1900 gives a tail of 500.
        if (!p.mouse_record && p.mouse_samples > 0) {
            int32_t last = jscode_mouse_recording[n][std::min(p.mouse_samples, jscode_mouse_samples_max) - 1].time;
            p.replay_tail = engine_time - (p.record_start + last);
        }
        break;
    default: break;
    }
}

void jscode_input(source_ctx *ctx)
{
    int n = ctx->slot;
    const input_event *ev = ctx->input;
    if (n >= jscode_channel_count || !ev)
        return;
    jscode_params &p = *static_cast<jscode_params *>(ctx->params);
    if (ev->type == input_key_down) {
        // Keys without Ctrl end here and change nothing in the block.
        if (ev->ctrl || ev->lctrl || ev->rctrl)
            jscode_key(p, n, ev->key);
        return;
    }
    if (ev->type == input_mouse_event) {
        int t = 3 + n;
        if (t >= input_target_count)
            return;
        // The second button places the text cursor and leaves the script's pointer alone: pixel
        // (40, 60) is column 2, row 2.
        if (ev->target_button2[t]) {
            // The editor's cells are 16 x 28 pixels.
            jscode_editor_cursor_set(n, ev->target_x[t] / jscode_editor_cell_w, ev->target_y[t] / jscode_editor_cell_h);
            return;
        }
        if (!ev->target_button1[t])
            return;
        p.mouse_in = 1;
        p.mouse_x = ev->target_x[t];
        p.mouse_y = ev->target_y[t];
        // The clock starts with the first sample, so its time is 0. A full recording takes no more
        // samples, but the pointer still moves.
        if (p.mouse_record && p.mouse_samples >= 0 && p.mouse_samples < jscode_mouse_samples_max) {
            if (p.mouse_samples == 0)
                p.record_start = engine_time;
            jscode_mouse_recording[n][p.mouse_samples++] = {p.mouse_x, p.mouse_y, engine_time - p.record_start};
        }
        return;
    }
    // "Fine" is the normal step; holding left Ctrl makes it coarser. Left Alt turns the three
    // encoders from the sliders to fft_mul, fft_blur and value1.
    bool fine = !ev->lctrl, alt = ev->lalt;
    for (int k = 0; k < 3; k++) {
        int32_t d = 0;
        if (!picture_source_encoder(ctx, k, d))
            continue;
        if (!alt) {
            int32_t *s[] = {&p.slider1, &p.slider2, &p.slider3};
            *s[k] = std::clamp(*s[k] + d * (fine ? 2 : 8), 0, 1024);
        } else if (k == 0) {
            p.fft_mul = std::clamp(p.fft_mul + d * (fine ? 256 : 1024), 1024, 131072);
        } else if (k == 1) {
            p.fft_blur = std::clamp(p.fft_blur + d * (fine ? 4 : 16), 0, 1023);
        } else {
            p.value1 = std::clamp(p.value1 + d * (fine ? 1 : 8), 0, 999);
        }
    }
}

// Runs a slot's script on a frame the caller supplies, without a parameter block: anything the
// script should know has to come in through the prefix.
void jscode_run_stage(int32_t channel, int32_t slot, uint32_t *frame, bool init, const std::string &prefix,
                      std::string *error_out)
{
    if (error_out)
        error_out->clear();
    if (!jscode_ready || channel < 0 || channel >= jscode_channel_count || !frame)
        return;
    // Instances 4 and up belong to the stages, so a stage and the same channel's own script don't
    // share a pen or alpha.
    int b = 4 + channel;
    if (init) {
        jscode_pen_reset(b);
        jscode_alpha[b] = 255;
        jscode_pens[b].colour[0] = jscode_pens[b].colour[1] = jscode_pens[b].colour[2] = 255;
    }
    if (!prefix.empty())
        jscode_run_guarded(b, prefix, true);
    jscode_instances[b] = frame;
    std::string error = jscode_run_guarded(b, jscode_slot_text(slot), false, jscode_slot_label(slot));
    // A caller that asks for the error gets it, empty after a clean run, and nothing is logged
    // here.
    if (error_out) {
        *error_out = error;
        return;
    }
    // One log line per channel and slot until the slot changes or runs clean
    // (each entry belongs to the thread running that channel's set).
    static int32_t logged[jscode_channel_count] = {-1, -1, -1, -1};
    if (error.empty()) {
        logged[channel] = -1;
    } else if (logged[channel] != slot) {
        logged[channel] = slot;
        engine_log("jscode fx error: %s", error.substr(0, 255).c_str());
    }
}
