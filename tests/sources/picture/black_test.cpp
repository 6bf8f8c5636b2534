// The black source: its colour, keys and encoders, MIDI squares and lines,
// and its parameter lines.
#include "picture_source_fixture.h"

namespace {
// Tests the black source through messages alone: lines, keys, encoders and MIDI events change the
// channel's block, and a render turns the block into pixels. This struct lays the test's view over
// that block, so its fields must keep the handler's order and sizes. Notes stay in the block until
// they are released, while controller values are used up by one render. Level changes are
// therefore checked in the fields and the drawings in the frame, often over two renders in a row.
struct black_block {
    int32_t red, green, blue;
    int32_t note_velocity[128];
    int32_t controller_value[128];
};

// A frame large enough for the squares and lines: 200 x 100.
class black_test : public picture_source_fixture {
protected:
    void SetUp() override
    {
        // Set before the base class's set-up, so that the frame has room for squares and lines.
        size.set(200, 100);
        picture_source_fixture::SetUp();
        reset(black_handler);
    }
    black_block &p() { return *reinterpret_cast<black_block *>(block.data()); }
};
}

TEST_F(black_test, the_default_block_renders_zeros)
{
    // The frame starts with other values, so the zeros must have been written by the render.
    fill(mix_frame, 0x01020304u);
    send(black_handler, msg_render);
    EXPECT_EQ(pixel(0, 0), 0u);
    EXPECT_EQ(pixel(199, 99), 0u);
}

TEST_F(black_test, lines_set_and_clamp_the_levels)
{
    struct row {
        const char *line;
        int32_t red, green, blue;
    };
    // The lines run one after another without a reset, so a row also shows what earlier ones left:
    // green_level without a number brings green from 40 back to 0, and the unknown purple changes
    // nothing.
    const row cases[] = {
        {"red_level,300", 255, 0, 0},
        {"blue,-5", 255, 0, 0},
        {"green,40", 255, 40, 0},
        {"green_level", 255, 0, 0},
        {"blue_level,17", 255, 0, 17},
        {"purple,99", 255, 0, 17},
    };
    for (const row &c : cases) {
        line(black_handler, c.line);
        EXPECT_EQ(p().red, c.red) << c.line;
        EXPECT_EQ(p().green, c.green) << c.line;
        EXPECT_EQ(p().blue, c.blue) << c.line;
    }
    send(black_handler, msg_render);
    EXPECT_EQ(pixel(3, 3), 0xFF0011u);
}

TEST_F(black_test, saved_lines_read_back)
{
    p().red = 12;
    p().green = 200;
    p().blue = 7;
    std::vector<std::string> lines = save(black_handler);
    EXPECT_EQ(lines, (std::vector<std::string>{"red_level,12", "green_level,200", "blue_level,7"}));
    // The block is put back to its defaults so that the values can only return through the saved
    // lines.
    reset(black_handler);
    for (const std::string &l : lines)
        line(black_handler, l.c_str());
    EXPECT_EQ(p().red, 12);
    EXPECT_EQ(p().green, 200);
    EXPECT_EQ(p().blue, 7);
}

TEST_F(black_test, keys_pick_levels_and_ctrl_keys_do_nothing)
{
    key('E');
    send(black_handler, msg_input);
    key('G');
    send(black_handler, msg_input);
    key('X');
    send(black_handler, msg_input);
    key('Z', true);
    send(black_handler, msg_input);
    // E, G and X each set one colour to a fixed level. Z came with Ctrl, so blue keeps the 64 from
    // X.
    EXPECT_EQ(p().red, 128);
    EXPECT_EQ(p().green, 255);
    EXPECT_EQ(p().blue, 64);
}

TEST_F(black_test, encoders_may_leave_a_negative_level_until_the_render)
{
    // A step is worth 8: -2 gives -16. With Ctrl it is worth 32 / 2 = 16, so the same turn takes
    // off 32 more and ends at -48.
    encoder(1, 0, -2);
    send(black_handler, msg_input, 1);
    EXPECT_EQ(p().red, -16);
    input.lctrl = 1;
    send(black_handler, msg_input, 1);
    EXPECT_EQ(p().red, -48);
    send(black_handler, msg_render, 1);
    // The render holds the level at 0 and writes that back into the block, so the next turn starts
    // from 0 and not from -48.
    EXPECT_EQ(p().red, 0);
    EXPECT_EQ(pixel(0, 0), 0u);
}

TEST_F(black_test, a_note_draws_its_square_until_released)
{
    input = input_event{};
    input.type = 5;
    // The note sets the column at 8 pixels a step and the velocity the row at 4: note 2 starts at
    // column 16 and velocity 5 at row 20. The square is 81 pixels wide, 16 to 96 inclusive.
    input.midi_note = 2;
    input.midi_velocity = 5;
    send(black_handler, msg_input);
    send(black_handler, msg_render);
    // Columns 16..96, rows 20..100 clipped to the frame.
    EXPECT_EQ(pixel(16, 20), 0xFFFFFFu);
    EXPECT_EQ(pixel(96, 99), 0xFFFFFFu);
    EXPECT_EQ(pixel(15, 20), 0u);
    EXPECT_EQ(pixel(97, 20), 0u);
    EXPECT_EQ(pixel(16, 19), 0u);
    // A second render with no new event must still draw the square; only velocity 0 removes it.
    send(black_handler, msg_render);
    EXPECT_EQ(pixel(50, 50), 0xFFFFFFu);
    input.midi_velocity = 0;
    send(black_handler, msg_input);
    send(black_handler, msg_render);
    EXPECT_EQ(pixel(50, 50), 0u);
    // A note number outside MIDI's range writes nothing.
    input.midi_note = 200;
    input.midi_velocity = 9;
    send(black_handler, msg_input);
}

TEST_F(black_test, a_changed_controller_draws_one_line_for_one_frame)
{
    input = input_event{};
    input.type = 4;
    // A controller's column is its number x 32, so 3 is at column 96. Its value 10 gives a line of
    // 3 x 10 + 1 = 31 pixels around row 50.
    input.controller_changed[3] = 1;
    input.controller_value[3] = 10;
    input.controller_changed[60] = 1;     // column 1920: outside the frame
    input.controller_value[60] = 10;
    send(black_handler, msg_input);
    send(black_handler, msg_render);
    // Column 96, rows 35..65: 31 pixels centred.
    int lit = 0;
    for (int y = 0; y < 100; y++)
        lit += pixel(96, y) == 0xFFFFFFu;
    EXPECT_EQ(lit, 31);
    EXPECT_EQ(pixel(96, 35), 0xFFFFFFu);
    EXPECT_EQ(pixel(96, 65), 0xFFFFFFu);
    // Both values are cleared by the render, the one outside the frame included, which is why the
    // line is gone in the next frame.
    EXPECT_EQ(p().controller_value[3], 0);
    EXPECT_EQ(p().controller_value[60], 0);
    send(black_handler, msg_render);
    EXPECT_EQ(pixel(96, 50), 0u);
}

TEST_F(black_test, squares_right_of_or_below_the_frame_draw_nothing)
{
    // Notes 25 and up start at column 200 or beyond on this 200-column
    // frame; velocity 25 and up starts at row 100 or below.
    struct row {
        uint8_t note, velocity;
    };
    const row cases[] = {{25, 1}, {30, 5}, {127, 119}, {0, 25}, {127, 255}};
    for (const row &c : cases) {
        // Without the reset a note from the row before would still be held in the block.
        reset(black_handler);
        input = input_event{};
        input.type = 5;
        input.midi_note = c.note;
        input.midi_velocity = c.velocity;
        send(black_handler, msg_input);
        send(black_handler, msg_render);
        int lit = 0;
        for (int y = 0; y < 100; y++)
            for (int x = 0; x < 200; x++)
                lit += pixel(x, y) != 0u;
        EXPECT_EQ(lit, 0) << "note " << (int)c.note << " velocity " << (int)c.velocity;
    }
}
