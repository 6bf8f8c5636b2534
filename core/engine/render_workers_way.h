// How a threaded mode's turn renders its channels: side by side on parts
// of the engine thread's team, or one after another over the whole team,
// as mode 0 renders them, each just before the fader that mixes it. Either
// way the same channels render into the same frames, so the output is the
// same bytes; only the time differs, and which way wins depends on the
// scene and on what else the machine runs. Parts win when the channels
// have work their stages cannot spread over a team (a clip's decode, a
// script's drawing); one after another wins when the stages are the
// team's loops alone, as each keeps all its threads and the mix reads a
// channel's rows where they were just written; beside a busy program a
// part whose leader the system holds off its processor holds the parts
// up, where every loop of the whole team is taken by whichever thread
// runs. So the turns time themselves both ways and keep the faster:
// - first a few turns in parts, not timed: the show's first turns load
//   what they play, and the parts' cut by cost takes a few turns to find
//   its shares;
// - a probe: a block of turns the way not kept, whose median is set
//   against the median of the kept way's last turns before it; the other
//   way replaces the kept one when it wins clearly, and the parts must
//   win more clearly than mode 0's way (see parts_handicap). The block's
//   first turn is not counted: a way leaves some of its cost to the turn
//   after it (a clip's decoding thread held back by the parts' threads
//   catches up then), and a way timed right after the other would pay the
//   other's debt. The kept way's turns and the block's counted ones are as
//   many and even in number, as many even turns as odd, and each median
//   is the mean of the middle two: a clip decodes every other turn, and
//   where one way hides the decode beside other work and the other does
//   not, an odd count (two decoding turns of three) set the steady way
//   against the decoding turns alone. The kept way is not run again for
//   the probe: its last turns are its time in the scene as it is now.
//   The block ends as soon as its counted turns have lost however fast
//   the rest would come (the first two each above twice the mark, or
//   three above it): a light scene's parts take two to three times mode
//   0's way, and the block's last turns would only confirm it;
// - a new scene (a channel changed its source) after the first probe
//   starts mode 0's way and is probed in its own turns, a few turns after
//   it starts: what the scene before found says little about it. Its
//   first turns open what it plays and pay what the way before left, so
//   they are not counted; the next turns of mode 0's way are, and the
//   probe then runs a block of the parts. (A block of mode 0's way right
//   after the parts' block, as the probe first ran it, paid the parts'
//   leftovers for several turns: heavy-mixed's one-team turns took 7-10 ms
//   there and settle at 4-6 ms, which the parts' 8-10 ms came close to,
//   and the settled turns then drifted from that median and called
//   another probe);
// - the probe comes again every few seconds, and sooner when the kept
//   way's last turns all drift well away from what they took at the probe
//   (a busy program arrived or left, the scene changed its pace). Those
//   turns were picked for being far off, so this probe also runs the kept
//   way's block after the other's. Neither comes before the time the
//   last probe's loss allows (probe_budget): a way that lost by far is
//   probed seldom.
//
// - a probe of the parts is skipped, as one that kept mode 0's way, when
//   the channels' own times (the caller's, from the one-team turns) leave
//   the parts nothing they could win: side by side, a turn saves at most
//   the time of every share but the dearest, and where that is less than
//   the margin the parts must win by, their probe would be turns thrown
//   away (a scene that shows one busy channel paid two to three times its
//   turn for five turns, every scene).
//
// The chooser takes the times from its caller, so it can be driven by a
// test's own clock.
//
// Threads: the engine thread only.
#pragma once

#include <cstdint>

enum class render_way : uint8_t { parts, one_team };

struct render_way_chooser {
    // Turns in parts before the first probe (the last probe_turns of them
    // are the parts' time at it).
    static constexpr int warm_turns = 10;
    // A probe's block: turns that settle, then the turns counted (an even
    // number, and as many of the kept way's last turns: see above).
    static constexpr int settle_turns = 1;
    static constexpr int probe_turns = 4;
    // Turns of a new scene not counted (see above).
    static constexpr int scene_turns = 2;
    // Seconds between probes while the kept way's time holds; but a
    // scene's second probe comes sooner. Its first comes in its first
    // turns, which still pay for what the scene opens and for the way
    // before it (the show's first probe, a few turns after the start,
    // kept the parts beside a busy program and the parts then took a third
    // longer a turn than mode 0's way for the rest of a two-second run);
    // the second sees the scene as it plays.
    static constexpr double probe_every = 4.0;
    static constexpr double confirm_after = 1.0;
    // Drift that calls a probe early: each of the kept way's last
    // probe_turns turns above this many times its probe median, or each
    // below its inverse (one slow turn is noise; a few in a row are a busy
    // program or a change of the scene's pace)...
    static constexpr double drift = 1.3;
    // ... but not sooner than this many turns after the last probe (turns,
    // not seconds: a scene that changes soon after a probe is probed again
    // within its first turns however fast they run). A drift whose probe
    // keeps the way was the scene's own pace (a slow passage of a movie):
    // the gap doubles after each, up to max_drift_gap, and is back to
    // drift_gap when a probe changes the way or a new scene starts (a
    // probe that time calls and that keeps the way leaves it as it is).
    static constexpr int drift_gap = 24;
    static constexpr int max_drift_gap = 384;
    // The parts' median counts this many times over: one after another is
    // mode 0's own way, so it is what the mode must at least match, and a
    // wrong choice of parts costs more than a wrong choice of it (parts
    // that lose a scene have lost it by 10-50%, parts that win one by
    // 5-20%). The parts are kept only where they win clearly.
    static constexpr double parts_handicap = 1.08;
    // A probe of a way that lost costs what its block took over the kept
    // way's turns. The next probe (other than a new scene's) waits until
    // that cost is at most this share of the show's time since: where the
    // parts take ten times mode 0's way (a light scene whose loops are a
    // few rows a thread), a drift of the kept way cannot turn the choice,
    // and probing it every few dozen turns would spend more time in the
    // probes than in the scene.
    static constexpr double probe_budget = 0.02;
    // The other way replaces the kept one when its median, so weighed, is
    // below this share of the kept way's (noise must not flip the choice).
    static constexpr double switch_gain = 0.97;

    render_way kept = render_way::parts;
    int turn = 0;               // turns since the start
    int probing = 0;            // turns into the probe (0: no probe)
    int probe_blocks = 0;       // the probe's blocks: the other way's, and after a drift the kept way's
    int probes = 0;             // probes ended
    int scene_probes = 0;       // probes ended (or skipped) in the scene
    double samples[probe_turns] = {};  // the block's counted turns
    double probe_median = 0;    // the kept way's median in the last probe
    double recent[probe_turns] = {};  // the kept way's last turns since the last probe (a ring)
    int recent_count = 0;
    double probed_at = 0;
    double quiet_for = 0;       // seconds after the last probe before the next may come (a new scene's aside)
    int probed_turn = 0;        // the turn that ended the last probe
    int scene_probe_at = -1;    // a new scene's last turn not counted (-1: no scene probe due)
    int drift_wait = drift_gap; // turns after a probe before a drift calls one
    bool drift_probe = false;   // the probe under way was called by a drift
    render_way told = render_way::parts;  // the way the log told last
    bool changed = false;       // the last turn ended the first probe, or one whose way is not the one told
    double medians[2] = {};     // of the last probe, by way
    bool parts_hopeless = false; // the channels' times leave the parts nothing to win (the caller's)
};

// The way this turn takes.
render_way render_way_next(const render_way_chooser &c);
// The turn took `seconds` the way render_way_next gave, ending at `now`
// (seconds on any steady clock).
void render_way_took(render_way_chooser &c, double seconds, double now);
// The next turn plays a new scene: a probe under way is dropped, and the
// scene gets one of its own.
void render_way_scene_changed(render_way_chooser &c);
// Whether the parts could win a probe over channels whose shares took
// `seconds` (each share's channels one after another over the whole
// team): at best the parts save all but the dearest share's time, and
// they must win by the margin the probe asks of them.
bool render_way_parts_can_win(const double *seconds, int shares);
const char *render_way_name(render_way way);
render_way render_way_other(render_way way);
