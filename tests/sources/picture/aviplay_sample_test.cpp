// The sample production's clip library as the build encodes it: the list's
// banks, keys, names, groups and chain, every clip opening at its size,
// and the aviplay preset naming only clips of the library. The built-in
// lines leave aviplay off; the test adds its line as a performer would.
#include "aviplay_fixture.h"

#include <fstream>
#include <sstream>

namespace {

class aviplay_sample : public aviplay_test {
protected:
    void SetUp() override
    {
        aviplay_test::SetUp();
        const std::filesystem::path build = std::filesystem::path(MORPHOTRACK_EXE).parent_path();
        for (const auto &e : std::filesystem::directory_iterator(build / "run" / "dat" / "aviplay"))
            if (e.path().extension() == ".avi")
                std::filesystem::copy_file(e.path(), run.path() / "dat" / "aviplay" / e.path().filename());
        std::filesystem::copy_file(build / "generated" / "pack-aviplay" / "aviplay" / "list.txt",
                                   run.path() / "dat" / "aviplay" / "list.txt");
        config_add_defaults(0, 0);
    }
};

TEST_F(aviplay_sample, library_of_the_list)
{
    EXPECT_FALSE(config_has("source_aviplay"));
    config_add_line("source_aviplay");
    load();
    ASSERT_EQ(aviplay_clip_count, 6);
    const struct {
        const char *name;
        int bank;
        char key;
        int width, height;
    } rows[] = {{"orbit", 0, 'Q', 1280, 720}, {"tunnel", 0, 'W', 640, 480}, {"weave", 0, 'E', 640, 480},
                {"bars", 1, 'Q', 320, 240},   {"pulse_a", 1, 'W', 320, 240}, {"pulse_b", 1, 'A', 320, 240},
                {nullptr, 0, 0, 0, 0}};
    for (int i = 0; rows[i].name; i++) {
        const int32_t k = clip_named(rows[i].name);
        ASSERT_GE(k, 0) << rows[i].name;
        aviplay_clip &c = aviplay_clips[k];
        EXPECT_EQ(c.bank, rows[i].bank) << rows[i].name;
        EXPECT_EQ(c.key, rows[i].key) << rows[i].name;
        aviplay_avi a{};
        aviplay_open_clip(c, &a);
        EXPECT_EQ(c.open, 1) << rows[i].name;
        EXPECT_EQ(c.width, rows[i].width) << rows[i].name;
        EXPECT_EQ(c.height, rows[i].height) << rows[i].name;
        EXPECT_GE(c.frame_count, 2) << rows[i].name;
        aviplay_close_clip(c, &a);
    }
    EXPECT_EQ(aviplay_clips[clip_named("orbit")].start_time, 400);
    EXPECT_EQ(aviplay_clips[clip_named("tunnel")].pingpong, 1);
    EXPECT_EQ(aviplay_clips[clip_named("weave")].deinterlace, 1);
    EXPECT_STREQ(aviplay_clips[clip_named("pulse_a")].group, "pulse");
    EXPECT_STREQ(aviplay_clips[clip_named("bars")].next, "pulse_a");
    EXPECT_STREQ(aviplay_clips[clip_named("pulse_b")].prev, "pulse_a");
}

TEST_F(aviplay_sample, preset_plays_clips_of_the_library)
{
    load();
    std::ifstream preset(MORPHOTRACK_SOURCE_DIR "/data/pack/state.fenwater/aviplay.crs");
    std::string l;
    int files = 0;
    while (std::getline(preset, l)) {
        const size_t at = l.find(",file,");
        if (at == std::string::npos)
            continue;
        std::string name = l.substr(at + 6);
        name = name.substr(0, name.find(','));
        files++;
        if (name == "weave_late")
            continue;       // appended by the preset's own load line
        EXPECT_GE(clip_named(name.c_str()), 0) << name;
    }
    EXPECT_GE(files, 4);
    // The down channel's first clip plays from its start time.
    resize(64, 36);
    channel("orbit");
    ASSERT_EQ(params().clip, clip_named("orbit"));
    EXPECT_EQ(params().range_start, 10);
    std::vector<uint32_t> out((size_t)64 * 36, 0);
    render(out);
    EXPECT_NE(out, std::vector<uint32_t>(out.size(), 0));
}

} // namespace
