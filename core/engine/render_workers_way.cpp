#include "core/engine/render_workers_way.h"

#include <algorithm>

namespace {
constexpr int counted = render_way_chooser::probe_turns;
constexpr int block_length = render_way_chooser::settle_turns + counted;

double render_way_median(const double *samples)
{
    double sorted[counted];
    std::copy_n(samples, counted, sorted);
    std::sort(sorted, sorted + counted);
    return counted % 2 ? sorted[counted / 2] : (sorted[counted / 2 - 1] + sorted[counted / 2]) / 2;
}

// The kept way's turns and the other way's block are in: keep the faster.
void render_way_probe_end(render_way_chooser &c, double now)
{
    const render_way other = render_way_other(c.kept);
    c.medians[(int)c.kept] = render_way_median(c.recent);
    c.medians[(int)other] = render_way_median(c.samples);
    c.changed = c.probes++ == 0;  // the first choice
    if (c.medians[(int)other] < c.medians[(int)c.kept] * render_way_chooser::switch_gain) {
        c.kept = other;
        c.changed = true;
    }
    c.probing = 0;
    c.probe_blocks = 0;
    c.probe_median = c.medians[(int)c.kept];
    c.recent_count = 0;
    c.probed_at = now;
    c.probed_turn = c.turn;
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
        return;
    }
    c.recent[c.recent_count++ % counted] = seconds;
    if (c.recent_count < counted)
        return;
    if (c.probes == 0) {
        if (c.turn >= render_way_chooser::warm_turns) {
            c.probing = 1;
            c.probe_blocks = 1;
        }
        return;
    }
    if (c.turn - c.probed_turn >= render_way_chooser::drift_gap && render_way_drifted(c)) {
        // The turns that drifted were picked for being far off: set
        // against them, the other way would win (or lose) by the drift
        // alone. The kept way runs a block of its own after the other's.
        c.probing = 1;
        c.probe_blocks = 2;
    } else if (now - c.probed_at >= render_way_chooser::probe_every) {
        c.probing = 1;
        c.probe_blocks = 1;
    }
}

const char *render_way_name(render_way way)
{
    return way == render_way::parts ? "in parts" : "over one team";
}
