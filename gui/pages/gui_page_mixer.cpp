// The three fader pages: the fader and its number, the mode text and
// selector, the outline, mix and key settings, the map thumbnail with its
// wheel and invert button, the rotation and the fader's generator block.
//
// The three pages differ only in the fader they serve (fader 1 adds the
// frame canvas, the third-map switch and the four buttons), so each page's
// records live in one fader_page, bound by fader index; the callbacks that
// the toolkit calls without a user pointer are instantiated per fader.
//
// State: the records, the three thumbnail pictures and the third-map mark;
// the engine thread only. The cached thumbnail indexes are the mixer's
// gui_fadermap_preview_index, which map writers on any thread reset.
#include "gui/pages/gui_page_mixer.h"

#include "core/engine_clock.h"
#include "gui/gui.h"
#include "gui/gui_button.h"
#include "gui/gui_choice.h"
#include "gui/gui_colour.h"
#include "gui/gui_fader.h"
#include "gui/gui_number.h"
#include "gui/gui_states.h"
#include "gui/pages/gui_generator_block.h"
#include "gui/pages/gui_page_master.h"
#include "gui/pages/gui_page_mixer_kinds.h"
#include "mixer/fader_maps.h"
#include "mixer/faders/fader_modes.h"
#include "mixer/mixer.h"
#include "show/records.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <span>
#include <string>

// Nonzero gives the container fader 1, fader 2, fader 3 and master; zero puts the master in the
// third slot and leaves fader 3 out. A change reaches the container when gui_page_mixer_arrange
// next runs.
uint8_t gui_wide_layout;
// Borrowed 8-bit picture of 32 x 24 pixels, or null. gui_page_mixer_map_update copies all 768
// bytes, so whoever sets it must keep them readable while the mark is set.
const uint8_t *gui_page_mixer_third_thumbnail;
// Nonzero asks for one copy of the third thumbnail into fader 1's picture. The update clears it
// even when the pointer is null, so each new image needs the mark set again.
uint8_t gui_page_mixer_third_mark;

// Columns are the mixer's mode name, the text shown and the index of its button in mode_options,
// -1 for a mode without a button. Counting ~1~ or ~2~ as one glyph, each text fills ten cells, so
// a short name overwrites a longer one. The row with a null name ends the searches and must stay
// last.
const gui_fader_mode_row gui_fader_mode_rows[] = {
    {"cross", "CROSS     ", 0},        {"strobo", "STROBO    ", 14},     {"stripe", "STRIPE    ", -1},
    {"fatstripe", "FAT STRIPE", -1},   {"shift1", "SHIFT ~1~   ", -1}, {"shift2", "SHIFT ~2~   ", -1},
    {"map", "MAP       ", 8},          {"lumakey", "LUMA KEY  ", 1},     {"lumashade", "LUMA SHADE", 2},
    {"keyindark", "KEYIN DARK", -1},   {"keyinlite", "KEYIN LITE", -1},  {"1hstripe", "~1~HSTRIPE  ", -1},
    {"1vstripe", "~1~VSTRIPE  ", -1},  {"colorize", "COLORIZE  ", 3},    {"mapalfa", "MAP ALFA  ", 9},
    {"mapalfarot", "MAPALFAROT", 10},  {"movebox", "MOVE BOX  ", 11},    {"hstripes", "H STRIPES ", -1},
    {"vstripes", "V STRIPES ", -1},    {"flash", "FLASH     ", 15},     {"lumacut", "LUMA CUT  ", 12},
    {"lumacutinv", "LUMACUTINV", 13},  {"add", "ADD       ", 4},       {"addsatur", "ADD SATUR ", 5},
    {"dif", "DIF       ", 6},          {"offset", "OFFSET    ", 7},      {"colorkey", "COLOR KEY ", -1},
    {"alfa", "ALFA      ", -1},        {nullptr, nullptr, -1},
};

namespace {

const gui_fader_mode_row *mode_row(const char *name)
{
    for (const gui_fader_mode_row *r = gui_fader_mode_rows; r->name; r++)
        if (strcmp(r->name, name) == 0)
            return r;
    return nullptr;
}

// ---- the flags of the two-state rows, per fader ----

template <int F>
int32_t get_gen()
{
    // Any nonzero value reads as 1, so the result always picks one of the row's two entries.
    return mixer_state.fader_gen[F].on != 0;
}
template <int F>
void set_gen(int32_t v)
{
    mixer_state.fader_gen[F].on = v != 0;
}
// The field is a template argument as well as the fader, so one body serves several fields and
// each instance is still a plain function pointer.
template <int F, int32_t mixer_fader_state::*M>
int32_t get_flag()
{
    return mixer_state.fader[F].*M != 0;
}
template <int F, int32_t mixer_fader_state::*M>
void set_flag(int32_t v)
{
    mixer_state.fader[F].*M = v != 0;
}
// The sequence player keeps whatever it is handed.
template <int F>
void set_seq(int32_t v)
{
    mixer_state.fader[F].seq_play = v;
}
template <int F>
int32_t get_rotate_gen()
{
    return mixer_state.fader[F].rotate_gen;
}
template <int F>
void set_rotate_gen(int32_t v)
{
    mixer_state.fader[F].rotate_gen = v;
}
// The direction rows show state 1 for a backward direction; the rotation
// counts 0 as backward, the outline fade only a negative step.
template <int F>
int32_t get_fade_dir()
{
    return mixer_state.fader[F].outline_fade_dir < 0;
}
template <int F>
void set_fade_dir(int32_t v)
{
    // Stores -1 or 1 and never 0, so the getter reads back the state just set.
    mixer_state.fader[F].outline_fade_dir = v ? -1 : 1;
}
template <int F>
int32_t get_rotate_dir()
{
    return mixer_state.fader[F].rotate_dir <= 0;
}
template <int F>
void set_rotate_dir(int32_t v)
{
    // A stored 0 shows as state 1; setting state 1 turns it into -1, and setting state 0 into 1.
    mixer_state.fader[F].rotate_dir = v ? -1 : 1;
}
int32_t get_map_3rd()
{
    // One flag for the whole mixer, not one per fader, hence no template here.
    return mixer_state.fader_map_3rd != 0;
}
void set_map_3rd(int32_t v)
{
    mixer_state.fader_map_3rd = v != 0;
}
template <int F>
int32_t get_mode()
{
    return gui_page_mixer_get_mode(F);
}
template <int F>
void set_mode(int32_t k)
{
    gui_page_mixer_set_mode(F, k);
}
template <int F>
void invert()
{
    gui_page_mixer_invert(F);
}

// callbacks_of fills this by position. All getters share one type and all the int32_t setters
// another, so two swapped members would still compile and silently drive the wrong row: change the
// order in both places together.
struct fader_callbacks {
    int32_t (*get_gen)();
    void (*set_gen)(int32_t);
    int32_t (*get_seq)();
    void (*set_seq)(int32_t);
    int32_t (*get_outline)();
    void (*set_outline)(int32_t);
    int32_t (*get_fade)();
    void (*set_fade)(int32_t);
    int32_t (*get_fade_dir)();
    void (*set_fade_dir)(int32_t);
    int32_t (*get_mix)();
    void (*set_mix)(int32_t);
    int32_t (*get_rotate_gen)();
    void (*set_rotate_gen)(int32_t);
    int32_t (*get_rotate)();
    void (*set_rotate)(int32_t);
    int32_t (*get_rotate_dir)();
    void (*set_rotate_dir)(int32_t);
    int32_t (*get_mode)();
    void (*set_mode)(int32_t);
    void (*invert)();
};

template <int F>
constexpr fader_callbacks callbacks_of()
{
    using S = mixer_fader_state;
    return {get_gen<F>,        set_gen<F>,        get_flag<F, &S::seq_play>, set_seq<F>,
            get_flag<F, &S::outline>, set_flag<F, &S::outline>, get_flag<F, &S::outline_fade>,
            set_flag<F, &S::outline_fade>, get_fade_dir<F>, set_fade_dir<F>, get_flag<F, &S::mix>,
            set_flag<F, &S::mix>, get_rotate_gen<F>, set_rotate_gen<F>, get_flag<F, &S::rotate>,
            set_flag<F, &S::rotate>, get_rotate_dir<F>, set_rotate_dir<F>, get_mode<F>, set_mode<F>,
            invert<F>};
}
// Indexed by fader. Being constexpr, the table is complete before the layouts below are
// initialised, and bind_page reads it at that time.
constexpr fader_callbacks fader_calls[3] = {callbacks_of<0>(), callbacks_of<1>(), callbacks_of<2>()};

// ---- the records ----

constexpr const char *off_glyphs = "#05#~160~~161~";
constexpr const char *on_glyphs = "#01#~162~~163~";

// The position in this array is the option number that gui_fader_mode_rows refers to: entry 14,
// "str", is the row "strobo" with option 14. Reordering the entries means renumbering that table.
constexpr gui_options_entry mode_options[16] = {
    {0, 0, "crs", "MFcr"},  {0, 1, "lum", "MFlm"},  {0, 2, "lsh", "MFls"},  {0, 3, "col", "MFcl"},
    {5, 0, "add", "MFad"},  {5, 1, "ads", "MFas"},  {5, 2, "dif", "MFdf"},  {5, 3, "off", "MFof"},
    {10, 0, "map", "MFmp"}, {10, 1, "mpa", "MFma"}, {10, 2, "mar", "MFmr"}, {10, 3, "box", "MFbx"},
    {15, 0, "lmc", "MFlc"}, {15, 1, "lci", "MFli"}, {15, 2, "str", "MFst"}, {15, 3, "fls", "MFfl"},
};
// The help ids carry a fixed digit 1, because only fader 1's page lists this button row.
constexpr gui_buttonrow_entry unit_buttons[4] = {
    {0, 0, "~142~", "M1UN"}, {1, 0, "~143~", "M1UN"}, {2, 0, "~144~", "M1UN"}, {3, 0, "~145~", "M1UN"}};

// A two-state row's labels and help ids, kept with the page: the help ids
// carry the fader's digit.
struct states_texts {
    std::array<std::array<char, 48>, 2> label;
    std::array<std::array<char, 5>, 2> help;
    // Points into label and help of the same object, so a filled states_texts must not be copied
    // or moved: the copy's entries would still refer to the old strings.
    std::array<gui_states_entry, 2> entries;
};

// Many records here point at other members of the same page, such as helps, index and thumbnail,
// so a page is bound in place and must keep its address.
struct fader_page {
    int32_t index;
    gui_rec_canvas canvas;
    gui_rec_fader bar;
    gui_rec_number number;
    gui_rec_dyntext mode_text;
    gui_rec_text arrow, title;
    gui_rec_options modes;
    gui_rec_text outline_mark;
    gui_rec_colour outline_colour;
    gui_rec_fader key_level;
    gui_rec_buttonrow units;
    gui_rec_number map_number, rotate_add;
    gui_rec_states gen, seq, outline, fade, fade_dir, mix, map_3rd, rotate_gen, rotate, rotate_dir;
    gui_rec_states_switch map_switch;
    gui_rec_picture map;
    gui_rec_button invert;
    gui_generator_block generator;
    // The pixels are allocated on the first map update and freed by gui_page_mixer_release.
    picture thumbnail;
    std::array<std::array<char, 5>, 9> helps;
    states_texts gen_t, seq_t, outline_t, fade_t, fade_dir_t, mix_t, map_3rd_t, rotate_gen_t, rotate_t,
        rotate_dir_t;
};
// The layout rows hold addresses of records in this array, and fader_of_record recognises a
// picture by its address here.
fader_page pages[3];

const char *number_labels[3] = {"~169~~167~~167~~170~#06#CROSSFADE#10#~1~",
                                "~169~~167~~167~~170~#06#CROSSFADE#20#~2~",
                                "~169~~167~~167~~170~#00#MASTER#06#FADE"};
const char *title_texts[3] = {"~150~~167~~167~~167~~167~~167~~140~fader1", "~150~~167~~167~~167~~167~~167~~140~fader2",
                              "~150~~167~~167~~167~~167~~167~~140~fader3"};
const char *block_titles[3] = {"#04#CF~1~GEN~241~", "#04#CF~2~GEN~241~", "#04#CF~3~GEN~241~"};

// "M1xx" with the fader's digit.
void help_id(std::array<char, 5> &out, int32_t f, const char *tail)
{
    // Four characters and the terminator fill the five bytes exactly: fader 0 with "XF" gives
    // "M1XF". A fader index of two digits would cut the tail.
    snprintf(out.data(), out.size(), "M%d%.2s", f + 1, tail);
}

// A two-state row: label a/b (or the word with the off and on glyphs) and
// help tails for state 0 and 1.
gui_rec_states states(states_texts &t, int32_t f, const char *label0, const char *label1, const char *help0,
                      const char *help1, int32_t (*getter)(), void (*setter)(int32_t))
{
    // The labels are copied, not pointed to, because word_states passes buffers from its own
    // stack. Text beyond 47 characters is cut.
    snprintf(t.label[0].data(), t.label[0].size(), "%s", label0);
    snprintf(t.label[1].data(), t.label[1].size(), "%s", label1);
    help_id(t.help[0], f, help0);
    help_id(t.help[1], f, help1);
    t.entries = {{{t.label[0].data(), t.help[0].data()}, {t.label[1].data(), t.help[1].data()}}};
    return {2, -1, getter, setter, t.entries.data()};
}
// Joins the word, ~166~ and the glyphs for each state: "#03#gen" becomes
// "#03#gen~166~#05#~160~~161~" for state 0, 26 characters of the 47 available.
gui_rec_states word_states(states_texts &t, int32_t f, const char *word, const char *help0, const char *help1,
                           int32_t (*getter)(), void (*setter)(int32_t))
{
    char a[48], b[48];
    snprintf(a, sizeof a, "%s~166~%s", word, off_glyphs);
    snprintf(b, sizeof b, "%s~166~%s", word, on_glyphs);
    return states(t, f, a, b, help0, help1, getter, setter);
}

// Runs while the layouts are initialised, before main. It stores addresses of mixer_state fields
// rather than their values, so the records follow the live state afterwards.
void bind_page(int32_t f)
{
    fader_page &p = pages[f];
    mixer_fader_state &s = mixer_state.fader[f];
    const fader_callbacks &c = fader_calls[f];
    p.index = f;
    for (size_t i = 0; i < p.helps.size(); i++) {
        // The order fixes the indexes used below: helps[0] goes to both the bar and the number,
        // helps[7] to the map picture, helps[8] to the invert button.
        static const char *const tails[9] = {"XF", "FN", "OC", "KL", "UN", "FM", "RS", "FP", "FI"};
        help_id(p.helps[i], f, tails[i]);
    }
    p.canvas = {0, gui_page_mixer_paint, nullptr, nullptr, 0};
    // The bar and the number share one variable, cross_fade[f], so moving either changes what the
    // other shows.
    p.bar = gui_page_fader_record(gui_fader_vertical, "", 5, 8, 255, &mixer_state.cross_fade[f], p.helps[0].data());
    p.number = {number_labels[f], 0, 255, &mixer_state.cross_fade[f], -1, p.helps[0].data(), -1};
    p.mode_text = {};
    p.mode_text.produce = gui_page_mixer_mode_text;
    // The text callback learns its fader through this pointer, so p.index must be set and stay in
    // place.
    p.mode_text.user = &p.index;
    p.mode_text.help = p.helps[1].data();
    p.arrow = {"~155~"};
    p.title = {title_texts[f]};
    p.gen = word_states(p.gen_t, f, "#03#gen", "Gn", "GN", c.get_gen, c.set_gen);
    p.seq = word_states(p.seq_t, f, "#03#seq", "Sq", "SQ", c.get_seq, c.set_seq);
    p.modes = {1, 16, -1, c.get_mode, c.set_mode, 1, 0, mode_options};
    p.outline = word_states(p.outline_t, f, "#04#OLN", "Ol", "OL", c.get_outline, c.set_outline);
    p.outline_mark = {"#04#~169~"};
    p.outline_colour = {&s.outline_r, &s.outline_g, &s.outline_b, -1, p.helps[2].data(), 0, {}, 0, 0};
    p.fade = word_states(p.fade_t, f, "#03#fad", "Of", "OF", c.get_fade, c.set_fade);
    p.fade_dir = states(p.fade_dir_t, f, "#03#dir~166~#00#~24~", "#03#dir~166~#00#~25~", "FD", "Fd",
                        c.get_fade_dir, c.set_fade_dir);
    p.mix = states(p.mix_t, f, "#04#MIX~166~#00#~136~~137~", "#04#MIX~166~#00#~138~~139~", "ML", "MR", c.get_mix,
                   c.set_mix);
    p.key_level = gui_page_fader_record(gui_fader_horizontal, "#04#KL", 2, 1, 127, &s.key_level, p.helps[3].data());
    p.units = {4, nullptr, unit_buttons};
    p.map_number = {"#04#~169~FMAP", 0, 255, &s.map, -1, p.helps[5].data(), -1};
    p.map_3rd = word_states(p.map_3rd_t, f, "#03#ms3", "Ms", "MS", get_map_3rd, set_map_3rd);
    p.rotate_gen = word_states(p.rotate_gen_t, f, "#03#gen", "Rg", "RG", c.get_rotate_gen, c.set_rotate_gen);
    // Holds both the third-map row and the rotation generator row. Fader 1's page lists this
    // switch where the other pages list rotate_gen directly.
    p.map_switch = {&p.map_3rd, &p.rotate_gen, 0};
    p.rotate_add = {"#02#~169~lrot~166~", 0, 511, &s.rotate_add, -1, p.helps[6].data(), -1};
    p.rotate = states(p.rotate_t, f, off_glyphs, on_glyphs, "Lr", "LR", c.get_rotate, c.set_rotate);
    p.rotate_dir = states(p.rotate_dir_t, f, "#03#dir~166~#00#~24~", "#03#dir~166~#00#~25~", "RD", "Rd",
                          c.get_rotate_dir, c.set_rotate_dir);
    p.map = {&p.thumbnail, p.helps[7].data(), gui_page_mixer_map_click, gui_page_mixer_map_update, 0};
    p.invert = {"~141~", c.invert, p.helps[8].data()};
    gui_generator_block_bind(&p.generator, &mixer_state.fader_gen[f], block_titles[f]);
}

// The rows every fader page shares, then fader 1's own. Rows the page
// leaves out come back as kind -2 and are dropped.
template <size_t N>
std::array<gui_layout_entry, N> page_layout(int32_t f)
{
    // Comes before the rows are listed, since map_switch, the texts and the generator block have
    // to be bound before a panel is built from them.
    bind_page(f);
    fader_page &p = pages[f];
    const bool first = f == 0;
    const gui_layout_entry rows[] = {
        {first ? page_kind_canvas : -2, 0, 0, 0, &p.canvas},
        {page_kind_fader, 1, 1, 0, &p.bar},
        {page_kind_number, 2, 9, 0, &p.number},
        {page_kind_dyntext, 6, 1, 0, &p.mode_text},
        {page_kind_text, 6, 2, 0, &p.arrow},
        {page_kind_text, 6, 3, 0, &p.title},
        {page_kind_states, 7, 4, 0, &p.gen},
        {page_kind_states, 7, 6, 0, &p.seq},
        {page_kind_options, 1, 11, 0, &p.modes},
        {page_kind_states, 7, 19, 0, &p.outline},
        {page_kind_text, 6, 19, 0, &p.outline_mark},
        {page_kind_colour, 1, 19, 0, &p.outline_colour},
        {page_kind_states, 7, 21, 0, &p.fade},
        {page_kind_states, 7, 22, 0, &p.fade_dir},
        {page_kind_states, 1, 25, 0, &p.mix},
        {page_kind_fader, 11, 25, 0, &p.key_level},
        {first ? page_kind_buttonrow : -2, 15, 25, 0, &p.units},
        {page_kind_number, 1, 16, 0, &p.map_number},
        first ? gui_layout_entry{page_kind_states_switch, 13, 16, 0, &p.map_switch}
              : gui_layout_entry{page_kind_states, 13, 16, 0, &p.rotate_gen},
        {page_kind_number, 1, 17, 0, &p.rotate_add},
        {page_kind_states, 10, 17, 0, &p.rotate},
        {page_kind_states, 13, 17, 0, &p.rotate_dir},
        {page_kind_picture, 15, 19, 0, &p.map},
        {page_kind_button, 18, 18, 0, &p.invert},
    };
    // N has to cover the kept rows, the generator block and the end row, as the writes below are
    // unchecked. Fader 1 keeps all 24 rows and the others 22, so 36 and 34 both leave 11 for the
    // block. A row added above needs a larger N.
    std::array<gui_layout_entry, N> out{};
    size_t n = 0;
    for (const gui_layout_entry &r : rows)
        if (r.kind != -2)
            out[n++] = r;
    gui_generator_block_layout(&p.generator, 1, 27, &out[n]);
    n += gui_generator_block_rows;
    // gui_page_mixer_build counts rows up to this one, so it must come last.
    out[n] = {page_kind_end, 0, 0, 0, nullptr};
    return out;
}

// The initialiser also binds the page's records, so these three definitions do the whole setup of
// pages.
const std::array<gui_layout_entry, 36> layout1 = page_layout<36>(0);
const std::array<gui_layout_entry, 34> layout2 = page_layout<34>(1);
const std::array<gui_layout_entry, 34> layout3 = page_layout<34>(2);

// ---- thumbnails ----

int32_t fader_of_record(const gui_rec_picture *record)
{
    // Compares addresses, not contents: a copy of a record gives -1, and both picture callbacks
    // then do nothing.
    for (int32_t f = 0; f < 3; f++)
        if (record == &pages[f].map)
            return f;
    return -1;
}

// Allocates on first use; if that leaves no pixels it returns false and the next call tries again.
// The check on kind and size is what lets the update copy a fixed 768 bytes.
bool thumbnail_ready(picture &p)
{
    if (!p.pixels)
        gfx_picture_alloc8(&p, 32, 24);
    return p.pixels && p.kind == gfx_kind_8bit && p.width == 32 && p.height == 24;
}

}  // namespace

const gui_layout_entry *const gui_page_mixer1_layout = layout1.data();
const gui_layout_entry *const gui_page_mixer2_layout = layout2.data();
const gui_layout_entry *const gui_page_mixer3_layout = layout3.data();

// Fields not named here stay zero. The label and help pointers are stored as given, so their
// strings must outlive the record.
gui_rec_fader gui_page_fader_record(uint8_t mode, const char *label, uint8_t w, uint8_t h, int32_t maximum,
                                    int32_t *value, const char *help, void (*paint)(gui_rec_fader *))
{
    gui_rec_fader r{};
    r.mode = mode;
    r.label = label;
    r.width = w;
    r.height = h;
    r.maximum = maximum;
    r.value = value;
    // Lies outside the 0 to 255 and 0 to 127 ranges the fader pages use, so no real value equals
    // it at the start.
    r.last_shown = -1;
    r.help = help;
    r.paint = paint;
    return r;
}

// ---- the container ----

gui_panel gui_page_mixer_panels[4];

namespace {

gui_panel spare_panel;      // the fourth slot of the narrow layout: nothing
// The container's rows point at these references, so the arrangement changes by swapping the panel
// pointers, with no rebuilding. The starting values match the wide layout.
gui_rec_panelref container_refs[4] = {{&gui_page_mixer_panels[0]}, {&gui_page_mixer_panels[1]},
                                      {&gui_page_mixer_panels[2]}, {&gui_page_mixer_panels[3]}};

// Keeps a second build from filling the panels again; the release clears it so that a later build
// starts afresh.
bool panels_built;

}  // namespace

// The slots start 20 columns apart. In the narrow layout the master page sits at column 40.
const gui_layout_entry gui_page_mixer_layout[] = {
    {page_kind_panel, 0, 0, 0, &container_refs[0]},  {page_kind_panel, 20, 0, 0, &container_refs[1]},
    {page_kind_panel, 40, 0, 0, &container_refs[2]}, {page_kind_panel, 60, 0, 0, &container_refs[3]},
    {page_kind_end, 0, 0, 0, nullptr},
};

// All four panels stay built in either layout; this only chooses which ones the container refers
// to. In the narrow layout fader 3's panel is kept but not referred to.
void gui_page_mixer_arrange()
{
    container_refs[0].panel = &gui_page_mixer_panels[0];
    container_refs[1].panel = &gui_page_mixer_panels[1];
    container_refs[2].panel = gui_wide_layout ? &gui_page_mixer_panels[2] : &gui_page_mixer_panels[3];
    container_refs[3].panel = gui_wide_layout ? &gui_page_mixer_panels[3] : &spare_panel;
}

void gui_page_mixer_build()
{
    if (!panels_built) {
        const gui_layout_entry *lists[4] = {gui_page_mixer1_layout, gui_page_mixer2_layout, gui_page_mixer3_layout,
                                            gui_page_master_layout};
        for (int32_t i = 0; i < 4; i++) {
            size_t n = 0;
            // Finds the end row, which the span below includes through n + 1.
            while (lists[i][n].kind != page_kind_end)
                n++;
            // Drops the old list pointer without freeing anything, which is right only because
            // panels_built is false here: the panels were either never built or already released.
            gui_page_mixer_panels[i].first = nullptr;
            gui_panel_build(&gui_page_mixer_panels[i], std::span<const gui_layout_entry>(lists[i], n + 1));
        }
        panels_built = true;
    }
    // Outside the guard, so calling the build again after changing gui_wide_layout is enough to
    // apply it.
    gui_page_mixer_arrange();
}

void gui_page_mixer_free_pictures(gui_panel *panel)
{
    // A null panel is allowed and does nothing. The message goes to every item, not just pictures,
    // and item->next is read after the dispatch, so a handler must leave the item itself alive.
    for (gui_item *item = panel ? panel->first : nullptr; item; item = item->next)
        gui_item_dispatch(gui_msg_free, item);
}

void gui_page_mixer_release()
{
    if (panels_built)
        for (gui_panel &p : gui_page_mixer_panels) {
            // Has to come before the panel release, because it walks the panel's item list.
            gui_page_mixer_free_pictures(&p);
            gui_panel_release(&p);
        }
    panels_built = false;
    for (fader_page &p : pages)
        gfx_picture_release(&p.thumbnail);
    // The thumbnails are gone, so the cached indexes must not match any more. Otherwise an
    // unchanged map number would make the next update return early and leave the newly allocated
    // picture unfilled.
    for (std::atomic<int32_t> &cached : gui_fadermap_preview_index)
        cached = -1;
}

// ---- callbacks ----

namespace {

// A mode name as the mixer keeps it: at most 29 characters, maybe without
// its end.
std::string mode_name_of(int32_t f)
{
    const char *name = mixer_state.fader[f].mode_name;
    // The length is bounded by the field's size and the string adds the terminator that strcmp in
    // mode_row relies on.
    return std::string(name, strnlen(name, sizeof mixer_state.fader[f].mode_name));
}

int32_t fader_index(const void *user)
{
    // Null or an index outside 0 to 2 falls back to fader 0, which keeps texts[f] within its three
    // buffers.
    const int32_t f = user ? *static_cast<const int32_t *>(user) : 0;
    return f >= 0 && f <= 2 ? f : 0;
}

}  // namespace

const char *gui_page_mixer_mode_text(void *user, uint8_t *)
{
    // One buffer per fader, so a returned text holds until the next call for the same fader and
    // the three pages do not overwrite each other.
    static char texts[3][48];
    const int32_t f = fader_index(user);
    const gui_fader_mode_row *row = mode_row(mode_name_of(f).c_str());
    snprintf(texts[f], sizeof texts[f], "~154~#01#%s", row ? row->text : "???");
    return texts[f];
}

int32_t gui_page_mixer_get_mode(int32_t f)
{
    if (f < 0 || f > 2)
        return -1;
    const gui_fader_mode_row *row = mode_row(mode_name_of(f).c_str());
    // Also -1 for a known mode without a button, such as "stripe", so no option is shown as
    // selected.
    return row ? row->option : -1;
}

void gui_page_mixer_set_mode(int32_t f, int32_t option)
{
    static void (*const select[3])(const char *) = {mixer_set_fader1_mode, mixer_set_fader2_mode,
                                                     mixer_set_fader3_mode};
    static const char *const commands[3] = {"fader", "fader2", "fader3"};
    // The check on negative options matters: -1 would otherwise match the first row without a
    // button and select "stripe".
    if (f < 0 || f > 2 || option < 0)
        return;
    const gui_fader_mode_row *row = gui_fader_mode_rows;
    while (row->name && row->option != option)
        row++;
    // Having a button is not enough: the mode must also be found by fader_mode_find, or neither
    // the state nor the records change.
    if (!row->name || !fader_mode_find(row->name))
        return;
    select[f](row->name);
    // Read after the select call, so the event carries the parameter as it stands with the new
    // mode.
    const char *param = mixer_state.fader[f].param;
    const int param_len = (int)strnlen(param, sizeof mixer_state.fader[f].param);
    char text[80];
    // Mode "lumakey" with parameter "40" is recorded as "lumakey,40"; without a parameter there is
    // no comma. The precision bounds the read if the field has no terminator.
    if (param_len > 0)
        snprintf(text, sizeof text, "%s,%.*s", row->name, param_len, param);
    else
        snprintf(text, sizeof text, "%s", row->name);
    records_add_event(engine_time, commands[f], text, 1);
}

void gui_page_mixer_map_click(gui_rec_picture *record)
{
    const int32_t f = fader_of_record(record);
    const int32_t count = mixer_fader_map_count;
    // The position must fall on the 32 x 24 picture. A click without wheel movement does nothing,
    // and the test on count keeps the modulo below from dividing by zero.
    if (f < 0 || gui_event.x < 0 || gui_event.x > 31 || gui_event.y < 0 || gui_event.y > 23 ||
        gui_event.wheel == 0 || count <= 0)
        return;
    // With the third map on, fader 1 blends through it between the ends:
    // its map stays put until the fader rests at one end.
    const int32_t cf = mixer_state.cross_fade[0];
    if (f == 0 && mixer_state.fader_map_3rd && cf > 0 && cf < 255)
        return;
    int32_t &map = mixer_state.fader[f].map;
    // Wraps both ways: with 10 maps, map 0 and wheel -1 give -1, then 9; map 9 and wheel 1 give 0.
    // The first modulo can be negative, hence the added count. The sum is 64-bit so it cannot
    // overflow, and an index past the list is brought back into range.
    map = (int32_t)(((int64_t)map + gui_event.wheel) % count + count) % count;
}

void gui_page_mixer_map_update(gui_rec_picture *record)
{
    const int32_t f = fader_of_record(record);
    if (f < 0 || !thumbnail_ready(pages[f].thumbnail))
        return;
    uint8_t *shown = pages[f].thumbnail.pixels;
    if (f == 0 && mixer_state.fader_map_3rd && gui_page_mixer_third_mark) {
        if (gui_page_mixer_third_thumbnail)
            memcpy(shown, gui_page_mixer_third_thumbnail, 32 * 24);
        gui_page_mixer_third_mark = 0;
        record->repaint = gui_repaint_count;
        // Matches no loaded map, so the next update without a mark copies fader 1's own map again.
        gui_fadermap_preview_index[0] = -1;
        return;
    }
    const int32_t map = mixer_state.fader[f].map;
    // The usual exit: the picture already shows this map, so nothing is copied or repainted.
    // Resetting the cached index to -1 is how a changed map with the same number gets past this
    // test.
    if (map == gui_fadermap_preview_index[f].load())
        return;
    // A map index from a line or a key may lie past the loaded maps: that
    // shows an empty thumbnail rather than memory after the list.
    bool copied = false;
    if (map >= 0 && map < mixer_fader_map_count && map < fader_map_max) {
        // Held over both the checks and the copy, so another holder of this map's lock cannot
        // replace the pixels in between.
        std::lock_guard<std::mutex> hold(fader_map_locks[map]);
        const picture &t = fader_maps[map].thumbnail;
        if (t.pixels && t.kind == gfx_kind_8bit && t.width == 32 && t.height == 24) {
            memcpy(shown, t.pixels, 32 * 24);
            copied = true;
        }
    }
    if (!copied)
        memset(shown, 0, 32 * 24);
    // Stored for an empty thumbnail too, so a bad index is cleared and repainted once instead of
    // on every update.
    gui_fadermap_preview_index[f] = map;
    record->repaint = gui_repaint_count;
}

void gui_page_mixer_invert(int32_t f)
{
    if (f < 0 || f > 2)
        return;
    // Only raises a request in the state; no pixels are changed here.
    mixer_state.fader[f].invert = 1;
    // All three are reset, not just f, because several pages may be showing the same map.
    for (std::atomic<int32_t> &cached : gui_fadermap_preview_index)
        cached = -1;
}
