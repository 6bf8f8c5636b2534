#include "gfxlib/gfx_gif_write.h"

#include "core/config.h"
#include "core/frame_pool.h"
#include "core/log.h"
#include "gfxlib/gfx_tables.h"
#include "gif_fixture.h"
#include "show/records.h"
#include "support/frame_size.h"
#include "support/test_fixtures.h"

#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <cstring>
#include <filesystem>

namespace {

constexpr int FW = 8, FH = 6;

// A recording on an 8 x 6 frame through frame_pool slot 0.
class gif_recording : public testing::Test {
protected:
    frame_size_guard size{FW, FH};
    std::vector<uint32_t> frame = std::vector<uint32_t>(FW * FH);
    std::vector<uint32_t> slot_buffer = std::vector<uint32_t>(FW * (FW + 1));
    void *saved_slot = nullptr;

    void SetUp() override
    {
        saved_slot = frame_pool[0];
        frame_pool[0] = slot_buffer.data();
        gfx_gif_free();
    }
    void TearDown() override
    {
        frame_pool[0] = saved_slot;
        gfx_gif_free();
        config_clear();
        gfxlib_calls.datetime_stamp = nullptr;
    }

    static gfx_gif_capture capture(int x0, int y0, int x1, int y1)
    {
        gfx_gif_capture c{};
        c.x0 = x0, c.y0 = y0, c.x1 = x1, c.y1 = y1;
        c.use_fps = 1, c.fps = 25, c.delay = 10;
        c.loop = 1, c.loop_forever = 1;
        return c;
    }
    void paint(int x, int y, uint32_t colour) { frame[y * FW + x] = colour; }
    static std::vector<uint8_t> encoded()
    {
        std::vector<uint8_t> out;
        gfx_gif_encode(gfx_gif_recording, out);
        return out;
    }
    static std::vector<uint8_t> subblock(int block, int index = 0)
    {
        const gfx_gif_subblock *s = gfx_gif_recording->blocks[block]->ext->subblocks[index];
        return std::vector<uint8_t>(s->data, s->data + s->length);
    }
};

std::vector<uint8_t> bytes_of(const char *text)
{
    return std::vector<uint8_t>(text, text + strlen(text));
}

void append(std::vector<uint8_t> &to, const std::vector<uint8_t> &more)
{
    to.insert(to.end(), more.begin(), more.end());
}

// A 768-byte table whose first entries are these red, green, blue triples.
std::vector<uint8_t> table(const std::vector<uint8_t> &first)
{
    std::vector<uint8_t> t(768, 0);
    std::copy(first.begin(), first.end(), t.begin());
    return t;
}

// The whole file of a 2 x 2 recording of two frames, byte for byte: the
// box from corners given bottom-right first, delay 100 / 25, endless loop.
// Frame 1 is red over blue (two boxes: blue is the lower part of the red
// axis, so it is entry 0), frame 2 all green (one box).
TEST_F(gif_recording, bytes_of_a_two_frame_recording)
{
    gfx_gif_capture c = capture(3, 2, 2, 1);
    paint(2, 1, 0xFF0000), paint(3, 1, 0xFF0000), paint(2, 2, 0x0000FF), paint(3, 2, 0x0000FF);
    gfx_gif_add_frame(0, frame.data(), &c);
    for (int x = 2; x <= 3; x++)
        for (int y = 1; y <= 2; y++)
            paint(x, y, 0x00FF00);
    gfx_gif_add_frame(0, frame.data(), &c);
    EXPECT_EQ(c.frames, 2);
    EXPECT_EQ(c.left, 2);
    EXPECT_EQ(c.top, 1);
    EXPECT_EQ(c.width, 2);
    EXPECT_EQ(c.height, 2);

    std::vector<uint8_t> want = bytes_of("GIF87a");
    append(want, {2, 0, 2, 0, 0x77, 0, 0, 0x21, 0xFF, 11});
    append(want, bytes_of("NETSCAPE2.0"));
    append(want, {3, 1, 0xFF, 0xFF, 0});
    const std::vector<uint8_t> control = {0x21, 0xF9, 4, 0, 4, 0, 0, 0};
    const std::vector<uint8_t> descriptor = {0x2C, 0, 0, 0, 0, 2, 0, 2, 0, 0x87};
    append(want, control);
    append(want, descriptor);
    append(want, table({0, 0, 255, 255, 0, 0}));
    // Indices 1 1 0 0: clear, 1, 1 (the string 1 1 is new), 0, 0, end.
    append(want, {8, 7, 0x00, 0x03, 0x04, 0x00, 0x00, 0x20, 0x20, 0});
    append(want, control);
    append(want, descriptor);
    append(want, table({0, 255, 0}));
    // Indices 0 0 0 0: clear, 0, 258 (0 0), 0, end.
    append(want, {8, 6, 0x00, 0x01, 0x08, 0x04, 0x10, 0x10, 0});
    want.push_back(';');
    EXPECT_EQ(encoded(), want);
}

// Once the running code reaches 4095 the next new string puts a clear code
// and the table starts again. Random indices make almost every pair new, so
// 8,192 of them pass that point; our reader and stb_image both decode the
// very indices written.
TEST(gif_writer, restart_after_code_4095)
{
    gif_model_ptr model(gfx_gif_new());
    const int w = 128, h = 64;
    model->screen->width = w;
    model->screen->height = h;
    model->screen->colour_res = 8;
    gfx_gif_image *image = gfx_gif_append_image(model.get());
    image->width = w;
    image->height = h;
    image->local_map = 1;
    image->map_bits = 8;
    ASSERT_TRUE(gfx_gif_map_set_count(image->map, 256));
    for (int i = 0; i < 256; i++) {
        uint8_t *e = image->map->entries + i * 4;
        e[0] = 255, e[1] = (uint8_t)i, e[2] = (uint8_t)(255 - i), e[3] = (uint8_t)(i * 7);
    }
    ASSERT_TRUE(gfx_gif_image_alloc_rows(image));
    uint32_t state = 1;
    for (int i = 0; i < w * h; i++) {
        state = state * 214013 + 2531011;
        image->pixels[i] = (uint8_t)(state >> 16);
    }
    std::vector<uint8_t> bytes;
    gfx_gif_encode(model.get(), bytes);
    ASSERT_GT(bytes.size(), 4096u * 9 / 8 + 768);

    gif_model_ptr back = gif_read(bytes);
    ASSERT_NE(back, nullptr);
    const gfx_gif_image *read = gif_images(back.get())[0];
    ASSERT_EQ(0, memcmp(read->pixels, image->pixels, (size_t)w * h));

    int sw = 0, sh = 0, channels = 0;
    uint8_t *rgba = stbi_load_from_memory(bytes.data(), (int)bytes.size(), &sw, &sh, &channels, 4);
    ASSERT_NE(rgba, nullptr);
    ASSERT_EQ(sw, w);
    ASSERT_EQ(sh, h);
    for (int i = 0; i < w * h; i++) {
        const uint8_t *e = image->map->entries + image->pixels[i] * 4;
        ASSERT_EQ(0, memcmp(rgba + i * 4, e + 1, 3)) << "pixel " << i;
    }
    stbi_image_free(rgba);
}

// An interlaced image is written in the four passes and read back whole.
TEST(gif_writer, interlaced_round_trip)
{
    gif_model_ptr model(gfx_gif_new());
    model->screen->width = 5;
    model->screen->height = 11;
    model->screen->global_map = 1;
    model->screen->map_bits = 4;
    ASSERT_TRUE(gfx_gif_map_set_count(model->screen->map, 16));
    gfx_gif_image *image = gfx_gif_append_image(model.get());
    image->width = 5;
    image->height = 11;
    image->interlaced = 1;
    ASSERT_TRUE(gfx_gif_image_alloc_rows(image));
    for (int i = 0; i < 55; i++)
        image->pixels[i] = (uint8_t)(i % 16);
    std::vector<uint8_t> bytes;
    gfx_gif_encode(model.get(), bytes);
    gif_model_ptr back = gif_read(bytes);
    ASSERT_NE(back, nullptr);
    const gfx_gif_image *read = gif_images(back.get())[0];
    EXPECT_EQ(read->interlaced, 1);
    EXPECT_EQ(0, memcmp(read->pixels, image->pixels, 55));
}

// What the recording writes reads back as the same indices and tables.
TEST_F(gif_recording, write_then_read)
{
    gfx_gif_capture c = capture(0, 0, FW - 1, FH - 1);
    c.use_fps = 0;
    c.delay = 7;
    for (int k = 0; k < 3; k++) {
        for (int i = 0; i < FW * FH; i++)
            frame[i] = (uint32_t)((i * 37 + k * 50) & 0xFF) << 16 | (uint32_t)((i * 11) & 0xFF) << 8 | (uint32_t)(k * 60);
        gfx_gif_add_frame(0, frame.data(), &c);
    }
    gif_model_ptr back = gif_read(encoded());
    ASSERT_NE(back, nullptr);
    EXPECT_STREQ(back->signature, "GIF87a");
    auto written = gif_images(gfx_gif_recording);
    auto read = gif_images(back.get());
    ASSERT_EQ(read.size(), 3u);
    for (int k = 0; k < 3; k++) {
        ASSERT_EQ(read[k]->map->count, 256);
        for (int e = 0; e < 256; e++)
            ASSERT_EQ(0, memcmp(read[k]->map->entries + e * 4 + 1, written[k]->map->entries + e * 4 + 1, 3));
        EXPECT_EQ(0, memcmp(read[k]->pixels, written[k]->pixels, FW * FH)) << "frame " << k;
    }
    ASSERT_EQ(back->block_count, 7);
    EXPECT_EQ(back->blocks[1]->ext->subblocks[0]->data[1], 7);
}

struct loop_case {
    uint8_t loop, forever;
    int32_t count;
    uint8_t low, high;
};

TEST_F(gif_recording, loop_count)
{
    const loop_case cases[] = {
        {1, 1, 5, 0xFF, 0xFF}, {1, 0, 5, 5, 0}, {1, 0, 70000, 0xFF, 0xFF}, {1, 0, -3, 0, 0},
    };
    // Without a loop count the animation plays once: no looping block,
    // whose 0 would mean "for ever".
    gfx_gif_capture once = capture(0, 0, 1, 1);
    once.loop = 0, once.loop_forever = 1, once.loop_count = 5;
    gfx_gif_add_frame(0, frame.data(), &once);
    for (int32_t b = 0; b < gfx_gif_recording->block_count; b++)
        EXPECT_FALSE(gfx_gif_recording->blocks[b]->ext && gfx_gif_recording->blocks[b]->ext->label == 255);
    for (const loop_case &lc : cases) {
        gfx_gif_capture c = capture(0, 0, 1, 1);
        c.loop = lc.loop, c.loop_forever = lc.forever, c.loop_count = lc.count;
        gfx_gif_add_frame(0, frame.data(), &c);
        EXPECT_EQ(subblock(0, 0), bytes_of("NETSCAPE2.0"));
        EXPECT_EQ(subblock(0, 1), (std::vector<uint8_t>{1, lc.low, lc.high})) << "count " << lc.count;
    }
}

struct delay_case {
    uint8_t use_fps;
    int32_t fps, delay, want;
};

TEST_F(gif_recording, frame_delay)
{
    const delay_case cases[] = {
        {1, 25, 7, 4}, {1, 30, 7, 3}, {1, 0, 7, 7}, {1, -4, 7, 7}, {0, 25, 7, 7}, {0, 0, 70000, 65535}, {0, 0, -5, 0},
    };
    for (const delay_case &dc : cases) {
        gfx_gif_capture c = capture(0, 0, 1, 1);
        c.use_fps = dc.use_fps, c.fps = dc.fps, c.delay = dc.delay;
        gfx_gif_add_frame(0, frame.data(), &c);
        EXPECT_EQ(subblock(1), (std::vector<uint8_t>{0, (uint8_t)dc.want, (uint8_t)(dc.want >> 8), 0}))
            << "fps " << dc.fps << " delay " << dc.delay;
    }
}

struct corner_case {
    int x0, y0, x1, y1;
    int left, top, width, height;
};

// Corners in either order give one box; corners off the frame are clamped
// to it.
TEST_F(gif_recording, capture_box)
{
    const corner_case cases[] = {
        {1, 2, 5, 4, 1, 2, 5, 3}, {5, 4, 1, 2, 1, 2, 5, 3}, {-3, -2, 100, 100, 0, 0, FW, FH}, {9, 9, 9, 9, 7, 5, 1, 1},
    };
    for (const corner_case &cc : cases) {
        gfx_gif_capture c = capture(cc.x0, cc.y0, cc.x1, cc.y1);
        gfx_gif_add_frame(0, frame.data(), &c);
        EXPECT_EQ(c.left, cc.left);
        EXPECT_EQ(c.top, cc.top);
        EXPECT_EQ(c.width, cc.width);
        EXPECT_EQ(c.height, cc.height);
        EXPECT_EQ(gfx_gif_capture_width, cc.width);
        EXPECT_EQ(gfx_gif_recording->screen->height, cc.height);
    }
}

// A slot outside the capture slots, or one without a buffer, adds nothing.
TEST_F(gif_recording, capture_slot_is_checked)
{
    gfx_gif_capture c = capture(0, 0, 1, 1);
    log_capture log;
    gfx_gif_add_frame(99, frame.data(), &c);
    gfx_gif_add_frame(-1, frame.data(), &c);
    frame_pool[0] = nullptr;
    gfx_gif_add_frame(0, frame.data(), &c);
    EXPECT_EQ(c.frames, 0);
    EXPECT_EQ(gfx_gif_recording, nullptr);
    EXPECT_TRUE(log.contains("gif: no capture buffer in slot 99"));
}

std::vector<std::filesystem::path> gifs_in(const std::filesystem::path &dir)
{
    std::vector<std::filesystem::path> found;
    std::error_code ec;
    for (const auto &entry : std::filesystem::directory_iterator(dir, ec))
        if (entry.path().extension() == ".gif")
            found.push_back(entry.path());
    return found;
}

// Snapshots go to dat\snap, or to the data folder's snap_dir; with no
// recording the file is empty; a snap_dir leaving the data folder is
// refused; a missing folder is made; a failed write is logged.
TEST_F(gif_recording, snapshot_save)
{
    run_dir_fixture run;
    gfxlib_calls.datetime_stamp = records_format_datetime;
    std::filesystem::create_directories(run.path() / "dat" / "snap");
    std::filesystem::create_directories(run.path() / "dat" / "shots");
    config_clear();
    gfx_gif_snapshot_save();
    auto files = gifs_in(run.path() / "dat" / "snap");
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(std::filesystem::file_size(files[0]), 0u);
    // "mrph-" and the stamp DDMMYY-hhmmss.
    EXPECT_EQ(files[0].filename().string().rfind("mrph-", 0), 0u);
    EXPECT_EQ(files[0].filename().string().size(), std::string("mrph-121226-174500.gif").size());
    std::filesystem::remove(files[0]);

    gfx_gif_capture c = capture(0, 0, 1, 1);
    gfx_gif_add_frame(0, frame.data(), &c);
    config_add_line("snap_dir=shots");
    gfx_gif_snapshot_save();
    files = gifs_in(run.path() / "dat" / "shots");
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(read_file(files[0].string()), encoded());

    config_clear();
    config_add_line("snap_dir=../outside");
    log_capture log;
    gfx_gif_snapshot_save();
    EXPECT_EQ(gifs_in(run.path() / "dat" / "snap").size(), 1u);
    EXPECT_TRUE(log.contains("gif: snap_dir ../outside refused, saving under snap"));

    // A missing folder is made; a folder name taken by a file cannot be.
    config_clear();
    config_add_line("snap_dir=missing");
    gfx_gif_snapshot_save();
    EXPECT_EQ(gifs_in(run.path() / "dat" / "missing").size(), 1u);
    run.write_data("blocker", {1});
    config_clear();
    config_add_line("snap_dir=blocker");
    gfx_gif_snapshot_save();
    EXPECT_TRUE(log.contains_text("gif: cannot write dat\\blocker\\mrph-"));
}

}  // namespace
