// The threaded modes' choice of way, driven by a clock of the test's own:
// each way's turn takes what the scene below says, and the show's clock
// moves by that plus the limiter's wait.
#include "core/engine/render_workers_way.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

constexpr double rest_of_turn = 0.005;  // seconds a turn waits in the limiter

// A turn's time by way (seconds) at a moment of the show.
using scene_times = std::function<double(render_way way, double now)>;

struct show_run {
    std::vector<render_way> ways;    // each turn's
    std::vector<double> at;          // each turn's end
    std::vector<double> took;        // each turn's time
    int changes = 0;                 // turns that ended a probe with a new choice (or the first)
};

// The scene played at a moment of the show (its number).
using scene_at = std::function<int(double now)>;

// Whether the channels leave the parts nothing to win at a moment of the
// show (the caller's hint).
using hopeless_at = std::function<bool(double now)>;

show_run run_show(const scene_times &times, double seconds, const scene_at &scene = nullptr,
                  double rest = rest_of_turn, const hopeless_at &hopeless = nullptr)
{
    render_way_chooser c;
    show_run run;
    double now = 0;
    int playing = scene ? scene(0) : 0;
    while (now < seconds) {
        if (scene && scene(now) != playing) {
            playing = scene(now);
            render_way_scene_changed(c);
        }
        c.parts_hopeless = hopeless && hopeless(now);
        const render_way way = render_way_next(c);
        const double took = times(way, now);
        now += took + rest;
        render_way_took(c, took, now);
        run.ways.push_back(way);
        run.at.push_back(now);
        run.took.push_back(took);
        run.changes += c.changed;
    }
    return run;
}

// The share of the turns in [from, to) s of the show that took `way`.
double share_of(const show_run &run, render_way way, double from, double to)
{
    int n = 0, on = 0;
    for (size_t t = 0; t < run.ways.size(); t++)
        if (run.at[t] >= from && run.at[t] < to) {
            n++;
            on += run.ways[t] == way;
        }
    return n ? (double)on / n : 0;
}

// Each way's time a turn, and the way that must be kept.
struct way_row {
    double parts, one_team;
    render_way kept;
};

scene_times steady(double parts, double one_team)
{
    return [=](render_way way, double) { return way == render_way::parts ? parts : one_team; };
}

}

// The first turns run in parts, then the probe runs a block of turns the
// other way and goes back to the parts, the faster here. A block that has
// lost however fast its last turns would come ends there: two turns each
// above twice the mark, or three above it; one whose turns straddle the
// mark runs whole, and so does one that wins.
TEST(render_way, warms_in_parts_then_probes_the_other_way_in_a_block)
{
    struct block_row {
        double parts, one_team, one_team_odd;  // one team: even and odd turns of the block
        int block;                             // the block's turns
        render_way kept;
    };
    const int whole = render_way_chooser::settle_turns + render_way_chooser::probe_turns;
    const int settle = render_way_chooser::settle_turns;
    const block_row rows[] = {
        {0.004, 0.012, 0.012, settle + 2, render_way::parts},   // three times the parts
        {0.004, 0.006, 0.006, settle + 3, render_way::parts},   // half as long again
        {0.004, 0.0035, 0.0055, whole, render_way::parts},      // straddling the mark, losing on the mean
        {0.006, 0.004, 0.004, whole, render_way::one_team},     // winning
    };
    const int warm = render_way_chooser::warm_turns;
    for (const block_row &r : rows) {
        int turn = 0;
        auto times = [&](render_way way, double) {
            if (way == render_way::parts)
                return turn++, r.parts;
            return turn++ % 2 ? r.one_team : r.one_team_odd;
        };
        const show_run run = run_show(times, 0.5);
        ASSERT_GT((int)run.ways.size(), warm + 2 * whole);
        for (int t = 0; t < warm + 2 * whole; t++) {
            const bool in_block = t >= warm && t < warm + r.block;
            const render_way way = t < warm ? render_way::parts : in_block ? render_way::one_team : r.kept;
            EXPECT_EQ(run.ways[t], way) << r.parts << " " << r.one_team << " turn " << t;
        }
    }
}

// After the probe the faster way runs. The parts are kept only where they
// win clearly: a tie, or parts a little faster, go to mode 0's way.
TEST(render_way, keeps_the_faster_way)
{
    const way_row rows[] = {
        {0.004, 0.006, render_way::parts},
        {0.006, 0.004, render_way::one_team},
        {0.004, 0.0041, render_way::one_team},   // a tie
        {0.0039, 0.004, render_way::one_team},   // parts within the noise
        {0.0034, 0.004, render_way::parts},      // parts 15% faster
    };
    for (const way_row &r : rows) {
        const show_run run = run_show(steady(r.parts, r.one_team), 2.0);
        EXPECT_GT(share_of(run, r.kept, 0.5, 2.0), 0.9) << r.parts << " " << r.one_team;
        EXPECT_EQ(run.changes, 1) << "logged once, at the first choice";
    }
}

// A clip that decodes every other turn costs both ways alike on those
// turns: the probe must not count one way on the decoding turns alone.
TEST(render_way, a_source_working_every_other_turn_weighs_on_both_ways_alike)
{
    const way_row rows[] = {
        {0.0040, 0.0036, render_way::one_team},
        {0.0032, 0.0040, render_way::parts},
    };
    for (const way_row &r : rows)
        for (int decode_on : {0, 1}) {
            int turn = 0;
            auto times = [&](render_way way, double) {
                const double decode = turn++ % 2 == decode_on ? 0.003 : 0;
                return (way == render_way::parts ? r.parts : r.one_team) + decode;
            };
            const show_run run = run_show(times, 2.0);
            EXPECT_GT(share_of(run, r.kept, 0.5, 2.0), 0.9)
                << r.parts << " " << r.one_team << " decoding on turns " << decode_on << " of 2";
        }
}

// Parts can hide that decode beside the other channels' work, so their
// turns hold steady while mode 0's way alternates: the probe must set the
// parts against the mean of a fast and a slow turn, on whichever turn the
// decode falls.
TEST(render_way, a_way_that_alternates_is_set_against_a_steady_one_by_its_mean)
{
    struct alternating_row {
        double parts, fast, slow;  // one team: fast and slow turns in turn
        render_way kept;
    };
    const alternating_row rows[] = {
        {0.0065, 0.0052, 0.0076, render_way::one_team},  // one team 6.4 ms on the mean
        {0.0055, 0.0056, 0.0076, render_way::parts},     // one team 6.6 ms: the parts win clearly
    };
    for (const alternating_row &r : rows)
        for (int decode_on : {0, 1}) {
            int turn = 0;
            auto times = [&](render_way way, double) {
                const bool decoding = turn++ % 2 == decode_on;
                return way == render_way::parts ? r.parts : decoding ? r.slow : r.fast;
            };
            const show_run run = run_show(times, 2.0);
            EXPECT_GT(share_of(run, r.kept, 0.5, 2.0), 0.9)
                << r.parts << " against " << r.fast << "/" << r.slow << ", decoding on turns " << decode_on << " of 2";
        }
}

// Parts that hold a clip's decoding thread back leave its catching up to
// the next turn, whichever way that turn takes: run on, the parts pay it
// every turn. The probe must charge it to the parts, not to the way that
// happens to follow them.
TEST(render_way, a_cost_left_to_the_next_turn_counts_against_the_way_that_left_it)
{
    for (double left : {0.0, 0.003}) {
        double owed = 0;
        auto times = [&](render_way way, double) {
            const double took = (way == render_way::parts ? 0.0040 : 0.0055) + owed;
            owed = way == render_way::parts ? left : 0;
            return took;
        };
        const show_run run = run_show(times, 2.0);
        const render_way faster = left > 0 ? render_way::one_team : render_way::parts;
        EXPECT_GT(share_of(run, faster, 0.5, 2.0), 0.9) << "left " << left;
    }
}

// A scene with slow passages (a picture walk's dear stretch, a burst of
// drawing) slows both ways alike. A passage drifts the kept way's turns and
// calls a probe; the other way must not win just because its block runs
// after the passage, while the turns that called the probe were its
// slowest.
TEST(render_way, a_slow_passage_of_the_scene_does_not_flip_the_way)
{
    for (const way_row &r : {way_row{0.004, 0.0048, render_way::parts}, way_row{0.0048, 0.004, render_way::one_team}}) {
        int turn = 0;
        auto times = [&](render_way way, double) {
            const double slow = turn++ % 80 < 4 ? 1.6 : 1.0;
            return (way == render_way::parts ? r.parts : r.one_team) * slow;
        };
        const show_run run = run_show(times, 10.0);
        EXPECT_GT(share_of(run, r.kept, 1.0, 10.0), 0.85) << r.parts << " " << r.one_team;
    }
}

// With times that hold, the probe comes back a second after the first
// (which the show's first turns weigh on), then every few seconds, and
// costs few turns of the slower way.
TEST(render_way, probes_again_every_few_seconds_and_no_more)
{
    const double seconds = 20;
    const show_run run = run_show(steady(0.004, 0.008), seconds);
    // A probe by its first turn: a turn of the slower way after a run of
    // the kept one longer than a probe.
    int probes = 0, kept_run = 0;
    for (render_way way : run.ways) {
        if (way == render_way::parts) {
            kept_run++;
            continue;
        }
        if (kept_run > 2 * render_way_chooser::probe_turns)
            probes++;
        kept_run = 0;
    }
    const int expected = 1 + (int)(seconds / render_way_chooser::probe_every);
    EXPECT_GE(probes + 1, expected);  // the first probe follows the warm turns, not a run
    EXPECT_LE(probes + 1, expected + 1);
    EXPECT_LT(share_of(run, render_way::one_team, 0, seconds), 0.03);
    EXPECT_EQ(run.changes, 1);
}

// A busy program arrives at 5 s and slows the parts (a part's leader held
// off its processor holds the others up) more than the one team; it leaves
// at 12 s. The kept way follows within a probe after each, well before the
// next timed probe.
TEST(render_way, follows_a_neighbour_arriving_and_leaving_mid_show)
{
    auto times = [](render_way way, double now) {
        const bool busy = now >= 5 && now < 12;
        if (way == render_way::parts)
            return busy ? 0.012 : 0.004;
        return busy ? 0.008 : 0.006;
    };
    const show_run run = run_show(times, 16);
    EXPECT_GT(share_of(run, render_way::parts, 1, 5), 0.9);
    EXPECT_GT(share_of(run, render_way::one_team, 6.5, 12), 0.9);
    EXPECT_GT(share_of(run, render_way::parts, 13.5, 16), 0.9);
    EXPECT_EQ(run.changes, 3);
}

// A new scene starts mode 0's way and is probed in its first turns, not
// at the next timed probe, though each turn of the parts kept from the
// scene before may be only a little slower than before (no drift). The
// log tells only a way that differs from the one it told last.
TEST(render_way, a_new_scene_is_probed_in_its_first_turns)
{
    struct scene_row {
        double parts, one_team;  // the new scene's
        render_way kept;
        int changes;
    };
    const scene_row rows[] = {
        {0.0046, 0.0036, render_way::one_team, 2},
        {0.0044, 0.0066, render_way::parts, 1},     // the parts win it too
        {0.0045, 0.0046, render_way::one_team, 2},  // a tie: mode 0's way
    };
    auto scene = [](double now) { return now < 2 ? 0 : 1; };
    for (const scene_row &r : rows) {
        auto times = [&](render_way way, double now) {
            if (scene(now) == 0)
                return way == render_way::parts ? 0.004 : 0.006;
            return way == render_way::parts ? r.parts : r.one_team;
        };
        const show_run run = run_show(times, 4, scene);
        EXPECT_GT(share_of(run, render_way::parts, 0.5, 2), 0.9);
        EXPECT_GT(share_of(run, r.kept, 2.2, 4), 0.9) << r.parts << " " << r.one_team;
        EXPECT_EQ(run.changes, r.changes) << r.parts << " " << r.one_team;
    }
}

// The parts may leave the turns after them slow for a while (a decoding
// thread catching up, threads still off their processors), and a new
// scene's first turns are slow with what it opens. Neither may choose
// the way: the scene's turns of mode 0's way are counted before the
// parts' block, once its first turns are over, not after the parts.
TEST(render_way, a_new_scene_counts_its_own_turns_before_the_parts)
{
    // Scene 0 is clearly mode 0's; in scene 1 mode 0's way takes 4.4 ms
    // and the parts 5.0, and the turns after the parts pay 6, 5, 4 and
    // 3 ms more.
    auto scene = [](double now) { return now < 2 ? 0 : 1; };
    int after_parts = 99;
    auto times = [&](render_way way, double now) {
        const bool parts = way == render_way::parts;
        double took = scene(now) == 0 ? (parts ? 0.010 : 0.004) : (parts ? 0.005 : 0.0044);
        if (parts)
            after_parts = 0;
        else if (after_parts < 4)
            took += 0.006 - 0.001 * after_parts++;
        if (scene(now) == 1 && now < 2.02)
            took += 0.01;  // the scene's first turns open what it plays
        return took;
    };
    const show_run run = run_show(times, 4, scene);
    EXPECT_GT(share_of(run, render_way::one_team, 0.8, 2), 0.9);
    EXPECT_GT(share_of(run, render_way::one_team, 2.2, 4), 0.9);
}

// A scene whose own passages recur (a movie's slow stretches): each drifts
// the kept way's turns, but probes that keep the way space the next ones
// out, so the slower way's turns stay few.
TEST(render_way, recurring_passages_call_fewer_probes)
{
    int turn = 0;
    auto times = [&](render_way way, double) {
        const double slow = turn++ % 40 < 8 ? 1.5 : 1.0;
        return (way == render_way::parts ? 0.004 : 0.006) * slow;
    };
    const show_run run = run_show(times, 20);
    EXPECT_GT(share_of(run, render_way::parts, 1, 20), 0.95);
    EXPECT_EQ(run.changes, 1);
}

// A light scene unlimited (bench, or a show without the limiter): the
// parts take ten times mode 0's way, whose turns swing by a third from
// passage to passage. Each swing is a drift, but a probe of the parts
// costs more than a hundred turns of the kept way could gain: the probes
// must keep to a small share of the show's time.
TEST(render_way, a_way_that_loses_by_far_is_probed_seldom)
{
    int turn = 0;
    auto times = [&](render_way way, double) {
        const double pace = turn++ / 30 % 2 ? 0.7 : 1.0;
        return way == render_way::parts ? 0.010 : 0.001 * pace;
    };
    const show_run run = run_show(times, 20, nullptr, 0);
    double in_parts = 0, all = 0;
    for (size_t t = 0; t < run.ways.size(); t++)
        if (run.at[t] >= 1.0) {
            all += run.took[t];
            in_parts += run.ways[t] == render_way::parts ? run.took[t] : 0;
        }
    EXPECT_LT(in_parts / all, 0.03);
    EXPECT_EQ(run.changes, 1);
}

// Side by side the parts save at most every share's time but the
// dearest's, and they must win by about a tenth of a turn.
TEST(render_way, parts_can_win_only_where_the_other_shares_have_work)
{
    struct row {
        double seconds[4];
        bool can_win;
    };
    const row rows[] = {
        {{0.001, 0, 0, 0}, false},           // one channel busy
        {{0, 0, 0, 0}, false},               // none
        {{0.001, 0.001, 0, 0}, true},        // two alike
        {{0.0095, 0.0005, 0, 0}, false},     // the rest a twentieth
        {{0.0085, 0.0005, 0.0005, 0.0005}, true},  // the rest 15%
        {{0.0005, 0.0005, 0.0005, 0.0005}, true},
    };
    for (const row &r : rows)
        EXPECT_EQ(render_way_parts_can_win(r.seconds, 4), r.can_win)
            << r.seconds[0] << " " << r.seconds[1] << " " << r.seconds[2] << " " << r.seconds[3];
    const double pair[2] = {0.004, 0.001};
    EXPECT_TRUE(render_way_parts_can_win(pair, 2));
}

// A scene whose channels leave the parts nothing to win is never tried in
// parts, though its turns in parts would time faster (a probe's noise):
// its probes are skipped. Once the hint clears, the next timed probe
// tries the parts again.
TEST(render_way, a_scene_the_parts_cannot_win_is_not_probed_in_parts)
{
    auto scene = [](double now) { return now < 2 ? 0 : 1; };
    auto hopeless = [](double now) { return now >= 2 && now < 5; };
    const show_run run = run_show(steady(0.003, 0.0044), 12, scene, rest_of_turn, hopeless);
    EXPECT_GT(share_of(run, render_way::parts, 0.5, 2), 0.9);
    EXPECT_EQ(share_of(run, render_way::one_team, 2.05, 5.5), 1.0);
    EXPECT_GT(share_of(run, render_way::parts, 2 + render_way_chooser::probe_every + 0.5, 12), 0.9);
}

// The first probe weighs turns that still pay for the show's start (here
// mode 0's way is slow for its first 0.3 s): it keeps the parts, wrongly.
// The second probe comes a second later, not after the few seconds of
// the ones after it, and finds mode 0's way.
TEST(render_way, a_second_probe_soon_mends_a_choice_the_first_turns_made)
{
    auto times = [](render_way way, double now) {
        if (way == render_way::parts)
            return 0.005;
        return now < 0.3 ? 0.0065 : 0.0045;
    };
    const show_run run = run_show(times, 4);
    EXPECT_GT(share_of(run, render_way::parts, 0.1, 0.3), 0.5);
    EXPECT_GT(share_of(run, render_way::one_team, render_way_chooser::confirm_after + 0.3, 4), 0.9);
}
