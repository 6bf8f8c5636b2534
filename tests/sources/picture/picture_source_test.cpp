// What every picture source shares: the answer to every message, the
// parameter-line grammar and the collection of cache pictures.
#include "picture_source_fixture.h"

#include "gfxlib/gfx_cache.h"
#include "gfxlib/gfx_picture.h"
#include "sources/picture/picture_source.h"
#include "sources/picture/picture_source_pictures.h"

#include <cfloat>
#include <cmath>
#include <set>

namespace {
// `size` is the default_size the source must report, and `handled` holds the codes that may change
// something. A code missing from `handled` must leave block, frame and history alone.
struct source_row {
    const char *name;
    source_handler handler;
    int32_t size;
    std::set<int> handled;
};
const source_row rows[] = {
    {"black", black_handler, 1040, {1, 3, 4, 5, 6}},
    {"render", render_handler, 12, {1, 3, 4, 5, 6, 7}},
    {"source", srcslot_handler, 4, {1, 3, 4, 5, 6}},
};
}

using picture_source_test = picture_source_fixture;

TEST_F(picture_source_test, every_code_is_answered_with_the_default_block)
{
    for (const source_row &row : rows) {
        // Keeps the address reported for code 0, which every later code of the same source must
        // report again.
        void *first = nullptr;
        // The loop runs three codes past the last message, so unknown codes must report the
        // default block too.
        for (int code = 0; code < source_msg_count + 3; code++) {
            source_ctx ctx = send(row.handler, (uint8_t)code);
            EXPECT_EQ(ctx.default_size, row.size) << row.name << " code " << code;
            ASSERT_NE(ctx.default_block, nullptr) << row.name;
            if (!first)
                first = ctx.default_block;
            EXPECT_EQ(ctx.default_block, first) << row.name << " code " << code;
        }
    }
    render_history.use_count = 0;
}

TEST_F(picture_source_test, codes_a_source_does_not_handle_change_nothing)
{
    for (const source_row &row : rows) {
        for (int code = 0; code < source_msg_count + 3; code++) {
            if (row.handled.count(code))
                continue;
            // Block and frame are refilled for each code, so a change shows up under the code that
            // made it.
            block.fill(0x5A);
            fill(mix_frame, 0x00ABCDEFu);
            render_history_record history = render_history;
            source_ctx ctx = send(row.handler, (uint8_t)code);
            for (uint8_t b : block)
                ASSERT_EQ(b, 0x5A) << row.name << " code " << code;
            // This is the last pixel of the 8 x 4 frame. `send` passes a null frame, so a render
            // would draw into mix_frame.
            EXPECT_EQ(pixel(7, 3), 0x00ABCDEFu) << row.name << " code " << code;
            EXPECT_EQ(render_history.use_count, history.use_count) << row.name << " code " << code;
            EXPECT_EQ(ctx.want_deactivate + ctx.want_overcontrol, 0);
        }
    }
}

TEST_F(picture_source_test, line_names_are_trimmed_and_lower_cased)
{
    reset(black_handler);
    line(black_handler, "  RED_Level ,  200  ");
    // Read before the second line, which writes 200 to the same field and would hide a first line
    // that was not understood.
    int32_t shouted = reinterpret_cast<int32_t *>(block.data())[0];
    line(black_handler, "red_level,200");
    EXPECT_EQ(shouted, 200);
    EXPECT_EQ(reinterpret_cast<int32_t *>(block.data())[0], 200);
    line(black_handler, "red_level,100,7");        // the value ends at the next comma
    EXPECT_EQ(reinterpret_cast<int32_t *>(block.data())[0], 100);
}

TEST_F(picture_source_test, keys_with_ctrl_and_other_events_are_no_commands)
{
    source_ctx ctx;
    ctx.input = &input;
    key('Q');
    EXPECT_EQ(picture_source_key(&ctx), 'Q');
    key('Q', true);
    EXPECT_EQ(picture_source_key(&ctx), 0);
    // The key is still Q and ctrl is cleared next, so the event type alone makes the answer 0.
    input.type = 1;
    input.ctrl = 0;
    EXPECT_EQ(picture_source_key(&ctx), 0);
    ctx.input = nullptr;
    EXPECT_EQ(picture_source_key(&ctx), 0);
}

TEST_F(picture_source_test, encoders_belong_to_the_channel_bank)
{
    source_ctx ctx;
    ctx.input = &input;
    int32_t step = 0;
    // Sets entry 2 * 8 + 1 = 17. Encoder 0 of slot 2 is entry 16 and encoder 1 of slot 1 is entry
    // 9, both unchanged, so those calls return false.
    encoder(2, 1, -3);
    ctx.slot = 2;
    EXPECT_TRUE(picture_source_encoder(&ctx, 1, step));
    EXPECT_EQ(step, -3);
    EXPECT_FALSE(picture_source_encoder(&ctx, 0, step));
    ctx.slot = 1;
    EXPECT_FALSE(picture_source_encoder(&ctx, 1, step));
    ctx.slot = 4;    // the tool slot has no bank
    EXPECT_FALSE(picture_source_encoder(&ctx, 1, step));
}

TEST_F(picture_source_test, collection_takes_other_owners_32_bit_pictures_in_cache_order)
{
    gfx_cache_clear();
    picture mine{}, grey{}, theirs{}, browser{};
    gfx_picture_alloc32(&mine, 4, 4);
    gfx_picture_alloc8(&grey, 4, 4);
    gfx_picture_alloc32(&theirs, 4, 4);
    gfx_picture_alloc32(&browser, 2, 2);
    gfx_cache_add(&mine, "mine", "rotozoom");
    gfx_cache_add(&grey, "grey", "picblur");
    gfx_cache_add(&theirs, "theirs", "picblur");
    collected_pictures table;
    table.limit = 16;
    // mine is left out by its owner name and grey by its 8 bits, which leaves theirs.
    EXPECT_EQ(picture_source_collect(table, "rotozoom"), 1);
    ASSERT_EQ(table.count(), 1);
    EXPECT_EQ(table.pictures[0], &theirs);
    // A later picture comes at the end; earlier indexes keep their meaning.
    gfx_cache_add(&browser, "new", "browser");
    source_ctx ctx;
    ctx.picture = &browser;
    EXPECT_TRUE(picture_source_add_picture(table, &ctx));
    EXPECT_EQ(table.pictures[0], &theirs);
    EXPECT_EQ(table.pictures[1], &browser);
    // Adding a picture to the table does not mark it as taken.
    EXPECT_EQ(ctx.picture_taken, 0);
    // The table's bound holds.
    collected_pictures small;
    small.limit = 1;
    // A null owner excludes nobody, so mine, first in the cache, fills the only place.
    EXPECT_EQ(picture_source_collect(small, nullptr), 1);
    EXPECT_EQ(small.pictures[0], &mine);
    // The cache points at these local pictures, so it is emptied before they are released.
    gfx_cache_clear();
    for (picture *p : {&mine, &grey, &theirs, &browser})
        gfx_picture_release(p);
}

TEST(picture_source_float, reads_plain_decimals_up_to_the_first_misfit)
{
    // Reading stops at the first character that does not fit: 7e drops its unfinished exponent and
    // 0x10 ends after the 0. Text with no number at its start gives 0, inf and nan included.
    // Values too large for a float, 1e300 among them, become FLT_MAX with the sign kept.
    struct {
        const char *value;
        float expected;
    } cases[] = {
        {"1.5", 1.5f},     {"-2.25e1", -22.5f}, {"  +3", 3.0f},     {"7e", 7.0f},      {"1e+2", 100.0f},
        {".5", 0.5f},      {"2.", 2.0f},        {"3.5xyz", 3.5f},   {"12,5", 12.0f},   {"", 0.0f},
        {"abc", 0.0f},     {"-", 0.0f},         {"e5", 0.0f},       {"inf", 0.0f},     {"nan", 0.0f},
        {"0x10", 0.0f},    {"1e999", FLT_MAX},  {"-1e999", -FLT_MAX}, {"1e300", FLT_MAX}, {"1e-999", 0.0f},
    };
    for (const auto &c : cases)
        EXPECT_EQ(picture_source_float(c.value), c.expected) << '"' << c.value << '"';
}

TEST(picture_source_wave, swings_around_half_the_peak_to_peak)
{
    // The result is h + (int)(h * sin(2 pi * t' / period)), with h = peak_to_peak / 2 and t' = (t
    // - item * delay) % period. For t = 750 and h = 100 that is 100 - 100 = 0. In the last case
    // the product needs 64 bits: t' is -604, the sine about 0.608 and the result 100 + 60 = 160.
    struct {
        int64_t t;
        int32_t period, peak_to_peak, item, delay, expected;
    } cases[] = {
        {0, 1000, 200, 0, 0, 100},        // sin 0
        {1000, 1000, 200, 0, 0, 100},     // a whole period
        {500, 1000, 200, 0, 0, 100},      // sin of half a turn, a hair above 0
        {750, 1000, 200, 0, 0, 0},        // three quarters: the trough
        {-250, 1000, 200, 0, 0, 0},       // the remainder keeps the sign of t
        {1000, 1000, 200, 1, 250, 0},     // one item of delay 250: t' = 750
        {123, 0, 200, 0, 0, 100},         // no period: held at h
        {750, 1000, 201, 0, 0, 0},        // h is the truncated half
        {0, 1000, 201, 0, 0, 100},
        {5, 1000, 200, INT32_MAX, INT32_MAX, 100 + (int32_t)(100 * std::sin(6.283185306 * (double)(float)((5 - (int64_t)INT32_MAX * INT32_MAX) % 1000) / 1000))},
    };
    for (const auto &c : cases)
        EXPECT_EQ(picture_source_wave(c.t, c.period, c.peak_to_peak, c.item, c.delay), c.expected)
            << "t " << c.t << " period " << c.period << " item " << c.item;
}
