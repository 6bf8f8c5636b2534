// The frame tick.
//
// State: frame_prev_time, frame_rate, the request flags and
// channel_op_queue; engine thread only (snap_request is an atomic, see the
// header).
#include "core/engine/frame_tick.h"

#include "core/core_state.h"
#include "core/engine_clock.h"
#include "core/engine/engine_loop.h"
#include "core/engine_settings.h"
#include "core/engine/engine_thread.h"
#include "core/engine/source_registry.h"
#include "mixer/mixer.h"
#include "core/engine/input.h"
#include "core/log.h"
#include "gui/gui.h"
#include "gui/pages/gui_pages.h"
#include "gui/pages/tools.h"
#include "mixer/mixer.h"
#include "platform/plat_system.h"
#include "posteffects/posteffects.h"
#include "show/audio.h"
#include "show/midi.h"
#include "show/records.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

channel_op_queue_record channel_op_queue;
uint8_t hot_key_request;
uint8_t clipboard_restore_request;
uint8_t bpm_auto;

// The audio step feeds the tempo detector while key D has tempo
// detection on.
static void audio_frame_with_detection()
{
    audio_frame_detect(bpm_auto);
}

// The entries are matched to the table's members by position, so a new call must take the same
// place in both. The tick calls through the copy below, which can be changed while this one keeps
// the defaults.
const frame_tick_call_table frame_tick_default_calls = {
    engine_call_quit_script, audio_frame_with_detection, midi_launchpad_input, midi_dispatch_note_events,
    midi_dispatch_controller, records_add_event, records_trigger_fire, records_trigger_commands,
    records_expand_macros, records_execute, mixer_do, mixer_copy_channel, mixer_swap_channels,
};
frame_tick_call_table frame_tick_calls = frame_tick_default_calls;

static void tick_frame_rate()
{
    int32_t old = frame_prev_time;
    frame_prev_time = engine_time;
    // Two ticks at the same engine time count as 1 ms apart, which keeps the divisor from being 0
    // and gives a rate of 1000. Ticks 20 ms apart give 1000 / 20 = 50.
    if (old == engine_time)
        old -= 1;
    frame_rate = 1000.0f / (float)(engine_time - old);
}

static void tick_audio()
{
    if (audio_capture_open_flag)
        frame_tick_calls.audio_frame();
    if (bpm_auto) {
        double e = audio_tempo_estimate;
        // The cast cuts towards zero, so a half is added first, with the estimate's sign: 127.6
        // becomes 128.1 and then 128.
        engine_settings.bpm = (int32_t)(e < 0 ? e - 0.5 : e + 0.5);
    }
}

static void tick_midi_ring()
{
    const input_event &ev = input_current;
    // The read index names the last entry taken, so it advances before the entry is read: with
    // read at 4 and write at 6, entries 5 and 6 are handled. The modulo carries it from the last
    // entry to 0.
    while (midi_ring.read != midi_ring.write) {
        midi_ring.read = (midi_ring.read + 1) % midi_ring_size;
        uint8_t controller = midi_ring.controller[midi_ring.read];
        uint8_t value = midi_ring.value[midi_ring.read];
        char name[32];
        // The number itself is the name unless the table has a row for the controller; a row with
        // a null name ends the table.
        snprintf(name, sizeof name, "%d", controller);
        for (const midi_name *row = midi_names; row->name; row++)
            if (row->controller == controller) {
                snprintf(name, sizeof name, "%s", row->name);
                break;
            }
        char mods[40], text[128];
        input_modifier_words(ev, mods, sizeof mods);
        snprintf(text, sizeof text, "%s,%s%d", name, mods, value);
        frame_tick_calls.add_event(engine_time, "midi", text, 1);
        frame_tick_calls.dispatch_controller(controller, value);
    }
}

static void run_due_event(record_event *e)
{
    // An event that trigger_commands accepts is finished; otherwise its macros must be expanded
    // before it is executed.
    if (!frame_tick_calls.trigger_commands(e)) {
        frame_tick_calls.expand_macros(e);
        frame_tick_calls.execute(e);
    }
}

static void tick_due_events()
{
    // A trigger of type 0 is tried in every tick until its call reports success; the stored result
    // then keeps it from being tried again.
    for (records_trigger *t = records_triggers; t; t = t->next)
        if (t->type == 0 && !t->fired)
            t->fired = frame_tick_calls.trigger_fire(t);

    // A launcher payload that is due (a dropped preset) goes into the list
    // first, so its lines due now run in this walk.
    launcher_pending_run(engine_time);
    records_run_due(engine_time, run_due_event);
}

static void rotate_channels(const channel_op_slot &slot)
{
    int n = slot.four_channels ? 4 : 3;
    // The messages go out before the rows and sets move, so ch is the channel's old place. A row
    // without a source gets none.
    for (int ch = 0; ch < n; ch++)
        if (mixer_channels[ch].source >= 0)
            input_send_channel(msg_rotate, ch, false);
    mixer_rotate_rows(n);
    if (!slot.with_posteffects)
        return;
    for (int ch = 0; ch < n; ch++)
        input_send_posteffects(msg_rotate, ch);
    // Only pointers move: with n = 3, set 0 goes to channel 1, set 1 to channel 2 and set 2 to
    // channel 0. The last pointer is saved first, and the loop runs downwards so that each one is
    // copied before it is overwritten.
    uint8_t *last_set = posteffect_sets[n - 1];
    for (int ch = n - 1; ch > 0; ch--)
        posteffect_sets[ch] = posteffect_sets[ch - 1];
    posteffect_sets[0] = last_set;
}

static void tick_channel_op()
{
    // The lowest bit of the served count picks one of two slots, even for 0 and odd for 1, and a
    // tick serves just that one.
    channel_op_slot &slot = channel_op_queue.slots[channel_op_queue.served & 1];
    switch (slot.op) {
    case channel_op_copy:
        frame_tick_calls.copy_channel(slot.from, slot.to, slot.with_posteffects);
        break;
    case channel_op_swap:
        frame_tick_calls.swap_channels(slot.from, slot.to, slot.with_posteffects);
        break;
    case channel_op_rotate:
        rotate_channels(slot);
        break;
    default:
        break;
    }
    // Without this, a later visit to the slot would carry out the same operation again.
    slot.op = channel_op_none;
}

static const clipboard_store_record *clipboard_store(int32_t index)
{
    return index >= 0 && index < clipboard_store_count ? &clipboard_stores[index] : nullptr;
}

// The clipboard tool's paste. Store indices and never-filled stores are
// checked: a bad index restores nothing.
static void tick_clipboard_restore()
{
    if (!clipboard_restore_request)
        return;
    // A store that was never filled is a null pointer and is skipped. A filled one must hold at
    // least sizeof mixer_state bytes, as the whole record is copied.
    if (clipboard_block.mixer_state && clipboard_mixer_state)
        memcpy(&mixer_state, clipboard_mixer_state, sizeof mixer_state);
    for (int ch = 0; ch < 4; ch++) {
        const clipboard_channel_pick &pick = clipboard_block.channels[ch];
        mixer_channel &row = mixer_channels[ch];
        const clipboard_store_record *store = clipboard_store(pick.channel_store);
        if (pick.channel && store) {
            // The source that loses the channel lets go of it first (a
            // capture or clip source would keep its device or file).
            if (row.source != -1 && row.source != store->source)
                mixer_channel_deactivate(ch);
            row.source = store->source;
            // A store whose source is -1 empties the channel: the row becomes inactive, its
            // parameters stay untouched and no restore message is sent.
            row.active = row.source != -1;
            if (row.source != -1) {
                // The copy is limited by both the source's default size and the row's buffer: 300
                // against 256 copies 256 bytes. The store's block must hold that many too. The
                // message below follows even when nothing was copied.
                int32_t n = std::min(source_registry[row.source].default_size, row.params_size);
                if (store->params && row.params && n > 0)
                    memcpy(row.params, store->params, (size_t)n);
                input_send_channel(msg_restore, ch, false);
            }
        }
        store = clipboard_store(pick.posteffect_store);
        // posteffects_startup allows a channel's set to fail its allocation, so the target is
        // tested as well as the store.
        if (pick.posteffects && store && store->posteffects && posteffect_sets[ch]) {
            memcpy(posteffect_sets[ch], store->posteffects, posteffect_set_size);
            input_send_posteffects(msg_restore, ch);
        }
    }
    // Cleared even if no pick could be restored, so a request is tried only once.
    clipboard_restore_request = 0;
}

static void tick_print_screen()
{
    if (!snap_request)
        return;
    const input_event &ev = input_current;
    engine_settings_record &s = engine_settings;
    // The order of the branches counts: left Ctrl with left Alt must be tested before left Ctrl
    // alone, which would match it too.
    if (!ev.ctrl && !ev.alt) {
        snap_request = 0;
        screenshot_request = 1;
        if (s.gui_visible)
            gui_snap_indicator = 1;
    } else if (ev.lctrl && ev.lalt) {
        store_request = 1;
        if (s.gui_visible)
            gui_store_indicator = 1;
        snap_request = 0;
    } else if (ev.lctrl && !s.saveavi) {
        snap_request = 0;
        s.saveavi = 1;
        saveavi_frame_count = 0;
    } else if (ev.rctrl && !s.saveavi) {
        snap_request = 0;
        s.fps25 = !s.fps25;
        // The flag has just been flipped, so this is the way out of the fixed rate. The previous
        // frame is placed one video frame back, 1000 / 25 = 40 ms at 25 fps; a rate of 0 or less
        // counts as 1 to avoid dividing by zero.
        if (!s.fps25) {
            frame_prev_time = engine_time - 1000 / (s.fps_video > 0 ? s.fps_video : 1);
            engine_time_base = engine_time;
            clock_start_stamp = clock_stamp_unset;
        } else {
            engine_time_exact = engine_time;
            frame_rate = (float)s.fps_video;
        }
    }
}

static void tick_input_reset()
{
    // Clears what belongs to a single tick; the modifier fields are left alone, so a held Ctrl or
    // Alt still counts in the next one.
    input_event &ev = input_current;
    ev.type = input_none;
    ev.ch = 0;
    ev.key = 0;
    ev.wheel = 0;
    memset(ev.controller_changed, 0, sizeof ev.controller_changed);
    memset(ev.encoder_step, 0, sizeof ev.encoder_step);
    memset(ev.encoder_changed, 0, sizeof ev.encoder_changed);
}

static void tick_record_loop()
{
    if (!records_loop.on || engine_time < records_loop.end)
        return;
    engine_time_base = records_loop.start;
    records_rearm_from(records_loop.start);
    clock_start_stamp = plat_ticks_ms();
    // The previous frame's time jumps with the clock, or the next frame would seem to have
    // negative length. In a loop from 2,000 to 10,000, a tick at 10,012 moves it by -8,012, from
    // 10,012 to 2,000.
    frame_prev_time += records_loop.start - engine_time;
}

void engine_frame_tick()
{
    if (engine_state == engine_quit_script) {
        frame_tick_calls.quit_script();
        // A quit the script asked for itself stands.
        engine_state_request(engine_running, engine_quit_script);
    }
    tick_frame_rate();
    tick_audio();
    if (midi_launchpad_message.pending) {
        midi_launchpad_message.pending = 0;
        frame_tick_calls.launchpad_input(midi_launchpad_message.status, midi_launchpad_message.data1,
                                         midi_launchpad_message.data2);
    }
    frame_tick_calls.note_events();
    tick_midi_ring();
    mixer_params_record(engine_time, frame_tick_calls.add_event);
    tick_due_events();
    frame_tick_calls.mix(frame_delta);
    // Channel operations and pastes follow the mix, so their result is first mixed in the next
    // tick.
    tick_channel_op();
    tick_clipboard_restore();
    tick_print_screen();
    tick_input_reset();
    // The jump back comes after tick_due_events, so events due by the loop's end have had their
    // turn before they are rearmed.
    tick_record_loop();
    screenshot_request = 0;
    store_request = 0;
    store_request_target.clear();
    hot_key_request = 0;
}
