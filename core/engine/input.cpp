// The key handler: the key queue, modifiers, characters and the routing of
// each key to the GUI, the sources, the triggers and the quit logic.
//
// State: input_current, input_selection, mouse_state and the held-modifier
// bytes belong to the thread that runs the turn; the key queue is guarded
// by key_queue_lock, so a key pushed while the handler runs is kept for the
// next turn.
#include "core/engine/input.h"
#include "core/key_hook.h"

#include "core/config.h"
#include "core/core_state.h"
#include "core/engine_clock.h"
#include "core/engine/engine_loop.h"
#include "core/engine_settings.h"
#include "core/engine/engine_thread.h"
#include "core/engine/setup_screen.h"
#include "core/engine/source_registry.h"
#include "mixer/mixer.h"
#include "gui/gui.h"
#include "gui/gui_item.h"
#include "gui/pages/gui_pages.h"
#include "mixer/mixer.h"
#include "posteffects/posteffects.h"
#include "show/records.h"
#include "show/records_commands.h"
#include "sources/generative/generative_sources.h"

#include <cstdio>
#include <cstring>
#include <mutex>

// Turns queued key presses and releases into the current input record and routes them to the part
// that should react. input_keys empties the queue, applies the entries in order to input_current
// and picks a path by emulator capture, engine state, setup screen, interactive setting, Caps Lock
// and GUI keyboard grab. Sources and posteffects receive copies of the record, filled for their
// own target. The record persists between calls, so a modifier held down in one turn still counts
// in the next.
mouse_state_record mouse_state;

static std::mutex key_queue_lock;
static key_queue_entry key_queue[key_queue_max];
static int key_queue_used;

bool key_queue_push(const key_queue_entry &entry)
{
    std::lock_guard<std::mutex> hold(key_queue_lock);
    if (key_queue_used >= key_queue_max)
        return false;
    // A full queue refuses the new key and keeps the older ones, so the order of what is already
    // queued never changes.
    key_queue[key_queue_used++] = entry;
    return true;
}

int key_queue_take(key_queue_entry (&out)[key_queue_max])
{
    std::lock_guard<std::mutex> hold(key_queue_lock);
    int n = key_queue_used;
    // Entries of out from n onward are left untouched; callers must go by the returned count.
    memcpy(out, key_queue, sizeof(key_queue_entry) * (size_t)n);
    key_queue_used = 0;
    return n;
}

int key_queue_count()
{
    std::lock_guard<std::mutex> hold(key_queue_lock);
    return key_queue_used;
}

// Characters by scan code where the key code is not the character.
static const struct key_layout_row {
    uint8_t scan;
    char plain, shifted;
} key_layout[] = {
    {0x29, '`', '~'}, {0x02, '1', '!'}, {0x03, '2', '@'}, {0x04, '3', '#'}, {0x05, '4', '$'},
    {0x06, '5', '%'}, {0x07, '6', '^'}, {0x08, '7', '&'}, {0x09, '8', '*'}, {0x0a, '9', '('},
    {0x0b, '0', ')'}, {0x0c, '-', '_'}, {0x0d, '=', '+'}, {0x1a, '[', '{'}, {0x1b, ']', '}'},
    {0x2b, '\\', '|'}, {0x27, ';', ':'}, {0x28, '\'', '"'}, {0x33, ',', '<'}, {0x34, '.', '>'},
    {0x35, '/', '?'}, {0, 0, 0},
};

// Caps Lock is not consulted: 'A' (0x41) gives 0x61, 'a', unless Shift is held. Other keys go by
// scan code, so scan 0x03 gives '2', or '@' with Shift. The table ends at the row whose plain
// character is 0, and a key without a row keeps its key code.
uint8_t input_key_char(const input_event &ev)
{
    if (ev.key >= 'A' && ev.key <= 'Z')
        return ev.shift ? ev.key : (uint8_t)(ev.key + 0x20);
    if (ev.key >= 0x61 && ev.key <= 0x7a)
        return ev.key;
    for (const key_layout_row *row = key_layout; row->plain; row++)
        if (row->scan == ev.scan)
            return (uint8_t)(ev.shift ? row->shifted : row->plain);
    return ev.key;
}

static bool is_vk(uint8_t key, uint8_t generic, uint8_t left, uint8_t right)
{
    return key == generic || key == left || key == right;
}

// One key of a left/right pair (Ctrl or Alt): a press adds its side's bits;
// a release leaves only the shared bit, and only while the other side is
// still held.
static void apply_pair(input_event &ev, bool down, uint8_t &any, uint8_t &side, uint8_t other, uint8_t side_bits,
                       uint8_t held_bit)
{
    any = side = down;
    if (down)
        ev.mods |= side_bits;
    else
        ev.mods = other ? held_bit : 0;
}

void input_apply_key(input_event &ev, const key_queue_entry &entry)
{
    bool down = entry.pressed != 0;
    // The side of a Ctrl or Alt key comes from the extended flag, not from the key code. A
    // rewritten entry that should count as a right-hand key therefore has to set bit 0.
    bool right = (entry.flags & 1) != 0;
    ev.key = entry.vk;
    ev.scan = entry.scan;
    ev.type = down ? input_key_down : input_key_up;
    if (entry.vk == vk_capital && down) {
        ev.caps = !ev.caps;
        caps_lock_mode = !caps_lock_mode;
    }
    if (is_vk(entry.vk, vk_control, vk_lcontrol, vk_rcontrol)) {
        apply_pair(ev, down, ev.ctrl, right ? ev.rctrl : ev.lctrl, right ? ev.lctrl : ev.rctrl,
                   right ? mod_ctrl | mod_rctrl : mod_ctrl | mod_lctrl, mod_ctrl);
    } else if (is_vk(entry.vk, vk_menu, vk_lmenu, vk_rmenu)) {
        apply_pair(ev, down, ev.alt, right ? ev.ralt : ev.lalt, right ? ev.lalt : ev.ralt,
                   right ? mod_alt | mod_ralt : mod_alt | mod_lalt, mod_alt);
    } else if (is_vk(entry.vk, vk_shift, vk_lshift, vk_rshift)) {
        ev.shift = down;
        ev.mods = down ? ev.mods | mod_shift : 0;
    } else if (entry.vk == vk_lwin || entry.vk == vk_rwin) {
        ev.win = down;
        ev.mods = down ? ev.mods | mod_win : 0;
    } else if (entry.vk == vk_return) {
        ev.enter = down;
    }
    // Done last, because the character depends on the key, scan code and Shift state set above.
    ev.ch = input_key_char(ev);
}

void input_event_reset(int32_t x, int32_t y)
{
    input_current = {};
    input_current.x = x;
    input_current.y = y;
    for (int t = 0; t < input_target_count; t++) {
        input_current.target_x[t] = x;
        input_current.target_y[t] = y;
    }
}

// Enter and Caps Lock are not part of this; their state stays as it was.
void input_clear_held_modifiers()
{
    input_event &ev = input_current;
    ev.ctrl = ev.lctrl = ev.rctrl = 0;
    ev.alt = ev.lalt = ev.ralt = 0;
    ev.shift = ev.win = 0;
    ev.mods = 0;
}

static const char *const selection_words[5] = {"down", "up", "right", "master", "downup"};

// Builds "selection,modifiers-key". Selection 0 with left Ctrl and A gives "down,lctrl-A"; a
// selection outside 0..4 leaves the part before the comma empty.
void input_key_event_text(const input_event &ev, int32_t selection, char *text, int size)
{
    char key[8] = {(char)ev.key, 0};
    const char *key_text = ev.key == vk_return ? "enter" : ev.key == vk_space ? "space" : key;
    char mods[40];
    input_modifier_words(ev, mods, sizeof mods);
    snprintf(text, (size_t)size, "%s,%s%s", selection >= 0 && selection < 5 ? selection_words[selection] : "", mods,
             key_text);
}

void input_modifier_words(const input_event &ev, char *text, int size)
{
    snprintf(text, (size_t)size, "%s%s%s%s%s%s", ev.lctrl ? "lctrl" : "", ev.rctrl ? "rctrl" : "",
             ev.lalt ? "lalt" : "", ev.ralt ? "ralt" : "", ev.shift ? "shift" : "",
             ev.ctrl || ev.alt || ev.shift ? "-" : "");
}

// A message record for a channel with `copy` filled for its input target.
static source_ctx channel_ctx(int32_t channel, input_event &copy, void *params)
{
    copy = input_current;
    records_fill_input_event(copy, channel + 3);
    source_ctx ctx;
    ctx.input = &copy;
    ctx.slot = (uint8_t)channel;
    ctx.params = params;
    return ctx;
}

void input_send_channel(uint8_t code, int32_t channel, bool with_posteffects, int32_t file_index)
{
    if (channel < 0 || channel > 4)
        return;
    input_event copy;
    source_ctx ctx = channel_ctx(channel, copy, mixer_channels[channel].params);
    ctx.file_index = file_index;
    source_send_channel(channel, code, ctx);
    // The posteffects take a fresh copy of input_current, so what the source changed in its own
    // copy does not reach them. Channel 4 has no posteffect set and is turned away by the callee.
    if (with_posteffects)
        input_send_posteffects(code, channel);
}

void input_send_posteffects(uint8_t code, int32_t channel)
{
    if (channel < 0 || channel > 3)
        return;
    input_event copy;
    source_ctx ctx = channel_ctx(channel, copy, posteffect_sets[channel]);
    posteffects_handler(code, &ctx);
    mixer_channels[channel].pe_status = ctx.result;
}

void input_to_target(int32_t target)
{
    // Targets 3..7 are channels 0..4. Target 6 is channel 3, the last with posteffects; target 7
    // is channel 4 and goes without.
    if (target >= 3 && target <= 7)
        input_send_channel(msg_input, target - 3, target <= 6);
}

// Indexed by GUI page: page 1 gives target 3, which is channel 0. Pages above 8 fall back to
// target 1.
static int32_t page_target()
{
    static const int32_t page_targets[9] = {0, 3, 4, 5, 6, 1, 2, -1, 7};
    return engine_settings.gui_page <= 8 ? page_targets[engine_settings.gui_page] : 1;
}

// Carries keys as well as the mouse, since interactive_key calls it too. Selection 4 feeds
// channels 0 and 1 together and selection 8 feeds channel 4; for the faders, 5 to 7, just the
// shared record is refilled.
void input_mouse_to_sources()
{
    records_fill_input_event(input_current, page_target());
    if (input_selection >= 0 && input_selection <= 3) {
        input_send_channel(msg_input, input_selection, true);
    } else if (input_selection == 4) {
        input_send_channel(msg_input, 0, true);
        input_send_channel(msg_input, 1, true);
    } else if (input_selection == 8) {
        input_send_channel(msg_input, 4, false);
    }
}

static bool recordable_key(const input_event &ev)
{
    uint8_t k = ev.key;
    // Scan 0x34 is the '.' key of the layout table; it is matched by scan code because its key
    // code is not the character.
    return (k >= 'A' && k <= 'Z') || (k >= '0' && k <= '9') || k == vk_back || k == vk_space || k == vk_return ||
           k == '+' || k == '-' || ev.scan == 0x34;
}

static void interactive_key(input_event &ev)
{
    bool down = ev.type == input_key_down;
    // Rewritten before the recordable test, which knows these two keys as '-' and '+'. ev is the
    // shared record, so the sources see the rewritten code as well.
    if (ev.scan == 0x0c)
        ev.key = '-';
    else if (ev.scan == 0x0d)
        ev.key = '+';
    bool recordable = recordable_key(ev);
    if (recordable && input_selection >= 0 && input_selection <= 4) {
        char text[128];
        input_key_event_text(ev, input_selection, text, sizeof text);
        // Recorded with 1 as last argument, as the key is delivered directly by the next call.
        // Selection 8 delivers its keys without recording them.
        records_add_event(engine_time, down ? "key_down" : "key_up", text, 1);
        input_mouse_to_sources();
    } else if (recordable && input_selection == 8) {
        input_mouse_to_sources();
    } else if (down) {
        input_hot_keys();
    }
    // Tempo keys are tried on every press, whichever branch above took it.
    if (down)
        input_tempo_keys();
}

static void gui_key(const input_event &ev, bool &given)
{
    if (!engine_settings.gui_visible || given)
        return;
    // gui_event holds a single key, so one key per turn is passed on. The flag lives in
    // input_keys, and a release uses up the turn too, although it updates just the modifiers.
    given = true;
    gui_event.ctrl = ev.ctrl;
    gui_event.alt = ev.alt;
    gui_event.shift = ev.shift;
    if (ev.type == input_key_down) {
        gui_event.type = gui_event_key;
        gui_event.key = ev.key;
        gui_event.scan = ev.scan;
        gui_route_mouse();
    }
}

static void start_quit()
{
    // Asking leads to the Y/N answer at the end of input_keys. With "fastquit", outside setup
    // mode, the question is skipped and "quit_js" decides whether the quit script runs first.
    if (!config_has("fastquit") || setup_mode)
        engine_state_request(engine_quit_asked);
    else
        engine_state_request(config_has("quit_js") ? engine_quit_script : engine_quitting);
}

static void plain_key(input_event &ev)
{
    // Key triggers fire on presses; the other kinds have their own moments.
    if (ev.type == input_key_down)
        records_triggers_fire_keys();
    source_input_overcontrol(&ev);
    // Saved before the type is cleared, so the Escape test below still knows that this was a
    // press.
    bool down = ev.type == input_key_down;
    ev.type = input_none;
    if (down && ev.key == vk_escape && !gui_keyboard_grab && !gui_hidden)
        start_quit();
}

// The emulator's keyboard: cursor, keypad and modifier keys go as scan
// codes, the others as characters (control codes with Ctrl).
static void emulator_key(const input_event &ev)
{
    if (ev.alt) {
        // With Alt held, the flag is all the emulator gets; the key itself is not passed on.
        msdos_keyboard.alt = 1;
        return;
    }
    bool scan_only = ev.scan == 0x1d || (ev.scan >= 0x36 && ev.scan != 0x39 && ev.scan != 0x4a && ev.scan != 0x4e);
    if (scan_only) {
        msdos_key_give(ev.ctrl ? 0xc0 : 0, ev.ctrl ? 0 : (uint8_t)ev.scan);
        return;
    }
    uint8_t ch = ev.ch;
    // Control codes: 'c' is 0x63 and becomes 3, '[' is 0x5b and becomes 0x1b. With Shift the
    // letter is upper case and 0x40 gives the same code, 'C' 0x43 becoming 3.
    if (ev.ctrl)
        ch = (uint8_t)(ev.ch >= 'a' && ev.ch <= 'z' ? ev.ch - 0x60 : ev.ch - 0x40);
    msdos_key_give(ch, (uint8_t)ev.scan);
}

static bool is_shift_key(uint8_t vk)
{
    return vk == vk_shift || vk == vk_lshift || vk == vk_rshift;
}

void input_keys()
{
    key_queue_entry keys[key_queue_max];
    int n = key_queue_take(keys);
    input_event &ev = input_current;
    bool gui_given = false;
    for (int i = 0; i < n; i++) {
        key_queue_entry entry = keys[i];
        // The remap runs before input_apply_key so that the modifier state follows the new
        // meaning: right Win acts as right Alt and the extended Enter as right Ctrl, both marked
        // extended to count as right-hand keys.
        if (engine_settings.mac_keyb) {
            if (entry.vk == vk_rwin)
                entry = {entry.pressed, 0, 1, vk_rmenu};
            else if (entry.vk == vk_return && (entry.flags & 1))
                entry = {entry.pressed, entry.scan, 1, vk_rcontrol};
        }
        input_apply_key(ev, entry);
        bool down = ev.type == input_key_down;
        if (msdos_keyboard.capture) {
            // Shift presses and all releases update the record without ending the loop, so a Shift
            // and the character after it can arrive in the same turn.
            if (down && !is_shift_key(ev.key)) {
                emulator_key(ev);
                break;  // the rest of this turn's keys are dropped
            }
        } else if (engine_state == engine_running) {
            // input_apply_key has already toggled caps_lock_mode, so the Caps Lock press itself
            // takes the path it has just switched to.
            bool interactive = engine_settings.interactive && !caps_lock_mode;
            // A typed character reaches whoever holds the key hook (a code
            // editor) before the key takes its usual way, unless a GUI text
            // entry has the keyboard.
            if (key_hook && !setup_screen_running && !gui_keyboard_grab && input_key_is_character(ev))
                key_hook(ev.ch, ev.scan, key_hook_context);
            if (setup_screen_running) {
                // The setup screen's keys (Enter, Space, Alt+F-keys, the
                // questions) are its panel's: the GUI gets them first, and
                // the plain path keeps Esc as the quit key.
                gui_key(ev, gui_given);
                // Must follow gui_key: it sets the type to input_none, after which gui_key would
                // no longer see a press.
                plain_key(ev);
            } else if (interactive && !gui_keyboard_grab)
                interactive_key(ev);
            else if (interactive)
                gui_key(ev, gui_given);
            else
                plain_key(ev);
        }
        // In a state other than running, Y and N are the keys answered here, N taking the engine
        // back to running.
        if (engine_state != engine_running && down) {
            if (ev.key == 'Y')
                engine_state_request(engine_quitting);
            else if (ev.key == 'N')
                engine_state_request(engine_running);
        }
    }
}
