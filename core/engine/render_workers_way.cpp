#include "core/engine/render_workers_way.h"

#include <algorithm>

namespace {
constexpr int counted = render_way_chooser::probe_turns;
constexpr int block_length = render_way_chooser::settle_turns + counted;
static_assert(counted % 2 == 0, "each side counts as many even turns as odd");

// The median of the first n samples (n <= counted); with n = counted, the
// mean of the middle two: of turns that alternate fast and slow, one of
// each.
double render_way_median(const double *samples, int n = counted)
{
    double sorted[counted];
    std::copy_n(samples, n, sorted);
    std::sort(sorted, sorted + n);
    return n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
}

// Whether the way not kept, at median `other`, wins over the kept way at
// median `kept`: clearly, and the parts more clearly (parts_handicap).
bool render_way_other_wins(const render_way_chooser &c, double other, double kept)
{
    auto weighed = [](render_way way, double median) {
        return median * (way == render_way::parts ? render_way_chooser::parts_handicap : 1.0);
    };
    return weighed(render_way_other(c.kept), other) < weighed(c.kept, kept) * render_way_chooser::switch_gain;
}

// Whether the other way's block has lost already with the first `taken`
// of its counted turns in: its median cannot come below the mark however
// fast the turns still to come, as the median of these turns and of
// turns of no time at all.
bool render_way_block_lost(const render_way_chooser &c, int taken)
{
    double least[counted] = {};
    std::copy_n(c.samples, taken, least);
    return !render_way_other_wins(c, render_way_median(least), render_way_median(c.recent));
}

// The kept way's turns and the other way's block (its first `taken`
// counted turns: all of them, or as many as showed it lost) are in: keep
// the faster.
void render_way_probe_end(render_way_chooser &c, double now, int taken = counted)
{
    const render_way other = render_way_other(c.kept);
    c.medians[(int)c.kept] = render_way_median(c.recent);
    c.medians[(int)other] = render_way_median(c.samples, taken);
    const bool switched =
        taken == counted && render_way_other_wins(c, c.medians[(int)other], c.medians[(int)c.kept]);
    if (switched)
        c.kept = other;
    // The first choice, and every choice that is not the one last told.
    c.changed = c.probes++ == 0 || c.kept != c.told;
    c.scene_probes++;
    c.told = c.kept;
    if (switched)
        c.drift_wait = render_way_chooser::drift_gap;
    else if (c.drift_probe)
        c.drift_wait = std::min(2 * c.drift_wait, render_way_chooser::max_drift_gap);
    c.drift_probe = false;
    c.probing = 0;
    c.probe_blocks = 0;
    c.probe_median = c.medians[(int)c.kept];
    c.recent_count = 0;
    c.probed_at = now;
    c.probed_turn = c.turn;
    const double lost = (c.medians[(int)render_way_other(c.kept)] - c.medians[(int)c.kept]) *
                        (render_way_chooser::settle_turns + taken);
    c.quiet_for = std::max(0.0, lost) / render_way_chooser::probe_budget;
}

// A probe of `blocks` blocks is due: it starts, or, when it would try
// parts that cannot win, it is skipped as one that kept the way (the kept
// way's last turns are its time now).
void render_way_probe_start(render_way_chooser &c, int blocks, bool drift, double now)
{
    c.scene_probe_at = -1;
    if (render_way_other(c.kept) == render_way::parts && c.parts_hopeless) {
        c.probe_median = render_way_median(c.recent);
        c.medians[(int)c.kept] = c.probe_median;
        c.recent_count = 0;
        c.probed_at = now;
        c.probed_turn = c.turn;
        c.quiet_for = 0;
        c.drift_probe = false;
        c.scene_probes++;
        return;
    }
    c.probing = 1;
    c.probe_blocks = blocks;
    c.drift_probe = drift;
}

// Each of the kept way's last turns far from its probe median.
bool render_way_drifted(const render_way_chooser &c)
{
    const auto [low, high] = std::minmax_element(c.recent, c.recent + counted);
    return *low > c.probe_median * render_way_chooser::drift || *high * render_way_chooser::drift < c.probe_median;
}
}

render_way render_way_other(render_way way)
{
    return way == render_way::parts ? render_way::one_team : render_way::parts;
}

render_way render_way_next(const render_way_chooser &c)
{
    return c.probing > 0 && c.probing <= block_length ? render_way_other(c.kept) : c.kept;
}

void render_way_took(render_way_chooser &c, double seconds, double now)
{
    c.changed = false;
    c.turn++;
    if (c.probing > 0) {
        // The other way's block, then (after a drift) the kept way's.
        const bool kept_block = c.probing > block_length;
        const int index = (c.probing - 1) % block_length - render_way_chooser::settle_turns;
        if (index >= 0)
            (kept_block ? c.recent : c.samples)[index] = seconds;
        if (++c.probing > c.probe_blocks * block_length)
            render_way_probe_end(c, now);
        else if (c.probe_blocks == 1 && index >= 0 && render_way_block_lost(c, index + 1))
            render_way_probe_end(c, now, index + 1);
        return;
    }
    if (c.scene_probe_at >= 0) {
        // The new scene's first turns open what it plays (and pay what the
        // way before left): not counted. Then the kept way's turns are
        // counted, and the other way's block follows them.
        if (c.turn <= c.scene_probe_at)
            return;
        c.recent[c.recent_count++ % counted] = seconds;
        if (c.recent_count >= counted)
            render_way_probe_start(c, 1, false, now);
        return;
    }
    c.recent[c.recent_count++ % counted] = seconds;
    if (c.recent_count < counted)
        return;
    if (c.probes == 0) {
        if (c.turn >= render_way_chooser::warm_turns)
            render_way_probe_start(c, 1, false, now);
        return;
    }
    const double since = now - c.probed_at;
    if (since < c.quiet_for)
        return;
    if (c.turn - c.probed_turn >= c.drift_wait && render_way_drifted(c)) {
        // The turns that drifted were picked for being far off: set
        // against them, the other way would win (or lose) by the drift
        // alone. The kept way runs a block of its own after the other's.
        render_way_probe_start(c, 2, true, now);
    } else if (since >= (c.scene_probes == 1 ? render_way_chooser::confirm_after : render_way_chooser::probe_every)) {
        render_way_probe_start(c, 1, false, now);
    }
}

void render_way_scene_changed(render_way_chooser &c)
{
    // A new scene starts mode 0's way, which the mode must at least
    // match, and the probe then tries the parts; but the show's first
    // scene warms in parts, for their cut to find its shares.
    if (c.probes > 0)
        c.kept = render_way::one_team;
    c.probing = 0;
    c.probe_blocks = 0;
    c.recent_count = 0;
    c.drift_probe = false;
    c.drift_wait = render_way_chooser::drift_gap;
    c.scene_probes = 0;
    // Before the first probe the show's own warm turns come first, the
    // last of them counted.
    c.scene_probe_at = std::max(c.turn + render_way_chooser::scene_turns,
                                c.probes == 0 ? render_way_chooser::warm_turns - counted : 0);
}

bool render_way_parts_can_win(const double *seconds, int shares)
{
    double total = 0, dearest = 0;
    for (int s = 0; s < shares; s++) {
        total += seconds[s];
        dearest = std::max(dearest, seconds[s]);
    }
    // The parts win when their weighed median is below switch_gain of the
    // kept way's: they must save this share of a turn at least, and a turn
    // takes the channels' time at least.
    const double margin = 1 - render_way_chooser::switch_gain / render_way_chooser::parts_handicap;
    return total - dearest > margin * total;
}

const char *render_way_name(render_way way)
{
    return way == render_way::parts ? "in parts" : "over one team";
}
