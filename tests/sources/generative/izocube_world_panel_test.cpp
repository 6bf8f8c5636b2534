// The voxel world editor's panel "IZOWORLD" drawn with the production's
// font, and driven as a person would: the move-by-8 toggle, a move button,
// the direction cycle, the object number's wheel and the "add" button.
#include "sources/generative/izocube_world.h"

#include "sources/picture/source_panel.h"
#include "support/panel_screen.h"

#include <gtest/gtest.h>

namespace {

TEST(izocube_world_panel, drawn_and_driven_through_the_mouse)
{
    pack_fixture pack({panel_screen_font()});
    ASSERT_TRUE(izocube_world_ready());
    izocube_editor_reset();
    izocube_editor_state &ed = izocube_editor;
    izocube_world_panel(0);
    gui_panel &panel = izocube_world_panel_record;
    EXPECT_EQ(panel.name, "IZOWORLD");
    panel_screen screen;
    ASSERT_TRUE(screen.setup_ok);
    screen.show(panel);
    panel_screen::update();
    EXPECT_EQ(screen.golden("sources/generative", "izocube_world_panel.ppm"), "");

    panel_screen::click_cell(39, 20);
    EXPECT_EQ(ed.move_by_8, 1) << "the 8x toggle";
    izocube_world[izocube_index(0, 5, 5)].object = 1;
    panel_screen::click_cell(45, 14);
    EXPECT_EQ(izocube_world[izocube_index(8, 5, 5)].object, 1) << "x+ by 8";
    EXPECT_EQ(izocube_world[izocube_index(0, 5, 5)].object, 0);
    panel_screen::click_cell(35, 9);
    EXPECT_EQ(ed.direction, 1) << "the copy direction steps";

    izocube_world[izocube_index(3, 4, 5)].object = 2;
    panel_screen::mouse(35 * 8 + 4, 8 * 8 + 3, false, false, 1);
    EXPECT_EQ(ed.brush_object, 2) << "the obj number's wheel selects the object";
    EXPECT_EQ(ed.cursor_index, izocube_index(3, 4, 5));
    panel_screen::click_cell(2, 14);
    EXPECT_EQ(ed.kept.object, 2) << "add";
    panel_screen::update();
    source_panel_release(panel);
}

}  // namespace
