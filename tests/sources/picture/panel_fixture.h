// What the panel tests of the picture sources share: the pack members a
// panel screen with the preview grids needs, msg_build_panels, the items
// of a built panel and a click on the screen.
#pragma once

#include "core/source.h"
#include "gui/gui_item.h"
#include "gui/pages/source_panels.h"
#include "mixer/mixer.h"
#include "support/panel_screen.h"
#include "support/test_fixtures.h"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

// The graphics library's data (the blend table, for gfxlib_init) and the
// GUI font, with `extra` folders of generated members.
inline std::vector<pack_member> panel_pack_members(const std::vector<std::string> &extra = {})
{
    std::vector<pack_member> members = members_of_dir(MORPHOTRACK_GFXDATA_DIR);
    for (const std::string &dir : extra)
        for (pack_member &m : members_of_dir(dir))
            members.push_back(std::move(m));
    members.push_back(panel_screen_font());
    return members;
}

inline source_ctx panel_build(source_handler handler)
{
    source_ctx ctx;
    handler(msg_build_panels, &ctx);
    return ctx;
}

inline std::vector<gui_item *> panel_items(const gui_panel &panel)
{
    std::vector<gui_item *> out;
    for (gui_item *i = panel.first; i; i = i->next)
        out.push_back(i);
    return out;
}

// Channels 0 and 1 without a source, GUI side 0 shown, side 0 on channel 0
// and side 1 on channel 1.
inline void panel_sides_on_channels()
{
    mixer_channels[0].source = mixer_channels[1].source = -1;
    gui_side = 0;
    gui_side_slot[0] = 0;
    gui_side_slot[1] = 1;
}

// msg_build_panels, then side `side`'s panel shown and updated.
inline void panel_show_side(panel_screen &screen, source_handler handler, gui_panel (&panels)[2], int side)
{
    panel_build(handler);
    gui_side = side;
    screen.show(panels[side]);
    screen.update();
}

// A left click at GUI pixel (x, y), released, then one update.
inline void panel_click(panel_screen &screen, int32_t x, int32_t y)
{
    screen.mouse(x, y, true);
    screen.mouse(x, y);
    screen.update(1);
}

// One item of a build table: its cell and kind.
struct panel_row {
    int32_t x, y, kind;
};

// Both panels of a two-sided source: the title, the instance copies and
// the items' cells and kinds in table order.
inline void expect_panel_table(const gui_panel (&panels)[2], const char *title, std::span<const panel_row> want)
{
    for (int p = 0; p < 2; p++) {
        SCOPED_TRACE(p);
        EXPECT_EQ(panels[p].name, title);
        EXPECT_EQ(panels[p].instance_copies, 1);
        std::vector<gui_item *> list = panel_items(panels[p]);
        ASSERT_EQ(list.size(), want.size());
        for (size_t i = 0; i < list.size(); i++) {
            EXPECT_EQ(list[i]->x, want[i].x) << i;
            EXPECT_EQ(list[i]->y, want[i].y) << i;
            EXPECT_EQ(list[i]->kind, want[i].kind) << i;
            EXPECT_NE(list[i]->instance_copy, nullptr) << i;
        }
    }
}
