// vecwrl's data files: the line cutting the four readers share, each file's
// fields and flags, the lines that have no room in the tables, and missing
// files.
#include "sources/generative/vecwrl.h"

#include "core/source.h"
#include "sources/generative/generative_sources.h"
#include "support/picture_fixture.h"
#include "support/test_fixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Each piece is copied into its own string, since the callback is only handed a view. Returning
// true asks the reader to go on, so the list ends where the reader itself stops.
std::vector<std::string> cut(const std::string &data, size_t max)
{
    std::vector<std::string> lines;
    vecwrl_each_line(data, max, [&](std::string_view line) {
        lines.emplace_back(line);
        return true;
    });
    return lines;
}

using strings = std::vector<std::string>;

TEST(VecwrlData, LinesAreCutAtLfAndShiftInAndByLength)
{
    // With max 3, "abcdefg" gives "abc", "def", "g". In "abc\nd" the length cut comes before the
    // LF is read, so that LF then ends a line with nothing in it. 0x0F ends the line when there is
    // text before it and ends the whole reading when there is none.
    const struct {
        const char *what;
        std::string data;
        size_t max;
        strings lines;
    } cases[] = {
        {"CR LF", "a,b\r\nc\r\n", 100, {"a,b", "c"}},
        {"last line without LF", "a\nb", 100, {"a", "b"}},
        {"empty line by LF", "a\n\nb\n", 100, {"a", "", "b"}},
        {"0x0F ends a full line, reading goes on", std::string("a\x0f" "b\n"), 100, {"a", "b"}},
        {"0x0F on an empty line stops", std::string("a\n\x0f" "b\n"), 100, {"a"}},
        {"overlong line: the rest is the next line", "abcdefg\n", 3, {"abc", "def", "g"}},
        {"a cut right before LF leaves an empty line", "abc\nd", 3, {"abc", "", "d"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(cut(c.data, c.max), c.lines) << c.what;
}

// Table contents are checked against what each fixture says they hold.
class VecwrlReaders : public ::testing::Test {
protected:
    // The tables are globals shared by all the tests here, so they are emptied on both sides of
    // each one; otherwise counts and records of one test could show up in the next.
    void SetUp() override { vecwrl_clear(); }
    void TearDown() override { vecwrl_clear(); }
    log_capture log;
};

TEST_F(VecwrlReaders, IntWithoutSeparatorIsOnePath)
{
    // Blanks around a number are accepted. The total is the sum of the path's durations, here 1000
    // + 2000.
    vecwrl_read_int("1000, 400 ,200,90,5,6,7\n2000,420,190,60,-5,0,300\n");
    ASSERT_EQ(vecwrl_paths.count, 1);
    const vecwrl_path &p = vecwrl_paths.paths[0];
    EXPECT_EQ(p.count, 2);
    EXPECT_EQ(p.total, 3000);
    const vecwrl_keyframe &k = p.keys[0];
    EXPECT_EQ(k.duration, 1000);
    EXPECT_EQ(k.lon, 400);
    EXPECT_EQ(k.lat, 200);
    EXPECT_EQ(k.width, 90);
    EXPECT_EQ(k.tilt_x, 5);
    EXPECT_EQ(k.tilt_y, 6);
    EXPECT_EQ(k.depth, 7);
    EXPECT_EQ(p.keys[1].tilt_x, -5);
}

TEST_F(VecwrlReaders, IntEndingInSeparatorHasAnEmptyLastPath)
{
    // The separator opens the next path at once, even when no keyframe follows it, so a reader of
    // the table must cope with a path of count 0.
    vecwrl_read_int("1000,400,200,90,0,0,0\n---\n");
    EXPECT_EQ(vecwrl_paths.count, 2);
    EXPECT_EQ(vecwrl_paths.paths[1].count, 0);
    EXPECT_EQ(vecwrl_paths.paths[1].total, 0);
}

TEST_F(VecwrlReaders, IntLinesWithoutRoomAreLeftOutWithALogLine)
{
    // A keyframe that is left out adds nothing to the total either: 1 + 2 + 3 = 6, not 10.
    vecwrl_read_int("1,1\n2,2\n3,3\n4,4\n");
    EXPECT_EQ(vecwrl_paths.paths[0].count, 3);
    EXPECT_EQ(vecwrl_paths.paths[0].total, 6);
    EXPECT_TRUE(log.contains_text("keyframes past 3 ignored"));

    // Six paths for five places: the fifth keeps its own keyframe of 5 and is not overwritten by
    // the sixth.
    vecwrl_read_int("1\n---\n2\n---\n3\n---\n4\n---\n5\n---\n6\n");
    EXPECT_EQ(vecwrl_paths.count, vecwrl_path_max);
    EXPECT_EQ(vecwrl_paths.paths[4].keys[0].duration, 5);
    EXPECT_TRUE(log.contains_text("paths past 5 ignored"));
}

TEST_F(VecwrlReaders, IntRefusesKeyframesUnderAMillisecond)
{
    // Refused lines take up no place, so the third line becomes keyframe 0. Negative durations are
    // refused like 0.
    vecwrl_read_int("0,400\n-5,410\n100,420\n");
    ASSERT_EQ(vecwrl_paths.paths[0].count, 1);
    EXPECT_EQ(vecwrl_paths.paths[0].keys[0].lon, 420);
    EXPECT_TRUE(log.contains_text("a keyframe of 0 ms ignored"));
}

TEST_F(VecwrlReaders, IntReadAgainLeavesNoEarlierKeyframes)
{
    // The first read leaves keyframes 2 and 3 in path 1. The second read opens path 1 but puts
    // nothing in it, so a count other than 0 would be left over from before.
    vecwrl_read_int("1\n---\n2\n3\n");
    vecwrl_read_int("5\n---\n");
    EXPECT_EQ(vecwrl_paths.count, 2);
    EXPECT_EQ(vecwrl_paths.paths[1].count, 0);
}

TEST_F(VecwrlReaders, OutlineEndsAndMoves)
{
    // Five points come out of eight lines: the blank line and both separators add none, and the
    // leading "----" has no point before it to end. "ABC" does add one, as point 3.
    vecwrl_read_vvv2("----\n  10.5 , -20.25\n\n11,-21, !x\n12,-22\nABC\n----\n13,14\n");
    ASSERT_EQ(vecwrl_outline_count, 5);
    const vecwrl_point *p = vecwrl_outline;
    EXPECT_FLOAT_EQ(p[0].lon, 10.5f);
    EXPECT_FLOAT_EQ(p[0].lat, -20.25f);
    EXPECT_EQ(p[0].end + p[0].move, 0);
    EXPECT_EQ(p[1].move, 1);
    EXPECT_EQ(p[1].end, 0);
    EXPECT_EQ(p[3].end, 1) << "\"----\" ends the last point read";
    EXPECT_FLOAT_EQ(p[3].lon, 0.0f) << "a line that is no number reads 0";
    // The last point has no separator after it, and the end of the text does not set its end flag.
    EXPECT_EQ(p[4].end, 0);
}

// Builds one record of 21 tab-separated fields, numbered 0 to 20. The values carry the record and
// field number, so a reader that is off by one column gets a visibly wrong value; "x" marks the
// fields the test does not check.
std::string seismic_line(int n, const std::string &text_b)
{
    std::string line;
    for (int f = 0; f <= 20; f++) {
        if (f)
            line += '\t';
        // For n = 2 these fields read 22 to 27, which the test expects as values[0] to values[5].
        if (f >= 2 && f <= 7)
            line += std::to_string(n * 10 + f);
        else if (f == 18)
            line += text_b;
        else if (f == 16)
            line += "Region " + std::to_string(n);
        else if (f == 8 || f == 10 || f == 19 || f == 20)
            line += std::to_string(n) + "." + std::to_string(f);
        else
            line += "x";
    }
    return line + "\n";
}

TEST_F(VecwrlReaders, SeismicFieldsAndLongTexts)
{
    std::string data;
    for (int n = 0; n < 10; n++)
        data += seismic_line(n, n == 3 ? std::string(200, 'W') : "Quake");
    vecwrl_read_seismic(data);
    ASSERT_EQ(vecwrl_quake_count, 10);
    const vecwrl_quake &q = vecwrl_quakes[2];
    // Both texts are stored in lower case, although the line has "Region 2" and "Quake".
    EXPECT_STREQ(q.text_a, "region 2");
    EXPECT_STREQ(q.text_b, "quake");
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(q.values[i], 22 + i);
    EXPECT_FLOAT_EQ(q.f8, 2.8f);
    EXPECT_FLOAT_EQ(q.f10, 2.10f);
    EXPECT_FLOAT_EQ(q.f19, 2.19f);
    EXPECT_FLOAT_EQ(q.f20, 2.20f);
    // 200 characters are cut to 63. Field 19 comes right after this text in the line, so the
    // reader has to skip the part it cut off to find it.
    EXPECT_EQ(std::string(vecwrl_quakes[3].text_b), std::string(63, 'w')) << "cut to its field";
    EXPECT_FLOAT_EQ(vecwrl_quakes[3].f19, 3.19f) << "the fields after a long text stay in place";
    const vecwrl_quake empty{};
    // Whole records are compared, so a stray byte in any field past the ten that were read fails
    // the test.
    for (int i = 10; i < vecwrl_record_max; i++)
        ASSERT_EQ(memcmp(&vecwrl_quakes[i], &empty, sizeof empty), 0) << i;
}

TEST_F(VecwrlReaders, CityFieldsAndShortLines)
{
    // Blanks are kept in the name but skipped around the weight. Latitude comes before longitude
    // here, the reverse of the outline's lines. Fields missing from a short line read as an empty
    // name and zeros.
    vecwrl_read_cities("0,pl, Old Harbour ,x, 1200000 ,12.5,-40.25\n1,pl\n\n");
    ASSERT_EQ(vecwrl_city_count, 3) << "an empty line ended by LF is a city too";
    EXPECT_STREQ(vecwrl_cities[0].name, " Old Harbour ") << "the name is taken as it stands";
    EXPECT_EQ(vecwrl_cities[0].weight, 1200000);
    EXPECT_FLOAT_EQ(vecwrl_cities[0].lat, 12.5f);
    EXPECT_FLOAT_EQ(vecwrl_cities[0].lon, -40.25f);
    EXPECT_STREQ(vecwrl_cities[1].name, "");
    EXPECT_EQ(vecwrl_cities[1].weight, 0);
    EXPECT_FLOAT_EQ(vecwrl_cities[1].lon, 0.0f);
}

TEST_F(VecwrlReaders, MissingFilesLeaveTheirTablesAndTheSourceLoads)
{
    // These two tables are filled by hand first. The pack holds the outline alone, so their
    // contents must survive the load, while the outline gets its two points and the map stays
    // without pixels.
    vecwrl_read_int("1000,400\n");
    vecwrl_read_cities("0,a,Here,x,5,1,2\n");
    pack_fixture pack({text_member("vectorworld\\vvv2.txt", "1,2\n3,4\n")});
    run_dir_fixture run;
    source_ctx ctx;
    vecwrl_handler(msg_load, &ctx);
    EXPECT_EQ(ctx.load_error, 0);
    EXPECT_EQ(vecwrl_paths.count, 1);
    EXPECT_EQ(vecwrl_paths.paths[0].keys[0].lon, 400);
    EXPECT_EQ(vecwrl_city_count, 1);
    EXPECT_EQ(vecwrl_outline_count, 2);
    EXPECT_EQ(vecwrl_map.pixels, nullptr);
}

// The map becomes 32-bit texels at load; a relief that is not 8-bit or is
// short of W / 2 rows is refused once, with its log line.
TEST_F(VecwrlReaders, PicturesAreConvertedOrRefused)
{
    // The relief needs 360 / 2 = 180 rows, so 179 is one short. The 32-bit picture has the right
    // size and is refused for its depth alone.
    const struct {
        const char *what;
        std::vector<uint8_t> relief;
        bool fits;
    } cases[] = {
        {"8-bit 360 x 180", tga_file(3, 8, 360, 180, std::vector<uint8_t>(360 * 180, 7)), true},
        {"8-bit 360 x 179", tga_file(3, 8, 360, 179, std::vector<uint8_t>(360 * 179, 7)), false},
        {"32-bit 360 x 180", tga_file(2, 32, 360, 180, std::vector<uint8_t>(360 * 180 * 4, 7)), false},
    };
    for (const auto &c : cases) {
        // A capture made anew for each case keeps the refusal line of one case from counting in
        // the next.
        log_capture lines;
        pack_fixture pack({{"vectorworld\\heightmap_.tga", tga_file(3, 8, 4, 2, {0, 50, 100, 150, 200, 250, 1, 2})},
                           {"vectorworld\\deepness_.tga", c.relief}});
        vecwrl_load_pictures();
        EXPECT_EQ(vecwrl_relief_fits, c.fits) << c.what;
        EXPECT_EQ(lines.contains_text("deepness_.tga is not an 8-bit picture of 360 x 180"), !c.fits) << c.what;
        ASSERT_EQ(vecwrl_map.kind, gfx_kind_32bit) << c.what;
        // The map's second byte is 50, or 0x32, repeated in the three colour bytes with the top
        // byte 0. The map is converted even when the relief is refused.
        EXPECT_EQ(reinterpret_cast<const uint32_t *>(vecwrl_map.pixels)[1], 0x323232u) << c.what;
    }
}

}  // namespace
