// vecwrl's frame: where the projection puts the box, the pillars and the
// cities, the relief walk over its picture, the fault cases that draw only
// the background, and golden frames of the sample planet.
#include "sources/generative/vecwrl.h"

#include "core/engine_clock.h"
#include "core/source.h"
#include "gfxlib/gfx_text.h"
#include "sources/generative/generative_sources.h"
#include "support/frame_size.h"
#include "support/golden.h"
#include "support/test_fixtures.h"
#include "tools/vecwrl_planet.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// A 1280 x 720 frame over the whole world with no tilt: meridian i at
// column 80 i, parallel j at row 720 - 90 j.
class VecwrlPaint : public ::testing::Test {
protected:
    void SetUp() override
    {
        vecwrl_clear();
        vecwrl_defaults(p);
        p.view_left = -180, p.view_right = 180, p.view_top = 90, p.view_bottom = -90, p.view_width = 720;
        p.show_cities = 0;
        gfx_text_colour = 0xFFFFFF;
    }
    void TearDown() override { vecwrl_clear(); }
    uint32_t at(int x, int y) const { return frame[(size_t)y * 1280 + x] & 0xFFFFFF; }
    void render() { vecwrl_render(p, frame.data(), 0); }
    frame_size_guard size{1280, 720};
    std::vector<uint32_t> frame = std::vector<uint32_t>(1280 * 720, 0x123456);
    vecwrl_params p{};
};

TEST_F(VecwrlPaint, MeridiansAndParallelsWhereTheProjectionPutsThem)
{
    p.depth = 0;    // the planes and the map coincide, the pillars shrink to dots
    render();
    std::set<int> lit_columns, lit_rows;
    for (int y = 0; y < 720; y++)
        for (int x = 0; x < 1280; x++)
            if (at(x, y)) {
                const bool on_meridian = x % 80 == 0, on_parallel = (720 - y) % 90 == 0;
                ASSERT_TRUE(on_meridian || on_parallel) << x << "," << y;
                if (on_meridian && !on_parallel)
                    lit_columns.insert(x);
                if (on_parallel && !on_meridian)
                    lit_rows.insert(y);
            }
    EXPECT_EQ(lit_columns, (std::set<int>{0, 80, 160, 240, 320, 400, 480, 560, 640, 720, 800, 880, 960, 1040,
                                          1120, 1200}));
    EXPECT_EQ(lit_rows, (std::set<int>{0, 90, 180, 270, 360, 450, 540, 630}));
    EXPECT_NE(at(80, 100), 0u) << "a meridian, dotted every second pixel";
    EXPECT_EQ(at(80, 101), 0u);
    EXPECT_EQ(at(402, 90) >> 16, 0u) << "a parallel: colour A, no red";
    EXPECT_GT(at(402, 90) >> 8 & 0xFF, 0xF0u);
    EXPECT_EQ(at(403, 90), 0u);
}

TEST_F(VecwrlPaint, PillarsAreDotsOnLinesThroughThePivot)
{
    render();   // depth 320: front plane 1.5, back plane 0.5
    // Longitude -90, latitude 45: from (160, 90) on the front plane to
    // (480, 270) on the back plane, through (640, 360) when extended.
    EXPECT_NE(at(170, 95), 0u);
    EXPECT_NE(at(170, 96), 0u);
    EXPECT_EQ(at(171, 95), 0u);
    EXPECT_EQ(at(171, 96), 0u);
    EXPECT_NE(at(300, 169), 0u);     // 90 + 140 x 0.5625 = 168.75
    EXPECT_EQ(at(301, 169), 0u);
}

// A zig-zag polyline from longitude -100 in steps of 10, latitudes 20 and
// 30 in turn: the chord of its tenth points runs along latitude 20 (row
// 280) in colour 2, and the segment into a point with the move flag is left
// out.
TEST_F(VecwrlPaint, OutlineChordsAndMoves)
{
    p.depth = 0;
    std::string outline;
    for (int i = 0; i < 12; i++)
        outline += std::to_string(-100 + 10 * i) + (i % 2 ? ",30" : ",20") + (i == 5 ? ",!" : "") + "\n";
    vecwrl_read_vvv2(outline);
    render();
    EXPECT_EQ(at(444, 280) & 0xF0F0FFu, 0xF0F000u) << "the chord from point 10 back to point 0";
    EXPECT_NE(at(408, 260), 0u) << "segment 3 to 4";
    EXPECT_EQ(at(444, 260), 0u) << "segment 4 to 5 is a move";
    EXPECT_EQ(at(445, 260), 0u);
}

TEST_F(VecwrlPaint, CityNamesOnlyAboveTheZoomWeight)
{
    p.show_cities = 1;
    p.depth = 0;
    vecwrl_read_cities("0,x,AB,x,364000,0,-45\n"      // 91 x 4,000: a ring alone
                       "1,x,AB,x,364001,0,45\n");     // one more: ring and name
    render();
    auto white_below = [&](int x, int y) {
        int n = 0;
        for (int dy = 8; dy < 17; dy++)
            for (int dx = 0; dx < 16; dx++)
                n += at(x + dx, y + dy) == 0xFFFFFFu;
        return n;
    };
    // (-45, 0) is at (480, 360), (45, 0) at (800, 360).
    EXPECT_EQ(white_below(480, 360), 0);
    EXPECT_GT(white_below(800, 360), 0);
    // k = 32 - 91 / 16 = 27: radius 27 x 364000 / 20000000 + 2 = 2.
    EXPECT_EQ(at(482, 360), 0xFFFF00u);
    EXPECT_EQ(at(802, 360), 0xFFFF00u);
    EXPECT_EQ(gfx_text_colour, 0xFFFFFFu);
}

TEST_F(VecwrlPaint, CityRingsOfHugeAndNegativeWeights)
{
    p.show_cities = 1;
    p.v3 = 16;  // k = 31
    vecwrl_read_cities("0,x,,x,2000000000,0,-45\n1,x,,x,-1000000,0,45\n");
    render();
    // 31 x 2,000,000,000 / 20,000,000 + 2 = 3102 in 64 bits: wider than the
    // frame, so no pixel of it lands near the centre.
    EXPECT_NE(at(480, 360), 0xFFFF00u);
    EXPECT_NE(at(801, 360), 0xFFFF00u) << "a negative weight draws no ring (else of radius 1)";
}

TEST_F(VecwrlPaint, QuakeMarkerRadiusFromTheFile)
{
    p.show_seismic = 1;
    p.depth = 0;
    std::string line;
    for (int f = 0; f <= 20; f++)
        line += (f ? "\t" : "") + std::string(f == 10 ? "0.3" : f == 18 ? "" : f == 19 ? "0" : f == 20 ? "-45" : "1");
    std::string nan_line = line, huge_line = line;
    nan_line.replace(nan_line.find("0.3"), 3, "nan");
    huge_line.replace(huge_line.find("0.3"), 3, "1e30");
    vecwrl_read_seismic(line + "\n" + nan_line + "\n" + huge_line + "\n");
    p.counter = 0;
    render();
    EXPECT_EQ(at(483, 360), 0xFFFFFFu) << "radius trunc(0.3 x 10) in colour 1";
    p.counter = 1;
    render();
    EXPECT_NE(at(483, 360), 0xFFFFFFu) << "no ring for a NaN";
    p.counter = 2;
    render();   // held to x_res + y_res: done at once, nothing near the centre
    EXPECT_NE(at(483, 360), 0xFFFFFFu);
}

TEST_F(VecwrlPaint, NarrowOrBrokenWindowsDrawOnlyTheBackground)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        const char *what;
        float left, right;
    } cases[] = {{"empty", 10, 10}, {"half a degree", 10, 10.5f}, {"reversed", 10, -30}, {"not a number", nan, 10}};
    for (const auto &c : cases) {
        p.view_left = c.left, p.view_right = c.right;
        p.view_top = 10, p.view_bottom = 10 - (c.right - c.left) * 0.5f;
        std::fill(frame.begin(), frame.end(), 0x123456);
        render();
        for (uint32_t px : frame)
            ASSERT_EQ(px, 0u) << c.what;
    }
    // v3 0 from a line: the tick makes the empty window.
    vecwrl_load_line(p, "v3,0");
    p.int_on = 0;
    vecwrl_tick(p);
    render();
    for (uint32_t px : frame)
        ASSERT_EQ(px, 0u) << "v3 0";
}

// Numbers at the ends of their ranges from the files: a zoom of 2^31
// degrees with a relief to lift, far-off and non-finite positions. UBSan
// stops any overflow or conversion out of range.
TEST_F(VecwrlPaint, ExtremeNumbersFromTheFiles)
{
    gfx_picture_alloc8(&vecwrl_relief, 4, 2);
    ASSERT_NE(vecwrl_relief.pixels, nullptr);
    memset(vecwrl_relief.pixels, 255, 8);
    vecwrl_relief_fits = true;
    vecwrl_read_int("1000,2147483647,-2147483647,2147483647,2147483647,-2147483647,2147483647\n");
    vecwrl_read_cities("0,x,A,x,2147483647,1e30,-1e30\n1,x,B,x,5,nan,inf\n");
    vecwrl_read_vvv2("1e30,1e30\n-1e30,nan\n0,0\n");
    vecwrl_read_seismic("\t\t\t\t\t\t\t\t1e38\t\tinf\t\t\t\t\t\t\t\t\t1e38\t-1e38\n");
    p.show_cities = p.show_seismic = 1;
    engine_time = 500;
    vecwrl_tick(p);
    EXPECT_EQ(p.v3, INT32_MAX);
    render();
    engine_time = 0;
}

TEST_F(VecwrlPaint, FadeReachesEveryPixelOfOddFrames)
{
    frame_size_guard odd(5, 3);
    std::vector<uint32_t> small(15, 0xFF808080u);
    p.keep_bg = 0, p.levels = 128;
    p.view_left = p.view_right = 0;     // nothing else is drawn
    vecwrl_render(p, small.data(), 0);
    for (uint32_t px : small)
        EXPECT_EQ(px, 0x00404040u);
}

// Every byte of a 360 x 180 relief is walked once a row and once a column;
// ASan stops a read past the picture's 64,800 bytes.
TEST_F(VecwrlPaint, ReliefWalksItsPictureExactly)
{
    gfx_picture_alloc8(&vecwrl_relief, 360, 180);
    ASSERT_NE(vecwrl_relief.pixels, nullptr);
    for (int i = 0; i < 360 * 180; i++)
        vecwrl_relief.pixels[i] = (uint8_t)(1 + i % 7);
    vecwrl_relief_fits = true;
    p.depth = 0;
    render();
    // The relief colour at opacity 64 over black, away from the box.
    int relief = 0;
    for (uint32_t px : frame)
        relief += (px & 0xFF) > ((px >> 8) & 0xFF) && (px & 0xFF) > 0;
    EXPECT_GT(relief, 1000);
}

// The relief's lines go a band of rows per thread, each band passing over
// the picture rows and row pairs that cannot reach it: with bytes up to
// 255 (the highest lift), tilted and zoomed both ways (the lift downward
// too), any team draws the frame one thread draws.
TEST_F(VecwrlPaint, ReliefBandsDrawWhatOneThreadDraws)
{
    gfx_picture_alloc8(&vecwrl_relief, 360, 180);
    ASSERT_NE(vecwrl_relief.pixels, nullptr);
    for (int i = 0; i < 360 * 180; i++)
        vecwrl_relief.pixels[i] = (uint8_t)(i % 11 == 0 ? 255 : i * 37 % 256);
    vecwrl_relief_fits = true;
    const int before = omp_get_max_threads();
    for (int32_t v3 : {0, 4000}) {
        for (int32_t tilt : {0, 120}) {
            p.v3 = v3, p.tilt_x = tilt, p.tilt_y = tilt / 2, p.depth = 40;
            std::vector<uint32_t> one;
            for (int team : {1, 4, 7}) {
                omp_set_num_threads(team);
                std::fill(frame.begin(), frame.end(), 0x123456u);
                render();
                if (team == 1)
                    one = frame;
                else
                    EXPECT_EQ(frame == one, true) << "v3 " << v3 << " tilt " << tilt << ", " << team << " threads";
            }
        }
    }
    omp_set_num_threads(before);
}

// The sample planet, made as the generator makes it, loaded from a pack.
struct planet_fixture {
    planet_fixture()
    {
        std::vector<pack_member> members;
        for (const auto &[name, bytes] : vecwrl_planet::files())
            members.push_back({"vectorworld\\" + name, std::vector<uint8_t>(bytes.begin(), bytes.end())});
        pack = std::make_unique<pack_fixture>(members);
        source_ctx ctx;
        vecwrl_handler(msg_load, &ctx);
    }
    std::unique_ptr<pack_fixture> pack;
};

TEST(VecwrlPlanet, GoldenFramesWithAndWithoutTilt)
{
    vecwrl_clear();
    planet_fixture planet;
    ASSERT_EQ(vecwrl_paths.count, 3);
    ASSERT_GT(vecwrl_outline_count, 1000);
    ASSERT_TRUE(vecwrl_relief_fits);
    frame_size_guard size(320, 180);
    const struct {
        const char *name;
        int32_t path;
        int32_t clock;
    } cases[] = {{"vecwrl_flat.ppm", 1, 0}, {"vecwrl_tilted.ppm", 0, 4500}};
    for (const auto &c : cases) {
        vecwrl_params p{};
        engine_time = 0;
        vecwrl_defaults(p);
        p.path = c.path;
        p.show_seismic = 1;
        engine_time = c.clock;
        vecwrl_tick(p);
        gfx_text_colour = 0xFFFFFF;
        // The line passes go a band of rows per thread: any team draws the
        // golden frame.
        const int before = omp_get_max_threads();
        for (int team : {1, 4}) {
            omp_set_num_threads(team);
            std::vector<uint32_t> frame(320 * 180);
            vecwrl_render(p, frame.data(), 0);
            EXPECT_EQ(golden_compare("sources/generative", c.name, frame.data(), 320, 180), "")
                << c.name << ", " << team << " threads";
        }
        omp_set_num_threads(before);
    }
    engine_time = 0;
    vecwrl_clear();
}

}  // namespace
