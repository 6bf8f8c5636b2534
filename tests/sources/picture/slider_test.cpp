// The slider: bank and slide lists, the tick's clock and slide choice, the
// three transitions and the lines and swaps that must stay in the tables.
#include "channel_fixture.h"

#include "core/crand.h"
#include "sources/picture/slider.h"
#include "support/picture_fixture.h"
#include "support/test_fixtures.h"

#include <set>

namespace {

// Fixture for tests that drive slider_handler by message. Slide and list files go into the run
// directory first, load() reads them into the global bank and slide tables, then tick() or a
// render works on the one parameter block in `block`.
class slider_test : public channel_fixture {
protected:
    void SetUp() override
    {
        channel_fixture::SetUp();
        reset(slider_handler);
    }
    void TearDown() override
    {
        // msg_deactivate and msg_free go out while the base fixture still stands, so the handler
        // can let go of the block's pictures and of the tables before channel_fixture::TearDown
        // runs.
        source_ctx ctx;
        ctx.params = block.data();
        slider_handler(msg_deactivate, &ctx);
        slider_handler(msg_free, &ctx);
        channel_fixture::TearDown();
    }
    // A typed view straight into the raw block, so a write through p() is what the handler sees at
    // the next message.
    slider_params &p() { return *reinterpret_cast<slider_params *>(block.data()); }

    // A frame-sized slide of one colour (blue, green, red bytes).
    void slide(const std::string &name, uint8_t b, uint8_t g, uint8_t r, int w = 0, int h = 0)
    {
        // Zero stands for the full frame size in that direction, so a test names a size only when
        // it differs from the frame.
        w = w ? w : x_res;
        h = h ? h : y_res;
        std::vector<uint8_t> px;
        for (int i = 0; i < w * h; i++)
            px.insert(px.end(), {b, g, r});
        run.write_data(name, tga_file(2, 24, w, h, px));
    }
    void text(const std::string &name, const std::string &t)
    {
        run.write_data(name, std::vector<uint8_t>(t.begin(), t.end()));
    }
    void load()
    {
        source_ctx ctx;
        slider_handler(msg_load, &ctx);
    }
    void tick(uint8_t step, uint8_t slot = 0)
    {
        source_ctx ctx;
        ctx.slot = slot;
        ctx.step = step;
        ctx.params = block.data();
        slider_handler(msg_tick, &ctx);
    }
    // The mask drops the top byte and leaves blue lowest, so a slide written with blue 3 and the
    // rest 0 reads as 3. 0xDEAD marks a block without a picture; the tests' slide colours never
    // give that value.
    uint32_t first_pixel(const picture &pic) const
    {
        return pic.pixels ? *reinterpret_cast<const uint32_t *>(pic.pixels) & 0xFFFFFF : 0xDEAD;
    }

    run_dir_fixture run;
    log_capture log;
};

// Bank 1 keeps a.tga, logs missing.tga and goes on, then stops at the empty line. Bank 2 names the
// same folder and gets an entry of its own for a.tga, which makes the two slides counted at the
// end.
TEST_F(slider_test, lists_make_banks_and_refuse_what_does_not_fit)
{
    slide("slider\\one\\a.tga", 10, 10, 10);
    slide("slider\\one\\b.tga", 20, 20, 20);
    text("slider\\one\\list.txt", "# comment\r\na.tga\nmissing.tga\n\nb.tga\n");
    text("slider\\list.txt", "1 one 10 5 rand\n"
                             "! one 1 1\n"
                             "; c one 1 1\n"
                             "2 one -50 99999999\n"
                             "3 ../up 10 10\n"
                             "4 " + std::string(140, 'f') + " 10 10\n");
    load();
    const slider_bank &b1 = slider_banks[1];
    // The empty line ends the slide list: b.tga is never read.
    EXPECT_EQ(b1.count, 1);
    EXPECT_TRUE(b1.has_slides);
    EXPECT_TRUE(b1.random);
    EXPECT_EQ(b1.key, '1');
    EXPECT_TRUE(log.contains("!slider! file slider\\one\\missing.tga doesn't exist!"));
    // Times out of range are held to 0..1,000,000.
    EXPECT_EQ(slider_banks[2].show_time, 0);
    EXPECT_EQ(slider_banks[2].fade_time, slider_time_max);
    EXPECT_FALSE(slider_banks[3].has_slides);
    EXPECT_FALSE(slider_banks[4].has_slides);
    EXPECT_EQ(slider_slides.size(), 2u);     // '!' is no bank key, ';' a comment
}

TEST_F(slider_test, a_missing_list_is_logged)
{
    load();
    EXPECT_TRUE(log.contains("!slider! can't open slider\\list.txt file"));
}

// The 130 letters come back as 127 and a second line of 3, so an overlong line is split and
// nothing of it is lost. Blanks and the carriage return around "b c" go, the blank inside stays,
// and the byte 0x0F ends the whole text: no line holds the e.
TEST(slider_lines, cut_at_127_and_end_at_0x0f)
{
    // The literal is split after \x0F because a hex escape takes every hex digit that follows, and
    // e is one.
    std::string data = std::string(130, 'a') + "\n  b c \r\nd\x0F" "e\n";
    std::vector<std::string> lines = slider_lines(data);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].size(), 127u);
    EXPECT_EQ(lines[1], "aaa");
    EXPECT_EQ(lines[2], "b c");
    EXPECT_EQ(lines[3], "d");
}

// Times from 0 up follow the plain remainder. Negative ones get the C remainder plus m - 1: -1
// gives -1 + 44 = 43, -45 gives 0 + 44 = 44 and -46 gives 43 again. A cycle length of 0 answers 0
// instead of dividing.
TEST(slider_wrap_rule, negative_times_wrap_one_short)
{
    const struct {
        int64_t t, m, want;
    } rows[] = {{0, 45, 0}, {44, 45, 44}, {45, 45, 0}, {-1, 45, 43}, {-45, 45, 44}, {-46, 45, 43}, {7, 0, 0}};
    for (const auto &r : rows)
        EXPECT_EQ(slider_wrap(r.t, r.m), r.want) << r.t << " mod " << r.m;
}

class slider_tick_test : public slider_test {
protected:
    // Slide i gets blue i + 1, so a first_pixel of 2 means slide 1. The caller's line must use key
    // 1 and folder b, as the files and the bank choice are fixed to them. Both lists are written
    // before load(), and the bank is chosen after it, when the tables are filled.
    void bank(const char *line, int slides)
    {
        std::string list;
        for (int i = 0; i < slides; i++) {
            std::string name = "s" + std::to_string(i) + ".tga";
            slide("slider\\b\\" + name, (uint8_t)(i + 1), 0, 0);
            list += name + "\n";
        }
        text("slider\\b\\list.txt", list);
        text("slider\\list.txt", line);
        load();
        line_bank();
    }
    void line_bank() { line(slider_handler, "bank,1"); }
};

TEST_F(slider_tick_test, a_negative_time_wraps_to_the_cycle_end_minus_one)
{
    bank("1 b 10 5\n", 3);      // period 15, cycle 45
    // With step 0 the touch speed alone moves the clock, from 0 to -1, which wraps to 43. That is
    // 2 x 15 + 13: slide 2 at phase 13, with slide 0 next in the cycle.
    p().touch_speed = -1;
    tick(0);
    EXPECT_EQ(p().time, 43);
    EXPECT_EQ(p().phase, 13);
    EXPECT_EQ(first_pixel(p().slide_a), 3u);   // slide 2
    EXPECT_EQ(first_pixel(p().slide_b), 1u);   // slide 0 follows
}

// Comparing the pixel pointers proves that slide_a took over the picture already decoded in
// slide_b. Equal colours alone could also come from decoding the file a second time.
TEST_F(slider_tick_test, slides_are_decoded_one_ahead_and_promoted_at_the_change_over)
{
    bank("1 b 2 2\n", 3);
    tick(1);
    EXPECT_EQ(first_pixel(p().slide_a), 1u);
    EXPECT_EQ(first_pixel(p().slide_b), 2u);
    uint8_t *next = p().slide_b.pixels;
    tick(3);                    // time 4: slide 1
    EXPECT_EQ(p().slide_a.pixels, next);
    EXPECT_EQ(first_pixel(p().slide_b), 3u);
}

// With one slide both pictures show the same colour and the slide number never changes, so the
// change-over can be seen by the pointers alone. Show 2 and fade 2 make a cycle of 4, and the
// fourth tick brings the time back to 0.
TEST_F(slider_tick_test, a_one_slide_bank_promotes_at_every_change_over_only)
{
    bank("1 b 2 2\n", 1);
    tick(1);
    uint8_t *a = p().slide_a.pixels, *b = p().slide_b.pixels;
    ASSERT_TRUE(a && b);
    tick(1);
    tick(1);
    EXPECT_EQ(p().slide_a.pixels, a);   // nothing decoded within the period
    EXPECT_EQ(p().slide_b.pixels, b);
    tick(1);                            // time 0 again
    EXPECT_EQ(p().slide_a.pixels, b);
    EXPECT_NE(p().slide_b.pixels, nullptr);
    EXPECT_EQ(first_pixel(p().slide_b), 1u);
}

TEST_F(slider_tick_test, the_shuffle_never_draws_the_last_slide_in_table_order)
{
    // Show 1 and fade 1 make a period of 2, so the 400 ticks pass 200 change-overs, or 40 rounds
    // of the five slides. The fixed seed keeps the draws the same from run to run.
    bank("1 b 1 1 rand\n", 5);
    csrand(7);
    const int32_t last = slider_banks[1].rows.back();
    std::set<int32_t> drawn;
    for (int t = 0; t < 400; t++) {
        // The order column of slot 0 is copied before each tick, and just the entries that changed
        // count as drawn. Otherwise the last slide's own starting entry would land in the set.
        std::vector<int32_t> before;
        for (const slider_slide &s : slider_slides)
            before.push_back(s.order[0]);
        tick(1);
        for (size_t i = 0; i < slider_slides.size(); i++)
            if (slider_slides[i].order[0] != before[i])
                drawn.insert(slider_slides[i].order[0]);
    }
    EXPECT_GE(drawn.size(), 3u);
    EXPECT_EQ(drawn.count(last), 0u);
}

TEST_F(slider_tick_test, a_one_slide_random_bank_does_not_shuffle)
{
    bank("1 b 2 2 rand\n", 1);
    // Ten ticks at a period of 4 pass two change-overs, so a shuffle would have had its chance to
    // run.
    for (int t = 0; t < 10; t++)
        tick(1);
    EXPECT_EQ(slider_slides[0].order[0], 0);
    EXPECT_EQ(first_pixel(p().slide_a), 1u);
}

TEST_F(slider_tick_test, lines_outside_the_tables_change_nothing)
{
    bank("1 b 2 2\n", 3);
    // The tick decodes the pictures first, so the index check below shows that a refused bank line
    // leaves them in place too.
    tick(1);
    line(slider_handler, "bank,40");
    line(slider_handler, "bank,-3");
    EXPECT_EQ(p().bank, 1);
    EXPECT_NE(p().slide_a_index, -1);
    source_ctx ctx;
    ctx.swap_a = 0;
    // Column 5 lies outside the four order columns, so the swap is dropped whole and each row
    // still holds its own number in every column.
    ctx.swap_b = 5;
    slider_handler(msg_swap, &ctx);
    for (size_t i = 0; i < slider_slides.size(); i++)
        for (int c = 0; c < 4; c++)
            EXPECT_EQ(slider_slides[i].order[c], (int32_t)i);
    ctx.swap_b = 2;
    // Columns 0 and 2 start out equal, so one entry is made different to let the swap show: row 0
    // goes from 2 and 0 to 0 and 2.
    slider_slides[0].order[0] = 2;
    slider_handler(msg_swap, &ctx);
    EXPECT_EQ(slider_slides[0].order[2], 2);
    EXPECT_EQ(slider_slides[0].order[0], 0);
}

TEST_F(slider_tick_test, lines_save_and_read_back)
{
    bank("1 b 2 2\n", 2);
    line(slider_handler, "time,3");
    line(slider_handler, "scroll,1");
    EXPECT_EQ(save(slider_handler), (std::vector<std::string>{"bank,1", "time,3", "paused,0", "scroll,1"}));
    line(slider_handler, "bank,<none>");
    EXPECT_EQ(save(slider_handler)[0], "bank,<none>");
}

TEST_F(slider_tick_test, keys_choose_banks_and_transitions)
{
    bank("1 b 2 2\n", 2);
    key('1');
    send(slider_handler, msg_input);
    EXPECT_EQ(p().bank, 1);
    key('5');                   // an empty bank
    send(slider_handler, msg_input);
    EXPECT_EQ(p().bank, 1);
    key(vk_space);
    send(slider_handler, msg_input);
    EXPECT_EQ(p().paused, 1);
    // The event is built afresh by hand because the letter needs the ctrl flags, and nothing of
    // the space key may remain in it.
    input = input_event{};
    input.type = input_key_down;
    input.key = 'L';
    input.ctrl = input.lctrl = 1;
    send(slider_handler, msg_input);
    EXPECT_EQ(slider_banks[1].transition, 2);
    // The bank's fade starts at 2 from the list file, yet a turn downwards lands on 100: the
    // encoder holds to a floor that the list does not apply.
    encoder(0, 1, -5);
    send(slider_handler, msg_input);
    EXPECT_EQ(slider_banks[1].fade_time, 100);
}

// A byte copy of the block holds the same pixel pointers as the original. msg_copy must forget
// them without releasing them, or deactivating the copy would free pictures the original still
// shows.
TEST_F(slider_tick_test, a_copy_forgets_the_pictures_it_shares)
{
    bank("1 b 2 2\n", 2);
    tick(1);
    auto copy = block;
    // After this swap `block` is the copy and `copy` keeps the original, because the messages go
    // to `block`.
    std::swap(copy, block);
    send(slider_handler, msg_copy);
    EXPECT_EQ(p().slide_a_index, -1);
    EXPECT_EQ(p().slide_a.pixels, nullptr);
    tick(1);
    EXPECT_EQ(first_pixel(p().slide_a), 1u);
    send(slider_handler, msg_deactivate);
    std::swap(copy, block);     // the original still owns its own
    EXPECT_EQ(first_pixel(p().slide_a), 1u);
}

// Blends of one pixel, every byte the same.
uint8_t blend(uint8_t a, uint8_t b, int level, uint8_t transition)
{
    // The multiplication puts the byte into all four places of the pixel, so the lowest byte of
    // the result can answer for the blend.
    const uint32_t pa = a * 0x01010101u, pb = b * 0x01010101u;
    uint32_t out = 0;
    slider_blend_row(&out, &pa, &pb, 1, level, transition);
    return (uint8_t)out;
}

// Transition 0 is a straight fade. Transition 1 adds: up to level 127 slide a stays whole and b
// joins with level / 128, from 128 on b is whole and a fades with 255 - level. So 100 + (200 * 127
// >> 7) is 298 and is held at 255.
TEST(slider_blend, transitions_per_byte)
{
    const struct {
        uint8_t a, b;
        int level;
        uint8_t transition, want;
    } rows[] = {
        {10, 200, 128, 0, 105},     // 10 + 190 * 128 / 256
        {200, 10, 1, 0, 199},       // a fall rounds down
        {200, 10, 0, 0, 200},
        {100, 100, 127, 1, 199},    // 100 + (100 * 127 >> 7)
        {100, 100, 128, 1, 199},    // 100 + (100 * 127 >> 7), from b's side
        {100, 200, 127, 1, 255},
        {40, 200, 128, 1, 239},     // 200 + (40 * 127 >> 7)
        {0, 255, 254, 1, 255},
        {77, 99, 10, 3, 77},        // no such transition: a alone
    };
    for (const auto &r : rows)
        EXPECT_EQ(blend(r.a, r.b, r.level, r.transition), r.want)
            << (int)r.a << " " << (int)r.b << " level " << r.level << " transition " << (int)r.transition;
}

// The weight takes the level and the sum of b's three colour bytes, 765 for white. Halfway
// through, white has 254 of 256 while black still has 0; at level 255 black has reached 253.
TEST(slider_blend, the_luma_wipe_shows_bright_parts_first)
{
    EXPECT_EQ(slider_luma_weight(0, 765), 0u);
    EXPECT_EQ(slider_luma_weight(128, 0), 0u);
    EXPECT_EQ(slider_luma_weight(128, 765), 254u);
    EXPECT_EQ(slider_luma_weight(255, 0), 253u);
    const uint32_t a[2] = {0x00000000, 0x00000000};
    const uint32_t b[2] = {0x00FFFFFF, 0x00101010};
    uint32_t out[2];
    slider_blend_row(out, a, b, 2, 128, 2);
    EXPECT_EQ(out[0], 0x00FDFDFDu);     // 255 * 254 / 256
    EXPECT_EQ(out[1], 0u);
}

class slider_paint_test : public slider_test {
protected:
    // Two slides of a x b pixels, the block showing them at `phase`.
    void setup(uint8_t transition, int32_t phase, int aw, int ah, int bw, int bh)
    {
        slider_banks[1].transition = transition;
        p().bank = 1;
        p().show_time = 10;
        p().fade_time = 10;
        p().phase = phase;
        gfx_picture_alloc32(&p().slide_a, aw, ah);
        gfx_picture_alloc32(&p().slide_b, bw, bh);
        std::fill_n(reinterpret_cast<uint32_t *>(p().slide_a.pixels), aw * ah, 0x00102030u);
        std::fill_n(reinterpret_cast<uint32_t *>(p().slide_b.pixels), bw * bh, 0x00F0E0D0u);
        // An index other than -1 marks the picture as present, and the two differ as they would
        // for neighbouring slides.
        p().slide_a_index = 0;
        p().slide_b_index = 1;
    }
};

TEST_F(slider_paint_test, the_show_part_copies_slide_a_and_keeps_the_rest)
{
    // Phase 3 lies in the show part. The slide is half a frame wide, so the last column is outside
    // it and must keep the grey filled in beforehand.
    setup(0, 3, x_res / 2, y_res, x_res, y_res);
    fill(mix_frame, 0x00777777);
    send(slider_handler, msg_render);
    EXPECT_EQ(pixel(0, 0), 0x00102030u);
    EXPECT_EQ(pixel(x_res - 1, y_res - 1), 0x00777777u);
}

TEST_F(slider_paint_test, the_cross_fade_reads_each_slide_only_inside_itself)
{
    // Slide b is narrower and shorter than the frame: black stands in.
    setup(0, 15, x_res, y_res, x_res / 2, y_res / 2);
    send(slider_handler, msg_render);
    // Phase 15 is 5 steps into a fade of 10, which gives 1275 / 10 = 127. The expected pixels come
    // from slider_blend_row itself, so this test is about which pixels are read and not about the
    // blend's arithmetic.
    const int level = 5 * 255 / 10;
    auto fade = [&](uint32_t a, uint32_t b) {
        uint32_t out;
        slider_blend_row(&out, &a, &b, 1, level, 0);
        return out;
    };
    EXPECT_EQ(pixel(0, 0), fade(0x00102030, 0x00F0E0D0));
    EXPECT_EQ(pixel(x_res - 1, y_res - 1), fade(0x00102030, 0));
}

TEST_F(slider_paint_test, a_tall_slide_is_centred_or_scrolled)
{
    setup(0, 0, x_res, y_res + 10, x_res, y_res);
    uint32_t *a = reinterpret_cast<uint32_t *>(p().slide_a.pixels);
    // Every row holds its own number, so the top left pixel of the frame tells which row of the
    // slide was put there.
    for (int y = 0; y < y_res + 10; y++)
        std::fill_n(a + y * x_res, x_res, (uint32_t)y);
    send(slider_handler, msg_render);
    // Ten rows too many, centred, leave 5 above the frame. Scrolling spreads the same ten rows
    // over the period of 20, so phase 9 gives 90 / 20 = 4.
    EXPECT_EQ(pixel(0, 0), 5u);
    p().scroll = 1;
    p().phase = 9;              // 10 x 9 / 20
    send(slider_handler, msg_render);
    EXPECT_EQ(pixel(0, 0), 4u);
}

TEST_F(slider_paint_test, no_bank_clears_and_missing_slides_draw_nothing)
{
    fill(mix_frame, 0x00777777);
    send(slider_handler, msg_render);
    EXPECT_EQ(pixel(3, 2), 0u);
    // A chosen bank without decoded pictures is not the same as no bank: the render leaves the
    // frame as it found it instead of clearing it.
    p().bank = 1;
    fill(mix_frame, 0x00777777);
    send(slider_handler, msg_render);
    EXPECT_EQ(pixel(3, 2), 0x00777777u);
}

}    // namespace
