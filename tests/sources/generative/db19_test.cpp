// db19 (keys, controller lines, rings, notes) and curves (standing still
// with a step of 0).
#include "generative_fixture.h"

#include "sources/generative/curves.h"
#include "sources/generative/db19.h"
#include "sources/generative/generative_sources.h"

#include <algorithm>
#include <cstring>

namespace {

class db19_test : public generative_fixture {
public:
    void SetUp() override
    {
        resize(200, 100);
        generative_fixture::SetUp();
        reset(db19_handler);
        engine_time = 100000;
    }
    db19_params &p() { return params<db19_params>(); }
    void note(int channel, int n, int v)
    {
        input = input_event{};
        input.type = 5, input.midi_channel = (uint8_t)channel, input.midi_note = (uint8_t)n;
        input.midi_velocity = (uint8_t)v;
        send(db19_handler, msg_input);
    }
    int64_t count(uint32_t colour) const
    {
        const std::vector<uint32_t> f = shown();
        return std::count(f.begin(), f.end(), colour);
    }
};

}  // namespace

TEST_F(db19_test, keys_set_the_levels)
{
    const struct {
        char key;
        int32_t red, green, blue;
    } cases[] = {{'T', 255, 0, 0}, {'D', 255, 128, 0}, {'C', 255, 128, 128}, {'W', 64, 128, 128},
                 {'A', 64, 0, 128}, {'Z', 64, 0, 0},   {'K', 64, 0, 0}};
    for (const auto &c : cases) {
        input = input_event{};
        input.type = 2, input.key = (uint8_t)c.key;
        send(db19_handler, msg_input);
        EXPECT_EQ(p().red, c.red) << c.key;
        EXPECT_EQ(p().green, c.green) << c.key;
        EXPECT_EQ(p().blue, c.blue) << c.key;
    }
    send(db19_handler, msg_render);
    EXPECT_EQ(at(0, 0), 0x400000u);
}

TEST_F(db19_test, controllers_draw_lines_across_the_middle)
{
    input = input_event{};
    input.type = 4;
    input.controller_changed[7] = 1, input.controller_value[7] = 127;     // x = 0, the full height
    input.controller_changed[13] = 1, input.controller_value[13] = 127;   // y = 180: off the frame
    send(db19_handler, msg_input);
    EXPECT_EQ(p().controllers[7], 127);
    send(db19_handler, msg_render);
    // Column 0: rows 0..99 (the line's far end is clipped).
    for (int y = 0; y < height; y++)
        EXPECT_EQ(at(0, y), 0xFFFFFFu) << y;
    EXPECT_EQ(count(0xFFFFFFu), height);
}

TEST_F(db19_test, rings_fade_over_two_seconds)
{
    p().rings[0] = {1, 100, 50, 100000};
    p().rings[1] = {0, 100, 50, 100000 - 1999};
    // Every other record never used, started at time 0: long gone.
    send(db19_handler, msg_render);
    // Age 0: radius 64, off the frame except where it crosses it; age
    // 1999: radius 0, one red point at the centre (a ring at level 255
    // puts 254 over black).
    EXPECT_GT(count(0xFEFE00u), 0);
    EXPECT_EQ(at(100, 50), 0xFE0000u);
}

TEST_F(db19_test, ring_requests_on_small_frames_go_to_the_centre)
{
    for (int side : {128, 64}) {
        SCOPED_TRACE(side);
        resize(side, side);
        reset(db19_handler);
        note(11, 1, 100);
        EXPECT_EQ(p().rings[0].kind, 1);
        EXPECT_EQ(p().rings[0].x, side / 2);
        EXPECT_EQ(p().rings[0].y, side / 2);
        EXPECT_EQ(p().rings[0].start, engine_time);
    }
    resize(400, 300);
    reset(db19_handler);
    note(11, 0, 100);
    EXPECT_GE(p().rings[0].x, 64);
    EXPECT_LT(p().rings[0].x, 400 - 64);
    // With every record younger than two seconds a request is dropped.
    for (db19_ring &r : p().rings)
        r.start = engine_time;
    p().rings[5].x = -1;
    note(11, 0, 100);
    EXPECT_EQ(p().rings[5].x, -1);
}

TEST_F(db19_test, notes_fill_the_bar_arrays)
{
    note(0, 5, 90);
    note(13, 6, 91);
    note(2, 7, 92);
    note(11, 9, 93);
    note(3, 200, 94);
    EXPECT_EQ(p().bars[1][5], 90);
    EXPECT_EQ(p().bars[0][6], 91);
    EXPECT_EQ(p().bars[3][7], 92);
    int64_t marks = 0;
    for (const auto &bars : p().bars)
        marks += std::count_if(std::begin(bars), std::end(bars), [](int32_t v) { return v != 0; });
    EXPECT_EQ(marks, 3);
    send(db19_handler, msg_render);
    // Bar 5 of array 1: columns 75..155, rows 10..90.
    EXPECT_EQ(at(75, 10), 0xFFFFFFu);
    EXPECT_EQ(at(155, 90), 0xFFFFFFu);
    EXPECT_EQ(at(156, 50), 0u);
}

// curves' block is larger than the fixture's: it has one of its own.
TEST_F(db19_test, curves_stand_still_with_a_step_of_0)
{
    curves_params c;
    source_ctx ctx;
    curves_handler(msg_reset, &ctx);
    memcpy(&c, ctx.default_block, sizeof c);
    for (curves_curve &k : c.curve)
        k.position = 3.0f;
    auto send_curves = [&](uint8_t code, uint8_t step) {
        source_ctx m;
        m.params = &c;
        m.frame = &frame;
        m.step = step;
        curves_handler(code, &m);
    };
    send_curves(msg_tick, 0);
    send_curves(msg_render, 0);
    const std::vector<uint32_t> first = shown();
    send_curves(msg_tick, 0);
    send_curves(msg_render, 0);
    EXPECT_EQ(shown(), first);
    EXPECT_EQ(c.curve[0].position, 3.0f);
    // A step moves every piece on by 0.002 a step and wraps at the length.
    c.curve[1].position = 28.9f;
    send_curves(msg_tick, 250);
    EXPECT_FLOAT_EQ(c.curve[0].position, 3.5f);
    EXPECT_NEAR(c.curve[1].position, 0.4f, 1e-5);
}
