// The banner: its list and texts, the typing rule, the centred position,
// the lines and keys, and channels typing one text at once.
#include "channel_fixture.h"

#include "core/engine_clock.h"
#include "gfxlib/gfx_blit.h"
#include "gfxlib/gfx_ttf.h"
#include "sources/picture/banner.h"
#include "support/test_fixtures.h"

#include <fstream>
#include <iterator>
#include <memory>

namespace {

// Tests the banner source from its list file to the drawn frame. The fixture gathers text files in
// members, and load() adds the font read here, packs them together and sends msg_load, after which
// the global table banner_texts holds the accepted lines. Parameter lines and keys then choose
// texts for two layers and start them, and renders are compared with a frame drawn directly or
// with the block's fields. Time comes from the global engine_time, which the tests set by hand. On
// a machine without the font file the bytes are empty.
std::vector<uint8_t> font_bytes()
{
    std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Holds the run directory, the pack and the log for one test. Texts must be added before load(),
// as the pack is built there from the members gathered so far.
class banner_test : public channel_fixture {
protected:
    void SetUp() override
    {
        // The frame size is set ahead of the base class's set-up, so that the set-up already finds
        // it.
        width = 160;
        height = 60;
        channel_fixture::SetUp();
        gfx_ttf_init();
        engine_time = 0;
        reset(banner_handler);
    }
    void TearDown() override
    {
        source_ctx ctx;
        // The loaded texts are global, so they are freed here before the base class takes its
        // state down; otherwise they would reach into the next test.
        banner_handler(msg_free, &ctx);
        engine_time = 0;
        channel_fixture::TearDown();
    }
    // Views the raw channel block as the banner's parameters, so a write through it is what the
    // handler sees next.
    banner_params &p() { return *reinterpret_cast<banner_params *>(block.data()); }
    // The texts go into a pack with the font, as the production has them.
    void text(const std::string &name, const std::string &t) { members.push_back(text_member(name, t)); }
    // Returns the context so that the caller can check load_error. The font is appended last and
    // the pack replaces an earlier one.
    source_ctx load()
    {
        members.push_back({"fonts\\default.ttf", font_bytes()});
        pack = std::make_unique<pack_fixture>(members);
        source_ctx ctx;
        banner_handler(msg_load, &ctx);
        return ctx;
    }
    // The standard list: "hi" (key H is taken by hide), "wide" and a
    // two-byte "ab".
    void standard()
    {
        text("banner\\hi.txt", "Hi!");
        text("banner\\wide.txt", "WAVE");
        // The length 6 is passed explicitly because the text contains zero bytes, at which a plain
        // C string would end. The first two bytes mark little-endian two-byte text, and two
        // characters follow.
        text("banner\\ab.u16", std::string("\xFF\xFE" "a\0b\0", 6));
        text("banner\\list.txt", "# texts\n"
                                 "q hi.txt font=default.ttf size=12\n"
                                 "w wide.txt name=wide font=default.ttf size=14 spacing=1.0\n"
                                 "u ab.u16 name=ab font=default.ttf size=12 unicode\n");
        ASSERT_FALSE(load().load_error);
        // The tests below refer to the texts by their place in the list: 0 is hi, 1 is wide and 2
        // is ab.
        ASSERT_EQ(banner_text_count, 3);
    }

    run_dir_fixture run;
    std::vector<pack_member> members;
    std::unique_ptr<pack_fixture> pack;
    log_capture log;
};

// Pins the rule elapsed x (length - 1) / time_show + 1, held at the length. In the two-byte row
// 2500 x 9 / 5000 + 1 gives 5 in whole numbers, and the odd byte is dropped to leave 4. The rows
// with large values need the product in 64 bits.
TEST(banner_typing, typed_bytes)
{
    const struct {
        int64_t elapsed;
        int32_t time_show, length;
        bool two_byte;
        int32_t want;
    } rows[] = {
        {0, 0, 10, false, 10},              // time_show 0: the whole text at once
        {0, 5000, 1, false, 1},             // one character, complete from the first frame
        {0, 5000, 11, false, 1},
        {2500, 5000, 11, false, 6},         // 2500 x 10 / 5000 + 1
        {4999, 5000, 11, false, 10},
        {5000, 5000, 11, false, 11},
        {3000000000LL, 9999999, 3000, false, 3000},     // past 32 bits
        {9999998, 9999999, 2000000, false, 1999999},    // elapsed x (length - 1) past 32 bits
        {2500, 5000, 10, true, 4},          // 5.5 bytes: whole characters only
        {0, 0, 0, false, 0},
    };
    for (const auto &r : rows)
        EXPECT_EQ(banner_typed_bytes(r.elapsed, r.time_show, r.length, r.two_byte), r.want)
            << r.elapsed << " " << r.time_show << " " << r.length;
}

TEST_F(banner_test, the_list_loads_texts_and_refuses_bad_lines)
{
    text("banner\\hi.txt", "Hi!");
    // One byte cannot hold the two-byte mark, so this file is refused even though it exists.
    text("banner\\short.u16", "\xFF");
    text("banner\\list.txt", "q hi.txt font=default.ttf size=12\n"
                             "m missing.txt\n"
                             "s short.u16 unicode font=default.ttf\n"
                             "l hi.txt name=" + std::string(40, 'n') + "\n"
                             "f hi.txt font=../../etc/passwd\n"
                             "; skipped\n");
    ASSERT_FALSE(load().load_error);
    // Only the first line stays: the others name a missing file, a text that is too short, a name
    // of 40 characters and a font path leading out of the directory, and the last is a comment.
    ASSERT_EQ(banner_text_count, 1);
    const banner_text &t = banner_texts[0];
    EXPECT_EQ(t.key, 'Q');
    EXPECT_EQ(t.name, "banner\\hi.txt");
    EXPECT_EQ(t.length, 3);
    EXPECT_EQ(t.size, 12);
    // The line gives no spacing, so this is the default.
    EXPECT_FLOAT_EQ(t.spacing, 1.1f);
    EXPECT_TRUE(t.pic.pixels);
    EXPECT_TRUE(log.contains("> banner < error loading text file: banner\\missing.txt"));
    EXPECT_TRUE(log.contains_text("shorter than its mark"));
}

TEST_F(banner_test, a_missing_list_is_a_load_error)
{
    EXPECT_TRUE(load().load_error);
    EXPECT_TRUE(log.contains("Banner: error load dat\\banner\\list.txt"));
}

TEST_F(banner_test, the_centred_position_ends_one_row_above_the_bottom)
{
    standard();
    line(banner_handler, "banner,wide");
    // A time of 0 shows the whole text at once, which makes the frame independent of the clock.
    line(banner_handler, "time_show,0");
    line(banner_handler, "show");
    send(banner_handler, msg_render);
    const picture &t = banner_texts[1].pic;
    // The expected frame is drawn on zeros with the same picture. Subtracting one more than the
    // text's height leaves the lowest row empty, which the loop at the end checks by itself.
    std::vector<uint32_t> want((size_t)x_res * y_res, 0);
    gfx_blit8(want.data(), (x_res - t.width) / 2, y_res - t.height - 1, -1, -1, &t, 0, 0, 255);
    EXPECT_TRUE(std::equal(want.begin(), want.end(), static_cast<uint32_t *>(mix_frame)));
    for (int x = 0; x < x_res; x++)
        EXPECT_EQ(pixel(x, y_res - 1), 0u);
}

TEST_F(banner_test, lines_clamp_times_and_name_texts)
{
    standard();
    // A pointer to a member names the field to check, so one loop covers them all. Times are held
    // between 0 and banner_time_max, a position may be negative, and an unknown text name gives
    // -1.
    const struct {
        const char *line;
        int32_t banner_params::*field;
        int32_t want;
    } rows[] = {
        {"time_show,-1", &banner_params::time_show, 0},
        {"time2_show,10000000", &banner_params::time2_show, banner_time_max},
        {"time_cycle,-1", &banner_params::time_cycle, 0},
        {"time2_cycle,10000000", &banner_params::time2_cycle, banner_time_max},
        {"pos_x,-30", &banner_params::pos_x, -30},
        {"banner,nothing", &banner_params::banner, -1},
        {"banner2,ab", &banner_params::banner2, 2},
    };
    for (const auto &r : rows) {
        line(banner_handler, r.line);
        EXPECT_EQ(p().*r.field, r.want) << r.line;
    }
}

TEST_F(banner_test, saving_writes_no_line_for_a_layer_without_text)
{
    standard();
    line(banner_handler, "banner2,wide");
    std::vector<std::string> lines = save(banner_handler);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "banner2,wide");
    // The comma in the prefix matters: without it the second layer's banner2 lines would be
    // counted too.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](auto &l) { return l.rfind("banner,", 0) == 0; }), 0);
    EXPECT_EQ(lines.back(), "show2");
}

TEST_F(banner_test, keys_choose_start_and_hide)
{
    standard();
    // Set beforehand so that the key's effect is visible: choosing a text also stops the layer
    // that was showing.
    p().show = 1;
    key('W');
    send(banner_handler, msg_input);
    EXPECT_EQ(p().banner, 1);
    EXPECT_EQ(p().show, 0);
    // Built by hand because key() is not given the Alt state; with left Alt the letter chooses the
    // second layer's text.
    input = input_event{};
    input.type = input_key_down;
    input.key = 'U';
    input.lalt = input.alt = 1;
    send(banner_handler, msg_input);
    EXPECT_EQ(p().banner2, 2);
    engine_time = 777;
    key('S', true);
    send(banner_handler, msg_input);
    // Ctrl+S starts both layers, as the first one's show and the second one's start time tell.
    EXPECT_EQ(p().show, 1);
    EXPECT_EQ(p().start2, 777);
    key('H');
    send(banner_handler, msg_input);
    EXPECT_EQ(p().show2, 2);
}

TEST_F(banner_test, a_clock_gone_back_restarts_the_layer)
{
    standard();
    line(banner_handler, "banner,wide");
    engine_time = 5000;
    line(banner_handler, "show");
    // The layer started at 5000 and the clock now reads 100, so the elapsed time would be
    // negative; the render takes the present time as a new start.
    engine_time = 100;
    send(banner_handler, msg_render);
    EXPECT_EQ(p().start, 100);
    line(banner_handler, "time_show,0");
    engine_time = 1000000;
    p().start = -2000000000;        // elapsed past 32 bits
    send(banner_handler, msg_render);
    EXPECT_EQ(p().start, 1000000);  // the cycle began again
}

TEST_F(banner_test, channels_typing_one_text_at_once_give_the_frames_of_one_at_a_time)
{
    standard();
    line(banner_handler, "banner,wide");
    line(banner_handler, "banner2,hi");
    line(banner_handler, "show");
    line(banner_handler, "show2");
    engine_time = 3000;
    expect_four_channels_agree(
        banner_handler,
        [](uint8_t *b, int k) {
            banner_params &q = *reinterpret_cast<banner_params *>(b);
            // At time 3000 the channels are 3000, 2100, 1200 and 300 ms into the first text for k
            // from 0 to 3, and 0, 1500, 3000 and 4500 ms into the second, so they type different
            // lengths of the same shared texts.
            q.start = k * 900;
            q.start2 = 3000 - k * 1500;
        },
        2);
}

}    // namespace
