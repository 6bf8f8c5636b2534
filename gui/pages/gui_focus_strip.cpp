// The focus strip's records and callbacks, and the help text table.
//
// State: the table, the shown help line and the id it shows; the engine
// thread only.
#include "gui/pages/gui_focus_strip.h"

#include "core/input_event.h"
#include "core/log.h"
#include "core/pack.h"
#include "gui/gui.h"
#include "gui/gui_fader.h"
#include "gui/gui_text.h"
#include "gui/pages/gui_page_mixer_kinds.h"
#include "mixer/mixer.h"
#include "show/midi.h"

#include <cstring>

uint8_t gui_trigger_mode;
uint8_t gui_input_block;
std::vector<gui_help_row> gui_help_texts;

namespace {

char help_line[gui_help_line_length + 1];
int32_t help_shown_id = -1;     // none yet: the first call fills the line

gui_rec_canvas strip_canvas = {0, nullptr, gui_page_focus_clear, nullptr, 0};
gui_rec_text pad_title = {"PADfocus:"};
gui_rec_dyntext pad_text = {{}, gui_page_focus_pad_text, nullptr, nullptr, "PADS", 0};
gui_rec_text key_title = {"KEYfocus:"};
gui_rec_dyntext key_text = {{}, gui_page_focus_key_text, nullptr, gui_page_focus_key_click, "KEYS", 0};
// Built by a lambda that sets fields by name and leaves the rest zero. The value points into the
// mixer's state itself, not to a copy.
gui_rec_fader master_bar = [] {
    gui_rec_fader r{};
    r.mode = gui_fader_horizontal;
    r.label = "#06#CF#f7#~3~#00#~166~";
    r.width = 8;
    r.height = 1;
    r.maximum = 255;
    r.value = &mixer_state.cross_fade[2];
    r.last_shown = -1;
    r.help = "";
    return r;
}();
gui_rec_dyntext help_text = {{}, gui_page_focus_help_text, nullptr, nullptr, "", 0};

// mix1, mix2, mix3, src1, src2, src3, mix3 again, tool: the keys' places
// in the order the operator walks them (src1 + src2 and the master channel
// are reached by keys alone).
constexpr int32_t focus_cycle[8] = {5, 6, 7, 0, 1, 2, 7, 8};

// Cuts the text to 96 characters and fills a shorter one up with blanks, so that printing it
// covers what a longer line left behind: 20 characters get 76 blanks. Mark-up counts as characters
// too, so a marked-up line takes fewer cells.
void set_help_line(const char *text)
{
    const size_t n = strnlen(text, gui_help_line_length);
    memcpy(help_line, text, n);
    memset(help_line + n, ' ', gui_help_line_length - n);
    help_line[gui_help_line_length] = 0;
}

}  // namespace

// Both titles are 9 cells long, so their texts start 9 columns on, at 125 and 144. The end row
// closes the list.
const gui_layout_entry gui_focus_strip_layout[] = {
    {page_kind_canvas, 0, 0, 0, &strip_canvas},  {page_kind_text, 116, 0, 0, &pad_title},
    {page_kind_dyntext, 125, 0, 0, &pad_text},   {page_kind_text, 135, 0, 0, &key_title},
    {page_kind_dyntext, 144, 0, 0, &key_text},   {page_kind_fader, 85, 0, 0, &master_bar},
    {page_kind_dyntext, 0, 0, 0, &help_text},    {page_kind_end, 0, 0, 0, nullptr},
};

bool gui_focus_help_load()
{
    // Emptied before reading, so a missing file leaves no rows from an earlier load.
    gui_help_texts.clear();
    char *buffer = nullptr;
    const int32_t length = pack_read_file("morphotrack\\help\\lines.txt", &buffer);
    if (length < 0 || !buffer) {
        engine_log("> gui < no help lines (morphotrack\\help\\lines.txt): the help line stays blank");
        return false;
    }
    std::string all(buffer, (size_t)length);
    pack_buffer_free(buffer);
    size_t at = 0;
    while (at < all.size()) {
        size_t end = all.find('\n', at);
        if (end == std::string::npos)
            end = all.size();
        std::string line = all.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.size() < 4 || line.compare(0, 2, "//") == 0)
            continue;
        // Character 4 is the blank between id and text. A line holding just the four-character id
        // yields an empty text; a start of 5 would lie past its end and make substr throw.
        const size_t text = line.size() > 5 ? 5 : line.size();
        gui_help_texts.push_back({gui_help_id(line.substr(0, 4).c_str()), line.substr(text)});
    }
    // Makes the next gui_page_focus_help_text look its id up in the new table, even if the pointer
    // is still on the same widget.
    help_shown_id = -1;
    return true;
}

void gui_focus_help_clear()
{
    gui_help_texts.clear();
    help_shown_id = -1;
    help_line[0] = 0;
}

const char *gui_page_focus_pad_text(void *, uint8_t *)
{
    static const char *const targets[10] = {"       ",          "#10#mx1#00#-#20#mx2", "#27#con-brt",
                                            "#37#col-clr",      "#47#blr-tds",         "#57#mouse#00#  ",
                                            "#67#keycols",      "#77#hvshift",         "#87#row#00    ",
                                            "#E7#mix#01# #00#MST"};
    static const char *const own_sets[4] = {"#80#src1#01#pfx", "#90#src2#01#pfx", "#A0#src3#01#pfx",
                                            "#F7#mst#01# pfx"};
    static const char *const other_sets[4] = {"#80#src1#00#    ", "#90#src2#00#    ", "#A0#src3#00#    ",
                                              "#F7#mst#00# #F7#src"};
    if (!midi_touchpad.on)
        return "";
    const int32_t target = midi_touchpad.mode;
    if (target < 10)
        return targets[target];
    // Modes 10 to 13 stand for the three sources and the master, and the slot picks the table:
    // mode 11 gives "src2pfx" with slot -1 and "src2" with any other slot.
    if (target <= 13)
        return midi_touchpad.slot == -1 ? own_sets[target - 10] : other_sets[target - 10];
    return "undefed";
}

const char *gui_page_focus_key_text(void *, uint8_t *)
{
    static const char *const focus[9] = {"#80#src1", "#90#src2",     "#A0#src3", "#F7#mstr", "#80#s1#90#s2",
                                         "#10#mix1", "#20#mix2",     "#E7#mix3", "#17#tool"};
    if (gui_trigger_mode)
        return "#C4#TRIG";
    if (gui_input_block)
        return "#B7#IGUI";
    const int32_t f = input_selection;
    return f >= 0 && f <= 8 ? focus[f] : "none";
}

void gui_page_focus_key_click(void *, gui_rec_dyntext *, gui_item *)
{
    if ((!gui_event.left_pressed && gui_event.wheel == 0) || gui_trigger_mode || gui_input_block)
        return;
    int32_t p = 0;
    while (p < 8 && focus_cycle[p] != input_selection)
        p++;
    // Selections 3 and 4 are not in the cycle: the search runs to 8 and the click changes nothing.
    if (p == 8)
        return;
    const int64_t step = gui_event.wheel != 0 ? gui_event.wheel : 1;
    // Adding 8 after the first remainder keeps the index from going negative: from place 0 a wheel
    // of -1 gives place 7, the tool. The sum is 64-bit, so an extreme wheel value cannot overflow
    // it.
    input_selection = focus_cycle[(((int64_t)p + step) % 8 + 8) % 8];
}

const char *gui_page_focus_help_text(void *, uint8_t *)
{
    const int32_t id = gui_hover_help;
    // The table is searched only when the hovered id changes. The first row with the id wins, and
    // an id without a row leaves the line as it was.
    if (id != help_shown_id) {
        help_shown_id = id;
        if (id == 0) {
            set_help_line("");
        } else {
            for (const gui_help_row &row : gui_help_texts)
                if (row.id == id) {
                    set_help_line(row.text.c_str());
                    break;
                }
        }
    }
    // Reached when nothing has filled the line since the start or a clear; the caller still gets a
    // full line of blanks.
    if (!help_line[0])
        set_help_line("");
    return help_line;
}

void gui_page_focus_clear(int32_t column, int32_t row, gui_rec_canvas *)
{
    // The fill is clipped to the screen, so 256 columns can be asked for whatever the screen's
    // width.
    gui_fill_cells(column, row, 256, 1, gui_glyph_empty, 0);
}
