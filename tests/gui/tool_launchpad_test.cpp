// The launchpad tool: the spectrum bands into the faders' generator rows
// (each value held to its row's own range, NaN and huge gains included),
// the timed pick among the marked record pads fired through the launcher,
// the scene fade that goes with every period, and its panel's picture.
#include "core/crand.h"
#include "core/engine_clock.h"
#include "core/log.h"
#include "core/source.h"
#include "gui/pages/tool_launchpad.h"
#include "gui/pages/tools.h"
#include "mixer/effects/fx_scene.h"
#include "mixer/mixer.h"
#include "show/audio.h"
#include "show/midi.h"
#include "support/page_screen.h"
#include "support/test_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>
#include <set>
#include <string>

namespace {

// A marker that differs from all the driven values the table expects (0, 49, 64, 127 and 128), so
// a row that was written can't pass for one left alone.
constexpr int32_t untouched = 55;

// Everything the tool reads or writes, put back after each test.
class launchpad_tool : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_mixer = mixer_state;
        saved_time = engine_time;
        saved_fade = fx_scene_fade_state;
        std::copy(std::begin(audio_spectrum), std::end(audio_spectrum), saved_spectrum);
        // The saving above has to be complete before this point, since from here on the globals
        // are overwritten.
        clear_pads();
        midi_launcher_clear();
        playlist_scene_fade = midi_playlist_fade_record{};
        fx_scene_fade_state = fx_scene_fade_record{};
        std::fill(std::begin(audio_spectrum), std::end(audio_spectrum), 0.0f);
        for (lfo_gen &g : mixer_state.fader_gen)
            g.rand = g.sin = g.freq = untouched;
        // The clock is set before the load, and the pick tests count their first period from 0:
        // with an interval of 1000 the first one is due at 1001.
        engine_time = 0;
        source_ctx ctx;
        launchpad_handler(msg_load, &ctx);
        tool_flag = ctx.tool_flag;
    }
    void TearDown() override
    {
        clear_pads();
        midi_launcher_clear();
        mixer_state = saved_mixer;
        engine_time = saved_time;
        fx_scene_fade_state = saved_fade;
        std::copy(std::begin(saved_spectrum), std::end(saved_spectrum), audio_spectrum);
    }
    static void clear_pads()
    {
        for (launchpad_slot &s : launchpad_pads)
            s = launchpad_slot{};
        std::fill(std::begin(launchpad_marks), std::end(launchpad_marks), 0);
    }
    // A record pad on page 4..6; its launcher item carries a payload that
    // names it.
    static void record_pad(int32_t page, int32_t item, bool text, bool mark)
    {
        // Pads are numbered through all pages, 64 to a page: page 5, item 10 is slot 330. The
        // launcher's banks start at page 4, so a page outside 4 to 6 doesn't belong here.
        const int32_t slot = page * 64 + item;
        if (text)
            launchpad_pads[slot] = {1, "pad " + std::to_string(slot), 0};
        launchpad_marks[slot] = mark;
        midi_launcher_item &it = midi_launcher.items[page - 4][item];
        // The launcher item is enabled whether or not the pad has a text or a mark, so a pad that
        // is passed over was rejected for its text or mark and not for its launcher item.
        it.enable[0] = it.enable[1] = 1;
        it.payload = "payload " + std::to_string(slot);
    }
    // Picks on, one every `interval` ms, with or without a fade.
    static launchpad_params &picking(int32_t interval, bool crossfade = false)
    {
        // Returns the live block, so a test can set further fields after the call; fields not set
        // here keep the values the load gave them.
        launchpad_params &p = launchpad_param_block;
        p.randomize = 1;
        p.crossfade = crossfade;
        p.interval = interval;
        return p;
    }
    static void tick_at(int32_t time)
    {
        // Jumps the clock straight to the given time, forwards or back; the tool sees only the
        // times at which a test ticks it.
        engine_time = time;
        source_ctx ctx;
        launchpad_handler(msg_tick, &ctx);
    }
    // Ticks every millisecond from `from` until a pick (the last pick time
    // moves); the pick's time, or -1 when none came by `to`.
    static int32_t first_pick(int32_t from, int32_t to)
    {
        // A pick is noticed by its time alone, which works without any pads set up. One made at
        // exactly the time of the pick before it would go unnoticed.
        const int32_t before = launchpad_pick.last_pick;
        for (int32_t t = from; t <= to; t++) {
            tick_at(t);
            if (launchpad_pick.last_pick != before)
                return t;
        }
        return -1;
    }

    log_capture logs;
    uint8_t tool_flag = 0;
    mixer_state_record saved_mixer{};
    int32_t saved_time = 0;
    fx_scene_fade_record saved_fade{};
    float saved_spectrum[audio_block_samples]{};
};

TEST_F(launchpad_tool, load_sets_the_tool_flag_and_every_answer_is_the_52_byte_block)
{
    EXPECT_EQ(tool_flag, 1);
    const launchpad_params &p = launchpad_param_block;
    EXPECT_EQ(p.randomize, 0);
    EXPECT_EQ(p.crossfade, 0);
    EXPECT_EQ(p.interval, 10000);
    EXPECT_EQ(p.random_part, 0);
    EXPECT_EQ(p.fade_time, 250);
    EXPECT_EQ(p.fft, 0);
    EXPECT_EQ(p.pos[0], 0);
    EXPECT_EQ(p.pos[1], 256);
    EXPECT_EQ(p.pos[2], 512);
    for (uint8_t code = 0; code < source_msg_count; code++) {
        // Building the panels is left to the panel test below, which sets up a page screen first.
        if (code == msg_build_panels)
            continue;
        source_ctx ctx;
        launchpad_handler(code, &ctx);
        EXPECT_EQ(ctx.default_block, &launchpad_param_block) << (int)code;
        EXPECT_EQ(ctx.default_size, 52) << (int)code;
    }
}

// ---- the spectrum drive ----

struct band_case {
    const char *name;
    float base;                 // every spectrum value
    // Equal bounds leave the whole spectrum at the base value.
    int32_t from, to;           // values from..to-1 hold `special` instead
    float special;
    // Selects the gain, position and target that the case sets. Together with the target it
    // decides the row: band 1 with target 2 drives cross_fade2_gen_freq.
    int band;                   // 0..2
    int32_t mul, pos;
    uint8_t target;
    const char *row;            // the generator row that must change
    int32_t expected;
};

void PrintTo(const band_case &c, std::ostream *os)
{
    *os << c.name;
}

constexpr float nan_value = std::numeric_limits<float>::quiet_NaN();
constexpr int32_t int_max = std::numeric_limits<int32_t>::max();

// A row gets the sum of 256 values times the gain, cut to an integer and held to the row's range:
// 256 * 0.25 * 1 = 64, while 0.499 * 100 = 49.9 gives 49. Rand and sin stop at 127, freq at 128,
// negative sums and NaN end at 0. The limits must apply before the conversion, since turning a
// float too large for an int32_t into one is undefined. A start beyond 768 is pulled back so that
// 256 values remain.
const band_case band_cases[] = {
    // A gain of 0 leaves the row alone even with a loud spectrum.
    {"gain_0", 100.0f, 0, 0, 0.0f, 0, 0, 0, 0, "cross_fade_gen_rand", untouched},
    // The last band: 768..1023 sum to 64; the loud value just before it is
    // not part of it.
    {"pos_768", 0.25f, 767, 768, 1000.0f, 0, 1, 768, 0, "cross_fade_gen_rand", 64},
    {"pos_past_the_end_is_768", 0.25f, 767, 768, 1000.0f, 0, 1, 5000, 0, "cross_fade_gen_rand", 64},
    {"pos_below_0_is_0", 0.0f, 0, 256, 0.25f, 0, 1, -40, 0, "cross_fade_gen_rand", 64},
    {"large_gain_in_a_rand_row", 1.0f, 0, 0, 0.0f, 0, 10000, 0, 0, "cross_fade_gen_rand", 127},
    {"large_gain_in_a_sin_row", 1.0f, 0, 0, 0.0f, 1, 10000, 256, 1, "cross_fade2_gen_sin", 127},
    {"large_gain_in_a_freq_row", 1.0f, 0, 0, 0.0f, 2, 10000, 512, 2, "cross_fade3_gen_freq", 128},
    {"huge_product", 1e30f, 0, 0, 0.0f, 0, int_max, 0, 0, "cross_fade_gen_rand", 127},
    {"infinite_spectrum", std::numeric_limits<float>::infinity(), 0, 0, 0.0f, 1, 3, 0, 2, "cross_fade2_gen_freq",
     128},
    {"nan_in_the_band", 1.0f, 300, 301, nan_value, 1, 1, 256, 0, "cross_fade2_gen_rand", 0},
    {"nan_outside_the_band", 0.25f, 600, 601, nan_value, 1, 1, 256, 1, "cross_fade2_gen_sin", 64},
    {"negative_gain", 1.0f, 0, 0, 0.0f, 2, -5, 0, 0, "cross_fade3_gen_rand", 0},
    {"truncated_toward_zero", 0.0f, 0, 1, 0.499f, 0, 100, 0, 1, "cross_fade_gen_sin", 49},
};

// Three rows for each band, ordered by target: 0 is rand, 1 is sin, 2 is freq.
const char *const generator_rows[] = {
    "cross_fade_gen_rand",  "cross_fade_gen_sin",  "cross_fade_gen_freq",
    "cross_fade2_gen_rand", "cross_fade2_gen_sin", "cross_fade2_gen_freq",
    "cross_fade3_gen_rand", "cross_fade3_gen_sin", "cross_fade3_gen_freq",
};

class launchpad_bands : public launchpad_tool, public ::testing::WithParamInterface<band_case> {};

TEST_P(launchpad_bands, the_band_drives_only_its_row_within_the_rows_range)
{
    const band_case &c = GetParam();
    std::fill(std::begin(audio_spectrum), std::end(audio_spectrum), c.base);
    // Written after the fill so that the special values replace the base ones. Placed just outside
    // the band they show that its edges hold: one stray 1000 would push the sum of 64 to the
    // limit.
    std::fill(audio_spectrum + c.from, audio_spectrum + c.to, c.special);
    launchpad_params &p = launchpad_param_block;
    p.fft = 1;
    p.mul[c.band] = c.mul;
    p.pos[c.band] = c.pos;
    p.target[c.band] = c.target;
    tick_at(0);
    // Checks all nine rows, so a value landing in the wrong one is caught as well. The two bands
    // the case doesn't set must leave their rows at 55, and a gain of 0 must skip the row instead
    // of writing a product of 0.
    for (const char *name : generator_rows) {
        const mixer_param *row = mixer_param_find(name);
        ASSERT_NE(row, nullptr) << name;
        EXPECT_EQ(*row->value, std::string(name) == c.row ? c.expected : untouched) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(cases, launchpad_bands, ::testing::ValuesIn(band_cases),
                         [](const ::testing::TestParamInfo<band_case> &info) { return std::string(info.param.name); });

TEST_F(launchpad_tool, with_fft_off_the_bands_change_nothing)
{
    std::fill(std::begin(audio_spectrum), std::end(audio_spectrum), 1.0f);
    // In the table this gain over the same spectrum drives a rand row to 127; here fft is still 0
    // from the load, so the marker has to survive.
    launchpad_param_block.mul[0] = 10000;
    tick_at(0);
    EXPECT_EQ(mixer_state.fader_gen[0].rand, untouched);
}

// ---- the pick ----

TEST_F(launchpad_tool, without_record_pads_crossfade_still_fades_every_period)
{
    launchpad_params &p = picking(1000, true);
    p.fade_type = 2;
    p.fade_time = 700;
    // The period must be exceeded, not just reached: 1000 is quiet and 1001 fades. The next period
    // counts from the fade itself, so 2001 is exactly 1000 later and still quiet, and 2002 fades.
    struct {
        int32_t time;
        bool fades;
    } steps[] = {
        {0, false}, {999, false}, {1000, false}, {1001, true}, {1500, false},
        {2001, false}, {2002, true}, {2003, false}, {3003, true},
    };
    for (const auto &s : steps) {
        // Cleared before each tick, so a 3 can only come from the tick being checked and not from
        // an earlier fade.
        fx_scene_fade_state.state = 0;
        tick_at(s.time);
        EXPECT_EQ(fx_scene_fade_state.state, s.fades ? 3 : 0) << "at " << s.time;
        if (s.fades) {
            EXPECT_EQ(fx_scene_fade_state.type, 2);
            EXPECT_EQ(fx_scene_fade_state.param, 100);
            EXPECT_EQ(fx_scene_fade_state.duration, 700);
        }
    }
    EXPECT_EQ(launchpad_pick.picked, -1);
    EXPECT_EQ(launcher_pending.set, 0) << "no pad to fire";
}

TEST_F(launchpad_tool, the_picked_pad_fires_once_the_clock_passes_the_period)
{
    record_pad(5, 10, true, true);
    record_pad(4, 3, true, false);     // a text without a mark
    record_pad(6, 0, false, true);     // a mark without a text
    picking(2000);
    tick_at(2000);
    EXPECT_EQ(launcher_pending.set, 0);
    for (int round = 1; round <= 5; round++) {
        // Empties the pending record so that each round has to fire anew. The rounds are 2001 ms
        // apart, one more than the interval, which makes each of them due.
        launcher_pending = launcher_pending_record{};
        tick_at(round * 2001);
        EXPECT_EQ(launchpad_pick.picked, 5 * 64 + 10);
        // The bank is the page less 4, so page 5 fires from bank 1.
        EXPECT_EQ(midi_launcher.pending_bank, 1);
        EXPECT_EQ(midi_launcher.pending_item, 10);
        EXPECT_EQ(launcher_pending.set, 1);
        EXPECT_EQ(launcher_pending.payload, "payload 330");
        EXPECT_EQ(fx_scene_fade_state.state, 0) << "crossfade is off";
    }
}

// Every pad with a text and a mark is picked sometimes, no other ever.
TEST_F(launchpad_tool, picks_walk_only_the_pads_with_a_text_and_a_mark)
{
    const std::set<int32_t> ready = {4 * 64 + 63, 5 * 64 + 0, 6 * 64 + 9};
    for (int32_t slot : ready)
        record_pad(slot / 64, slot % 64, true, true);
    // Two decoys next to the ready pads, slot 256 without a mark and slot 321 without a text, each
    // with a launcher item that could fire.
    record_pad(4, 0, true, false);
    record_pad(5, 1, false, true);
    picking(10);
    // A fixed seed gives the same sequence of picks in each run, so whether 60 rounds reach all
    // three pads doesn't vary. Ticks 11 ms apart on an interval of 10 make one pick per round.
    csrand(7);
    std::set<int32_t> seen;
    for (int32_t round = 1; round <= 60; round++) {
        tick_at(round * 11);
        ASSERT_TRUE(ready.count(launchpad_pick.picked)) << launchpad_pick.picked;
        seen.insert(launchpad_pick.picked);
    }
    EXPECT_EQ(seen, ready);
}

TEST_F(launchpad_tool, the_random_part_lengthens_each_period_within_its_range)
{
    launchpad_params &p = picking(100);
    p.random_part = 50;
    csrand(3);
    int32_t last = 0;
    std::set<int32_t> gaps;
    for (int round = 0; round < 20; round++) {
        // The search runs to 200 ms, well past the longest gap allowed, so a period that is too
        // long fails the bound of 150 below and isn't mistaken for no pick at all.
        const int32_t t = first_pick(last + 1, last + 200);
        ASSERT_NE(t, -1);
        // The gap must exceed 100 plus the random part: a part of 0 gives 101 and one of 49 gives
        // 150.
        EXPECT_GT(t - last, 100);
        EXPECT_LE(t - last, 150);
        gaps.insert(t - last);
        last = t;
    }
    EXPECT_GT(gaps.size(), 1u) << "the random part never changed";
}

TEST_F(launchpad_tool, a_clock_set_back_waits_a_period_past_the_last_pick)
{
    picking(1000, true);
    tick_at(5000);
    EXPECT_EQ(launchpad_pick.last_pick, 5000);
    fx_scene_fade_state.state = 0;
    // With the last pick at 5000, the difference stays negative or within the period up to 6000,
    // so going back neither fires at once nor restarts the count. 6001 is the first time more than
    // 1000 past it.
    EXPECT_EQ(first_pick(0, 6000), -1);
    EXPECT_EQ(fx_scene_fade_state.state, 0);
    EXPECT_EQ(first_pick(6001, 6001), 6001);
}

// The pick fires through the launcher's checked fire: with six banks given
// to other sections, page 6 would need a ninth bank and is refused.
TEST_F(launchpad_tool, a_pad_whose_bank_the_launcher_lacks_is_refused_with_a_log_line)
{
    std::fill(midi_launcher.bank_header, midi_launcher.bank_header + 6, 1);
    record_pad(6, 5, true, true);
    picking(100);
    tick_at(101);
    // The pick is recorded even though the launcher refuses the fire; only the pending record
    // stays unset.
    EXPECT_EQ(launchpad_pick.picked, 6 * 64 + 5);
    EXPECT_EQ(launcher_pending.set, 0);
    EXPECT_TRUE(logs.contains("launcher: no item 5 in bank 2"));
}

// ---- the panel ----

TEST(launchpad_panel, one_panel_without_copies_and_its_picture)
{
    page_screen screen;
    ASSERT_TRUE(screen.setup_ok);
    // This test runs without the fixture, so it resets the tool itself; otherwise the picture
    // would depend on the settings an earlier test left in the block.
    launchpad_reset();
    source_ctx ctx;
    launchpad_handler(msg_build_panels, &ctx);
    auto *panel = static_cast<gui_panel *>(ctx.panel_a);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(ctx.panel_b, nullptr);
    EXPECT_EQ(panel->name, std::string("LAUNCHPAD"));
    EXPECT_EQ(panel->instance_copies, 0);
    int32_t items = 0;
    for (const gui_item *it = panel->first; it; it = it->next, items++)
        EXPECT_EQ(it->instance_copy, nullptr);
    EXPECT_EQ(items, 17);
    screen.link(*panel, 1, 1, 48, 24);
    gui_panel_show(panel);
    page_screen::update();
    EXPECT_EQ(screen.golden("gui", "tool_launchpad.ppm", 8, 8, 48 * 8, 24 * 8), "");
    // Frees the panel while the screen it is linked to still exists, as the screen goes away at
    // the end of this scope.
    launchpad_handler(msg_free, &ctx);
}

}  // namespace
