// Capture and tempo detection on the engine's own road: the full-screen
// run on a tiny frame with "sound_record_on" and detection switched on,
// once hearing a 120 bpm track through SDL's disk driver (the engine tempo
// follows it) and once with no capture device at all (the show plays on).
#include "audio_fixture.h"
#include "core/engine_fixture.h"
#include "core/engine/engine_thread.h"
#include "core/engine/frame_tick.h"
#include "tools/tempo_track.h"

class audio_engine_run : public engine_fixture {
protected:
    std::string saved_driver = getenv("SDL_AUDIODRIVER") ? getenv("SDL_AUDIODRIVER") : "";
    void SetUp() override
    {
        engine_fixture::SetUp();
        configure({"fps_nolimit", "render_mth=0", "source_black", "sound_record_on", "log_verbose"});
        audio_capture_open_flag = 0;
        audio_tempo_estimate = 0;
        audio_tempo_counter = 0;
        plat_audio_in_reset();
        bpm_detector_init(*bpm_detector_global);
        // Key D's switch, on from the start.
        bpm_auto = 1;
    }
    void TearDown() override
    {
        frame_tick_calls = frame_tick_default_calls;
        audio_capture_close();
        bpm_auto = 0;
        audio_tempo_estimate = 0;
        setenv("SDL_AUDIODRIVER", saved_driver.c_str(), 1);
        unsetenv("SDL_DISKAUDIOFILEIN");
        unsetenv("SDL_DISKAUDIODELAY");
        unsetenv("SDL_DISKAUDIOFILE");
        engine_fixture::TearDown();
    }
};

TEST_F(audio_engine_run, the_engine_tempo_follows_a_track_heard_through_the_disk_driver)
{
    temp_dir dir;
    std::string file = dir.file("tempo_120.raw");
    write_text(file, tempo_track_raw(tempo_track_make(120.0, false, 12.0)));
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILEIN", file.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "0", 1);
    setenv("SDL_DISKAUDIOFILE", dir.file("played.raw").c_str(), 1);
    // Three estimates' worth of blocks, then the capture closes and the
    // engine quits, from the engine's own audio step: SDL keeps an error
    // buffer per thread that only an SDL_Quit on that thread lets go.
    // The frame tick hands the tempo switch over to the audio step.
    frame_tick_calls.audio_frame = [] {
        audio_frame_detect(bpm_auto);
        if (audio_capture_blocks >= 3 * 129 + 5) {
            audio_capture_close();
            engine_state_request(engine_quitting);
        }
    };
    engine_turn_limit = 200000;
    engine_run_fullscreen();
    EXPECT_TRUE(logged("> audio < capture init OK - mono 44KHz 16bit"));
    EXPECT_EQ(log_index("bpm: 0.000000"), -1);
    EXPECT_GE(log_index("bpm: "), 0);
    EXPECT_NEAR(audio_tempo_estimate, 120.0, 1.0);
    EXPECT_EQ(engine_settings.bpm, 120);
}

TEST_F(audio_engine_run, without_a_device_the_show_plays_on_with_zero_arrays)
{
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    engine_turn_limit = 20;
    engine_run_fullscreen();
    EXPECT_TRUE(logged("No audio recorder device driver is present. "));
    EXPECT_TRUE(logged("Can't init audio capture device. Audio wave & FFT won't be present!"));
    EXPECT_EQ(turn_count, 20);
    EXPECT_EQ(audio_capture_open_flag, 0);
    for (int i = 0; i < audio_block_samples; i++)
        ASSERT_TRUE(audio_wave[i] == 0 && audio_spectrum[i] == 0);
    // Detection on with nothing heard: the tempo is the estimate, 0, and
    // the beat clock stands until one arrives.
    EXPECT_EQ(engine_settings.bpm, 0);
}
