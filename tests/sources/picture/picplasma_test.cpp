// The picplasma source: rows walked with a stride from a triangle table.
#include "walk_fixture.h"

#include "sources/picture/picplasma.h"

namespace {

class picplasma_test : public walk_test {
protected:
    void SetUp() override
    {
        walk_test::SetUp();
        resize(16, 8);
    }
    picplasma_params &p() { return rec<picplasma_params>(); }
    void start(const picture &pic)
    {
        collect(picplasma_handler, "picplasma");
        reset(picplasma_handler);
        W = pic.width, H = pic.height;
    }
    // The picture index each pixel of row y reads with a step of `step`
    // after every pixel, from `start`, restarting at the first pixel at the
    // end of the pixels.
    std::vector<uint32_t> walk(int64_t start, int64_t step) const
    {
        std::vector<uint32_t> out;
        for (int64_t x = 0, q = start; x < x_res; x++, q += step) {
            if (q >= (int64_t)W * H)
                q = 0;
            out.push_back((uint32_t)q);
        }
        return out;
    }
    std::vector<uint32_t> row(int y) const
    {
        std::vector<uint32_t> out;
        for (int x = 0; x < x_res; x++)
            out.push_back(index_of(frame_pixels()[y * x_res + x]));
        return out;
    }
    int W = 0, H = 0;
};

}  // namespace

// Blue 127 takes the top of the triangle, so every step is 1 + R with
// R = v3 + (v8 x amp) >> 10; at t = 0 with no row delay the height's sine
// is 0, so amp = v7 / 2.
TEST_F(picplasma_test, the_step_is_one_plus_the_triangle_top)
{
    const picture &pic = index_picture(16, 8, 127);
    start(pic);
    struct step_case {
        int32_t v3, v7, v8;
        int64_t step;
    } const cases[] = {
        {0, 0, 1024, 1}, {4, 0, 1024, 5}, {0, 24, 1024, 13}, {4, 24, 512, 11}, {0, 24, 100000, 1 + 1171},
        {3, 2, 2048, 6},
    };
    for (const step_case &c : cases) {
        p().v2 = 0, p().v6 = 0;
        p().v3 = c.v3, p().v7 = c.v7, p().v8 = c.v8;
        fill(mix_frame, sentinel);
        render(picplasma_handler, 0);
        for (int y = 0; y < y_res; y++)
            EXPECT_EQ(row(y), walk((int64_t)y * 16, c.step)) << c.v3 << " " << c.v7 << " " << c.v8 << " row " << y;
    }
}

// Blue 0 and 255 sit at the triangle's feet: a step of 1 whatever R is.
TEST_F(picplasma_test, the_triangle_feet_step_one_pixel)
{
    for (uint8_t blue : {0, 255}) {
        const picture &pic = index_picture(16, 8, blue);
        gfx_cache_clear();
        gfx_cache_add(const_cast<picture *>(&pic), "pic", "picblur");
        start(pic);
        p().v2 = 0, p().v3 = 50;
        render(picplasma_handler, 777);
        for (int y = 0; y < y_res; y++)
            EXPECT_EQ(row(y), walk((int64_t)y * 16, 1)) << (int)blue;
    }
}

// A picture narrower than the frame: a row runs on through the picture's
// next rows and resumes at its first pixel (not the row's) at the end.
TEST_F(picplasma_test, a_narrow_picture_runs_into_its_next_rows_and_wraps_to_the_first_pixel)
{
    const picture &pic = index_picture(5, 3, 0);
    start(pic);
    p().v2 = 0;
    render(picplasma_handler, 0);
    for (int y = 0; y < y_res; y++)
        EXPECT_EQ(row(y), walk((int64_t)(y % 3) * 5, 1)) << y;
    EXPECT_EQ(row(2)[5], 0u);   // 10..14, then the picture's first pixel
}

TEST_F(picplasma_test, an_odd_width_writes_the_last_pixel_of_every_row)
{
    resize(15, 8);
    const picture &pic = index_picture(15, 8, 127);
    start(pic);
    fill(mix_frame, sentinel);
    render(picplasma_handler, 1234);
    for (int y = 0; y < y_res; y++)
        EXPECT_NE(frame_pixels()[y * 15 + 14], sentinel) << y;
}

// Early in the show a row's delay exceeds the clock: the height's phase is
// negative and its sine is used as it is. t = 100, v6 = 1000 and no delay
// swing (v5 = 0) give row 1 the phase -400 of 1000: amp = trunc(12 + 12 x
// sin(-0.4 turn)) = 4.
TEST_F(picplasma_test, a_row_delay_beyond_the_clock_uses_the_negative_phase)
{
    const picture &pic = index_picture(16, 8, 127);
    start(pic);
    p().v2 = 0, p().v3 = 0, p().v4 = 1000, p().v5 = 0, p().v6 = 1000, p().v7 = 24, p().v8 = 1024;
    render(picplasma_handler, 100);
    EXPECT_EQ(row(1), walk(16, 5));
}

// Zero periods hold their motion still, and the largest parameters walk in
// steps far beyond the picture: every read stays inside it.
TEST_F(picplasma_test, zero_periods_and_huge_scales_never_read_outside)
{
    const picture &pic = index_picture(16, 8, 127);
    start(pic);
    for (int32_t v : {0, 100000}) {
        p().v1 = p().v4 = p().v5 = 0;
        p().v2 = p().v3 = p().v6 = p().v7 = p().v8 = v;
        for (int32_t t : {-5000, 0, 99999}) {
            fill(mix_frame, sentinel);
            render(picplasma_handler, t);
            for (int i = 0; i < x_res * y_res; i++)
                ASSERT_LT(index_of(frame_pixels()[i]), 128u) << v << " " << t;
        }
    }
}

TEST_F(picplasma_test, the_default_choice_is_a_channel_frame_without_pictures)
{
    start(index_picture(16, 8, 0));
    EXPECT_EQ(p().pic, 0);
    gfx_cache_clear();
    collect(picplasma_handler, "picplasma");
    reset(picplasma_handler);
    EXPECT_EQ(p().pic, -2);
    // Channel 1 rendering its own frame is refused: the frame stays.
    fill(mix_frame, sentinel);
    render(picplasma_handler, 0, 1);
    EXPECT_EQ(frame_pixels()[0], sentinel);
}

// Another channel's finished frame is walked like a picture.
TEST_F(picplasma_test, a_channel_frame_is_walked_like_a_picture)
{
    start(index_picture(16, 8, 0));
    line(picplasma_handler, "pic,-2");
    p().v2 = 0;
    std::vector<uint32_t> finished((size_t)x_res * y_res);
    for (int i = 0; i < x_res * y_res; i++)
        finished[(size_t)i] = (uint32_t)i << 8;
    frame_pool[pool_prev_channel1] = finished.data();
    render(picplasma_handler, 0);
    frame_pool[pool_prev_channel1] = nullptr;
    for (int y = 0; y < y_res; y++)
        EXPECT_EQ(row(y), walk((int64_t)y * 16, 1));
    EXPECT_EQ(mixer_input_used[0][1], 1);
}

TEST_F(picplasma_test, lines_keys_and_saves)
{
    index_picture(16, 8, 0, "a");
    index_picture(16, 8, 0, "b");
    const picture &c = index_picture(16, 8, 0, "c");
    start(c);
    line(picplasma_handler, "pic,7");
    EXPECT_EQ(p().pic, 2);
    line(picplasma_handler, "pic,-9");
    EXPECT_EQ(p().pic, -4);
    line(picplasma_handler, "pic,b");
    EXPECT_EQ(p().pic, 1);
    line(picplasma_handler, "pic,nothing");
    EXPECT_TRUE(log.contains_text("Picplasma: image nothing not found"));
    EXPECT_EQ(p().pic, 1);
    line(picplasma_handler, "v4,200000");
    EXPECT_EQ(p().v4, 100000);
    EXPECT_EQ(save(picplasma_handler),
              (std::vector<std::string>{"pic,b", "v1,5000", "v2,1024", "v3,4", "v4,100000", "v5,4000", "v6,16",
                                        "v7,24", "v8,1024"}));
    p().pic = -4;
    key('Q');
    send(picplasma_handler, msg_input);
    EXPECT_EQ(p().pic, 2);
    key('W');
    send(picplasma_handler, msg_input);
    EXPECT_EQ(p().pic, -4);
    EXPECT_EQ(save(picplasma_handler)[0], "pic,-4");
}
