// The engine thread: render workers under load, the start-up and shut-down
// order, and the ways out of the main loop.
#include "core/engine/engine_frames.h"
#include "core/engine/engine_thread.h"
#include "core/engine/loading_screen.h"
#include "core/engine/render_workers.h"
#include "core/engine_fixture.h"
#include "core/rows.h"
#include "core/rows_pool.h"
#include "platform/plat_video_thread.h"
#include "support/picture_fixture.h"
#include "support/thread_ids.h"

#include <omp.h>

#include <array>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

std::array<std::atomic<int>, 4> renders;
std::array<std::thread::id, 4> render_thread;

std::atomic<int> team_loops;
bool run_team_loops = false;  // set by the test of thread starts only

// Seconds each channel's render adds to the time the render workers see:
// a scene's cost as the tests want it, far above what the counting itself
// takes, however busy the machine.
double render_seconds_told[4];
// The threads each channel's last render had for its loops.
int render_team[4];

void counting_handler(uint8_t code, source_ctx *ctx)
{
    if (code == msg_render && ctx->slot < 4) {
        renders[ctx->slot]++;
        render_thread[ctx->slot] = std::this_thread::get_id();
        mixer_render_seconds[ctx->slot] += render_seconds_told[ctx->slot];
        render_team[ctx->slot] = rows_team_size();
        // A row loop over the renderer's team, as the sources run theirs.
        if (run_team_loops)
            rows_for(0, 64, [](int64_t) { team_loops++; });
    }
    source_answer_blank<64>(ctx);
}

source_entry counting_rows[] = {
    {counting_handler, "counter", "counter", 1, 0, "=C", nullptr, nullptr, nullptr, 0},
    {counting_handler, "counter2", "counter2", 1, 0, "=D", nullptr, nullptr, nullptr, 0},
    {nullptr, nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr, nullptr, 0},
};

class render_worker_test : public engine_fixture, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override
    {
        engine_fixture::SetUp();
        source_registry = counting_rows;
        engine_settings = engine_settings_record{};
        engine_settings.fps_nolimit = 1;
        engine_settings.fps_video = 25;
        engine_settings.render_threads = (uint8_t)GetParam();
        engine_clock_clear();
        engine_loop_reset();
        for (auto &n : renders)
            n = 0;
        std::fill(std::begin(render_seconds_told), std::end(render_seconds_told), 1.0);
        frame_pool_alloc();
        mix_frame = frame_pool[121];
        for (int ch = 0; ch < 4; ch++) {
            mixer_channels[ch].source = 0;
            mixer_channels[ch].active = 1;
        }
        // Faders between their inputs: the mix needs every channel, so
        // without workers it renders the ones still missing.
        mixer_reset();
        for (int32_t &value : mixer_state.cross_fade)
            value = 128;
    }

    void TearDown() override
    {
        frame_pool_release();
        mixer_reset();
        engine_fixture::TearDown();
    }
};

// Without workers the mix renders every channel on the engine thread. With
// them the engine thread renders its share (channel 0; channel 2 in mode 2)
// and the other shares render beside it on other threads of its team, while
// the team has more threads than shares. A team with no more threads than
// shares (each part would be one thread) renders every share on the engine
// thread, one after another, over the whole team.
TEST_P(render_worker_test, every_channel_renders_once_per_turn_on_its_own_thread)
{
    const int mode = GetParam();
    const std::thread::id engine_thread = std::this_thread::get_id();
    const int saved_team = omp_get_max_threads();
    // A team of eight: fewer turns, its gatherings are slow on a busy machine.
    const int teams[] = {8, 4, 2}, turns[] = {100, 500, 500};
    // Held in parts: the stretch would otherwise keep whichever way is
    // faster here (render_workers_way.h), and this is the parts' test.
    render_workers_hold((int)render_way::parts);
    for (int t = 0; t < 3; t++) {
        const int team = teams[t];
        omp_set_num_threads(team);
        render_workers_start((uint8_t)mode);
        int wrong_count = 0, wrong_thread = 0;
        for (int turn = 0; turn < turns[t]; turn++) {
            for (auto &n : renders)
                n = 0;
            engine_loop_turn();
            for (int ch = 0; ch < 4; ch++)
                wrong_count += renders[ch] != 1;
            const bool one_team = mode == 0 || team <= (mode == 4 ? 4 : 2);
            const bool pairs = mode == 2;
            for (int a = 0; a < 4; a++) {
                const bool engine_share = one_team || a == 0 || (pairs && a == 2);
                wrong_thread += engine_share != (render_thread[a] == engine_thread);
                for (int b = a + 1; b < 4 && !one_team; b++) {
                    const bool together = pairs && b == a + 2;
                    wrong_thread += together != (render_thread[a] == render_thread[b]);
                }
            }
        }
        render_workers_stop();
        EXPECT_EQ(wrong_count, 0) << "team " << team;
        EXPECT_EQ(wrong_thread, 0) << "team " << team;
        EXPECT_EQ(render_workers_count(), 0);
    }
    render_workers_hold(-1);
    omp_set_num_threads(saved_team);
    EXPECT_EQ(turn_count, 1100);
}

// Every renderer runs its row loops over its part of the engine thread's
// team, and the mix over the whole team: once the first turn has started
// the team, later turns start no thread. (Shrinking the engine thread's
// team for the render stretch and growing it back for the mix made the
// OpenMP runtime end and start its threads every turn.)
TEST_P(render_worker_test, turns_after_the_first_start_no_thread)
{
    run_team_loops = true;
    render_workers_start((uint8_t)GetParam());
    for (int turn = 0; turn < 5; turn++)
        engine_loop_turn();
    // A row loop runs on the row loops' pool, or on the OpenMP team while
    // the machine is too busy for the pool to spin: on a busy machine the
    // team may first be needed in any turn, so both are started here.
    rows_pool_start(omp_get_max_threads());
    std::atomic<int> warm{0};
#pragma omp parallel
    warm++;
    EXPECT_EQ(warm, omp_get_max_threads());
    const std::set<long> before = thread_ids_now();
    team_loops = 0;
    for (int turn = 0; turn < 50; turn++)
        engine_loop_turn();
    const std::set<long> after = thread_ids_now();
    render_workers_stop();
    run_team_loops = false;
    EXPECT_EQ(team_loops, 50 * 4 * 64);
    EXPECT_EQ(before, after);
}

INSTANTIATE_TEST_SUITE_P(modes, render_worker_test, ::testing::Values(0, 2, 4));

// The threaded modes, which choose their way by time, on a team of eight.
class render_way_scene_test : public render_worker_test {
protected:
    // Started and past the warm turns and the first probe.
    void start_past_first_probe()
    {
        saved_team = omp_get_max_threads();
        omp_set_num_threads(8);
        render_workers_start((uint8_t)GetParam());
        for (int turn = 0; turn < 30; turn++)
            engine_loop_turn();
    }

    void TearDown() override
    {
        render_workers_stop();
        if (saved_team > 0)
            omp_set_num_threads(saved_team);
        render_worker_test::TearDown();
    }

    int saved_team = 0;
};

// A channel that switches its source starts a new scene: the next turns
// render mode 0's way, the first few not counted and then as many as the
// probe counts, and then the scene's probe runs a block of turns in parts
// (whatever the turns took: the order does not hang on the times, but the
// block's length does, as it ends once it has lost; it is the turn that
// settles and two counted ones at least).
TEST_P(render_way_scene_test, a_new_source_starts_mode_0s_way_and_probes_the_parts)
{
    start_past_first_probe();
    mixer_channels[1].source = 1;
    const size_t block = render_way_chooser::settle_turns + 2;
    const std::string want =
        std::string(render_way_chooser::scene_turns + render_way_chooser::probe_turns, 'o') + std::string(block, 'P');
    std::string ways;
    while (ways.size() < want.size()) {
        engine_loop_turn();
        ways += render_workers_way() == render_way::parts ? 'P' : 'o';
    }
    EXPECT_EQ(ways, want);
}

// A new scene's probe cuts its first turn in parts by what the scene's
// channels took over the whole team, not by the scene before: the dear
// channel gets the most threads from the first turn.
TEST_P(render_way_scene_test, a_new_scenes_parts_are_cut_by_its_own_channels)
{
    const int mode = GetParam();
    start_past_first_probe();
    render_seconds_told[1] = 3.0;
    mixer_channels[1].source = 1;
    bool in_parts = false;
    for (int turn = 0; turn < 30 && !in_parts; turn++) {
        engine_loop_turn();
        in_parts = render_workers_way() == render_way::parts;
    }
    ASSERT_TRUE(in_parts);
    // Costs 1, 3, 1, 1 by channel. The longest part, by the costs, is as
    // short as the best cut of eight threads makes it (mode 4: 2, 3, 2, 1
    // threads, 1 s; mode 2, whose shares are channels 0 and 2 and 1 and 3:
    // 3 and 5 threads, 0.8 s), or within the gain that a new cut must
    // promise (another cut as good is kept).
    double longest = 0;
    for (int ch = 0; ch < 4; ch++) {
        const double share =
            mode == 4 ? render_seconds_told[ch] : render_seconds_told[ch % 2] + render_seconds_told[ch % 2 + 2];
        longest = std::max(longest, share / render_team[ch]);
    }
    EXPECT_LE(longest, (mode == 4 ? 1.0 : 0.8) / 0.9)
        << render_team[0] << " " << render_team[1] << " " << render_team[2] << " " << render_team[3];
}

// A new scene whose channels leave the parts nothing to win (channel 0
// alone takes any time: side by side the others could save less than the
// parts must win by) stays in mode 0's way: its probe tries no parts.
TEST_P(render_way_scene_test, a_scene_of_one_busy_channel_tries_no_parts)
{
    start_past_first_probe();
    std::fill(std::begin(render_seconds_told) + 1, std::end(render_seconds_told), 0.0);
    mixer_channels[1].source = 1;
    std::string ways;
    for (int turn = 0; turn < 30; turn++) {
        engine_loop_turn();
        ways += render_workers_way() == render_way::parts ? 'P' : 'o';
    }
    EXPECT_EQ(ways, std::string(30, 'o'));
}

INSTANTIATE_TEST_SUITE_P(threaded_modes, render_way_scene_test, ::testing::Values(2, 4));

// Faders 2 and 3 at 0: nothing reads channels 2 and 3, and no mode renders
// them (the workers would otherwise pay a whole render a turn for nothing);
// fader 2 raised, channel 2 renders again from the next turn in every mode.
TEST_P(render_worker_test, channels_nothing_reads_are_not_rendered)
{
    mixer_state.cross_fade[1] = 0;
    mixer_state.cross_fade[2] = 0;
    render_workers_start((uint8_t)GetParam());
    for (int turn = 0; turn < 20; turn++)
        engine_loop_turn();
    int before[4];
    for (int ch = 0; ch < 4; ch++)
        before[ch] = renders[ch];
    mixer_state.cross_fade[1] = 128;
    for (int turn = 0; turn < 20; turn++)
        engine_loop_turn();
    render_workers_stop();
    EXPECT_EQ(before[0], 20);
    EXPECT_EQ(before[1], 20);
    EXPECT_EQ(before[2], 0);
    EXPECT_EQ(before[3], 0);
    EXPECT_EQ(renders[2] - before[2], 20);
    EXPECT_EQ(renders[3], 0);
}

// Fader 1 at 0 shows channel 0 alone: whichever way a threaded mode's
// turns take, channel 1 is not rendered (the parts rendered it every
// turn for nothing); raised, it renders again from the next turn.
TEST_P(render_worker_test, a_channel_fader_1_hides_is_not_rendered)
{
    mixer_state.cross_fade[0] = 0;
    for (render_way way : {render_way::parts, render_way::one_team}) {
        render_workers_hold((int)way);
        render_workers_start((uint8_t)GetParam());
        for (auto &n : renders)
            n = 0;
        for (int turn = 0; turn < 20; turn++)
            engine_loop_turn();
        render_workers_stop();
        EXPECT_EQ(renders[0], 20) << render_way_name(way);
        EXPECT_EQ(renders[1], 0) << render_way_name(way);
    }
    mixer_state.cross_fade[0] = 128;
    render_workers_hold((int)render_way::parts);
    render_workers_start((uint8_t)GetParam());
    engine_loop_turn();
    render_workers_stop();
    render_workers_hold(-1);
    EXPECT_EQ(renders[1], 1);
}

TEST_P(render_worker_test, a_started_and_stopped_pool_ends_cleanly_without_a_turn)
{
    render_workers_start((uint8_t)GetParam());
    render_workers_stop();
    for (auto &n : renders)
        EXPECT_EQ(n, 0);
}

// The whole full-screen road on a tiny frame, with the main thread's side.
class engine_run_test : public engine_fixture {
protected:
    void SetUp() override
    {
        engine_fixture::SetUp();
        saved_runner = engine_script_runner;
        configure({"fps_nolimit", "render_mth=4", "source_black", "tool_painter", "quit_js=quit"});
        // A safety net: a test whose way out fails ends here instead of hanging.
        engine_turn_limit = 200000;
    }

    void TearDown() override
    {
        engine_script_runner = saved_runner;
        engine_fixture::TearDown();
    }

    // Runs the full-screen road while another thread puts `state` into
    // engine_state once `turns` turns have passed.
    void run_with_state_after(int turns, uint8_t state)
    {
        engine_loop_reset();
        std::thread other([turns, state] {
            while (turn_count < turns && engine_state != engine_quitting)
                std::this_thread::yield();
            engine_state_request(state);
        });
        engine_run_fullscreen();
        other.join();
    }

    bool (*saved_runner)(const char *, std::string &) = nullptr;
};

TEST_F(engine_run_test, starts_and_shuts_down_in_order_with_every_thread_joined)
{
    engine_turn_limit = 5;
    engine_run_fullscreen();

    const char *order[] = {
        "************************************************",
        "*     build: 0.8.78.1                          *",
        "> engine < init 16x8",
        "> core < using 4 render threats",
        "> sound < init",
        "SOURCE > black < loading",
        "TOOL > painter < loading",
        "> posteffects < init",
        ". loading combos",
        "> 3dsystem < init",
        ". memory usage: ",
        "> MORPHOTRACK < inner loop start",
        "> core < turn limit 5 reached",
        "> core < average fps: ",
    };
    int previous = -1;
    for (const char *line : order) {
        int at = log_index(line);
        EXPECT_GT(at, previous) << line;
        previous = at;
    }
    EXPECT_EQ(turn_count, 5);
    EXPECT_FALSE(engine_thread_running);
    EXPECT_FALSE(engine_loop_active);
    EXPECT_TRUE(engine_loop_started);
    EXPECT_EQ(render_workers_count(), 0);
    EXPECT_EQ(source_registry_builtin()[0].state, 0);   // msg_free sent, row unloaded
    EXPECT_EQ(mix_frame, nullptr);     // the frames went back
    EXPECT_EQ(out_frame, nullptr);
}

TEST_F(engine_run_test, quits_when_another_thread_sets_quitting)
{
    run_with_state_after(3, engine_quitting);
    EXPECT_GE(turn_count, 3);
    EXPECT_FALSE(engine_thread_running);
    EXPECT_TRUE(logged("> MORPHOTRACK < inner loop start"));
}

TEST_F(engine_run_test, sigterm_ends_the_run_in_order)
{
    engine_loop_reset();
    std::thread sender([] {
        while (turn_count < 2)
            std::this_thread::yield();
        std::raise(SIGTERM);
    });
    engine_run_fullscreen();
    sender.join();
    EXPECT_TRUE(logged("> core < average fps: ") || log_index("> core < average fps: ") >= 0);
    EXPECT_FALSE(engine_thread_running);
}

// SDL starts on the engine thread before the loading box's thread exists;
// that thread then has video to itself from its window's opening to its
// closing, and the engine thread takes video back only after the join. The
// platform's check finds no call from a second thread, and the calls come
// in three unbroken blocks: start, the box, the rest.
TEST_F(engine_run_test, the_loading_box_has_sdl_video_to_itself)
{
    pack_fixture pack({{loader_splash_name, tga_file(2, 32, loader_width, loader_height,
                                                     pattern_pixels(loader_width, loader_height, 4))},
                       {loader_mask_name, tga_file(3, 8, loader_width, loader_height,
                                                   pattern_pixels(loader_width, loader_height, 1))}});
    config_add_line("loader_priority=0");
    int32_t faults = plat_video_thread_faults();
    engine_turn_limit = 3;
    engine_run_fullscreen();
    EXPECT_EQ(plat_video_thread_faults(), faults);
    EXPECT_GT(loader_frame_count, 0u);

    std::vector<plat_video_call> calls = plat_video_calls_recent();
    size_t start = calls.size();
    for (size_t i = 0; i < calls.size(); i++)
        if (std::string(calls[i].call) == "plat_sdl_init")
            start = i;
    ASSERT_LT(start, calls.size());
    std::vector<uint64_t> blocks;
    std::vector<std::string> firsts;
    for (size_t i = start; i < calls.size(); i++)
        if (blocks.empty() || blocks.back() != calls[i].thread) {
            blocks.push_back(calls[i].thread);
            firsts.push_back(calls[i].call);
        }
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_EQ(blocks[0], blocks[2]);
    EXPECT_EQ(firsts[1], "plat_splash_open");
}

TEST_F(engine_run_test, quitting_before_the_start_up_ends_still_ends)
{
    engine_state_request(engine_quitting);
    engine_run_fullscreen();
    EXPECT_EQ(turn_count, 0);
    EXPECT_FALSE(engine_thread_running);
}

std::string quit_script_text;

bool quitting_script(const char *text, std::string &)
{
    quit_script_text = text;
    engine_state_request(engine_quitting);
    return true;
}

std::atomic<int32_t> failed_at_turn{-1};

bool failing_script(const char *text, std::string &error)
{
    quit_script_text = text;
    error = "boom";
    failed_at_turn = turn_count.load();
    return false;
}

TEST_F(engine_run_test, the_quit_script_request_runs_quit_with_the_engine_time)
{
    engine_script_runner = quitting_script;
    quit_script_text.clear();
    run_with_state_after(2, engine_quit_script);
    ASSERT_EQ(quit_script_text.rfind("quit(", 0), 0u) << quit_script_text;
    EXPECT_EQ(quit_script_text.back(), ';');
    EXPECT_EQ(engine_state, engine_quitting);
}

TEST_F(engine_run_test, a_failing_quit_script_is_logged_and_the_engine_runs_on)
{
    engine_script_runner = failing_script;
    failed_at_turn = -1;
    engine_loop_reset();
    std::thread other([] {
        while (turn_count < 2 && engine_state != engine_quitting)
            std::this_thread::yield();
        engine_state_request(engine_quit_script);
        // Three more turns after the failure show that the loop runs on.
        while ((failed_at_turn < 0 || turn_count < failed_at_turn + 3) && engine_state != engine_quitting)
            std::this_thread::yield();
        engine_state_request(engine_quitting);
    });
    engine_run_fullscreen();
    other.join();
    EXPECT_TRUE(logged("ERROR: boom\n"));
    ASSERT_GE(failed_at_turn, 0);
    EXPECT_GE(turn_count, failed_at_turn + 3);
}

// The program itself: "fs" runs headless until its turn limit and exits 0.
TEST(morphotrack_fs, runs_headless_and_exits_cleanly)
{
    std::string exe = MORPHOTRACK_EXE;
    std::string run_dir = exe.substr(0, exe.rfind('/')) + "/run";
    // Its own lock folder, so a run of another test cannot make it a
    // silent second instance.
    temp_dir scratch;
    std::string log = scratch.file("stderr.txt");
    std::string command = "cd '" + run_dir + "' && XDG_RUNTIME_DIR='" + scratch.path().string() +
                          "' MORPHOTRACK_TURNS=20 timeout -k 10 600 ./morphotrack fs 2> '" + log + "'";
    int status = std::system(command.c_str());
    std::vector<uint8_t> bytes = read_file(log);
    std::string text(bytes.begin(), bytes.end());
    EXPECT_EQ(status, 0) << text;
    EXPECT_NE(text.find("> MORPHOTRACK < inner loop start"), std::string::npos) << text;
    EXPECT_NE(text.find("> core < turn limit 20 reached"), std::string::npos) << text;
    EXPECT_NE(text.find("> core < average fps: "), std::string::npos);
}

} // namespace
