#include "gfxlib/gfx_gif.h"

#include "core/log.h"
#include "gif_fixture.h"
#include "support/test_fixtures.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

namespace {

// Colour i of the test tables is red i * 10, green i, blue 255 - i: as a
// frame pixel 0xFF000000 | red << 16 | green << 8 | blue.
uint32_t colour(int i)
{
    return 0xFF000000u | (uint32_t)(i * 10) << 16 | (uint32_t)i << 8 | (uint32_t)(255 - i);
}

void fill_map(gfx_gif_colour_map *map, int count)
{
    ASSERT_TRUE(gfx_gif_map_set_count(map, count));
    for (int i = 0; i < count; i++) {
        uint8_t *e = map->entries + i * 4;
        e[0] = 255;
        e[1] = (uint8_t)(i * 10);
        e[2] = (uint8_t)i;
        e[3] = (uint8_t)(255 - i);
    }
}

// A model of a w x h screen with a global table of `global` entries (0:
// none); images are added with add_image.
gif_model_ptr screen_model(int w, int h, int global)
{
    gif_model_ptr model(gfx_gif_new());
    model->screen->width = w;
    model->screen->height = h;
    if (global) {
        model->screen->global_map = 1;
        fill_map(model->screen->map, global);
    }
    return model;
}

gfx_gif_image *add_image(gfx_gif_file *model, int left, int top, int w, int h, const std::vector<uint8_t> &indices,
                         int local = 0)
{
    gfx_gif_image *image = gfx_gif_append_image(model);
    image->left = left;
    image->top = top;
    image->width = w;
    image->height = h;
    if (local) {
        image->local_map = 1;
        fill_map(image->map, local);
        // A local table told apart from the global one: its colours run backwards.
        for (int i = 0; i < local; i++)
            image->map->entries[i * 4 + 1] = (uint8_t)(250 - i);
    }
    EXPECT_TRUE(gfx_gif_image_alloc_rows(image));
    memcpy(image->pixels, indices.data(), indices.size());
    return image;
}

void add_control(gfx_gif_file *model, uint8_t flags, uint8_t index)
{
    const uint8_t control[4] = {flags, 0, 0, index};
    gfx_gif_ext_add(gfx_gif_append_ext(model, 249), control, 4);
}

// The frames of a model, released with the test.
struct frames_holder {
    picture **frames = nullptr;
    int32_t count = 0;
    explicit frames_holder(const gfx_gif_file *model)
    {
        frames = gfx_gif_to_frames(&count, model);
        // The stages read these as frames: each starts on a 64-byte line.
        for (int32_t k = 0; k < count; k++)
            EXPECT_EQ(reinterpret_cast<uintptr_t>(frames[k]->pixels) % 64, 0u) << "frame " << k;
    }
    ~frames_holder() { gfx_gif_frames_free(frames, count); }
    std::vector<uint32_t> pixels(int k) const
    {
        const picture *p = frames[k];
        const uint32_t *px = reinterpret_cast<const uint32_t *>(p->pixels);
        return std::vector<uint32_t>(px, px + (size_t)p->width * p->height);
    }
};

// The graphic control block before the first image makes index 7
// transparent for every later image, until another control block follows;
// comment, application and plain-text blocks between leave it in force.
// The first frame starts black and clear under its transparent pixels.
TEST(gif_frames, remembered_transparent_index)
{
    gif_model_ptr model = screen_model(4, 1, 8);
    add_control(model.get(), 1, 7);
    add_image(model.get(), 0, 0, 4, 1, {1, 2, 7, 3});
    add_image(model.get(), 0, 0, 4, 1, {7, 7, 4, 7});
    for (int label : {255, 254, 1})
        gfx_gif_append_ext(model.get(), label);
    add_image(model.get(), 0, 0, 4, 1, {7, 7, 7, 5});
    add_control(model.get(), 0, 7);
    add_image(model.get(), 0, 0, 4, 1, {7, 6, 6, 6});
    frames_holder f(model.get());
    ASSERT_EQ(f.count, 4);
    EXPECT_EQ(f.pixels(0), (std::vector<uint32_t>{colour(1), colour(2), 0, colour(3)}));
    EXPECT_EQ(f.pixels(1), (std::vector<uint32_t>{colour(1), colour(2), colour(4), colour(3)}));
    EXPECT_EQ(f.pixels(2), (std::vector<uint32_t>{colour(1), colour(2), colour(4), colour(5)}));
    EXPECT_EQ(f.pixels(3), (std::vector<uint32_t>{colour(7), colour(6), colour(6), colour(6)}));
}

// GIFs that ImageMagick wrote, each beside the frames ImageMagick itself
// decodes from it (red, green, blue, alpha bytes, frame after frame), made
// in tests/gfxlib/gif/ with
//   convert -dispose none -delay 10 -loop 0 f0.png f1.png f2.png im_anim.gif
//   convert im_anim.gif -coalesce -depth 8 rgba:im_anim.rgba
//   convert -size 5x4 xc:none -fill '#3060c0' -draw "rectangle 0,0 2,2"
//           -fill '#ff8000' -draw "point 4,3" -set comment "made for the reader"
//           -loop 2 im_still.gif
//   convert im_still.gif -depth 8 rgba:im_still.rgba
// (f0..f2: 8 x 6 pictures on a clear ground with a red rectangle and a blue
// point, a green and a yellow rectangle). ImageMagick puts its own
// application blocks (the NETSCAPE loop, its gamma) or a comment between
// each control block and its image. A pixel clear in ImageMagick's frames
// is one no image wrote: still 0 in ours.
TEST(gif_frames, imagemagick_files_decode_as_imagemagick_decodes_them)
{
    for (const char *name : {"im_anim", "im_still"}) {
        SCOPED_TRACE(name);
        const std::string base = std::string(MORPHOTRACK_SOURCE_DIR) + "/tests/gfxlib/gif/" + name;
        gif_model_ptr model = gif_read(read_file(base + ".gif"));
        ASSERT_NE(model, nullptr);
        const std::vector<uint8_t> rgba = read_file(base + ".rgba");
        const size_t frame_pixels = (size_t)model->screen->width * model->screen->height;
        ASSERT_GT(frame_pixels, 0u);
        frames_holder f(model.get());
        ASSERT_EQ((size_t)f.count, rgba.size() / (frame_pixels * 4));
        int clear = 0;
        for (int k = 0; k < f.count; k++) {
            std::vector<uint32_t> expected(frame_pixels);
            for (size_t i = 0; i < frame_pixels; i++) {
                const uint8_t *p = rgba.data() + (k * frame_pixels + i) * 4;
                expected[i] = p[3] == 0 ? 0 : 0xFF000000u | (uint32_t)p[0] << 16 | (uint32_t)p[1] << 8 | p[2];
                clear += p[3] == 0;
            }
            EXPECT_EQ(f.pixels(k), expected) << "frame " << k;
        }
        EXPECT_GT(clear, 0) << "the fixture shows no transparency";
    }
}

// Flag bit 0 clear, a control block that is not 4 bytes long, or one with
// no sub-block at all: no transparency.
TEST(gif_frames, control_blocks_without_transparency)
{
    gif_model_ptr model = screen_model(2, 1, 8);
    add_control(model.get(), 0, 5);
    add_image(model.get(), 0, 0, 2, 1, {5, 1});
    const uint8_t short_control[3] = {1, 0, 5};
    gfx_gif_ext_add(gfx_gif_append_ext(model.get(), 249), short_control, 3);
    add_image(model.get(), 0, 0, 2, 1, {5, 2});
    gfx_gif_append_ext(model.get(), 249);
    add_image(model.get(), 0, 0, 2, 1, {3, 5});
    frames_holder f(model.get());
    ASSERT_EQ(f.count, 3);
    EXPECT_EQ(f.pixels(0), (std::vector<uint32_t>{colour(5), colour(1)}));
    EXPECT_EQ(f.pixels(1), (std::vector<uint32_t>{colour(5), colour(2)}));
    EXPECT_EQ(f.pixels(2), (std::vector<uint32_t>{colour(3), colour(5)}));
}

// A local table wins over the global one; an image without one uses the
// global table; an index at or above the table's count draws opaque black.
TEST(gif_frames, local_over_global_table)
{
    gif_model_ptr model = screen_model(3, 2, 4);
    add_image(model.get(), 0, 0, 3, 1, {1, 2, 3});
    add_image(model.get(), 1, 1, 2, 1, {1, 0}, 2);
    add_image(model.get(), 0, 1, 1, 1, {9});
    frames_holder f(model.get());
    ASSERT_EQ(f.count, 3);
    const uint32_t local1 = 0xFF000000u | 249u << 16 | 1u << 8 | 254u;
    const uint32_t local0 = 0xFF000000u | 250u << 16 | 0u << 8 | 255u;
    EXPECT_EQ(f.pixels(1), (std::vector<uint32_t>{colour(1), colour(2), colour(3), 0, local1, local0}));
    EXPECT_EQ(f.pixels(2), (std::vector<uint32_t>{colour(1), colour(2), colour(3), 0xFF000000u, local1, local0}));
}

// Images built outside the screen (a file's would have ended the list) are
// clipped to it; an image with neither table ends the series.
TEST(gif_frames, clipping_and_the_end_of_the_series)
{
    gif_model_ptr model = screen_model(2, 2, 0);
    add_image(model.get(), 1, 1, 2, 2, {1, 2, 3, 4}, 8);
    add_image(model.get(), -1, 0, 2, 1, {5, 6}, 8);
    add_image(model.get(), 0, 0, 1, 1, {1});
    add_image(model.get(), 0, 0, 1, 1, {2}, 8);
    log_capture log;
    frames_holder f(model.get());
    ASSERT_EQ(f.count, 2);
    const uint32_t local1 = 0xFF000000u | 249u << 16 | 1u << 8 | 254u;
    const uint32_t local6 = 0xFF000000u | 244u << 16 | 6u << 8 | 249u;
    EXPECT_EQ(f.pixels(0), (std::vector<uint32_t>{0, 0, 0, local1}));
    EXPECT_EQ(f.pixels(1), (std::vector<uint32_t>{local6, 0, 0, local1}));
    EXPECT_TRUE(log.contains("gif: an image without a colour table ends the frames at 2"));
}

// The frames are counted in alloc_mem_total while they live; their total is
// capped; a size past what memory can give ends the list with the engine's
// line. Sizes are 64-bit: 2^30 x 2^30 does not wrap to a small buffer.
TEST(gif_frames, memory_is_counted_and_bounded)
{
    gif_model_ptr model = screen_model(3, 2, 4);
    for (int k = 0; k < 4; k++)
        add_image(model.get(), 0, 0, 1, 1, {(uint8_t)k});
    {
        int64_t before = alloc_mem_total;
        {
            frames_holder f(model.get());
            ASSERT_EQ(f.count, 4);
            EXPECT_EQ(alloc_mem_total - before, 4 * 3 * 2 * 4);
        }
        EXPECT_EQ(alloc_mem_total, before);
    }
    {
        gif_limits_guard limits({1 << 20, 1 << 20, 3 * 2 * 4 * 2});
        log_capture log;
        frames_holder f(model.get());
        EXPECT_EQ(f.count, 2);
        EXPECT_TRUE(log.contains("gif: frames past 48 bytes end at 2 of 4 (a 3x2 screen)"));
    }
    {
        gif_limits_guard limits({1 << 20, 1 << 20, INT64_MAX});
        model->screen->width = 1 << 30;
        model->screen->height = 1 << 30;
        log_capture log;
        frames_holder f(model.get());
        EXPECT_EQ(f.count, 0);
        EXPECT_EQ(f.frames, nullptr);
        EXPECT_TRUE(log.contains("gif alloc error 1073741824 1073741824"));
    }
    int32_t count = 5;
    EXPECT_EQ(gfx_gif_to_frames(&count, nullptr), nullptr);
    EXPECT_EQ(count, 0);
}

// A few kilobytes may describe a 4096 x 4096 screen and hundreds of
// one-pixel images: whole frames of it stop at the engine's own bound, with
// a line that says where the file was cut.
TEST(gif_frames, a_small_file_expands_to_bounded_frames)
{
    gif_builder gif(4096, 4096, {0, 0, 0, 255, 255, 255});
    const std::vector<uint8_t> one_pixel = gif_subblocks(gif_pack_codes({{4, 3}, {1, 3}, {5, 3}}));
    for (int k = 0; k < 300; k++)
        gif.image(k, k, 1, 1, 2, one_pixel);
    gif.trailer();
    ASSERT_LT(gif.bytes.size(), 8000u);
    gif_model_ptr model = gif_read(gif.bytes);
    ASSERT_NE(model, nullptr);
    ASSERT_EQ(gif_images(model.get()).size(), 300u);
    const int64_t frame = 4096LL * 4096 * 4, before = alloc_mem_total;
    log_capture log;
    frames_holder f(model.get());
    EXPECT_EQ(f.count, (int32_t)(gfx_gif_default_limits.frame_bytes / frame));
    EXPECT_LE(alloc_mem_total - before, 256LL << 20);
    EXPECT_TRUE(log.contains("gif: frames past 268435456 bytes end at 4 of 300 (a 4096x4096 screen)"));
    EXPECT_EQ(f.pixels(3)[3 * 4096 + 3], 0xFFFFFFFFu);
}

// From a file: the model's images become frames of the screen size.
TEST(gif_frames, from_a_file)
{
    const std::vector<uint8_t> table = {10, 20, 30, 40, 50, 60};
    gif_builder gif(2, 2, table);
    gif.control(1)
        .image(0, 0, 2, 2, 2, gif_subblocks(gif_pack_codes({{4, 3}, {0, 3}, {1, 3}, {1, 3}, {0, 4}})))
        .trailer();
    gif_model_ptr model = gif_read(gif.bytes);
    ASSERT_NE(model, nullptr);
    frames_holder f(model.get());
    ASSERT_EQ(f.count, 1);
    EXPECT_EQ(f.frames[0]->kind, gfx_kind_32bit);
    EXPECT_EQ(f.pixels(0), (std::vector<uint32_t>{0xFF0A141Eu, 0, 0, 0xFF0A141Eu}));
}

}  // namespace
