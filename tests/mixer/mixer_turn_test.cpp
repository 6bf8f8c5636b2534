// Whole turns of the main loop with the real black source in channel 0:
// until the frame mix exists, the output shows channel 0.
#include "mixer_fixture.h"

#include "core/engine/render_workers.h"

namespace {
// Runs complete engine turns with the built-in sources, once for each render thread count in the
// list at the end. SetUp installs the source registry, resets clock and loop, and gives each
// channel its own parameter block. The test then sets a colour by text lines, starts the workers,
// runs three turns and stops them before it reads the output.
class mixer_turn_test : public mixer_fixture, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override
    {
        mixer_fixture::SetUp();
        source_registry = source_registry_builtin();
        engine_settings.fps_nolimit = 1;
        engine_settings.fps_video = 25;
        engine_settings.render_threads = (uint8_t)GetParam();
        engine_clock_clear();
        engine_loop_reset();
        // The test selects source 0 by number, so black must come first.
        ASSERT_STREQ(source_registry[0].name, "black");
        for (mixer_channel &row : mixer_channels) {
            row.params = black_blocks[&row - mixer_channels].data();
            row.params_size = 1040;
        }
    }
};
}

TEST_P(mixer_turn_test, the_output_shows_channel_0)
{
    mixer_channels[0].source = 0;
    mixer_channel_reset_params(0);
    source_ctx ctx;
    ctx.params = mixer_channels[0].params;
    ctx.line = "red,255";
    source_send(0, msg_load_line, ctx);
    ctx.line = "blue,16";
    source_send(0, msg_load_line, ctx);
    render_workers_start((uint8_t)GetParam());
    for (int turn = 0; turn < 3; turn++)
        engine_loop_turn();
    render_workers_stop();
    // Red 255 and blue 16 give 0xFF0010; green was not set.
    EXPECT_EQ(pixel(out_frame, 0), 0xFF0010u);
    EXPECT_EQ(pixel(out_frame, 8 * 4 - 1), 0xFF0010u);
}

INSTANTIATE_TEST_SUITE_P(modes, mixer_turn_test, ::testing::Values(0, 2, 4));
