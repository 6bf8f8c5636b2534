// The launcher playlist's auto-change, part of the channel tick: every
// interval the next enabled launcher item is fired, in the order the
// launcher's mode gives.
//
// Threads: engine thread.
#include "mixer/mixer.h"

#include "core/crand.h"
#include "show/midi.h"

#include <functional>

// Calls `visit(number, item)` for every enabled item in playlist order
// until it answers true.
static void mixer_playlist_walk(const std::function<bool(int32_t, int32_t)> &visit)
{
    midi_launcher_walk([&](int32_t number, int32_t item, const midi_launcher_item &it) {
        return it.enable[0] && it.enable[1] && visit(number, item);
    });
}

void mixer_playlist_step(int32_t ms)
{
    midi_launcher_record &l = midi_launcher;
    if (!l.autochange)
        return;
    l.timer += ms;
    int32_t count = 0;
    mixer_playlist_walk([&](int32_t, int32_t) {
        count++;
        return false;
    });
    // Without items, or without an interval to divide by, nothing plays.
    if (count == 0 || l.interval <= 0)
        return;
    int64_t period = (int64_t)(l.mode == 2 ? 2 * count - 1 : count) * l.interval;
    if (l.timer >= period)
        l.timer = 0;
    int32_t index = l.timer / l.interval;
    if (index == l.last_index)
        return;
    l.last_index = index;
    if (l.mode == 1)
        index = count - 1 - index;
    else if (l.mode == 2 && index >= count)
        index = 2 * count - 1 - index;
    else if (l.mode == 3)
        index = crand() % count;
    int32_t seen = 0;
    mixer_playlist_walk([&](int32_t number, int32_t item) {
        if (seen++ != index)
            return false;
        midi_launcher_fire(number, item);
        return true;
    });
}
