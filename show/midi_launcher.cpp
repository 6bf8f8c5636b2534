// The launcher banks: 8 banks of 64 items, fired by the launch pad's records
// pages, by a MIDI note's key, by the playlist's auto-change and found by the
// "preset" command. Firing makes the item's payload the pending one, puts its
// text on the clipboard and shows it, and may start a scene fade.
//
// State: midi_launcher, playlist_scene_fade, midi_note_queue's contents,
// midi_monitor_list; engine thread only (the note queue's producer side, see
// midi.h).
#include "show/midi.h"

#include "core/engine_clock.h"
#include "core/input_event.h"
#include "core/log.h"
#include "gfxlib/gfx_picture.h"
#include "gui/gui_small_font.h"
#include "show/records.h"

#include <cstdio>
#include <cstring>

midi_launcher_record midi_launcher;
midi_playlist_fade_record playlist_scene_fade;
midi_note_queue_record midi_note_queue;
midi_monitor_list_record midi_monitor_list;

static const char *const midi_scene_fade_names[8] = {"cross", "adds", "blow", "stripe_shift",
                                                     "block_move", "motion", "adds_blur", "banner"};

// A clipboard that fails once (no display) fails on every fire: said once.
static bool midi_clipboard_failed;

void midi_launcher_clear()
{
    for (auto &bank : midi_launcher.items)
        for (midi_launcher_item &it : bank)
            gfx_picture_release(&it.thumbnail);
    midi_launcher = midi_launcher_record{};
    midi_clipboard_failed = false;
    launcher_pending = launcher_pending_record{};
}

void midi_monitor_clear()
{
    midi_monitor_list = {};
}

int32_t midi_launcher_bank(int32_t number)
{
    if (number < 0 || number > 7)
        return -1;
    int32_t first = 0;
    while (first < 8 && midi_launcher.bank_header[first])
        first++;
    if (first == 8)
        return 0;
    return first + number < 8 ? first + number : -1;
}

bool midi_launcher_fire(int32_t bank, int32_t item)
{
    int32_t physical = midi_launcher_bank(bank);
    if (physical < 0 || item < 0 || item > 63) {
        engine_log("launcher: no item %d in bank %d", item, bank);
        return false;
    }
    const midi_launcher_item &it = midi_launcher.items[physical][item];
    // An empty slot has nothing to play, copy or show.
    if (!it.enable[0])
        return false;
    const midi_playlist_fade_record &f = playlist_scene_fade;
    // A motion fade shows the new scene halfway through: the payload waits.
    int32_t delay = f.on && f.type == 5 ? (f.time >> 1) + 1 : 0;
    launcher_pending.payload = it.payload;
    launcher_pending.set = 1;
    launcher_pending.due = engine_time + delay;
    if (midi_conductor.clipboard && !midi_conductor.clipboard(it.text.c_str()) && !midi_clipboard_failed) {
        midi_clipboard_failed = true;
        engine_log("launcher: no clipboard to copy the item's text to");
    }
    midi_launcher.pending_bank = bank;
    midi_launcher.pending_item = item;
    midi_launcher.last_text = it.text;
    gui_text_picture_print(it.text.c_str());
    if (f.on) {
        char text[96];
        snprintf(text, sizeof text, "%d,%s,%d", f.time, midi_scene_fade_names[f.type & 7], f.param);
        records_add_event(engine_time, "fx_scene_fade", text, 0);
    }
    return true;
}

void midi_launcher_walk(const std::function<bool(int32_t, int32_t, const midi_launcher_item &)> &visit)
{
    for (int32_t number = 0; number < 8; number++) {
        int32_t bank = midi_launcher_bank(number);
        if (bank < 0)
            return;
        for (int32_t item = 0; item < 64; item++)
            if (visit(number, item, midi_launcher.items[bank][item]))
                return;
    }
}

void midi_launcher_fire_key(uint8_t key)
{
    midi_launcher_walk([key](int32_t number, int32_t item, const midi_launcher_item &it) {
        if (!it.enable[0] || it.key != key)
            return false;
        midi_launcher_fire(number, item);
        return true;
    });
}

// "preset": the first used item whose text contains the word becomes the
// pending payload, due now.
void records_launcher_find(const char *word)
{
    if (!word || !word[0])
        return;
    midi_launcher_walk([word](int32_t, int32_t, const midi_launcher_item &it) {
        if (!it.enable[0] || it.text.find(word) == std::string::npos)
            return false;
        launcher_pending.payload = it.payload;
        launcher_pending.set = 1;
        launcher_pending.due = engine_time;
        return true;
    });
}

void midi_dispatch_note_events()
{
    if (midi_note_queue.pending.load(std::memory_order_acquire)) {
        int32_t n = midi_note_queue.count.load(std::memory_order_acquire);
        if (n > midi_note_queue_size)
            n = midi_note_queue_size;
        input_event &ev = input_current;
        for (int32_t i = 0; i < n; i++) {
            ev.midi_note = (uint8_t)midi_note_queue.first[i];
            ev.midi_velocity = (uint8_t)midi_note_queue.third[i];
            ev.midi_value = (uint8_t)midi_note_queue.second[i];
            ev.type = input_midi_note;
            midi_launcher_fire_key((uint8_t)midi_note_queue.first[i]);
            if (midi_conductor.send_channel)
                for (int32_t channel = 0; channel < 4; channel++)
                    midi_conductor.send_channel(channel, false);
        }
        midi_note_queue.pending.store(0, std::memory_order_release);
    }
    midi_note_queue.count.store(0, std::memory_order_release);
}
