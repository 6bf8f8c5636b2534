#include "core/engine/render_workers.h"

#include "core/engine/engine_loop.h"
#include "core/engine/render_workers_way.h"
#include "core/log.h"
#include "core/rows.h"
#include "core/rows_pool.h"
#include "mixer/mixer.h"

#include <omp.h>

#include <algorithm>
#include <chrono>

namespace {
// A share of the render stretch: the engine thread's, or a worker's
// channels. The engine thread's share renders through its own call; its
// channels are listed for its cost.
struct render_share {
    int channels[2] = {0, 0};
    int channel_count = 0;
    bool engine = false;
};
}

// Written by the engine thread outside the render stretch only.
static render_share render_shares[4];
static int render_share_count;  // 0 without workers
static uint8_t render_channels_wanted = 0x0F;
static void (*render_engine_share)() = nullptr;

// Each channel's frame slot this turn.
static const int render_channel_slot[4] = {-1, 45, 46, 47};

// What each share costs, in thread-seconds a turn (its time times its
// part's threads), smoothed over the turns; and the costs the parts are cut
// by now. The channels of a scene cost very different amounts (a clip with
// a displacement map against a plain picture), and even parts leave the
// cheap ones' threads waiting on the dearest: the parts follow the costs,
// but only when the new cut promises a clearly shorter stretch, since a
// part that changes threads loses what its threads had cached.
// Each cost is written by its share's leader during the stretch, the rest
// by the engine thread outside it.
//
// The turns that render one after another time each share's channels too
// (render_share_alone), smoothed the same way. They tell the chooser when
// the parts have nothing to win (render_way_parts_can_win), and until the
// parts have run in a scene they are its costs (times the team, whose
// threads each channel had): a new scene's probe in parts is then cut by
// that scene, not by the one the parts last ran in, where a light scene's
// dear channel got one or two threads of eight. Once the parts have run
// in the scene, their own costs cut them: they count what a channel does
// with fewer threads, which the whole team's turns cannot tell. A new
// scene's times start again from its first turns that are counted; the
// turns before open what the scene plays.
static double render_share_cost[4];
static double render_share_weight[4];
static double render_share_alone[4];
constexpr double render_cost_keep = 0.75;  // of the old cost, per turn
constexpr double render_recut_gain = 0.9;  // the new cut's longest part at most this of the old's
// One-team turns of a new scene before its channels' times count; whether
// the next count replaces the times; whether the parts ran in the scene.
static int render_cost_skip;
static bool render_cost_fresh;
static bool render_parts_timed;

// The way the turns render their channels, chosen by time
// (render_workers_way.h) or held by render_workers_hold; and the way the
// last turn took.
static render_way_chooser render_chooser;
static int render_way_held = -1;
static render_way render_way_last = render_way::one_team;
// The channels' sources the last timed turn played: another set is
// another scene.
static int32_t render_scene_sources[4];

// Whether the channels' sources changed since the last call.
static bool render_scene_note()
{
    bool changed = false;
    for (int ch = 0; ch < 4; ch++) {
        changed |= render_scene_sources[ch] != mixer_channels[ch].source;
        render_scene_sources[ch] = mixer_channels[ch].source;
    }
    return changed;
}

static void render_share_channels(const render_share &share)
{
    if (share.engine) {
        if (render_engine_share)
            render_engine_share();
        return;
    }
    for (int i = 0; i < share.channel_count; i++) {
        int ch = share.channels[i];
        if (!(render_channels_wanted & (1u << ch)))
            continue;
        mixer_render_channel(ch, &frame_pool[render_channel_slot[ch]]);
        channel_rendered[ch] = channel_rendered_ahead;
    }
}

using render_clock = std::chrono::steady_clock;

static double render_seconds(render_clock::time_point from, render_clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

static double render_smoothed(double old, double now)
{
    return old * render_cost_keep + now * (1 - render_cost_keep);
}

// A share in its part (the part's leader).
static void render_share_run(int s)
{
    const auto start = render_clock::now();
    render_share_channels(render_shares[s]);
    const double took = render_seconds(start, render_clock::now());
    render_share_cost[s] = render_smoothed(render_share_cost[s], took * rows_team_size());
}

// Every share one after another on the engine thread, each with the whole
// team for its loops, for a caller that runs the shares with no more
// threads than shares.
static void render_shares_in_turn()
{
    for (int s = 0; s < render_share_count; s++)
        render_share_channels(render_shares[s]);
}

// The longest part's time by the costs, were the parts cut by `weights`.
static double render_cut_longest(const double *weights, int threads)
{
    int first[5];
    rows_parts_cut(threads, render_share_count, weights, first);
    double longest = 0;
    for (int s = 0; s < render_share_count; s++)
        longest = std::max(longest, render_share_cost[s] / (first[s + 1] - first[s]));
    return longest;
}

// Cuts the parts by the costs when that shortens the stretch enough.
static void render_recut()
{
    const int threads = omp_get_max_threads();
    if (threads <= render_share_count)
        return;
    if (render_cut_longest(render_share_cost, threads) <
        render_cut_longest(render_share_weight, threads) * render_recut_gain)
        std::copy_n(render_share_cost, render_share_count, render_share_weight);
}

// A one-team turn's channel times: the chooser's hint, and the shares'
// costs while the parts have not run in the scene.
static void render_times_from_channels()
{
    if (render_cost_skip > 0) {
        render_cost_skip--;
        return;
    }
    for (int s = 0; s < render_share_count; s++) {
        const render_share &share = render_shares[s];
        double took = 0;
        for (int i = 0; i < share.channel_count; i++)
            took += mixer_render_seconds[share.channels[i]];
        render_share_alone[s] = render_cost_fresh ? took : render_smoothed(render_share_alone[s], took);
    }
    render_cost_fresh = false;
    render_chooser.parts_hopeless = !render_way_parts_can_win(render_share_alone, render_share_count);
    if (render_parts_timed)
        return;
    const double team = omp_get_max_threads();
    for (int s = 0; s < render_share_count; s++)
        render_share_cost[s] = render_share_alone[s] * team;
    render_recut();
}

void render_workers_start(uint8_t mode)
{
    int workers = mode == 4 ? 3 : mode == 2 ? 1 : 0;
    render_workers_count_set(workers);
    if (workers == 0) {
        render_share_count = 0;
        return;
    }
    render_share_count = workers + 1;
    render_chooser = render_way_chooser{};
    render_scene_note();
    // Even parts until the shares' costs are known.
    std::fill_n(render_share_cost, 4, 0.0);
    std::fill_n(render_share_weight, 4, 0.0);
    std::fill_n(render_share_alone, 4, 0.0);
    render_shares[0] = render_share{};
    render_shares[0].engine = true;
    render_shares[0].channels[0] = 0;
    render_shares[0].channels[1] = 2;
    render_shares[0].channel_count = mode == 2 ? 2 : 1;
    render_cost_skip = 0;
    render_cost_fresh = true;
    render_parts_timed = false;
    for (int k = 1; k <= workers; k++) {
        render_share &s = render_shares[k];
        s = render_share{};
        if (mode == 4) {
            s.channels[0] = k;
            s.channel_count = 1;
        } else {
            s.channels[0] = 1;
            s.channels[1] = 3;
            s.channel_count = 2;
        }
    }
}

// The stretch has more threads than shares: the parts can run.
static bool render_parts_possible()
{
    return render_share_count > 0 && omp_get_max_threads() > render_share_count;
}

// Whether the chooser times this turn.
static bool render_turn_timed = false;

render_way render_workers_begin()
{
    render_turn_timed = false;
    render_way way = render_way::one_team;
    // With no more threads than shares every part would be one thread,
    // each share's loops on one processor: on two processors parts of one
    // thread lost to mode 0.
    if (render_parts_possible()) {
        if (render_way_held >= 0) {
            way = (render_way)render_way_held;
        } else {
            if (render_scene_note()) {
                render_way_scene_changed(render_chooser);
                render_cost_skip = render_way_chooser::scene_turns;
                render_cost_fresh = true;
                render_parts_timed = false;
                render_chooser.parts_hopeless = false;
            }
            way = render_way_next(render_chooser);
            render_turn_timed = true;
        }
    }
    // The parts' team took the pool's processors while they ran: a rest
    // the pool's threads took then would leave the next turns short of
    // them.
    if (render_way_last == render_way::parts && way == render_way::one_team)
        rows_pool_forgive();
    render_way_last = way;
    if (render_turn_timed && way == render_way::one_team)
        std::fill_n(mixer_render_seconds, 4, 0.0);
    return way;
}

void render_workers_run(uint8_t wanted, void (*engine_share)())
{
    render_channels_wanted = wanted;
    render_engine_share = engine_share;
    if (render_share_count == 0) {
        if (engine_share)
            engine_share();
        return;
    }
    if (!render_parts_possible()) {
        render_shares_in_turn();
        return;
    }
    // The engine thread's own team, the one of the mix and the output:
    // no thread starts or ends. The engine thread leads the first part,
    // whose share is its own.
    rows_parts(render_share_count, [](int s) { render_share_run(s); }, 0, render_share_weight);
    render_parts_timed = true;
    render_recut();
}

void render_workers_end(double seconds)
{
    if (!render_turn_timed)
        return;
    render_turn_timed = false;
    if (render_way_last == render_way::one_team)
        render_times_from_channels();
    render_way_took(render_chooser, seconds,
                    render_seconds(render_clock::time_point{}, render_clock::now()));
    if (render_chooser.changed) {
        const render_way other = render_way_other(render_chooser.kept);
        engine_log("> core < channels rendered %s: %.2f ms a turn, %.2f ms %s",
                   render_way_name(render_chooser.kept), render_chooser.medians[(int)render_chooser.kept] * 1e3,
                   render_chooser.medians[(int)other] * 1e3, render_way_name(other));
    }
}

void render_workers_hold(int way)
{
    render_way_held = way;
}

render_way render_workers_way()
{
    return render_way_last;
}

void render_workers_stop()
{
    render_share_count = 0;
    render_turn_timed = false;
    render_way_last = render_way::one_team;
    render_workers_count_set(0);
}
