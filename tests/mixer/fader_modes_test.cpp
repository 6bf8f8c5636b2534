/*
 * Runs the fader modes by calling a mode's handler directly on frames of eight pixels. A mode
 * fetches its inputs through the two function pointers the fixture stores in the frame pool, so
 * the call counters show which input a value needed. Cross leaves its blend in the left input, so
 * the frames are filled again before each pair of values. The remaining tests cover the mode table
 * and its lookups, the default texts and the accepted frame sizes.
 */
#include "mixer/faders/fader_modes.h"

#include "mixer/mixer.h"
#include "support/frame_size.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Two 4 x 2 input frames behind hooks that count their calls.
struct fader_inputs {
    std::vector<uint32_t> left = std::vector<uint32_t>(8), right = std::vector<uint32_t>(8);
    int left_calls = 0, right_calls = 0;
};
fader_inputs *inputs;

void *left_hook()
{
    inputs->left_calls++;
    return inputs->left.data();
}

void *right_hook()
{
    inputs->right_calls++;
    return inputs->right.data();
}

class fader_modes_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The hooks take no argument, so they reach this test's frames through the global pointer,
        // which has to be set before a mode runs.
        inputs = &in;
        frame_pool[50] = reinterpret_cast<void *>(left_hook);
        frame_pool[51] = reinterpret_cast<void *>(right_hook);
    }

    void TearDown() override
    {
        frame_pool[50] = frame_pool[51] = nullptr;
        inputs = nullptr;
    }

    void fill(uint8_t l, uint8_t r)
    {
        // The factor copies one value into all four bytes, such as 7 into 0x07070707.
        std::fill(in.left.begin(), in.left.end(), 0x01010101u * l);
        std::fill(in.right.begin(), in.right.end(), 0x01010101u * r);
    }

    void render(const char *mode, int32_t value)
    {
        fader_ctx ctx;
        ctx.value = value;
        ctx.kind = 1;
        const fader_mode *m = fader_mode_find(mode);
        ASSERT_NE(m, nullptr) << mode;
        m->handler(fader_msg_render, &ctx);
    }

    frame_size_guard size{4, 2};
    fader_inputs in;
};

struct byte_case {
    uint8_t left, right;
    int32_t value;
    uint8_t expected;
};

TEST_F(fader_modes_test, cross_blends_every_byte_towards_the_right_input)
{
    // The figures follow L + ((R - L) * v >> 8) with the shift rounding down: 200 to 100 at 1
    // gives -100 >> 8 = -1 and so 199. 255 to 0 at 254 gives -64770 >> 8 = -254, which leaves 1.
    const byte_case cases[] = {
        {200, 100, 1, 199},     // v = 1: down by one where R < L
        {100, 200, 1, 100},     // and not at all where R >= L
        {100, 100, 1, 100},
        {0, 255, 254, 253},
        {255, 0, 254, 1},
        {0, 255, 128, 127},
        {10, 30, 64, 15},
    };
    for (const byte_case &c : cases) {
        fill(c.left, c.right);
        render("cross", c.value);
        for (uint32_t px : in.left)
            EXPECT_EQ(px, 0x01010101u * c.expected) << int(c.left) << "->" << int(c.right) << " at " << c.value;
        EXPECT_EQ(in.right[0], 0x01010101u * c.right) << "the right input is only read";
    }
}

TEST_F(fader_modes_test, cross_blends_the_fourth_byte_and_each_byte_on_its_own)
{
    // At 254 a byte falling from 255 ends at 1 and one rising from 0 at 253, hence 01 and FD
    // alternate.
    in.left.assign(8, 0xFF00FF00u);
    in.right.assign(8, 0x00FF00FFu);
    render("cross", 254);
    for (uint32_t px : in.left)
        EXPECT_EQ(px, 0x01FD01FDu);
}

TEST_F(fader_modes_test, end_values_call_one_hook_and_leave_its_frame)
{
    fill(7, 9);
    render("cross", 0);
    EXPECT_EQ(in.left_calls, 1);
    EXPECT_EQ(in.right_calls, 0);
    render("cross", 255);
    EXPECT_EQ(in.left_calls, 1);
    EXPECT_EQ(in.right_calls, 1);
    EXPECT_EQ(in.left[0], 0x07070707u);
    // The counters are not reset between the renders, so a value between the ends adds one to both
    // totals.
    render("cross", 100);
    EXPECT_EQ(in.left_calls, 2);
    EXPECT_EQ(in.right_calls, 2);
}

TEST_F(fader_modes_test, table_holds_27_modes_by_name_and_key)
{
    const fader_mode *table = fader_modes_builtin();
    int n = 0;
    while (table[n].handler)
        n++;
    EXPECT_EQ(n, fader_mode_count);
    EXPECT_STREQ(table[n].name, "");
    EXPECT_EQ(fader_mode_find("cross"), &table[0]);
    EXPECT_EQ(fader_mode_find("alfa"), &table[26]);
    EXPECT_EQ(fader_mode_find("Cross"), nullptr);
    EXPECT_EQ(fader_mode_find_key('1'), &table[0]);
    EXPECT_EQ(fader_mode_find_key('G'), &table[17]);
    EXPECT_STREQ(fader_mode_find_key('A')->name, "alfa");
    EXPECT_EQ(fader_mode_find_key('g'), nullptr);
}

TEST_F(fader_modes_test, selecting_a_mode_writes_its_default_text)
{
    const char *luma[] = {"lumakey", "lumashade", "lumacut", "lumacutinv", "keyindark", "keyinlite"};
    for (const fader_mode *m = fader_modes_builtin(); m->handler; m++) {
        fader_ctx ctx;
        // The old text shows that each mode writes on selection, even if only an empty string.
        strcpy(ctx.param, "old");
        m->handler(fader_msg_selected, &ctx);
        bool keyed = std::find(std::begin(luma), std::end(luma), std::string(m->name)) != std::end(luma);
        EXPECT_STREQ(ctx.param, keyed ? "luma" : "") << m->name;
        strcpy(ctx.param, "kept");
        m->handler(fader_msg_deselected, &ctx);
        EXPECT_STREQ(ctx.param, "kept");
    }
    EXPECT_EQ(in.left_calls + in.right_calls, 0);
}

TEST(fader_frame_size, kernels_need_pairs_and_eight_pixel_counts)
{
    EXPECT_TRUE(fader_frame_size_ok(1920, 1080));
    EXPECT_TRUE(fader_frame_size_ok(8, 4));
    EXPECT_TRUE(fader_frame_size_ok(4, 2));
    // 56 pixels would divide by eight, but the width of 7 is odd; 6 x 1 has an even width and only
    // six pixels.
    EXPECT_FALSE(fader_frame_size_ok(7, 8));
    EXPECT_FALSE(fader_frame_size_ok(6, 1));
    EXPECT_FALSE(fader_frame_size_ok(0, 8));
}

}  // namespace
