// The test card on a 1920 x 1080 frame with the clock held at 15:30:00:
// the geometry read back from the pixels of its elements.
#include "fader_mode_fixture.h"

#include "core/engine_clock.h"
#include "mixer/effects/mixer_effects.h"

namespace {

// Puts the fixture's own buffers, a fixed clock and a fixed time behind the globals that the card
// draws with, and restores them afterwards. No pool is allocated here; three slots are swapped by
// hand.
class mixer_monoscope_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_mix = mix_frame;
        saved_coltab = coltab;
        // These numbers have to cover each slot that is replaced below through its pool_ name, or
        // a pointer into this fixture would stay in frame_pool after the test.
        for (int s : {0, 63, 84})
            saved_slots[s] = frame_pool[s];
        saved_clock = mixer_monoscope_clock;
        saved_time = engine_time;
        // A fill that is not black, so a pixel the card fails to write reads as 0xADBEEF through
        // at() and cannot pass for background.
        mix.assign((size_t)x_res * y_res, 0xDEADBEEF);
        scratch.assign((size_t)x_res * y_res, 0);
        mix_frame = mix.data();
        frame_pool[pool_scratch] = scratch.data();
        frame_pool[pool_output_code_pic] = nullptr;
        frame_pool[pool_monoscope_pic] = nullptr;
        coltab = const_cast<uint8_t *>(fader_test_coltab().data());
        // The lambda captures nothing, so it converts to the plain function pointer. At 15:30:00
        // the three hands point in different directions: seconds up, minutes down, hours at 105
        // degrees.
        mixer_monoscope_clock = [](int32_t hms[3]) {
            hms[0] = 15;
            hms[1] = 30;
            hms[2] = 0;
        };
        engine_time = 4321;
    }

    // Runs while the vectors still exist, so no global is left pointing at freed pixels.
    void TearDown() override
    {
        engine_time = saved_time;
        mixer_monoscope_clock = saved_clock;
        coltab = saved_coltab;
        for (int s : {0, 63, 84})
            frame_pool[s] = saved_slots[s];
        mix_frame = saved_mix;
    }

    // Drops the top byte. The row stride is the current x_res, and x and y are not checked against
    // the frame.
    uint32_t at(int32_t x, int32_t y) const { return mix[(size_t)y * x_res + x] & 0xFFFFFF; }

    // Declared first and built before SetUp, which sizes both buffers from x_res and y_res.
    frame_size_guard size{1920, 1080};
    std::vector<uint32_t> mix, scratch;
    // Indexed by pool slot number, hence 85 entries to reach slot 84.
    void *saved_mix = nullptr, *saved_slots[85]{};
    uint8_t *saved_coltab = nullptr;
    void (*saved_clock)(int32_t hms[3]) = nullptr;
    int32_t saved_time = 0;
};

struct card_pixel {
    const char *what;
    int32_t x, y;
    uint32_t rgb;
};

// Expected positions follow from the geometry. The two o'clock mark lies 60 degrees from the top
// at radius 216: 216 * 0.866 = 187 right and 216 * 0.5 = 108 up. A corner block starting at x 120
// and 240 wide ends at 359, so 360 must be black.
TEST_F(mixer_monoscope_test, draws_its_elements_where_the_frame_size_puts_them)
{
    mixer_monoscope();
    const card_pixel pixels[] = {
        // The clock about (1559, 540), R 240.
        {"minute hand straight down", 1559, 540 + 100, 0xFFFFFF},
        {"second hand straight up", 1559, 540 - 150, 0xFFFFFF},
        {"hour hand at half past three", 1559 + 69, 540 + 18, 0xFFFFFF},
        {"no hand at a quarter past", 1559 + 120, 540 - 40, 0},
        {"the twelve o'clock mark", 1559, 540 - 216, 0xFFFFFF},
        {"the two o'clock mark", 1559 + 187, 540 - 108, 0xFFFFFF},
        {"no mark between them", 1559 + 55, 540 - 208, 0},
        // The disc of radius 337 about the centre, over the centre bar.
        {"disc edge at the top", 960, 540 - 337, 0xFFFFFF},
        {"disc edge at the right", 960 + 337, 540, 0xFFFFFF},
        {"disc inside over the bar", 960 + 200, 540, 0},
        {"disc inside near its rings", 960 + 330, 540, 0},
        {"the bar outside the disc", 960 + 345, 540, 0xFFFFFF},
        {"grey ramp above the disc", 960, 195, 0x7F7F7F},
        // Corner blocks of 240 x 135 at x 120 and 1560, y 67 and 878.
        {"green block, first stripe", 120, 67, 0x002000},
        {"green block, last stripe", 359, 201, 0x00FF00},
        {"left of the green block", 119, 67, 0},
        {"above the green block", 120, 66, 0},
        {"right of the green block", 360, 201, 0},
        {"blue block, first stripe", 1560, 67, 0x0000FF},
        {"blue block, last stripe", 1799, 201, 0x000020},
        {"red block, first stripe", 120, 878, 0x200000},
        {"red block, bottom row", 120, 1012, 0x200000},
        {"below the red block", 120, 1013, 0},
        // The strips and the sweep.
        {"colour strip, first band", 10, 10, 0xFF0000},
        {"colour strip, yellow band", 10, 200, 0xFFFF00},
        {"dither ramp, lit phase", 1914, 500, 0xFFFFFF},
        {"dither ramp, dark phase", 1915, 500, 0},
        {"sweep, first column dark", 480, 950, 0},
        {"sweep, second column lit", 481, 950, 0xFFFFFF},
        {"sweep, second period dark", 608, 950, 0},
        {"sweep, second period lit", 610, 950, 0xFFFFFF},
        {"border", 0, 500, 0xFFFFFF},
        {"border, third line", 1917, 500, 0xFFFFFF},
    };
    // The anti-aliased lines and circles lose a step or two of white in
    // their byte weights, once per overlapping outline.
    auto near = [](uint32_t a, uint32_t b) {
        // Compares blue, green and red separately and ignores the top byte. The casts keep the
        // difference signed. 0xF7 against 0xFF differs by 8 and passes, 0xF6 fails; the darkest
        // stripe, 0x20, is still distinct from black.
        for (int c = 0; c < 24; c += 8)
            if (std::abs((int32_t)(a >> c & 255) - (int32_t)(b >> c & 255)) > 8)
                return false;
        return true;
    };
    // EXPECT carries on after a failure, so one run lists each misplaced element.
    for (const card_pixel &p : pixels)
        EXPECT_PRED2(near, at(p.x, p.y), p.rgb) << p.what << " (" << p.x << ", " << p.y << ")";
}

TEST_F(mixer_monoscope_test, two_turns_differ_only_in_the_noise_patch)
{
    mixer_monoscope();
    // A copy is needed because the second call draws into the same buffer.
    const std::vector<uint32_t> first = mix;
    mixer_monoscope();
    int differ = 0;
    for (int32_t y = 0; y < y_res; y++)
        for (int32_t x = 0; x < x_res; x++)
            if (mix[(size_t)y * x_res + x] != first[(size_t)y * x_res + x]) {
                differ++;
                // The fourth corner block, 240 x 135 at (1560, 878). ASSERT stops at the first
                // pixel outside it, which avoids a flood of messages.
                ASSERT_TRUE(x >= 1560 && x < 1800 && y >= 878 && y < 1013) << x << ", " << y;
            }
    // The patch has 32400 pixels. The bound asks only that the noise changes, since some pixels
    // may repeat by chance.
    EXPECT_GT(differ, 1000);
}

// The 10 x 6 picture covers x 470 to 479 and y 537 to 542, so it is centred on row 540 (540 - 3 =
// 537). Its corners are read from mix directly to check that the top byte 0x11 survives too.
TEST_F(mixer_monoscope_test, the_picture_of_slot_84_sits_left_of_the_centre)
{
    std::vector<uint32_t> pixels(10 * 6, 0x11223344);
    picture pic{gfx_kind_32bit, 10, 6, reinterpret_cast<uint8_t *>(pixels.data()), nullptr, nullptr, 0};
    // The slot points at a local, which has to live through the call below; TearDown puts the old
    // pointer back.
    frame_pool[pool_monoscope_pic] = &pic;
    mixer_monoscope();
    EXPECT_EQ(mix[(size_t)537 * x_res + 470], 0x11223344u);
    EXPECT_EQ(mix[(size_t)542 * x_res + 479], 0x11223344u);
    EXPECT_EQ(at(469, 540), 0u);
    EXPECT_EQ(at(480, 540), 0u);
}

// Frames too small for the card's pieces are cleared and left black.
TEST_F(mixer_monoscope_test, a_tiny_frame_is_only_cleared)
{
    // Only the frame size shrinks. The buffers keep their full length, and the 8 x 4 frame is
    // their first 32 pixels.
    size.set(8, 4);
    mixer_monoscope();
    for (size_t i = 0; i < 32; i++)
        EXPECT_EQ(mix[i], 0u);
}

}  // namespace
