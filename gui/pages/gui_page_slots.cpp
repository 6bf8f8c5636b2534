// The slots page: the callbacks of the slot panels, the slot selection and
// the slot frames' paints.
//
// State: the slot selection, the per-column requests and texts, the lists
// filled from the registry; engine thread only. Channel requests go to
// channel_op_queue, which the frame tick on the same thread serves.
#include "gui/pages/gui_page_slots.h"

#include "core/engine/frame_tick.h"
#include "core/engine_clock.h"
#include "core/log.h"
#include "core/source.h"
#include "gui/gui.h"
#include "gui/gui_button.h"
#include "gui/gui_choice.h"
#include "gui/gui_draw.h"
#include "gui/gui_list.h"
#include "gui/gui_number.h"
#include "gui/gui_states.h"
#include "gui/gui_text.h"
#include "gui/pages/gui_page_select.h"
#include "gui/pages/gui_pages.h"
#include "gui/pages/source_panels.h"
#include "mixer/mixer.h"
#include "show/records.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

// Keeps two columns of slot panels in step with the mixer channels. gui_page_slots_show sets the
// current column and its slot, and the widget callbacks, which receive no channel, find theirs
// through that pair. The pick lists are built from the source registry and map a list entry back
// to a registry row, so gui_page_slots_fill_lists has to run before a choice can take effect.
// Copy, swap and roll are not done here but left as a request per column.
// gui_page_slots_source_line does more than return text: it also exchanges the source's embedded
// panel when the channel's source changes.
int32_t gui_shown_channel;
int32_t gui_side;
int32_t gui_side_slot[2];

// Dark grey 4 x 4 squares on transparent ones.
const std::array<uint32_t, gui_pattern_side * gui_pattern_side> gui_background_pattern = [] {
    // Bit 2 of x and y picks the square: x = 4, y = 0 gives 1 and is grey, x = 4, y = 4 gives 2
    // and stays 0.
    std::array<uint32_t, gui_pattern_side * gui_pattern_side> p{};
    for (int32_t y = 0; y < gui_pattern_side; y++)
        for (int32_t x = 0; x < gui_pattern_side; x++)
            p[(size_t)(y * gui_pattern_side + x)] = ((x >> 2) + (y >> 2)) & 1 ? 0x303030u : 0u;
    return p;
}();

// These two are references, not copies: a write to gui_side or gui_side_slot elsewhere changes the
// slot the callbacks here act on.
int32_t (&slots_shown)[2] = gui_side_slot;
int32_t &slots_column = gui_side;
int32_t slots_colour = 0xC00000;
uint8_t slots_copy_from[2], slots_copy_to[2];
uint8_t slots_with_fx[2], slots_roll_sm[2];
// Index 4 is the tool panel of the column, used for slot 4 in column 0 and slot 5 in column 1.
gui_panel gui_page_slot_panels[2][5];

namespace {

// The lists: up to 20 entries shown 4 columns by 5 rows.
constexpr int32_t list_room = 20;
// Parallel arrays under one index. The scroll and options entries point into names, so a copied
// list would still point at the names of the original.
struct slot_list {
    std::array<gui_scroll_entry, list_room> scroll;
    std::array<gui_options_entry, list_room> options;
    std::array<std::array<char, 16>, list_room> names;
    std::array<int32_t, list_room> rows;
    int32_t count;
};
slot_list source_list, tool_list;

char source_text[2][32];
// -2 is neither a registry row nor the -1 of an empty channel, so the first call for each column
// builds its text and panel.
int32_t source_seen[2] = {-2, -2};
gui_rec_panelref panel_ref[2];
// Stands in the body when the channel is empty or its source has no panel for the column.
gui_panel blank_panel[2];
// The text callbacks receive a pointer to one of these to learn which column they serve.
int32_t column_ids[2] = {0, 1};

constexpr uint32_t slot_colours[6] = {0xC00000, 0x008000, 0x0000C0, 0x808080, 0xFFA800, 0xFFA800};
// Tile numbers in the pattern picture, 16 pixels each: tile 17 starts at x = 272. Both tool slots
// share it.
constexpr int32_t slot_tiles[6] = {6, 7, 8, 9, 17, 17};

// A column value other than 1 counts as column 0.
int32_t current_slot()
{
    int32_t col = slots_column == 1 ? 1 : 0;
    return slots_shown[col];
}

// The mixer row of the current slot, or -1.
int32_t current_channel()
{
    // Slot numbers and mixer rows are the same numbers, tool slots 4 and 5 included.
    int32_t s = current_slot();
    return s >= 0 && s <= 5 ? s : -1;
}

mixer_channel *current_row()
{
    int32_t ch = current_channel();
    return ch >= 0 ? &mixer_channels[ch] : nullptr;
}

void frame_colour(uint8_t &r, uint8_t &g, uint8_t &b)
{
    static constexpr uint8_t colours[6][3] = {{0xC0, 0, 0},    {0, 0x80, 0},     {0, 0, 0xC0},
                                              {0xFF, 0xFF, 0xFF}, {0xFF, 0xA8, 0}, {0xFF, 0xA8, 0}};
    int32_t ch = current_channel();
    r = ch >= 0 ? colours[ch][0] : 0;
    g = ch >= 0 ? colours[ch][1] : 0;
    b = ch >= 0 ? colours[ch][2] : 0;
}

// Finds the entry by short name, cut to 15 characters just as fill cuts it, so long names still
// match. A source that is not in this list, such as a tool looked up in the source list, gives -1;
// of two equal names the first is returned.
int32_t list_index_of(const slot_list &list, int32_t source)
{
    if (source < 0)
        return -1;
    char name[16] = {};
    snprintf(name, sizeof name, "%s", source_registry[source].short_name ? source_registry[source].short_name : "");
    for (int32_t i = 0; i < list.count; i++)
        if (strcmp(list.names[(size_t)i].data(), name) == 0)
            return i;
    return -1;
}

// Rebuilds the list from the registry, which ends at the first row without a handler. A registry
// that is null gives an empty list.
void fill(slot_list &list, uint8_t kind)
{
    list.count = 0;
    for (int32_t row = 0; source_registry && source_registry[row].handler; row++) {
        const source_entry &e = source_registry[row];
        // A tool that takes the slot is marked slotted (kind + 8) at load:
        // it belongs to the tool list all the same.
        if (e.state != 1 || (e.kind & 7) != kind)
            continue;
        if (list.count == list_room) {
            engine_log("> gui < no room in the slot list for %s", e.name ? e.name : "");
            // The walk goes on when the list is full, so that each row left out gets its own log
            // line.
            continue;
        }
        size_t i = (size_t)list.count++;
        snprintf(list.names[i].data(), list.names[i].size(), "%s", e.short_name ? e.short_name : "");
        list.rows[i] = row;
        // Entries run down a column of five, then move 9 cells right: entry 7 stands at x = 9, y =
        // 2.
        int32_t x = (int32_t)(i / 5) * 9, y = (int32_t)(i % 5);
        list.scroll[i] = {x, y, list.names[i].data(), "SPSL"};
        list.options[i] = {x, y, list.names[i].data(), "SPTL"};
    }
}

// The item of a panel on the screen whose record is `record`, or null when
// the panel is not on the screen.
gui_item *screen_item(gui_panel *panel, const void *record)
{
    for (gui_screen_link *l = gui_screen_list; l; l = l->next)
        if (l->panel == panel) {
            for (gui_item *it = panel->first; it; it = it->next)
                if (it->record == record)
                    return it;
            // The panel is on the screen but has no item with this record; callers get the same
            // null as for a panel that is not.
            return nullptr;
        }
    return nullptr;
}

// Sends the action and records the result in visible, which the callers test to avoid hiding or
// drawing an item twice.
void item_action(gui_panel *panel, gui_item *item, uint8_t action)
{
    gui_panel_item_dispatch(panel, item, action);
    item->visible = action != gui_msg_hide;
}

gui_panel *shown_panel(int32_t col)
{
    int32_t s = slots_shown[col];
    return s >= 0 && s <= 3 ? &gui_page_slot_panels[col][s] : &gui_page_slot_panels[col][4];
}

// Records bound by both columns' lists.
gui_rec_canvas params_canvas[2] = {
    {0, gui_page_slots_paint_params, gui_page_slots_clear_params, nullptr, 0},
    {0, gui_page_slots_paint_params, gui_page_slots_clear_params, nullptr, 0},
};
gui_rec_canvas pattern_canvas[2] = {
    {0, gui_page_slots_paint_pattern, nullptr, nullptr, 0},
    {0, gui_page_slots_paint_pattern, nullptr, nullptr, 0},
};
// Both columns use the one source_list, whose arrays stay in place when it is refilled;
// gui_page_slots_fill_lists sets the count afterwards.
gui_rec_options_scroll source_records[2] = {
    {1, 0, -1, gui_page_slots_get_source, gui_page_slots_set_source, 0x70, 0x00, 20, 0, 5, 8, 0,
     source_list.scroll.data()},
    {1, 0, -1, gui_page_slots_get_source, gui_page_slots_set_source, 0x70, 0x00, 20, 0, 5, 8, 0,
     source_list.scroll.data()},
};
gui_rec_options tool_records[2] = {
    {1, 0, -1, gui_page_slots_get_tool, gui_page_slots_set_tool, 0x70, 0x00, tool_list.options.data()},
    {1, 0, -1, gui_page_slots_get_tool, gui_page_slots_set_tool, 0x70, 0x00, tool_list.options.data()},
};
gui_rec_dyntext title_records[2] = {
    {{}, gui_page_slots_title, &column_ids[0], nullptr, "", 0},
    {{}, gui_page_slots_title, &column_ids[1], nullptr, "", 0},
};
gui_rec_dyntext line_records[2] = {
    {{}, gui_page_slots_source_line, &column_ids[0], nullptr, "", 0},
    {{}, gui_page_slots_source_line, &column_ids[1], nullptr, "", 0},
};
gui_rec_text arrow_text = {"~155~"};
gui_rec_text dots_text = {"      ~148~      ~148~"};
gui_rec_text op_text = {"~129~    ~26~ ~29~    ~130~"};
// The order is fixed by gui_page_slots_none_init: 0 empties the channel, 1 resets it.
constexpr gui_buttonrow_entry none_init_entries[2] = {
    {0, 0, "#09#~132~none~175~", "SPNO"},
    {0, 2, "#09#~135~init~134~", "SPIN"},
};
gui_rec_buttonrow none_init_records[2] = {
    {2, gui_page_slots_none_init, none_init_entries},
    {2, gui_page_slots_none_init, none_init_entries},
};
gui_rec_number_fn speed_records[2] = {
    {"#02#~169~ts", 1, 255, gui_page_slots_get_speed, gui_page_slots_set_speed, -1, "SPTS"},
    {"#02#~169~ts", 1, 255, gui_page_slots_get_speed, gui_page_slots_set_speed, -1, "SPTS"},
};
constexpr gui_states_entry solo_entries[2] = {
    {"#02#drs~166~#05#~160~~161~", "SPDs"},
    {"#02#drs~166~#01#~162~~163~", "SPDS"},
};
gui_rec_states solo_records[2] = {
    {2, -1, gui_page_slots_get_solo, gui_page_slots_set_solo, solo_entries},
    {2, -1, gui_page_slots_get_solo, gui_page_slots_set_solo, solo_entries},
};
// The order is fixed by request_op: 0 copy, 1 swap, 2 roll.
constexpr gui_buttonrow_entry op_entries[3] = {
    {0, 0, "#09#~133~copy~134~", "SPCP"},
    {7, 0, "#09#~133~swap~134~", "SPSW"},
    {14, 0, "#09#~133~roll~134~", "SPRO"},
};
// The callback is given the button's index but not its column, hence one function per column.
gui_rec_buttonrow op_records[2] = {
    {3, gui_page_slots_channel_op, op_entries},
    {3, gui_page_slots_channel_op2, op_entries},
};
// The position here is the channel number stored in slots_copy_from and slots_copy_to, so sm
// stands for channel 3.
constexpr gui_cycle_entry slot_names[4] = {
    {"#00#s1", "SPS1"}, {"#00#s2", "SPS2"}, {"#00#s3", "SPS3"}, {"#00#sm", "SPS4"}};
gui_rec_cycle from_records[2] = {{4, &slots_copy_from[0], -1, slot_names}, {4, &slots_copy_from[1], -1, slot_names}};
gui_rec_cycle to_records[2] = {{4, &slots_copy_to[0], -1, slot_names}, {4, &slots_copy_to[1], -1, slot_names}};
gui_rec_toggle roll_records[2] = {
    {&slots_roll_sm[0], -1, "+sm~166~#05#~160~~161~", "SPSm", "+sm~166~#01#~162~~163~", "SPSM"},
    {&slots_roll_sm[1], -1, "+sm~166~#05#~160~~161~", "SPSm", "+sm~166~#01#~162~~163~", "SPSM"},
};
gui_rec_toggle fx_records[2] = {
    {&slots_with_fx[0], -1, "+p~159~~166~#05#~160~~161~", "SPPf", "+p~159~~166~#01#~162~~163~", "SPPF"},
    {&slots_with_fx[1], -1, "+p~159~~166~#05#~160~~161~", "SPPf", "+p~159~~166~#01#~162~~163~", "SPPF"},
};

// The two columns' lists differ only in the records they bind.
std::array<gui_layout_entry, 18> source_layout(size_t c)
{
    return {{
        {7, 0, 0, 0, &params_canvas[c]}, {42, 2, 1, 0, &source_records[c]}, {6, 1, 6, 0, &title_records[c]},
        {5, 1, 7, 0, &arrow_text}, {6, 1, 8, 0, &line_records[c]}, {9, 12, 6, 0, &none_init_records[c]},
        {23, 19, 6, 0, &speed_records[c]}, {4, 19, 8, 0, &solo_records[c]}, {5, 26, 6, 0, &dots_text},
        {5, 26, 7, 0, &op_text}, {9, 26, 6, 0, &op_records[c]}, {19, 26, 8, 0, &from_records[c]},
        {19, 33, 8, 0, &to_records[c]}, {16, 40, 7, 0, &roll_records[c]}, {16, 40, 8, 0, &fx_records[c]},
        {10, 0, 10, 0, &panel_ref[c]}, {7, 0, 0, 0, &pattern_canvas[c]}, {-1, 0, 0, 0, nullptr},
    }};
}
// Binds the same title, line, button and panel records as the column's source list. This works
// because gui_page_slots_show hides the column's other panels before it shows one, and it lets
// screen_item find these items by record in either kind of panel.
std::array<gui_layout_entry, 9> tool_layout(size_t c)
{
    return {{
        {7, 0, 0, 0, &params_canvas[c]}, {2, 2, 1, 0, &tool_records[c]}, {6, 1, 6, 0, &title_records[c]},
        {5, 1, 7, 0, &arrow_text}, {6, 1, 8, 0, &line_records[c]}, {9, 12, 6, 0, &none_init_records[c]},
        {10, 0, 10, 0, &panel_ref[c]}, {7, 0, 0, 0, &pattern_canvas[c]}, {-1, 0, 0, 0, nullptr},
    }};
}
const std::array<gui_layout_entry, 18> source_layouts[2] = {source_layout(0), source_layout(1)};
const std::array<gui_layout_entry, 9> tool_layouts[2] = {tool_layout(0), tool_layout(1)};

// Fills the column's request from its copy and toggle settings as they are now. There is one
// request per column, so a second one written before the first is served replaces it.
void request_op(int32_t col, int32_t index)
{
    if (index < 0 || index > 2)
        return;
    // Copying or swapping a channel with itself is dropped. A roll is let through even when both
    // are equal.
    if (index < 2 && slots_copy_from[col] == slots_copy_to[col])
        return;
    channel_op_slot &slot = channel_op_queue.slots[col];
    slot.op = index == 0 ? channel_op_copy : index == 1 ? channel_op_swap : channel_op_rotate;
    slot.from = slots_copy_from[col];
    slot.to = slots_copy_to[col];
    slot.with_posteffects = slots_with_fx[col];
    slot.four_channels = slots_roll_sm[col];
    channel_op_queue.served = (uint8_t)col;
}

// Puts the row of list entry `index` into the current channel, with a
// "source" event when the choice is recorded.
void put_source(const slot_list &list, int32_t index, bool record)
{
    int32_t ch = current_channel();
    if (ch < 0 || index < 0 || index >= list.count)
        return;
    int32_t row = list.rows[(size_t)index];
    // The event names the channel and the source as "channel,source", with an empty part for a
    // missing name; text beyond 79 characters is cut.
    if (record) {
        char argument[80];
        snprintf(argument, sizeof argument, "%s,%s", mixer_channels[ch].name ? mixer_channels[ch].name : "",
                 source_registry[row].name ? source_registry[row].name : "");
        records_add_event(engine_time, "source", argument, 1);
    }
    // The order matters: the channel is deactivated while its row still names the old source, and
    // the parameters are reset once the new one is in place.
    mixer_channel_deactivate(ch);
    mixer_channels[ch].source = row;
    mixer_channel_reset_params(ch);
}

// ASCII letters only: the name bytes and the glyph codes above 127 are
// not letters and stay as they are.
void upper_ascii(char *text)
{
    for (; *text; text++)
        if (*text >= 'a' && *text <= 'z')
            *text = (char)(*text - 'a' + 'A');
}

}  // namespace

const gui_layout_entry *const gui_page_slots_layout[2] = {source_layouts[0].data(), source_layouts[1].data()};
const gui_layout_entry *const gui_page_slots_tool_layout[2] = {tool_layouts[0].data(), tool_layouts[1].data()};

// Needs the registry to be loaded, and has to run again when its rows change, since the lists keep
// row numbers. Both columns get the same counts.
void gui_page_slots_fill_lists()
{
    fill(source_list, source_kind_source);
    fill(tool_list, source_kind_tool);
    for (int32_t c = 0; c < 2; c++) {
        source_records[c].count = source_list.count;
        tool_records[c].count = tool_list.count;
    }
}

int32_t gui_page_slots_source_count()
{
    return source_list.count;
}

int32_t gui_page_slots_tool_count()
{
    return tool_list.count;
}

// A column or slot out of range is ignored and leaves the selection and the panels as they were.
void gui_page_slots_show(int32_t column, int32_t slot)
{
    if (column < 0 || column > 1 || slot < 0 || slot > 5)
        return;
    slots_column = column;
    // The bars give 4 for TOOL in both columns, but column 1 has its own tool channel, 5. The
    // lookups below use the mapped number.
    slots_shown[column] = column == 1 && slot == 4 ? 5 : slot;
    slots_colour = (int32_t)slot_colours[slots_shown[column]];
    // A tool slot leaves gui_shown_channel at the source channel chosen last.
    if (slots_shown[column] <= 3)
        gui_shown_channel = slots_shown[column];
    gui_panel *show = shown_panel(column);
    // The other four panels are hidden first, as all five belong to the same column.
    for (gui_panel &p : gui_page_slot_panels[column])
        if (&p != show)
            gui_pages_hide_panel(&p);
    gui_panel_show(show);
}

// The second column's counterpart of gui_page_slots_select. Values from 5 up are taken down by 5
// and marked on the bar, so 6 becomes slot 1. It does not touch the posteffect set, whatever the
// link says.
void gui_page_slots_select_source(int32_t value)
{
    if (value > 4) {
        engine_log("dont get it");
        value -= 5;
        gui_page_slot_bar2.selected = value;
        gui_page_slot_bar2.repaint = gui_repaint_count;
    }
    if (value <= 5)
        gui_page_slots_show(1, value);
}

void gui_setup_screen_keys()
{
    if (gui_event.type != gui_event_key || !gui_event.alt)
        return;
    // Scan codes 0x3B to 0x3E are F1 to F4: 0x3D gives slot 2. Other keys give -1 and are left
    // alone.
    int32_t a = gui_event.scan >= 0x3B && gui_event.scan <= 0x3E ? gui_event.scan - 0x3B : -1;
    if (a < 0)
        return;
    // Ctrl+Alt addresses column 1 while that column is on; otherwise Ctrl makes no difference and
    // the key acts on column 0.
    if (gui_event.ctrl && gui_page_second_column) {
        if (a == gui_page_slot_bar2.selected)
            return;
        gui_page_slots_show(1, a);
        gui_page_slot_bar2.selected = a;
        gui_page_slot_bar2.repaint = gui_repaint_count;
        return;
    }
    if (a == gui_page_slot_bar.selected)
        return;
    gui_page_slots_show(0, a);
    // The added 4 tells the posteffect selector that the slot is already chosen, so it does not
    // call gui_page_slots_select.
    if (gui_page_slots_link)
        gui_page_slots_select_pfx(a + 4);
    gui_page_slot_bar.selected = a;
    gui_page_slot_bar.repaint = gui_repaint_count;
}

// Returns a position in the list, not a registry row; -1 means that no entry is selected.
int32_t gui_page_slots_get_source()
{
    const mixer_channel *row = current_row();
    return row ? list_index_of(source_list, row->source) : -1;
}

// Recorded as a "source" event, unlike the choice of a tool.
void gui_page_slots_set_source(int32_t index)
{
    put_source(source_list, index, true);
}

int32_t gui_page_slots_get_tool()
{
    const mixer_channel *row = current_row();
    return row ? list_index_of(tool_list, row->source) : -1;
}

void gui_page_slots_set_tool(int32_t index)
{
    put_source(tool_list, index, false);
}

void gui_page_slots_none_init(int32_t index)
{
    int32_t ch = current_channel();
    if (ch < 0)
        return;
    if (index == 0) {
        mixer_channel_deactivate(ch);
        mixer_channels[ch].source = -1;
    } else if (index == 1) {
        // The source is read before the channel is deactivated and written back after, so an init
        // keeps it whatever the deactivation does to the field. The parameters are reset last,
        // with the source in place.
        int32_t source = mixer_channels[ch].source;
        mixer_channel_deactivate(ch);
        mixer_channels[ch].source = source;
        mixer_channel_reset_params(ch);
    }
}

// 0 lies outside the widget's range of 1 to 255 and means there is no current channel.
int32_t gui_page_slots_get_speed()
{
    const mixer_channel *row = current_row();
    return row ? row->speed : 0;
}

void gui_page_slots_set_speed(int32_t value)
{
    if (mixer_channel *row = current_row())
        row->speed = (uint8_t)std::clamp(value, 1, 255);
}

int32_t gui_page_slots_get_solo()
{
    const mixer_channel *row = current_row();
    return row ? row->direct_out : 0;
}

void gui_page_slots_set_solo(int32_t value)
{
    if (mixer_channel *row = current_row())
        row->direct_out = (uint8_t)value;
}

void gui_page_slots_channel_op(int32_t index)
{
    request_op(0, index);
}

void gui_page_slots_channel_op2(int32_t index)
{
    request_op(1, index);
}

const char *gui_page_slots_title(void *column, uint8_t *)
{
    // One buffer for both columns: the text holds until the next call, so a caller that needs it
    // longer has to copy it.
    static char text[64];
    int32_t col = column ? *static_cast<int32_t *>(column) : 0;
    int32_t s = slots_shown[col == 1 ? 1 : 0];
    if (s < 0 || s > 5)
        return "???";
    bool has = mixer_channels[s].source != -1;
    // Slots count from 0 but are shown from 1. In the empty versions a blank takes the place of
    // each ~165~, two for a source and six for a tool, so the text keeps its width.
    if (s <= 3)
        snprintf(text, sizeof text, has ? "~152~source %d~165~~165~" : "~152~source %d  ", s + 1);
    else
        snprintf(text, sizeof text, "%s", has ? "~152~tool~165~~165~~165~~165~~165~~165~" : "~152~tool      ");
    return text;
}

// Returns the line for the column's channel and brings the embedded panel and the none/init
// buttons in step with it. source_seen holds the source of the last call, so the panel is
// exchanged on a change and not on each call. When the slot panel is off the screen both items are
// null; the reference and the text are updated all the same.
const char *gui_page_slots_source_line(void *column, uint8_t *)
{
    int32_t col = column && *static_cast<int32_t *>(column) == 1 ? 1 : 0;
    int32_t s = slots_shown[col];
    int32_t f = s >= 0 && s <= 5 ? mixer_channels[s].source : -1;
    gui_panel *panel = shown_panel(col);
    gui_item *embedded = screen_item(panel, &panel_ref[col]);
    gui_item *buttons = screen_item(panel, &none_init_records[col]);
    if (f == source_seen[col]) {
        // A panel placed again starts with its buttons shown: keep them in
        // step with the channel even when the source has not changed.
        if (buttons && (buttons->visible != 0) != (f != -1))
            item_action(panel, buttons, f != -1 ? gui_msg_draw : gui_msg_hide);
        return source_text[col];
    }
    // Hidden while panel_ref still points to the old panel, so the message reaches the panel that
    // was drawn.
    if (embedded && embedded->visible)
        item_action(panel, embedded, gui_msg_hide);
    source_seen[col] = f;
    if (f == -1) {
        panel_ref[col].panel = &blank_panel[col];
        if (embedded)
            item_action(panel, embedded, gui_msg_draw);
        // An empty channel has nothing to empty or reset, so its buttons go away.
        if (buttons && buttons->visible)
            item_action(panel, buttons, gui_msg_hide);
        snprintf(source_text[col], sizeof source_text[col], "~151~#05#~174~none~175~    ");
        return source_text[col];
    }
    // A source brings one panel per column, a for column 0 and b for column 1.
    void *own = col == 0 ? source_registry[f].panel_a : source_registry[f].panel_b;
    panel_ref[col].panel = own ? static_cast<gui_panel *>(own) : &blank_panel[col];
    if (embedded)
        item_action(panel, embedded, gui_msg_draw);
    if (buttons && !buttons->visible)
        item_action(panel, buttons, gui_msg_draw);
    const char *name = source_registry[f].short_name ? source_registry[f].short_name : "";
    // Name and filler together make 10 characters: a name of 6 gets 4 filler bytes, one of 14 is
    // cut to 10. fill_run starts zeroed and has 11 bytes, so it stays terminated even for an empty
    // name.
    size_t n = std::min<size_t>(strlen(name), 10);
    char fill_run[11] = {};
    memset(fill_run, 165, 10 - n);
    snprintf(source_text[col], sizeof source_text[col], "%c#01#%.*s#00#%s", 151, (int)n, name, fill_run);
    // Raises the name alone, as the colour codes around it hold digits and no letters.
    upper_ascii(source_text[col]);
    return source_text[col];
}

void gui_page_slots_paint_pattern(int32_t x, int32_t y, gui_rec_canvas *)
{
    int32_t s = current_slot();
    int32_t tile = s >= 0 && s <= 5 ? slot_tiles[s] : slot_tiles[0];
    const picture &p = gui_pages_art.pattern;
    // A tile the picture does not hold whole is not drawn.
    if (p.kind != gfx_kind_32bit || !p.pixels || p.height < 16 || p.width < tile * 16 + 16 || !gui_bitmap)
        return;
    const auto *src = reinterpret_cast<const uint32_t *>(p.pixels);
    // Top, bottom, left and right bands, 4 pixels thick and one pixel inside the 376 x 264 frame:
    // the bottom band ends at y + 262, just above the line at y + 263.
    const int32_t bands[4][4] = {{x + 1, y + 1, 374, 4}, {x + 1, y + 259, 374, 4}, {x + 1, y + 1, 4, 262},
                                 {x + 371, y + 1, 4, 262}};
    for (const auto &b : bands) {
        // Clipped to the bitmap, because the loop writes pixels directly. It also keeps px and py
        // from being negative in the remainders below.
        int32_t x0 = std::max(b[0], 0), y0 = std::max(b[1], 0);
        int32_t x1 = std::min(b[0] + b[2], gui_width), y1 = std::min(b[1] + b[3], gui_height);
        for (int32_t py = y0; py < y1; py++)
            for (int32_t px = x0; px < x1; px++) {
                // The tile is addressed by screen position, so the pattern runs on unbroken where
                // bands meet: tile 7 at px = 20 reads column 7 * 16 + 4 = 116.
                uint32_t v = src[(size_t)(py % 16) * (size_t)p.width + (size_t)(tile * 16 + px % 16)];
                // Zero pixels are transparent and leave what is already there.
                if (v)
                    gui_bitmap[(size_t)py * (size_t)gui_width + (size_t)px] = v;
            }
        if (x0 < x1 && y0 < y1)
            gui_dirty_add(x0, y0, x1 - x0, y1 - y0);
    }
}

// Draws the field and frame of a slot panel in the current slot's colour. The cells are rendered
// again after the fill, which would otherwise blot out their text, and before the lines, which
// stay on top.
void gui_page_slots_paint_params(int32_t x, int32_t y, gui_rec_canvas *)
{
    uint8_t r, g, b;
    frame_colour(r, g, b);
    gui_fill_rect(x, y, 376, 264, 0, 0, 0);
    gui_pages_rerender_cells(x, y, 376, 264);
    gui_line(x, y, x + 375, y, r, g, b);
    gui_line(x, y + 263, x + 375, y + 263, r, g, b);
    gui_line(x, y, x, y + 263, r, g, b);
    gui_line(x + 375, y, x + 375, y + 263, r, g, b);
    gui_dirty_add(x, y, 375, 263);
    gui_line_dashed(x, y + 43, x + 375, y + 43, 2, r, g, b);
    // Dividers at x + 80, 152, 224 and 296 part the list area above y + 43.
    for (int32_t i = 0; i < 4; i++)
        gui_line_dashed(x + 80 + 72 * i, y, x + 80 + 72 * i, y + 43, 4, r, g, b);
    gui_line_dashed(x + 204, y + 43, x + 204, y + 75, 4, r, g, b);
    gui_line_dashed(x, y + 75, x + 375, y + 75, 2, r, g, b);
}

void gui_page_slots_clear_params(int32_t column, int32_t row, gui_rec_canvas *)
{
    // With 8-pixel cells the field is 47 x 33 cells; the frame's edge cells are left out on each
    // side.
    gui_clear_cells(column + 1, row + 1, 45, 31);
}

// Every source panel stands on this: a black field over the embedded panel's
// place (from four rows of pixels above it), so a panel never draws over the
// one shown before it. A repaint comes after the panel's cells were
// rendered: those holding a glyph are rendered again over the field.
void source_panel_paint_background(int32_t x, int32_t y, gui_rec_canvas *)
{
    // The panel stands at row 10 of the slot panel. With 8-pixel cells that is 80 down, so the
    // field covers 76 to 262, between the dashed line at 75 and the frame's bottom line at 263.
    // Starting at x + 1 with a width of 374 spares the side lines too.
    gui_fill_rect(x + 1, y - 4, 374, 187, 0, 0, 0);
    gui_pages_rerender_cells(x + 1, y - 4, 374, 187);
}

void source_panel_clear(int32_t column, int32_t row, gui_rec_canvas *)
{
    // Starts at the panel's own row, as there is no frame line above it. From row 10, 22 rows end
    // at row 31 and leave the slot panel's last row, 32, alone.
    gui_clear_cells(column + 1, row, 45, 22);
}
