// The genetron source: tiles and squares read from two pictures' bytes.
#include "walk_fixture.h"

#include "core/crand.h"
#include "sources/picture/genetron_paint.h"
#include "support/teams.h"

#include <algorithm>

#include <cstring>

namespace {

class genetron_test : public walk_test {
protected:
    static uint32_t uniform(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3 = 0)
    {
        return (uint32_t)b3 << 24 | (uint32_t)b2 << 16 | (uint32_t)b1 << 8 | b0;
    }
    // Both pictures uniform, collected and chosen.
    void pictures_of(uint32_t first, uint32_t second)
    {
        gfx_cache_clear();
        add_picture(64, 48, [first](int, int) { return first; }, "first");
        add_picture(64, 48, [second](int, int) { return second; }, "second");
        collect(genetron_handler, "genetron");
        reset(genetron_handler);
        line(genetron_handler, "pic2,second");
    }
    genetron_params &p() { return rec<genetron_params>(); }
    int count(uint32_t colour) const
    {
        int n = 0;
        for (int i = 0; i < x_res * y_res; i++)
            n += (frame_pixels()[i] & 0xFFFFFF) == colour;
        return n;
    }
};

}  // namespace

// Bytes (192, 176, 0) displace every cell by whole frames (dx = 45,120,
// dy = 48), so with no turn and scale 256 each tile lands on its own cell
// of 5 x 8 pixels: with sizes of 4 / 512 and 16 / 512 of the byte sums a
// tile is 3 x 4 pixels, and the rest of its cell keeps the background.
TEST_F(genetron_test, zero_angles_leave_tiles_at_their_displaced_places)
{
    pictures_of(uniform(192, 176, 0), uniform(0, 0, 0));
    line(genetron_handler, "size_x,4");
    line(genetron_handler, "size_y,16");
    render(genetron_handler, 4321);
    for (int y = 0; y < y_res; y++)
        for (int x = 0; x < x_res; x++)
            ASSERT_EQ(frame_pixels()[y * x_res + x], x % 5 <= 2 && y % 8 <= 3 ? 0x00B0C0u : 0u) << x << "," << y;
}

TEST_F(genetron_test, scale_0_centres_every_tile)
{
    pictures_of(uniform(192, 176, 0), uniform(0, 0, 0));
    line(genetron_handler, "scale,0");
    render(genetron_handler, 0);
    EXPECT_EQ(count(0x00B0C0), 24 * 8);     // (32, 24) to (55, 31)
    EXPECT_EQ(frame_pixels()[24 * 64 + 32], 0x00B0C0u);
    EXPECT_EQ(frame_pixels()[31 * 64 + 55], 0x00B0C0u);
}

// One cell, no tile (dark bytes give no size): the squares alone. A grey
// of 128 gives (384 x row_len) / 768 squares of (384 x 8) / 768 = 4
// pixels, stepping 4 to the right along row 0 from x = 4.
TEST_F(genetron_test, squares_are_counted_from_the_second_pictures_bytes)
{
    struct square_case {
        int32_t row_len, squares;
    } const cases[] = {{1, 0}, {2, 1}, {10, 5}, {30, 15}};
    for (const square_case &c : cases) {
        pictures_of(uniform(0, 0, 0), uniform(128, 128, 128, 255));
        line(genetron_handler, "len_x,1");
        line(genetron_handler, "len_y,1");
        line(genetron_handler, "row_wid,8");
        line(genetron_handler, "alfa,255");
        p().row_len = c.row_len;
        render(genetron_handler, 0);
        EXPECT_EQ(count(0x808080), 16 * c.squares) << c.row_len;
        for (int k = 0; k < c.squares; k++)
            EXPECT_EQ(frame_pixels()[4 + 4 * k] & 0xFFFFFF, 0x808080u) << c.row_len << " " << k;
    }
}

// Type 2 pushes its particles by the first picture's bytes on every
// paint; with 12 x 6 cells only the first 72 move.
TEST_F(genetron_test, type_2_particles_move)
{
    pictures_of(uniform(200, 90, 40), uniform(10, 20, 30));
    line(genetron_handler, "type,2");
    genetron_params before = p();
    render(genetron_handler, 0);
    for (int k = 0; k < 72; k++)
        EXPECT_NE(std::memcmp(before.particle[k], p().particle[k], 8), 0) << k;
    EXPECT_EQ(std::memcmp(before.particle[72], p().particle[72], 8 * (2048 - 72)), 0);
    for (int k = 0; k < 72; k++) {
        EXPECT_GE(p().particle[k][0], 0.0f);
        EXPECT_LT(p().particle[k][0], 64.0f);
    }
}

// The second picture belongs to the cache (or to another channel): no
// paint writes into it, its fourth bytes included.
TEST_F(genetron_test, the_cache_picture_is_unchanged_by_every_type)
{
    gfx_cache_clear();
    add_picture(64, 48, pattern, "first");
    const picture &second = add_picture(64, 48, [](int x, int y) { return (uint32_t)(x * 37 + y * 11) * 0x01030507u; },
                                        "second");
    collect(genetron_handler, "genetron");
    reset(genetron_handler);
    line(genetron_handler, "pic2,second");
    const std::vector<uint8_t> copy(second.pixels, second.pixels + 64 * 48 * 4);
    for (int type : {0, 1, 2}) {
        p().type = type;
        p().rot_ang1 = 100, p().rot_ang2 = -60, p().rot_ang3 = 30;
        render(genetron_handler, 1000 * type);
        EXPECT_EQ(std::memcmp(copy.data(), second.pixels, copy.size()), 0) << type;
        EXPECT_NE(count(0), x_res * y_res) << type;
    }
}

// The tiles and squares are drawn once the walk is done, a band of rows
// per thread: any team draws the frame one thread draws, every type, the
// squares blended at half level over the tiles (type 2's particles from
// the same start).
TEST_F(genetron_test, every_type_draws_the_same_on_any_team)
{
    gfx_cache_clear();
    add_picture(64, 48, pattern, "first");
    add_picture(64, 48, [](int x, int y) { return (uint32_t)(x * 37 + y * 11) * 0x01030507u; }, "second");
    collect(genetron_handler, "genetron");
    for (int type : {0, 1, 2}) {
        const auto frames = frames_of_one_and_four([&] {
            csrand(5);  // the particles' start
            reset(genetron_handler);
            line(genetron_handler, "pic2,second");
            p().type = type;
            p().rot_ang1 = 100, p().rot_ang2 = -60, p().rot_ang3 = 30;
            render(genetron_handler, 777);
            return std::vector<uint32_t>(frame_pixels(), frame_pixels() + x_res * y_res);
        });
        EXPECT_EQ(frames[0] == frames[1], true) << "type " << type;
        EXPECT_NE(std::count(frames[0].begin(), frames[0].end(), frames[0][0]), x_res * y_res) << "type " << type;
    }
}

// Only pictures of the frame's size are collected.
TEST_F(genetron_test, pictures_of_another_size_are_not_collected)
{
    pictures_of(uniform(1, 2, 3), uniform(4, 5, 6));
    add_picture(32, 48, pattern, "narrow");
    collect(genetron_handler, "genetron");
    line(genetron_handler, "pic1,narrow");
    EXPECT_TRUE(log.contains_text("genetron: image narrow not found"));
    EXPECT_EQ(p().pic1, 0);
}

TEST_F(genetron_test, ticks_scroll_and_wrap)
{
    pictures_of(uniform(1, 2, 3), uniform(4, 5, 6));
    line(genetron_handler, "cross_x,1024");
    line(genetron_handler, "cross_y,-512");
    EXPECT_EQ(p().cross_x, 512);
    source_ctx ctx;
    ctx.params = block.data();
    ctx.step = 2;
    genetron_handler(msg_tick, &ctx);
    EXPECT_EQ(p().pos_x, 1.0f);
    EXPECT_EQ(p().pos_y, 47.0f);     // -1 wraps to 47
    line(genetron_handler, "pos_x,5000");
    EXPECT_EQ(p().pos_x, 63.0f);
}

TEST_F(genetron_test, keys_lines_and_saves)
{
    pictures_of(uniform(1, 2, 3), uniform(4, 5, 6));
    key('3');
    send(genetron_handler, msg_input);
    EXPECT_EQ(p().type, 2);
    line(genetron_handler, "type,7");
    EXPECT_EQ(p().type, 2);
    key('Z');
    send(genetron_handler, msg_input);
    EXPECT_EQ(p().pic1, -1);
    EXPECT_EQ(p().pic2, -1);
    p().pos_x = 12.75f;
    const std::vector<std::string> lines = save(genetron_handler);
    ASSERT_EQ(lines.size(), 34u);
    EXPECT_EQ(lines[0], "pic1,-1");
    EXPECT_EQ(lines[2], "keep_bg,1");
    EXPECT_EQ(lines[21], "pos_x,12");
    EXPECT_EQ(lines[33], "col_b,0");
}

// Four channels at once draw what each draws alone: every channel keeps
// its own particles and frames.
TEST_F(genetron_test, four_channels_at_once_draw_what_each_draws_alone)
{
    gfx_cache_clear();
    add_picture(64, 48, pattern, "first");
    add_picture(64, 48, [](int x, int y) { return (uint32_t)(x * 37 + y * 11) * 0x01030507u; }, "second");
    collect(genetron_handler, "genetron");
    std::vector<std::vector<uint8_t>> blocks;
    for (int k = 0; k < 4; k++) {
        reset(genetron_handler);
        p().type = k % 3;
        p().keep_bg = 0;
        p().pic2 = 1;
        p().rot_ang1 = 40 * k;
        blocks.emplace_back(block.begin(), block.end());
    }
    std::vector<std::vector<uint8_t>> alone_blocks = blocks;
    engine_time = 777;
    const auto together = render_channels(genetron_handler, blocks, true);
    const auto alone = render_channels(genetron_handler, alone_blocks, false);
    EXPECT_EQ(together, alone);
    EXPECT_EQ(blocks, alone_blocks);
}

// With keep_bg on, a render starts from the slot's kept frame, unless
// clear_bg fills the frame first: then the kept frame is not read at all.
TEST_F(genetron_test, the_kept_frame_shows_under_the_tiles_unless_the_frame_is_cleared)
{
    pictures_of(uniform(192, 176, 0), uniform(0, 0, 0));
    line(genetron_handler, "size_x,4");
    line(genetron_handler, "size_y,16");
    auto *kept = static_cast<uint32_t *>(slot_work_a[0]);
    ASSERT_NE(kept, nullptr);
    const size_t n = (size_t)x_res * y_res;
    for (bool clear : {true, false}) {
        p().keep_bg = 1, p().clear_bg = clear;
        std::fill(kept, kept + n, sentinel);
        std::fill(frame_pixels(), frame_pixels() + n, 0x00777777u);
        render(genetron_handler, 4321);
        for (int y = 0; y < y_res; y++)
            for (int x = 0; x < x_res; x++) {
                const bool tile = x % 5 <= 2 && y % 8 <= 3;
                ASSERT_EQ(frame_pixels()[y * x_res + x], tile ? 0x00B0C0u : clear ? 0u : sentinel)
                    << "clear_bg " << clear << " at " << x << "," << y;
            }
        EXPECT_TRUE(std::equal(kept, kept + n, frame_pixels())) << "clear_bg " << clear;
    }
}
