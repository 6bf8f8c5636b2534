// The fader maps from their list (keys, names, the fallback map, thumbnails
// and previews) and the shared blend tables.
#include "fader_map_pack.h"
#include "mixer_fixture.h"

#include "core/log.h"
#include "gfxlib/gfx_load_ahead.h"
#include "mixer/effects/mixer_effects.h"

#include <tuple>

class fader_maps_test : public mixer_fixture {};

// The comment and the blank line take no slot, the carriage returns stay out of the names, and the
// lower-case keys of the list come out as capitals.
TEST_F(fader_maps_test, list_lines_give_keys_and_file_names)
{
    pack_fixture pack(two_map_pack());
    fader_maps_load();
    ASSERT_EQ(mixer_fader_map_count, 2);
    EXPECT_EQ(fader_maps[0].key, 'A');
    EXPECT_EQ(fader_maps[1].key, 'B');
    EXPECT_EQ(fader_maps[0].file, "wipe.tga");
    EXPECT_EQ(fader_maps[1].file, "ring.tga");
    EXPECT_EQ(fader_maps[1].path, "morphotrack\\fadermaps\\ring.tga");
    const fader_map &m = fader_maps[1];
    ASSERT_EQ(m.map.kind, gfx_kind_8bit);
    EXPECT_EQ(m.map.width, 8);
    EXPECT_EQ(m.map.height, 4);
    EXPECT_EQ(m.map.pixels[0], 20);
    // The thumbnail is 32 x 24 although the map is twice as wide as high, while the preview keeps
    // the proportions: 128 wide gives 4 * 128 / 8 = 64 high.
    EXPECT_EQ(m.thumbnail.width, 32);
    EXPECT_EQ(m.thumbnail.height, 24);
    EXPECT_EQ(m.thumbnail.pixels[32 * 24 - 1], 20);
    EXPECT_EQ(m.preview.width, 128);
    EXPECT_EQ(m.preview.height, 4 * 128 / 8);
    EXPECT_EQ(m.preview.pixels[0], 20);
    EXPECT_EQ(fader_map_find("ring.tga"), 1);
    // The search compares case exactly and answers -1 when no file name matches.
    EXPECT_EQ(fader_map_find("RING.TGA"), -1);
}

TEST_F(fader_maps_test, a_list_without_maps_still_gives_one_black_map)
{
    // An empty list, one with only a comment, and one whose files are not in the pack all end the
    // same way. The loads follow one another without a free between them, so each has to replace
    // the last one's map.
    const char *lists[] = {"", "# nothing\n", "a gone.tga\nb missing.tga\n"};
    for (const char *list : lists) {
        pack_fixture pack(fader_map_pack_members(list, {}));
        fader_maps_load();
        ASSERT_EQ(mixer_fader_map_count, 1) << list;
        EXPECT_EQ(fader_maps[0].file, "missing-fader");
        ASSERT_NE(fader_maps[0].map.pixels, nullptr);
        EXPECT_EQ(fader_maps[0].map.width, x_res);
        EXPECT_EQ(fader_maps[0].map.pixels[x_res * y_res - 1], 0);
    }
}

TEST_F(fader_maps_test, unreadable_list_logs_and_falls_back)
{
    pack_fixture pack;
    // The old capture is released first; assigning directly would construct the new one while the
    // old one still lives.
    logs.reset();
    logs = std::make_unique<log_capture>();
    fader_maps_load();
    EXPECT_TRUE(logs->contains("faders: load error"));
    ASSERT_EQ(mixer_fader_map_count, 1);
    // The fallback's key stays lower case, unlike keys read from a list.
    EXPECT_EQ(fader_maps[0].key, 'q');
    EXPECT_EQ(fader_maps[0].path, "missing-fader");
}

TEST_F(fader_maps_test, fader_list_names_another_list)
{
    std::vector<pack_member> members = two_map_pack();
    members.push_back(text_member("morphotrack\\fadermaps\\other.txt", "z ring.tga\n"));
    pack_fixture pack(members);
    // The setting has to be in place before the load. The named list is looked up in the same
    // folder and replaces list.txt rather than adding to it, so only one map remains.
    config_add_line("fader_list=other.txt");
    fader_maps_load();
    ASSERT_EQ(mixer_fader_map_count, 1);
    EXPECT_EQ(fader_maps[0].key, 'Z');
    EXPECT_EQ(fader_maps[0].file, "ring.tga");
}

TEST_F(fader_maps_test, long_lines_are_cut_and_colour_maps_turn_grey)
{
    // 127 characters of the first line, then its rest as a line of its own.
    std::string list = "c " + std::string(125, 'x') + "d wipe.tga\n";
    std::vector<pack_member> members = fader_map_pack_members(list, {{"wipe.tga", 10}});
    std::vector<uint8_t> blue(8 * 4 * 3, 0);
    // Pixels are stored blue first, so setting each third byte from 0 gives pure blue.
    for (size_t i = 0; i < blue.size(); i += 3)
        blue[i] = 255;
    members.push_back({"morphotrack\\fadermaps\\blue.tga", tga_file(2, 24, 8, 4, blue)});
    // Member 0 is the list, which fader_map_pack_members puts first; it is replaced here to name
    // the colour map as well.
    members[0] = text_member("morphotrack\\fadermaps\\list.txt", list + "e blue.tga\n");
    pack_fixture pack(members);
    fader_maps_load();
    ASSERT_EQ(mixer_fader_map_count, 2);
    EXPECT_EQ(fader_maps[0].key, 'D');
    EXPECT_EQ(fader_maps[1].map.kind, gfx_kind_8bit);
    // Blue weighs 28 out of 256, so full blue becomes 7140 >> 8 = 27.
    EXPECT_EQ(fader_maps[1].map.pixels[0], (28 * 255) >> 8);
}

// The maps the list names, decoded and scaled to the frame ahead (the
// start-up does), load to the same maps, log lines and memory count as
// loads without it; the names follow the list's own reading.
TEST_F(fader_maps_test, maps_decoded_ahead_load_as_without_them)
{
    // The list mixes what the name reader must cope with: both kinds of comment, a trailing word,
    // leading blanks and a missing file. The missing one is still among the names, since they come
    // from the list's text alone.
    std::vector<pack_member> members =
        fader_map_pack_members("a wipe.tga\r\n# note\n;x\nb big.tga extra\n  c blue.tga\nd gone.tga\n", {{"wipe.tga", 10}});
    // Neither 20 x 10 nor 13 x 7 is the frame's size, so both maps have to be scaled, and the
    // comparison covers scaling as well as decoding.
    members.push_back({"morphotrack\\fadermaps\\big.tga", tga_file(3, 8, 20, 10, pattern_pixels(20, 10, 1, 7))});
    members.push_back({"morphotrack\\fadermaps\\blue.tga", tga_file(2, 24, 13, 7, pattern_pixels(13, 7, 3, 29))});
    pack_fixture pack(members);
    std::vector<std::string> names;
    fader_maps_ahead_names(names);
    const std::string folder = "morphotrack\\fadermaps\\";
    EXPECT_EQ(names, (std::vector<std::string>{folder + "wipe.tga", folder + "big.tga", folder + "blue.tga",
                                               folder + "gone.tga"}));
    // The fixture's capture is released because the lambda makes its own for each load.
    logs.reset();
    auto load = [] {
        // Freed before the memory count is read, so the difference holds this load alone and not
        // the release of the previous maps.
        fader_maps_free();
        log_capture log;
        const int64_t before = alloc_mem_total;
        fader_maps_load();
        std::vector<std::tuple<uint8_t, std::string, std::vector<uint8_t>, std::vector<uint8_t>, std::vector<uint8_t>>>
            maps;
        auto bytes = [](const picture &p) {
            return std::vector<uint8_t>(p.pixels, p.pixels + gfx_picture_bytes(p));
        };
        for (int32_t i = 0; i < mixer_fader_map_count; i++) {
            const fader_map &m = fader_maps[i];
            maps.emplace_back(m.key, m.path, bytes(m.map), bytes(m.thumbnail), bytes(m.preview));
        }
        return std::make_tuple(maps, log.lines(), alloc_mem_total - before);
    };
    // The plain load runs first, before anything is decoded ahead, and serves as the reference;
    // gone.tga drops out, leaving three maps.
    const auto alone = load();
    EXPECT_EQ(std::get<0>(alone).size(), 3u);
    gfx_load_ahead(names, x_res, y_res);
    EXPECT_EQ(load(), alone);
    gfx_load_ahead_stop();
}

TEST_F(fader_maps_test, invert_turns_map_and_thumbnail_over)
{
    pack_fixture pack(two_map_pack());
    fader_maps_load();
    mixer_fader_map_invert(1);
    EXPECT_EQ(fader_maps[1].map.pixels[31], 255 - 20);
    EXPECT_EQ(fader_maps[1].thumbnail.pixels[0], 255 - 20);
    EXPECT_EQ(fader_maps[0].map.pixels[0], 10);
    // Indices just past the end and below zero must change nothing. The third call then inverts
    // map 1 again, which brings 235 back to 20.
    mixer_fader_map_invert(2);      // no such map
    mixer_fader_map_invert(-1);
    mixer_fader_map_invert(1);
    EXPECT_EQ(fader_maps[1].map.pixels[31], 20);
}

TEST_F(fader_maps_test, blend_tables_clamp_their_index)
{
    for (int copy = 0; copy < 4; copy++) {
        const fader_weight_table &w = fader_weight_tables[copy];
        EXPECT_EQ(w.weight[0], 0u);
        // Index 256 stands for the value 0 here, so this is the value 255: 255 * 127 / 256 is 126
        // in whole numbers, stored times 256. Far past the range, index 700 gives 127 * 256 =
        // 32512.
        EXPECT_EQ(w.weight[256 + 255], 255u * 127 / 256 * 256);
        EXPECT_EQ(w.weight3[700][2], 32512u);
        // Each entry holds the same weight in both 16-bit halves.
        EXPECT_EQ(w.pair3[256 + 128][1], 127u + 127u * 65536);
        EXPECT_EQ(w.pair3[600][0], 255u + 255u * 65536);
        const fader_byte_table &b = fader_byte_tables[copy];
        // 300 lies 44 past the offset of 256, giving 211. The two diff samples sit either side of
        // that offset: 255 - 10 below it and 266 - 256 above it.
        EXPECT_EQ(b.mirror[300], 255 - 44);
        EXPECT_EQ(b.satur[400], 255);
        EXPECT_EQ(b.diff[10], 245);
        EXPECT_EQ(b.diff[266], 10);
    }
}

// The sample production's four generated maps load with their keys, and
// each is a grey ramp of its own shape.
TEST_F(fader_maps_test, sample_production_maps_load)
{
    // Set before the load, because maps are scaled to the frame size in force at that time.
    frame_size_guard wide{64, 36};
    pack_fixture pack(members_of_dir(MORPHOTRACK_GFXDATA_DIR));
    fader_maps_load();
    ASSERT_EQ(mixer_fader_map_count, 4);
    const char *files[] = {"ramp.tga", "ring.tga", "box.tga", "blotch.tga"};
    const char keys[] = "HRBN";
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(fader_maps[i].file, files[i]);
        EXPECT_EQ(fader_maps[i].key, keys[i]);
        ASSERT_EQ(fader_maps[i].map.width, 64);
        ASSERT_EQ(fader_maps[i].map.height, 36);
    }
    const uint8_t *ramp = fader_maps[0].map.pixels;
    // Row 18 is the middle of 36. The ramp brightens from left to right, while ring and box are
    // darker at the centre than at the corner or the side.
    EXPECT_LT(ramp[18 * 64 + 2], ramp[18 * 64 + 61]);
    const uint8_t *ring = fader_maps[1].map.pixels;
    EXPECT_LT(ring[18 * 64 + 32], ring[0]);
    const uint8_t *box = fader_maps[2].map.pixels;
    EXPECT_LT(box[18 * 64 + 32], box[18 * 64 + 1]);
    fader_maps_free();
}
