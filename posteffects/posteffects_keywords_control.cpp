// Keywords of GEOMETRIC, JSCODE and the mask pass, and the generator and
// stage-order lines.
#include "posteffects/posteffects_keywords.h"

#include "core/engine_clock.h"
#include "core/text.h"
#include "posteffects/posteffects_lines.h"

// A new slot restarts the script at the next render.
static void pe_jscode_slot(const pe_keyword &, posteffect_set &s, const pe_line &line, source_ctx *)
{
    // Both ends count, so there are 26 slots to choose from, 0 to 25.
    s.jscode_slot = posteffects_parse_int(line.value.c_str(), 0, 25);
    // Set without comparing old and new slot, so naming the current slot again restarts its script
    // as well.
    s.jscode_reload = 1;
    // Takes the clock when the line is read, not when a render gets round to the reload.
    s.jscode_stamp = engine_time;
}

// "gen,n,field,v": one field of generator n (1..8) of the set.
static void pe_gen_line(const pe_keyword &, posteffect_set &s, const pe_line &line, source_ctx *)
{
    // The generator number sits in the value, the field name in the third part and the new setting
    // in the fourth: "gen,3,freq,20" has 3, "freq" and 20.
    int32_t n = text_atoi(line.value);
    // Lines count from 1 but the array from 0, so without this check a 0 would reach gen[-1] and a
    // 9 would reach gen[8]. Such a line is dropped whole.
    if (n < 1 || n > 8)
        return;
    // A reference, so the writes below land in the set itself: generator 1 is gen[0] and generator
    // 8 is gen[7].
    lfo_gen &g = s.gen[n - 1];
    const char *v = line.fourth.c_str();
    // Pairs a field name with its address and its highest value, so that one loop can serve the
    // eight int32_t fields. The pointers lead into the generator chosen above, which is why the
    // list is built anew on each call.
    struct gen_field {
        const char *name;
        int32_t *field;
        // The lowest value is 0 for each entry. For "sin" the top is amp as it stands when the
        // line is read: with amp at 100, sin may go up to 100. Send "amp" before "sin" when
        // raising both; lowering amp later does not touch a sin already stored.
        int32_t max;
    };
    // sin is kept to the generator's own amp.
    const gen_field fields[] = {
        {"wave", &g.wave, 7}, {"amp", &g.amp, 999}, {"rand", &g.rand, 127}, {"sin", &g.sin, g.amp},
        {"freq", &g.freq, 128}, {"hold", &g.hold, 127}, {"off", &g.off, 127}, {"len", &g.len, 127},
    };
    for (const gen_field &f : fields)
        if (line.third == f.name) {
            *f.field = posteffects_parse_int(v, 0, f.max);
            return;
        }
    // These two are stored as uint8_t, so the int32_t pointers of the list cannot cover them. A
    // name that matches nothing at all changes nothing.
    if (line.third == "inv")
        g.inv = (uint8_t)posteffects_parse_int(v, 0, 1);
    else if (line.third == "neg")
        g.neg = (uint8_t)posteffects_parse_int(v, 0, 1);
}

// "pipeline,stage,a,key": the stage's page column and sort key; the order
// follows at the next render.
static void pe_pipeline(const pe_keyword &, posteffect_set &s, const pe_line &line, source_ctx *)
{
    int32_t id = posteffects_stage_find(line.value.c_str());
    // Keeps the index inside s.pipeline; a stage name that gives no usable index leaves the order
    // as it was.
    if (id < 0 || id >= posteffect_stage_count)
        return;
    s.pipeline[id].a = posteffects_parse_int(line.third.c_str(), 0, 360);
    // Only the named stage is written. The keys of the others are neither compared nor moved, so
    // two stages can hold the same key.
    s.pipeline[id].key = posteffects_parse_int(line.fourth.c_str(), 0, 360);
}

// "jscode_slot" goes through a handler and not a plain number row because the reload mark and the
// time stamp must change with it. "gen" and "pipeline" need handlers since the line itself names
// the element to write. "mask" stores 1 whatever follows it. Several gpf_ rows start at 1, so 0 is
// outside their range. The mask numbers and lengths are bounded by pe_masks, and the script's
// mouse position by the picture limits pe_x_last and pe_y_last.
const pe_keyword posteffects_keywords_control[] = {
    pe_strict_row("gpf_on", PE_FIELD(gpf_on)),
    pe_strict_row("gpf_fill", PE_FIELD(gpf_fill)),
    pe_num("gpf_clear", PE_FIELD(gpf_clear), 0, 1),
    pe_num("gpf_shader", PE_FIELD(gpf_shader), 0, 4),
    pe_num("gpf_line_wid", PE_FIELD(gpf_line_wid), 1, 99),
    pe_num("gpf_alfa", PE_FIELD(gpf_alfa), 0, 255),
    pe_num("gpf_pixel_start_dist", PE_FIELD(gpf_pixel_start_dist), 0, 999),
    pe_num("gpf_pixel_dist", PE_FIELD(gpf_pixel_dist), 0, 999),
    pe_num("gpf_pixel_similiar", PE_FIELD(gpf_pixel_similiar), 1, 128),
    pe_num("gpf_angle_start", PE_FIELD(gpf_angle_start), 0, 359),
    pe_num("gpf_angle_start_rand", PE_FIELD(gpf_angle_start_rand), 1, 359),
    pe_num("gpf_arc_length", PE_FIELD(gpf_arc_length), 0, 359),
    pe_num("gpf_dist_fade", PE_FIELD(gpf_dist_fade), 0, 100),
    pe_num("gpf_dist_inv", PE_FIELD(gpf_dist_inv), 0, 1),
    pe_num("gpf_steps", PE_FIELD(gpf_steps), 0, 5000),
    pe_num("gpf_walk_steps", PE_FIELD(gpf_walk_steps), 1, 500),
    pe_num("gpf_col_min", PE_FIELD(gpf_col_min), 0, 255),
    pe_num("gpf_seed", PE_FIELD(gpf_seed), 0, 65535),
    pe_num("gpf_seed_mode", PE_FIELD(gpf_seed_mode), 0, 2),
    pe_switch_row("jscode", PE_FIELD(jscode)),
    pe_special_row("jscode_slot", pe_jscode_slot),
    pe_num("jscode_slider1", PE_FIELD(jscode_slider1), 0, 1024),
    pe_num("jscode_slider2", PE_FIELD(jscode_slider2), 0, 1024),
    pe_num("jscode_slider3", PE_FIELD(jscode_slider3), 0, 1024),
    pe_num("jscode_button1", PE_FIELD(jscode_button1), 0, 1),
    pe_num("jscode_button2", PE_FIELD(jscode_button2), 0, 1),
    pe_num("jscode_button3", PE_FIELD(jscode_button3), 0, 1),
    pe_num("jscode_value1", PE_FIELD(jscode_value1), 0, 999),
    pe_num("jscode_value2", PE_FIELD(jscode_value2), 0, 999),
    pe_num("jscode_mouse_x", PE_FIELD(jscode_mouse_x), 0, 0, pe_x_last),
    pe_num("jscode_mouse_y", PE_FIELD(jscode_mouse_y), 0, 0, pe_y_last),
    pe_const_row("mask", PE_FIELD(mask), 1),
    pe_num("mask1", PE_FIELD(mask1), 0, 0, pe_masks),
    pe_num("mask2", PE_FIELD(mask2), 0, 0, pe_masks),
    pe_num("mask_xfade_level", PE_FIELD(mask_xfade_level), 0, 255),
    pe_gen_row("mask_xfade_gen", PE_FIELD(mask_xfade_gen)),
    pe_num("mask_intensity", PE_FIELD(mask_intensity), 0, 255),
    pe_gen_row("mask_intensity_gen", PE_FIELD(mask_intensity_gen)),
    pe_num("mask1_len", PE_FIELD(mask1_len), 0, 0, pe_masks),
    pe_num("mask2_len", PE_FIELD(mask2_len), 0, 0, pe_masks),
    pe_gen_row("mask1_len_gen", PE_FIELD(mask1_len_gen)),
    pe_gen_row("mask2_len_gen", PE_FIELD(mask2_len_gen)),
    pe_special_row("gen", pe_gen_line),
    pe_special_row("pipeline", pe_pipeline),
    {},
};
