// Scene fades and overlays as the show starts and steers them: record
// commands run through the interpreter, then the fade and overlay steps as
// mixer_do runs them on a small frame.
#include "show_fixture.h"

#include "core/engine/engine_frames.h"
#include "core/frame_pool.h"
#include "mixer/effects/fx_scene.h"
#include "mixer/effects/mixer_effects.h"
#include "mixer/mixer.h"
#include "support/frame_size.h"

#include <algorithm>

namespace {

// Feeds fade and overlay commands through the record list and checks the first pixel of an 8 by 4
// frame after each turn. A turn runs the due commands, takes the fade's snapshot of the last
// output, paints the live picture over it and then applies fade and overlays. The fade state and
// the eight overlay rows are globals, so the fixture saves them and restores them afterwards. The
// frame size is a member, so it is in force before the pool is allocated and until after its
// release.
class scene_commands : public show_test {
protected:
    void SetUp() override
    {
        show_test::SetUp();
        frame_pool_alloc();
        fade = fx_scene_fade_state;
        fx_scene_fade_state = {};
        for (int i = 0; i < 8; i++)
            rows[i] = fx_scene_overlay_type[i];
    }
    void TearDown() override
    {
        fx_scene_fade_state = fade;
        for (int i = 0; i < 8; i++)
            fx_scene_overlay_type[i] = rows[i];
        frame_pool_release();
        show_test::TearDown();
    }
    static void add(int32_t time, const char *command, const char *argument)
    {
        records_add_event(time, command, argument, 0);
    }
    // The commands due at t, then the fade and overlay steps on a live frame
    // of `live` pixels; the first output pixel.
    static uint32_t turn(int32_t t, uint32_t live)
    {
        run_due(t);
        // The snapshot has to come before the fill: out_frame still holds the previous turn's
        // picture here, and that is what a new fade starts from.
        mixer_effects_default.scene_fade_snapshot();
        std::fill_n(static_cast<uint32_t *>(out_frame), x_res * y_res, live);
        mixer_effects_default.scene_fade();
        mixer_effects_default.overlays();
        return *static_cast<uint32_t *>(out_frame);
    }

    frame_size_guard size{8, 4};
    fx_scene_fade_record fade;
    fx_scene_overlay_row rows[8];
};

TEST_F(scene_commands, an_unknown_type_leaves_a_running_fade_alone)
{
    add(0, "fx_scene_fade", "1000,cross,0");
    turn(0, 0x202020);
    add(100, "fx_scene_fade", "500,nosuch,9");
    turn(100, 0x404040);
    EXPECT_EQ(fx_scene_fade_state.state, 2);
    EXPECT_EQ(fx_scene_fade_state.type, 0);
    EXPECT_EQ(fx_scene_fade_state.duration, 1000);
    EXPECT_EQ(fx_scene_fade_state.param, 0);
}

TEST_F(scene_commands, a_negative_defined_duration_ends_at_once)
{
    add(0, "$define", "len,500");
    // The value is put in behind the minus sign, giving -500. Both events are due at 0, so the
    // define has to run first.
    add(0, "fx_scene_fade", "-$len,adds,0");
    EXPECT_EQ(turn(0, 0x123456), 0x123456u);
    EXPECT_EQ(fx_scene_fade_state.duration, -500);
    EXPECT_EQ(fx_scene_fade_state.state, 0);
}

TEST_F(scene_commands, timeline_start_stops_a_fade)
{
    add(0, "fx_scene_fade", "1000,cross,0");
    turn(0, 0x202020);
    ASSERT_EQ(fx_scene_fade_state.state, 2);
    timeline_start();
    EXPECT_EQ(fx_scene_fade_state.state, 0);
    EXPECT_EQ(turn(10, 0x404040), 0x404040u);
}

TEST_F(scene_commands, a_new_fade_takes_the_running_one_as_its_snapshot)
{
    std::fill_n(static_cast<uint32_t *>(out_frame), x_res * y_res, 0x000000u);
    add(0, "fx_scene_fade", "1000,banner,7");
    EXPECT_EQ(turn(0, 0xFFFFFF), 0u);
    add(500, "fx_scene_fade", "1000,banner,7");
    EXPECT_EQ(turn(500, 0xFFFFFF), 0u);
    // The second fade is 900 of its 1000 ms in and the pixel is still black. Had the first fade
    // kept its timing, it would have ended at 1000 and shown white here.
    EXPECT_EQ(turn(1400, 0xFFFFFF), 0u);
    EXPECT_EQ(turn(1500, 0xFFFFFF), 0xFFFFFFu);
}

TEST_F(scene_commands, off_hides_a_running_overlay_on_shows_it_again_and_end_stops_it)
{
    const fx_scene_overlay_row &flash = fx_scene_overlay_type[5];
    add(1000, "fx_overlay", "500-1000-500,0-100,flash");
    // The envelope counts from the event's time, 1000, not from the turn that runs it: 250 of the
    // 500 ms rise gives 50 percent, and half of 255 is 127.
    EXPECT_EQ(turn(1250, 0) & 255, 127u);
    add(1300, "fx_overlay", "off,flash");
    EXPECT_EQ(turn(1600, 0), 0u);
    EXPECT_EQ(flash.active, 1);
    add(1700, "fx_overlay", "on,flash");
    // Rise and hold end at 2500, so 2750 is halfway down the 500 ms fall; the envelope ran on
    // while the row was hidden.
    EXPECT_EQ(turn(2750, 0) & 255, 127u);      // the level the envelope has reached
    add(2800, "fx_overlay", "end,flash");
    EXPECT_EQ(turn(2800, 0), 0u);
    EXPECT_EQ(flash.active, 0);
    add(2900, "fx_overlay", "on,flash");
    EXPECT_EQ(turn(2900, 0), 0u);
    EXPECT_EQ(flash.active, 0);
}

TEST_F(scene_commands, a_restart_shows_a_hidden_row_again)
{
    add(0, "fx_overlay", "0-1000-0,100-100,flash");
    EXPECT_EQ(turn(0, 0), 0xFFFFFFu);
    add(10, "fx_overlay", "off,flash");
    EXPECT_EQ(turn(10, 0), 0u);
    add(20, "fx_overlay", "0-1000-0,100-100,flash,255");
    // The fourth argument is the colour: 255 sets its low byte, which lands in the frame's top
    // colour byte, where the default gave white.
    EXPECT_EQ(turn(20, 0), 0xFF0000u);
}

}  // namespace
