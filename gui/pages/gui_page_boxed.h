// The four boxed pages that open over the frame page from the main page's
// icons: RUNTIME SETUP (the states icon) edits engine settings while the
// show runs and has the reset buttons; STRUCTURE (the sources icon) draws
// the mixing chain as a diagram; the about page shows the banner and live
// read-outs; the keyboard help page (Alt+Tab) shows a topic chosen from its
// menu.
//
// Threads: the engine thread, which updates and routes the operator GUI;
// the engine variables the records point at are read by the same thread.
#pragma once

#include "gui/gui_canvas.h"
#include "gui/gui_item.h"
#include "gui/gui_menu.h"

#include <array>
#include <cstdint>
#include <string>

extern const gui_layout_entry gui_page_setup_layout[];
extern const gui_layout_entry gui_page_structure_layout[];
extern const gui_layout_entry gui_page_about_layout[];
extern const gui_layout_entry gui_page_help_layout[];

// The pages belong in the main page's sub-panels: states holds RUNTIME
// SETUP, sources STRUCTURE, about the about page and extra the help page.

// The box of a page and its heading (cells of the item at x, y).
void gui_page_setup_cells(int32_t x, int32_t y, gui_rec_canvas *record);
void gui_page_structure_cells(int32_t x, int32_t y, gui_rec_canvas *record);
void gui_page_about_cells(int32_t x, int32_t y, gui_rec_canvas *record);
void gui_page_help_cells(int32_t x, int32_t y, gui_rec_canvas *record);

// RUNTIME SETUP. The auto snapshot switch and its period live here: the
// engine has no periodic snapshot to hand them to yet.
extern uint8_t gui_page_setup_auto_snap;
extern int32_t gui_page_setup_snap_period;
extern uint8_t gui_page_setup_log;
// The folder texts as the page edits them (255 characters and the end);
// copied from the engine settings when the page is drawn and back when an
// edit ends.
extern std::array<char, 256> gui_page_setup_avi_dir, gui_page_setup_snap_dir, gui_page_setup_state_dir;
void gui_page_setup_buttons(int32_t index);

// STRUCTURE.
struct gui_structure_node {
    int32_t kind;               // 0..12, -1 ends the table
    int32_t column;             // 0..6
    uint8_t r, g, b;
    int32_t input_a, input_b;   // node kinds, -2 none
    int32_t x, y;               // filled while drawing
};
extern gui_structure_node gui_structure_nodes[];
extern gui_rec_canvas gui_page_structure_canvas;
void gui_page_structure_paint(int32_t x, int32_t y, gui_rec_canvas *record);
void gui_page_structure_diagram(int32_t x, int32_t y, gui_structure_node *nodes);
void gui_page_structure_update(uint8_t bit, gui_rec_callback *record);
// The label of a node: its first line and the text under it.
void gui_page_structure_label(const gui_structure_node &node, std::string &first, std::string &second);

// About.
const char *gui_page_about_mem(void *user, uint8_t *force);
const char *gui_page_about_fps(void *user, uint8_t *force);
const char *gui_page_about_runtime(void *user, uint8_t *force);
void gui_page_about_fps_reset();
// The fixed-width texts behind the read-outs, for any value.
std::string gui_page_about_fps_text(double average);
std::string gui_page_about_runtime_text(int64_t ms);

// Help.
inline constexpr int32_t gui_help_topic_count = 13;
extern int32_t gui_page_help_topic;
// The topic texts (empty when not loaded), read from the pack by
// gui_page_help_load_texts at GUI start.
extern std::array<std::string, gui_help_topic_count> gui_help_topic_texts;
extern const char *const gui_help_topic_files[gui_help_topic_count];
extern gui_rec_canvas gui_page_help_canvas;
extern gui_rec_menu gui_page_help_menu;
// Reads the 13 texts from "morphotrack\help\"; the number read.
int32_t gui_page_help_load_texts();
void gui_page_help_select(gui_rec_menu *menu, int32_t entry, int32_t sub, gui_menu_entry *open);
// The topic of a menu selection (entry, sub-entry; -1 none).
int32_t gui_page_help_topic_of(int32_t entry, int32_t sub);
// One line of a help text as printed: "#20#" and the line rewritten.
std::string gui_page_help_rewrite(const std::string &line);

// The boxed pages' start and end with the GUI: the help texts and the
// shared text picture the diagram prints its labels into.
void gui_page_boxed_start();
void gui_page_boxed_stop();
