// The render stretch's choice of way, driven by a clock of the test's own:
// each way's stretch takes what the scene below says, and the show's clock
// moves by that plus the rest of the turn.
#include "core/engine/render_workers_way.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

constexpr double rest_of_turn = 0.005;  // seconds a turn spends outside the stretch

// Stretch times by way (seconds) at a moment of the show.
using scene_times = std::function<double(render_way way, double now)>;

struct show_run {
    std::vector<render_way> ways;    // each turn's
    std::vector<double> at;          // each turn's end
    int changes = 0;                 // turns that ended a probe with a new choice (or the first)
};

show_run run_show(const scene_times &times, double seconds)
{
    render_way_chooser c;
    show_run run;
    double now = 0;
    while (now < seconds) {
        const render_way way = render_way_next(c);
        const double took = times(way, now);
        now += took + rest_of_turn;
        render_way_took(c, way, took, now);
        run.ways.push_back(way);
        run.at.push_back(now);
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

scene_times steady(double parts, double one_team)
{
    return [=](render_way way, double) { return way == render_way::parts ? parts : one_team; };
}

}

// The first turns run in parts, then the two ways turn about, starting with
// the one not kept.
TEST(render_way, warms_in_parts_then_probes_both_ways_in_turn)
{
    const show_run run = run_show(steady(0.004, 0.006), 0.2);
    const int warm = render_way_chooser::warm_turns, probe = 2 * render_way_chooser::probe_turns;
    ASSERT_GT((int)run.ways.size(), warm + probe);
    for (int t = 0; t < warm; t++)
        EXPECT_EQ(run.ways[t], render_way::parts) << t;
    for (int k = 0; k < probe; k++)
        EXPECT_EQ(run.ways[warm + k], k % 2 == 0 ? render_way::one_team : render_way::parts) << k;
}

// After the probe the faster way runs; the other replaces the parts only
// when it wins clearly, so a tie keeps what the mode asks for.
TEST(render_way, keeps_the_faster_way)
{
    struct row {
        double parts, one_team;
        render_way kept;
    } rows[] = {
        {0.004, 0.006, render_way::parts},
        {0.006, 0.004, render_way::one_team},
        {0.004, 0.0039, render_way::parts},   // within the noise margin
        {0.004, 0.0037, render_way::one_team},
    };
    for (const row &r : rows) {
        const show_run run = run_show(steady(r.parts, r.one_team), 2.0);
        EXPECT_GT(share_of(run, r.kept, 0.5, 2.0), 0.9) << r.parts << " " << r.one_team;
        EXPECT_EQ(run.changes, 1) << "logged once, at the first choice";
    }
}

// With times that hold, the probe comes back every few seconds and costs
// few turns of the slower way.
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
    const int expected = (int)(seconds / render_way_chooser::probe_every);
    EXPECT_GE(probes + 1, expected);  // the first probe follows the warm turns, not a run
    EXPECT_LE(probes + 1, expected + 1);
    EXPECT_LT(share_of(run, render_way::one_team, 0, seconds), 0.03);
    EXPECT_EQ(run.changes, 1);
}

// A busy program arrives at 5 s and slows the parts (a part's leader held
// off its processor holds the stretch up) more than the one team; it leaves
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
