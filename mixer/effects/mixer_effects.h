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
// The local time the card's clock shows (hour, minute, second); tests put
// a fixed time in.
extern void (*mixer_monoscope_clock)(int32_t hms[3]);
// Inverts fader map `map` and its thumbnail in place.
void mixer_fader_map_invert(int32_t map);
// One master blur step of `strength` (0..127) in mode `mode` over
// mix_frame; true when it ran (mix_frame and slot 43 are then exchanged).
bool mixer_blur_step(int32_t strength, const char *mode);
// The six master blur modes over mix_frame at strength 1..127, the rows of
// mixer_blur_modes (mixer/mixer.h). The feedback modes blend into slot 43
// and exchange it with mix_frame; the box blurs work through slot 0.
void mixer_do_motion_blur(int32_t s);
void mixer_do_lumasatur_blur(int32_t s);
void mixer_do_luma_blur(int32_t s);
void mixer_do_horizontal_blur(int32_t s);
void mixer_do_vertical_blur(int32_t s);
void mixer_do_gausian_blur(int32_t s);
// mix_frame mapped into out_frame.
void mixer_do_colorize();
// The time-distortion step on out_frame.
void time_distort_step();
// The ring of the last 17 frames (pool slot 40) that time distortion and
// the copper source share: entry time_distort_index receives the next
// stored frame. A user stores its frame (into every entry when `prime`;
// false when the ring is missing), distorts and then advances, so a turn in
// which both run advances the ring twice.
extern int32_t time_distort_index;
bool time_distort_store(const void *frame, bool prime);
// Every pixel of `frame` from the ring as the map says; only the low byte
// of the level counts. Reads the entry just stored.
void time_distort(int32_t level, void *frame);
void time_distort_advance();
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
