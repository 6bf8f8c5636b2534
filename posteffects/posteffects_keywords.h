// The keyword tables of the posteffect command lines, shared by the line
// reader and the files that hold the tables (one file per family of
// stages). Each row names one keyword and how its value is read.
#pragma once

#include "posteffects/posteffects.h"

#include <cstddef>
#include <cstdint>
#include <string>

struct source_ctx;

// A field of posteffect_set: its byte offset and width (1 or 4).
struct pe_field {
    uint16_t offset = 0;
    uint8_t size = 0;       // 0: no field
};
#define PE_FIELD(name) pe_field{(uint16_t)offsetof(posteffect_set, name), (uint8_t)sizeof(posteffect_set::name)}

int32_t pe_get(const posteffect_set &s, pe_field f);
void pe_put(posteffect_set &s, pe_field f, int32_t v);

// Field n of a comma-separated line, trimmed and lower-cased, whole.
std::string posteffects_param_field(const char *line, int n);

// The line split into its four fields.
struct pe_line {
    std::string keyword, value, third, fourth;
};

// The upper bound of a number range: fixed, or the frame size, or the
// length of a list (the line is ignored while that list is empty).
enum pe_limit : uint8_t {
    pe_fixed,
    pe_x_last,      // x_res - 1
    pe_y_last,      // y_res - 1
    pe_x,           // x_res
    pe_y,           // y_res
    pe_fonts,       // font count - 1
    pe_offsets,     // offset map count - 1
    pe_overlays,    // overlay count - 1
    pe_fader_maps,  // fader map count - 1
    pe_masks,       // mask count - 1
};

enum pe_form : uint8_t {
    pe_none,
    pe_number,      // number lo..hi
    pe_flag,        // "", "1", "on" 1; "0", "off" 0; else nothing
    pe_flag_set,    // as pe_flag, but an empty value changes nothing
    pe_on_off,      // "off" 0, "on" 1, else number != 0
    pe_strict,      // "off"/"0" 0, "on"/"1" 1, else nothing
    pe_pick,        // pick from list
    pe_words,       // words of list, their index
    pe_gen,         // generator selector
    pe_const,       // value ignored: lo
    pe_rgb,         // value, third and fourth: three numbers 0..255
    pe_all_three,   // one number 0..255 into three fields
    pe_switch,      // the stage's on byte, then the value rules
    pe_special,     // a handler of its own
};

// How a switch applies its value and third field.
enum pe_when : uint8_t {
    pe_if_set,      // only a value that is not empty
    pe_also_empty,  // an empty value too (it reads as 0)
};

struct pe_rule {
    pe_form form = pe_none;
    pe_field field;
    int32_t lo = 0, hi = 0;
    pe_limit limit = pe_fixed;
    const char *list = nullptr;
};

struct pe_keyword;
using pe_handler = void (*)(const pe_keyword &row, posteffect_set &s, const pe_line &line, source_ctx *ctx);

struct pe_keyword {
    const char *name;       // null ends a table
    pe_form form;
    pe_rule rule;           // the field and range of the simple forms
    pe_field also;          // switches and flags: a second field that takes the same value
    pe_field on_field;      // switches: written with on_value when switched on
    int32_t on_value;
    pe_when when;
    pe_rule value_rule;     // switches: the value's rule
    pe_rule third_rule;     // switches: the third field's rule
    pe_field fields[3];     // pe_rgb, pe_all_three
    pe_handler handler;     // pe_special
};

// Applies the simple forms (and a switch) of a row.
void pe_apply(const pe_keyword &row, posteffect_set &s, const pe_line &line, source_ctx *ctx);
// The upper bound of a rule; false when its list is empty.
bool pe_upper(const pe_rule &rule, int32_t &hi);

// Row builders for the tables.
pe_keyword pe_num(const char *name, pe_field f, int32_t lo, int32_t hi, pe_limit limit = pe_fixed);
pe_keyword pe_num2(const char *name, pe_field f, pe_field also, int32_t lo, int32_t hi);
pe_keyword pe_flag_row(const char *name, pe_field f, pe_field also = {});
pe_keyword pe_flag_set_row(const char *name, pe_field f, pe_field also = {});
pe_keyword pe_on_off_row(const char *name, pe_field f);
pe_keyword pe_strict_row(const char *name, pe_field f);
pe_keyword pe_pick_row(const char *name, pe_field f, const char *list);
pe_keyword pe_words_row(const char *name, pe_field f, const char *list);
pe_keyword pe_gen_row(const char *name, pe_field f);
pe_keyword pe_const_row(const char *name, pe_field f, int32_t value);
pe_keyword pe_rgb_row(const char *name, pe_field r, pe_field g, pe_field b);
pe_keyword pe_all_three_row(const char *name, pe_field r, pe_field g, pe_field b);
pe_keyword pe_special_row(const char *name, pe_handler handler);
// A switch on field f; its value rule and third-field rule are added with
// the helpers below.
pe_keyword pe_switch_row(const char *name, pe_field f, pe_when when = pe_if_set, pe_rule value = {},
                         pe_rule third = {});
pe_rule pe_num_rule(pe_field f, int32_t lo, int32_t hi, pe_limit limit = pe_fixed);
pe_rule pe_pick_rule(pe_field f, const char *list);
pe_rule pe_words_rule(pe_field f, const char *list);

// The word lists of pick and word fields, shared with the save lines.
extern const char pe_blend_modes[];
extern const char pe_overlay_blend_modes[];
extern const char pe_block_shapes[];
extern const char pe_block_kinds[];
extern const char pe_zoom_out_backgrounds[];
extern const char pe_sort_orders[];
extern const char pe_noise_kinds[];
extern const char pe_vector_shapes[];
extern const char pe_pop_channels[];
extern const char pe_mosaic_shapes[];
extern const char pe_mosaic816_kinds[];
extern const char pe_luma_rgb[];
extern const char pe_stretch_kinds[];
extern const char pe_copper_kinds[];
extern const char pe_median_directions[];
extern const char pe_crt_kinds[];
extern const char pe_split_level_kinds[];
extern const char pe_gradient_waves[];
extern const char pe_vertical3d_kinds[];
extern const char pe_emboss_kinds[];
extern const char pe_luma_kinds[];
extern const char pe_countour_kinds[];
extern const char pe_up_down[];

// The tables, in the order in which keywords are tried.
extern const pe_keyword posteffects_keywords_colour[];
extern const pe_keyword posteffects_keywords_relief[];
extern const pe_keyword posteffects_keywords_pattern[];
extern const pe_keyword posteffects_keywords_block[];
extern const pe_keyword posteffects_keywords_control[];
