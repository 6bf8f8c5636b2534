// The shifter: fade, wrapping shift, twirl and shift maps, fire, keys.
#include "channel_fixture.h"

#include "core/log.h"
#include "show/midi.h"
#include "sources/picture/shifter.h"
#include "support/picture_fixture.h"
#include "support/test_fixtures.h"

namespace {
// Drives the shifter through its handler on one channel. A test changes parameters by script
// lines, events or p(), renders in place into the mix frame, and compares the result with the copy
// of the pattern taken beforehand.
class shifter_test : public channel_fixture {
protected:
    // The order counts: the reset gives the default parameters, then the pattern is drawn, and the
    // copy is taken last so that it equals the frame the first render starts from.
    void SetUp() override
    {
        channel_fixture::SetUp();
        mixer_state.cross_fade[0] = 0;
        reset(shifter_handler);
        pattern(frame_of());
        before.assign(frame_of(), frame_of() + (size_t)x_res * y_res);
    }
    // The maps and the twirl table are globals that outlive a test. The table is rebuilt after the
    // maps are gone, so a table made from one test's maps does not reach the next test.
    void TearDown() override
    {
        for (picture *m : {&shifter_twirl_x, &shifter_twirl_y, &shifter_shift_map})
            gfx_picture_release(m);
        shifter_build_twirl_table();
        channel_fixture::TearDown();
    }
    // A view into the channel's parameter block, not a copy: writes through it are what the next
    // message sees.
    shifter_params &p() { return *reinterpret_cast<shifter_params *>(block.data()); }
    // No bounds check or wrapping; callers reduce x and y themselves, as in (x - 5 + x_res) %
    // x_res.
    uint32_t old(int x, int y) const { return before[(size_t)(y * x_res + x)]; }
    void render() { send(shifter_handler, msg_render); }
    // An 8-bit map of the frame's size, every byte `value` unless set.
    static void make_map(picture &map, uint8_t value)
    {
        gfx_picture_alloc8(&map, x_res, y_res);
        memset(map.pixels, value, (size_t)x_res * y_res);
    }
    // Taken in SetUp. A test that changes the frame size has to take it again, because old()
    // indexes it with the current x_res.
    std::vector<uint32_t> before;
};
}

// Besides the pixels, mix_frame itself must stay the same pointer, so a render with nothing to do
// may not swap the frame.
TEST_F(shifter_test, the_defaults_change_nothing)
{
    EXPECT_EQ(p().fade_speed, 127);
    EXPECT_EQ(p().wrap, 1);
    void *shown = mix_frame;
    render();
    EXPECT_EQ(mix_frame, shown);
    EXPECT_EQ(std::vector<uint32_t>(frame_of(), frame_of() + x_res * y_res), before);
}

// With 639 as the limit, -1 + 639 = 638 and 700 - 639 = 61, while 639 itself stays, so both ends
// of the range are allowed. For the far values just the range is checked, since a single addition
// or subtraction could not bring 123456 back.
TEST_F(shifter_test, a_position_wraps_once_by_width_minus_one_and_far_ones_by_a_floored_modulo)
{
    EXPECT_FLOAT_EQ(shifter_wrap_position(-1, 639), 638);
    EXPECT_FLOAT_EQ(shifter_wrap_position(700, 639), 61);
    EXPECT_FLOAT_EQ(shifter_wrap_position(639, 639), 639);
    const float far[] = {1e30f, -1e30f, 123456.f, -5000.5f};
    for (float v : far) {
        float w = shifter_wrap_position(v, 639);
        EXPECT_TRUE(w >= 0 && w <= 639) << v << " -> " << w;
    }
}

// The position wraps by 639 but the pixels by 640, so moving by -1 is not one column left. From
// 638 the expected source of column 0 is column 2, of 637 it is 639, and of 638 it is 0.
TEST_F(shifter_test, pos_x_minus_one_on_a_640_frame_shifts_by_638)
{
    size.set(640, 4);
    // The frames must be allocated again for the new size, and mix_frame pointed at one of them,
    // before the pattern is drawn and copied.
    frame_pool_alloc();
    mix_frame = frame_pool[121];
    pattern(frame_of());
    before.assign(frame_of(), frame_of() + 640 * 4);
    line(shifter_handler, "pos_x,-1");
    render();
    // The render writes the wrapped position back into the parameters.
    EXPECT_FLOAT_EQ(p().pos_x, 638);
    for (int x : {0, 1, 637, 638, 639})
        EXPECT_EQ(at(x, 2), old((x - 638 + 640) % 640, 2)) << x;
}

// Damping 32 turns a shift of 10 into 5, so pixel x comes from x - 5, wrapping within the row.
TEST_F(shifter_test, damping_32_halves_shift_x_and_shift_y_moves_rows)
{
    p().shift_damping = 32;
    line(shifter_handler, "shift_x,10");
    render();
    for (int y = 0; y < y_res; y++)
        for (int x = 0; x < x_res; x++)
            ASSERT_EQ(at(x, y), old((x - 5 + x_res) % x_res, y));
    // Rows read sy = pos_y - shift_y below them: shift_y 1 brings each row
    // the one above it.
    reset(shifter_handler);
    // The first half has overwritten the frame; drawing the pattern again makes it equal to the
    // copy before the second render.
    pattern(frame_of());
    line(shifter_handler, "shift_y,1");
    render();
    EXPECT_EQ(at(3, 5), old(3, 4));
    EXPECT_EQ(at(3, 0), old(3, y_res - 1));
}

// Renders 0, 3 and 6 of the seven clear. The frame is filled with a colour other than 0 before
// each one, so a 0 at (2, 2) can come from that render alone.
TEST_F(shifter_test, clear_count_3_clears_the_first_render_and_every_third)
{
    line(shifter_handler, "clear_count,3");
    std::vector<bool> cleared;
    for (int r = 0; r < 7; r++) {
        fill(frame_of(), 0x123456);
        render();
        cleared.push_back(at(2, 2) == 0);
    }
    EXPECT_EQ(cleared, (std::vector<bool>{true, false, false, true, false, false, true}));
}

// With hold on and the fader at 0, fade_speed 100 has no effect; at 80 the same setting takes the
// three colour bytes through table row 100. The top byte is passed through unchanged.
TEST_F(shifter_test, hold_fades_only_while_the_first_fader_is_up)
{
    line(shifter_handler, "fade_speed,100");
    line(shifter_handler, "hold");
    render();
    EXPECT_EQ(at(1, 1), old(1, 1));
    mixer_state.cross_fade[0] = 80;
    render();
    uint32_t v = old(1, 1);
    uint32_t faded = (v & 0xFF000000u) | (uint32_t)T(100, (v >> 16) & 255) << 16 |
                     (uint32_t)T(100, (v >> 8) & 255) << 8 | T(100, v & 255);
    EXPECT_EQ(at(1, 1), faded);
}

// The row used is fade_speed plus fade_satur: 120 + 9 = 129. The first case adds up to 4000000000,
// more than a 32-bit int holds, and must still end on the last row; -50 + 0 must end on row 0.
TEST_F(shifter_test, fade_rows_beyond_the_table_are_held_at_its_ends)
{
    struct row {
        const char *speed, *satur;
        int k;
    };
    const row cases[] = {{"fade_speed,2000000000", "fade_satur,2000000000", coltab_rows - 1},
                         {"fade_speed,-50", "fade_satur,0", 0},
                         {"fade_speed,120", "fade_satur,9", 129}};
    for (const row &c : cases) {
        reset(shifter_handler);
        pattern(frame_of());
        line(shifter_handler, c.speed);
        line(shifter_handler, c.satur);
        render();
        uint32_t v = old(4, 3);
        EXPECT_EQ(at(4, 3) & 0xFFFFFF, (uint32_t)T(c.k, (v >> 16) & 255) << 16 |
                                           (uint32_t)T(c.k, (v >> 8) & 255) << 8 | T(c.k, v & 255))
            << c.speed;
    }
}

// The x offset is the top three bits minus 4, the y offset the top three bits as they are. At (2,
// 1) that is 7 - 4 = 3 columns right and 2 rows down, so the entry is 3 * x_res + 5. Targets
// outside the frame are held at its edge.
TEST_F(shifter_test, the_twirl_table_reads_the_maps_top_three_bits)
{
    make_map(shifter_twirl_x, 4 << 5);      // tx 4: same column
    make_map(shifter_twirl_y, 0);
    shifter_twirl_x.pixels[1 * x_res + 2] = 7 << 5;     // three columns right
    shifter_twirl_y.pixels[1 * x_res + 2] = 2 << 5;     // two rows down
    shifter_twirl_x.pixels[0] = 0;                      // four left, held at column 0
    shifter_twirl_y.pixels[(y_res - 1) * x_res] = 255;  // below the last row, held there
    // The table is a snapshot of the maps, so it has to be built after the map bytes are set.
    shifter_build_twirl_table();
    ASSERT_EQ(shifter_twirl_table.size(), (size_t)x_res * y_res);
    EXPECT_EQ(shifter_twirl_table[1 * x_res + 2], 3 * x_res + 5);
    EXPECT_EQ(shifter_twirl_table[0], 0);
    EXPECT_EQ(shifter_twirl_table[(y_res - 1) * x_res], (y_res - 1) * x_res);
    EXPECT_EQ(shifter_twirl_table[2 * x_res + 6], 2 * x_res + 6);
    line(shifter_handler, "twirl");
    render();
    EXPECT_EQ(at(2, 1), old(5, 3));
    EXPECT_EQ(at(6, 2), old(6, 2));
}

// Pixel i reads pixel i minus its map byte, counted through the whole frame and not per row. Index
// 2 - 5 = -3 wraps to n - 3, and x_res + 1 - 3 = x_res - 2 lands in the row above. A map byte of 0
// leaves the pixel alone.
TEST_F(shifter_test, a_shift_map_before_the_first_pixel_wraps_to_the_frame_end)
{
    make_map(shifter_shift_map, 0);
    shifter_shift_map.pixels[2] = 5;
    shifter_shift_map.pixels[x_res + 1] = 3;
    line(shifter_handler, "shift");
    render();
    const int n = x_res * y_res;
    EXPECT_EQ(frame_of()[2], before[(size_t)(n - 3)]);
    EXPECT_EQ(frame_of()[x_res + 1], before[(size_t)(x_res - 2)]);
    EXPECT_EQ(frame_of()[7], before[7]);
}

// The run directory holds no maps, so the load logs both messages. Turning both effects on
// afterwards must still leave the frame as it was.
TEST_F(shifter_test, missing_maps_are_never_read_and_said_once_at_load)
{
    run_dir_fixture run;
    log_capture log;
    send(shifter_handler, msg_load);
    EXPECT_TRUE(log.contains("shifter: no twirl table, twirl is off"));
    EXPECT_TRUE(log.contains("shifter: no shift map, shift is off"));
    line(shifter_handler, "twirl");
    line(shifter_handler, "shift");
    render();
    EXPECT_EQ(std::vector<uint32_t>(frame_of(), frame_of() + x_res * y_res), before);
}

// The file has the right size but 24 bits a pixel. After the refusal the map must have no pixels,
// the same state as with no file.
TEST_F(shifter_test, a_map_that_is_not_8_bit_is_refused_at_load)
{
    run_dir_fixture run;
    std::vector<uint8_t> pixels((size_t)x_res * y_res * 3, 9);
    run.write_data("shifter\\shift.tga", tga_file(2, 24, x_res, y_res, pixels));
    log_capture log;
    send(shifter_handler, msg_load);
    EXPECT_TRUE(log.contains_text("shifter: shifter\\shift.tga is not an 8-bit map"));
    EXPECT_EQ(shifter_shift_map.pixels, nullptr);
}

// Four pixels each give a quarter, rounded down before adding: 255 / 4 = 63, and 4 * 63 = 252, so
// a sum never carries into the next colour byte.
TEST_F(shifter_test, fire_rises_from_the_three_rows_below_in_quarters)
{
    line(shifter_handler, "fire");
    render();
    auto quarter_sum = [&](int x, int y, int shift) {
        auto q = [&](int xx, int yy) { return ((old(xx, yy) >> shift) & 255) / 4; };
        return (uint32_t)(q(x, y + 1) + q(x - 1, y + 2) + q(x + 1, y + 2) + q(x, y + 3));
    };
    // These bounds keep the expected reads inside the frame: y + 3 reaches at most the last row,
    // and x - 1 and x + 1 stay within the columns. Pixels at the edge are expected unchanged, as
    // checked after the loop.
    for (int y = 0; y <= y_res - 4; y++)
        for (int x = 1; x < x_res - 1; x++) {
            uint32_t want = (old(x, y) & 0xFF000000u) | quarter_sum(x, y, 16) << 16 | quarter_sum(x, y, 8) << 8 |
                            quarter_sum(x, y, 0);
            ASSERT_EQ(at(x, y), want) << x << "," << y;
        }
    EXPECT_EQ(at(0, 0), old(0, 0));
    EXPECT_EQ(at(5, y_res - 1), old(5, y_res - 1));
}

// The same key may do different things with left ctrl, so those cases also check that the plain
// action did not happen: ctrl and Z turns twirl on and leaves shift_y at 0.
TEST_F(shifter_test, keys_with_and_without_left_ctrl)
{
    struct row {
        uint8_t key;
        bool lctrl;
        std::function<bool(const shifter_params &)> check;
    };
    const row cases[] = {
        {'7', false, [](const shifter_params &s) { return s.clear_count == 7 && s.clear_counter == 7; }},
        {'W', false, [](const shifter_params &s) { return s.shift_x == 1; }},
        {'Z', false, [](const shifter_params &s) { return s.shift_y == 1; }},
        {'R', false, [](const shifter_params &s) { return s.step_x == 0.25f; }},
        {'T', false, [](const shifter_params &s) { return s.pulse_x == -1 && s.pulse_y == -1; }},
        {'M', false, [](const shifter_params &s) { return s.pulse_x == 1 && s.pulse_y == 1; }},
        {'5', true, [](const shifter_params &s) { return s.fade_satur == 5 && s.clear_count == 0; }},
        {'Z', true, [](const shifter_params &s) { return s.twirl == 1 && s.shift_y == 0; }},
        {'C', true, [](const shifter_params &s) { return s.fire == 1; }},
        {'X', true, [](const shifter_params &s) { return s.shift == 1; }},
    };
    for (const row &c : cases) {
        // Starts from the defaults again, since the checks expect the effect of a single key
        // press.
        reset(shifter_handler);
        key(c.key, c.lctrl);
        input.lctrl = c.lctrl;
        send(shifter_handler, msg_input);
        EXPECT_TRUE(c.check(p())) << c.key << (c.lctrl ? " with left ctrl" : "");
    }
}

// Encoder 1 counts downwards and left ctrl multiplies by four: 2 steps give -8. The 50 steps on
// encoder 2 leave fade_speed at 127, where it already stood.
TEST_F(shifter_test, encoders_of_the_channel_bank_with_left_ctrl_times_four)
{
    encoder(0, 0, 3);
    send(shifter_handler, msg_input);
    encoder(0, 1, 2);
    input.lctrl = 1;
    send(shifter_handler, msg_input);
    encoder(0, 2, 50);
    send(shifter_handler, msg_input);
    EXPECT_EQ(p().shift_x, 3);
    EXPECT_EQ(p().shift_y, -8);
    EXPECT_EQ(p().fade_speed, 127);
    encoder(1, 0, 3);           // another channel's bank
    send(shifter_handler, msg_input);
    EXPECT_EQ(p().shift_x, 3);
}

// The press sets the position to 0 whatever it was, here 9. After that it follows the distance
// from the press point in whole eighths: 17 / 8 gives 2 in x, and moving up by 16 gives +2 in y.
TEST_F(shifter_test, a_right_button_drag_moves_the_position_by_eighths)
{
    input = input_event{};
    input.type = input_mouse_event;
    input.button2 = 1;
    input.x = 100;
    input.y = 50;
    p().pos_x = 9;
    send(shifter_handler, msg_input);
    EXPECT_EQ(p().pos_x, 0);
    input.x = 117;
    input.y = 34;
    send(shifter_handler, msg_input);
    EXPECT_FLOAT_EQ(p().pos_x, 2);
    EXPECT_FLOAT_EQ(p().pos_y, 2);
    input.button2 = 0;
    send(shifter_handler, msg_input);
    input.button2 = 1;
    send(shifter_handler, msg_input);   // a new drag starts from 0 again
    EXPECT_FLOAT_EQ(p().pos_x, 0);
    // Ends the drag, so that no held button is left for a following test.
    input.button2 = 0;
    send(shifter_handler, msg_input);
}

// In the default mode a tick adds the step. In step mode 1 the pending pulses are spent at once:
// 1.5 + 2 * 1.5 = 4.5, and pulse_x returns to 0. y has no pulse waiting and stays at -2.
TEST_F(shifter_test, ticks_drift_or_spend_the_pulses)
{
    line(shifter_handler, "step_x,1.5");
    line(shifter_handler, "step_y,-2");
    send(shifter_handler, msg_tick);
    EXPECT_FLOAT_EQ(p().pos_x, 1.5f);
    p().step_mode = 1;
    p().pulse_x = 2;
    send(shifter_handler, msg_tick);
    EXPECT_FLOAT_EQ(p().pos_x, 4.5f);
    EXPECT_FLOAT_EQ(p().pos_y, -2);
    EXPECT_EQ(p().pulse_x, 0);
}

// Switches are saved as a bare word when on and left out when off, so twirl and shift are absent.
// The line "fire,0" turns fire on all the same: the word counts, not the number.
TEST_F(shifter_test, lines_read_back_from_what_is_saved)
{
    for (const char *l : {"pos_x,3.5", "shift_y,-4", "fade_speed,90", "clear_count,4", "fire,0", "hold"})
        line(shifter_handler, l);
    std::vector<std::string> saved = save(shifter_handler);
    EXPECT_EQ(saved, (std::vector<std::string>{"pos_x,3.500000", "pos_y,0.000000", "shift_x,0", "shift_y,-4",
                                               "step_x,0.000000", "step_y,0.000000", "pulse_x,0", "pulse_y,0",
                                               "fade_speed,90", "fade_satur,0", "wrap", "hold", "clear_count,4",
                                               "fire"}));
    source_ctx ctx = send(shifter_handler, 18);
    EXPECT_EQ(ctx.default_size, 68);
}

// Each channel gets its own shift_x and pos_y, so a frame built with another channel's parameters
// would differ from the one rendered alone.
TEST_F(shifter_test, four_channels_at_once_give_the_frames_of_one_at_a_time)
{
    make_map(shifter_shift_map, 3);
    line(shifter_handler, "fade_speed,120");
    line(shifter_handler, "shift");
    line(shifter_handler, "fire");
    expect_four_channels_agree(
        shifter_handler,
        [](uint8_t *b, int k) {
            reinterpret_cast<shifter_params *>(b)->shift_x = k + 1;
            reinterpret_cast<shifter_params *>(b)->pos_y = (float)k;
        },
        3);
}
