// The frame buffers at every frame shape: the whole sample show plays its
// turns at portrait, one-column, one-row and odd sizes with its own
// sources, presets, stages and faders, the scene fades, overlays, colorize
// and the test card on top. AddressSanitizer stops the run at the first
// buffer a frame does not fit.
#include "core/engine/engine_frames.h"
#include "core/engine/engine_thread.h"
#include "core/engine_fixture.h"
#include "core/pack.h"
#include "show/midi.h"
#include "show/records.h"

#include <string>

namespace {

struct frame_shape {
    int32_t width, height;
};

// Each turn moves the show clock on by this much besides the real time
// passed, so the whole show (about two minutes) plays in some 125 turns.
constexpr uint32_t show_ms_per_turn = 1000;
uint32_t (*real_clock)() = nullptr;

uint32_t fast_clock()
{
    return real_clock() + (uint32_t)turn_count.load() * show_ms_per_turn;
}

class engine_frames_test : public engine_fixture, public ::testing::WithParamInterface<frame_shape> {
protected:
    void SetUp() override
    {
        engine_fixture::SetUp();
        x_res = GetParam().width;
        y_res = GetParam().height;
        std::string exe = MORPHOTRACK_EXE;
        ASSERT_EQ(pack_open(nullptr, (exe.substr(0, exe.rfind('/')) + "/run/Pallux.dat").c_str()), 0);
        // The first row of a key wins: these go before the production's
        // lines. No music, so no warm-up wait before the show.
        configure({"noloader", "nosound", "fps_nolimit", "timeline_music="});
        config_add_defaults(0, 0);
        real_clock = engine_clock_source;
        engine_clock_source = fast_clock;
        records_free_all();
        // Safety net: the show's own "end" ends the run.
        engine_turn_limit = 2000;
    }

    void TearDown() override
    {
        midi_monoscope = 0;
        records_free_all();
        pack_close();
        engine_fixture::TearDown();
    }

    // Events the turns run besides the show's presets, one a turn.
    static void schedule(std::initializer_list<std::pair<const char *, const char *>> events)
    {
        int32_t time = 0;
        for (const auto &[command, argument] : events) {
            records_add_event(time, command, argument, 0);
            time += (int32_t)show_ms_per_turn;
        }
    }
};

TEST_P(engine_frames_test, the_whole_show_plays_inside_its_buffers)
{
    schedule({
        {"fx_scene_fade", "2000,cross,0"},
        {"fx_scene_fade", "2000,adds,0"},
        {"fx_scene_fade", "2000,blow,0"},
        {"fx_scene_fade", "2000,stripe_shift,1"},
        {"fx_scene_fade", "2000,block_move,300"},
        {"fx_scene_fade", "2000,motion,0"},
        {"fx_scene_fade", "2000,adds_blur,0"},
        {"fx_scene_fade", "2000,banner,4"},
        {"fx_overlay", "1000-1000-1000,0-100,pic,pallux_emblem.tga"},
        {"fx_overlay", "1000-1000-1000,0-100,fft_osci,0"},
        {"fx_overlay", "1000-1000-1000,0-40,rgb_split,0"},
        {"fx_overlay", "40-0-1000,0-90,flash"},
        {"fx_overlay", "1000-1000-1000,100-0,fade"},
        {"mixer", "colorize,90"},
        {"mixer", "colorize_color,208"},
        {"mixer", "colorize,0"},
    });
    // The test card over every turn.
    midi_monoscope = 1;
    engine_run_fullscreen();
    EXPECT_TRUE(logged("fenwater > dusk")) << "the show did not reach its last preset";
    EXPECT_LT(turn_count, 2000);
    EXPECT_FALSE(engine_thread_running);
}

INSTANTIATE_TEST_SUITE_P(shapes, engine_frames_test,
                         ::testing::Values(frame_shape{64, 1000}, frame_shape{48, 50}, frame_shape{1, 96},
                                           frame_shape{96, 1}, frame_shape{33, 17}, frame_shape{17, 35}),
                         [](const ::testing::TestParamInfo<frame_shape> &info) {
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

}  // namespace
