// The sound slots: open, run, seek, volume and stop, mixed by hand with no
// device; and what SDL's disk driver wrote while a slot played.
#include "show_fixture.h"

#include "core/pack.h"
#include "show/audio.h"
#include "sound_fixture.h"

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

// Without a device the slots run only when the test mixes them.
class audio_slots : public silent_show_test {
protected:
    pack_fixture pack{{{"tone.wav", sound_wav(4)}, text_member("noise.wav", "not a sound file at all")}};
    void SetUp() override
    {
        silent_show_test::SetUp();
        audio_sound_slots_init();
    }
    // Opens a slot on the tone and runs it from `seconds`.
    void play(int slot, double seconds)
    {
        ASSERT_EQ(audio_sound_slot_open(slot, "tone.wav"), 0);
        audio_sound_slot_set_active(slot);
        audio_sound_slot_run(slot, seconds);
    }
    std::vector<int16_t> mix(size_t frames)
    {
        std::vector<int16_t> out(frames * 2);
        audio_slots_mix(out);
        return out;
    }
};

TEST_F(audio_slots, no_device_is_logged_and_the_slots_still_work)
{
    EXPECT_TRUE(log.contains("> sound < no sound device, playing silent"));
    ASSERT_EQ(audio_sound_slot_open(7, "Tone.wav"), 0);
    audio_sound_slot_set_active(7);
    audio_sound_slot_run(7, 0.0);
    EXPECT_EQ(mix(4)[0], sound_second_value(0));
}

TEST_F(audio_slots, volume_in_hundredths_of_a_decibel)
{
    play(7, 0.0);
    audio_sound_slot_volume(7, -10000);
    for (int16_t v : mix(256))
        EXPECT_EQ(v, 0);
    audio_sound_slot_volume(7, -600);   // -6 dB: about half
    int16_t half = mix(1)[0];
    EXPECT_NEAR(half, sound_second_value(0) / 2, 20);
    audio_sound_slot_volume(7, 0);
    EXPECT_EQ(mix(1)[0], sound_second_value(0));
}

TEST_F(audio_slots, a_seek_lands_on_the_second_asked_for_and_stop_holds)
{
    play(7, 2.0);
    EXPECT_EQ(audio_sound_slot_position(7), 2 * 44100);
    EXPECT_EQ(mix(1)[0], sound_second_value(2));
    audio_sound_slot_stop(7);
    EXPECT_EQ(mix(1)[0], 0);
    audio_sound_slot_play(7);
    audio_sound_slot_seek(7, 99.0);
    EXPECT_EQ(mix(1)[0], 0);    // past the end: the slot has ended
}

TEST_F(audio_slots, failures_leave_the_slot_closed)
{
    EXPECT_EQ(audio_sound_slot_open(3, "missing.wav"), 1);
    EXPECT_EQ(audio_sound_slot_open(3, "noise.wav"), 1);
    EXPECT_EQ(audio_sound_slot_open(68, "tone.wav"), 1);
    EXPECT_FALSE(audio_sound_slot_active(3));
    // Closing, stopping and setting what was never opened does nothing.
    audio_sound_slot_close(5);
    audio_sound_slot_stop(5);
    audio_sound_slot_volume(5, 0);
    audio_sound_slot_volume(200, 0);
    audio_sound_slot_seek(-1, 1.0);
    EXPECT_EQ(audio_sound_slot_position(5), -1);
}

TEST_F(audio_slots, close_all_stops_every_slot)
{
    for (int slot : {0, 7, 12})
        play(slot, 0.0);
    EXPECT_EQ(mix(1)[0], 3 * sound_second_value(0));
    audio_sound_slots_close_all();
    EXPECT_FALSE(audio_sound_up());
    for (int slot : {0, 7, 12})
        EXPECT_FALSE(audio_sound_slot_active(slot));
    EXPECT_EQ(mix(1)[0], 0);
}

// SDL's disk driver writes what the device played to a file.
class audio_disk : public show_test {
protected:
    temp_dir dir;
    pack_fixture pack{{{"tone.wav", sound_wav(3)}}};
    std::string saved_driver = getenv("SDL_AUDIODRIVER") ? getenv("SDL_AUDIODRIVER") : "";

    // Plays slot 7 at a volume until the driver wrote a quarter second
    // after the slot started, and gives back what it wrote from the start.
    // The device plays silence while the slot decodes, which on a loaded
    // machine can be most of a quarter second, so that part is left out.
    std::vector<int16_t> played(int32_t volume, const std::string &name)
    {
        std::string file = dir.file(name);
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
        audio_sound_slots_init();
        EXPECT_EQ(audio_sound_slot_open(7, "tone.wav"), 0);
        audio_sound_slot_set_active(7);
        audio_sound_slot_volume(7, volume);
        auto written = [&file] { return std::filesystem::exists(file) ? std::filesystem::file_size(file) : 0; };
        audio_sound_slot_run(7, 0.0);
        uintmax_t start = written();
        wait_until([&] { return written() >= start + 44100; });
        audio_sound_slots_close_all();
        setenv("SDL_AUDIODRIVER", saved_driver.c_str(), 1);
        std::vector<uint8_t> bytes = read_file(file);
        size_t from = std::min((size_t)start & ~(size_t)3, bytes.size());
        std::vector<int16_t> samples((bytes.size() - from) / 2);
        memcpy(samples.data(), bytes.data() + from, samples.size() * 2);
        return samples;
    }
};

TEST_F(audio_disk, slot_7_is_silent_at_minus_10000_and_audible_at_0)
{
    std::vector<int16_t> quiet = played(-10000, "quiet.raw");
    ASSERT_GE(quiet.size(), 22050u);
    for (int16_t v : quiet)
        ASSERT_EQ(v, 0);
    std::vector<int16_t> loud = played(0, "loud.raw");
    ASSERT_GE(loud.size(), 22050u);
    size_t audible = 0;
    for (int16_t v : loud)
        audible += v == sound_second_value(0);
    EXPECT_GT(audible, loud.size() / 2);
}

}  // namespace
