// The set cross-fade: while a combo fades in, the live set of the slot is
// rewritten every tick from the set it had when the fade started (S) and
// the combo's set (Q). Levels move linearly, switches change at half time,
// a stage whose kind differs between the two sets fades down to its
// neutral value and up again, and with position_shown the single-sided
// switch stages fade themselves by the published position.
//
// Threads: engine thread (the posteffect tick).
#include "posteffects/posteffects_combos.h"
#include "posteffects/posteffects_keywords.h"

#include <algorithm>
#include <cstddef>

namespace {

// One tick of the fade: t of T steps, half = T / 2. Every division
// truncates toward zero; products are taken wide so a set read from a file
// with huge values cannot overflow.
struct fade_time {
    int64_t t, T, half;

    int32_t lerp(int64_t a, int64_t b) const { return (int32_t)(a + (b - a) * t / T); }
    bool first_half() const { return t < half; }
    // From a down to n over the first half, from n up to b over the second.
    int32_t through(int64_t a, int64_t n, int64_t b) const
    {
        return first_half() ? (int32_t)(a + (n - a) * t / half) : (int32_t)(n + (t - half) * (b - n) / half);
    }
};

struct fade_sets {
    posteffect_set &r;
    const posteffect_set &s, &q;

    int32_t rs(pe_field f) const { return pe_get(s, f); }
    int32_t qs(pe_field f) const { return pe_get(q, f); }
    void put(pe_field f, int32_t v) { pe_put(r, f, v); }
};

const pe_field fade_linear[] = {
    PE_FIELD(strobo_delay), PE_FIELD(zoom2x_pos_x), PE_FIELD(zoom2x_pos_y),
    PE_FIELD(high_red), PE_FIELD(low_red), PE_FIELD(high_green), PE_FIELD(low_green),
    PE_FIELD(high_blue), PE_FIELD(low_blue), PE_FIELD(trashhold_level), PE_FIELD(dither_level),
    PE_FIELD(red_level), PE_FIELD(green_level), PE_FIELD(blue_level),
    PE_FIELD(plane3d_angle_x), PE_FIELD(plane3d_angle_y), PE_FIELD(plane3d_angle_z),
    PE_FIELD(plane3d_scale), PE_FIELD(plane3d_pos_x), PE_FIELD(plane3d_pos_y),
    PE_FIELD(kaleido_rot), PE_FIELD(kaleido_pos_x), PE_FIELD(kaleido_pos_y),
    pe_field{},
};

const pe_field fade_half_time[] = {
    PE_FIELD(nega), PE_FIELD(strobo), PE_FIELD(strobo_xfd), PE_FIELD(gray), PE_FIELD(blur),
    PE_FIELD(blur_size), PE_FIELD(mosaic816), PE_FIELD(mosaic816_type), PE_FIELD(trashhold_mix),
    PE_FIELD(dither_type), PE_FIELD(font), PE_FIELD(font_face), PE_FIELD(font_mix), PE_FIELD(raster),
    PE_FIELD(raster_type), PE_FIELD(modulo), PE_FIELD(modulo_type), PE_FIELD(plane3d_angle_control),
    PE_FIELD(zoom_size_gen), PE_FIELD(mosaic_size_gen), PE_FIELD(vectorize_level_gen),
    PE_FIELD(trashhold_level_gen), PE_FIELD(posterize_level_gen), PE_FIELD(dither_level_gen),
    PE_FIELD(red_level_gen), PE_FIELD(green_level_gen), PE_FIELD(blue_level_gen), PE_FIELD(hue_level_gen),
    PE_FIELD(vertical3d_size_gen), PE_FIELD(sphere3d_size_gen), PE_FIELD(luma_pixel_size_gen),
    PE_FIELD(luma_blur_size_gen), PE_FIELD(emboss_blur_size_gen), PE_FIELD(pixelate_interpol_size_gen),
    PE_FIELD(offset_level_gen), PE_FIELD(gausian_size_gen), PE_FIELD(countour_step_gen),
    PE_FIELD(feedback_level_gen), PE_FIELD(gamma_level_gen), PE_FIELD(merge_level_gen),
    PE_FIELD(saturation_level_gen), PE_FIELD(histodistort_level_gen), PE_FIELD(tile_size_gen),
    PE_FIELD(kaleido_size_gen), PE_FIELD(plane3d_angle_gen), PE_FIELD(copper_level_gen),
    pe_field{},
};

// A stage's on-flag, its value and the value that means "no effect".
struct fade_switch {
    pe_field flag, value;
    int32_t neutral;
};

const fade_switch fade_switches[] = {
    {PE_FIELD(zoom), PE_FIELD(zoom_size), 0},
    {PE_FIELD(mosaic), PE_FIELD(mosaic_size), 0},
    {PE_FIELD(hue), PE_FIELD(hue_level), 0},
    {PE_FIELD(posterize), PE_FIELD(posterize_level), 0},
    {PE_FIELD(pixelate_interpol), PE_FIELD(pixelate_interpol_size), 0},
    {PE_FIELD(gausian), PE_FIELD(gausian_size), 4},
    {PE_FIELD(emboss_blur), PE_FIELD(emboss_blur_size), 0},
    {PE_FIELD(tile), PE_FIELD(tile_size), 0},
    {PE_FIELD(saturation), PE_FIELD(saturation_level), 64},
    {PE_FIELD(gamma), PE_FIELD(gamma_level), 127},
    {pe_field{}, pe_field{}, 0},
};

// A typed stage: on-flag, level, kind and neutral level.
struct fade_typed {
    pe_field flag, value, kind;
    int32_t neutral;
};

const fade_typed fade_typed_stages[] = {
    {PE_FIELD(feedback), PE_FIELD(feedback_level), PE_FIELD(feedback_fader), 0},
    {PE_FIELD(merge), PE_FIELD(merge_level), PE_FIELD(merge_fader), 0},
    {PE_FIELD(offset), PE_FIELD(offset_level), PE_FIELD(offset_map), 0},
    {PE_FIELD(emboss), PE_FIELD(emboss_level), PE_FIELD(emboss_type), 0},
    {PE_FIELD(luma_blur), PE_FIELD(luma_blur_size), PE_FIELD(luma_blur_type), 0},
    {PE_FIELD(luma_pixel), PE_FIELD(luma_pixel_size), PE_FIELD(luma_pixel_type), 0},
    {PE_FIELD(vertical3d), PE_FIELD(vertical3d_size), PE_FIELD(vertical3d_type), 0},
    {PE_FIELD(sphere3d), PE_FIELD(sphere3d_size), PE_FIELD(sphere3d_type), 0},
    {PE_FIELD(stretch), PE_FIELD(stretch_level), PE_FIELD(stretch_type), 0},
    {PE_FIELD(copper), PE_FIELD(copper_level), PE_FIELD(copper_type), 0},
    {PE_FIELD(vectorize), PE_FIELD(vectorize_level), PE_FIELD(vectorize_type), 200},
    {PE_FIELD(kaleido), PE_FIELD(kaleido_size), PE_FIELD(kaleido_type), 256},
    {pe_field{}, pe_field{}, pe_field{}, 0},
};

// The switch stages that can fade themselves, with their mode bytes.
const fade_switch fade_shown[] = {
    {PE_FIELD(flip_hor), PE_FIELD(flag_xfade_mode[0]), 0},
    {PE_FIELD(flip_ver), PE_FIELD(flag_xfade_mode[1]), 0},
    {PE_FIELD(mirror_hor), PE_FIELD(flag_xfade_mode[2]), 0},
    {PE_FIELD(mirror_ver), PE_FIELD(flag_xfade_mode[3]), 0},
    {PE_FIELD(mirror_hor_cross), PE_FIELD(flag_xfade_mode[4]), 0},
    {PE_FIELD(mirror_ver_cross), PE_FIELD(flag_xfade_mode[5]), 0},
    {PE_FIELD(trashhold), PE_FIELD(threshold_xfade_mode), 0},
    {PE_FIELD(dither), PE_FIELD(dither_xfade_mode), 0},
    {pe_field{}, pe_field{}, 0},
};

void fade_switch_value(fade_sets &x, const fade_time &ft, const fade_switch &w)
{
    int32_t fs = x.rs(w.flag), fq = x.qs(w.flag);
    int32_t vs = fs ? x.rs(w.value) : w.neutral;
    int32_t vq = fq ? x.qs(w.value) : w.neutral;
    x.put(w.value, ft.lerp(vs, vq));
    x.put(w.flag, fs ? fs : fq);
}

void fade_typed_stage(fade_sets &x, const fade_time &ft, const fade_typed &w, bool copper)
{
    int32_t fs = x.rs(w.flag), fq = x.qs(w.flag);
    int32_t ks = x.rs(w.kind), kq = x.qs(w.kind);
    int32_t sv = x.rs(w.value), qv = x.qs(w.value);
    if (fs && fq && ks != kq && sv != 0 && qv != 0) {
        x.put(w.value, ft.through(sv, w.neutral, qv));
        bool target = !ft.first_half();
        x.put(w.kind, target ? kq : ks);
        if (copper)
            x.r.copper_shade = target ? x.q.copper_shade : x.s.copper_shade;
        return;
    }
    int32_t vs = fs ? sv : w.neutral;
    int32_t vq = fq ? qv : w.neutral;
    if (fs && fq && ks == kq) {
        x.put(w.value, ft.lerp(sv, qv));
        x.put(w.flag, fs);
    } else {
        x.put(w.value, ft.lerp(vs, vq));
        x.put(w.flag, fs ? fs : fq);
    }
    x.put(w.kind, fq && vq != 0 ? kq : ks);
    if (copper)
        x.r.copper_shade = ft.first_half() ? x.s.copper_shade : x.q.copper_shade;
}

// CONTOUR fades out and in through its neutral step 16 even when only one
// set has it on.
void fade_contour(fade_sets &x, const fade_time &ft)
{
    const posteffect_set &s = x.s, &q = x.q;
    posteffect_set &r = x.r;
    const int32_t n = 16;
    bool on_s = s.countour, on_q = q.countour;
    int32_t vs = on_s ? s.countour_step : n, vq = on_q ? q.countour_step : n;
    uint8_t type_rule = on_q && vq != 0 ? q.countour_type : s.countour_type;
    if (on_s && on_q && s.countour_type == q.countour_type) {
        r.countour_step = ft.lerp(s.countour_step, q.countour_step);
        r.countour = s.countour;
        r.countour_type = type_rule;
    } else if (on_s && on_q && s.countour_step != 0 && q.countour_step != 0) {
        r.countour_step = ft.through(s.countour_step, n, q.countour_step);
        r.countour_type = ft.first_half() ? s.countour_type : q.countour_type;
    } else if (on_s && !on_q) {
        if (ft.first_half()) {
            r.countour_step = (int32_t)(s.countour_step + (int64_t)(n - s.countour_step) * ft.t / ft.half);
            r.countour = s.countour;
            r.countour_type = s.countour_type;
        } else {
            r.countour = 0;
            r.countour_step = n;
            r.countour_type = q.countour_type;
        }
    } else if (!on_s && on_q) {
        if (ft.first_half()) {
            r.countour = 0;
            r.countour_step = n;
            r.countour_type = s.countour_type;
        } else {
            r.countour_step = (int32_t)(n + (ft.t - ft.half) * (int64_t)(q.countour_step - n) / ft.half);
            r.countour = q.countour;
            r.countour_type = q.countour_step != 0 ? q.countour_type : s.countour_type;
        }
    } else {
        r.countour_step = ft.lerp(vs, vq);
        r.countour = on_s ? s.countour : q.countour;
        r.countour_type = type_rule;
    }
}

void fade_single_sided(fade_sets &x, const fade_time &ft, bool shown)
{
    for (const fade_switch *w = fade_shown; w->flag.size; w++) {
        int32_t fs = x.rs(w->flag), fq = x.qs(w->flag);
        if (shown) {
            x.put(w->flag, fs ? fs : fq);
            x.put(w->value, fs && !fq ? 1 : !fs && fq ? 2 : 0);
        } else {
            x.put(w->flag, ft.first_half() ? fs : fq);
            x.put(w->value, 0);
        }
    }
    const posteffect_set &s = x.s, &q = x.q;
    posteffect_set &r = x.r;
    // DIFFERENCE fades itself only from one side; otherwise it switches at
    // half time with its type.
    uint8_t mode = 0;
    if (shown && s.difference && !q.difference)
        mode = 1;
    else if (shown && !s.difference && q.difference)
        mode = 2;
    const posteffect_set &from = mode == 1 ? s : mode == 2 ? q : ft.first_half() ? s : q;
    r.difference = from.difference;
    r.difference_type = from.difference_type;
    r.difference_xfade_mode = mode;
}

// Generators 1 to 4 fall to 0 over the first half and rise to the
// target's values over the second.
void fade_generators(fade_sets &x, const fade_time &ft)
{
    for (int i = 0; i < 4; i++) {
        const lfo_gen &gs = x.s.gen[i], &gq = x.q.gen[i];
        lfo_gen &g = x.r.gen[i];
        int32_t lfo_gen::*fields[] = {&lfo_gen::rand, &lfo_gen::sin, &lfo_gen::freq, &lfo_gen::hold};
        for (int32_t lfo_gen::*f : fields)
            g.*f = ft.through(gs.*f, 0, gq.*f);
    }
}

}  // namespace

int32_t posteffects_fade_length(const combo_fade &f)
{
    // A fade of duration 0 (the GUI and the command can set it) would
    // divide by zero: the shortest fade is ten steps.
    return std::clamp<int32_t>(f.duration, 1, 1 << 24) * 10;
}

void posteffects_crossfade_set(posteffect_set *live, int32_t slot)
{
    if (!live || slot < 0 || slot > 3)
        return;
    combo_fade &f = combo_fades[slot];
    if (f.combo < 0 || f.combo > combo_row_default || !combo_slots[f.combo].set)
        return;
    fade_sets x{*live, f.from, *combo_slots[f.combo].set};
    fade_time ft;
    ft.T = posteffects_fade_length(f);
    ft.half = ft.T / 2;
    ft.t = f.elapsed;

    for (const pe_field *p = fade_linear; p->size; p++)
        x.put(*p, ft.lerp(x.rs(*p), x.qs(*p)));
    for (int i = 0; i < posteffect_stage_count; i++) {
        live->pipeline[i].a = ft.lerp(x.s.pipeline[i].a, x.q.pipeline[i].a);
        live->pipeline[i].key = ft.lerp(x.s.pipeline[i].key, x.q.pipeline[i].key);
    }
    live->pos_x = ft.lerp(x.s.pos_x, f.to_pos_x);
    live->pos_y = ft.lerp(x.s.pos_y, f.to_pos_y);
    for (const fade_switch *w = fade_switches; w->flag.size; w++)
        fade_switch_value(x, ft, *w);
    for (const pe_field *p = fade_half_time; p->size; p++)
        x.put(*p, ft.first_half() ? x.rs(*p) : x.qs(*p));
    live->zoom2x = ft.first_half() ? x.s.zoom2x : x.q.zoom2x;
    live->zoom2x_dir = live->zoom2x;
    live->plane3d = x.s.plane3d || x.q.plane3d;
    for (const fade_typed *w = fade_typed_stages; w->flag.size; w++)
        fade_typed_stage(x, ft, *w, w->flag.offset == offsetof(posteffect_set, copper));
    fade_contour(x, ft);
    fade_single_sided(x, ft, f.position_shown);
    fade_generators(x, ft);
}

void posteffects_crossfade_sets(int32_t slot)
{
    posteffects_crossfade_set(posteffects_set_of(slot), slot);
}
