// Building the tools' panels on the source panels' scheme, with the
// tools' rule for a panel that could not be had whole.
//
// Threads: the thread that owns the screen.
#include "gui/pages/tool_panels.h"

#include "core/source.h"
#include "sources/picture/source_panel.h"

bool tool_panel_build(gui_panel &panel, const char *title, std::span<const gui_layout_entry> rows, bool copies)
{
    if (source_panel_build(panel, title, rows, copies))
        return true;
    source_panel_release(panel);
    return false;
}

void tool_panels_answer(source_ctx *ctx, gui_panel (&panels)[2], const char *title,
                        std::span<const gui_layout_entry> rows, void (*prepare)())
{
    // Both releases first: each puts its panel's copies back into the
    // shared records, which would undo what prepare sets.
    source_panel_release_both(panels);
    if (prepare)
        prepare();
    ctx->panel_a = tool_panel_build(panels[0], title, rows) ? &panels[0] : nullptr;
    ctx->panel_b = tool_panel_build(panels[1], title, rows) ? &panels[1] : nullptr;
}
