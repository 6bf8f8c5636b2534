// The painter: the brush table in its three modes, stamps on the frame, the
// keys, the fader-map grab and save, keep and restore.
#include "channel_fixture.h"

#include "mixer/fader_maps.h"
#include "sources/picture/painter.h"
#include "support/picture_fixture.h"
#include "support/test_fixtures.h"

namespace {

// The generated brush: byte (x, y) = (x + 3 y) & 255.
uint8_t brush_at(int x, int y)
{
    // Moving 256 pixels in both directions adds 256 + 768 = 1024, which the mask drops, so the
    // byte at the brush's centre (256, 256) is 0 again.
    return (uint8_t)((x + 3 * y) & 255);
}

// A stamp test sets the block through p(), fills the frame, renders once and compares pixels with
// a table that painter_brush_table builds from the same block. The expected brush byte for a pixel
// comes from under().
class painter_test : public channel_fixture {
protected:
    // The brush file has to be in the run directory before msg_load, because loading is what reads
    // it. The reset then gives the block fresh defaults.
    void SetUp() override
    {
        channel_fixture::SetUp();
        std::vector<uint8_t> px;
        for (int y = 0; y < painter_brush_side; y++)
            for (int x = 0; x < painter_brush_side; x++)
                px.push_back(brush_at(x, y));
        run.write_data("morphotrack\\tools\\paintblob.tga", tga_file(3, 8, 512, 512, px));
        source_ctx ctx;
        painter_handler(msg_load, &ctx);
        reset(painter_handler);
        // These defaults outlive a test, and one test below sets the index to 7, so 0 is put back
        // here for the next one.
        painter_default_params().map_index = 0;
    }
    void TearDown() override
    {
        source_ctx ctx;
        painter_handler(msg_free, &ctx);
        channel_fixture::TearDown();
    }
    // A view of the block's own bytes, not a copy: a field set here is what the handler sees at
    // the next send.
    painter_params &p() { return *reinterpret_cast<painter_params *>(block.data()); }
    void move_to(int x, int y)
    {
        p().brush_x = x;
        p().brush_y = y;
    }
    // The stamp byte that lands on frame pixel (x, y) with the brush at (bx, by).
    static uint8_t under(int x, int y, int bx, int by) { return brush_at(x - bx + 256, y - by + 256); }

    run_dir_fixture run;
    log_capture log;
};

TEST_F(painter_test, brush_tables_in_three_modes)
{
    uint32_t tab[256];
    painter_params q = p();
    q.brush_size = 4;
    q.red = 200;
    q.green = 100;
    q.blue = 40;
    painter_brush_table(q, tab);            // alpha
    EXPECT_EQ(tab[251], 0u);
    EXPECT_EQ(tab[252], 0u);
    // Size 4 gives colour to the top four brush values, 252 to 255, as steps j = 0 to 3. Value 253
    // is j 1, so its alpha is 255 / 4 = 63; value 252 is j 0 and stays empty like those below it.
    EXPECT_EQ(tab[253], (uint32_t)(255 / 4) << 24);
    EXPECT_EQ(tab[255], (uint32_t)(3 * 255 / 4) << 24);
    q.alpha_mode = 0;
    painter_brush_table(q, tab);            // additive
    // Additive entries carry the scaled colour instead of an alpha: j 2 of 4 gives half of each
    // channel, 100, 50 and 20.
    EXPECT_EQ(tab[254], (uint32_t)(2 * 200 / 4) << 16 | (2 * 100 / 4) << 8 | (2 * 40 / 4));
    EXPECT_EQ(tab[0], 0u);
    q.overlay = 1;
    q.brush_level = 128;
    painter_brush_table(q, tab);            // overlay
    // Outside the ramp an overlay entry is the brush level as a grey, not 0 as in the other two
    // modes.
    EXPECT_EQ(tab[0], 0x808080u);
    // j 0: v 0, h 127, 127 + 128 x (127 - 128) / 255 = 127 (truncating)
    EXPECT_EQ(tab[252], 0x7F7F7Fu);
    // red at j 3: v 150, h 52, 52 + 128 x -76 / 255 = 14
    EXPECT_EQ(tab[255] >> 16, 14u);
}

TEST_F(painter_test, an_additive_stamp_adds_the_brush_at_its_level)
{
    p().alpha_mode = 0;
    p().keep = 0;
    p().brush_level = 128;
    // The ramp now starts at brush value 1, so nearly every pixel of the frame gets some colour
    // and is worth comparing.
    p().brush_size = 255;
    move_to(5, 2);
    fill(mix_frame, 0x00102030);
    send(painter_handler, msg_render);
    uint32_t tab[256];
    painter_brush_table(p(), tab);
    for (int y = 0; y < y_res; y += 5)
        for (int x = 0; x < x_res; x += 3) {
            const uint32_t s = tab[under(x, y, 5, 2)];
            // Level 128 halves the table entry by (entry x 128) >> 8 before it is added to the
            // frame's 0x30, and the sum stops at 255.
            const uint8_t blue = (uint8_t)std::min<uint32_t>(255, 0x30 + (((s & 255) * 128) >> 8));
            EXPECT_EQ(pixel(x, y) & 255, blue) << x << "," << y;
        }
    // The render records the position it stamped. The next render compares against it, which is
    // why an unmoved brush leaves the refilled frame alone.
    EXPECT_EQ(p().last_x, 5);
    // Not moved: no second stamp.
    fill(mix_frame, 0x00102030);
    send(painter_handler, msg_render);
    EXPECT_EQ(pixel(3, 3), 0x00102030u);
}

TEST_F(painter_test, an_overlay_stamp_goes_through_the_blend_table)
{
    p().overlay = 1;
    p().keep = 0;
    move_to(1, 1);
    fill(mix_frame, 0x00406080);
    send(painter_handler, msg_render);
    uint32_t tab[256];
    painter_brush_table(p(), tab);
    // Pixel (4, 3) is 3 right of and 2 below the brush, so it lies on brush byte 3 + 3 x 2 = 9.
    const uint32_t s = tab[under(4, 3, 1, 1)];
    // The stamp is the first index of the blend table and the frame's old value the second;
    // swapping them would ask for a different blend.
    EXPECT_EQ(pixel(4, 3) & 255, T((int)(s & 255), 0x80));
    EXPECT_EQ((pixel(4, 3) >> 16) & 255, T((int)((s >> 16) & 255), 0x40));
}

TEST_F(painter_test, an_alpha_stamp_colours_only_the_top_brush_values)
{
    p().keep = 0;
    p().brush_size = 32;        // brush bytes 224..255 take colour
    move_to(-220, 0);           // frame pixel (x, y) lies on byte (x + 3 y + 220) & 255
    fill(mix_frame, 0x00000000);
    send(painter_handler, msg_render);
    for (int y = 0; y < y_res; y++)
        for (int x = 0; x < x_res; x++) {
            const uint8_t b = under(x, y, -220, 0);
            ASSERT_EQ(b, (uint8_t)((x + 3 * y + 220) & 255));
            if (b < 225) {      // alpha 0 (byte 224 is the ramp's first step, alpha 0)
                EXPECT_EQ(pixel(x, y), 0u) << x << "," << y;
            } else if (b > 240) {
                EXPECT_NE(pixel(x, y) & 0xFFFFFF, 0u) << x << "," << y;
            }
        }
}

TEST_F(painter_test, keys)
{
    const struct {
        int32_t size;
        uint8_t key;
        int32_t want;
    } rows[] = {{5, 0xBD, 0}, {3, 0xBD, 1}, {253, 0xBB, 255}, {20, 0x6B, 25}, {20, 0x6D, 15}};
    for (const auto &r : rows) {
        p().brush_size = r.size;
        key(r.key);
        send(painter_handler, msg_input);
        EXPECT_EQ(p().brush_size, r.want) << r.size << " key " << (int)r.key;
    }
    key('0');
    send(painter_handler, msg_input);
    EXPECT_EQ(p().brush_level, 255);
    key('9');
    send(painter_handler, msg_input);
    EXPECT_EQ(p().brush_level, 192);
    key('B');
    send(painter_handler, msg_input);
    EXPECT_EQ(p().red + p().green + p().blue, 0);
    key('K');
    send(painter_handler, msg_input);
    EXPECT_EQ(p().keep, 0);
    // The event is emptied first so that nothing of the last key press remains in the mouse event.
    input = input_event{};
    input.type = input_mouse_event;
    input.button1 = 1;
    input.x = 7;
    input.y = 3;
    send(painter_handler, msg_input);
    EXPECT_EQ(p().brush_x, 7);
    EXPECT_EQ(p().brush_y, 3);
}

TEST_F(painter_test, the_grab_turns_the_frame_grey_into_the_fader_map_and_saves_it)
{
    p().keep = 0;
    p().map_save = 1;
    fader_maps[0].file = "painted.tga";
    uint32_t *f = static_cast<uint32_t *>(mix_frame);
    for (int i = 0; i < x_res * y_res; i++)
        f[i] = (uint32_t)(i * 0x0A0B0C) & 0xFFFFFF;
    send(painter_handler, msg_render);
    const uint8_t *map = fader_maps[0].map.pixels;
    for (int i = 0; i < x_res * y_res; i++) {
        const uint32_t c = f[i];
        // Blue and green are shifted together and red by itself, so two remainders are lost. White
        // gives 178 + 75 = 253, where a single shift of the whole sum would give 254.
        const uint8_t grey = (uint8_t)(((28 * (c & 255) + 151 * ((c >> 8) & 255)) >> 8) + ((76 * (c >> 16)) >> 8));
        ASSERT_EQ(map[i], grey) << i;
    }
    // The request is cleared once served, so one save is made for one request.
    EXPECT_EQ(p().map_save, 0);
    std::vector<uint8_t> file = read_file((run.path() / "dat" / "painted.tga").string());
    // The TGA header takes 18 bytes, followed by one grey byte per pixel.
    ASSERT_EQ(file.size(), 18u + (size_t)x_res * y_res);
    EXPECT_EQ(file[2], 3);
    EXPECT_EQ(file[12], x_res);
    EXPECT_EQ(file[14], y_res);
    EXPECT_EQ(file[16], 8);
    EXPECT_EQ(file[18], map[(y_res - 1) * x_res]);      // last row first
    EXPECT_EQ(file.back(), map[x_res - 1]);
}

TEST_F(painter_test, a_map_index_outside_the_table_neither_loads_nor_grabs)
{
    // The index is set in the defaults, after the block was made from them, so the handler has to
    // read it there and not in the channel's block.
    painter_default_params().map_index = 7;
    p().map_grab = 1;
    p().map_load = 1;
    p().keep = 0;
    fill(mix_frame, 0x00FFFFFF);
    send(painter_handler, msg_render);
    EXPECT_EQ(pixel(0, 0), 0x00FFFFFFu);
    // The frame is white, so a grab into map 0 would have left 253 here. The grab request is still
    // cleared, though nothing was grabbed.
    EXPECT_EQ(fader_maps[0].map.pixels[0], 0);
    EXPECT_EQ(p().map_grab, 0);
}

TEST_F(painter_test, an_unsafe_map_name_is_not_written)
{
    // The leading ../ would lead out of the dat folder where the saved map is found in the test
    // above.
    fader_maps[0].file = "../escape.tga";
    p().map_save = 1;
    send(painter_handler, msg_render);
    EXPECT_TRUE(log.contains("error saving ../escape.tga"));
}

TEST_F(painter_test, keep_restores_the_painting_and_clear_clears_it)
{
    p().alpha_mode = 0;
    p().brush_size = 255;
    p().brush_level = 255;
    // keep is left at its default, on, since this test depends on the painting being stored after
    // each render.
    move_to(4, 4);
    fill(mix_frame, 0);
    send(painter_handler, msg_render);
    std::vector<uint32_t> painted(static_cast<uint32_t *>(mix_frame), static_cast<uint32_t *>(mix_frame) + x_res * y_res);
    fill(mix_frame, 0x00FF00FF);            // a posteffect between renders
    send(painter_handler, msg_render);
    // The brush has not moved, so the match comes from the restored copy alone; a second additive
    // stamp would have brightened it.
    EXPECT_TRUE(std::equal(painted.begin(), painted.end(), static_cast<uint32_t *>(mix_frame)));
    key('C');
    send(painter_handler, msg_input);
    send(painter_handler, msg_render);
    EXPECT_EQ(pixel(3, 3), 0u);
}

TEST_F(painter_test, a_brush_of_another_size_is_refused)
{
    source_ctx ctx;
    // SetUp has already loaded a good brush. It is freed first so that the null pixels below show
    // the refusal; TearDown then sends msg_free with no brush loaded.
    painter_handler(msg_free, &ctx);
    run.write_data("morphotrack\\tools\\paintblob.tga", tga_file(3, 8, 16, 16, std::vector<uint8_t>(256, 200)));
    painter_handler(msg_load, &ctx);
    EXPECT_EQ(painter_brush.pixels, nullptr);
    EXPECT_TRUE(log.contains_text("is not an 8-bit 512x512 picture"));
    move_to(3, 3);
    fill(mix_frame, 0x00101010);
    send(painter_handler, msg_render);
    EXPECT_EQ(pixel(3, 3), 0x00101010u);
}

TEST_F(painter_test, slots_painting_at_once_keep_their_stamps_apart)
{
    expect_four_channels_agree(
        painter_handler,
        [](uint8_t *b, int k) {
            painter_params &q = *reinterpret_cast<painter_params *>(b);
            q.brush_x = 3 + k;
            q.brush_y = 2 * k;
            q.red = 60 * k;
            // Even channels add and odd ones use alpha, each at its own place and with its own
            // red, so a brush table shared between channels would show up as a difference.
            q.alpha_mode = k & 1;
            q.keep = 0;
        },
        3);
}

}    // namespace
