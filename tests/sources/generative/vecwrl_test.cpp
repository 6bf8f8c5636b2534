// vecwrl's block: defaults, parameter lines, saving, keys, the view of each
// tick along the camera paths, and the panel's buttons.
#include "sources/generative/vecwrl.h"

#include "core/engine_clock.h"
#include "core/input_event.h"
#include "core/source.h"
#include "gui/pages/tools.h"
#include "sources/generative/generative_sources.h"
#include "support/test_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Keeps one parameter block p and drives it with parameter lines, key messages and, in the derived
// fixture, ticks. The camera paths and engine_time are globals outside p, so they are reset on
// both sides of a test; a path left over from one test would otherwise be followed by the ticks of
// the next.
class Vecwrl : public ::testing::Test {
protected:
    void SetUp() override
    {
        vecwrl_clear();
        engine_time = 0;
        vecwrl_defaults(p);
    }
    void TearDown() override
    {
        vecwrl_clear();
        engine_time = 0;
    }
    void line(const char *text) { vecwrl_load_line(p, text); }
    // Hands p over in ctx.params, so a key changes this block and not vecwrl_default_block.
    void key(uint8_t k, uint8_t mods = 0)
    {
        input_event ev{};
        ev.type = 2;
        ev.key = k;
        ev.mods = mods;
        source_ctx ctx;
        ctx.params = &p;
        ctx.input = &ev;
        vecwrl_handler(msg_input, &ctx);
    }
    vecwrl_params p{};
};

TEST_F(Vecwrl, AnswersItsBlockOfEveryMessage)
{
    source_ctx ctx;
    vecwrl_handler(msg_copy, &ctx);
    EXPECT_EQ(ctx.default_block, &vecwrl_default_block);
    // The size is pinned as a plain number so that a change to the block's layout shows up here.
    EXPECT_EQ(ctx.default_size, 116);
}

TEST_F(Vecwrl, LinesAreHeldToTheirRanges)
{
    // The lines run one after another on the same p, so the order of the pairs counts: show_cities
    // goes from 1 to 0 and back, show_seismic to 1 and then, on text that is no number, to 0.
    // Numbers out of range stop at the nearest limit, as 100001 does at 100000, while 300 still
    // fits levels.
    const struct {
        const char *line;
        int32_t vecwrl_params::*field;
        int32_t value;
    } ints[] = {
        {"v4,0", &vecwrl_params::v4, 1},          {"v1,-5", &vecwrl_params::v1, 0},
        {"v3,100001", &vecwrl_params::v3, 100000}, {"V9 , 12", &vecwrl_params::v9, 12},
        {"levels,300", &vecwrl_params::levels, 300}, {"alfa,abc", &vecwrl_params::alfa, 0},
        {"show_cities,off", &vecwrl_params::show_cities, 0}, {"show_cities,on", &vecwrl_params::show_cities, 1},
        {"show_seismic,7", &vecwrl_params::show_seismic, 1}, {"show_seismic,x", &vecwrl_params::show_seismic, 0},
        {"int_act,300", &vecwrl_params::path, 255},
    };
    for (const auto &c : ints) {
        line(c.line);
        EXPECT_EQ(p.*c.field, c.value) << c.line;
    }
    // A line holds the colour at 255, whereas the panel's button keeps the low eight bits: 300
    // gives 255 here and 44 there.
    line("col_g,300");
    EXPECT_EQ(p.col_g, 255);
    line("keep_bg,5");
    EXPECT_EQ(p.keep_bg, 1);
    line("tilt_x,40");
    EXPECT_EQ(p.tilt_x, 0) << "no line names the tilt";
}

TEST_F(Vecwrl, IntActSetsThePathAndItsStart)
{
    engine_time = 5000;
    // The start is the engine clock at the moment the line runs, so the path begins at its first
    // keyframe then.
    line("int_act,200");
    EXPECT_EQ(p.path, 200);
    EXPECT_EQ(p.path_start, 5000);
}

// The line writer is a plain function that receives nothing but the text, so what it collects has
// to live outside the test; the test empties it before saving.
std::vector<std::string> saved;
void keep(const char *text)
{
    saved.emplace_back(text);
}

TEST_F(Vecwrl, SavesInItsOrder)
{
    p.v5 = 7, p.alfa = 99, p.show_seismic = 1;
    source_ctx ctx;
    ctx.params = &p;
    ctx.line_writer = keep;
    saved.clear();
    vecwrl_handler(msg_save, &ctx);
    const std::vector<std::string> want = {
        "v1,220", "v2,214", "v3,91", "v4,20000", "v5,7", "v6,20000", "v7,0", "v8,20000", "v9,0",
        "alfa,99", "levels,255", "keep_bg,1", "col_r,255", "col_g,255", "col_b,255", "show_cities,1",
        "show_seismic,1"};
    EXPECT_EQ(saved, want);
}

TEST_F(Vecwrl, KeysStepThePathsAndToggle)
{
    // Three paths, 0 to 2. The index goes 0 to 1, back through 0 to 2, then forward from 2 to 0.
    vecwrl_read_int("1\n---\n2\n---\n3\n");
    engine_time = 70;
    key('X');
    EXPECT_EQ(p.path, 1);
    EXPECT_EQ(p.path_start, 70);
    key('Z'), key('Z');
    EXPECT_EQ(p.path, 2) << "below 0 wraps to the last path";
    key('X');
    EXPECT_EQ(p.path, 0);
    key('C');
    EXPECT_EQ(p.show_cities, 0);
    key('S');
    EXPECT_EQ(p.show_seismic, 1);
    key('S', 1);
    EXPECT_EQ(p.show_seismic, 1) << "a key with a modifier is not ours";
}

TEST_F(Vecwrl, PathKeysDoNothingWithoutPaths)
{
    // With no paths there is no last one to wrap to, so a step has to leave the index alone.
    key('X');
    key('Z');
    EXPECT_EQ(p.path, 0);
}

// Path 0: three keyframes of 1000, 2000 and 500 ms; path 1 ends the file
// with "---" and has none.
class VecwrlTick : public Vecwrl {
protected:
    void SetUp() override
    {
        // The base set-up clears the paths and so must come before the read. A round lasts 1000 +
        // 2000 + 500 = 3500 ms.
        Vecwrl::SetUp();
        vecwrl_read_int("1000,400,200,100,0,0,100\n"
                        "2000,500,100,200,-100,50,300\n"
                        "500,300,150,60,10,10,10\n---\n");
        p.path_start = 10000;
    }
    void at(int32_t t)
    {
        engine_time = t;
        vecwrl_tick(p);
    }
    // The window the tick makes of a centre and a width, without wobble.
    void expect_window(float lon, float lat, float width, const char *what)
    {
        // For 425, 175, 125 this gives left 65 - 62.5 = 2.5, right 65, top 31.25 - 5 = 26.25 and
        // bottom 26.25 - 31.25 = -5.
        const float left = (lon - 360.0f) - width * 0.5f, right = left + width * 0.5f;
        const float top = width * 0.25f + (lat - 180.0f);
        EXPECT_FLOAT_EQ(p.view_left, left) << what;
        EXPECT_FLOAT_EQ(p.view_right, right) << what;
        EXPECT_FLOAT_EQ(p.view_top, top) << what;
        EXPECT_FLOAT_EQ(p.view_bottom, top - (right - left) * 0.5f) << what;
        EXPECT_FLOAT_EQ(p.view_width, width) << what;
    }
};

TEST_F(VecwrlTick, InsideTheFirstKeyframe)
{
    at(10250);
    expect_window(425, 175, 125, "a quarter into keyframe 0");
    // Following a path writes the width back into v3, so a fixed view tested after such a tick
    // would no longer start from 91.
    EXPECT_EQ(p.v3, 125);
    EXPECT_EQ(p.tilt_x, -25);
    EXPECT_EQ(p.tilt_y, 12) << "(50 x 250) / 1000, integer division";
    EXPECT_EQ(p.depth, 150);
}

TEST_F(VecwrlTick, AtABoundaryAndAfterTheWrap)
{
    at(11000);
    expect_window(500, 100, 200, "the end of keyframe 0 is keyframe 1");
    EXPECT_EQ(p.tilt_x, -100);
    at(13250);
    expect_window(350, 175, 80, "half into the last keyframe, towards keyframe 0");
    at(10000 + 3500 + 250);
    expect_window(425, 175, 125, "after the wrap");
    // The offset is -3250, which a plain remainder by 3500 leaves negative; one round has to be
    // added to reach 250.
    at(10000 - 3500 + 250);
    expect_window(425, 175, 125, "before the path started");
}

TEST_F(VecwrlTick, IntegerTiltInterpolation)
{
    at(11000 + 1);
    EXPECT_EQ(p.tilt_x, -100) << "(110 x 1) / 2000 is 0";
    // The product comes before the division: 110 x 1999 / 2000 is 109, while 1999 / 2000 alone
    // would be 0.
    at(11000 + 1999);
    EXPECT_EQ(p.tilt_x, 9) << "-100 + (110 x 1999) / 2000";
    EXPECT_EQ(p.tilt_y, 11) << "50 + (-40 x 1999) / 2000";
    EXPECT_EQ(p.depth, 11) << "300 + (-290 x 1999) / 2000 truncates toward zero";
}

TEST_F(VecwrlTick, FixedViewWithoutAPathToFollow)
{
    p.tilt_x = 33;
    // Path 1 has no keyframes and 2 and 200 lie beyond it; the view then comes from v1 to v3 and
    // the tilt keeps its 33.
    for (int32_t path : {1, 2, 200}) {
        p.path = path;
        at(10500);
        expect_window(220, 214, 91, "v1 to v3");
        EXPECT_EQ(p.tilt_x, 33);
    }
    p.path = 0, p.int_on = 0;
    at(10500);
    expect_window(220, 214, 91, "int off");
}

TEST_F(VecwrlTick, WobblesAndCounter)
{
    p.int_on = 0;
    p.v4 = 4000, p.v5 = 10, p.v8 = 4000, p.v9 = 20, p.counter = 4095;
    at(1000);   // a quarter period: the waves are 1
    // The width is 91 + 20 = 111 and the left edge -130 - 55.5 = -185.5.
    const float W = 91.0f + 20.0f;
    EXPECT_FLOAT_EQ(p.view_width, W);
    EXPECT_FLOAT_EQ(p.view_left, (220.0f - 360.0f + 10.0f) - W * 0.5f);
    EXPECT_EQ(p.counter, 0);
}

TEST_F(Vecwrl, PanelButtons)
{
    log_capture log;
    // The panel's buttons work on vecwrl_default_block, not on the fixture's p.
    vecwrl_defaults(vecwrl_default_block);
    vecwrl_default_block.tilt_x = -12;
    vecwrl_panel_save_pos();
    // The numbers follow the order of a path line after its duration, so with a time in front they
    // make a keyframe.
    EXPECT_TRUE(log.contains("220,214,91,-12,0,320"));

    pack_fixture pack({text_member("vectorworld\\int.txt", "100,1,2,3,4,5,6\n---\n200\n")});
    vecwrl_panel_load_pos();
    EXPECT_EQ(vecwrl_paths.count, 2);

    panel_colours[0][0] = 10, panel_colours[0][1] = 20, panel_colours[0][2] = 300;
    vecwrl_panel_take_colour();
    EXPECT_EQ(vecwrl_default_block.col_r, 10);
    EXPECT_EQ(vecwrl_default_block.col_g, 20);
    EXPECT_EQ(vecwrl_default_block.col_b, 300 & 255);
    // The colours are shared by the whole program, so they go back to 0 for later tests.
    panel_colours[0][0] = panel_colours[0][1] = panel_colours[0][2] = 0;
}

}  // namespace
