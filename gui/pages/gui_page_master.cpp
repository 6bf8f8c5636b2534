// The master page's records and callbacks.
//
// State: the records; the engine thread only.
#include "gui/pages/gui_page_master.h"
#include "gui/pages/gui_page_mixer.h"

#include "core/engine_clock.h"
#include "gfxlib/gfx_hue.h"
#include "gui/gui.h"
#include "gui/gui_choice.h"
#include "gui/gui_number.h"
#include "gui/gui_states.h"
#include "gui/pages/gui_generator_block.h"
#include "gui/pages/gui_page_mixer_kinds.h"
#include "gui/pages/gui_pages.h"
#include "mixer/mixer.h"
#include "show/records.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

namespace {

// ---- flags ----

// A flag of the mixer state, named by its member (a member pointer rather
// than the field's own address, which not every compiler takes as a
// template argument).
template <int32_t mixer_state_record::*F>
int32_t get_flag()
{
    // Any non-zero value counts as on. The result is 0 or 1 because it picks one of the two
    // entries in the record's table.
    return mixer_state.*F != 0;
}
template <int32_t mixer_state_record::*F>
void set_flag(int32_t v)
{
    mixer_state.*F = v != 0;
}

// Makes a two-entry label table and the record that uses it. Entry 0 is the off label and entry 1
// the on label, matching what get_flag returns.
#define MASTER_STATES(name, field, label, help0, help1)                                                        \
    constexpr gui_states_entry name##_entries[2] = {{label "~166~#05#~160~~161~", help0},                      \
                                                    {label "~166~#01#~162~~163~", help1}};                     \
    gui_rec_states name = {2, -1, get_flag<&mixer_state_record::field>, set_flag<&mixer_state_record::field>,  \
                           name##_entries};

// The record name and the state member are separate arguments and do not always agree: colour_gen,
// blur_seq, distort_gen and key_clear each drive a member of another name.
MASTER_STATES(contrast_gen, contrast_gen, "#03#gen", "M>Cg", "M>CG")
MASTER_STATES(brightness_gen, brightness_gen, "#03#gen", "M>Bg", "M>BG")
MASTER_STATES(colorize_gen, colorize_gen, "#03#gen", "M>Og", "M>OG")
MASTER_STATES(gray, gray, "#03#gray", "M>bw", "M>BW")
MASTER_STATES(colour_gen, colorize_color_gen, "#03#gen", "M>Kg", "M>KG")
MASTER_STATES(blur_seq, blur_seq_play, "#03#seq", "M>Bq", "M>BQ")
MASTER_STATES(blur_gen, blur_gen, "#03#gen", "M>Bg", "M>BG")
MASTER_STATES(distort_gen, time_distort_gen, "#03#gen", "M>Tg", "M>TG")
MASTER_STATES(key_clear, key_level_clear, "#03#clear", "M>Kc", "M>KC")

constexpr gui_states_entry distort_on_entries[2] = {{"#08#~159~~166~#05#~160~~161~", "M>T0"},
                                                    {"~159~~166~#01#~162~~163~", "M>T1"}};
// Written out by hand because its field holds a type number and is no plain flag, so get_flag and
// set_flag do not fit.
gui_rec_states distort_on = {2, -1, gui_page_master_get_distort_on, gui_page_master_set_distort_on,
                             distort_on_entries};

// An option's position is used directly as the row of mixer_blur_modes, so the order here must
// follow that table.
constexpr gui_options_entry blur_options[6] = {{0, 0, "mt", "M>Ba"}, {4, 0, "ls", "M>Bb"}, {8, 0, "lm", "M>Bc"},
                                               {0, 1, "hr", "M>Bd"}, {4, 1, "vr", "M>Be"}, {8, 1, "gs", "M>Bf"}};
gui_rec_options blur_modes = {0, 6, -1, gui_page_master_get_blur_mode, gui_page_master_set_blur_mode, 1, 0,
                              blur_options};
// Option i stands for distortion type i + 1, as type 0 means off.
constexpr gui_options_entry distort_options[3] = {{0, 0, "aa", "M>Ta"}, {4, 0, "fs", "M>Tb"}, {8, 0, "fm", "M>Tc"}};
gui_rec_options distort_types = {0, 3, -1, gui_page_master_get_distort_type, gui_page_master_set_distort_type, 1,
                                 0, distort_options};

// ---- bars and numbers ----

gui_rec_fader bar(uint8_t mode, const char *label, uint8_t w, uint8_t h, int32_t maximum, int32_t *value,
                  const char *help, void (*paint)(gui_rec_fader *) = nullptr)
{
    return gui_page_fader_record(mode, label, w, h, maximum, value, help, paint);
}
gui_rec_number number(const char *label, int32_t maximum, int32_t *value, const char *help)
{
    return {label, 0, maximum, value, -1, help, -1};
}

// The bars and numbers below keep pointers straight into the mixer state. A bar and the number
// beside it point at the same field, so an edit in one shows in the other with no copying between
// them.
mixer_state_record &m = mixer_state;
gui_rec_fader contrast_bar = bar(gui_fader_vertical, "", 5, 4, 127, &m.contrast, "M>CV");
gui_rec_number contrast_number = number("~169~~167~~167~~167~~167~~170~#08#CONTRAST", 127, &m.contrast, "M>CV");
gui_rec_fader brightness_bar = bar(gui_fader_vertical, "", 5, 4, 127, &m.brightness, "M>BV");
gui_rec_number brightness_number = number("~169~~167~~167~~170~#08#BRIGHTNESS", 127, &m.brightness, "M>BV");
// Painted bars get their pixels from the callback given last; the ones in vertical mode need none.
gui_rec_fader colorize_bar =
    bar(gui_fader_painted, "", 5, 4, 127, &m.colorize, "M>OV", gui_page_master_colorize_paint);
gui_rec_number colorize_number = number("~169~~167~~167~~167~~167~~170~#08#COLORIZE", 127, &m.colorize, "M>OV");
gui_rec_fader colour_bar =
    bar(gui_fader_painted, "", 5, 4, 255, &m.colorize_color, "M>KV", gui_page_master_colour_paint);
gui_rec_number colour_number = number("~169~~167~~167~~170~#08#CLRZ COLOR", 255, &m.colorize_color, "M>KV");
gui_rec_fader blur_bar = bar(gui_fader_vertical, "", 5, 4, 127, &m.blur, "M>BL");
gui_rec_number blur_number =
    number("~169~~167~~167~~167~~167~~167~~167~~167~~167~~170~#08#BLUR", 127, &m.blur, "M>BL");
gui_rec_fader distort_bar = bar(gui_fader_vertical, "", 5, 4, 127, &m.time_distort, "M>TV");
gui_rec_number distort_number = number("~169~~170~#08#TIME DISTORT", 127, &m.time_distort, "M>TV");
gui_rec_number distort_map = number("#02#~169~map", 127, &m.time_distort_map, "M>TM");
gui_rec_fader key_down_bar = bar(gui_fader_vertical, "#02#dw", 2, 4, 255, &m.key_down, "M>KD");
gui_rec_fader key_up_bar = bar(gui_fader_vertical, "#02#up", 2, 4, 255, &m.key_up, "M>KU");
gui_rec_fader key_colour_bar =
    bar(gui_fader_painted, "#02#cl", 2, 4, 255, &m.key_color, "M>KK", gui_page_master_key_colour_paint);
gui_rec_text key_title = {"KEY"};
gui_rec_number key_down_number = number("#02#~169~down", 255, &m.key_down, "M>KD");
gui_rec_number key_up_number = number("#02#~169~up", 255, &m.key_up, "M>KU");
gui_rec_number key_colour_number = number("#02#~169~color", 255, &m.key_color, "M>KK");
gui_rec_fader gen_level_bar = bar(gui_fader_horizontal, "#04#GEN lvl ", 8, 1, 127, &m.gen_level, "M>GL");
gui_rec_fader master_level_bar = bar(gui_fader_horizontal, "#00#MST #08#lvl ", 8, 1, 255, &m.master_levels, "M>ML");

gui_generator_block mouse_block, global_block;

// Binds the two generator blocks and assembles the page's list. The 57 places are 24 entries
// written here, 11 for each generator block from index 24 and 35, and 11 in the tail from 46,
// ending with the end marker at 56. Adding an entry means moving the later offsets and the array
// size along.
std::array<gui_layout_entry, 57> master_layout()
{
    // Both blocks are bound to their generator state before their entries are laid out.
    gui_generator_block_bind(&mouse_block, &m.mouse_gen, "#04#MOUSE~241~");
    gui_generator_block_bind(&global_block, &m.gen, "#04#GEN~241~");
    std::array<gui_layout_entry, 57> out{{
        {page_kind_fader, 1, 1, 0, &contrast_bar},
        {page_kind_number, 2, 5, 0, &contrast_number},
        {page_kind_states, 7, 1, 0, &contrast_gen},
        {page_kind_fader, 21, 1, 0, &brightness_bar},
        {page_kind_number, 22, 5, 0, &brightness_number},
        {page_kind_states, 27, 1, 0, &brightness_gen},
        {page_kind_fader, 1, 7, 0, &colorize_bar},
        {page_kind_number, 2, 11, 0, &colorize_number},
        {page_kind_states, 7, 7, 0, &colorize_gen},
        {page_kind_states, 7, 9, 0, &gray},
        {page_kind_fader, 21, 7, 0, &colour_bar},
        {page_kind_number, 22, 11, 0, &colour_number},
        {page_kind_states, 27, 7, 0, &colour_gen},
        {page_kind_fader, 1, 13, 0, &blur_bar},
        {page_kind_number, 2, 17, 0, &blur_number},
        {page_kind_options, 7, 13, 0, &blur_modes},
        {page_kind_states, 7, 15, 0, &blur_seq},
        {page_kind_states, 7, 16, 0, &blur_gen},
        {page_kind_fader, 21, 13, 0, &distort_bar},
        {page_kind_number, 22, 17, 0, &distort_number},
        {page_kind_options, 27, 13, 0, &distort_types},
        {page_kind_number, 27, 14, 0, &distort_map},
        {page_kind_states, 27, 15, 0, &distort_on},
        {page_kind_states, 32, 15, 0, &distort_gen},
    }};
    gui_generator_block_layout(&mouse_block, 1, 27, &out[24]);
    gui_generator_block_layout(&global_block, 1, 19, &out[35]);
    const gui_layout_entry tail[11] = {
        {page_kind_fader, 21, 19, 0, &key_down_bar},
        {page_kind_fader, 24, 19, 0, &key_up_bar},
        {page_kind_fader, 27, 19, 0, &key_colour_bar},
        {page_kind_text, 30, 19, 0, &key_title},
        {page_kind_number, 30, 20, 0, &key_down_number},
        {page_kind_number, 30, 21, 0, &key_up_number},
        {page_kind_number, 30, 22, 0, &key_colour_number},
        {page_kind_states, 30, 23, 0, &key_clear},
        {page_kind_fader, 9, 25, 0, &gen_level_bar},
        {page_kind_fader, 29, 25, 0, &master_level_bar},
        {page_kind_end, 0, 0, 0, nullptr},
    };
    std::copy(tail, tail + 11, &out[46]);
    return out;
}
// Filled by a call at program start, and objects in one file are set up in order of definition, so
// this has to stay below the records and blocks it refers to.
const std::array<gui_layout_entry, 57> layout = master_layout();

// ---- painted bars ----

uint32_t *bar_pixels(gui_rec_fader *r)
{
    // Gives the bar's pixels only when the picture exists, is 32-bit and has the full size of the
    // record, eight pixels per cell. The painters write width times height pixels on the strength
    // of this, and do nothing on null.
    picture &p = r->bar;
    if (!p.pixels || p.kind != gfx_kind_32bit || p.width != r->width * 8 || p.height != r->height * 8)
        return nullptr;
    return reinterpret_cast<uint32_t *>(p.pixels);
}

// The strip dimmed to a quarter with the value's row at full brightness.
void strip_paint(gui_rec_fader *r, const picture &strip)
{
    uint32_t *px = bar_pixels(r);
    const int32_t w = r->width * 8, h = r->height * 8;
    if (!px)
        return;
    // Without a strip of exactly the bar's size the bar is filled with zeros, so it does not keep
    // stale pixels.
    if (!strip.pixels || strip.kind != gfx_kind_32bit || strip.width != w || strip.height != h) {
        std::fill(px, px + (size_t)w * (size_t)h, 0u);
        return;
    }
    const auto *src = reinterpret_cast<const uint32_t *>(strip.pixels);
    // Shifts all channels at once; the mask removes the bits that slid in from the neighbouring
    // channel. 0x00FF8040 becomes 0x003F2010, which is 255, 128 and 64 divided by four.
    for (size_t i = 0; i < (size_t)w * (size_t)h; i++)
        px[i] = (src[i] >> 2) & 0x3F3F3F3Fu;
    // The extra 1 makes the range 256 for a maximum of 255, so a bar 32 pixels high gives eight
    // values to each row. Value 255 yields height 31 and row 0, value 0 yields row 31.
    const int32_t row = std::clamp(h - gui_page_master_bar_height(r, 1) - 1, 0, h - 1);
    memcpy(px + (size_t)row * (size_t)w, src + (size_t)row * (size_t)w, (size_t)w * 4);
}

}  // namespace

// Points into the array above, which lives as long as the program. It is set during start-up, so
// static initialisers in other files must not count on it.
const gui_layout_entry *const gui_page_master_layout = layout.data();

// Scales the value to a height in pixels. With extra 0 the maximum fills the bar: 127 of 127 at
// four cells gives 127 * 32 / 127 = 32. With extra 1 the result stays below the full height as
// long as the range has no fewer steps than the bar has pixels. A missing value or an empty range
// gives 0.
int32_t gui_page_master_bar_height(const gui_rec_fader *r, int32_t extra)
{
    const int64_t range = (int64_t)r->maximum - r->minimum + extra;
    if (!r->value || r->maximum <= r->minimum || range <= 0)
        return 0;
    // The field may hold a number outside the record's range, so it is clamped; 64 bits keep the
    // difference and the product from overflowing.
    const int64_t v = std::clamp<int64_t>(*r->value, r->minimum, r->maximum);
    return (int32_t)((v - r->minimum) * 8 * r->height / range);
}

void gui_page_master_colorize_paint(gui_rec_fader *r)
{
    uint32_t *px = bar_pixels(r);
    if (!px)
        return;
    const int32_t w = r->width * 8, h = r->height * 8;
    const int32_t a = std::clamp(gui_page_master_bar_height(r, 0), 0, h);
    // The hue comes from the mixer state unchecked, so it is clamped before it indexes the
    // palette.
    const gfx_rgb &c = hue_palette[(size_t)std::clamp(mixer_state.colorize_color, 0, 255)];
    const int32_t level = std::clamp(mixer_state.colorize, 0, 127);
    // Moves a channel from white to the hue as the level rises. Level 0 gives 255 and 127 gives
    // the hue itself; a channel of 55 at level 64 gives 255 - 200 * 64 / 127 = 155.
    auto toward = [level](int32_t v) { return (uint32_t)(255 - (255 - v) * level / 127); };
    const uint32_t colour = toward(c.r) << 16 | toward(c.g) << 8 | toward(c.b);
    // Rows are stored from the top, so the first h - a rows are the empty part and the bar grows
    // from the bottom.
    std::fill(px, px + (size_t)w * (size_t)(h - a), 0x303030u);
    std::fill(px + (size_t)w * (size_t)(h - a), px + (size_t)w * (size_t)h, colour);
}

void gui_page_master_colour_paint(gui_rec_fader *r)
{
    strip_paint(r, gui_pages_art.colorize_strip);
    // The colorize bar is filled with the hue chosen here, so it has to be drawn again whenever
    // this one is.
    colorize_bar.repaint = gui_repaint_count;
}

void gui_page_master_key_colour_paint(gui_rec_fader *r)
{
    strip_paint(r, gui_pages_art.key_strip);
}

// ---- options ----

int32_t gui_page_master_get_blur_mode()
{
    const char *name = mixer_state.blur_mode_name;
    // The name may fill its array with no closing zero, so its length is bounded. Comparing
    // lengths as well means a name that merely begins like another does not match. An unknown name
    // gives -1, no option.
    const size_t n = strnlen(name, sizeof mixer_state.blur_mode_name);
    for (int32_t i = 0; mixer_blur_modes[i].name; i++)
        if (strlen(mixer_blur_modes[i].name) == n && strncmp(mixer_blur_modes[i].name, name, n) == 0)
            return i;
    return -1;
}

void gui_page_master_set_blur_mode(int32_t option)
{
    int32_t rows = 0;
    while (mixer_blur_modes[rows].name)
        rows++;
    // The rows are counted up to the null name, so an option past the end of the table is refused
    // before it is used as an index.
    if (option < 0 || option >= rows)
        return;
    const char *name = mixer_blur_modes[option].name;
    snprintf(mixer_state.blur_mode_name, sizeof mixer_state.blur_mode_name, "%s", name);
    // The write index comes from the state, which lines and pastes set.
    const int32_t i = ((mixer_state.blur_seq_index % 8) + 8) % 8;
    // The choice also goes into an eight-place sequence. The index above is brought into 0 to 7
    // even when negative: -3 gives -3 + 8 = 5. After place 7 the next write goes to 0 and replaces
    // the oldest choice.
    snprintf(mixer_state.blur_seq[i], sizeof mixer_state.blur_seq[i], "%s", name);
    mixer_state.blur_seq_index = (i + 1) % 8;
    records_add_event(engine_time, "blur", name, 1);
}

int32_t gui_page_master_get_distort_type()
{
    const int32_t t = mixer_state.time_distort_type;
    // Type 0 and values outside 1 to 3 select no option; types 1 to 3 are options 0 to 2.
    return t >= 1 && t <= 3 ? t - 1 : -1;
}

// Picking a type also switches the distortion on, since any type other than 0 counts as on.
void gui_page_master_set_distort_type(int32_t option)
{
    if (option >= 0 && option <= 2)
        mixer_state.time_distort_type = option + 1;
}

int32_t gui_page_master_get_distort_on()
{
    return mixer_state.time_distort_type != 0;
}

void gui_page_master_set_distort_on(int32_t on)
{
    // Switching on starts with type 1. The type used before is not remembered, because on and off
    // share the field with the type.
    mixer_state.time_distort_type = on ? 1 : 0;
}
