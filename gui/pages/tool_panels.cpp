// Building the tools' panels.
//
// State: the item adder (a test seam); the thread that owns the screen.
#include "gui/pages/tool_panels.h"

#include "core/source.h"
#include "sources/picture/source_panel.h"

gui_item *(*tool_panel_add_item)(gui_panel *panel, int32_t x, int32_t y, void *record,
                                 int32_t kind) = gui_panel_add_item;

// Every item whose kind keeps a per-instance part got its copy.
static bool tool_panel_copies_whole(const gui_panel &panel)
{
    for (const gui_item *item = panel.first; item; item = item->next) {
        const bool wants = item->kind >= 0 && item->kind < gui_kind_count && gui_kinds[item->kind].copy_size &&
                           item->record;
        if (wants && !item->instance_copy)
            return false;
    }
    return true;
}

void tool_panel_release(gui_panel &panel)
{
    source_panel_release(panel);
}

void tool_panels_release(gui_panel (&panels)[2])
{
    tool_panel_release(panels[0]);
    tool_panel_release(panels[1]);
}

bool tool_panel_build(gui_panel &panel, const char *title, std::span<const gui_layout_entry> rows, bool copies)
{
    tool_panel_release(panel);
    panel.name = title ? title : "";
    panel.x = panel.y = panel.width = panel.height = 0;
    panel.visible = 0;
    panel.instance_copies = 0;
    panel.before = panel.after = nullptr;
    // The allocator has logged a failure and set alloc_mem_error; the
    // building goes on, and the panel is dropped at the end.
    bool whole = true;
    for (const gui_layout_entry &row : rows) {
        if (row.kind < 0)
            break;
        if (!tool_panel_add_item(&panel, row.x, row.y, row.record, row.kind))
            whole = false;
    }
    gui_panel_create_items(&panel);
    if (copies) {
        gui_panel_make_instance_copies(&panel);
        whole = whole && tool_panel_copies_whole(panel);
    }
    if (!whole)
        tool_panel_release(panel);
    return whole;
}

void tool_panels_answer(source_ctx *ctx, gui_panel (&panels)[2], const char *title,
                        std::span<const gui_layout_entry> rows, void (*prepare)())
{
    // Both releases first: each puts its panel's copies back into the
    // shared records, which would undo what prepare sets.
    tool_panels_release(panels);
    if (prepare)
        prepare();
    ctx->panel_a = tool_panel_build(panels[0], title, rows) ? &panels[0] : nullptr;
    ctx->panel_b = tool_panel_build(panels[1], title, rows) ? &panels[1] : nullptr;
}
