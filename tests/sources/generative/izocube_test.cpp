// The isometric cube field: its lines, a golden small frame with colours
// set, and lines that would have stalled or broken the paint.
#include "generative_fixture.h"

#include "sources/generative/generative_sources.h"
#include "sources/generative/izocube.h"
#include "support/golden.h"

#include <omp.h>

#include <set>

namespace {

// Every test starts from a 128 x 96 frame and a freshly reset handler. Settings go in as text
// lines or input messages, and results are read back from the parameters, the frame or the saved
// lines.
class izocube_test : public generative_fixture {
public:
    void SetUp() override
    {
        resize(128, 96);
        generative_fixture::SetUp();
        reset(izocube_handler);
    }
    izocube_params &p() { return params<izocube_params>(); }
    void colours()
    {
        // 200 is 0xC8 and 40 is 0x28, so this is the 0xC82828 that the field test looks for. The
        // four colours differ, so a hit in the frame points to one line.
        line(izocube_handler, "col1,200,40,40");
        line(izocube_handler, "col2,40,200,40");
        line(izocube_handler, "col3,40,40,200");
        line(izocube_handler, "col4,10,20,30");
    }
};

}  // namespace

TEST_F(izocube_test, the_defaults_are_all_black)
{
    // A colour other than black goes in first, so a pixel the paint leaves out fails the test.
    std::fill(pixels.begin(), pixels.end(), 0x123456u);
    send(izocube_handler, msg_render);
    for (uint32_t px : shown())
        ASSERT_EQ(px, 0u);
}

TEST_F(izocube_test, a_small_field_with_colours_set)
{
    colours();
    line(izocube_handler, "num,300");
    line(izocube_handler, "size,6");
    line(izocube_handler, "sizeA,1000,3,5,8");
    line(izocube_handler, "moveX,700,1,2,3");
    engine_time = 1234;
    // The cubes are painted a band of rows per thread: any team paints the
    // golden picture.
    const int before = omp_get_max_threads();
    for (int team : {1, 4}) {
        omp_set_num_threads(team);
        // Without the refill the second team could pass on the picture left by the first.
        std::fill(pixels.begin(), pixels.end(), 0x123456u);
        send(izocube_handler, msg_render);
        EXPECT_EQ(golden_compare("sources/generative", "izocube_field.ppm", pixels.data(), width, height), "")
            << team;
    }
    // OpenMP keeps the thread count beyond this test, so the earlier one is put back.
    omp_set_num_threads(before);
    // Three face colours and the background all show.
    std::set<uint32_t> seen(pixels.begin(), pixels.begin() + width * height);
    for (uint32_t c : {0xC82828u, 0x28C828u, 0x2828C8u, 0x0A141Eu})
        EXPECT_TRUE(seen.count(c)) << std::hex << c;
}

TEST_F(izocube_test, lines_store_their_values)
{
    line(izocube_handler, "col1,300,-5,7");
    // Values are clamped to a byte and stored blue first: red 300 ends as 255 in [2], green -5 as
    // 0 in [1], blue 7 in [0].
    EXPECT_EQ(p().col[0][2], 255);
    EXPECT_EQ(p().col[0][1], 0);
    EXPECT_EQ(p().col[0][0], 7);
    EXPECT_EQ(p().col[0][3], 0);
    line(izocube_handler, "sizeX,500");
    EXPECT_EQ(p().size_x.period, 500);
    EXPECT_EQ(p().size_x.phase, 0);
    EXPECT_EQ(p().size_x.offset, 0);
    EXPECT_EQ(p().size_x.amplitude, 0);
    line(izocube_handler, "mov, -3 , 2000");
    EXPECT_EQ(p().mov[0], -3);
    EXPECT_EQ(p().mov[1], izocube_mov_max);
    const izocube_params before = p();
    const std::vector<std::string> lines = save(izocube_handler);
    ASSERT_EQ(lines.size(), 13u);
    EXPECT_EQ(lines[3], "col1,255,0,7");
    EXPECT_EQ(lines[8], "sizeX,500,0,0,0");
    // The block is wiped so that a match can come from the saved lines alone.
    std::fill(block.begin(), block.end(), 0);
    for (const std::string &l : lines)
        line(izocube_handler, l.c_str());
    EXPECT_EQ(memcmp(&before, &p(), sizeof before), 0);
}

TEST_F(izocube_test, hostile_lines_neither_crash_nor_stall)
{
    colours();
    for (const char *l : {"num,1000000000", "size,2000000000", "sizeA,0,5,5,2000000000", "sizeZ,-7,1,1,1",
                          "moveX,0,0,0,2000000000", "mov,2000000000,-2000000000"})
        line(izocube_handler, l);
    EXPECT_EQ(p().num, izocube_num_max);
    // Periods of 0 and -7 are both raised to 1.
    EXPECT_EQ(p().size_a.period, 1);
    EXPECT_EQ(p().size_z.period, 1);
    EXPECT_EQ(p().mov[0], izocube_mov_max);
    EXPECT_EQ(p().mov[1], -izocube_mov_max);
    // Ten hours of show time: T x mov no longer fits 32 bits.
    engine_time = 36000000;
    // 36,000,000 x 60 is already 2,160,000,000, above the signed limit of 2,147,483,647. No pixel
    // is compared here: coming back is the result.
    send(izocube_handler, msg_render);
}

TEST_F(izocube_test, keys_controllers_and_mouse)
{
    input.type = 2, input.key = 'E';
    send(izocube_handler, msg_input);
    EXPECT_EQ(izocube_default_block.level1, 128);
    input.key = 'B';
    send(izocube_handler, msg_input);
    EXPECT_EQ(izocube_default_block.level3, 255);
    input = input_event{};
    input.type = 4, input.encoder_step[1 * 8 + 1] = -2, input.encoder_changed[1 * 8 + 1] = 1;
    izocube_default_block.level2 = 0;
    send(izocube_handler, msg_input, 1);
    // Two steps back take 8 each, and the level goes below zero without a clamp.
    EXPECT_EQ(izocube_default_block.level2, -16);
    input = input_event{};
    input.type = 3, input.button1 = 1, input.x = 30, input.y = 5;
    send(izocube_handler, msg_input);
    // The pointer is measured from the frame's centre, four units a pixel: (30 - 64) x 4 = -136
    // and (5 - 48) x 4 = -172.
    EXPECT_EQ(p().pointer_x, (30 - 64) * 4);
    EXPECT_EQ(p().pointer_y, (5 - 48) * 4);
}
