// How the render stretch of a threaded mode runs its shares: side by side on
// parts of the engine thread's team, or one after another over the whole
// team, as mode 0 renders its channels. Either way the same channels render
// into the same frames, so the output is the same bytes; only the time
// differs, and which way wins depends on the scene and on what else the
// machine runs: on a quiet machine the parts win, beside a busy program a
// part whose leader the system holds off its processor holds the stretch
// up, where every loop of the whole team is taken by whichever thread runs.
// So the stretch times itself both ways and keeps the faster:
// - first a few turns in parts, not timed (caches, the parts' cut by cost);
// - a probe: the two ways turn about, a few turns each, and the one with
//   the shorter median stretch is kept (the other must win clearly to
//   replace the way kept);
// - the probe comes again every few seconds, and sooner when the kept
//   way's time drifts well away from what it took in the probe (a busy
//   program arrived or left, the scene changed).
//
// The chooser takes the times from its caller, so it can be driven by a
// test's own clock.
//
// Threads: the engine thread only.
#pragma once

#include <cstdint>

enum class render_way : uint8_t { parts, one_team };

struct render_way_chooser {
    // Turns in parts before the first probe, not timed.
    static constexpr int warm_turns = 4;
    // Timed turns of each way in a probe (the two ways turn about).
    static constexpr int probe_turns = 5;
    // Seconds between probes while the kept way's time holds.
    static constexpr double probe_every = 4.0;
    // Drift that calls a probe early: the kept way's smoothed time above
    // this many times its probe median, or below its inverse...
    static constexpr double drift = 1.3;
    // ... but not sooner than this after the last probe.
    static constexpr double drift_gap = 1.0;
    // The other way replaces the kept one when its median is below this
    // share of the kept way's (noise must not flip the choice).
    static constexpr double switch_gain = 0.97;

    render_way kept = render_way::parts;
    int turn = 0;               // turns since the start
    int probing = 0;            // turns into the probe (0: no probe)
    int probes = 0;             // probes ended
    double samples[2][probe_turns] = {};
    double probe_median = 0;    // the kept way's median in the last probe
    double smoothed = 0;        // the kept way's time since then
    double probed_at = 0;
    bool changed = false;       // the last turn ended a probe that changed the kept way, or the first probe
    double medians[2] = {};     // of the last probe, by way
};

// The way this turn's stretch takes.
render_way render_way_next(const render_way_chooser &c);
// The stretch took `seconds` the way `way` (the one render_way_next gave),
// ending at `now` (seconds on any steady clock).
void render_way_took(render_way_chooser &c, render_way way, double seconds, double now);
const char *render_way_name(render_way way);
render_way render_way_other(render_way way);
