// The playlist page's layout list and callbacks.
//
// The widgets point straight at the launcher's records (midi_launcher for
// the autochange, playlist_scene_fade for the scene fade) and at the
// mixer's MIDI note; firing goes through the launcher, so a click fires
// exactly as a pad, a key or the autochange does. Every callback looks the
// page's bank up afresh: the bank flags may change under the page, and a
// page past the eighth bank has no items at all.
//
// State: gui_page_playlist, the records below and the page's art; engine
// thread only.
#include "gui/pages/gui_page_playlist.h"

#include "core/core_state.h"
#include "core/log.h"
#include "gfxlib/gfx_load.h"
#include "gui/gui.h"
#include "gui/gui_button.h"
#include "gui/gui_choice.h"
#include "gui/gui_draw.h"
#include "gui/gui_states.h"
#include "gui/gui_small_font.h"
#include "gui/gui_time.h"
#include "gui/pages/gui_generator_block.h"
#include "gui/pages/gui_page_mixer_kinds.h"
#include "gui/pages/gui_page_select.h"
#include "gui/pages/gui_page_timeline.h"
#include "gui/pages/gui_pages.h"
#include "mixer/mixer.h"
#include "show/midi.h"
#include "show/timeline.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

gui_page_playlist_state gui_page_playlist;

namespace {

// The toolkit's kinds this page lays out beyond the mixer pages' ones.
enum : int32_t {
    kind_toggle = 16,
    kind_cycle = 19,
    kind_grid = 22,
    kind_cycle_fn = 24,
    kind_cycle_named = 28,
    kind_time = 38,
};

constexpr int32_t thumb_size = 40;
constexpr int32_t note_none = 128;
constexpr uint32_t mark_clear = 0xFF808080u;

// Our own art, drawn by the data generator.
picture title_picture;
picture mark_picture;

// The last fired item's name, one row from the picture's cell to the midi
// label. The shared text picture is a diagram box tall and also takes the
// structure page's labels, so the row keeps a picture of its own.
constexpr int32_t last_width = 33 * 8, last_height = 8;
picture last_picture;
std::string last_shown;

const char *const note_names[12] = {"c ", "c##", "d ", "d##", "e ", "f ", "f##", "g ", "g##", "a ", "a##", "b "};

int32_t floor_mod(int64_t v, int32_t m)
{
    return (int32_t)(((v % m) + m) % m);
}

// Item n of the shown page's bank; null for an empty page or a cell past
// the grid.
midi_launcher_item *page_item(int32_t n)
{
    const int32_t bank = gui_page_playlist_bank(gui_page_playlist.page);
    if (bank < 0 || n < 0 || n > 63)
        return nullptr;
    return &midi_launcher.items[bank][n];
}

// The chosen item while it is still a used item of the launcher.
const midi_launcher_item *chosen_item()
{
    const gui_page_playlist_state &s = gui_page_playlist;
    if (s.chosen_bank < 0 || s.chosen_bank > 7 || s.chosen_item < 0 || s.chosen_item > 63)
        return nullptr;
    const midi_launcher_item &it = midi_launcher.items[s.chosen_bank][s.chosen_item];
    return it.enable[0] ? &it : nullptr;
}

void grid_repaint_all()
{
    gui_page_playlist_grid.previous = gui_grid_all;
    gui_page_playlist_grid.repaint = gui_repaint_count;
}

void timeline_strip_repaint()
{
    gui_page_timeline_strip.repaint = gui_repaint_count;
}

// A fired item in timeline mode: a new entry at the play cursor, while the
// table has room (the launcher has fired it either way).
void timeline_append(int32_t page, int32_t n, const midi_launcher_item &it)
{
    if (!midi_launcher.timeline_mode || timeline_count < 0 || timeline_count >= timeline_max_entries)
        return;
    timeline_add_entry(timeline_cursor_time, it.text.c_str(), 0, 0, 0, 0, 1);
    const int32_t index = timeline_count - 1;
    timeline_entry &e = timeline_entries[index];
    e.launcher_page = page;
    e.launcher_item = n;
    timeline_set_label(index, it.thumbnail);
    timeline_strip_repaint();
}

void white(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t step = 1)
{
    gui_line_dashed(x0, y0, x1, y1, step, 255, 255, 255);
}

void outline(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t v)
{
    gui_line(x0, y0, x1, y0, v, v, v);
    gui_line(x0, y1, x1, y1, v, v, v);
    gui_line(x0, y0, x0, y1, v, v, v);
    gui_line(x1, y0, x1, y1, v, v, v);
}

// Prints the launcher's last fired text when it changed, whoever fired.
void last_update(gui_rec_picture *record)
{
    if (!last_picture.pixels || midi_launcher.last_text == last_shown)
        return;
    last_shown = midi_launcher.last_text;
    memset(last_picture.pixels, 0, (size_t)gfx_picture_bytes(last_picture));
    gui_font_print(gui_small_font(), &last_picture, 255, 0, 1, last_shown.c_str());
    record->repaint = gui_repaint_count;
}

void load_art(const char *name, picture &p)
{
    gfx_picture_release(&p);
    if (gfx_picture_load_unscaled(name, &p) != 0)
        return;
    if (p.kind != gfx_kind_32bit) {
        engine_log("> gui < %s is not a 32-bit picture", name);
        gfx_picture_release(&p);
    }
}

// ---- the records ----

gui_rec_canvas frame_record = {0, gui_page_playlist_paint_frame, gui_page_clear_body51, nullptr, 0};

constexpr gui_states_entry autochange_states[2] = {
    {"#00#autochange~166~#05#~160~~161~", "PAch"},
    {"#00#autochange~166~#01#~162~~163~", "PACH"},
};
gui_rec_states autochange_record = {2, -1, gui_page_playlist_get_autochange, gui_page_playlist_set_autochange,
                                    autochange_states};

gui_rec_time autochange_time = {&midi_launcher.interval, "#02#~169~~170~time", 15, 59999, 0, nullptr, "PCHT",
                                -1, 0, 0, 0, 0};

constexpr gui_cycle_entry sort_entries[4] = {
    {"#0a#~183~#00#~24~#0a#~182~", "PCHa"},
    {"#0a#~183~#00#~25~#0a#~182~", "PCHb"},
    {"~24~+~25~", "PCHc"},
    {"rnd", "PCHd"},
};
gui_rec_cycle_fn sort_record = {4, gui_page_playlist_get_sort, gui_page_playlist_set_sort, -1, sort_entries};

constexpr gui_cycle_entry page_entries[8] = {
    {"PAGE ~1~", "PPGE"}, {"PAGE ~2~", "PPGE"}, {"PAGE ~3~", "PPGE"}, {"PAGE ~4~", "PPGE"},
    {"PAGE ~5~", "PPGE"}, {"PAGE ~6~", "PPGE"}, {"PAGE ~7~", "PPGE"}, {"PAGE ~8~", "PPGE"},
};
gui_rec_cycle_fn page_record = {8, gui_page_playlist_get_page, gui_page_playlist_set_page, -1, page_entries};

gui_rec_toggle timeline_mode_record = {&midi_launcher.timeline_mode, -1, "#05#TIMELINE mode~166~#05#~160~~161~",
                                       "PTLm", "#0a#TIMELINE mode~166~#01#~162~~163~", "PTLM"};
gui_rec_button replace_record = {"#09#~175~replace~134~", gui_page_playlist_replace, "PTRP"};
gui_rec_button update_record = {"#09#~175~update~134~", gui_page_playlist_update, "PTUP"};
gui_rec_text last_text = {"#0b#last~181~"};

gui_rec_toggle fade_record = {&playlist_scene_fade.on, -1, "#02#xfade~166~#05#~160~~161~", "PXfd",
                              "#02#xfade~166~#01#~162~~163~", "PXFD"};
gui_rec_time fade_time = {&playlist_scene_fade.time, "#02#~169~~170~time", 15, 59999, 0, nullptr, "PXFT",
                          -1, 0, 0, 0, 0};
constexpr gui_cycle_entry fade_types[8] = {
    {"cross ", "PXFa"}, {"addsat", "PXFb"}, {" blow ", "PXFc"}, {"shift ", "PXFd"},
    {"block ", "PXFe"}, {"motion", "PXFf"}, {"adsblr", "PXFg"}, {"banner", "PXFh"},
};
gui_rec_cycle fade_type_record = {8, &playlist_scene_fade.type, -1, fade_types};
gui_rec_number fade_param = {"~169~#02#p", 0, 255, &playlist_scene_fade.param, -1, "PXFP", -1};
gui_rec_text midi_text = {"#02#midi"};
gui_rec_cycle_named note_record = {129,
                                   nullptr,
                                   -1,
                                   gui_page_playlist_note_name,
                                   gui_page_playlist_get_note,
                                   gui_page_playlist_set_note,
                                   "PTMN"};

}  // namespace

gui_rec_grid gui_page_playlist_grid = {8,
                                       8,
                                       6,
                                       0,
                                       gui_page_playlist_item_used,
                                       46,
                                       46,
                                       gui_page_playlist_paint_item,
                                       gui_page_playlist_item_click,
                                       gui_page_playlist_item_hover,
                                       "PRIT",
                                       -1,
                                       -1,
                                       0};
gui_rec_picture gui_page_playlist_last = {&last_picture, "PLST", nullptr, last_update, 0};

const gui_layout_entry gui_page_playlist_layout[] = {
    {page_kind_canvas, 0, 0, 0, &frame_record},
    {kind_grid, 0, 2, 0, &gui_page_playlist_grid},
    {page_kind_states, 1, 49, 0, &autochange_record},
    {kind_time, 15, 49, 0, &autochange_time},
    {kind_cycle_fn, 28, 49, 0, &sort_record},
    {kind_cycle_fn, 36, 49, 0, &page_record},
    {kind_toggle, 1, 52, 0, &timeline_mode_record},
    {page_kind_button, 18, 52, 0, &replace_record},
    {page_kind_button, 28, 52, 0, &update_record},
    {page_kind_text, 1, 51, 0, &last_text},
    {page_kind_picture, 6, 51, 0, &gui_page_playlist_last},
    {kind_toggle, 1, 50, 0, &fade_record},
    {kind_time, 10, 50, 0, &fade_time},
    {kind_cycle, 23, 50, 0, &fade_type_record},
    {page_kind_number, 34, 50, 0, &fade_param},
    {page_kind_text, 39, 51, 0, &midi_text},
    {kind_cycle_named, 37, 52, 0, &note_record},
    {page_kind_end, 0, 0, 0, nullptr},
};

void gui_page_playlist_build()
{
    load_art("morphotrack\\gui\\playlist_title.tga", title_picture);
    load_art("morphotrack\\gui\\playlist_mark.tga", mark_picture);
    if (!last_picture.pixels) {
        gfx_picture_alloc8(&last_picture, last_width, last_height);
        last_shown.clear();
        if (last_picture.pixels)
            memset(last_picture.pixels, 0, (size_t)gfx_picture_bytes(last_picture));
    }
}

void gui_page_playlist_release()
{
    gfx_picture_release(&title_picture);
    gfx_picture_release(&mark_picture);
    gfx_picture_release(&last_picture);
    last_shown.clear();
}

void gui_page_playlist_reset()
{
    gui_page_playlist = gui_page_playlist_state{};
}

int32_t gui_page_playlist_bank(int32_t page)
{
    return midi_launcher_bank(page);
}

int32_t gui_page_playlist_item_used(int32_t n)
{
    const midi_launcher_item *it = page_item(n);
    return it && it->enable[0] ? 1 : 0;
}

void gui_page_playlist_paint_item(int32_t n, int32_t used, int32_t x, int32_t y, int32_t hover)
{
    // The cell is cleared first: a page turned to fewer items must not
    // keep the last page's thumbnails.
    gui_fill_rect(x, y, thumb_size, thumb_size, 0, 0, 0);
    const midi_launcher_item *it = page_item(n);
    if (used && it && it->enable[0]) {
        const picture &t = it->thumbnail;
        if (t.kind == gfx_kind_32bit && t.pixels)
            gui_copy_rect(&t, 0, 0, std::min(t.width, thumb_size), std::min(t.height, thumb_size), x, y);
        if (it->enable[1])
            gui_pages_blit_keyed(&mark_picture, 0, 0, thumb_size, thumb_size, x, y, mark_clear);
    }
    if (hover) {
        outline(x, y, x + thumb_size - 1, y + thumb_size - 1, 255);
        outline(x + 1, y + 1, x + thumb_size - 2, y + thumb_size - 2, 0);
    }
}

void gui_page_playlist_item_click(int32_t n, int32_t value, int32_t kind)
{
    gui_page_playlist_state &s = gui_page_playlist;
    if (kind == 3) {
        s.page = floor_mod((int64_t)s.page + value, 8);
        grid_repaint_all();
        return;
    }
    midi_launcher_item *it = page_item(n);
    if (!it || !it->enable[0])
        return;
    if (kind == 1) {
        it->enable[1] ^= 1;
        return;
    }
    if (kind != 0 || !midi_launcher_fire(s.page, n))
        return;
    s.chosen_bank = gui_page_playlist_bank(s.page);
    s.chosen_page = s.page;
    s.chosen_item = n;
    timeline_append(s.page, n, *it);
}

int32_t gui_page_playlist_item_hover(int32_t n, int32_t x, int32_t y)
{
    return gui_event.x >= x && gui_event.x < x + thumb_size && gui_event.y >= y && gui_event.y < y + thumb_size;
}

int32_t gui_page_playlist_get_autochange()
{
    return midi_launcher.autochange ? 1 : 0;
}

void gui_page_playlist_set_autochange(int32_t value)
{
    midi_launcher.autochange = value ? 1 : 0;
    // Switched on, the walk starts again from its first item.
    if (value) {
        midi_launcher.timer = 0;
        midi_launcher.last_index = -1;
    }
}

int32_t gui_page_playlist_get_sort()
{
    return std::clamp(midi_launcher.mode, 0, 3);
}

void gui_page_playlist_set_sort(int32_t value)
{
    midi_launcher.mode = std::clamp(value, 0, 3);
}

int32_t gui_page_playlist_get_page()
{
    return gui_page_playlist.page;
}

void gui_page_playlist_set_page(int32_t value)
{
    gui_page_playlist.page = floor_mod(value, 8);
    grid_repaint_all();
}

void gui_page_playlist_replace()
{
    const midi_launcher_item *it = chosen_item();
    const int32_t index = timeline_view.selected;
    // No selection, or one left over from a table that has since shrunk.
    if (!it || index < 0 || index >= std::min(timeline_count, timeline_max_entries))
        return;
    timeline_entry &e = timeline_entries[index];
    e.launcher_page = gui_page_playlist.chosen_page;
    e.launcher_item = gui_page_playlist.chosen_item;
    e.preset = it->text;
    timeline_set_label(index, it->thumbnail);
    timeline_strip_repaint();
}

void gui_page_playlist_update()
{
    const midi_launcher_item *it = chosen_item();
    if (!it)
        return;
    store_request = 1;
    store_request_target = it->text;
}

const char *gui_page_playlist_note_name(int32_t n)
{
    if (n < 0 || n >= note_none)
        return "none";
    static char name[16];
    snprintf(name, sizeof name, "%s%2d", note_names[n % 12], n / 12 - 2);
    return name;
}

int32_t gui_page_playlist_get_note()
{
    const int32_t v = mixer_state.midi_note;
    return v >= 0 && v < note_none ? v : note_none;
}

void gui_page_playlist_set_note(int32_t value)
{
    mixer_state.midi_note = value >= 0 && value < note_none ? value : 255;
}

void gui_page_playlist_paint_frame(int32_t x, int32_t y, gui_rec_canvas *)
{
    gui_fill_rect(x, y, 376, 432, 0, 0, 0);
    gui_pages_rerender_cells(x, y, 376, 432);
    gui_page_pattern_frame(x, y + 8, 376, 424, 16);
    gui_pages_blit_keyed(&title_picture, 0, 0, title_picture.width, title_picture.height, x, y, 0);
    white(x, y + 8, x + 375, y + 8);
    white(x, y + 431, x + 375, y + 431);
    white(x, y + 8, x, y + 431);
    white(x + 375, y + 8, x + 375, y + 431);
    white(x, y + 384, x + 375, y + 384, 2);
}
