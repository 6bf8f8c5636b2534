// The main page's callbacks and layout list.
//
// State: the flash steps, the shown states, the exit question and the
// sub-panel flags below; engine thread only. Icons whose pictures are
// rewritten by an update are copies the pages own (gui_pages_art); a
// picture of another size than its update expects stops that update with
// one log line, so no copy runs past a picture.
#include "gui/pages/gui_page_main.h"

#include "core/config.h"
#include "core/core_state.h"
#include "core/engine/frame_tick.h"
#include "core/engine/input.h"
#include "core/engine_clock.h"
#include "core/engine_settings.h"
#include "core/log.h"
#include "gui/gui.h"
#include "gui/gui_choice.h"
#include "gui/gui_text.h"
#include "gui/pages/gui_pages.h"
#include "platform/plat_system.h"
#include "show/midi.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

// Drives the top strip through callbacks hung in records, which gui_page_main_layout places on the
// page. Click callbacks test gui_event and change engine settings, request flags or flash steps;
// the update callbacks compare those with what is shown, rewrite the icon's pixels and ask for a
// repaint. Pictures are rewritten only after fits has accepted their size. The four sub-panels
// exclude each other through toggle_subpanel. The exit icon works with the engine state: a click
// asks the question, the update blinks it, and a return to running fades the icon back.
gui_panel gui_states_panel, gui_sources_panel, gui_about_panel, gui_extra_panel;
// Each flag is 1 while its panel is shown. It changes together with the show or hide call in
// toggle_subpanel and close_subpanel; writing it alone would leave panel and flag apart.
uint8_t gui_states_open, gui_sources_open, gui_about_open, gui_extra_open;
// The setting values whose pictures were last copied into the icons. Both start at 0, so a setting
// that is off counts as already drawn.
int32_t gui_fps25_shown, gui_saveavi_shown;
// The blink start is the engine time at which the question appeared, or -1 when none is open. The
// dim value is the last green scale, from 0 to 160, and the fade back starts from it.
int32_t gui_exit_blink_start = -1, gui_exit_dim, gui_exit_fade, gui_exit_fade_step;
int32_t saveavi_frames;

namespace {

struct rgb {
    int32_t r, g, b;
};
// Indexed by whole frames per second: 0 is red, 15 yellow, 26 green and 32 white. The 33rd entry
// is needed because a rate of 31 still blends towards its neighbour at 32.
constexpr rgb fps_ramp[33] = {
    {255, 0, 0},     {255, 0, 0},     {255, 18, 0},    {255, 37, 0},    {255, 55, 0},    {255, 73, 0},
    {255, 91, 0},    {255, 110, 0},   {255, 127, 0},   {255, 146, 0},   {255, 164, 0},   {255, 182, 0},
    {255, 200, 0},   {255, 219, 0},   {255, 236, 0},   {255, 255, 0},   {232, 255, 0},   {209, 255, 0},
    {186, 255, 0},   {162, 255, 0},   {139, 255, 0},   {116, 255, 0},   {93, 255, 0},    {70, 255, 0},
    {47, 255, 0},    {23, 255, 0},    {0, 255, 0},     {43, 255, 42},   {85, 255, 85},   {128, 255, 128},
    {170, 255, 170}, {212, 255, 213}, {255, 255, 255},
};

// One entry per 100 steps of the halved blink time, which runs from 0 to 1399. Every entry is
// three characters wide, so each overwrites the one before it completely.
constexpr const char *answer_frames[14] = {"  Y", " Y/", "Y/N", "/N ", "N  ", "   ", "Y  ",
                                           " / ", "  N", "   ", "Y/N", "   ", "Y/N", "   "};

// A picture the update rewrites must have the size it copies; checked
// once per item, the first mismatch logged and the update stopped.
struct icon_check {
    const char *name;
    int8_t state;           // 0 unchecked, 1 fits, -1 stopped
};

bool fits(icon_check &check, std::initializer_list<const picture *> pics, int32_t w, int32_t h)
{
    // Once settled, the answer is kept: a picture replaced later is not looked at again until
    // gui_page_main_reset sets the state to 0.
    if (check.state != 0)
        return check.state > 0;
    // Assumes a fit until a picture fails. The pixel kind is tested along with the size, since the
    // callers copy and compute with four bytes per pixel.
    check.state = 1;
    for (const picture *p : pics)
        if (!p || p->kind != gfx_kind_32bit || !p->pixels || p->width != w || p->height != h) {
            engine_log("> gui < the %s picture is not %dx%d: its update is off", check.name, w, h);
            check.state = -1;
        }
    return check.state > 0;
}

icon_check graph_check = {"frame-rate graph", 0}, video_check = {"fixed-step icon", 0},
           record_check = {"recording icon", 0}, snap_check = {"snapshot icon", 0},
           store_check = {"store icon", 0}, exit_check = {"exit icon", 0};

// Both limits are inclusive, so a 16 pixel wide icon passes 15.
bool pressed_within(int32_t w, int32_t h)
{
    return gui_event.left_pressed && gui_event.x >= 0 && gui_event.x <= w && gui_event.y >= 0 && gui_event.y <= h;
}

// Meaningful for 32-bit pictures only, so callers run fits first.
uint32_t *pixels_of(picture &p)
{
    return reinterpret_cast<uint32_t *>(p.pixels);
}

// The byte count comes from the destination, so the source must be the same size; the callers
// establish that with fits.
void copy_picture(picture &to, const picture &from)
{
    memcpy(to.pixels, from.pixels, (size_t)gfx_picture_bytes(to));
}

// Plays one step of the icon's flash per call. Step 0 is idle, a click sets 1, and the picture's
// top part then slides down behind its bottom edge until step 14. One more pass, with step -1,
// puts it back at the top and returns to 0.
void flash(gui_rec_picture *record, picture &full, int32_t &step, icon_check &check)
{
    if (step == 0 || !fits(check, {record->pic, &full}, 17, 16))
        return;
    picture &icon = *const_cast<picture *>(record->pic);
    const size_t row = 17 * 4;
    memset(icon.pixels, 0, row * 16);
    // The three bottom rows stand still; the moving part is drawn over the cleared rest.
    memcpy(icon.pixels + row * 13, full.pixels + row * 13, row * 3);
    int32_t n = step, next = n + 1;
    // Step 14 ends the slide with just the bottom rows shown. The -1 makes the next call compute
    // next = 0, which draws the part at row 0 and leaves the step idle.
    if (next >= 15) {
        step = -1;
    } else {
        step = next;
        // The moving part is 11 rows high and gets shorter as it nears row 15. Step 1 puts rows 0
        // to 10 at 2 to 12; step 4 has next = 5, so 10 rows go to 5 to 14; step 13 leaves one row
        // at 14. The first and last pixel columns are left out of it.
        int32_t m = next < 4 ? 11 : 15 - next;
        for (int32_t j = 0; j < m; j++)
            if (n + 1 + j >= 0 && n + 1 + j < 16)
                memcpy(icon.pixels + row * (size_t)(n + 1 + j) + 4, full.pixels + row * (size_t)j + 4, 15 * 4);
    }
    record->repaint = gui_repaint_count;
}

// Copies the exit source image with its green scaled by scale / 160.
void exit_image(gui_rec_picture *record, int32_t scale)
{
    picture &icon = *const_cast<picture *>(record->pic);
    // Starts from the untouched source each time, so successive scales do not add up.
    copy_picture(icon, gui_pages_art.exit_source);
    uint32_t *px = pixels_of(icon);
    for (int32_t i = 0; i < 24 * 17; i++) {
        uint32_t g = (px[i] >> 8) & 0xFF;
        // Replaces bits 8 to 15 and keeps the others. At scale 80 a green of 200 becomes 200 * 80
        // / 160 = 100; at 160 it is unchanged.
        px[i] = (px[i] & ~0xFF00u) | ((g * (uint32_t)scale / 160) & 0xFF) << 8;
    }
    record->repaint = gui_repaint_count;
}

struct subpanel {
    uint8_t *open;
    gui_panel *panel;
};
// Indexed by the sub_ values below, so both orders must agree.
const subpanel subpanels[4] = {{&gui_states_open, &gui_states_panel},
                               {&gui_sources_open, &gui_sources_panel},
                               {&gui_about_open, &gui_about_panel},
                               {&gui_extra_open, &gui_extra_panel}};
enum { sub_states, sub_sources, sub_about, sub_extra };

// Leaves gui_subpanel_open alone; the callers set it, because another panel may be opening at the
// same moment.
void close_subpanel(int32_t i)
{
    *subpanels[i].open = 0;
    gui_pages_hide_panel(subpanels[i].panel);
}

// Opens or closes panel i. When it opens, the panels in close_first that are open get closed
// before it is shown, so each caller must list the other three to keep a single panel up.
void toggle_subpanel(int32_t i, std::initializer_list<int32_t> close_first)
{
    uint8_t &open = *subpanels[i].open;
    open = !open;
    gui_subpanel_open = open;
    if (!open) {
        gui_pages_hide_panel(subpanels[i].panel);
        return;
    }
    for (int32_t other : close_first)
        if (*subpanels[other].open)
            close_subpanel(other);
    // This runs inside a callback of the main page. Saving and restoring origin and extent keeps
    // the page's own values in place for the items handled after it, whatever showing the panel
    // does to them.
    gui_cell_pos origin = gui_origin, extent = gui_extent;
    gui_panel_show(subpanels[i].panel);
    gui_origin = origin;
    gui_extent = extent;
}

gui_rec_canvas readout_canvas = {-1, gui_page_main_paint, nullptr, nullptr, 0};
gui_rec_input main_keys = {gui_page_main_keys, 0};
gui_rec_dyntext fps_text = {{}, gui_page_main_fps_text, nullptr, nullptr, "M_FV", 0};
gui_rec_picture graph = {&gui_pages_art.fps_graph, "M_FP", nullptr, gui_page_main_fps, 0};
gui_rec_picture video_icon = {&gui_pages_art.video_icon, "M_VF", gui_page_main_video_click,
                              gui_page_main_video_update, 0};
gui_rec_picture monoscope_icon = {&gui_pages_art.monoscope_icon, "M_MS", gui_page_main_monoscope, nullptr, 0};
gui_rec_dyntext clock_text = {{}, gui_page_main_clock_text, nullptr, nullptr, "M_TM", 0};
gui_rec_picture record_icon = {&gui_pages_art.record_icon, "M_RC", gui_page_main_record_click,
                               gui_page_main_record_update, 0};
gui_rec_dyntext record_counter = {{}, gui_page_main_record_counter, nullptr, nullptr, "M_RF", 0};
gui_rec_picture snap_icon = {&gui_pages_art.snap_icon, "M_SN", gui_page_main_snap_click, gui_page_main_snap_update, 0};
gui_rec_picture store_icon = {&gui_pages_art.store_icon, "M_PR", gui_page_main_store_click,
                              gui_page_main_store_update, 0};
gui_rec_picture states_icon = {&gui_pages_art.states_icon, "M_ST", gui_page_main_states, nullptr, 0};
gui_rec_picture sources_icon = {&gui_pages_art.sources_icon, "M_SR", gui_page_main_sources, nullptr, 0};
gui_rec_picture about_icon = {&gui_pages_art.about_icon, "M_AB", gui_page_main_about, nullptr, 0};
gui_rec_picture exit_icon = {&gui_pages_art.exit_icon, "M_EX", gui_page_main_exit_click, gui_page_main_exit_update, 0};
gui_rec_toggle auto_toggle = {&bpm_auto, -1, "#0C#d", "^desc^", "#01#D", "^desc^"};
gui_rec_dyntext tap_text = {{}, gui_page_main_tap_text, nullptr, gui_page_main_tap_click, "M_BA", 0};
gui_rec_dyntext beat_text = {{}, gui_page_main_beat_text, nullptr, gui_page_main_beat_click, "M_BT", 0};
gui_rec_number bpm_number = {"#00#~169~~170~#02#BPM", 1, 999, &engine_settings.bpm, -1, "M_BP", -1};
gui_rec_toggle external_toggle = {&engine_settings.bpm_external, -1, "#01#~135~", "M_BM", "#01#~132~", "M_BS"};

}  // namespace

// The kind number has to suit the type of the record: 11 goes with picture records, 6 with dynamic
// texts, 16 with toggles, 1 with the number, 7 with the canvas and 20 with the key input. Kind -1
// ends the list.
const gui_layout_entry gui_page_main_layout[] = {
    {7, 0, 4, 0, &readout_canvas},   {20, 0, 0, 0, &main_keys},      {6, 0, 4, 0, &fps_text},
    {11, 0, 0, 0, &graph},           {11, 11, 0, 0, &video_icon},    {11, 14, 0, 0, &monoscope_icon},
    {6, 12, 4, 0, &clock_text},      {11, 21, 0, 0, &record_icon},   {6, 20, 2, 0, &record_counter},
    {11, 25, 0, 0, &snap_icon},      {11, 29, 0, 0, &store_icon},    {11, 34, 0, 0, &states_icon},
    {11, 37, 0, 0, &sources_icon},   {11, 41, 0, 0, &about_icon},    {11, 44, 0, 0, &exit_icon},
    {16, 29, 3, 0, &auto_toggle},    {6, 31, 3, 0, &tap_text},       {6, 33, 3, 0, &beat_text},
    {1, 34, 3, 0, &bpm_number},      {16, 42, 3, 0, &external_toggle}, {-1, 0, 0, 0, nullptr},
};

// Clears the flags without hiding any panel. Resetting the picture checks makes the next updates
// test their pictures afresh.
void gui_page_main_reset()
{
    gui_states_open = gui_sources_open = gui_about_open = gui_extra_open = 0;
    gui_fps25_shown = gui_saveavi_shown = 0;
    gui_exit_blink_start = -1;
    gui_exit_dim = gui_exit_fade = gui_exit_fade_step = 0;
    for (icon_check *c : {&graph_check, &video_check, &record_check, &snap_check, &store_check, &exit_check})
        c->state = 0;
}

const char *gui_page_main_fps_text(void *, uint8_t *)
{
    static char text[96];
    float f = frame_rate;
    // Written as a negated comparison so that a NaN, which fails every comparison, also becomes 0.
    if (!(f >= 0.0f))
        f = 0.0f;
    char number[16];
    snprintf(number, sizeof number, "%.1f", std::min(f, 999.0f));
    size_t n = strlen(number);
    // Pads with zeros to five characters by starting inside the "0000" string: "5.0" has length 3,
    // so the pad starts at index 2 and gives "005.0". At length 5 the pad is empty.
    const char *pad = &"0000"[n >= 5 ? 4 : n - 1];
    snprintf(text, sizeof text, "#05#%s#0d#%s#00#~169~~170~#02#FPS", pad, number);
    return text;
}

// Resets the remembered colours of the five cells under the frame-rate number to 255, a code the
// readout text does not use, so they no longer match what it prints there. That is needed because
// gui_page_main_fps changes the colour behind code 0d while the code stays the same.
void gui_page_main_paint(int32_t x, int32_t y, gui_rec_canvas *record)
{
    const gui_text_screen_record &s = gui_text_screen;
    int32_t column = x / 8, row = y / 8;
    if (s.shown_colour && row >= 0 && row < s.rows)
        for (int32_t c = std::max(column, 0); c < std::min(column + 5, s.columns); c++)
            s.shown_colour[(size_t)row * (size_t)s.columns + (size_t)c] = 255;
    gui_dirty_add(8 * column, 8 * row, 40, 8);
    // Tops up its own counter at each paint, so the canvas stays due for painting.
    record->pixel_repaint += gui_repaint_count;
}

// Adds one column to the scrolling graph per call and recolours the number to match. The bar is as
// high as the whole rate plus one, with a blended pixel on top for the fraction.
void gui_page_main_fps(gui_rec_picture *record)
{
    // Clamped while still a float: a NaN or an infinite rate has no int.
    float f = frame_rate;
    if (!(f >= -1.0f))
        f = 0.0f;
    f = std::min(f, 1000.0f);
    int32_t l = (int32_t)f;
    if (l < 0)
        l = 1;
    rgb q = {255, 255, 255}, t = {255, 255, 255};
    if (l <= 31) {
        // The fraction of the rate as 0 to 127. For 25.5, k is 64 and the ramp entries 25 and 26
        // blend to {12, 255, 0}. The top pixel t blends from the grey background towards that
        // colour, here to {38, 160, 64}. Rates of 32 and up skip this and stay white.
        int32_t k = std::clamp((int32_t)((f - (float)l) * 128.0f) % 256, 0, 127);
        const rgb &a = fps_ramp[l], &b = fps_ramp[l + 1];
        q = {a.r + (b.r - a.r) * k / 127, a.g + (b.g - a.g) * k / 127, a.b + (b.b - a.b) * k / 127};
        t = {64 + (q.r - 64) * k / 127, 64 + (q.g & 0xBF) * k / 127, 64 + (q.b & 0xBF) * k / 127};
    }
    const uint32_t qc = (uint32_t)q.r << 16 | (uint32_t)q.g << 8 | (uint32_t)q.b;
    // Set before the picture check, so the number keeps its colour even when the graph update is
    // off. The readout text selects this entry with its #0d# mark.
    gui_text_screen.foreground[13] = qc;
    if (!fits(graph_check, {record->pic}, 80, 32))
        return;
    uint32_t *px = pixels_of(*const_cast<picture *>(record->pic));
    // Shifts the rows one pixel left. Source and destination overlap, which needs memmove. The
    // picture's last row, 31, is not part of the graph.
    for (int32_t row = 0; row < 31; row++)
        memmove(px + row * 80, px + row * 80 + 1, 79 * 4);
    // Rate 25.5 gives u = 26: rows 5 to 30 take the bar colour, row 4 the blended pixel and rows 0
    // to 3 the background. From 31 up the bar fills the whole column, and v keeps the start row
    // from going negative.
    int32_t u = l + 1, v = std::min(u, 31);
    for (int32_t row = 31 - v; row <= 30; row++)
        px[row * 80 + 79] = qc;
    if (u <= 30) {
        px[(30 - u) * 80 + 79] = (uint32_t)t.r << 16 | (uint32_t)t.g << 8 | (uint32_t)t.b;
        for (int32_t row = 0; row <= 29 - u; row++)
            px[row * 80 + 79] = 0x404040;
    }
    record->repaint = gui_repaint_count;
}

void gui_page_main_video_click(gui_rec_picture *)
{
    if (!pressed_within(15, 15))
        return;
    engine_settings.fps25 = !engine_settings.fps25;
    if (!engine_settings.fps25) {
        // Back on the running clock, the previous frame is placed one frame length before now, 40
        // at an fps_video of 25, so the next step has a normal length. A rate of 0 or less gives 0
        // instead of a division by zero.
        frame_prev_time = engine_time - (engine_settings.fps_video > 0 ? 1000 / engine_settings.fps_video : 0);
        engine_time_base = engine_time;
        clock_start_stamp = (uint32_t)-1;
    } else {
        // Fixed steps continue from the current time, and the shown rate becomes the nominal one
        // at once.
        engine_time_exact = engine_time;
        frame_rate = (float)engine_settings.fps_video;
    }
}

void gui_page_main_video_update(gui_rec_picture *record)
{
    // The comparison comes first, so pictures are checked only once the setting differs. If the
    // check fails, the shown value stays behind and later calls end here.
    if (engine_settings.fps25 == gui_fps25_shown ||
        !fits(video_check, {record->pic, &gui_pages_art.video_on, &gui_pages_art.video_off}, 16, 16))
        return;
    copy_picture(*const_cast<picture *>(record->pic),
                 engine_settings.fps25 ? gui_pages_art.video_on : gui_pages_art.video_off);
    record->repaint = gui_repaint_count;
    gui_fps25_shown = engine_settings.fps25;
}

void gui_page_main_monoscope(gui_rec_picture *)
{
    if (pressed_within(31, 23))
        midi_monoscope = !midi_monoscope;
}

// The static buffer is overwritten by each call, so a caller must use the text before asking
// again.
const char *gui_page_main_clock_text(void *, uint8_t *)
{
    static char text[16];
    std::tm now = plat_local_time();
    snprintf(text, sizeof text, "%02d:%02d:%02d", now.tm_hour, now.tm_min, now.tm_sec);
    return text;
}

void gui_page_main_record_click(gui_rec_picture *)
{
    if (!pressed_within(15, 15))
        return;
    // A click starts a recording from 0 and clears the frame count. Any other state becomes 2, so
    // a further click while it is 2 changes nothing.
    if (engine_settings.saveavi == 0) {
        engine_settings.saveavi = 1;
        saveavi_frames = 0;
    } else {
        engine_settings.saveavi = 2;
    }
}

void gui_page_main_record_update(gui_rec_picture *record)
{
    // Compares the value itself, so going from 1 to 2 copies the same "on" picture once more; only
    // 0 brings back the "off" picture.
    if (engine_settings.saveavi == gui_saveavi_shown ||
        !fits(record_check, {record->pic, &gui_pages_art.record_on, &gui_pages_art.record_off}, 16, 16))
        return;
    copy_picture(*const_cast<picture *>(record->pic),
                 engine_settings.saveavi ? gui_pages_art.record_on : gui_pages_art.record_off);
    record->repaint = gui_repaint_count;
    gui_saveavi_shown = engine_settings.saveavi;
}

const char *gui_page_main_record_counter(void *, uint8_t *)
{
    static char text[16];
    // Four spaces, the width of the counter, wipe the old digits when no recording is on. States 1
    // and 2 both keep the count visible.
    if (!engine_settings.saveavi)
        return "    ";
    snprintf(text, sizeof text, "%04d", saveavi_frames);
    return text;
}

void gui_page_main_snap_click(gui_rec_picture *)
{
    if (!pressed_within(16, 15))
        return;
    // The request is made either way, but the flash starts only when the GUI is visible. Writing 1
    // also restarts a flash that is still running.
    snap_request = 0;
    screenshot_request = 1;
    if (engine_settings.gui_visible)
        gui_snap_indicator = 1;
}

void gui_page_main_store_click(gui_rec_picture *)
{
    if (!pressed_within(16, 15))
        return;
    gui_store_indicator = 1;
    store_request = 1;
}

void gui_page_main_snap_update(gui_rec_picture *record)
{
    flash(record, gui_pages_art.snap_full, gui_snap_indicator, snap_check);
}

void gui_page_main_store_update(gui_rec_picture *record)
{
    flash(record, gui_pages_art.store_full, gui_store_indicator, store_check);
}

void gui_page_main_states(gui_rec_picture *)
{
    if (pressed_within(16, 15))
        toggle_subpanel(sub_states, {sub_sources, sub_about, sub_extra});
}

void gui_page_main_sources(gui_rec_picture *)
{
    if (pressed_within(20, 15))
        toggle_subpanel(sub_sources, {sub_states, sub_about, sub_extra});
}

void gui_page_main_about(gui_rec_picture *)
{
    if (pressed_within(16, 16))
        toggle_subpanel(sub_about, {sub_sources, sub_states, sub_extra});
}

// Key 27 (Esc) closes whatever sub-panel is open, and Alt with key 9 (Tab) toggles the extra
// panel, which has no icon on this page.
void gui_page_main_keys()
{
    if (gui_event.type != gui_event_key)
        return;
    if (gui_event.key == 27) {
        for (int32_t i : {sub_about, sub_sources, sub_states, sub_extra})
            if (*subpanels[i].open)
                close_subpanel(i);
        // Needed here because close_subpanel does not touch this flag.
        gui_subpanel_open = 0;
    } else if (gui_event.key == 9 && gui_event.alt) {
        toggle_subpanel(sub_extra, {sub_sources, sub_states, sub_about});
    }
}

// The answers go through the one state setter: a quit already under way
// is never taken back, and "no" only undoes the question it answers.
void gui_page_main_exit_click(gui_rec_picture *)
{
    // Read once, so both tests below judge the same state even if it changes meanwhile.
    uint8_t state = engine_state.load();
    if (pressed_within(23, 16) && state == engine_running) {
        // With "fastquit" in the configuration the question is skipped and the engine goes
        // straight to quitting.
        engine_state_request(config_has("fastquit") ? engine_quitting : engine_quit_asked, engine_running);
        return;
    }
    // The answers sit on text row 3, pixels 24 to 31 below the icon's top. Pixels 0 to 7 are the Y
    // and 16 to 23 the N; a click on the slash between them does nothing.
    if (state != engine_quit_asked || !gui_event.left_pressed || gui_event.y < 24 || gui_event.y > 31)
        return;
    if (gui_event.x >= 0 && gui_event.x <= 7)
        engine_state_request(engine_quitting);
    else if (gui_event.x >= 16 && gui_event.x <= 23)
        engine_state_request(engine_running, engine_quit_asked);
}

void gui_page_main_exit_update(gui_rec_picture *record)
{
    // Kept as a flag instead of returning early, so the question and its answers still work when
    // the icon's picture cannot be rewritten.
    const bool fit = fits(exit_check, {record->pic, &gui_pages_art.exit_source}, 24, 17);
    const int32_t column = 125 + 20 * gui_page_column;
    uint8_t state = engine_state.load();
    // First call after the question was asked: the blink starts now, and a fade still running is
    // dropped.
    if (state == engine_quit_asked && gui_exit_blink_start == -1) {
        gui_exit_blink_start = engine_time;
        gui_exit_fade = 0;
    }
    if (gui_exit_blink_start != -1) {
        int32_t e = std::max(0, engine_time - gui_exit_blink_start);
        int32_t h = e % 2800 / 2;
        // One cycle lasts 2800 and is halved to h = 0 to 1399. The green scale falls from 160 at h
        // = 0 to 0 at 699, then rises from 0 at 700 to 160 at 1399.
        int32_t d = h < 700 ? (111840 - 160 * h) / 699 : (160 * h - 112000) / 699;
        // The first two cycles play the moving letters: e = 3000 gives h = 100 and entry 1, " Y/".
        // After 5600 the text just blinks, with "Y/N" standing from h = 200 to 1299.
        const char *answer = e < 5600 ? answer_frames[h / 100]
                             : h < 100 ? "Y  "
                             : h < 200 ? "Y/ "
                             : h < 1300 ? "Y/N"
                                        : "   ";
        gui_print(column, 3, "%s", answer);
        if (fit)
            exit_image(record, d);
        gui_exit_dim = d;
    }
    if (gui_exit_fade) {
        int32_t s = gui_exit_fade_step;
        // Goes from the last dim value up to full green in seven steps: from 80, step 1 gives 91
        // and step 7 exactly 160.
        if (fit)
            exit_image(record, gui_exit_dim + (160 - gui_exit_dim) * s / 7);
        if (++gui_exit_fade_step >= 8)
            gui_exit_fade = 0;
    }
    // Only a return to running ends the blink; after a "yes" the state is quitting and the blink
    // goes on. The first fade step is drawn on the next call, since the fade block above has
    // already been passed.
    if (state == engine_running && gui_exit_blink_start != -1) {
        gui_print(column, 3, "   ");
        gui_exit_blink_start = -1;
        gui_exit_fade = 1;
        gui_exit_fade_step = 1;
    }
}

const char *gui_page_main_beat_text(void *, uint8_t *)
{
    static char text[16];
    // The colour follows the beat: one code for ticks up to 2, another at tick 3 and a third for
    // the rest.
    snprintf(text, sizeof text, "#%s#~144~", beat_tick <= 2 ? "01" : beat_tick == 3 ? "04" : "0C");
    return text;
}

void gui_page_main_beat_click(void *, gui_rec_dyntext *, gui_item *)
{
    if (!gui_event.left_pressed)
        return;
    // Makes the moment of the click the start of a beat.
    beat_tick_count = 0;
    beat_tick = 0;
    beat_time = engine_run_time;
}

const char *gui_page_main_tap_text(void *, uint8_t *)
{
    static char text[16];
    // Lit for 80 after the last tap, measured in engine run time.
    snprintf(text, sizeof text, "#%s#~250~", engine_run_time <= bpm_taps.last + 80 ? "01" : "0C");
    return text;
}

void gui_page_main_tap_click(void *, gui_rec_dyntext *, gui_item *)
{
    // Taps are ignored while the tempo comes from outside.
    if (gui_event.left_pressed && !engine_settings.bpm_external)
        bpm_tap(engine_run_time);
}
