#include "core/engine/render_workers_way.h"

#include <algorithm>

namespace {
constexpr int probe_length = 2 * render_way_chooser::probe_turns;
// The smoothed time keeps this much of itself each turn.
constexpr double smooth_keep = 0.8;

double render_way_median(const double *samples)
{
    double sorted[render_way_chooser::probe_turns];
    std::copy_n(samples, render_way_chooser::probe_turns, sorted);
    std::sort(sorted, sorted + render_way_chooser::probe_turns);
    return sorted[render_way_chooser::probe_turns / 2];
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
    c.smoothed = c.probe_median;
    c.probed_at = now;
}

bool render_way_drifted(const render_way_chooser &c)
{
    return c.smoothed > c.probe_median * render_way_chooser::drift ||
           c.smoothed * render_way_chooser::drift < c.probe_median;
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
    // The probe starts with the way not kept: the kept one has just run,
    // with the processors' caches and the system's placement its own.
    const int index = c.probing - 1;
    return index % 2 == 0 ? render_way_other(c.kept) : c.kept;
}

void render_way_took(render_way_chooser &c, render_way way, double seconds, double now)
{
    c.changed = false;
    c.turn++;
    if (c.probing > 0) {
        const int index = c.probing - 1;
        c.samples[(int)way][index / 2] = seconds;
        if (++c.probing > probe_length)
            render_way_probe_end(c, now);
        return;
    }
    if (c.turn <= render_way_chooser::warm_turns) {
        if (c.turn == render_way_chooser::warm_turns)
            c.probing = 1;
        return;
    }
    c.smoothed = c.smoothed * smooth_keep + seconds * (1 - smooth_keep);
    const double since = now - c.probed_at;
    if (since >= render_way_chooser::probe_every || (since >= render_way_chooser::drift_gap && render_way_drifted(c)))
        c.probing = 1;
}

const char *render_way_name(render_way way)
{
    return way == render_way::parts ? "in parts" : "over one team";
}
