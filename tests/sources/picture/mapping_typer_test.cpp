// Mapping's projection, tick and drawing, and typer's text picture.
#include "channel_fixture.h"

#include "gfxlib/gfx_cache.h"
#include "sources/picture/mapping.h"
#include "sources/picture/typer.h"

namespace {

// Holds one texture and the source's parameter block. SetUp sends msg_loaded while the cache is
// empty, so a test has no collected picture until it calls add_texture.
class mapping_test : public picture_source_fixture {
protected:
    void SetUp() override
    {
        size.set(640, 480);
        picture_source_fixture::SetUp();
        gfx_cache_clear();
        source_ctx ctx;
        mapping_handler(msg_loaded, &ctx);
        reset(mapping_handler);
    }
    void TearDown() override
    {
        // The cache and the source's list are emptied before the texture they were given is
        // released.
        gfx_cache_clear();
        mapping_pictures.pictures.clear();
        gfx_picture_release(&texture);
        picture_source_fixture::TearDown();
    }
    mapping_params &p() { return *reinterpret_cast<mapping_params *>(block.data()); }
    // Files the texture under another owner and sends msg_loaded again to have it collected. All
    // sixteen texels share one colour, so the pixel checks hold whichever texel is sampled.
    void add_texture()
    {
        gfx_picture_alloc32(&texture, 4, 4);
        std::fill_n(reinterpret_cast<uint32_t *>(texture.pixels), 16, 0x00C08040u);
        gfx_cache_add(&texture, "tex", "someone");
        source_ctx ctx;
        mapping_handler(msg_loaded, &ctx);
    }
    picture texture{};
};

TEST_F(mapping_test, the_default_triangle_projects_far_out_and_is_textured)
{
    add_texture();
    ASSERT_EQ(mapping_pictures.count(), 1);
    send(mapping_handler, msg_render);
    const mapping_triangle &t = p().triangles[1];
    // Projection scales by 256 around the frame's centre: x -50 at depth 1 gives 320 - 12800 =
    // -12480, and y 50 gives 240 + 12800 = 13040.
    const int32_t want[3][2] = {{-12480, 240}, {13120, 240}, {320, 13040}};
    for (int k = 0; k < 3; k++) {
        EXPECT_EQ(t.v[k].screen_xi, want[k][0]) << k;
        EXPECT_EQ(t.v[k].screen_yi, want[k][1]) << k;
        EXPECT_FLOAT_EQ(t.v[k].depth, 1.0f);
    }
    // The triangle's upper edge lies on row 240, so row 400 is inside it and row 100 stays black.
    EXPECT_EQ(pixel(320, 400) & 0xFFFFFF, 0x00C08040u);
    EXPECT_EQ(pixel(320, 100), 0u);
}

TEST_F(mapping_test, a_zero_depth_projects_as_0_0001_and_huge_values_are_held)
{
    mapping_vertex v{};
    v.x = 1;
    v.y = -1;
    mapping_project(v);
    // Depth 0 counts as 0.0001, so 1 * 256 / 0.0001 = 2560000 is added to the centre.
    EXPECT_EQ(v.screen_xi, 320 + 2560000);
    EXPECT_EQ(v.screen_yi, 240 - 2560000);
    // This quotient is far beyond 32 bits, so it has to be held at a limit before it becomes an
    // integer.
    v.x = 1e30f;
    v.z = 1e-30f;
    mapping_project(v);
    EXPECT_EQ(v.screen_xi, 100000000);
}

TEST_F(mapping_test, out_of_table_values_stay_inside)
{
    // No collected picture: the default texture 0 names none.
    fill(mix_frame, 0x00FFFFFF);
    send(mapping_handler, msg_render);
    EXPECT_EQ(pixel(320, 400), 0u);
    add_texture();
    p().count = 99;
    p().triangles[2].texture = 7;
    send(mapping_handler, msg_render);
    EXPECT_EQ(pixel(320, 400) & 0xFFFFFF, 0x00C08040u);
    p().count = 0;
    send(mapping_handler, msg_render);
    EXPECT_EQ(pixel(320, 400), 0u);
}

TEST_F(mapping_test, the_tick_copies_the_edit_triangle_to_its_target)
{
    p().triangles[0].v[0].x = 5;
    p().edit_target = 5;
    send(mapping_handler, msg_tick);
    EXPECT_EQ(p().triangles[5].v[0].x, 5.0f);
    EXPECT_EQ(p().triangles[1].v[0].x, -50.0f);
    p().triangles[0].v[0].x = 9;
    for (int32_t target : {0, 33, -1, 1000}) {
        p().edit_target = target;
        send(mapping_handler, msg_tick);
    }
    // The edit triangle now holds 9, so a 5 here shows that none of the four targets ended up as
    // triangle 5.
    EXPECT_EQ(p().triangles[5].v[0].x, 5.0f);
}

class typer_test : public channel_fixture {
protected:
    void SetUp() override
    {
        // The size must be set before channel_fixture::SetUp runs, which builds the frame from it.
        width = 640;
        height = 480;
        channel_fixture::SetUp();
        source_ctx ctx;
        typer_handler(msg_load, &ctx);
        reset(typer_handler);
    }
    void TearDown() override
    {
        // The text picture and the default parameters are globals, so they are put back here for
        // the next test.
        gfx_picture_release(&typer_text_picture);
        typer_default_params() = typer_params{};
        channel_fixture::TearDown();
    }
    // A 100 x 40 text picture whose grey is its column + 1.
    void text()
    {
        // Greys run from 1 to 100 and are never 0, so each text pixel differs from the black
        // around it.
        gfx_picture_alloc8(&typer_text_picture, 100, 40);
        for (int y = 0; y < 40; y++)
            for (int x = 0; x < 100; x++)
                typer_text_picture.pixels[y * 100 + x] = (uint8_t)(x + 1);
    }
};

TEST_F(typer_test, without_a_text_the_frame_is_black)
{
    fill(mix_frame, 0x00FFFFFF);
    send(typer_handler, msg_render);
    EXPECT_EQ(pixel(0, 0), 0u);
    EXPECT_EQ(typer_default_params().font_size, 32);
}

TEST_F(typer_test, centred_and_placed)
{
    text();
    block[12] = 1;              // centred
    send(typer_handler, msg_render);
    // Centring puts the left edge at (640 - 100) / 2 = 270 and the top at (480 - 40) / 2 = 220, so
    // the last text pixel is (369, 259).
    EXPECT_EQ(pixel(270, 220), 1u * 0x010101);
    EXPECT_EQ(pixel(269, 220), 0u);
    EXPECT_EQ(pixel(369, 259), 100u * 0x010101);
    EXPECT_EQ(pixel(370, 259), 0u);
    EXPECT_EQ(pixel(369, 260), 0u);
    block[12] = 0;
    typer_default_params().pos_x = -30;
    send(typer_handler, msg_render);
    // Thirty columns are cut off on the left, so the frame starts with column 30, whose grey is
    // 31.
    EXPECT_EQ(pixel(0, 0), 31u * 0x010101);
    EXPECT_EQ(pixel(69, 39), 100u * 0x010101);
    EXPECT_EQ(pixel(70, 0), 0u);
    typer_default_params().pos_x = 600;
    typer_default_params().pos_y = 470;
    send(typer_handler, msg_render);
    // Only 40 columns and 10 rows fit here; the corner pixel shows column 39, grey 40.
    EXPECT_EQ(pixel(639, 479), 40u * 0x010101);
}

}    // namespace
