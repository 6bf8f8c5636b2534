// Geneviz's shell: lines and defaults, keys, mouse, encoders and notes,
// the overlay's border, markers and status, the palette and the load.
#include "geneviz_fixture.h"

#include "core/log.h"
#include "core/pack.h"
#include "support/picture_fixture.h"

namespace {

// Drives the geneviz handler with engine messages and checks what each one leaves behind in the
// settings block, the runtime state S, the field grid, the log or the drawn frame. A test first
// sets shared fixture values such as input, engine_time or S, then sends a message that reads
// them, so the assignments must come before the send. State carries over between sends within a
// test, and many expected values build on earlier steps. A palette exists only where a
// pack_fixture is in scope during msg_load.
constexpr uint32_t grey42 = 0x2A2A2A;   // the status colour without a palette at TIME 127

}  // namespace

TEST_F(geneviz_test, lines_clamp_and_save_reads_back)
{
    struct row {
        const char *line;
        int32_t red, green, blue;
    };
    // The rows share one block, so each expectation includes the earlier rows. Out-of-range
    // numbers clamp to 0 or 255, text that is no number gives 0, names match with or without
    // "_level" and in either case, and an unknown name changes nothing.
    const row cases[] = {
        {"red,300", 255, 0, 0},       {"blue_level,-5", 255, 0, 0}, {"green,abc", 255, 0, 0},
        {"green_level,40", 255, 40, 0}, {"BLUE, 17", 255, 40, 17},  {"purple,99", 255, 40, 17},
    };
    for (const row &c : cases) {
        source_ctx ctx;
        ctx.params = &block;
        ctx.line = c.line;
        geneviz_handler(msg_load_line, &ctx);
        EXPECT_EQ(block.red_level, c.red) << c.line;
        EXPECT_EQ(block.green_level, c.green) << c.line;
        EXPECT_EQ(block.blue_level, c.blue) << c.line;
    }
    // Static because the writer lambda captures nothing and could not reach a local vector; the
    // clear keeps a repeated run in the same process from seeing old lines.
    static std::vector<std::string> saved;
    saved.clear();
    source_ctx ctx;
    ctx.params = &block;
    ctx.line_writer = [](const char *l) { saved.push_back(l); };
    geneviz_handler(msg_save, &ctx);
    EXPECT_EQ(saved, (std::vector<std::string>{"red_level,255", "green_level,40", "blue_level,17"}));
}

TEST_F(geneviz_test, defaults_and_every_answer_report_the_block)
{
    EXPECT_EQ(block.show_markers, 1);
    EXPECT_EQ(block.show_status, 0);
    EXPECT_EQ(S.pen_x, 64);
    EXPECT_EQ(S.left, 63);
    EXPECT_EQ(S.walker2_y, 33);
    EXPECT_EQ(S.glitch_type, 0);
    source_ctx ctx;
    // 200 stands for a message without its own handling here: the default block and its size are
    // reported all the same.
    geneviz_handler(200, &ctx);
    EXPECT_EQ(ctx.default_block, &geneviz_default_block);
    EXPECT_EQ(ctx.default_size, 4640);
}

TEST_F(geneviz_test, keys_toggle_status_and_markers_but_not_with_ctrl)
{
    struct row {
        uint8_t key;
        bool ctrl;
        int32_t status, markers;
    };
    // Each row toggles from the state the row before left. Ctrl+D and the unbound X must leave
    // both flags as they were.
    const row cases[] = {{'D', false, 1, 1}, {'V', false, 1, 0}, {'D', true, 1, 0}, {'X', false, 1, 0},
                         {'D', false, 0, 0}};
    for (const row &c : cases) {
        input = input_event{};
        input.type = input_key_down;
        input.key = c.key;
        input.ctrl = c.ctrl;
        send(msg_input);
        EXPECT_EQ(block.show_status, c.status) << c.key;
        EXPECT_EQ(block.show_markers, c.markers) << c.key;
    }
}

TEST_F(geneviz_test, the_mouse_stamps_the_field_with_wrap_around)
{
    auto V = [](int x, int y) { return geneviz_grid.v[y * geneviz_grid_w + x]; };
    input = input_event{};
    input.type = input_mouse_event;
    input.x = 119, input.y = 66, input.button1 = 1;
    send(msg_input);
    // The stamp is a cross of five cells. At the last column and row, 119 and 66, its right arm
    // wraps to column 0 and its lower arm to row 0.
    for (auto [x, y] : {std::pair{119, 66}, {0, 66}, {118, 66}, {119, 0}, {119, 65}})
        EXPECT_EQ(V(x, y), 1.0) << x << "," << y;
    input.x = 5, input.y = 5, input.button1 = 1, input.button2 = 1;
    send(msg_input);
    // With both buttons down the centre ends at -1 while the arms keep the 1 from button 1.
    EXPECT_EQ(V(5, 5), -1.0);
    EXPECT_EQ(V(6, 5), 1.0);
    std::vector<double> before(geneviz_grid.v, geneviz_grid.v + geneviz_grid_w * geneviz_grid_h);
    // Both buttons are still held, so only the position, one past the last column and then one
    // past the last row, can stop the stamp.
    input.x = 120, input.y = 10;
    send(msg_input);
    input.x = 10, input.y = 67;
    send(msg_input);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), geneviz_grid.v));
}

TEST_F(geneviz_test, encoders_step_the_levels_and_the_render_clamps_them)
{
    auto turn = [&](int n, int8_t step, bool lctrl) {
        input = input_event{};
        input.type = input_midi_controller;
        input.encoder_step[8 + n] = step;
        input.encoder_changed[8 + n] = 1;
        input.lctrl = lctrl;
        send(msg_input, 1);
    };
    // A step is worth 8, or 16 with lctrl: 3 * 8 = 24, 2 * 16 = 32, -1 * 8 = -8. The input handler
    // stores the negative level as it is; the render brings it back into range.
    turn(0, 3, false);
    turn(1, 2, true);
    turn(2, -1, false);
    EXPECT_EQ(block.red_level, 24);
    EXPECT_EQ(block.green_level, 32);
    EXPECT_EQ(block.blue_level, -8);
    render();
    EXPECT_EQ(block.blue_level, 0);
    // The cleared background packs the levels as red, green, blue: 24 is 0x18, 32 is 0x20.
    EXPECT_EQ(pixel(10, 10), 0x182000u);
}

TEST_F(geneviz_test, notes_fill_rings_stamp_markers_and_request_steps)
{
    // Notes 40 to 72 go into 32 places, so 72 overwrites 40 and the position stands at 1. The
    // note-off that follows must not be stored.
    for (int i = 0; i < 33; i++)
        note(0, (uint8_t)(40 + i), true);
    note(0, 99, false);
    EXPECT_EQ(S.ring_a[0], 72);     // the 33rd note wrapped onto the first place
    EXPECT_EQ(S.ring_a[31], 71);
    EXPECT_EQ(S.ring_a_pos, 1);
    note(1, 7, true);
    EXPECT_EQ(S.ring_b[0], 7);
    EXPECT_EQ(S.ring_b_pos, 1);

    engine_time = 1234;
    note(11, 1, false);
    // Note 1 stamps the first four markers together, and does so even as a note-off.
    EXPECT_EQ(std::vector<int32_t>(S.markers, S.markers + 8), (std::vector<int32_t>{1234, 1234, 1234, 1234, 0, 0, 0, 0}));
    engine_time = 2000;
    note(11, 8, true);
    EXPECT_EQ(S.markers[7], 2000);
    note(11, 10, true);
    // Only the marker of note 8 carries 2000, so note 10 stamped none.
    EXPECT_EQ(std::count(S.markers, S.markers + 8, 2000), 1);

    note(13, 6, true);
    EXPECT_EQ(block.pen_request, 1);
    EXPECT_EQ(block.eraser_request, 0);
    // A note-off must not raise a request; only the note-on below does.
    note(13, 7, false);
    EXPECT_EQ(block.eraser_request, 0);
    note(13, 7, true);
    EXPECT_EQ(block.eraser_request, 1);
    note(12, 6, true);
    EXPECT_EQ(S.ring_a_pos, 1);
}

TEST_F(geneviz_test, a_marker_shows_for_500_ms)
{
    S.time_ctl = 127;
    engine_time = 1000;
    note(11, 3, true);      // the top-left large marker
    struct row {
        int32_t clock;
        uint32_t on_marker;
    };
    // The age is engine_time minus the stamp: 499 still shows, 500 no longer does. The frame is
    // cleared each round so that pixels of the previous overlay can't pass for new ones.
    for (const row &c : {row{1000, grey42}, row{1499, grey42}, row{1500, 0u}}) {
        engine_time = c.clock;
        std::fill(frame.begin(), frame.end(), 0u);
        send(msg_overlay);
        EXPECT_EQ(pixel(32, 20), c.on_marker) << c.clock;
        EXPECT_EQ(pixel(0, 20), grey42);      // the two border outlines
        EXPECT_EQ(pixel(61, 20), grey42);
        EXPECT_EQ(pixel(20, 20), 0u);
    }
    block.show_markers = 0;
    // Back to age 0, so the marker would show if the switch did not hide it.
    engine_time = 1000;
    std::fill(frame.begin(), frame.end(), 0u);
    send(msg_overlay);
    EXPECT_EQ(pixel(32, 20), 0u);
}

TEST_F(geneviz_test, the_status_lines_print_in_the_status_colour)
{
    S.time_ctl = 127;
    // The stamps are still 0, and a clock below 500 would make them count as recent.
    engine_time = 10000;    // no marker shows
    auto lit = [&] {
        int n = 0;
        for (int y = 8; y < 40; y++)
            for (int x = 8; x < 60; x++)
                n += pixel(x, y) == grey42;
        return n;
    };
    send(msg_overlay);
    EXPECT_EQ(lit(), 0);
    block.show_status = 1;
    send(msg_overlay);
    // A loose lower bound, so the test does not depend on exact glyph shapes.
    EXPECT_GT(lit(), 20);
}

TEST_F(geneviz_test, a_missing_or_small_palette_samples_black_and_says_so_once)
{
    // Non-zero at the start, so a sum of 0 proves that the sampler wrote black.
    uint8_t rgb[3] = {1, 2, 3};
    {
        log_capture log;
        source_ctx ctx;
        geneviz_handler(msg_load, &ctx);
        geneviz_palette_rgb(1023, 1023, rgb);
        geneviz_palette_rgb(5, 5, rgb);
        EXPECT_EQ(rgb[0] + rgb[1] + rgb[2], 0);
        EXPECT_EQ(std::count_if(log.lines().begin(), log.lines().end(),
                                [](const std::string &l) { return l.find("geneviz > the palette") == 0; }),
                  1);
    }
    // Every byte is 200, so any pixel really read from this undersized picture would show as
    // non-black.
    pack_fixture pack({{"tesk\\colore.png", png_file(64, 64, 4, std::vector<uint8_t>(64 * 64 * 4, 200))}});
    log_capture log;
    source_ctx ctx;
    geneviz_handler(msg_load, &ctx);
    geneviz_palette_rgb(1023, 1023, rgb);
    EXPECT_EQ(rgb[0] + rgb[1] + rgb[2], 0);
    EXPECT_TRUE(log.contains_text("geneviz > the palette"));
}

TEST_F(geneviz_test, the_palette_gives_the_status_colour)
{
    std::vector<uint8_t> px(1024 * 1024 * 4, 0);
    // Byte offset of pixel (512, 512) at four bytes per pixel. All other pixels are 0, so a sample
    // taken anywhere else would miss the colour.
    const size_t at = ((size_t)512 * 1024 + 512) * 4;
    px[at] = 90, px[at + 1] = 60, px[at + 2] = 30, px[at + 3] = 255;    // red, green, blue
    pack_fixture pack({{"tesk\\colore.png", png_file(1024, 1024, 4, px)}});
    source_ctx ctx;
    geneviz_handler(msg_load, &ctx);
    uint8_t rgb[3];
    geneviz_palette_rgb(512, 512, rgb);
    EXPECT_EQ((std::vector<int>{rgb[0], rgb[1], rgb[2]}), (std::vector<int>{90, 60, 30}));
    // TIME 64 moves halfway to (127, 0, 0); NARATIV 127 keeps the colour.
    S.time_ctl = 64;
    S.narativ = 127;
    send(msg_overlay);
    // Integer division truncates: red 90 + 18 = 108, green 60 - 30 = 30, blue 30 - 15 = 15. Pixel
    // (0, 0) lies on the overlay's border, which uses the status colour.
    EXPECT_EQ(pixel(0, 0), (uint32_t)(90 + 37 * 64 / 127) << 16 | (uint32_t)(60 - 60 * 64 / 127) << 8 |
                               (uint32_t)(30 - 30 * 64 / 127));
}

TEST_F(geneviz_test, a_failed_block_skips_the_row_with_the_allocation_line)
{
    struct row {
        int32_t failing;
        const char *line;
    };
    // The number is the place of the failing allocation in the load, counted from 1: 128 lattice
    // rows, four field arrays, then the shade map. A field array holds 120 * 67 = 8040 doubles,
    // hence 64320 bytes; the shade map takes one byte per cell.
    const row cases[] = {
        {1, "ALLOC_MEM ERROR [size:896]"},         // a lattice row
        {129, "ALLOC_MEM ERROR [size:64320]"},     // the first field array
        {132, "ALLOC_MEM ERROR [size:64320]"},     // the last one
        {133, "ALLOC_MEM ERROR [size:8040]"},      // the shade map
    };
    for (const row &c : cases) {
        log_capture log;
        geneviz_fail_alloc_at = c.failing;
        source_ctx ctx;
        geneviz_handler(msg_load, &ctx);
        EXPECT_EQ(ctx.load_error, 1) << c.failing;
        EXPECT_TRUE(log.contains(c.line)) << c.failing;
        EXPECT_FALSE(geneviz_ready);
        // Nothing the engine might still send touches the missing blocks.
        block.pen_request = 1;
        render();
        send(msg_tick);
        send(msg_overlay);
    }
    // The switch outlives the test, so it is turned off again for later loads.
    geneviz_fail_alloc_at = 0;
}
