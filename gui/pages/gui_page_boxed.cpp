// The boxed pages' shared box and heading, the RUNTIME SETUP page and the
// about page.
//
// State: the setup page's own switches and folder buffers and the about
// page's frame-rate baseline below; engine thread only.
#include "gui/pages/gui_page_boxed.h"

#include "core/config.h"
#include "core/core_state.h"
#include "core/engine/engine_loop.h"
#include "core/engine/input.h"
#include "core/engine/output.h"
#include "core/engine/source_registry.h"
#include "core/engine_clock.h"
#include "core/engine_settings.h"
#include "core/log.h"
#include "gui/gui.h"
#include "gui/gui_button.h"
#include "gui/gui_choice.h"
#include "gui/gui_number.h"
#include "gui/gui_small_font.h"
#include "gui/gui_text.h"
#include "gui/gui_textentry.h"
#include "gui/pages/gui_page_boxed_box.h"
#include "mixer/mixer.h"
#include "posteffects/posteffects.h"
#include "show/midi.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

// Draws the box and heading shared by the boxed pages, and holds the records and callbacks of the
// setup and about pages. The setup records point straight at engine and mixer variables, so an
// edit takes effect in place. Only the folder texts pass through buffers, filled when the page is
// drawn and stored when an edit ends. The about page formats its read-outs on request, with the
// frame rate measured from a movable baseline. gui_page_boxed_start loads the help texts and
// provides the shared text picture, and gui_page_boxed_stop releases both.
uint8_t gui_page_setup_auto_snap;
int32_t gui_page_setup_snap_period = 4;
uint8_t gui_page_setup_log;
std::array<char, 256> gui_page_setup_avi_dir, gui_page_setup_snap_dir, gui_page_setup_state_dir;

// Blanks the 80 x 60 cell page first, then the box, and prints the heading last, since either
// earlier step would wipe it. The dirty rectangle is in pixels, at 8 per cell.
void gui_page_box_draw(int32_t x, int32_t y, const gui_page_box &box)
{
    gui_clear_cells(x, y, 80, 60);
    gui_fill_cells(x + box.x, y + box.y, box.w, box.h, ' ', 0);
    gui_dirty_add(8 * (x + box.x), 8 * (y + box.y), 8 * box.w, 8 * box.h);
    std::string heading = "#20#";
    for (int32_t i = 0; i < box.rule_before; i++)
        heading += "~196~";
    heading += box.title;
    heading += "#20#";
    for (int32_t i = 0; i < box.rule_after; i++)
        heading += "~196~";
    gui_print_text(x + box.heading_x, y + box.heading_y, heading.c_str());
}

namespace {

// The folders the page edits, with the settings they come from.
struct folder_row {
    // The buffer pointer and the pointer to the settings member form one row, so both copy
    // directions walk the same table and a new folder needs only a new row.
    std::array<char, 256> *text;
    std::string engine_settings_record::*setting;
};
constexpr folder_row folders[3] = {
    {&gui_page_setup_avi_dir, &engine_settings_record::avi_dir},
    {&gui_page_setup_snap_dir, &engine_settings_record::snap_dir},
    {&gui_page_setup_state_dir, &engine_settings_record::state_dir},
};

void folders_from_settings()
{
    for (const folder_row &f : folders) {
        const std::string &s = engine_settings.*f.setting;
        std::array<char, 256> &t = *f.text;
        // One byte is kept for the terminator: a 300-character setting gives n = 255 and the zero
        // lands in t[255].
        const size_t n = std::min(s.size(), t.size() - 1);
        memcpy(t.data(), s.data(), n);
        t[n] = 0;
    }
}

// An edit that ends in one entry stores all three folders, so the other two buffers must already
// hold the current settings. gui_page_setup_cells refills them on each draw for that reason. The
// length is bounded by the buffer size, so the copy cannot run past its end.
void folders_to_settings()
{
    for (const folder_row &f : folders)
        engine_settings.*f.setting = std::string(f.text->data(), strnlen(f.text->data(), f.text->size()));
}

// The log switch is a byte the toggle flips; stderr follows it.
void setup_log_follow(uint8_t, gui_rec_callback *)
{
    // The switch is an unsigned byte and can never equal -1, so the first call sets stderr
    // whatever the switch holds. Later calls act only on a change.
    static int32_t shown = -1;
    if (gui_page_setup_log != shown) {
        shown = gui_page_setup_log;
        log_set_stderr(gui_page_setup_log != 0);
    }
}

// The heading fills the box exactly: 28 rule characters, 15 for the title with its spaces and 27
// more make the width of 70. The about box below adds up the same way, 10 + 19 + 11 = 40. A
// changed title needs new rule counts.
constexpr gui_page_box setup_box = {5, 15, 70, 32, 5, 17, 28, " #21#RUNTIME SETUP ", 27};

gui_rec_canvas setup_canvas = {0, nullptr, gui_page_setup_cells, nullptr, 0};
gui_rec_callback setup_log_record = {2, setup_log_follow};

// The record keeps the variable's address, so the toggle works on the engine's own setting and
// needs no apply step.
#define SETUP_TOGGLE(name, variable, label, off_help, on_help)                                                \
    gui_rec_toggle name = {&(variable), -1, "#23#" label "~166~#15#~160~~161~", off_help,                      \
                           "#23#" label "~166~#11#~162~~163~", on_help}
#define SETUP_NUMBER(name, variable, format, low, high, help)                                                  \
    gui_rec_number_fmt name = {format, low, high, 4, &(variable), -1, help, -1}

SETUP_TOGGLE(nolimit_toggle, engine_settings.fps_nolimit, "fps no limit", "R_Nl", "R_NL");
SETUP_NUMBER(fps_max_number, engine_settings.fps_max, "#20#%04d#22#~169~~170~fps max", 1, 99, "R_FM");
SETUP_TOGGLE(log_toggle, gui_page_setup_log, "log", "R_Lg", "R_LG");
SETUP_TOGGLE(snap_toggle, gui_page_setup_auto_snap, "auto snap", "R_As", "R_AS");
// Written out because the macro fixes the digit count at 4, while this format prints three digits.
// The split time below is written out for the same reason.
gui_rec_number_fmt snap_period_number = {"#20#%03d#22#~169~~170~snap period", 1, 999, 3,
                                         &gui_page_setup_snap_period, -1, "^HELP^", -1};
SETUP_TOGGLE(release_toggle, engine_settings.keyboard_release, "keyboard release", "R_Kl", "R_KL");
SETUP_NUMBER(video_fps_number, engine_settings.fps_video, "#20#%04d#22#~169~~170~video fps", 1, 1000, "R_VF");
SETUP_TOGGLE(split_toggle, engine_settings.saveavi, "video split", "R_Vs", "R_VS");
gui_rec_number_fmt split_number = {"#20#%03d#22#~169~~170~split time (s)", 1, 999, 3,
                                   &engine_settings.saveavi_split_seconds, -1, "R_ST", -1};
// Written out because the macro starts both labels with the same colour code, and here the on
// label has another. The shader toggle differs likewise.
gui_rec_toggle stripes_toggle = {&mixer_state.output_scanline_blank, -1, "#23#stripes~166~#15#~160~~161~", "R_Sr",
                                 "#20#stripes~166~#11#~162~~163~", "R_SR"};
SETUP_NUMBER(top_number, mixer_state.scanline_top_hei, "#20#%04d#22#~169~~170~top height", 0, 255, "R_St");
SETUP_NUMBER(bottom_number, mixer_state.scanline_bottom_hei, "#20#%04d#22#~169~~170~bottom height", 0, 255, "R_Sb");
SETUP_NUMBER(shift_x_number, engine_settings.output_shift_x, "#20#%04d#22#~169~~170~shift x", 0, 255, "R_SX");
SETUP_NUMBER(shift_y_number, engine_settings.output_shift_y, "#20#%04d#22#~169~~170~shift y", 0, 255, "R_SY");
SETUP_NUMBER(scan_start_number, engine_settings.output_scanline_start, "#20#%04d#22#~169~~170~scanline start", 0,
             255, "R_Ss");
SETUP_NUMBER(scan_end_number, engine_settings.output_scanline_end, "#20#%04d#22#~169~~170~scanline end", 0, 255,
             "R_Se");
// The limit of 255 characters leaves the last byte of the 256-byte buffer for the terminator.
gui_rec_textentry avi_dir_entry = {"#2b#  avi dir", gui_page_setup_avi_dir.data(), 55, 255, 0, folders_to_settings,
                                   "R_AD", nullptr, 0, 0};
gui_rec_textentry snap_dir_entry = {"#2b# snap dir", gui_page_setup_snap_dir.data(), 55, 255, 0, folders_to_settings,
                                    "R_SD", nullptr, 0, 0};
gui_rec_textentry state_dir_entry = {"#2b#state dir", gui_page_setup_state_dir.data(), 55, 255, 0,
                                     folders_to_settings, "R_TD", nullptr, 0, 0};
gui_rec_toggle shader_toggle = {&engine_settings.output_shader_on, -1, "#23#shader~166~#15#~160~~161~", "^HELP^",
                                "#20#shader~166~#11#~162~~163~", "^HELP^"};
// An entry's position here is the index that gui_page_setup_buttons switches on, so reordering the
// table means reordering the cases. The offsets count from the row's origin at (7, 44): the last
// entry, at (45, -3), lands on cell (52, 41).
const gui_buttonrow_entry setup_button_entries[4] = {
    {0, 0, "#29#~175~MIXER RESET~134~", "R_MR"},
    {23, 0, "#29#~175~RESET ALL~134~", "R_RA"},
    {45, 0, "#29#~175~MIDI INIT~134~", "R_MD"},
    {45, -3, "#29#~175~OUTPUT TOGGLE~134~", "R_TO"},
};
gui_rec_buttonrow setup_button_row = {4, gui_page_setup_buttons, setup_button_entries};

#undef SETUP_TOGGLE
#undef SETUP_NUMBER

// About.
constexpr gui_page_box about_box = {20, 13, 40, 34, 20, 16, 10, " #21#ABOUT MORPHOTRACK ", 11};

gui_rec_canvas about_canvas = {0, nullptr, gui_page_about_cells, nullptr, 0};
gui_rec_dyntext about_mem = {{}, gui_page_about_mem, nullptr, nullptr, "A_ME", 0};
gui_rec_dyntext about_fps = {{}, gui_page_about_fps, nullptr, nullptr, "A_AF", 0};
gui_rec_button about_fps_reset = {"#29#~165~~135~r~134~", gui_page_about_fps_reset, "A_FR"};
gui_rec_dyntext about_runtime = {{}, gui_page_about_runtime, nullptr, nullptr, "A_RT", 0};

// The average restarts from what the loop had summed at the last reset:
// the turn count itself also bounds headless runs, so it is left alone.
double fps_sum_base;
// Must be read and reset together with fps_sum_base, since the average divides the growth of the
// sum by the growth of the count.
int64_t fps_count_base;

}  // namespace

// The first number of a row must fit the type of the record behind its pointer: 16 goes with the
// toggles, 33 with the formatted numbers, 21 with the text entries. The array is declared without
// a size, so the -1 row is what ends it.
const gui_layout_entry gui_page_setup_layout[] = {
    {7, 0, 0, 0, &setup_canvas},
    {16, 30, 20, 0, &nolimit_toggle},
    {33, 7, 20, 0, &fps_max_number},
    {16, 67, 20, 0, &log_toggle},
    {16, 7, 23, 0, &snap_toggle},
    {33, 30, 23, 0, &snap_period_number},
    {16, 54, 23, 0, &release_toggle},
    {33, 7, 28, 0, &video_fps_number},
    {16, 30, 28, 0, &split_toggle},
    {33, 54, 28, 0, &split_number},
    {16, 7, 36, 0, &stripes_toggle},
    {33, 30, 36, 0, &top_number},
    {33, 52, 36, 0, &bottom_number},
    {33, 7, 39, 0, &shift_x_number},
    {33, 30, 39, 0, &shift_y_number},
    {33, 7, 41, 0, &scan_start_number},
    {33, 30, 41, 0, &scan_end_number},
    {21, 7, 30, 0, &avi_dir_entry},
    {21, 7, 25, 0, &snap_dir_entry},
    {21, 7, 33, 0, &state_dir_entry},
    {16, 52, 20, 0, &shader_toggle},
    {9, 7, 44, 0, &setup_button_row},
    {12, 0, 0, 0, &setup_log_record},
    {-1, 0, 0, 0, nullptr},
};

const gui_layout_entry gui_page_about_layout[] = {
    {7, 0, 0, 0, &about_canvas},
    {6, 23, 29, 0, &about_mem},
    {6, 39, 29, 0, &about_fps},
    {3, 54, 29, 0, &about_fps_reset},
    {6, 23, 31, 0, &about_runtime},
    {-1, 0, 0, 0, nullptr},
};

void gui_page_setup_cells(int32_t x, int32_t y, gui_rec_canvas *)
{
    gui_page_box_draw(x, y, setup_box);
    folders_from_settings();
}

// Case 1 resets the four channels and then runs case 0 as well, so resetting everything includes
// the mixer reset. An index outside 0..3 does nothing.
void gui_page_setup_buttons(int32_t index)
{
    switch (index) {
    case 1:
        for (int32_t c = 0; c < 4; c++) {
            posteffects_reset_slot(c);
            mixer_channel_deactivate(c);
            mixer_channels[c].source = -1;
        }
        // The button runs inside gui_route_mouse, which copies the working
        // set back over the edited channel's set afterwards: the working
        // set takes the fresh set, or the reset of that channel is undone.
        if (gui_edit_channel >= 0 && gui_edit_channel <= 3 && posteffect_work_set &&
            posteffect_sets[gui_edit_channel])
            memcpy(posteffect_work_set, posteffect_sets[gui_edit_channel], posteffect_set_size);
        // The mixer and input resets of case 0 complete this one, so a break here would leave them
        // out.
        [[fallthrough]];
    case 0:
        mixer_reset();
        input_entry.option = 0;
        input_browser_index = -1;
        midi_monoscope = 0;
        break;
    case 2: midi_inputs_close(); break;
    case 3: output_toggle(); break;
    default: break;
    }
}

void gui_page_about_cells(int32_t x, int32_t y, gui_rec_canvas *)
{
    gui_page_box_draw(x, y, about_box);
    static const char *const banner[] = {
        "#20#  QUENDA MORPHOTRACK 0.8.78.1",
        "",
        "",
        "#22#  a real-time audio-visual engine",
        "",
        "#20#~196~~196~~196~~196~~196~~196~~196~~196~~196~~196~~196~~196~~196~~196~~196~~196~~196~~196~"
        "~196~~196~~196~~196~~196~~196~~196~~196~~196~~196~~196~~196~~196~~196~~196~~196~~196~~196~",
        "",
        "#23#            ENGINE INFO",
        "", "", "", "", "", "", "", "", "",
        "#20#~196~~196~~196~~196~~196~~196~~196~~196~~196~~196~~196~~196~~196~~196~~196~~196~~196~~196~"
        "~196~~196~~196~~196~~196~~196~~196~~196~~196~~196~~196~~196~~196~~196~~196~~196~~196~~196~",
        "#22#  free software under the GPL,",
        "#22#  version 2 or any later version",
    };
    // Line i of the banner goes to row 18 + i, so the empty strings hold places. The nine after
    // the engine info title cover rows 26 to 34, where the values printed below and the live
    // read-outs sit. Adding or removing a line shifts the lower rule away from them.
    for (size_t i = 0; i < std::size(banner); i++)
        gui_print_text(x + 22, y + 18 + (int32_t)i, banner[i]);
    gui_print(x + 23, y + 27, "#20#%dx%d~169~~170~#22#RESOLUTION", x_res, y_res);
    // A thread setting of 0 is shown as one core.
    gui_print(x + 49, y + 27, "#20#%d~169~~170~#22#CORES",
              engine_settings.render_threads ? engine_settings.render_threads : 1);
    // The value is tested again when printed, because a null pointer must not reach the %s format.
    const char *config = config_has("%config") ? config_value("%config") : "";
    gui_print(x + 23, y + 33, "#22#CONFIG: #20#%s", config ? config : "");
}

const char *gui_page_about_mem(void *, uint8_t *)
{
    // Static because the caller gets a pointer into it. The next call overwrites the text.
    static char text[64];
    snprintf(text, sizeof text, "#20#%.1f mb~169~~170~#22#MEM", (double)alloc_mem_total.load() / 1048576.0);
    return text;
}

// Pads the number with leading zeros to five characters: 7.5 prints as "7.5", n is 3, and two
// zeros in another colour make 007.5. The upper limit prints as 999.0, which is five characters
// already and gets no zeros.
std::string gui_page_about_fps_text(double average)
{
    // Held to 0..999 before formatting, so the text keeps its width for
    // any sum (a NaN counts as 0).
    if (!(average >= 0.0))
        average = 0.0;
    average = std::min(average, 999.0);
    char number[16];
    snprintf(number, sizeof number, "%.1f", average);
    const size_t n = strlen(number);
    const std::string zeros(n < 5 ? 5 - n : 0, '0');
    return "#20#" + zeros + "#2d#" + number + "#20#~169~~170~#22#AVR. FPS";
}

// Divides what was summed since the baseline by the turns since then. With bases of 3000 and 50
// and present values of 9000 and 150, that is 6000 / 100 = 60. If either present value lies below
// its base, both bases go back to zero first, or the differences would turn negative.
const char *gui_page_about_fps(void *, uint8_t *)
{
    static std::string text;
    // A loop that started again counts from nothing.
    if (turn_count.load() < fps_count_base || fps_sum < fps_sum_base)
        fps_sum_base = 0.0, fps_count_base = 0;
    const int64_t count = (int64_t)turn_count.load() - fps_count_base;
    // Straight after a reset the count equals its base, so the text stays empty until the next
    // turn instead of dividing by zero.
    if (count <= 0)
        return "";
    text = gui_page_about_fps_text(((double)fps_sum - fps_sum_base) / (double)count);
    return text.c_str();
}

// Moves both bases to the present totals. The totals themselves are untouched, so other readers of
// the turn count see no jump.
void gui_page_about_fps_reset()
{
    fps_sum_base = fps_sum;
    fps_count_base = turn_count.load();
}

std::string gui_page_about_runtime_text(int64_t t)
{
    // A negative clock shows zero; hours beyond 99 stay on two digits.
    t = std::clamp<int64_t>(t, 0, 99LL * 3600000 + 3599999);
    // Each field is the remainder of the next larger unit: 3725000 ms gives 1 hour, a rest of
    // 125000 ms gives 2 minutes and a rest of 5000 ms gives 5 seconds, printed as 01:02:05.
    char text[64];
    snprintf(text, sizeof text, "#20#%02d:%02d:%02d~169~~170~#22#RUNTIME", (int)(t / 3600000),
             (int)(t % 3600000 / 60000), (int)(t % 60000 / 1000));
    return text;
}

const char *gui_page_about_runtime(void *, uint8_t *)
{
    static std::string text;
    text = gui_page_about_runtime_text(engine_time);
    return text.c_str();
}

void gui_page_boxed_start()
{
    gui_page_help_load_texts();
    // The mere presence of the option turns the switch on. This only sets the byte; stderr changes
    // when setup_log_follow next runs.
    gui_page_setup_log = config_has("log") ? 1 : 0;
    // Nothing else gives the shared text picture pixels; the diagram's
    // labels are printed into it. One box of the diagram wide, four lines
    // and the first line high.
    if (!gui_text_picture.pixels)
        gfx_picture_alloc8(&gui_text_picture, 50, 26);
}

// Releases the shared picture even if gui_page_boxed_start found it already allocated, so nothing
// else may still need its pixels at this point.
void gui_page_boxed_stop()
{
    gfx_picture_release(&gui_text_picture);
    for (std::string &t : gui_help_topic_texts)
        t.clear();
}
