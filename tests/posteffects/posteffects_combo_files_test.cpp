// Combo files: loading the combos folder of a temporary data folder, and
// saving a slot's set with its icon and reading it back.
#include "combo_rig.h"

#include "core/pack.h"
#include "mixer/mixer.h"
#include "support/picture_fixture.h"
#include "support/test_fixtures.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

class combo_files : public combo_rig {
protected:
    void SetUp() override
    {
        combo_rig::SetUp();
        // The default icon: a plain 64 x 24 picture of one colour.
        std::vector<uint8_t> grey(64 * 24 * 3, 77);
        run.write_data(combo_default_icon, tga_file(2, 24, 64, 24, grey));
        saved_mix = mix_frame;
    }
    void TearDown() override
    {
        mix_frame = saved_mix;
        combo_rig::TearDown();
    }
    void combo_file(const std::string &name, const std::string &text)
    {
        std::vector<uint8_t> bytes(text.begin(), text.end());
        run.write_data(std::string(combo_folder) + name, bytes);
    }
    static bool default_icon(const combo_slot &row)
    {
        return row.icon.width == 64 && row.icon.height == 24 && row.icon.pixels && row.icon.pixels[0] == 77;
    }
    std::filesystem::path combos_dir() const { return run.path() / "dat" / "morphotrack" / "combos"; }

    run_dir_fixture run;
    log_capture log;
    void *saved_mix = nullptr;
};

TEST_F(combo_files, loading_cases)
{
    const std::string long_name(100, 'n');
    // A 300-character line: a comment of 127, a HUE line padded to 127 and
    // a GRAY line padded to 46.
    std::string line300 = "#" + std::string(126, 'c') + "hue,77" + std::string(121, ' ') + "gray" +
                          std::string(42, ' ');
    combo_file("a.cmb", "init\r\nhue,10\r\n");
    combo_file("b.cmb", "$combo_name,first\r\n$combo_pos,5\r\n$combo_desc,a,b\r\ninit\r\ngray\r\n");
    combo_file("c.cmb", "$combo_name,second\r\n$combo_pos,5\r\ninit\r\nnega,on\r\n");
    combo_file("d.cmb", "$combo_name," + long_name + "\n$combo_pos,<free>\ninit\n" + line300 + "\n");
    combo_file("e.cmb", "$combo_icon,../x.tga\ninit\n\x0fhue,200\n");
    combo_file("f.cmb", "$combo_pos,600\ninit\n");
    combo_load_all();

    // No "$" lines: the first free row, no name, the default icon.
    const combo_slot &a = combo_slots[0];
    ASSERT_TRUE(a.used);
    EXPECT_STREQ(a.name, "");
    EXPECT_TRUE(default_icon(a));
    EXPECT_EQ(a.set->hue_level, 10);
    // Two files with one row: the first read keeps it.
    const combo_slot &b = combo_slots[5];
    EXPECT_STREQ(b.name, "FIRST");
    EXPECT_STREQ(b.description, "a");
    EXPECT_EQ(b.set->gray, 1);
    EXPECT_EQ(b.set->nega, 0);
    // A long name is cut to 63; the long line is three lines.
    const combo_slot &d = combo_slots[1];
    EXPECT_EQ(std::string(d.name), std::string(63, 'N'));
    EXPECT_EQ(d.set->hue_level, 77);
    EXPECT_EQ(d.set->gray, 1);
    // A refused icon name, and 0x0F ending the file.
    const combo_slot &e = combo_slots[2];
    EXPECT_TRUE(log.contains("> combo < refused icon name: ../x.tga"));
    EXPECT_TRUE(default_icon(e));
    EXPECT_EQ(e.set->hue_level, 0);
    // Row 600 is no row; row 450 holds the clean set.
    EXPECT_EQ(combo_count, 4);
    ASSERT_NE(combo_slots[combo_row_default].set, nullptr);
    EXPECT_EQ(combo_slots[combo_row_default].set->hue, 0);
}

// Every icon a row keeps is 64 x 24 pixels of 32 bits, whatever the file
// holds: other sizes are scaled to it and say so; an 8-bit picture is
// refused for the default icon.
TEST_F(combo_files, icons_of_other_sizes_become_64_by_24)
{
    struct {
        const char *file;
        int width, height, depth;
        const char *line;       // null: no line expected
        bool own;               // the row keeps its own picture, not the default
    } cases[] = {
        {"fit.tga", 64, 24, 24, nullptr, true},
        {"wide.tga", 640, 240, 24, "> combo < icon morphotrack\\combos\\wide.tga is 640x240, scaled to 64x24", true},
        {"tiny.tga", 16, 8, 32, "> combo < icon morphotrack\\combos\\tiny.tga is 16x8, scaled to 64x24", true},
        {"grey.tga", 64, 24, 8, "> combo < icon morphotrack\\combos\\grey.tga is not a 32-bit picture, refused", false},
    };
    for (size_t i = 0; i < std::size(cases); i++) {
        const auto &c = cases[i];
        const int bytes = c.depth / 8;
        std::vector<uint8_t> pixels((size_t)c.width * c.height * bytes, 200);
        run.write_data(std::string(combo_folder) + c.file, tga_file(c.depth == 8 ? 3 : 2, (uint8_t)c.depth, c.width,
                                                                    c.height, pixels));
        combo_file("icon" + std::to_string(i) + ".cmb",
                   "$combo_pos," + std::to_string(i) + "\n$combo_icon," + c.file + "\ninit\n");
    }
    combo_load_all();
    for (size_t i = 0; i < std::size(cases); i++) {
        const auto &c = cases[i];
        SCOPED_TRACE(c.file);
        const picture &icon = combo_slots[i].icon;
        ASSERT_TRUE(combo_slots[i].used);
        ASSERT_NE(icon.pixels, nullptr);
        EXPECT_EQ(icon.kind, gfx_kind_32bit);
        EXPECT_EQ(icon.width, 64);
        EXPECT_EQ(icon.height, 24);
        // The loader's bilinear weights lose a little on a plain colour.
        EXPECT_NEAR(icon.pixels[0], c.own ? 200 : 77, c.own ? 6 : 0);
        EXPECT_NEAR(icon.pixels[(64 * 24 - 1) * 4 + 2], c.own ? 200 : 77, c.own ? 6 : 0);
        if (c.line) {
            EXPECT_TRUE(log.contains(c.line));
        }
    }
}

TEST_F(combo_files, an_unreadable_combo_is_skipped)
{
    std::filesystem::create_directories(combos_dir() / "x.cmb");
    combo_file("y.cmb", "init\ngray\n");
    combo_load_all();
    EXPECT_EQ(combo_count, 1);
}

TEST_F(combo_files, save_then_load)
{
    // The frame: each pixel holds its position.
    std::vector<uint32_t> frame(64 * 48);
    for (int y = 0; y < 48; y++)
        for (int x = 0; x < 64; x++)
            frame[(size_t)y * 64 + x] = 0x00000000u | (uint32_t)(y << 16) | (uint32_t)(x << 8) | (uint32_t)(x + y);
    mix_frame = frame.data();
    live[2].hue = 1, live[2].hue_level = 123, live[2].mirror_ver = 1;

    EXPECT_EQ(combo_save({"", "x", 2, 0, 0}), -1);
    int32_t row = combo_save({"Drift and fold", "Soft", 2, 100, 40});
    ASSERT_EQ(row, 0);
    EXPECT_STREQ(combo_slots[0].name, "DRIFT AND FOL");
    EXPECT_EQ(combo_slots[0].set->hue_level, 123);
    ASSERT_EQ(combo_save({"again", "", 2, 0, 0}), 1);

    // Two saves within one second: two combo files and two icons. The
    // first save's file is the one naming DRIFT.
    int files = 0;
    std::string first, text;
    for (const auto &e : std::filesystem::directory_iterator(combos_dir())) {
        files++;
        std::string name = e.path().filename().string();
        std::vector<uint8_t> bytes = read_file(e.path().string());
        std::string content(bytes.begin(), bytes.end());
        if (name.size() > 9 && name.substr(name.size() - 4) == ".cmb" && content.find("DRIFT") != std::string::npos) {
            first = name.substr(5, name.size() - 9);
            text = content;
        }
    }
    ASSERT_EQ(files, 4);
    ASSERT_FALSE(first.empty());
    std::string head = "$combo_name,DRIFT AND FOL\r\n$combo_desc,SOFT\r\n$combo_pos,0\r\n$combo_icon,mrph-" +
                       first + ".tga\r\ninit\r\n";
    EXPECT_EQ(text.substr(0, head.size()), head);
    EXPECT_TRUE(log.contains("> COMBO SAVE < morphotrack\\combos\\mrph-" + first + ".tga"));

    // The icon: the area kept inside the frame (x 0..63 from 0, y 24..47),
    // bottom row first, B, G, R.
    std::vector<uint8_t> icon = read_file((combos_dir() / ("mrph-" + first + ".tga")).string());
    ASSERT_EQ(icon.size(), (size_t)combo_icon_file_size);
    const uint8_t header[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 64, 0, 24, 0, 24, 0};
    EXPECT_TRUE(std::equal(header, header + 18, icon.begin()));
    auto pixel = [&](int x, int y) { return icon.data() + 18 + ((23 - y) * 64 + x) * 3; };
    EXPECT_EQ(pixel(5, 0)[0], 5 + 24);
    EXPECT_EQ(pixel(5, 0)[1], 5);
    EXPECT_EQ(pixel(5, 0)[2], 24);
    EXPECT_EQ(pixel(63, 23)[2], 47);

    // Read back in a fresh start.
    std::vector<uint8_t> saved_icon(combo_slots[0].icon.pixels, combo_slots[0].icon.pixels + 64 * 24 * 4);
    combo_free_all();
    live[0] = clean();
    combo_load_all();
    ASSERT_TRUE(combo_slots[0].used);
    EXPECT_STREQ(combo_slots[0].name, "DRIFT AND FOL");
    EXPECT_STREQ(combo_slots[0].description, "soft");
    EXPECT_EQ(combo_slots[0].set->hue_level, 123);
    EXPECT_EQ(combo_slots[0].set->mirror_ver, 1);
    ASSERT_EQ(combo_slots[0].icon.width, 64);
    for (int i = 0; i < 64 * 24; i++)
        ASSERT_EQ(memcmp(combo_slots[0].icon.pixels + i * 4, saved_icon.data() + i * 4, 3), 0) << i;
    EXPECT_EQ(combo_count, 2);
}

TEST_F(combo_files, a_full_table_refuses_a_save)
{
    for (int row = 0; row < combo_slot_count; row++)
        combo_slots[row].used = 1;
    EXPECT_EQ(combo_save({"full", "", 0, 0, 0}), -1);
    EXPECT_TRUE(log.contains("ERROR (combo_save) >> maximum 450 combos"));
}

// Deleting frees the row and takes it out of every slot's record, so a
// running fade towards it ends and a combo saved into the row later is
// nobody's choice; rows outside the table and empty rows are refused.
TEST_F(combo_files, a_deleted_combo_leaves_every_slot)
{
    put_combo(4, clean());
    put_combo(5, clean());
    combo_count = 2;
    combo_fades[2].xfade_on = 1;
    ASSERT_TRUE(combo_apply(2, 4));
    ASSERT_TRUE(combo_apply(3, 5));
    for (int32_t slot = 0; slot < 4; slot++)
        combo_fades[slot].selected[4] = combo_fades[slot].marked[4] = combo_fades[slot].selected[5] = 1;
    live[2].flag_xfade_level = 90;
    EXPECT_TRUE(combo_delete(4));
    EXPECT_EQ(combo_slots[4].used, 0);
    EXPECT_EQ(combo_slots[4].set, nullptr);
    EXPECT_EQ(combo_count, 1);
    for (int32_t slot = 0; slot < 4; slot++) {
        EXPECT_EQ(combo_fades[slot].selected[4], 0);
        EXPECT_EQ(combo_fades[slot].marked[4], 0);
        EXPECT_EQ(combo_fades[slot].selected[5], 1);
    }
    EXPECT_EQ(combo_fades[2].active, 0);
    EXPECT_EQ(live[2].flag_xfade_level, 0);
    for (int32_t row : {4, -1, combo_slot_count, combo_row_default})
        EXPECT_FALSE(combo_delete(row)) << row;
    EXPECT_EQ(combo_count, 1);
}

}  // namespace
