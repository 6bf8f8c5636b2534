// The timeline page's callbacks, layout lists and pictures.
//
// Every position along the track is worked out in 64 bits: the scroll
// position times the duration, a time's distance from the left edge times
// the track width and a pixel times the span all leave 32 bits for long
// shows. The selection is checked against the table on every use, since
// the table is refilled and shrunk by the script and the delete button
// while a selection stands.
//
// State: timeline_view, the view variables and the page's pictures below;
// engine thread only.
#include "gui/pages/gui_page_timeline.h"

#include "core/engine/engine_restart.h"
#include "gui/gui.h"
#include "gui/gui_button.h"
#include "gui/gui_choice.h"
#include "gui/gui_draw.h"
#include "gui/gui_fader.h"
#include "gui/gui_icons.h"
#include "gui/gui_number.h"
#include "gui/gui_states.h"
#include "gui/gui_text.h"
#include "gui/gui_time.h"
#include "gui/pages/gui_pages.h"
#include "show/timeline.h"

#include <algorithm>
#include <cstdlib>

// selected_time and selected_xfade_time are copies of the selected entry's values for the
// sub-panel's fields to edit. The change callbacks write them back to the table, and
// read_selected_times refills them when the selection moves through the strip or the previous and
// next buttons.
timeline_view_record timeline_view;
int32_t timeline_view_scale = 16;
int32_t timeline_view_position;
int32_t timeline_duration_ms = 600000;
gui_panel gui_timeline_preset_panel;

namespace {

// Nothing in the data holds these pictures: the page draws its own.
picture marker_picture;         // cursor columns 0..8, loop start 9..14, loop end 15..20
// The frame is drawn over the selected entry by gui_page_timeline_paint_entry.
picture entry_preview;          // frame of the selected entry, 0xFF808080 inside
picture row_icons;              // play, stop, loop start, loop end; four looks 8 rows apart
picture timeline_preview;       // the preview row's picture: none yet
const picture no_label{};

// Each value serves both as the fill of a picture and as the key given to the keyed blit, so the
// two uses must agree and no drawn pixel may have the key's colour.
constexpr uint32_t marker_clear = 0xFF000000u, preview_clear = 0xFF808080u;

bool selection_valid()
{
    return timeline_view.selected >= 0 && timeline_view.selected < gui_page_timeline_count();
}

// The pointer goes straight into timeline_entries. Fetch it again after anything that removes or
// refills entries; null means the selection is not a valid index.
timeline_entry *selected_entry()
{
    return selection_valid() ? &timeline_entries[timeline_view.selected] : nullptr;
}

// Stamps the strip with the current repaint count. The markers lie over the strip, so moving one
// calls for this as much as moving an entry does.
void strip_repaint()
{
    gui_page_timeline_strip.repaint = gui_repaint_count;
}

// With no valid selection the two copies keep their earlier values.
void read_selected_times()
{
    if (const timeline_entry *e = selected_entry()) {
        timeline_view.selected_time = e->time;
        timeline_view.selected_xfade_time = e->xfade_time;
    }
}

// Clamps where a plain cast would wrap: a left edge of 2000000000 plus an offset of 300000000
// gives 2147483647 and not a negative time.
int32_t to_int32(int64_t v)
{
    return (int32_t)std::clamp<int64_t>(v, INT32_MIN, INT32_MAX);
}

gui_rec_panelref preset_ref = {&gui_timeline_preset_panel};

// The timeline panel's item that embeds the preset sub-panel, with its
// panel, found in the screen list.
gui_item *preset_item(gui_panel **owner)
{
    for (gui_screen_link *l = gui_screen_list; l; l = l->next)
        for (gui_item *item = l->panel ? l->panel->first : nullptr; item; item = item->next)
            if (item->kind == 10 && item->record == &preset_ref) {
                *owner = l->panel;
                return item;
            }
    return nullptr;
}

// Out-of-range coordinates are dropped, but the pixels pointer is not checked; callers do that
// after allocating.
void set_pixel(picture &p, int32_t x, int32_t y, uint32_t v)
{
    if (x >= 0 && y >= 0 && x < p.width && y < p.height)
        reinterpret_cast<uint32_t *>(p.pixels)[(size_t)y * (size_t)p.width + (size_t)x] = v;
}

void fill(picture &p, uint32_t v)
{
    std::fill_n(reinterpret_cast<uint32_t *>(p.pixels), (size_t)p.width * (size_t)p.height, v);
}

// A picture whose allocation leaves no pixels is skipped, and the others are still drawn. The
// columns chosen here are repeated as source offsets in the marker paint functions and in
// play_rows, so change them together.
void make_pictures()
{
    gfx_picture_alloc32(&marker_picture, 21, 8);
    if (marker_picture.pixels) {
        fill(marker_picture, marker_clear);
        // The cursor head narrows by one pixel on both sides per row: row 0 covers columns 0 to 8
        // and row 4 only column 4, which is the tip that gets placed on the cursor's position.
        for (int32_t y = 0; y < 5; y++)
            for (int32_t x = y; x <= 8 - y; x++)
                set_pixel(marker_picture, x, y, 0xFFFFA000u);
        // Columns 14 and 15 are the poles of the two loop flags, eight rows high. The flags fill
        // the upper four rows, to the left of the start pole and to the right of the end pole, so
        // they point away from the loop.
        for (int32_t y = 0; y < 8; y++) {
            set_pixel(marker_picture, 14, y, 0xFFA0FFCDu);
            set_pixel(marker_picture, 15, y, 0xFFA0E0FFu);
            for (int32_t x = 0; x < 5 && y < 4; x++) {
                set_pixel(marker_picture, 9 + x, y, 0xFFA0FFCDu);
                set_pixel(marker_picture, 16 + x, y, 0xFFA0E0FFu);
            }
        }
    }
    gfx_picture_alloc32(&entry_preview, 40, 40);
    if (entry_preview.pixels) {
        fill(entry_preview, preview_clear);
        // Two passes of w make the frame two pixels thick, at 0 and 1 and at 38 and 39 on the far
        // sides.
        for (int32_t i = 0; i < 40; i++)
            for (int32_t w = 0; w < 2; w++) {
                set_pixel(entry_preview, i, w, 0xFFF9D157u);
                set_pixel(entry_preview, i, 39 - w, 0xFFF9D157u);
                set_pixel(entry_preview, w, i, 0xFFF9D157u);
                set_pixel(entry_preview, 39 - w, i, 0xFFF9D157u);
            }
    }
    gfx_picture_alloc32(&row_icons, 48, 32);
    if (row_icons.pixels) {
        static const uint32_t looks[4] = {0xFF606060u, 0xFFFFA000u, 0xFFFFFFFFu, 0xFFFFD080u};
        // Icons are 12 columns wide and 8 rows high, so look 2 of the third icon begins at column
        // 24, row 16. Rows 0 and 7 of a look stay undrawn as a margin.
        for (int32_t look = 0; look < 4; look++) {
            const uint32_t c = looks[look];
            const int32_t top = 8 * look;
            for (int32_t y = 1; y < 7; y++) {
                // half runs 1, 2, 3, 3, 2, 1 over rows 1 to 6, which makes the play arrow 3, 5, 7,
                // 7, 5 and 3 pixels wide.
                const int32_t half = y < 4 ? y : 7 - y;
                for (int32_t x = 3; x <= 3 + 2 * half; x++)
                    set_pixel(row_icons, x, top + y, c);            // play
                for (int32_t x = 15; x <= 20; x++)
                    set_pixel(row_icons, x, top + y, c);            // stop
                set_pixel(row_icons, 27, top + y, c);               // [ loop start
                set_pixel(row_icons, 44, top + y, c);               // ] loop end
            }
            for (int32_t x = 27; x <= 30; x++) {
                set_pixel(row_icons, x, top + 1, c);
                set_pixel(row_icons, x, top + 6, c);
                set_pixel(row_icons, x + 14, top + 1, c);
                set_pixel(row_icons, x + 14, top + 6, c);
            }
        }
    }
}

// Page records.
gui_rec_canvas previews_canvas = {0, gui_page_slots_paint_previews, nullptr, nullptr, 0};
void mark_position(uint8_t, gui_rec_callback *)
{
    timeline_mark_position();
}
gui_rec_callback mark_callback = {2, mark_position};
// The first number steps through row_icons by 12, and the position in this array is the row number
// that gui_page_timeline_play_action switches on. Reordering the entries means reordering its
// cases.
gui_rowlist_entry play_rows[4] = {
    {0, 0, 12, 8, -1, 0, "TLPL", -1, 0},
    {12, 0, 12, 8, -1, 0, "TLPL", -1, 0},
    {24, 0, 12, 8, -1, 0, "TLPL", -1, 0},
    {36, 0, 12, 8, -1, 0, "TLPL", -1, 0},
};
gui_rec_rowlist play_rowlist = {4,          0, 0, &row_icons, 8, -1, nullptr, gui_page_timeline_play_enabled,
                                gui_page_timeline_play_action, play_rows};
const gui_states_entry music_states[2] = {{"~14~~166~#05#~160~~161~", "TLMu"}, {"~14~~166~#01#~162~~163~", "TLMU"}};
// The value behind this pair is music_on, so 1 selects the second look and means the music is on,
// whatever the callbacks' names suggest.
gui_rec_states music_record = {2, -1, gui_page_timeline_get_mute, gui_page_timeline_set_mute, music_states};
gui_rec_toggle loop_toggle = {&timeline_view.loop, -1, "loop~166~#05#~160~~161~", "TLLp",
                              "loop~166~#01#~162~~163~", "TLLP"};
// The loop and cursor times are edited in place, so their change callback has only the strip to
// repaint. The preset time further down works on a copy instead.
gui_rec_time loop_start_time = {&timeline_view.loop_start, "-", -1, -1, 0, gui_page_timeline_time_changed, "TLST",
                                -1, 0, 0, 0, 0};
gui_rec_time loop_end_time = {&timeline_view.loop_end, "", -1, -1, 0, gui_page_timeline_time_changed, "TLET",
                              -1, 0, 0, 0, 0};
gui_rec_marker start_marker = {0, timeline_track_pixels, gui_page_timeline_start_get, gui_page_timeline_start_set,
                               gui_page_timeline_start_paint, gui_page_timeline_marker_hit, nullptr, "TLSC",
                               -1, 0, 0};
gui_rec_marker end_marker = {0, timeline_track_pixels, gui_page_timeline_end_get, gui_page_timeline_end_set,
                             gui_page_timeline_end_paint, gui_page_timeline_marker_hit, nullptr, "TLEC",
                             -1, 0, 0};
gui_rec_marker cursor_marker = {0, timeline_track_pixels, gui_page_timeline_cursor_get, gui_page_timeline_cursor_set,
                                gui_page_timeline_cursor_paint, gui_page_timeline_cursor_hit,
                                gui_page_timeline_cursor_grab, "TLCR", -1, 0, 0};
gui_rec_time cursor_time = {&timeline_cursor_time, " CURSOR", -1, -1, 0, gui_page_timeline_time_changed, "TLCT",
                            -1, 0, 0, 0, 0};
gui_rec_time duration_time = {&timeline_duration_ms, " DURATION", -1, -1, 0, gui_page_timeline_time_changed,
                              "TLDT", -1, 0, 0, 0, 0};
// The record is zeroed first, so fields not set here are zero or null. last_shown starts at -1,
// outside both ranges used below, and so equals no value the faders can hold.
gui_rec_fader horizontal_fader(const char *label, uint8_t width, int32_t low, int32_t high, int32_t *value,
                               const char *help)
{
    gui_rec_fader f{};
    f.mode = gui_fader_horizontal;
    f.label = label;
    f.width = width;
    f.height = 1;
    f.minimum = low;
    f.maximum = high;
    f.value = value;
    f.last_shown = -1;
    f.help = help;
    return f;
}
gui_rec_fader scale_fader = horizontal_fader("scale ", 8, 16, 1000, &timeline_view_scale, "TLSL");
// The upper limit 2048 is the divisor in gui_page_timeline_left; the two have to change together.
gui_rec_fader position_fader = horizontal_fader("position ", 64, 0, 2048, &timeline_view_position, "TLPO");
gui_rec_button save_button = {"#09#~175~save~134~", timeline_save, "TLSA"};

// Preset sub-panel records.
const gui_buttonrow_entry prev_next_entries[2] = {{0, 0, "#0a#~17~", "TLP-"}, {2, 0, "#0a#~16~", "TLP-"}};
gui_rec_buttonrow prev_next_row = {2, gui_page_timeline_prev_next, prev_next_entries};
// Bound directly to the selection with no change callback, so it can hold an index past the
// table's end. Code that uses the selection therefore goes through selection_valid or
// selected_entry first.
gui_rec_number item_number = {"#02#~169~~170~item", 0, 999, &timeline_view.selected, -1, "TLPI", -1};
// Editing a copy lets the change callback still find the old time in the table and work out how
// far the entry moved.
gui_rec_time preset_time = {&timeline_view.selected_time, "~169~~170~PRESET", -1, -1, 0,
                            gui_page_timeline_preset_time_changed, "TLPT", -1, 0, 0, 0, 0};
const gui_states_entry xfade_states[2] = {{"#02#xfade~166~#05#~160~~161~", "TLPf"},
                                          {"#02#xfade~166~#01#~162~~163~", "TLPF"}};
gui_rec_states xfade_record = {2, -1, gui_page_timeline_get_xfade, gui_page_timeline_set_xfade, xfade_states};
gui_rec_time xfade_time = {&timeline_view.selected_xfade_time, "#02#~169~~170~time", 0, 59999, 1,
                           gui_page_timeline_xfade_time_changed, "TLFT", -1, 0, 0, 0, 0};
const gui_cycle_entry xfade_types[8] = {{"cross ", "TLFa"}, {"addsat", "TLFb"}, {" blow ", "TLFc"},
                                        {"shift ", "TLFd"}, {"block ", "TLFe"}, {"motion", "TLFf"},
                                        {"adsblr", "TLFg"}, {"banner", "TLFh"}};
gui_rec_cycle_fn xfade_type_record = {8, gui_page_timeline_get_xfade_type, gui_page_timeline_set_xfade_type, -1,
                                      xfade_types};
gui_rec_number_fn param_record = {"#02#~169~~170~param", 0, 999, gui_page_timeline_get_param,
                                  gui_page_timeline_set_param, -1, "TLFP"};
gui_rec_button delete_button = {"#09#~175~delete~134~", gui_page_timeline_delete, "TLPD"};
const gui_states_entry active_states[2] = {{"active~166~#05#~160~~161~", "TLPa"},
                                           {"active~166~#01#~162~~163~", "TLPA"}};
gui_rec_states active_record = {2, -1, gui_page_timeline_get_active, gui_page_timeline_set_active, active_states};
gui_rec_toggle lock_toggle = {&timeline_view.lock, -1, "lock~166~#05#~160~~161~", "TLLo",
                              "lock~166~#01#~162~~163~", "TLLO"};

}  // namespace

// The strip reads duration, scale and position through pointers to the variables the faders and
// the duration field edit, so it needs no copying, only a repaint. Entries are reached solely
// through the callbacks, by index.
gui_rec_timeline gui_page_timeline_strip = {timeline_strip_cells,
                                            8,
                                            &timeline_duration_ms,
                                            &timeline_view_scale,
                                            &timeline_view_position,
                                            gui_page_timeline_count,
                                            gui_page_timeline_get_entry,
                                            gui_page_timeline_set_time,
                                            gui_page_timeline_paint_entry,
                                            gui_page_timeline_select,
                                            "TLPS",
                                            0,
                                            0,
                                            0,
                                            -1,
                                            0,
                                            0,
                                            0,
                                            {}};

// The previews canvas comes first because its paint blacks out the area the other items stand on.
// The strip and the three markers share cell 1, 4, which gives them a common origin, and the
// cursor is listed last of the four.
const gui_layout_entry gui_page_timeline_layout[] = {
    {7, 0, 0, 0, &previews_canvas},
    {12, 0, 0, 0, &mark_callback},
    {25, 1, 2, 0, &play_rowlist},
    {4, 8, 2, 0, &music_record},
    {16, 13, 2, 0, &loop_toggle},
    {38, 21, 2, 0, &loop_start_time},
    {38, 34, 2, 0, &loop_end_time},
    {10, 64, 2, 0, &preset_ref},
    {37, 1, 4, 0, &gui_page_timeline_strip},
    {26, 1, 4, 0, &start_marker},
    {26, 1, 4, 0, &end_marker},
    {26, 1, 4, 0, &cursor_marker},
    {38, 174, 2, 0, &cursor_time},
    {38, 174, 13, 0, &duration_time},
    {0, 7, 13, 0, &scale_fader},
    {0, 25, 13, 0, &position_fader},
    {3, 128, 13, 0, &save_button},
    {-1, 0, 0, 0, nullptr},
};

const gui_layout_entry gui_page_timeline_preset_layout[] = {
    {9, 0, 0, 0, &prev_next_row},
    {1, 4, 0, 0, &item_number},
    {38, 14, 0, 0, &preset_time},
    {4, 35, 0, 0, &xfade_record},
    {38, 44, 0, 0, &xfade_time},
    {24, 57, 0, 0, &xfade_type_record},
    {23, 68, 0, 0, &param_record},
    {3, 79, 0, 0, &delete_button},
    {4, 88, 0, 0, &active_record},
    {16, 100, 0, 0, &lock_toggle},
    {-1, 0, 0, 0, nullptr},
};

// Releasing first makes a repeated build start from empty pictures and an empty panel instead of
// leaking the old ones.
void gui_page_timeline_build()
{
    gui_page_timeline_release();
    make_pictures();
    size_t n = 0;
    while (gui_page_timeline_preset_layout[n].kind != -1)
        n++;
    // The span includes the closing row of kind -1: ten items make a span of eleven.
    gui_panel_build(&gui_timeline_preset_panel, std::span<const gui_layout_entry>(gui_page_timeline_preset_layout, n + 1));
}

void gui_page_timeline_release()
{
    // The pictures the create action gave the page's records.
    for (const gui_layout_entry *e = gui_page_timeline_layout; e->kind != -1; e++)
        if (e->kind == 0)
            gui_fader_bar_free(static_cast<gui_rec_fader *>(e->record));
    gfx_picture_release(&gui_page_timeline_strip.labels);
    gui_panel_release(&gui_timeline_preset_panel);
    // preset_item and other walks start at a panel's first item, so the pointer must not outlive
    // the released items.
    gui_timeline_preset_panel.first = nullptr;
    for (picture *p : {&marker_picture, &entry_preview, &row_icons, &timeline_preview})
        gfx_picture_release(p);
}

// Repeats the starting values of the view variables above, so a changed default has to be changed
// in both places. The entries and the cursor time are not touched.
void gui_page_timeline_reset()
{
    timeline_view = {};
    timeline_view_scale = 16;
    timeline_view_position = 0;
    timeline_duration_ms = 600000;
    gui_page_timeline_strip.hovered = -1;
}

// Time covered by the visible track. Scale 16 gives g = 262, about 1832 ms a cell; scale 1000
// gives g = 16384, about 29 ms. A larger scale thus shows a shorter stretch in more detail. The
// lower bound of 1 prevents a division by zero when the scale is 0.
int64_t gui_page_timeline_span()
{
    const int64_t g = std::max<int64_t>((int64_t)timeline_view_scale * 16384 / 1000, 1);
    return (int64_t)timeline_strip_cells * 480000 / g;
}

// Time at the track's left edge, as a fraction of the duration: position 1024 with 600000 ms gives
// 300000.
int64_t gui_page_timeline_left()
{
    return (int64_t)timeline_view_position * timeline_duration_ms / 2048;
}

// Clamping keeps indices below this count inside the table even if timeline_count is negative or
// too large.
int32_t gui_page_timeline_count()
{
    return std::clamp(timeline_count, 0, timeline_max_entries);
}

// The record is filled before the index is checked, so a bad index still yields time 0 and a
// picture pointer that is not null. A label picture is lent, not copied, and one without pixels is
// replaced by the empty one.
void gui_page_timeline_get_entry(int32_t index, gui_timeline_entry *out)
{
    if (!out)
        return;
    *out = {index, 0, &no_label};
    if (index < 0 || index >= gui_page_timeline_count())
        return;
    const timeline_entry &e = timeline_entries[index];
    out->time = e.time;
    if (e.label && e.label->pixels)
        out->pic = e.label;
}

void gui_page_timeline_set_time(int32_t index, int32_t ms)
{
    if (index >= 0 && index < gui_page_timeline_count())
        timeline_entries[index].time = ms;
}

// Besides drawing the frame, this copies the entry's time into the sub-panel's field, so the field
// follows an entry whose time was changed through gui_page_timeline_set_time.
void gui_page_timeline_paint_entry(const gui_timeline_entry *entry, int32_t x, int32_t y)
{
    if (!entry || entry->id != timeline_view.selected || !selection_valid())
        return;
    gui_pages_blit_keyed(&entry_preview, 0, 0, entry_preview.width, entry_preview.height, x, y, preview_clear);
    timeline_view.selected_time = entry->time;
}

// Choosing the current entry again does nothing. Otherwise the times are read before the sub-panel
// is drawn, so it does not open with those of the previous entry.
void gui_page_timeline_select(const gui_timeline_entry *entry)
{
    if (!entry || entry->id == timeline_view.selected || entry->id < 0 || entry->id >= gui_page_timeline_count())
        return;
    timeline_view.selected = entry->id;
    read_selected_times();
    gui_panel *owner = nullptr;
    gui_item *item = preset_item(&owner);
    if (item && !item->visible) {
        // Set before the draw message, while deletion clears it only after the hide message, so
        // the item counts as visible during both.
        item->visible = 1;
        gui_panel_item_dispatch(owner, item, gui_msg_draw);
    }
}

// Maps a time to a pixel from 0 to a - 1, or -1 when it is out of view. With left 50000, span
// 100000 and a = 1000, time 75000 gives 25000 * 1000 / 100000 = 250. The right edge, left + span,
// is already outside.
int32_t gui_page_timeline_marker_position(int64_t t, int32_t a)
{
    const int64_t span = gui_page_timeline_span(), left = gui_page_timeline_left();
    if (a <= 0 || span <= 0 || t < left || t >= left + span)
        return -1;
    return (int32_t)((t - left) * a / span);
}

// The inverse, relative to the left edge: pixel 250 of 1000 over a span of 100000 gives 25000. It
// also asks for a strip repaint, so it is meant for moving a marker and not for mere queries. Both
// divisions truncate, so converting back can land a pixel lower.
int64_t gui_page_timeline_marker_offset(int32_t p, int32_t a)
{
    if (a <= 0)
        return 0;
    strip_repaint();
    return (int64_t)p * gui_page_timeline_span() / a;
}

int32_t gui_page_timeline_cursor_get(int32_t a)
{
    return gui_page_timeline_marker_position(timeline_cursor_time, a);
}

void gui_page_timeline_cursor_set(int32_t p, int32_t a)
{
    // For a track without width the offset would be 0 and the cursor would jump to the left edge,
    // so the call is ignored.
    if (a > 0)
        timeline_cursor_time = to_int32(gui_page_timeline_left() + gui_page_timeline_marker_offset(p, a));
}

int32_t gui_page_timeline_start_get(int32_t a)
{
    return gui_page_timeline_marker_position(timeline_view.loop_start, a);
}

void gui_page_timeline_start_set(int32_t p, int32_t a)
{
    if (a > 0)
        timeline_view.loop_start = to_int32(gui_page_timeline_left() + gui_page_timeline_marker_offset(p, a));
}

int32_t gui_page_timeline_end_get(int32_t a)
{
    return gui_page_timeline_marker_position(timeline_view.loop_end, a);
}

void gui_page_timeline_end_set(int32_t p, int32_t a)
{
    if (a > 0)
        timeline_view.loop_end = to_int32(gui_page_timeline_left() + gui_page_timeline_marker_offset(p, a));
}

// Accepts four pixels on either side of the line, over the height from just above the head to just
// below the line's end.
int32_t gui_page_timeline_cursor_hit(int32_t position, int32_t)
{
    return std::abs((int64_t)gui_event.x - position) <= 4 && gui_event.y >= -7 && gui_event.y <= 60;
}

// Only the flags' height counts here, since they are painted from 58 to 65. The loop lines above
// that zone do not react, which leaves the room to the cursor and the entries.
int32_t gui_page_timeline_marker_hit(int32_t position, int32_t)
{
    return std::abs((int64_t)gui_event.x - position) <= 4 && gui_event.y >= 57 && gui_event.y <= 68;
}

// Unlike the hit test this ignores where the cursor stands: any point in the band along the
// track's top, x from 4 to 1548, gives 1.
int32_t gui_page_timeline_cursor_grab()
{
    return gui_event.x > 3 && gui_event.x <= 1548 && gui_event.y >= -4 && gui_event.y <= 7;
}

void gui_page_timeline_cursor_paint(int32_t x, int32_t y)
{
    // Shifting by 4 puts the head's tip, column 4 and row 4, on x and y + 4, where the line
    // begins.
    gui_pages_blit_keyed(&marker_picture, 0, 0, 9, marker_picture.height, x - 4, y, marker_clear);
    gui_line(x, y + 4, x, y + 56, 0xFF, 0xA0, 0x00);
}

void gui_page_timeline_start_paint(int32_t x, int32_t y)
{
    // The start pole is the last of the six columns copied, so a shift of 5 brings it onto x. The
    // end flag has its pole first and needs no shift.
    gui_pages_blit_keyed(&marker_picture, 9, 0, 6, marker_picture.height, x - 5, y + 58, marker_clear);
    gui_line(x, y, x, y + 60, 0xA0, 0xFF, 0xCD);
}

void gui_page_timeline_end_paint(int32_t x, int32_t y)
{
    gui_pages_blit_keyed(&marker_picture, 15, 0, 6, marker_picture.height, x, y + 58, marker_clear);
    gui_line(x, y, x, y + 60, 0xA0, 0xE0, 0xFF);
}

int32_t gui_page_timeline_play_enabled(int32_t row)
{
    return row == 0 && timeline_state.running ? 1 : 0;
}

void gui_page_timeline_play_action(int32_t row)
{
    switch (row) {
    case 0: timeline_start(); break;
    case 1: engine_restart_clock(); break;
    case 2: timeline_view.loop_start = timeline_cursor_time; break;
    case 3: timeline_view.loop_end = timeline_cursor_time; break;
    default: break;
    }
    // Runs after any button to keep the loop's end from lying before its start. Setting the start
    // to 5000 with the end at 3000 moves the end to 5000, and an end set before the start is
    // raised to it.
    timeline_view.loop_end = std::max(timeline_view.loop_start, timeline_view.loop_end);
}

int32_t gui_page_timeline_get_mute()
{
    return timeline_state.music_on;
}

// Ignored while no music is loaded. Switching off also stops the music slot at once, whereas
// switching on only sets the flag.
void gui_page_timeline_set_mute(int32_t value)
{
    if (!timeline_state.music_loaded)
        return;
    timeline_state.music_on = value ? 1 : 0;
    if (!value)
        timeline_music_stop(timeline_music_slot);
}

void gui_page_timeline_time_changed()
{
    strip_repaint();
}

// Steps wrap around, and an index out of range is brought back in. With five entries, next goes
// from 4 or -1 to 0, and previous goes from 0, -1 or 7 to 4.
void gui_page_timeline_prev_next(int32_t button)
{
    const int32_t count = gui_page_timeline_count();
    if (count == 0)
        return;
    int32_t &s = timeline_view.selected;
    if (button == 1) {
        s = s < 0 || s >= count - 1 ? 0 : s + 1;
    } else if (button == 0) {
        s = s <= 0 || s > count ? count - 1 : s - 1;
    } else {
        return;
    }
    strip_repaint();
    read_selected_times();
}

// With lock set, entries later than the old time move by the same amount. Moving an entry from
// 10000 to 12000 takes one at 15000 to 17000, while another at exactly 10000 stays. The old time
// must be read before the table is written, as both the shift and the comparison depend on it.
void gui_page_timeline_preset_time_changed()
{
    timeline_entry *e = selected_entry();
    if (!e)
        return;
    const int32_t old = e->time;
    const int64_t shift = (int64_t)timeline_view.selected_time - old;
    if (timeline_view.lock)
        for (int32_t i = 0; i < gui_page_timeline_count(); i++)
            if (i != timeline_view.selected && timeline_entries[i].time > old)
                timeline_entries[i].time = to_int32(timeline_entries[i].time + shift);
    e->time = timeline_view.selected_time;
    strip_repaint();
}

void gui_page_timeline_xfade_time_changed()
{
    if (timeline_entry *e = selected_entry())
        e->xfade_time = timeline_view.selected_xfade_time;
}

namespace {

// The selected entry's fields as the sub-panel's getters and setters see
// them: 0 and no change while nothing valid is selected.
template <auto field>
int32_t field_get()
{
    const timeline_entry *e = selected_entry();
    return e ? (int32_t)(e->*field) : 0;
}

template <auto field>
void field_set(int32_t value)
{
    if (timeline_entry *e = selected_entry())
        e->*field = value;
}

}  // namespace

int32_t gui_page_timeline_get_xfade() { return field_get<&timeline_entry::xfade>(); }
void gui_page_timeline_set_xfade(int32_t value) { field_set<&timeline_entry::xfade>(value ? 1 : 0); }
int32_t gui_page_timeline_get_xfade_type() { return field_get<&timeline_entry::xfade_type>(); }
void gui_page_timeline_set_xfade_type(int32_t value)
{
    // Clamped to the eight rows of xfade_types, so 9 is stored as 7. The clamp comes before the
    // narrowing cast, which would otherwise turn 256 into 0.
    field_set<&timeline_entry::xfade_type>((uint8_t)std::clamp(value, 0, 7));
}
int32_t gui_page_timeline_get_param() { return field_get<&timeline_entry::param>(); }
void gui_page_timeline_set_param(int32_t value) { field_set<&timeline_entry::param>(value); }
int32_t gui_page_timeline_get_active() { return field_get<&timeline_entry::active>(); }
void gui_page_timeline_set_active(int32_t value) { field_set<&timeline_entry::active>(value ? 1 : 0); }

void gui_page_timeline_delete()
{
    if (!selection_valid())
        return;
    // The removal needs the index, so the selection is cleared only afterwards. The hovered index
    // is dropped as well, because after the table shrinks it could stand for another entry or
    // none.
    timeline_remove_entry(timeline_view.selected);
    gui_page_timeline_strip.hovered = -1;
    timeline_view.selected = -1;
    gui_panel *owner = nullptr;
    gui_item *item = preset_item(&owner);
    if (item && item->visible) {
        gui_panel_item_dispatch(owner, item, gui_msg_hide);
        item->visible = 0;
    }
    strip_repaint();
}

void gui_page_slots_paint_previews(int32_t x, int32_t y, gui_rec_canvas *)
{
    // The fill wipes the texts in this area, so the cells are rendered again on top, and the frame
    // is drawn after both to stay whole.
    gui_fill_rect(x, y, 1568, 112, 0, 0, 0);
    // The page's texts stand on the filled rows.
    gui_pages_rerender_cells(x, y, 1568, 112);
    gui_line(x, y + 8, x + 1567, y + 8, 0xF9, 0xD1, 0x57);
    gui_line(x, y + 119, x + 1567, y + 119, 0xF9, 0xD1, 0x57);
    gui_line(x, y + 8, x, y + 119, 0xF9, 0xD1, 0x57);
    gui_line(x + 1567, y + 8, x + 1567, y + 119, 0xF9, 0xD1, 0x57);
    gui_dirty_add(x, y + 8, 1567, 111);
    gui_pages_blit_keyed(&timeline_preview, 0, 0, timeline_preview.width, timeline_preview.height, x, y, 1);
}
