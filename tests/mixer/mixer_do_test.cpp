// The frame mix: which faders run, the order of the master steps, the
// output stage, the rotation and sequences, and the same output with and
// without render workers.
#include "mixer_fixture.h"
#include "core/engine/engine_restart.h"

#include "core/engine/render_workers.h"
#include "mixer/faders/fader_modes.h"
#include "mixer/mixer_do.h"
#include "mixer/effects/mixer_effects.h"
#include "show/midi.h"
#include "sources/generative/generative_sources.h"
#include "support/page_screen.h"
#include "support/rows_part.h"

#include <omp.h>

#include <cstring>
#include <string>

namespace {

// What ran, in order: the faders (as "fader<n>@<value>") and the master
// effects.
std::vector<std::string> steps;

void step(const std::string &name)
{
    steps.push_back(name);
}

void counting_cross(uint8_t code, fader_ctx *ctx)
{
    if (code == fader_msg_render)
        step("fader@" + std::to_string(ctx->value) + "/" + std::to_string(ctx->kind));
    fader_cross(code, ctx);
}

const fader_mode counting_modes[] = {
    {counting_cross, "cross", '1'},
    {nullptr, "", 0},
};

mixer_effect_calls recording_effects()
{
    mixer_effect_calls calls = mixer_effects_default;
    calls.colorize = [] {
        step("colorize");
        mixer_effects_default.colorize();
    };
    calls.scene_fade = [] { step("scene_fade"); };
    calls.overlays = [] { step("overlays"); };
    calls.monoscope = [] { step("monoscope"); };
    calls.quenda = [](int32_t) { step("quenda"); };
    return calls;
}

// Counts the renders of the NEGA stage per render slot.
int nega_runs[4];
void counting_nega(source_ctx *ctx)
{
    nega_runs[ctx->slot]++;
}

class mixer_do_test : public mixer_fixture {
protected:
    void SetUp() override
    {
        mixer_fixture::SetUp();
        steps.clear();
        fader_modes = counting_modes;
        mixer_effects = recording_effects();
        take(0, 0);     // 0x112233
        take(1, 1);     // 0x445566
        take(2, 0);
        take(3, 1);
    }

    void TearDown() override
    {
        fader_modes = fader_modes_builtin();
        mixer_effects = mixer_effects_default;
        mixer_fixture::TearDown();
    }

    void faders(int32_t f1, int32_t f2, int32_t f3)
    {
        mixer_state.cross_fade_eff[0] = f1;
        mixer_state.cross_fade_eff[1] = f2;
        mixer_state.cross_fade_eff[2] = f3;
    }

    void mix()
    {
        steps.clear();
        memset(channel_rendered, 0, sizeof channel_rendered);
        mixer_do(20);
    }

    // The faders that ran, in order.
    std::vector<std::string> fader_steps() const
    {
        std::vector<std::string> out;
        for (const std::string &s : steps)
            if (s.rfind("fader", 0) == 0)
                out.push_back(s);
        return out;
    }
};

TEST_F(mixer_do_test, a_fader_at_an_end_value_that_selects_one_input_is_skipped)
{
    struct fader_case {
        int32_t f1, f2, f3;
        std::vector<std::string> ran;
        uint32_t out;
    };
    const fader_case cases[] = {
        {0, 0, 0, {"fader@0/1"}, 0x112233u},
        {255, 0, 0, {"fader@255/1"}, 0x445566u},
        // Fader 2 fully right: fader 1 is not needed at all.
        {128, 255, 0, {"fader@255/1"}, 0x112233u},
        {0, 128, 0, {"fader@0/1", "fader@128/1"}, 0x112233u},
        // The master fully right: fader 2 is skipped, the master shows
        // channel 3.
        {0, 128, 255, {"fader@0/1", "fader@255/2"}, 0x445566u},
        {0, 0, 64, {"fader@0/1", "fader@64/2"}, 0},
    };
    for (const fader_case &c : cases) {
        faders(c.f1, c.f2, c.f3);
        mix();
        EXPECT_EQ(fader_steps(), c.ran) << c.f1 << "," << c.f2 << "," << c.f3;
        if (c.out) {
            EXPECT_EQ(pixel(out_frame, 5), c.out) << c.f1 << "," << c.f2 << "," << c.f3;
        }
    }
}

// Fader 2 naming no mode (an empty sequence entry) asks for no input: the
// chain goes on from fader 1's result, not from the frame in slot 44 that
// the result was exchanged with.
TEST_F(mixer_do_test, fader_2_without_a_mode_passes_fader_1_on)
{
    for (int seq_play : {0, 1}) {
        mixer_fader_state &f2 = mixer_state.fader[1];
        snprintf(f2.mode_name, sizeof f2.mode_name, "%s", seq_play ? "cross" : "no such mode");
        f2.seq_play = seq_play;
        for (char(&entry)[30] : f2.seq)
            entry[0] = 0;
        auto *slot44 = static_cast<uint32_t *>(frame_pool[pool_channel0]);
        std::fill(slot44, slot44 + x_res * y_res, 0xDEAD00u);
        faders(0, 128, 0);
        mix();
        EXPECT_EQ(fader_steps(), (std::vector<std::string>{"fader@0/1"})) << seq_play;
        EXPECT_EQ(pixel(out_frame, 5), 0x112233u) << seq_play;
    }
}

// Without render workers a channel that another channel's source reads is
// rendered once a turn ahead of the mix, whether a fader shows it or not,
// and the faders take that frame; a channel nobody reads is rendered only
// when a fader asks for it.
TEST_F(mixer_do_test, without_workers_a_channel_read_by_another_renders_once_a_turn)
{
    struct read_case {
        const char *name;
        int reader, read;   // -1: nobody reads
        int32_t f1, f2, f3;
        int renders[4];     // per channel, one turn
        uint32_t out;
    };
    const read_case cases[] = {
        {"nobody reads, fader 1 left", -1, -1, 0, 0, 0, {1, 0, 0, 0}, 0x112233u},
        {"nobody reads, fader 1 right", -1, -1, 255, 0, 0, {0, 1, 0, 0}, 0x445566u},
        {"1 reads 2, fader 1 left", 1, 2, 0, 0, 0, {1, 0, 1, 0}, 0x112233u},
        {"1 reads 2, fader 2 right", 1, 2, 0, 255, 0, {0, 0, 1, 0}, 0x112233u},
        {"1 reads 2, fader 2 midway", 1, 2, 0, 128, 0, {1, 0, 1, 0}, 0x112233u},
        {"2 reads 0, fader 1 right", 2, 0, 255, 0, 0, {1, 1, 0, 0}, 0x445566u},
        {"0 reads 3, master right", 0, 3, 0, 0, 255, {1, 0, 0, 1}, 0x445566u},
    };
    engine_settings.render_threads = 0;
    engine_settings.fps_nolimit = 1;
    engine_settings.fps_video = 25;
    for (const read_case &c : cases) {
        memset(mixer_input_used, 0, sizeof mixer_input_used);
        if (c.reader >= 0)
            mixer_input_used[c.reader][c.read] = 1;
        mixer_state.cross_fade[0] = c.f1;
        mixer_state.cross_fade[1] = c.f2;
        mixer_state.cross_fade[2] = c.f3;
        fakes.calls.clear();
        engine_loop_turn();
        int renders[4] = {};
        for (const fake_call &call : fakes.calls)
            if (call.code == msg_render && call.slot < 4)
                renders[call.slot]++;
        EXPECT_EQ(std::vector<int>(renders, renders + 4), std::vector<int>(c.renders, c.renders + 4)) << c.name;
        EXPECT_EQ(pixel(out_frame, 5), c.out) << c.name;
    }
}

TEST_F(mixer_do_test, the_page_5_preview_runs_fader_1_even_when_fader_2_hides_it)
{
    engine_settings.gui_page = 5;
    faders(255, 255, 0);
    mix();
    EXPECT_EQ(fader_steps(), (std::vector<std::string>{"fader@255/1", "fader@255/1"}));
    EXPECT_EQ(pixel(frame_pool[83]), 0x445566u);
}

TEST_F(mixer_do_test, faders_blend_their_inputs_down_the_chain)
{
    faders(128, 0, 0);
    mix();
    // 0x11 + (0x44 - 0x11) * 128 / 256 per byte.
    EXPECT_EQ(pixel(out_frame), 0x2A3B4Cu);
    faders(0, 0, 128);
    mix();
    EXPECT_EQ(pixel(out_frame), 0x2A3B4Cu);
}

TEST_F(mixer_do_test, master_last_moves_the_master_fader_after_colorize)
{
    faders(0, 0, 128);
    mix();
    EXPECT_EQ(steps, (std::vector<std::string>{"fader@0/1", "fader@128/2", "colorize", "scene_fade", "overlays"}));

    engine_settings.master_last = 1;
    mix();
    EXPECT_EQ(steps, (std::vector<std::string>{"fader@0/1", "colorize", "fader@128/2", "scene_fade", "overlays"}));
    EXPECT_EQ(pixel(out_frame), 0x2A3B4Cu) << "blended into the output frame";

    faders(0, 0, 0);
    mix();
    EXPECT_EQ(steps, (std::vector<std::string>{"fader@0/1", "colorize", "scene_fade", "overlays"}));
}

TEST_F(mixer_do_test, the_master_set_runs_over_the_mix_unless_channel_3_runs_it)
{
    static posteffect_set blocks[4];
    for (int k = 0; k < 4; k++) {
        blocks[k] = posteffect_set{};
        blocks[k].allfx = 1;
        blocks[k].nega = 1;
        for (int i = 0; i < posteffect_stage_count; i++)
            blocks[k].order[i] = i;
        posteffect_sets[k] = reinterpret_cast<uint8_t *>(&blocks[k]);
    }
    posteffect_stage stages[posteffect_stage_count + 1];
    memcpy(stages, posteffect_stages_builtin(), sizeof stages);
    stages[22].apply = counting_nega;
    posteffect_stages = stages;
    memset(nega_runs, 0, sizeof nega_runs);
    blocks[0].plusfx = 1;   // channel 0 chains channel 2's set
    blocks[0].plusfx_pos = 2;
    blocks[3].plusfx = 1;   // the master pass never chains
    blocks[3].plusfx_pos = 1;

    faders(0, 0, 128);
    mix();
    EXPECT_EQ(nega_runs[0], 1);
    EXPECT_EQ(nega_runs[1], 0);
    EXPECT_EQ(nega_runs[2], 1) << "the chained set runs once";
    EXPECT_EQ(nega_runs[3], 1) << "the master set over the mix, not in channel 3";

    engine_settings.master_with_fx = 1;
    memset(nega_runs, 0, sizeof nega_runs);
    mix();
    EXPECT_EQ(nega_runs[3], 1) << "now in channel 3's render";
    EXPECT_EQ(nega_runs[1], 1) << "which chains as a channel does";
    posteffect_stages = posteffect_stages_builtin();
}

TEST_F(mixer_do_test, a_direct_channel_goes_straight_out_through_the_output_stage)
{
    mixer_channels[3].direct_out = 1;
    mixer_channels[1].direct_out = 1;
    mixer_state.master_levels = 128;
    mix();
    EXPECT_TRUE(fader_steps().empty());
    EXPECT_EQ(pixel(out_frame), 0x222A33u) << "channel 1 at half level";
    EXPECT_EQ(std::find(steps.begin(), steps.end(), "colorize"), steps.end());
}

TEST_F(mixer_do_test, the_test_card_and_the_3d_effect_replace_the_mix)
{
    midi_monoscope = 1;
    mix();
    EXPECT_EQ(steps, std::vector<std::string>{"monoscope"});
    midi_monoscope = 0;
    quenda_on = 1;
    mix();
    EXPECT_EQ(steps, std::vector<std::string>{"quenda"});
    quenda_on = 0;
}

TEST_F(mixer_do_test, a_frame_the_kernels_cannot_cover_is_refused)
{
    size.set(7, 4);
    faders(128, 0, 0);
    mix();
    mix();
    EXPECT_TRUE(steps.empty());
    int refusals = 0;
    for (const std::string &line : logs->lines())
        refusals += line.find("7x4 refused") != std::string::npos;
    EXPECT_EQ(refusals, 1);
    EXPECT_EQ(pixel(out_frame), 0u);
}

TEST_F(mixer_do_test, master_levels_scale_the_colour_and_clear_the_fourth_byte)
{
    std::fill_n(static_cast<uint32_t *>(out_frame), 32, 0xFF80FF40u);
    mixer_state.master_levels = 255;
    mixer_output_stage();
    EXPECT_EQ(pixel(out_frame), 0xFF80FF40u);
    mixer_state.master_levels = 128;
    mixer_output_stage();
    EXPECT_EQ(pixel(out_frame), 0x00407F20u);
}

TEST_F(mixer_do_test, the_output_shader_scales_every_byte_by_its_picture)
{
    std::vector<uint8_t> shade(8 * 4 * 4, 128);
    shade[5] = 255;
    engine_settings.output_shader_picture = picture{gfx_kind_32bit, 8, 4, shade.data(), nullptr, nullptr, 0};
    engine_settings.output_shader_on = 1;
    std::fill_n(static_cast<uint32_t *>(out_frame), 32, 0x80FF4020u);
    mixer_output_stage();
    EXPECT_EQ(pixel(out_frame, 0), 0x407F2010u) << "the fourth byte too";
    EXPECT_EQ(pixel(out_frame, 1), 0x407F3F10u) << "byte 255 keeps almost all";
    // The same frame over a render part of three and on a part's leader
    // alone.
    for (size_t i = 0; i < shade.size(); i++)
        shade[i] = (uint8_t)(i * 29 + 3);
    auto shaded = [&](auto run) {
        auto *f = static_cast<uint32_t *>(out_frame);
        for (size_t i = 0; i < 32; i++)
            f[i] = (uint32_t)(i * 0x0B070503u + 0x90A0B0C0u);
        run([] { mixer_output_stage(); });
        return std::vector<uint32_t>(f, f + 32);
    };
    const std::vector<uint32_t> whole = shaded([](auto f) { f(); });
    EXPECT_EQ(shaded([](auto f) { rows_in_part(3, f); }), whole);
    EXPECT_EQ(shaded([](auto f) { rows_in_part(1, f); }), whole);
    engine_settings.output_shader_picture = picture{};
}

TEST_F(mixer_do_test, scanline_blanking_clears_the_top_and_bottom_rows)
{
    std::fill_n(static_cast<uint32_t *>(out_frame), 32, 0x123456u);
    mixer_state.output_scanline_blank = 1;
    mixer_state.scanline_top_hei = 1;
    mixer_state.scanline_bottom_hei = 2;
    mixer_output_stage();
    EXPECT_EQ(pixel(out_frame, 7), 0u);
    EXPECT_EQ(pixel(out_frame, 8), 0x123456u);
    EXPECT_EQ(pixel(out_frame, 15), 0x123456u);
    EXPECT_EQ(pixel(out_frame, 16), 0u);
}

TEST_F(mixer_do_test, the_history_keeps_the_mix_or_the_output)
{
    render_history.use_count = 0;
    mix();      // no user before this frame
    render_history.use_count = 1;
    render_history.store_point = 1;
    mixer_state.master_levels = 128;
    mix();
    for (void *h : render_history.frames)
        EXPECT_EQ(pixel(h), 0x112233u) << "stored before the output stage";
    faders(255, 0, 0);
    mix();
    EXPECT_EQ(pixel(render_history.frames[render_history.newest]), 0x445566u);
    EXPECT_EQ(pixel(render_history.frames[(render_history.newest + 7) & 7]), 0x112233u);
    render_history.use_count = 0;
}

struct rotate_case {
    float from;
    int32_t add, dir, gen;
    float expected;
};

TEST(mixer_fader_rotate, the_position_wraps_by_255)
{
    const rotate_case cases[] = {
        {254.5f, 256, 1, 0, 0.5f},
        {0.5f, 256, -1, 0, 254.5f},
        {255.0f, 0, 1, 0, 255.0f},
        {10.0f, 256, 0, 0, 10.0f},      // direction 0 stands still
        {10.0f, 0, 1, 256 * 600, 100.0f},   // a long jump lands inside
    };
    for (const rotate_case &c : cases) {
        mixer_fader_state f{};
        f.rotate = 1;
        f.rotate_posf = c.from;
        f.rotate_add = c.add;
        f.rotate_dir = c.dir;
        f.rotate_gen = c.gen != 0;
        mixer_state.gen.out_x = c.gen;
        mixer_fader_rotate_step(f, 1);
        EXPECT_FLOAT_EQ(f.rotate_posf, c.expected) << c.from << " " << c.dir;
        EXPECT_EQ(f.rotate_pos, (int32_t)f.rotate_posf);
    }
    mixer_state.gen.out_x = 0;
}

TEST_F(mixer_do_test, sequences_play_their_entries_in_turn)
{
    mixer_fader_state &f = mixer_state.fader[0];
    f.seq_play = 1;
    for (int i = 0; i < 8; i++)
        snprintf(f.seq[i], sizeof f.seq[i], "m%d", i);
    std::string played;
    for (int frame = 0; frame < 10; frame++) {
        mixer_frame_choice choice;
        mixer_choose_modes(choice);
        played += choice.mode[0];
    }
    EXPECT_EQ(played, "m0m1m2m3m4m5m6m7m0m1");

    f.seq_delay = 64;
    f.seq_pos = 0;
    played.clear();
    for (int frame = 0; frame < 4; frame++) {
        mixer_frame_choice choice;
        mixer_choose_modes(choice);
        played += choice.mode[0];
    }
    EXPECT_EQ(played, "m0m0m0m1") << "each entry held about two frames";

    f.seq_delay = 127 * 30;     // far backwards stays inside the eight entries
    for (int frame = 0; frame < 20; frame++) {
        mixer_frame_choice choice;
        mixer_choose_modes(choice);
        EXPECT_EQ(choice.mode[0][0], 'm');
        EXPECT_GE(f.seq_pos, 0.0f);
        EXPECT_LT(f.seq_pos, 8.0f);
    }
}

}  // namespace

// The effect rows: the k-th pixel written lands k past the start (row
// start, column pos) and row r reads on from r (width + size), both
// modulo the frame, the rows each started on their own.
TEST(mixer_effect_rows, every_row_starts_where_the_rows_before_it_left_off)
{
    constexpr int32_t w = 16, h = 12, n = w * h;
    struct rows_case {
        int32_t start, pos, size;
    };
    const rows_case cases[] = {
        {0, 0, 5}, {3, 7, 0}, {11, 15, 200}, {5, 1, -5}, {0, 9, n - 1}, {7, 0, 3 * n + 2},
    };
    frame_size_guard size(w, h);
    void *saved_mix = mix_frame, *saved_scratch = frame_pool[pool_scratch];
    for (const rows_case &c : cases) {
        std::vector<uint32_t> frame(n), scratch(n);
        for (uint32_t i = 0; i < (uint32_t)n; i++)
            frame[i] = i;
        mix_frame = frame.data();
        frame_pool[pool_scratch] = scratch.data();
        mixer_state = mixer_state_record{};
        mixer_state.effect_row_start_add = c.start;
        mixer_state.effect_row_pos_add = c.pos;
        mixer_state.effect_row_size = c.size;
        mixer_effect_rows(1);
        ASSERT_EQ(mixer_state.effect_row_start, c.start);
        ASSERT_EQ(mixer_state.effect_row_pos, c.pos);
        const int64_t skip = ((int64_t)c.size % n + n) % n, first = (int64_t)c.start * w + c.pos;
        for (int64_t k = 0; k < n; k++) {
            const int64_t r = k / w, x = k % w;
            ASSERT_EQ(frame[(size_t)((first + k) % n)], (uint32_t)((r * (w + skip) + x) % n))
                << "start " << c.start << " pos " << c.pos << " size " << c.size << ", pixel " << k;
        }
    }
    mixer_state = mixer_state_record{};
    mix_frame = saved_mix;
    frame_pool[pool_scratch] = saved_scratch;
}

// The output shift at a frame wide enough for 10 pixels.
TEST(mixer_output_shift, ten_pixels_move_right_and_up_and_wrap)
{
    frame_size_guard size(16, 12);
    std::vector<uint32_t> frame(16 * 12), scratch(16 * 12);
    for (uint32_t i = 0; i < frame.size(); i++)
        frame[i] = i;
    void *saved_out = out_frame, *saved_scratch = frame_pool[0];
    out_frame = frame.data();
    frame_pool[0] = scratch.data();
    mixer_state.master_levels = 255;
    mixer_state.output_scanline_blank = 0;
    engine_settings.output_shift_x = 10;
    engine_settings.output_shift_y = 10;
    mixer_output_stage();
    auto *out = static_cast<uint32_t *>(out_frame);
    EXPECT_EQ(out, scratch.data()) << "exchanged, not copied back";
    for (int y = 0; y < 12; y++)
        for (int x = 0; x < 16; x++)
            ASSERT_EQ(out[y * 16 + x], (uint32_t)(((y + 10) % 12) * 16 + (x + 16 - 10) % 16)) << x << "," << y;
    EXPECT_EQ(out[10], (uint32_t)(10 * 16)) << "column 0 of row 10 moved right by 10 and up by 10";
    EXPECT_EQ(out[0], (uint32_t)(10 * 16 + 6)) << "the rightmost columns reappear on the left";
    engine_settings = engine_settings_record{};
    out_frame = saved_out;
    frame_pool[0] = saved_scratch;
}

// Whole turns with the black source in every channel: the workers give
// the output of the engine thread alone.
class mixer_workers_test : public mixer_fixture {
protected:

    std::vector<uint32_t> output_in_mode(int mode)
    {
        engine_settings.render_threads = (uint8_t)mode;
        engine_loop_reset();
        render_workers_start((uint8_t)mode);
        for (int turn = 0; turn < 3; turn++)
            engine_loop_turn();
        render_workers_stop();
        auto *out = static_cast<uint32_t *>(out_frame);
        return std::vector<uint32_t>(out, out + 8 * 4);
    }

    static int registry_row(const char *name)
    {
        for (int r = 0; source_registry[r].handler; r++)
            if (strcmp(source_registry[r].name, name) == 0)
                return r;
        return -1;
    }

    void send_line(int ch, const char *line)
    {
        source_ctx ctx;
        ctx.params = mixer_channels[ch].params;
        ctx.line = line;
        source_send(mixer_channels[ch].source, msg_load_line, ctx);
    }

    static int step_red(int turn) { return 20 + 25 * turn; }

    // The output of each of `turns` turns in `mode` from cleared frames,
    // channel `stepped`'s red stepping each turn; the turns held to
    // way_of(turn) (a render_way) when `mode` has one.
    template <class Way>
    std::vector<std::vector<uint32_t>> outputs_by_turn(int mode, int turns, Way way_of, int stepped = 0)
    {
        for (int slot : {pool_prev_channel0, pool_prev_channel1, pool_prev_channel2, pool_prev_channel3,
                         pool_channel0, pool_channel1, pool_channel2, pool_channel3})
            frame_clear(frame_pool[slot]);
        frame_clear(mix_frame);
        frame_clear(out_frame);
        engine_settings.render_threads = (uint8_t)mode;
        engine_clock_clear();
        engine_loop_reset();
        render_workers_start((uint8_t)mode);
        std::vector<std::vector<uint32_t>> outputs;
        for (int turn = 0; turn < turns; turn++) {
            const std::string red = "red," + std::to_string(step_red(turn));
            send_line(stepped, red.c_str());
            const int way = way_of(turn);
            render_workers_hold(way);
            engine_loop_turn();
            if (mode != 0 && way >= 0) {
                EXPECT_EQ((int)render_workers_way(), way) << "turn " << turn;
            }
            auto *out = static_cast<uint32_t *>(out_frame);
            outputs.emplace_back(out, out + 8 * 4);
        }
        render_workers_hold(-1);
        render_workers_stop();
        return outputs;
    }

    // Channel 0 red and channel 2 green, channels 1 and 3 the "source"
    // source showing channels `read1` and `read3`, the faders mixing all.
    void reading_scene(int read1, int read3)
    {
        engine_settings.fps_nolimit = 1;
        engine_settings.fps_video = 25;
        black_channels({{"red,10"}, {}, {"green,70", "blue,5"}, {}});
        const int source_row = registry_row("source");
        ASSERT_GE(source_row, 0);
        const int reads[4] = {-1, read1, -1, read3};
        for (int ch : {1, 3}) {
            take(ch, source_row);
            mixer_channel_reset_params(ch);
            send_line(ch, ("source," + std::to_string(reads[ch])).c_str());
        }
        mixer_state.cross_fade[0] = 100;
        mixer_state.cross_fade[1] = 150;
        mixer_state.cross_fade[2] = 60;
    }

    // Modes 2 and 4 give mode 0's output turn by turn, channel `stepped`
    // changing colour, from the third turn on (the first turn a source
    // reads a channel it sees what that channel's slot held before); and
    // the output changes.
    void expect_every_mode_alike(int stepped)
    {
        const int turns = 5;
        std::vector<std::vector<uint32_t>> alone = outputs_by_turn(0, turns, stepped);
        alone.erase(alone.begin(), alone.begin() + 2);
        EXPECT_NE(alone.back(), alone.front()) << "the output follows channel " << stepped;
        for (int mode : {2, 4}) {
            std::vector<std::vector<uint32_t>> threaded = outputs_by_turn(mode, turns, stepped);
            threaded.erase(threaded.begin(), threaded.begin() + 2);
            EXPECT_EQ(threaded, alone) << "mode " << mode;
        }
    }

    // The same with the turns choosing their way.
    std::vector<std::vector<uint32_t>> outputs_by_turn(int mode, int turns, int stepped)
    {
        return outputs_by_turn(mode, turns, [](int) { return -1; }, stepped);
    }
};

TEST_F(mixer_workers_test, four_workers_give_the_same_output_as_none)
{
    source_registry = source_registry_builtin();
    engine_settings.fps_nolimit = 1;
    engine_settings.fps_video = 25;
    engine_clock_clear();
    ASSERT_STREQ(source_registry[0].name, "black");
    black_channels({{"red,255", "blue,16"}, {"green,200", "blue,90"}, {"red,40", "green,7"}, {"blue,250", "red,120"}});
    mixer_state.cross_fade[0] = 100;
    mixer_state.cross_fade[1] = 150;
    mixer_state.cross_fade[2] = 60;
    std::vector<uint32_t> alone = output_in_mode(0);
    EXPECT_NE(alone[0], 0u);
    EXPECT_EQ(output_in_mode(4), alone);
    EXPECT_EQ(output_in_mode(2), alone);
}

// The two ways of a threaded mode's turn (the channels in parts of the
// team, or one after another as mode 0) give the same bytes turn by turn,
// and so does a run that changes way every turn, as the chooser does when
// it probes. Channel 0 changes colour every turn, channel 1 shows channel
// 0's frame of the turn before and channel 3 channel 1's: a way that left a
// channel's frame out of the exchange between turns would show a turn late
// or stale. The first turns differ: until a source has read a channel once
// nobody knows it reads it, and in parts channel 0's frame is kept for it
// a turn sooner than mode 0 keeps it, so the chain of two reads settles by
// the fourth turn.
TEST_F(mixer_workers_test, both_ways_of_a_turn_give_the_same_bytes_turn_by_turn)
{
    reading_scene(0, 1);
    const int saved_team = omp_get_max_threads();
    omp_set_num_threads(5);  // more threads than shares: both ways open
    const int turns = 8, settled = 3;
    auto held = [](int way) { return [way](int) { return way; }; };
    auto settled_turns = [&](std::vector<std::vector<uint32_t>> outputs) {
        outputs.erase(outputs.begin(), outputs.begin() + settled);
        return outputs;
    };
    const std::vector<std::vector<uint32_t>> alone = settled_turns(outputs_by_turn(0, turns, held(-1)));
    ASSERT_NE(alone[1][0], alone[0][0]) << "the output moves every turn";
    for (int mode : {4, 2}) {
        EXPECT_EQ(settled_turns(outputs_by_turn(mode, turns, held((int)render_way::parts))), alone) << mode;
        EXPECT_EQ(settled_turns(outputs_by_turn(mode, turns, held((int)render_way::one_team))), alone) << mode;
        for (int first : {0, 1})
            EXPECT_EQ(settled_turns(outputs_by_turn(mode, turns, [first](int t) { return (t + first) % 2; })), alone)
                << mode << ", changing every turn from " << render_way_name((render_way)first);
    }
    omp_set_num_threads(saved_team);
}

// A source that reads another channel sees that channel's frame of the
// turn before in every render mode, without render workers too, where the
// mixer renders the channels on demand. The channel read changes colour
// every turn and the faders show the reader alone. The first turn a
// source reads a channel it sees what that channel's slot held before
// (cleared here), so the pictures are checked from the third turn on.
TEST_F(mixer_workers_test, a_source_reading_a_channel_sees_its_last_frame_in_every_render_mode)
{
    struct reader_case {
        const char *name;
        int reader, read;
        int faders[3];
    };
    const reader_case cases[] = {
        {"1 reads 0", 1, 0, {255, 0, 0}},
        {"2 reads 0", 2, 0, {0, 255, 0}},
        {"3 reads 0", 3, 0, {0, 0, 255}},
        {"0 reads 1", 0, 1, {0, 0, 0}},
        {"1 reads 2", 1, 2, {255, 0, 0}},
        {"0 reads 3", 0, 3, {0, 0, 0}},
        {"2 reads 3", 2, 3, {0, 255, 0}},
    };
    engine_settings.fps_nolimit = 1;
    engine_settings.fps_video = 25;
    engine_settings.master_with_fx = 0;
    source_registry = source_registry_builtin();
    const int source_row = registry_row("source");
    ASSERT_GE(source_row, 0);
    const int turns = 5;
    for (const reader_case &c : cases)
        for (int mode : {0, 2, 4}) {
            black_channels({{"red,10"}, {"red,60"}, {"red,110"}, {"red,160"}});
            take(c.reader, source_row);
            mixer_channel_reset_params(c.reader);
            send_line(c.reader, ("source," + std::to_string(c.read)).c_str());
            for (int n = 0; n < 3; n++)
                mixer_state.cross_fade[n] = c.faders[n];
            memset(mixer_input_used, 0, sizeof mixer_input_used);
            const std::vector<std::vector<uint32_t>> outputs = outputs_by_turn(mode, turns, c.read);
            for (int turn = 2; turn < turns; turn++)
                EXPECT_EQ(outputs[turn][0] & 0xFFFFFFu, (uint32_t)step_red(turn - 1) << 16)
                    << c.name << ", mode " << mode << ", turn " << turn;
        }
}

// What a channel's source reads is marked again each time it renders: a
// channel it stopped reading, or read before it left the row, is no longer
// rendered ahead for it (the marks went on from one scene of a show to the
// next, and every later turn rendered and copied channels nobody showed).
// The marks go with the source when rows are swapped.
TEST_F(mixer_workers_test, a_channel_is_rendered_ahead_only_while_a_source_reads_it)
{
    engine_settings.fps_nolimit = 1;
    engine_settings.fps_video = 25;
    black_channels({{"red,10"}, {"red,60"}, {"red,110"}, {"red,160"}});
    const int source_row = registry_row("source");
    ASSERT_GE(source_row, 0);
    take(0, source_row);
    mixer_channel_reset_params(0);
    send_line(0, "source,1");
    for (int n = 0; n < 3; n++)
        mixer_state.cross_fade[n] = 0;
    const auto marks = [](int row) {
        return std::vector<int>(std::begin(mixer_input_used[row]), std::end(mixer_input_used[row]));
    };
    for (int mode : {0, 2, 4}) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        send_line(0, "source,1");
        outputs_by_turn(mode, 3, 0);
        EXPECT_EQ(marks(0), (std::vector<int>{0, 1, 0, 0}));
        EXPECT_EQ(channel_rendered[1], channel_rendered_ahead);

        send_line(0, "source,2");
        engine_settings.render_threads = (uint8_t)mode;
        render_workers_start((uint8_t)mode);
        for (int turn = 0; turn < 2; turn++)
            engine_loop_turn();
        render_workers_stop();
        EXPECT_EQ(marks(0), (std::vector<int>{0, 0, 1, 0}));
        // The render workers render channel 1 every turn.
        if (mode == 0) {
            EXPECT_NE(channel_rendered[1], channel_rendered_ahead);
        }
        EXPECT_EQ(channel_rendered[2], channel_rendered_ahead);
    }

    mixer_swap_channels(0, 1, 0);
    EXPECT_EQ(marks(0), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(marks(1), (std::vector<int>{0, 0, 1, 0}));
    mixer_copy_channel(1, 3, 0);
    EXPECT_EQ(marks(3), (std::vector<int>{0, 0, 1, 0}));
    mixer_channel_deactivate(1);
    EXPECT_EQ(marks(1), (std::vector<int>{0, 0, 0, 0}));
}

// The same pictures, turn by turn, in every render mode when every channel
// is mixed and two of them read others.
TEST_F(mixer_workers_test, reading_channels_mix_the_same_in_every_render_mode)
{
    reading_scene(0, 2);
    expect_every_mode_alike(0);
}

// Fader 1 in "map" mode with its third input cuts between its inputs by
// the brightness of channel 2's frame of the turn before, in every render
// mode, with fader 2 at 0 where nothing else asks for channel 2. Channel
// 2's red climbs past the cut's threshold, so the output changes.
TEST_F(mixer_workers_test, the_map_fader_reads_channel_2_in_every_render_mode)
{
    engine_settings.fps_nolimit = 1;
    engine_settings.fps_video = 25;
    black_channels({{"red,10"}, {"blue,200"}, {"red,20"}, {}});
    mixer_fader_state &f1 = mixer_state.fader[0];
    snprintf(f1.mode_name, sizeof f1.mode_name, "map");
    mixer_state.fader_map_3rd = 1;
    mixer_state.cross_fade[0] = 235;
    mixer_state.cross_fade[1] = 0;
    mixer_state.cross_fade[2] = 0;
    expect_every_mode_alike(2);
}

// The GUI's previews of channel 0 (pages 1 and 7) show this turn's frame
// in slot 44 in every render mode.
TEST_F(mixer_workers_test, pages_1_and_7_show_channel_0_in_slot_44_in_every_render_mode)
{
    engine_settings.fps_nolimit = 1;
    engine_settings.fps_video = 25;
    black_channels({{"red,10"}, {"red,60"}, {"red,110"}, {"red,160"}});
    mixer_state.cross_fade[0] = 100;
    mixer_state.cross_fade[1] = 150;
    mixer_state.cross_fade[2] = 60;
    for (int page : {1, 7})
        for (int mode : {0, 2, 4}) {
            engine_settings.gui_page = (uint8_t)page;
            const std::vector<std::vector<uint32_t>> outputs = outputs_by_turn(mode, 2, 0);
            EXPECT_EQ(pixel(frame_pool[pool_channel0], 5) & 0xFFFFFFu, (uint32_t)step_red(1) << 16)
                << "page " << page << ", mode " << mode;
        }
}

// Every fader at its end stops shows exactly the channel it selects, with
// or without render workers: the end-stop hooks hand the channel on in the
// frame the chain goes on from.
TEST_F(mixer_workers_test, end_stops_show_one_channel_in_every_render_mode)
{
    source_registry = source_registry_builtin();
    engine_settings.fps_nolimit = 1;
    engine_settings.fps_video = 25;
    engine_settings.master_with_fx = 0;
    engine_clock_clear();
    black_channels({{"red,10"}, {"red,60"}, {"red,110"}, {"red,160"}});
    for (int mode : {0, 2, 4})
        for (int f1 : {0, 255})
            for (int f2 : {0, 255})
                for (int f3 : {0, 255}) {
                    mixer_state.cross_fade[0] = f1;
                    mixer_state.cross_fade[1] = f2;
                    mixer_state.cross_fade[2] = f3;
                    int shown = f3 == 255 ? 3 : f2 == 255 ? 2 : f1 == 255 ? 1 : 0;
                    uint32_t want = (uint32_t)(10 + 50 * shown) << 16;
                    std::vector<uint32_t> out = output_in_mode(mode);
                    EXPECT_EQ(out[0] & 0xFFFFFFu, want) << "mode " << mode << " faders " << f1 << "," << f2 << "," << f3;
                    EXPECT_EQ(out[31] & 0xFFFFFFu, want) << "mode " << mode << " faders " << f1 << "," << f2 << "," << f3;
                }
}

// Restarting the clock starts the effect rows from the top-left again;
// their speeds stay.
TEST_F(mixer_do_test, a_clock_restart_clears_the_effect_row_positions)
{
    mixer_state.effect_row_start_add = 1;
    mixer_state.effect_row_pos_add = 2;
    mixer_effect_rows(1);
    ASSERT_EQ(mixer_state.effect_row_start, 1);
    ASSERT_EQ(mixer_state.effect_row_pos, 2);
    engine_restart_clock();
    EXPECT_EQ(mixer_state.effect_row_start, 0);
    EXPECT_EQ(mixer_state.effect_row_pos, 0);
    EXPECT_EQ(mixer_state.effect_row_start_add, 1);
    EXPECT_EQ(mixer_state.effect_row_pos_add, 2);
}

// The operator's SR2 tab, clicked on the frame page of the test screen,
// makes the mix paint channel 1 into its preview slot.
TEST_F(mixer_do_test, a_click_on_the_sr2_tab_makes_the_preview_sample_channel_1)
{
    engine_settings.gui_page = 0;
    gui_panel page{};
    {
        page_screen screen;
        ASSERT_TRUE(screen.setup_ok);
        gui_page_frame_tabs.selected = 0;
        screen.place(page, gui_page_frame_layout, 0, 0, page_screen::columns, page_screen::rows);
        page_screen::click(163 + 316, 503);     // SR2 of the tab bar at cell (20, 62)
    }
    EXPECT_EQ(gui_page_current, 2);
    faders(0, 0, 0);
    mix();
    EXPECT_EQ(pixel(frame_pool[45]), 0x445566u);
    engine_settings.gui_page = 0;
    gui_page_frame_tabs.selected = 0;
}
