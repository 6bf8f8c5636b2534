#include "gfxlib/gfx_gif.h"

#include "gif_fixture.h"
#include "support/test_fixtures.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

namespace {

// Two colours are enough for the decoder: every case uses code size 2
// (clear 4, end 5, first free code 6, codes start 3 bits wide and grow to 4
// when the running code passes 8).
const std::vector<uint8_t> grey4 = {0, 0, 0, 80, 80, 80, 160, 160, 160, 240, 240, 240};

struct decode_case {
    const char *label;
    int width, height;
    std::vector<gif_code> codes;
    std::vector<std::vector<uint8_t>> rows;
};

void PrintTo(const decode_case &c, std::ostream *os)
{
    *os << c.label;
}

// Rows worked out by hand from the decoder's rules.
const decode_case decode_cases[] = {
    // 1, then 6 before it is defined: the last string (1) plus its own
    // first character; 7 = 6 + 2 expands to 1 1 2.
    {"kwkwk", 8, 1, {{4, 3}, {1, 3}, {6, 3}, {2, 3}, {7, 4}, {0, 4}}, {{1, 1, 1, 2, 1, 1, 2, 0}}},
    // The end code on the last pixel completes the row; the next row goes
    // on with the running code one further (entry 7 is never made).
    {"end_code_last", 3, 2, {{4, 3}, {1, 3}, {2, 3}, {5, 3}, {3, 4}, {3, 4}, {3, 4}}, {{1, 2, 0}, {3, 3, 3}}},
    // An earlier end code leaves the rest of its row 0; the row's last code
    // is not kept, so the next row defines nothing with its first code.
    {"end_code_early", 4, 2, {{4, 3}, {1, 3}, {5, 3}, {2, 3}, {3, 4}, {0, 4}, {1, 4}}, {{1, 0, 0, 0}, {2, 3, 0, 1}}},
    // A clear code in the middle of a row empties the table: 6 is then the
    // KwKwK string of 1 again, not 1 2.
    {"clear_mid_row", 6, 1, {{4, 3}, {1, 3}, {2, 3}, {6, 3}, {4, 4}, {1, 3}, {6, 3}}, {{1, 2, 1, 2, 1, 1}}},
    // 7 is neither defined nor the code being defined: only its row is
    // given up; the next row decodes (8 = 2 3).
    {"undefined_code", 4, 2, {{4, 3}, {1, 3}, {7, 3}, {2, 3}, {3, 4}, {8, 4}}, {{1, 0, 0, 0}, {2, 3, 2, 3}}},
    // 6 = 1 2 does not fit the first row: its 2 starts the second.
    {"spill_into_next_row", 3, 2, {{4, 3}, {1, 3}, {2, 3}, {6, 3}, {3, 4}, {0, 4}}, {{1, 2, 1}, {2, 3, 0}}},
};

class gif_decode : public testing::TestWithParam<decode_case> {};

TEST_P(gif_decode, rows_follow_the_decoder_rules)
{
    const decode_case &c = GetParam();
    gif_builder gif(c.width, c.height, grey4);
    gif.image(0, 0, c.width, c.height, 2, gif_subblocks(gif_pack_codes(c.codes))).trailer();
    gif_model_ptr model = gif_read(gif.bytes);
    ASSERT_NE(model, nullptr);
    auto images = gif_images(model.get());
    ASSERT_EQ(images.size(), 1u);
    for (int y = 0; y < c.height; y++)
        EXPECT_EQ(gif_row(images[0], y), c.rows[y]) << "row " << y;
}

INSTANTIATE_TEST_SUITE_P(cases, gif_decode, testing::ValuesIn(decode_cases),
                         [](const auto &info) { return std::string(info.param.label); });

// The data sub-blocks may split codes anywhere: one byte per sub-block
// decodes the same rows.
TEST(gif_decode_data, codes_split_across_sub_blocks)
{
    const decode_case &c = decode_cases[0];
    gif_builder gif(c.width, c.height, grey4);
    gif.image(0, 0, c.width, c.height, 2, gif_subblocks(gif_pack_codes(c.codes), 1)).trailer();
    gif_model_ptr model = gif_read(gif.bytes);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(gif_row(gif_images(model.get())[0], 0), c.rows[0]);
}

// A file cut off in its image data: the codes read as 0 from there on, so
// the pixels past the cut are index 0; the model is still given.
TEST(gif_decode_data, truncated_data_reads_as_zero)
{
    gif_builder gif(4, 2, grey4);
    gif.image(0, 0, 4, 2, 2, gif_subblocks(gif_pack_codes({{4, 3}, {1, 3}, {2, 3}, {3, 3}}), 255, false));
    std::vector<uint8_t> bytes = gif.bytes;
    bytes.pop_back();   // the last data byte (bits of code 3) is gone too
    gif_model_ptr model = gif_read(bytes);
    ASSERT_NE(model, nullptr);
    auto images = gif_images(model.get());
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(gif_row(images[0], 0), (std::vector<uint8_t>{1, 2, 0, 0}));
    EXPECT_EQ(gif_row(images[0], 1), (std::vector<uint8_t>{0, 0, 0, 0}));
}

// Ten interlaced rows, one pixel each, holding 0..9 in file order: the
// rows of the picture were stored in the order 0, 8, 4, 2, 6, 1, 3, 5, 7, 9.
TEST(gif_decode_data, interlaced_rows_come_in_pass_order)
{
    std::vector<gif_code> codes = {{16, 5}};
    for (int v = 0; v < 10; v++)
        codes.push_back({v, 5});
    std::vector<uint8_t> table(16 * 3, 0);
    gif_builder gif(1, 10, table);
    gif.image(0, 0, 1, 10, 4, gif_subblocks(gif_pack_codes(codes)), {}, true).trailer();
    gif_model_ptr model = gif_read(gif.bytes);
    ASSERT_NE(model, nullptr);
    const gfx_gif_image *image = gif_images(model.get())[0];
    EXPECT_EQ(image->interlaced, 1);
    const int order[10] = {0, 8, 4, 2, 6, 1, 3, 5, 7, 9};
    for (int k = 0; k < 10; k++)
        EXPECT_EQ(image->rows[order[k]][0], k) << "file row " << k;
}

// A minimum code size past 11 would need tables past 4,096 codes: the
// image keeps index 0 everywhere, its data is skipped, and the blocks after
// it are read. So is an image of no pixels, whose decoder reads nothing.
TEST(gif_decode_data, unusable_images_keep_the_list_in_step)
{
    const std::vector<uint8_t> good = gif_subblocks(gif_pack_codes({{4, 3}, {3, 3}, {2, 3}}));
    gif_builder gif(2, 1, grey4);
    gif.image(0, 0, 2, 1, 12, gif_subblocks({0xFF, 0xFF, 0xFF}))
        .image(0, 0, 0, 0, 2, good)
        .image(0, 0, 2, 1, 2, good)
        .trailer();
    gif_model_ptr model = gif_read(gif.bytes);
    ASSERT_NE(model, nullptr);
    auto images = gif_images(model.get());
    ASSERT_EQ(images.size(), 3u);
    EXPECT_EQ(gif_row(images[0], 0), (std::vector<uint8_t>{0, 0}));
    EXPECT_EQ(images[1]->width, 0);
    EXPECT_EQ(gif_row(images[2], 0), (std::vector<uint8_t>{3, 2}));
}

// The model holds the file as read: signature, screen fields, tables as
// 255, red, green, blue, and the blocks in file order.
TEST(gif_model, holds_the_file_as_read)
{
    const std::vector<uint8_t> local = {9, 8, 7, 6, 5, 4};
    gif_builder gif(5, 4, grey4, "GIF89a");
    gif.extension(255, {{'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'}, {1, 0, 0}})
        .control(3)
        .image(1, 2, 2, 1, 2, gif_subblocks(gif_pack_codes({{4, 3}, {1, 3}, {0, 3}})), local)
        .trailer();
    gif_model_ptr model = gif_read(gif.bytes);
    ASSERT_NE(model, nullptr);
    EXPECT_STREQ(model->signature, "GIF89a");
    const gfx_gif_screen *s = model->screen;
    EXPECT_EQ(s->width, 5);
    EXPECT_EQ(s->height, 4);
    EXPECT_EQ(s->global_map, 1);
    EXPECT_EQ(s->colour_res, 8);
    EXPECT_EQ(s->map_bits, 2);
    ASSERT_EQ(s->map->count, 4);
    EXPECT_EQ(0, memcmp(s->map->entries + 4, "\xFF\x50\x50\x50", 4));

    ASSERT_EQ(model->block_count, 3);
    EXPECT_EQ(model->blocks[0]->kind, '!');
    EXPECT_EQ(model->blocks[0]->ext->label, 255);
    ASSERT_EQ(model->blocks[0]->ext->count, 2);
    EXPECT_EQ(model->blocks[0]->ext->subblocks[0]->length, 11);
    EXPECT_EQ(model->blocks[1]->ext->label, 249);
    EXPECT_EQ(model->blocks[1]->ext->subblocks[0]->data[3], 3);
    ASSERT_EQ(model->blocks[2]->kind, ',');
    const gfx_gif_image *image = model->blocks[2]->image;
    EXPECT_EQ(image->left, 1);
    EXPECT_EQ(image->top, 2);
    EXPECT_EQ(image->local_map, 1);
    EXPECT_EQ(image->map_bits, 1);
    ASSERT_EQ(image->map->count, 2);
    EXPECT_EQ(0, memcmp(image->map->entries, "\xFF\x09\x08\x07\xFF\x06\x05\x04", 8));
    EXPECT_EQ(gif_row(image, 0), (std::vector<uint8_t>{1, 0}));
}

// Cut-off headers: a two-byte field that cannot be read whole reads as 0;
// a file that does not start with "GIF" gives no model.
TEST(gif_model, short_and_foreign_files)
{
    gif_builder gif(300, 200);
    std::vector<uint8_t> cut(gif.bytes.begin(), gif.bytes.begin() + 9);     // width and one byte of height
    gif_model_ptr model = gif_read(cut);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->screen->width, 300);
    EXPECT_EQ(model->screen->height, 0);
    EXPECT_EQ(model->block_count, 0);

    EXPECT_EQ(gif_read({'G', 'I'}), nullptr);
    EXPECT_EQ(gif_read({'P', 'N', 'G', '8', '7', 'a'}), nullptr);
    EXPECT_EQ(gfx_gif_read("dat\\no-such-file.gif"), nullptr);
}

TEST(gif_model, reads_a_file_from_disk)
{
    run_dir_fixture run;
    gif_builder gif(2, 1, grey4);
    gif.image(0, 0, 2, 1, 2, gif_subblocks(gif_pack_codes({{4, 3}, {3, 3}, {1, 3}}))).trailer();
    run.write_data("pictures\\anim.gif", gif.bytes);
    gif_model_ptr model(gfx_gif_read("dat\\pictures\\anim.gif"));
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(gif_row(gif_images(model.get())[0], 0), (std::vector<uint8_t>{3, 1}));
}

// A file larger than the reader's 64 KB window reads from disk exactly as
// from memory (the data here are arbitrary codes: rows given up included).
TEST(gif_model, large_file_reads_as_from_memory)
{
    run_dir_fixture run;
    std::vector<uint8_t> data(150000);
    uint32_t state = 3;
    for (uint8_t &b : data) {
        state = state * 214013 + 2531011;
        b = (uint8_t)(state >> 16);
    }
    std::vector<uint8_t> table(256 * 3, 7);
    gif_builder gif(400, 400, table);
    gif.image(0, 0, 400, 400, 8, gif_subblocks(data)).image(0, 0, 2, 1, 8, gif_subblocks({0, 1, 2})).trailer();
    run.write_data("big.gif", gif.bytes);
    gif_model_ptr from_disk(gfx_gif_read("dat\\big.gif"));
    gif_model_ptr from_memory = gif_read(gif.bytes);
    ASSERT_NE(from_disk, nullptr);
    ASSERT_NE(from_memory, nullptr);
    ASSERT_EQ(from_disk->block_count, 2);
    ASSERT_EQ(from_memory->block_count, 2);
    for (int k = 0; k < 2; k++) {
        const gfx_gif_image *a = from_disk->blocks[k]->image, *b = from_memory->blocks[k]->image;
        ASSERT_EQ(a->width, b->width);
        EXPECT_EQ(0, memcmp(a->pixels, b->pixels, (size_t)a->width * a->height)) << "image " << k;
    }
}

struct bound_case {
    const char *label;
    int screen_w, screen_h;
    std::vector<std::array<int, 4>> images;     // left, top, width, height
    int64_t model_pixels;
    int blocks;                                 // what the model keeps
    const char *line;                           // the start of the line logged
};

// Limits: a 20-byte file may not ask for gigabytes. An image outside the
// logical screen, or past the model's index bytes, ends the block list; a
// screen past its limit reads no blocks. Each logs a line.
TEST(gif_model, sizes_from_the_file_are_bounded)
{
    const bound_case cases[] = {
        {"outside", 4, 4, {{0, 0, 2, 2}, {3, 0, 2, 1}, {0, 0, 1, 1}}, 1 << 20, 1,
         "gif: image 3,0 2x1 outside the 4x4 screen"},
        {"screen", 65535, 65535, {{0, 0, 65535, 65535}}, 1 << 20, 0, "gif: screen 65535x65535 past"},
        {"model", 4, 4, {{0, 0, 2, 2}, {0, 0, 2, 2}, {0, 0, 2, 2}}, 10, 2, "gif: images past 10 index bytes"},
    };
    const std::vector<uint8_t> data = gif_subblocks(gif_pack_codes({{4, 3}, {1, 3}}));
    for (const bound_case &c : cases) {
        gif_limits_guard limits({gfx_gif_default_limits.screen_pixels, c.model_pixels, 1 << 20});
        log_capture log;
        gif_builder gif(c.screen_w, c.screen_h, grey4);
        for (const auto &im : c.images)
            gif.image(im[0], im[1], im[2], im[3], 2, data);
        gif_model_ptr model = gif_read(gif.trailer().bytes);
        ASSERT_NE(model, nullptr) << c.label;
        EXPECT_EQ(model->block_count, c.blocks) << c.label;
        EXPECT_LE(model->decoded_pixels, c.model_pixels) << c.label;
        EXPECT_TRUE(log.contains_text(c.line)) << c.label;
    }
}

}  // namespace
