// The panels of the registry's tools. Every tool answers msg_build_panels
// the same way: a panel is built in four steps (the title and a cleared
// header, the items of the tool's layout list in order, the items created,
// then an instance copy of every item's record, so that panel a and panel b
// can share one set of static records), and a panel whose building ran out
// of memory is never handed out: the registry row keeps a null pointer and
// the TOOL slot shows its blank panel instead.
//
// Threads: the thread that owns the screen (the tests' screen; nothing in
// the program sends msg_build_panels).
#pragma once

#include "gui/gui_item.h"

#include <cstdint>
#include <span>

struct source_ctx;

// Builds `panel` from `rows` (a layout list, read up to its end row of
// kind -1) under `title`, as source_panel_build does: an earlier build is
// released first (pictures, copies, items). With `copies` the panel holds
// instance copies (launchpad, with one panel, goes without). False, with
// the panel left empty, when an item or a copy could not be allocated.
bool tool_panel_build(gui_panel &panel, const char *title, std::span<const gui_layout_entry> rows,
                      bool copies = true);
// A tool's msg_free releases its panels with source_panel_release_both
// (sources/picture/source_panel.h).

// msg_build_panels of a tool with two identical panels: both earlier
// panels released, then `prepare` (build-time counts and pointers set into
// the shared records; may be null), then panel a and panel b built. A
// panel that failed is answered null. The caller answers its default block.
void tool_panels_answer(source_ctx *ctx, gui_panel (&panels)[2], const char *title,
                        std::span<const gui_layout_entry> rows, void (*prepare)() = nullptr);

// The toolkit's kind numbers the tools use beyond the source panels' set
// (sources/picture/source_panel.h names the others).
enum tool_panel_widget : int32_t {
    widget_cycle_named = 28,
    widget_modsrc = 30,
    widget_number_fmt = 33,
};
