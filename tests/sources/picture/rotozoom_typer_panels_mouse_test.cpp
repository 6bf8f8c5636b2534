// The panels of rotozoom to typer on a GUI screen: mouse records on both
// sides edit the default block, and the callbacks of the button rows,
// pictures, numbers and entries do what their panels promise.
#include "rotozoom_typer_panels_fixture.h"

#include "gui/gui_canvas.h"
#include "gui/gui_choice.h"
#include "gui/gui_number.h"
#include "gui/gui_pad.h"
#include "gui/gui_textentry.h"
#include "gui/pages/tools.h"
#include "sources/picture/alfapic_paint.h"
#include "sources/picture/painter.h"
#include "sources/picture/picslicer.h"
#include "sources/picture/rotozoom.h"

#include <mutex>
#include <string>

namespace {

class rotozoom_typer_mouse_test : public rotozoom_typer_panels_test {
protected:
    std::unique_ptr<panel_screen> screen;
    void SetUp() override
    {
        rotozoom_typer_panels_test::SetUp();
        for (picture &p : fakes)
            picslicer_pictures.pictures.push_back(&p);
        screen = std::make_unique<panel_screen>();
        ASSERT_TRUE(screen->setup_ok);
    }
    void TearDown() override
    {
        screen.reset();
        picslicer_pictures.pictures.clear();
        rotozoom_typer_panels_test::TearDown();
    }
    // Shows panel p of a source (built before) and lets it settle.
    void show(gui_panel &panel)
    {
        screen->show(panel);
        panel_screen::update();
    }
    // A click on the button of a row at cell (column, row).
    static void press(int32_t column, int32_t row) { panel_screen::click_cell(column, row); }
};

TEST_F(rotozoom_typer_mouse_test, both_sides_edit_the_default_block)
{
    build(source("rotozoom"));
    rotozoom_params &r = rotozoom_default_block;
    // Side 0 turns direction 1 on, side 1 turns it off again.
    show(rotozoom_panels[0]);
    press(10, 9);
    EXPECT_EQ(r.adir[0], 1);
    panel_screen::update(1);
    // Side 1 shows the new value at its next update; each side keeps its
    // own last shown value in its instance copy.
    auto shown = [](gui_panel &panel) {
        return static_cast<gui_rec_toggle *>(items(panel)[6]->instance_copy)->last_shown;
    };
    show(rotozoom_panels[1]);
    EXPECT_EQ(shown(rotozoom_panels[1]), 1);
    press(10, 9);
    EXPECT_EQ(r.adir[0], 0);
    panel_screen::update(1);
    EXPECT_EQ(shown(rotozoom_panels[1]), 0);
    EXPECT_EQ(shown(rotozoom_panels[0]), 1);
    // The pad: the top left corner is the range's minimum, the right
    // button the reset point.
    panel_screen::mouse(8, 0, true);
    panel_screen::mouse(8, 0);
    EXPECT_EQ(r.x1, -1024);
    EXPECT_EQ(r.y1, -1024);
    show(rotozoom_panels[0]);
    panel_screen::mouse(8 + 20, 20, false, true);
    panel_screen::mouse(8 + 20, 20);
    EXPECT_EQ(r.x1, 0);
    EXPECT_EQ(r.y1, 0);
    // A bar's top pixel is its maximum (the level bar at 38, 0).
    panel_screen::mouse(38 * 8, 0, true);
    panel_screen::mouse(38 * 8, 0);
    EXPECT_EQ(r.alfa, 255);
}

TEST_F(rotozoom_typer_mouse_test, mkschm_steppers_and_type_six)
{
    build(source("mkschm"));
    mkschm_params &m = mkschm_default_block;
    show(mkschm_panels[1]);
    engine_time = 1234;
    // "fx--" from type 0 wraps to 6, which sets its three numbers.
    press(20, 12);
    EXPECT_EQ(m.type, 6);
    EXPECT_EQ(m.v1, 256);
    EXPECT_EQ(m.v2, 4);
    EXPECT_EQ(m.v3, 3);
    EXPECT_EQ(m.start_time, 1234);
    press(25, 12);
    EXPECT_EQ(m.type, 0);
    // "prev" at the first scheme goes to the last, "next" at the last to 0.
    m.scheme = 0;
    press(20, 10);
    EXPECT_EQ(m.scheme, 2);
    press(25, 10);
    EXPECT_EQ(m.scheme, 0);
}

TEST_F(rotozoom_typer_mouse_test, steppers_colours_and_resets_of_the_other_panels)
{
    for (const char *name : {"picslicer", "lumatron", "alfapic"})
        build(source(name));
    panel_colours[0][0] = 30, panel_colours[0][1] = 20, panel_colours[0][2] = 10;
    picslicer_params &s = picslicer_default_block;
    show(picslicer_panels[0]);
    press(1, 10);       // "<<" at picture 0
    EXPECT_EQ(s.photo, 2);
    press(3, 10);       // ">>" at the last
    EXPECT_EQ(s.photo, 0);
    press(43, 21);
    EXPECT_EQ(s.col_b, 10);
    EXPECT_EQ(s.col_g, 20);
    EXPECT_EQ(s.col_r, 30);

    lumatron_params &l = lumatron_default_block;
    show(lumatron_panels[1]);
    l.pic2 = 2;
    press(25, 11);      // "next" at the last picture
    EXPECT_EQ(l.pic2, 0);
    press(20, 10);      // "prev" at 0
    EXPECT_EQ(l.pic1, 2);
    press(43, 21);
    EXPECT_EQ(l.col_r, 30);

    alfapic_params &a = alfapic_default_block;
    show(alfapic_panels[0]);
    a.path[1] = {1, 2, 3, 4, 5, 6};
    a.path[0].xx = 7;
    engine_time = 777;
    press(27, 20);      // layer 2's ">r<"
    EXPECT_EQ(a.path[1].xx | a.path[1].yy | a.path[1].xxs | a.path[1].yys | a.path[1].xxe | a.path[1].yye, 0);
    EXPECT_EQ(a.path[0].xx, 7);
    press(32, 9);       // layer 1's ">t<"
    EXPECT_EQ(a.time_start[0], 777);
    EXPECT_EQ(a.time_start[1], 0);
}

TEST_F(rotozoom_typer_mouse_test, painter_map_wheel_thumbnail_and_buttons)
{
    build(source("painter"));
    painter_params &p = painter_default_params();
    show(painter_panels[0]);
    // The wheel over the thumbnail wraps both ways, by more than the count.
    panel_screen::mouse(30 * 8 + 4, 7 * 8 + 4, false, false, 3);
    EXPECT_EQ(p.map_index, 1);
    panel_screen::mouse(30 * 8 + 4, 7 * 8 + 4, false, false, -5);
    EXPECT_EQ(p.map_index, 0);
    // Not over the thumbnail: nothing.
    panel_screen::mouse(30 * 8 + 33, 7 * 8 + 4, false, false, 1);
    EXPECT_EQ(p.map_index, 0);
    p.map_index = 1;
    panel_screen::update(1);
    EXPECT_EQ(p.map_choice, 1);
    auto *pic = static_cast<gui_rec_picture *>(items(painter_panels[0])[7]->record);
    EXPECT_EQ(pic->pic, &fader_maps[1].thumbnail);
    EXPECT_EQ(screen->pixel(30 * 8 + 5, 7 * 8 + 5) & 0xFFFFFF, 0xA0A0A0u);
    // With no map the wheel changes nothing.
    mixer_fader_map_count = 0;
    panel_screen::mouse(30 * 8 + 4, 7 * 8 + 4, false, false, 1);
    EXPECT_EQ(p.map_index, 1);
    mixer_fader_map_count = 2;
    show(painter_panels[1]);
    press(20, 7);
    EXPECT_EQ(p.clear_request, 1);
    press(35, 10);      // ">save<"
    EXPECT_EQ(p.map_save, 1);
    EXPECT_EQ(p.map_load | p.map_grab | p.map_request3, 0);
    press(20, 9);       // keep off
    EXPECT_EQ(p.keep, 0);
}

TEST_F(rotozoom_typer_mouse_test, mapping_active_and_add_up_to_the_last_triangle)
{
    build(source("mapping"));
    mapping_params &m = mapping_default_block;
    m.triangles[5].v[1].x = 42.0f;
    mapping_panel_set_active(5);
    EXPECT_EQ(m.edit_target, 5);
    EXPECT_EQ(m.triangles[0].v[1].x, 42.0f);
    // Outside the table: nothing chosen.
    mapping_panel_set_active(0);
    mapping_panel_set_active(33);
    EXPECT_EQ(m.edit_target, 5);

    show(mapping_panels[0]);
    m.triangles[2].texture = 1;
    press(24, 1);       // "add"
    EXPECT_EQ(m.count, 2);
    EXPECT_EQ(m.edit_target, 2);
    EXPECT_EQ(m.triangles[0].texture, 1);
    auto *active = static_cast<gui_rec_number_fn *>(items(mapping_panels[0])[1]->record);
    EXPECT_EQ(active->maximum, 2);
    EXPECT_STREQ(mapping_panel_count_text(nullptr, nullptr), "002#02#~169~count");
    // At 32 triangles there is no next one: "add" does nothing.
    m.count = 32;
    m.edit_target = 7;
    mapping_panel_edit(0);
    EXPECT_EQ(m.count, 32);
    EXPECT_EQ(m.edit_target, 7);
    mapping_panel_edit(1);
    mapping_panel_edit(2);
    EXPECT_EQ(m.count, 32);
}

TEST_F(rotozoom_typer_mouse_test, typer_lines_size_and_font)
{
    build(source("typer"));
    // No typer_font key: the pack's "fonts\default.ttf" renders.
    strcpy(typer_line1, "ab");
    strcpy(typer_line2, "cd");
    typer_panel_render_text();
    ASSERT_NE(typer_text_picture.pixels, nullptr);
    const int32_t one_line_w = typer_text_picture.width, one_line_h = typer_text_picture.height;
    // '|' breaks the line: narrower and taller.
    strcpy(typer_line1, "ab|");
    typer_panel_render_text();
    EXPECT_LT(typer_text_picture.width, one_line_w);
    EXPECT_GT(typer_text_picture.height, one_line_h);
    // The size number stores the size and renders again.
    typer_panel_set_size(64);
    EXPECT_EQ(typer_default_params().font_size, 64);
    EXPECT_EQ(typer_panel_get_size(), 64);
    EXPECT_GT(typer_text_picture.height, 2 * one_line_h);
    // A font the key names, and a name leaving the data folder refused.
    std::vector<std::string> log;
    std::mutex log_mutex;
    log_set_sink([&](const std::string &l) {
        std::lock_guard<std::mutex> hold(log_mutex);
        log.push_back(l);
    });
    config_add_line("typer_font=..\\..\\etc\\x.ttf");
    const uint8_t *before = typer_text_picture.pixels;
    typer_panel_render_text();
    EXPECT_EQ(typer_text_picture.pixels, before);
    config_clear();
    config_add_line("typer_font=missing.ttf");
    typer_panel_render_text();
    log_set_sink({});
    EXPECT_EQ(typer_text_picture.pixels, nullptr);
    bool refused = false, missing = false;
    for (const std::string &l : log) {
        refused |= l.find("typer: font fonts\\..\\..\\etc\\x.ttf refused") != std::string::npos;
        missing |= l.find("missing.ttf") != std::string::npos;
    }
    EXPECT_TRUE(refused);
    EXPECT_TRUE(missing);
    // Typing into the first entry on the screen renders on Enter.
    config_clear();
    typer_line1[0] = typer_line2[0] = 0;
    show(typer_panels[0]);
    press(2, 1);
    for (char c : std::string("hi\r")) {
        gui_event = {};
        gui_event.type = gui_event_char;
        gui_event.character = c;
        gui_event.scan = c == '\r' ? 28 : 30;
        gui_route_mouse();
    }
    panel_screen::update(2);
    EXPECT_STREQ(typer_line1, "hi");
    EXPECT_NE(typer_text_picture.pixels, nullptr);
}

TEST_F(rotozoom_typer_mouse_test, capture_preview_follows_the_side_and_its_flag)
{
    build(source("capture"));
    auto *picture_item = static_cast<gui_rec_picture *>(items(capture_panels[0])[2]->record);
    std::vector<uint32_t> frame((size_t)x_res * y_res, 0x00336699u);
    gui_side = 1;
    gui_side_slot[1] = 3;
    capture_panel_sample(3, frame.data());
    EXPECT_EQ(capture_previews.rendered[3].load(), 1);
    EXPECT_EQ(reinterpret_cast<uint32_t *>(capture_previews.pic[3].pixels)[80 * 60 - 1], 0x00336699u);
    capture_panel_preview(2, nullptr);
    EXPECT_EQ(picture_item->pic, &capture_previews.pic[3]);
    EXPECT_EQ(picture_item->repaint, gui_repaint_count);
    EXPECT_EQ(capture_previews.rendered[3].load(), 0);
    // Channels outside 0..3 draw nothing.
    capture_panel_sample(4, frame.data());
    capture_panel_sample(-1, frame.data());
    picture_item->repaint = 0;
    gui_side_slot[1] = 7;
    capture_panel_preview(2, nullptr);
    EXPECT_EQ(picture_item->repaint, 0);
    EXPECT_EQ(picture_item->pic, &capture_previews.pic[3]);
}

}  // namespace
