// The engine settings: defaults, clamps, switches and the derived values.
#include "core/engine/engine_frames.h"
#include "core/engine/engine_init.h"
#include "core/engine_fixture.h"
#include "gfxlib/gfx_tables.h"

#include <functional>

namespace {

// One row of the table below: config lines to add, a setting to read back and the value it must
// have. For example, saveavi_x=10 with saveavi_wid=16 on the 16 wide frame leaves 16 - 10 = 6
// columns, so 6 is expected.
struct settings_case {
    const char *what;
    // Added in this order, which matters when a key is repeated: bpm=120 followed by bpm=60 must
    // give 120.
    std::vector<const char *> lines;
    // A function and not a value, because the table is built before engine_init has run; the
    // setting is read when the case calls it.
    std::function<int64_t()> field;
    // Wide enough to hold the different field types in one table, from switches and enum values to
    // a drive letter.
    int64_t expected;
};

// Bound to the global record itself, so the functions in the table see what engine_init writes
// later. As a namespace-scope name it needs no capture.
const engine_settings_record &s = engine_settings;

// The frame is 16 x 8 (engine_fixture).
const settings_case settings_cases[] = {
    {"no display keys: primary gui", {}, [] { return s.display_primary; }, display_gui},
    {"no display keys: secondary output", {}, [] { return s.display_secondary; }, display_output},
    {"no display keys: gui visible", {}, [] { return s.gui_visible; }, 1},
    {"no display keys: not gui only", {}, [] { return s.gui_only; }, 0},
    {"gui with <none>: gui only", {"display_primary=gui", "display_secondary=<none>"}, [] { return s.gui_only; }, 1},
    {"unknown role text is none", {"display_primary=output", "display_secondary=tv"}, [] { return s.display_secondary; }, display_none},
    {"gui_windowed: primary gui", {"display_primary=output", "gui_windowed"}, [] { return s.display_primary; }, display_gui},
    {"gui_windowed: secondary none", {"gui_windowed"}, [] { return s.display_secondary; }, display_none},
    {"gui_windowed keeps gui_only as decided", {"gui_windowed"}, [] { return s.gui_only; }, 0},
    {"empty output_mode is 640x480", {"output_mode"}, [] { return s.output_width; }, 640},
    {"output_mode index 6", {"output_mode=6"}, [] { return s.output_height; }, 768},
    {"output_mode by name", {"output_mode=1366x768"}, [] { return s.output_width; }, 1366},
    {"output_mode 29 falls back to the frame", {"output_mode=29"}, [] { return s.output_width; }, 16},
    {"unknown mode falls back to the keys", {"output_mode=999x1", "output_mode_height=300"}, [] { return s.output_height; }, 300},
    {"output_mode_width 100 gives 320", {"output_mode_width=100"}, [] { return s.output_width; }, 320},
    {"output_mode_height 5000 gives 1920", {"output_mode_height=5000"}, [] { return s.output_height; }, 1920},
    {"keep aspect crops", {"output_mode=0", "output_mode_keep_aspect"}, [] { return s.output_crop_left; }, 3},
    {"scanline start above end becomes 0", {"output_scanline_start=5", "output_scanline_end=2"}, [] { return s.output_scanline_start; }, 0},
    {"scanline end default", {}, [] { return s.output_scanline_end; }, 7},
    {"scanline start clamped", {"output_scanline_start=500"}, [] { return s.output_scanline_start; }, 7},
    {"fps_max absent", {}, [] { return s.fps_max; }, 50},
    {"fps_max 0", {"fps_max=0"}, [] { return s.fps_max; }, 1},
    {"fps_max 250", {"fps_max=250"}, [] { return s.fps_max; }, 99},
    {"fps_max empty reads 0", {"fps_max="}, [] { return s.fps_max; }, 1},
    {"fps_video 0", {"fps_video=0"}, [] { return s.fps_video; }, 1},
    {"saveavi_fps 5000", {"saveavi_fps=5000"}, [] { return s.fps_video; }, 1000},
    {"fps_video wins over saveavi_fps", {"saveavi_fps=50", "fps_video=30"}, [] { return s.fps_video; }, 30},
    {"fps_video default", {}, [] { return s.fps_video; }, 25},
    {"fps25 switch", {"fps25"}, [] { return s.fps25; }, 1},
    {"fps_nolimit switch with a value", {"fps_nolimit=0"}, [] { return s.fps_nolimit; }, 1},
    {"render threads default", {}, [] { return s.render_threads; }, 4},
    {"render_cores auto", {"render_mth=2", "render_cores=auto"}, [] { return s.render_threads; }, 255},
    {"render_mth 3", {"render_mth=3"}, [] { return s.render_threads; }, 2},
    {"render_mth 1", {"render_mth=1"}, [] { return s.render_threads; }, 0},
    {"render_mth 12", {"render_mth=12"}, [] { return s.render_threads; }, 4},
    {"render_mth -3", {"render_mth=-3"}, [] { return s.render_threads; }, 0},
    {"render_cores before render_mth", {"render_cores=2", "render_mth=4"}, [] { return s.render_threads; }, 2},
    {"bpm default", {}, [] { return s.bpm; }, 90},
    {"bpm 0", {"bpm=0"}, [] { return s.bpm; }, 1},
    {"bpm 1200", {"bpm=1200"}, [] { return s.bpm; }, 999},
    {"bpm_sync ext", {"bpm_sync=ext"}, [] { return s.bpm_external; }, 1},
    {"bpm_sync auto stays internal", {"bpm_sync=auto"}, [] { return s.bpm_external; }, 0},
    {"first row wins", {"bpm=120", "bpm=60"}, [] { return s.bpm; }, 120},
    {"output_shift_x clamped", {"output_shift_x=99"}, [] { return s.output_shift_x; }, 15},
    {"leap_sensor", {"leap_sensor"}, [] { return s.leap_sensor; }, 1},
    {"gen_old", {"gen_old"}, [] { return s.gen_old; }, 1},
    {"norecord", {"norecord"}, [] { return s.norecord; }, 1},
    {"master_with_fx", {"master_with_fx"}, [] { return s.master_with_fx; }, 1},
    {"parallel loops on", {}, [] { return s.parallel_loops; }, 1},
    {"saveavi_wid cut to the frame", {"saveavi_x=10", "saveavi_wid=16"}, [] { return s.saveavi_wid; }, 6},
    {"saveavi_pal 0 is the centre", {}, [] { return s.saveavi_pal_offset; }, 34600},
    {"avi_dir with a drive", {"avi_dir=d:\\clips"}, [] { return s.avi_drive; }, 'd'},
    {"no replay: engine_time -1", {}, [] { return engine_time; }, -1},
};

class engine_settings_test : public engine_fixture,
                             public ::testing::WithParamInterface<settings_case> {
protected:
    void TearDown() override
    {
        // engine_init leaves the frame pool allocated, so the frames go back here, before the base
        // fixture tears down; otherwise they would stay allocated from one case to the next.
        frame_pool_release();
        engine_fixture::TearDown();
    }
};

TEST_P(engine_settings_test, reads_key)
{
    const settings_case &c = GetParam();
    // The lines must be in the config before engine_init, which derives the settings from them.
    for (const char *line : c.lines)
        config_add_line(line);
    engine_init();
    // The case's description is printed on failure, since the generated test names carry just a
    // number.
    EXPECT_EQ(c.field(), c.expected) << c.what;
}

// No name generator is given, so the cases are numbered by their place in the table; inserting a
// row shifts the numbers of those after it.
INSTANTIATE_TEST_SUITE_P(cases, engine_settings_test, ::testing::ValuesIn(settings_cases));

// For tests that look at several results of one start, at the log or at the frame pool itself.
class engine_settings_paths : public engine_fixture {
protected:
    void TearDown() override
    {
        // Some tests here have already released the pool themselves, so this second release must
        // cope with an empty pool.
        frame_pool_release();
        engine_fixture::TearDown();
    }
};

TEST_F(engine_settings_paths, folders_get_their_defaults_and_a_trailing_backslash)
{
    configure({"avi_dir=clips"});
    engine_init();
    // The given avi_dir gains the backslash, while the two defaults below are kept without one.
    EXPECT_EQ(engine_settings.avi_dir, "clips\\");
    EXPECT_EQ(engine_settings.snap_dir, "snap");
    EXPECT_EQ(engine_settings.state_dir, "state");
    // Has to hold before the next line reads the first character.
    ASSERT_FALSE(engine_settings.work_dir.empty());
    // A relative avi_dir names no drive, so the letter comes from the work folder. With d:\clips,
    // as in the table above, it comes from the path itself.
    EXPECT_EQ(engine_settings.avi_drive, engine_settings.work_dir[0]);
}

TEST_F(engine_settings_paths, mix_frame_starts_in_slot_121)
{
    engine_init();
    ASSERT_NE(mix_frame, nullptr);
    EXPECT_EQ(mix_frame, frame_pool[121]);
    gfxlib_free();
}

TEST_F(engine_settings_paths, frames_are_allocated_zeroed_and_counted)
{
    // The counter is global and may not start at 0, so the test measures the difference. By the
    // sizes given below, that is 19 * 1088 = 20672 bytes plus 15 * 576 = 8640 bytes, 29312
    // together.
    int64_t before = alloc_mem_total;
    frame_pool_alloc();
    // Set by hand, because this test calls frame_pool_alloc directly and does not go through
    // engine_init.
    mix_frame = frame_pool[121];
    ASSERT_NE(out_frame, nullptr);
    for (int slot : {0, 5, 81, 82, 83})
        EXPECT_NE(frame_pool[slot], nullptr) << slot;
    // 19 buffers of 16 x 17 pixels (with the five stage frames) and 15 of
    // 16 x 9.
    EXPECT_EQ(alloc_mem_total - before, 19 * 16 * 17 * 4 + 15 * 16 * 9 * 4);
    for (void *stage : stage_frames)
        EXPECT_NE(stage, nullptr);
    // Index 271 is the last pixel of a 16 x 17 buffer, so this checks that the zeroing reaches the
    // far end. Slot 121 must be one of the larger buffers for this read to stay inside it.
    EXPECT_EQ(static_cast<const uint32_t *>(mix_frame)[16 * 17 - 1], 0u);
    frame_pool_release();
    EXPECT_EQ(alloc_mem_total, before);
    // The release also clears the pointers that stand outside the pool, so nothing is left
    // pointing at freed frames.
    EXPECT_EQ(mix_frame, nullptr);
}

TEST_F(engine_settings_paths, release_follows_exchanged_pointers)
{
    int64_t before = alloc_mem_total;
    frame_pool_alloc();
    mix_frame = frame_pool[121];
    // Slot 0 now holds the buffer that slot 121 still names, and the buffer from slot 0 is
    // reachable through mix_frame alone. The release has to free that one through mix_frame and
    // the shared one just once, or the counter would not return to its old value.
    std::swap(mix_frame, frame_pool[0]);
    std::swap(out_frame, frame_pool[81]);
    frame_pool_release();
    EXPECT_EQ(alloc_mem_total, before);
    EXPECT_EQ(frame_pool[0], nullptr);
}

TEST_F(engine_settings_paths, output_shader_that_cannot_load_is_reported)
{
    configure({"output_shader=missing.tga"});
    engine_init();
    // A shader picture that fails to load does not stop the start: the shader is switched off and
    // the message below, which names the frame size, is logged.
    EXPECT_EQ(engine_settings.output_shader_on, 0);
    EXPECT_TRUE(logged("! output_shader in wrong format, needed in RGB and render resolution (16x8)!"));
}

TEST_F(engine_settings_paths, restart_without_time_is_reported)
{
    configure({"replay=show.crs", "restart"});
    engine_init();
    EXPECT_TRUE(logged("> REPLAY < show.crs"));
    EXPECT_TRUE(logged("!! NO_RESTART_TIME !!"));
    // Without a restart time the replay starts from 0, and the log carries the complaint.
    EXPECT_EQ(engine_time_base, 0);
}

TEST_F(engine_settings_paths, restart_time_sets_the_base)
{
    configure({"replay=show.crs", "restart", "restart_time=120000"});
    engine_init();
    // The number is taken over unchanged as the base, with no scaling on the way.
    EXPECT_EQ(engine_time_base, 120000);
    EXPECT_TRUE(logged(">> RESTART = 120000"));
}

// The text may be an index into the mode list or a size written as width x height. The size comes
// back through the two references, and the return value tells whether the text was understood.
TEST(engine_output_mode, index_name_and_nothing)
{
    int32_t w = 0, h = 0;
    EXPECT_TRUE(engine_output_mode("28", w, h));
    EXPECT_EQ(w, 3840);
    EXPECT_EQ(h, 2160);
    EXPECT_TRUE(engine_output_mode("800x480", w, h));
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 480);
    EXPECT_FALSE(engine_output_mode("-1", w, h));
    // This number does not fit in 32 bits, so it must be refused like the negative index and not
    // be cut down to some other index.
    EXPECT_FALSE(engine_output_mode("99999999999", w, h));
}

// 255 is what render_cores=auto stores. It is resolved by the processor count: 8 and 4 processors
// give 4 threads, 3 give 2, and a single one gives 0. A number that was set outright, such as 2 on
// 16 processors, passes through unchanged.
TEST(engine_render_threads, automatic_by_processor_count)
{
    EXPECT_EQ(engine_render_threads_resolve(255, 8), 4);
    EXPECT_EQ(engine_render_threads_resolve(255, 4), 4);
    EXPECT_EQ(engine_render_threads_resolve(255, 3), 2);
    EXPECT_EQ(engine_render_threads_resolve(255, 1), 0);
    EXPECT_EQ(engine_render_threads_resolve(2, 16), 2);
}

} // namespace
