/*
 * Runs the posteffects start-up against small packs built in memory and checks what it leaves in
 * the global tables, counts, frame pool and log. Each fixture test sets a frame size if 64 x 48
 * will not do, then calls start(), which installs a pack, sets the mask option and runs
 * posteffects_init. The checks read the globals directly, so the order matters: frame size and
 * random seed have to be in place before start(). TearDown releases the buffers and clears the
 * configuration so that the next test begins from nothing.
 */
#include "posteffects/posteffects.h"

#include "core/config.h"
#include "core/engine/engine_frames.h"
#include "core/core_state.h"
#include "core/crand.h"
#include "core/frame_pool.h"
#include "core/source.h"
#include "gfxlib/gfx_cache.h"
#include "posteffects/posteffects_resources.h"
#include "posteffects/posteffects_tables.h"
#include "support/frame_size.h"
#include "support/picture_fixture.h"
#include "support/test_fixtures.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

const char font_folder[] = "morphotrack\\posteffects\\font\\";
const char offset_folder[] = "morphotrack\\posteffects\\offset\\";
const char mask_folder[] = "morphotrack\\posteffects\\mask\\";

pack_member bytes_member(const std::string &name, std::vector<uint8_t> bytes)
{
    return pack_member{name, std::move(bytes)};
}

// A grey TGA of the frame's size whose pixels come from their position.
template <typename level_fn>
pack_member grey_member(const std::string &name, int w, int h, level_fn level)
{
    // The cast to a byte wraps above 255. The level functions used here stay below that: on a 64 x
    // 48 frame x * 4 ends at 252, y * 5 at 235 and x + y at 110.
    std::vector<uint8_t> pixels((size_t)w * (size_t)h);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            pixels[(size_t)y * w + x] = (uint8_t)level(x, y);
    // In the TGA header, type 3 is uncompressed greyscale, and 8 is the number of bits per pixel.
    return bytes_member(name, tga_file(3, 8, w, h, pixels));
}

// Runs the start-up on a 64 x 48 frame with a pack of its own.
class posteffects_startup_test : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Runs before the fixture's members are destroyed, so the frame size and the pack are
        // still in place during the release.
        posteffects_release();
        config_clear();
    }

    // May be called more than once in a test. The configuration is cleared first, so a mask option
    // from an earlier call does not carry over, and posteffects_init comes last because it depends
    // on both the pack and the option.
    void start(const std::vector<pack_member> &members, bool masks_on)
    {
        pack = std::make_unique<pack_fixture>(members);
        config_clear();
        if (masks_on)
            config_add_line("posteffects_masks_on");
        posteffects_init();
    }

    // Declared first, so the frame has its size before the pack and the log exist, and gets its
    // old size back after they are gone.
    frame_size_guard size{64, 48};
    std::unique_ptr<pack_fixture> pack;
    log_capture log;
};

TEST_F(posteffects_startup_test, start_up_lines_and_the_dummy_mask)
{
    const struct {
        bool masks_on;
        bool mask_warning;
    } cases[] = {{false, false}, {true, true}};
    for (const auto &c : cases) {
        // A capture for each round keeps the lines of the first start-up out of the checks on the
        // second.
        log_capture lines;
        start({}, c.masks_on);
        EXPECT_TRUE(lines.contains("Warning! Zero offsets defined for posteffects!"));
        EXPECT_EQ(lines.contains("Warning! Zero masks defined for posteffects! Generating dummie..."),
                  c.mask_warning);
        EXPECT_EQ(posteffects_masks_loaded, c.masks_on);
        // With an empty pack and masks on, the count is 1 and not 0, because a generated mask
        // fills the gap. With masks off nothing is generated and no warning appears.
        EXPECT_EQ(posteffects_mask_count, c.masks_on ? 1 : 0);
        EXPECT_EQ(posteffects_offset_count, 0);
        EXPECT_EQ(posteffects_font_count, 0);
    }
    // The dummy: each row holds its row number, repeating every 256 rows.
    size.set(8, 300);
    start({}, true);
    const picture &m = posteffects_masks[0].pic;
    ASSERT_EQ(m.kind, gfx_kind_8bit);
    ASSERT_EQ(m.width, 8);
    ASSERT_EQ(m.height, 300);
    for (int row : {0, 1, 255, 256, 257, 299})
        EXPECT_EQ(m.pixels[row * 8 + 3], row & 255) << row;
    EXPECT_EQ(posteffects_masks[0].thumbnail.width, 32);
}

// The noise store is the engine thread's generator drawn in order, over a
// frame of several bands of the fill, whichever threads fill them.
TEST_F(posteffects_startup_test, noise_is_the_thread_generator_in_order)
{
    size.set(256, 192);
    // The same seed is set again below to replay the sequence. One extra draw on this thread
    // before the noise is filled would shift every byte and fail the comparison.
    csrand(777);
    start({}, false);
    const uint8_t *noise = static_cast<const uint8_t *>(frame_pool[pool_noise_work]);
    ASSERT_NE(noise, nullptr);
    // 256 x 192 pixels at four bytes each make 196,608 bytes, above the 131,072 asked for here. A
    // smaller frame might not split the fill at all.
    ASSERT_GT(frame_bytes(), 65536u * 2);
    csrand(777);
    for (size_t i = 0; i < frame_bytes(); i++)
        ASSERT_EQ(noise[i], (uint8_t)(crand() % 255)) << i;
}

TEST_F(posteffects_startup_test, buffers_tables_and_records)
{
    start({}, false);
    for (int s = 0; s < 4; s++) {
        for (int base : {pool_snapshot, pool_zoom_map, pool_feedback, pool_merge, pool_noise, pool_grad_vect_map,
                         pool_emboss_map, pool_offset_map, pool_sphere})
            EXPECT_NE(frame_pool[base + s], nullptr) << base << "+" << s;
        EXPECT_NE(posteffect_gapper_stores[s][0], nullptr);
        EXPECT_EQ(combo_fades[s].autochange_time, 1);
        EXPECT_EQ(combo_fades[s].autochange_index, -1);
        EXPECT_EQ(combo_fades[s].duration, 5);
    }
    for (int i = 0; i < 8; i++)
        EXPECT_NE(frame_pool[pool_lens_tables + i], nullptr);
    const uint8_t *noise = static_cast<const uint8_t *>(frame_pool[pool_noise_work]);
    ASSERT_NE(noise, nullptr);
    bool varied = false;
    for (size_t i = 0; i < frame_bytes(); i++) {
        // The noise is a remainder of 255, so its values run from 0 to 254.
        ASSERT_LT(noise[i], 255);
        // One byte that differs from the first is enough to rule out a buffer left at a single
        // value.
        varied = varied || noise[i] != noise[0];
    }
    EXPECT_TRUE(varied);
    const uint8_t *difference = static_cast<const uint8_t *>(frame_pool[pool_difference]);
    ASSERT_NE(difference, nullptr);
    // The entry at row a, column b is a - b, held at 0 when negative: 200 - 50 gives 150, while 50
    // - 200 gives 0.
    EXPECT_EQ(difference[200 * 256 + 50], 150);
    EXPECT_EQ(difference[50 * 256 + 200], 0);
    EXPECT_EQ(posteffects_grey_palette[3 * 77 + 2], 77);
    ASSERT_EQ(posteffects_row_offsets.size(), 48u);
    // Row offsets count bytes, not pixels: three rows of 64 pixels at four bytes are 768.
    EXPECT_EQ(posteffects_row_offsets[3], 3 * 64 * 4);
    EXPECT_EQ(vectorize_point_count, 1000);
    // This pool slot points at a global object and not at a buffer of its own.
    EXPECT_EQ(frame_pool[pool_emboss_light], &posteffects_emboss_light);
}

TEST_F(posteffects_startup_test, font_sizes_and_brightness_maps)
{
    posteffects_font font;
    // Glyphs take one bit per pixel, so the count is the file size over width * height / 8: 2048 /
    // 8 = 256, 2048 / 32 = 64 and 2048 / 16 = 128. A size of 9x9, an empty size, and 7 bytes where
    // one 8x8 glyph needs 8 are all refused.
    const struct {
        const char *size;
        size_t bytes;
        int32_t glyphs, width, height;
    } cases[] = {
        {"8x8", 2048, 256, 8, 8}, {"16x16", 2048, 64, 16, 16}, {"8x16", 2048, 128, 8, 16},
        {"9x9", 2048, 0, 0, 0},   {"", 2048, 0, 0, 0},         {"8x8", 7, 0, 0, 0},
    };
    for (const auto &c : cases) {
        // A fresh font each round, so that a refused build cannot show the figures of the case
        // before it.
        font = posteffects_font{};
        bool built = posteffects_font_build(font, std::vector<uint8_t>(c.bytes, 1), c.size);
        EXPECT_EQ(built, c.glyphs > 0) << c.size << " " << c.bytes;
        EXPECT_EQ(font.glyph_count, c.glyphs) << c.size;
        EXPECT_EQ(font.width, c.width);
        EXPECT_EQ(font.height, c.height);
    }

    // Glyph j of a ramp font has brightness j: step i maps to glyph
    // 1 + i * 254 / 255.
    std::vector<uint8_t> ramp(256 * 8);
    // Eight bytes make one glyph, so i / 8 fills all the rows of glyph j with the value j.
    for (size_t i = 0; i < ramp.size(); i++)
        ramp[i] = (uint8_t)(i / 8);
    ASSERT_TRUE(posteffects_font_build(font, ramp, "8x8"));
    // The division drops the fraction: step 128 gives 1 + 127 = 128, and step 255 gives 255. Step
    // 0 gives 1, so glyph 0 is not used.
    for (int i : {0, 1, 128, 254, 255})
        EXPECT_EQ(font.brightness[i], 1 + i * 254 / 255) << i;

    // All dark: min 255, max 0, the map reads T backwards; T[0] holds
    // glyph 1 (glyph 0 cannot mark its entry), every other entry 0.
    ASSERT_TRUE(posteffects_font_build(font, std::vector<uint8_t>(4 * 8, 0), "8x8"));
    EXPECT_EQ(font.brightness[255], 1);
    for (int i = 0; i < 255; i++)
        ASSERT_EQ(font.brightness[i], 0) << i;
}

TEST_F(posteffects_startup_test, a_forty_row_list_loads_thirty_two)
{
    std::string fonts, masks;
    for (int i = 0; i < 40; i++) {
        // Each row names the same file, so one pack member serves all forty.
        fonts += "ramp.fnt 8x8\r\n";
        masks += "m.tga\r\n";
    }
    std::vector<uint8_t> ramp(256 * 8);
    for (size_t i = 0; i < ramp.size(); i++)
        ramp[i] = (uint8_t)(i / 8);
    start({text_member(std::string(font_folder) + "list.txt", fonts),
           bytes_member(std::string(font_folder) + "ramp.fnt", ramp),
           text_member(std::string(mask_folder) + "list.txt", masks),
           grey_member(std::string(mask_folder) + "m.tga", 64, 48, [](int x, int y) { return x + y; })},
          true);
    EXPECT_EQ(posteffects_font_count, 32);
    // Fonts are stored under the bare name, without folder or extension, whereas masks keep their
    // full path, as the check on masks[31] shows.
    EXPECT_EQ(posteffects_fonts[31].name, "ramp");
    EXPECT_EQ(posteffects_fonts[31].glyph_count, 256);
    EXPECT_EQ(posteffects_mask_count, 32);
    EXPECT_EQ(posteffects_masks[31].name, "morphotrack\\posteffects\\mask\\m.tga");
    EXPECT_FALSE(log.contains("Warning! Zero masks defined for posteffects! Generating dummie..."));
}

TEST_F(posteffects_startup_test, rows_with_missing_files_are_skipped)
{
    auto h = grey_member(std::string(offset_folder) + "h.tga", 64, 48, [](int x, int) { return x * 4; });
    auto v = grey_member(std::string(offset_folder) + "v.tga", 64, 48, [](int, int y) { return y * 5; });
    // The first offset row is dropped whole although its h.tga exists, because its second file
    // does not. The row after it then takes index 0, leaving no gap.
    start({text_member(std::string(font_folder) + "list.txt", "gone.fnt 8x8\r\n"),
           text_member(std::string(offset_folder) + "list.txt", "h.tga gone.tga\r\nh.tga v.tga\r\n"), h, v},
          false);
    EXPECT_EQ(posteffects_font_count, 0);
    ASSERT_EQ(posteffects_offset_count, 1);
    EXPECT_FALSE(log.contains("Warning! Zero offsets defined for posteffects!"));
    const posteffects_offset &o = posteffects_offsets[0];
    ASSERT_NE(o.full_table, nullptr);
    // On the border a pixel's own values: H 0 and V 0 at the corner.
    EXPECT_EQ(o.full_table[0], 0);
    // Inside, 17 samples: H = 4x and V = 5y average to the pixel's own.
    int32_t x = 10, y = 20;
    // 4335 is 17 * 255, so this is the average of 17 samples scaled to the last column or row.
    // Here dx = 42840 / 4335 = 9 and dy = 79900 / 4335 = 18, which makes the entry (9 + 18 * 64) *
    // 4 = 4644.
    int32_t dx = 17 * 4 * x * 63 / 4335, dy = 17 * 5 * y * 47 / 4335;
    EXPECT_EQ(o.full_table[y * 64 + x], (dx + dy * 64) * 4);
    EXPECT_EQ(o.thumbnail.width, 32);
    EXPECT_EQ(o.thumbnail.height, 24);
}

TEST_F(posteffects_startup_test, the_engine_end_forgets_every_buffer_of_the_start_up)
{
    start({}, false);
    // Releasing the pool also has to null the gapper stores, which are reached through an array of
    // their own; a stale pointer there would outlast its buffer.
    frame_pool_release();
    for (int s = 0; s < 4; s++) {
        EXPECT_EQ(posteffect_gapper_stores[s][0], nullptr);
        EXPECT_EQ(posteffect_gapper_stores[s][1], nullptr);
        EXPECT_EQ(frame_pool[pool_snapshot + s], nullptr);
    }
    EXPECT_EQ(frame_pool[pool_polar], nullptr);
    // A second start-up takes everything afresh.
    start({}, false);
    EXPECT_NE(posteffect_gapper_stores[3][1], nullptr);
}

TEST_F(posteffects_startup_test, overlay_list_holds_the_cached_pictures)
{
    // Pictures left over from other tests would shift the indices, and the check below expects
    // picture i at index i.
    gfx_cache_clear();
    // Sized once and not grown afterwards, so the addresses handed to the cache stay valid until
    // the cache is cleared at the end of the test.
    std::vector<picture> pictures(40);
    for (int i = 0; i < 40; i++)
        gfx_cache_add(&pictures[i], ("pic" + std::to_string(i)).c_str(), "test");
    start({}, false);
    ASSERT_EQ(posteffects_overlay_count, 40);
    for (int i = 0; i < 40; i++)
        EXPECT_EQ(posteffects_overlay_list[i], i);
    gfx_cache_clear();
}

TEST_F(posteffects_startup_test, reset_keeps_the_mask_choice_when_asked)
{
    start({}, true);
    posteffects_mask_count = 4;     // as if four masks had loaded
    posteffect_set live = posteffect_default_set;
    // With four masks, 6 is out of range and comes back as 6 % 4 = 2, while 3 fits and stays.
    live.mask1 = 6;
    live.mask2 = 3;
    live.mask_xfade_level = 77;
    live.mask_intensity = 99;
    // Values unlike the start-up ones, so that the checks after the reset can tell whether slot 2
    // was really restored.
    combo_fades[2].autochange_index = 9;
    combo_fades[2].duration = 40;
    combo_fades[2].active = 1;

    source_ctx ctx;
    ctx.slot = 2;
    ctx.keep_masks = 1;
    ctx.params = &live;
    posteffects_reset(&ctx);
    // The reset writes the kept mask values into the global default set, so they are checked there
    // and not in `live`.
    const posteffect_set &d = posteffect_default_set;
    EXPECT_EQ(d.mask, 1);
    EXPECT_EQ(d.mask1, 2);
    EXPECT_EQ(d.mask2, 3);
    EXPECT_EQ(d.mask_xfade_level, 77);
    EXPECT_EQ(d.mask_intensity, 99);
    EXPECT_EQ(combo_fades[2].autochange_index, -1);
    EXPECT_EQ(combo_fades[2].autochange_time, 1);
    EXPECT_EQ(combo_fades[2].duration, 5);
    EXPECT_EQ(combo_fades[2].active, 0);

    // The "reset" line does not keep them.
    ctx.line = "reset";
    // The test leaves keep_masks as it set it above, yet this path brings the mask fields in
    // `live` back to 0 and the intensity to 255.
    posteffects_load_line(&ctx);
    EXPECT_EQ(live.mask, 0);
    EXPECT_EQ(live.mask1, 0);
    EXPECT_EQ(live.mask_intensity, 255);
}

TEST_F(posteffects_startup_test, the_sample_production_loads_whole)
{
    start(members_of_dir(MORPHOTRACK_PEDATA_DIR), true);
    EXPECT_EQ(posteffects_font_count, 3);
    EXPECT_EQ(posteffects_fonts[1].name, "rings");
    EXPECT_EQ(posteffects_fonts[1].width, 16);
    EXPECT_EQ(posteffects_fonts[2].height, 16);
    EXPECT_EQ(posteffects_offset_count, 3);
    EXPECT_EQ(posteffects_mask_count, 4);
    EXPECT_EQ(posteffects_masks[0].name, "morphotrack\\posteffects\\mask\\iris.tga");
    // The light map keeps its own size of 256 x 256 whatever the frame, here 64 x 48.
    EXPECT_EQ(posteffects_emboss_light.width, 256);
    EXPECT_EQ(posteffects_emboss_light.height, 256);
    EXPECT_FALSE(log.contains_text("Warning!"));
    EXPECT_FALSE(log.contains_text("ERROR"));
}

}  // namespace
