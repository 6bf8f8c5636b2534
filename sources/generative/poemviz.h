// poemviz, the text visualiser: the words of UTF-16 texts rendered as grey
// TrueType pictures that float in 3D, faded and scaled by depth and waves,
// joined by lines and ringed by circles.
//
// Threads: the text table, the words and their layout positions are
// written on the engine thread (msg_load, "load" lines, the layout keys and
// buttons, the tick's drift); renders only read them. What a render writes
// is its channel's own: its block's derived fields, its scratch picture and
// row flags, and its column of every word's projection (cam and screen
// fields are kept per channel, so two channels showing one text never write
// the same words). No lock.
#pragma once

#include "gfxlib/gfx_picture.h"

#include <cstdint>

struct source_ctx;

inline constexpr int32_t poemviz_text_max = 128;
inline constexpr int32_t poemviz_channel_count = 4;
inline constexpr int32_t poemviz_word_units_max = 1024;
inline constexpr int32_t poemviz_size_min = 1, poemviz_size_max = 512;

// Where one channel last projected a word.
struct poemviz_view {
    float cam_x, cam_y, cam_z;
    float screen_x, screen_y;       // whole numbers, frame pixels
};

struct poemviz_word {
    char16_t *text;                 // the word's units and a zero unit
    picture image;                  // 8-bit grey
    int32_t text_bytes;             // 2 x units
    float pos_x, pos_y, pos_z;      // layout position
    poemviz_view view[poemviz_channel_count];
    poemviz_word *next;
    uint8_t sentence_end;           // ended at '.', '!' or '?'
};

struct poemviz_text {
    uint8_t loaded;
    char *data;
    int32_t data_size;
    poemviz_word *words;
    char path[128];
    char name[32];
    char key;
    char font[131];
    int32_t font_size;
    float spacing;
    float shift;
    uint8_t unicode;
};

extern poemviz_text poemviz_texts[poemviz_text_max];
extern int32_t poemviz_text_count;
// One 8-bit picture per channel, 2 x_res wide and y_res / 2 high, that the
// paint scales word pictures into.
extern picture poemviz_scratch[poemviz_channel_count];

struct poemviz_params {
    int32_t text, layout, show_start, time_show, x, y;
    uint8_t show;
    float rot_angle_x, rot_angle_y, rot_angle_z;
    float pos_off_x, pos_off_y, pos_off_z;
    float focal;
    int32_t alfa_max, alfa_freq, alfa_fmul, alfa_amp;
    int32_t scale, scale_time, scale_fmul, scale_amp;
    int32_t hor_s, hor_e;
    int32_t pos_x, pos_xs, pos_xa, pos_y, pos_ys, pos_ya, pos_z, pos_zs, pos_za;
    int32_t rot_x, rot_xs, rot_xa, rot_xadd, rot_y, rot_ys, rot_ya, rot_yadd, rot_z, rot_zs, rot_za, rot_zadd;
    int32_t shift_x, shift_y, shift_z;
    float depth_min, depth_max, cam_x_min, cam_x_max, cam_y_min, cam_y_max;
    uint8_t global_z, line, circ, circ_full, alfa_inv, alfa_mid, line_alfa_glob, circ_alfa_glob;
    int32_t line_alfa, circ_alfa, line_n, line_scale, circ_scale;
    int32_t mid_x, mid_y;
    int32_t mid_x_freq, mid_x_fmul, mid_x_amp, mid_y_freq, mid_y_fmul, mid_y_amp;
    int32_t font_scale, font_scale_freq, font_scale_fmul, font_scale_amp;
    uint8_t col1[3], col2[3], col3[3], col4[3];     // red, green, blue
    uint8_t col_grad, grad_type, grad_swap;
    int32_t param1, param2;
};
inline constexpr int32_t poemviz_block_size = 316;
static_assert(sizeof(poemviz_params) == poemviz_block_size);

extern poemviz_params poemviz_default_block;

// ---- texts, words and layouts -------------------------------------------
// msg_load: the list "poemviz\list.txt" and every text it names.
void poemviz_load(source_ctx *ctx);
// The list's bytes as poemviz_load reads them (for readers that have them).
void poemviz_read_list(const char *bytes, int32_t length);
// One entry from one list line (lower-cased, trimmed); takes a slot even
// when its file is missing. Nothing at 128 entries.
void poemviz_load_text(const char *line);
void poemviz_make_glyphs(int32_t index);
// The layouts; index -1 or a text without words changes nothing but still
// draws the first three numbers.
void poemviz_layout_walk(int32_t index, int32_t param1);
void poemviz_layout_random(int32_t index);
void poemviz_layout_rows(int32_t index, int32_t param1, int32_t param2);
void poemviz_layout_spread(int32_t index);
// Layout 0..3 by number (the keys '1' to '4' and the panel's mode row).
void poemviz_layout(int32_t layout, int32_t index, int32_t param1, int32_t param2);
// The words of text `index`, null when the index names no text.
poemviz_word *poemviz_words_of(int32_t index);
// Frees every entry and word and empties the table (tests reload).
void poemviz_clear_texts();

// ---- handler and parameters ----------------------------------------------
void poemviz_defaults();
void poemviz_tick(poemviz_params &p, int32_t steps);
void poemviz_input(poemviz_params &p, const source_ctx *ctx);
void poemviz_load_line(poemviz_params &p, const char *line);
void poemviz_save(const poemviz_params &p, source_ctx *ctx);

// ---- projection and paint -------------------------------------------------
// sin(2 pi (a mod period) / period); 0 for a period of 0 (that wave is off).
double poemviz_wave(int32_t period, int64_t a);
void poemviz_update_lfos(poemviz_params &p, int32_t channel, int32_t t);
void poemviz_paint(poemviz_params &p, uint32_t *frame, int32_t channel, int32_t t);
void poemviz_blit_glyph(uint32_t *frame, int32_t x, int32_t y, const picture &pic, int32_t opacity,
                        const uint8_t *colour);

// ---- panels ----------------------------------------------------------------
void poemviz_panel(int32_t index);
// msg_build_panels: panels 0 and 1 into the context; msg_free releases them.
void poemviz_panel_answer(source_ctx *ctx);
void poemviz_panel_release();
void poemviz_panel_reset_positions();
void poemviz_panel_reset_rotations();
void poemviz_panel_reset_shifts();
void poemviz_panel_reset_motion();
void poemviz_panel_take_colour();
void poemviz_panel_mode(int32_t index);
const char *poemviz_panel_text(void *user, uint8_t *force);
