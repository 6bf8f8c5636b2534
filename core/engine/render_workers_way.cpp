#include "core/engine/render_workers_way.h"

#include <algorithm>

namespace {
constexpr int block_length = render_way_chooser::settle_turns + render_way_chooser::probe_turns;
constexpr int probe_length = 2 * block_length;

double render_way_median(const double *samples)
{
    constexpr int n = render_way_chooser::probe_turns;
    double sorted[n];
    std::copy_n(samples, n, sorted);
    std::sort(sorted, sorted + n);
    return n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
}

void render_way_probe_end(render_way_chooser &c, double now)
{
    for (int w = 0; w < 2; w++)
        c.medians[w] = render_way_median(c.samples[w]);
    const render_way other = render_way_other(c.kept);
    c.changed = c.probes++ == 0;  // the first choice
    if (c.medians[(int)other] < c.medians[(int)c.kept] * render_way_chooser::switch_gain) {
        c.kept = other;
        c.changed = true;
    }
    c.probing = 0;
    c.probe_median = c.medians[(int)c.kept];
    c.recent_count = 0;
    c.probed_at = now;
    c.probed_turn = c.turn;
}

bool render_way_drifted(const render_way_chooser &c)
{
    if (c.recent_count < render_way_chooser::drift_turns)
        return false;
    const auto [low, high] = std::minmax_element(c.recent, c.recent + render_way_chooser::drift_turns);
    return *low > c.probe_median * render_way_chooser::drift || *high * render_way_chooser::drift < c.probe_median;
}
}

render_way render_way_other(render_way way)
{
    return way == render_way::parts ? render_way::one_team : render_way::parts;
}

render_way render_way_next(const render_way_chooser &c)
{
    if (c.probing == 0)
        return c.kept;
    // The probe starts with the way not kept: the kept one has run the
    // turns before.
    return c.probing <= block_length ? render_way_other(c.kept) : c.kept;
}

void render_way_took(render_way_chooser &c, render_way way, double seconds, double now)
{
    c.changed = false;
    c.turn++;
    if (c.probing > 0) {
        const int in_block = (c.probing - 1) % block_length - render_way_chooser::settle_turns;
        if (in_block >= 0)
            c.samples[(int)way][in_block] = seconds;
        if (++c.probing > probe_length)
            render_way_probe_end(c, now);
        return;
    }
    if (c.turn <= render_way_chooser::warm_turns) {
        if (c.turn == render_way_chooser::warm_turns)
            c.probing = 1;
        return;
    }
    c.recent[c.recent_count++ % render_way_chooser::drift_turns] = seconds;
    const double since = now - c.probed_at;
    if (since >= render_way_chooser::probe_every ||
        (c.turn - c.probed_turn >= render_way_chooser::drift_gap && render_way_drifted(c)))
        c.probing = 1;
}

const char *render_way_name(render_way way)
{
    return way == render_way::parts ? "in parts" : "over one team";
}
