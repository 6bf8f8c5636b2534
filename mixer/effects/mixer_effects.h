// The master effects that mixer_do runs around the faders, each built in
// its own file of the mixer: scene fades and overlays, the monoscope test
// card, fader-map inversion, master blur, colorize and time distortion.
// mixer_do reaches them through mixer_effects so a test can watch the
// order; mixer_effects_default holds the real ones.
//
// Threads: engine thread, inside mixer_do.
#pragma once

#include <cstdint>

// A snapshot of the previous output for a fade about to start.
void fx_scene_fade_snapshot();
// Copies of the previous output for overlays being restarted.
void fx_overlay_snapshots();
// The test card into mix_frame.
void mixer_monoscope();
// Inverts fader map `map` and its thumbnail in place.
void mixer_fader_map_invert(int32_t map);
// One master blur step of `strength` (0..127) in mode `mode` over
// mix_frame; true when it ran (mix_frame and slot 43 are then exchanged).
bool mixer_blur_step(int32_t strength, const char *mode);
// mix_frame mapped into out_frame.
void mixer_do_colorize();
// The time-distortion step on out_frame.
void time_distort_step();
// Start, run or end a scene fade on out_frame.
void fx_scene_fade_step();
// Every shown overlay over out_frame.
void fx_overlay_step();

struct mixer_effect_calls {
    void (*scene_fade_snapshot)();
    void (*overlay_snapshots)();
    void (*monoscope)();
    void (*fader_map_invert)(int32_t map);
    bool (*blur)(int32_t strength, const char *mode);
    void (*colorize)();
    void (*time_distort)();
    void (*scene_fade)();
    void (*overlays)();
    // The GPU pass at mix point `point` (0 output, 1..3 after faders 1..3)
    // on *frame.
    void (*gpu)(int32_t point, void *frame);
    // The maker-named 3D effect for `ms` milliseconds into out_frame.
    void (*quenda)(int32_t ms);
};
extern mixer_effect_calls mixer_effects;
extern const mixer_effect_calls mixer_effects_default;
