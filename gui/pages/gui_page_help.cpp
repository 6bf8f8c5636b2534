// The keyboard help page: a menu of topics and the chosen topic's text,
// each line printed with its key drawn in the font's digit glyphs and the
// " - " between key and description turned into connector glyphs.
//
// State: the topic and the texts read at GUI start; engine thread.
#include "core/log.h"
#include "core/pack.h"
#include "gui/gui.h"
#include "gui/gui_text.h"
#include "gui/pages/gui_page_boxed.h"
#include "gui/pages/gui_page_boxed_box.h"

#include <algorithm>
#include <cstring>
#include <string_view>

// Shows one help text at a time inside a box, picked from a menu with sub-items.
// gui_page_help_load_texts fills one string per topic, and this index says which of them is
// printed. A menu choice arrives in gui_page_help_select, which turns entry and sub-entry into a
// topic index and asks for a repaint. The canvas then calls gui_page_help_cells, which cuts the
// text into lines and sends each through gui_page_help_rewrite before printing. The topic index
// ties together the file list, the loaded texts and gui_page_help_topic_of, so a new topic has to
// be placed in step in all three.
int32_t gui_page_help_topic;
// Indexed like gui_help_topic_files. A text that could not be read stays empty, and its topic then
// shows just the box.
std::array<std::string, gui_help_topic_count> gui_help_topic_texts;

// Our own texts: the keys of this engine as it is built.
const char *const gui_help_topic_files[gui_help_topic_count] = {
    "keys_intro.txt",          "keys_mixer.txt",          "keys_mixer_masterfx.txt", "keys_engine.txt",
    "keys_gui.txt",            "keys_postfx.txt",         "keys_postfx1.txt",        "keys_postfx2.txt",
    "keys_sources.txt",        "keys_source_aviplay.txt", "keys_source_picblur.txt", "keys_source_slider.txt",
    "keys_source_capture.txt",
};

namespace {

// The 9 and 42 come back in last_row below, so a moved or resized box needs both places changed.
// With first_row 15 and last_row 50 there is room for 36 lines.
constexpr gui_page_box help_box = {5, 9, 70, 42, 5, 12, 23, "#21# KEYBOARD SHORTCUTS HELP ", 22};
// Text lines start at this row of the page; the box ends below the last.
constexpr int32_t first_row = 15, last_row = 9 + 42 - 1;
// Counts characters of the source line, before the rewrite adds its colour marks, so a printed
// string can be longer than this.
constexpr size_t line_max = 128;

// The position in these lists is the sub number that gui_page_help_topic_of receives, and a null
// pair ends each list. Reordering the items changes which text they open.
const gui_menu_item mixer_items[] = {{"master fx", "id-mixer-masterfx"}, {nullptr, nullptr}};
const gui_menu_item postfx_items[] = {{"set 1", "id-postfx-set1"}, {"set 2", "id-postfx-set2"}, {nullptr, nullptr}};
const gui_menu_item sources_items[] = {{"aviplay", "id-src-aviplay"},
                                       {"picblur", "id-src-picblur"},
                                       {"slider", "id-src-slider"},
                                       {"capture", "id-src-capture"},
                                       {nullptr, nullptr}};
gui_menu_entry menu_mixer = {"mixer", "id-main-mixer", nullptr, nullptr, -1, mixer_items};
gui_menu_entry menu_engine = {"engine", "id-main-engine", nullptr, nullptr, -1, nullptr};
gui_menu_entry menu_gui = {"gui", "id-main-gui", nullptr, nullptr, -1, nullptr};
gui_menu_entry menu_postfx = {"postfx", "id-main-postfx", nullptr, nullptr, -1, postfx_items};
gui_menu_entry menu_sources = {"sources", "id-main-srcs", nullptr, nullptr, -1, sources_items};
// The order here gives the entry number: mixer 0, engine 1, gui 2, postfx 3, sources 4. The switch
// in gui_page_help_topic_of depends on it.
gui_menu_entry *const menu_entries[] = {&menu_mixer, &menu_engine, &menu_gui, &menu_postfx, &menu_sources, nullptr};

// Glyph codes above 127, cast so that the same byte lands in the string even where char is signed.
constexpr char glyph_key_end = (char)169, glyph_connector = (char)167, glyph_description = (char)170;

}  // namespace

gui_rec_canvas gui_page_help_canvas = {0, nullptr, gui_page_help_cells, nullptr, 0};
gui_rec_menu gui_page_help_menu = {nullptr, nullptr, 0, 0, gui_page_help_select, menu_entries};

const gui_layout_entry gui_page_help_layout[] = {
    {7, 0, 0, 0, &gui_page_help_canvas},
    {36, 38, 8, 0, &gui_page_help_menu},
    {-1, 0, 0, 0, nullptr},
};

int32_t gui_page_help_load_texts()
{
    int32_t loaded = 0;
    for (int32_t i = 0; i < gui_help_topic_count; i++) {
        // Cleared first, so a second load that fails does not leave the old text standing.
        gui_help_topic_texts[(size_t)i].clear();
        const std::string name = std::string("morphotrack\\help\\") + gui_help_topic_files[i];
        char *buffer = nullptr;
        const int32_t length = pack_read_file(name.c_str(), &buffer);
        if (length > 0 && buffer) {
            gui_help_topic_texts[(size_t)i].assign(buffer, (size_t)length);
            loaded++;
        }
        // The text was copied by assign, so the buffer is released on each pass, whether it was
        // used or not.
        pack_buffer_free(buffer);
    }
    // A missing text is logged but stops nothing; the caller gets the count of those that were
    // read.
    if (loaded < gui_help_topic_count)
        engine_log("> gui < %d of %d help texts read", loaded, gui_help_topic_count);
    return loaded;
}

// Maps a menu choice to an index into the topic files. A parent entry chosen without a known
// sub-item gives the parent's own text: entry 3 with sub 0 is topic 6, with sub 1 topic 7,
// otherwise 5. For sources, sub 2 gives 9 + 2 = 11, the slider text. An unknown entry falls back
// to the intro, topic 0.
int32_t gui_page_help_topic_of(int32_t entry, int32_t sub)
{
    switch (entry) {
    case 0: return sub == 0 ? 2 : 1;
    case 1: return 3;
    case 2: return 4;
    case 3: return sub == 0 ? 6 : sub == 1 ? 7 : 5;
    case 4: return sub >= 0 && sub <= 3 ? 9 + sub : 8;
    default: return 0;
    }
}

void gui_page_help_select(gui_rec_menu *menu, int32_t entry, int32_t sub, gui_menu_entry *)
{
    // The menu closing (no entry) leaves the topic shown.
    if (entry < 0)
        return;
    gui_page_help_topic = gui_page_help_topic_of(entry, sub);
    // Changing the topic draws nothing by itself; the counter makes the canvas call
    // gui_page_help_cells again.
    gui_page_help_canvas.cell_repaint = gui_repaint_count;
    // The count is narrowed to a byte here, so it is clamped first: a plain cast would turn 256
    // into 0 and lose the repaint.
    if (menu)
        menu->repaint = (uint8_t)std::clamp(gui_repaint_count, 0, 255);
}

std::string gui_page_help_rewrite(const std::string &text)
{
    // A std::string grows with the 8 characters every " - " inserts, and
    // the backward scans stop at the line's start.
    std::string line = "#20#" + text;
    // Each pass overwrites all three characters of the " - " it found, so searching again from the
    // start meets the next one and the loop ends. For "F1 - help", dash and key_end are both 6:
    // the 1 becomes glyph 1, the three characters become key end, connector and description
    // glyphs, and a colour mark goes in on either side of them.
    for (size_t dash = line.find(" - "); dash != std::string::npos; dash = line.find(" - ")) {
        size_t key_end = dash;
        while (key_end > 0 && line[key_end - 1] == ' ')
            key_end--;
        // Walks back over the last word of the key only. Stopping at '#' keeps the digits of
        // colour marks such as #20# intact. Digit 0 becomes 10 and not 0, because a zero byte
        // would end the C string that is printed later.
        for (size_t k = key_end; k > 0 && line[k - 1] != ' ' && line[k - 1] != '#'; k--) {
            char &c = line[k - 1];
            if (c >= '1' && c <= '9')
                c = (char)(c - '0');
            else if (c == '0')
                c = 10;
        }
        line[key_end] = glyph_key_end;
        // Padding spaces between key and dash turn into connectors one for one, so descriptions
        // lined up in the source text stay lined up.
        for (size_t k = key_end + 1; k <= dash + 1; k++)
            line[k] = glyph_connector;
        line[dash + 2] = glyph_description;
        // The later position is filled first; inserting at key_end before this would shift dash by
        // four characters.
        line.insert(dash + 3, "#20#");
        line.insert(key_end, "#2C#");
    }
    // Five bytes replace five, so the line keeps its length. The array has no closing zero, which
    // is why the length is passed to replace.
    static const char on_off[] = {(char)162, (char)163, '/', (char)160, (char)161};
    for (size_t at = line.find("on/of"); at != std::string::npos; at = line.find("on/of", at + 5))
        line.replace(at, 5, on_off, 5);
    return line;
}

void gui_page_help_cells(int32_t x, int32_t y, gui_rec_canvas *)
{
    // Drawn before the topic is checked, so a topic out of range still gives an empty box.
    gui_page_box_draw(x, y, help_box);
    if (gui_page_help_topic < 0 || gui_page_help_topic >= gui_help_topic_count)
        return;
    std::string_view text = gui_help_topic_texts[(size_t)gui_page_help_topic];
    for (int32_t n = 0; !text.empty() && first_row + n <= last_row; n++) {
        const size_t end = text.find_first_of("\r\n");
        std::string_view line = text.substr(0, end);
        // A last line without a line break leaves nothing to continue with, and end is then no
        // valid offset for remove_prefix. Otherwise "\r\n" is skipped as one break, while a lone
        // "\r" or "\n" counts by itself, so blank lines keep their row.
        if (end == std::string_view::npos)
            text = {};
        else
            text.remove_prefix(end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1));
        // The cut comes before the rewrite, so it cannot split a colour mark that the rewrite
        // inserts.
        const std::string printed = gui_page_help_rewrite(std::string(line.substr(0, line_max)));
        gui_print_text(x + 7, y + first_row + n, printed.c_str());
    }
}
