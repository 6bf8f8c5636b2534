// Keyboard and mouse input: the key queue, the current input record, the
// operator's keyboard focus, hot keys, tap tempo and the mouse on the input
// targets.
//
// Threads: everything here belongs to the thread that pumps the events and
// runs the turn (the engine thread; the main thread in the setup screen).
// The key queue alone is guarded by its own lock, so a producer on another
// thread never loses a key.
#pragma once

#include "core/input_event.h"

#include <cstdint>

struct key_queue_entry {
    uint8_t pressed;            // 1 down, 0 up
    uint8_t scan;
    uint8_t flags;              // bit 0: extended key
    uint8_t vk;
};
inline constexpr int key_queue_max = 128;

// Appends a key; false (the key is dropped) when 128 are queued.
bool key_queue_push(const key_queue_entry &entry);
// Moves every queued key into `out` and empties the queue in one step.
int key_queue_take(key_queue_entry (&out)[key_queue_max]);
int key_queue_count();

struct mouse_state_record {
    int32_t x, y, wheel;
    int32_t left, right, middle;
};
extern mouse_state_record mouse_state;


// One key of the queue applied to the current record: modifiers, key code,
// scan code, type and character.
void input_apply_key(input_event &ev, const key_queue_entry &entry);
// The character of a key: letters by Shift, others by the layout table.
uint8_t input_key_char(const input_event &ev);
// The argument of a recorded "key_down"/"key_up" event for `selection`.
void input_key_event_text(const input_event &ev, int32_t selection, char *text, int size);
// The held modifiers as recorded events name them: "lctrl", "rctrl",
// "lalt", "ralt", "shift", then "-" when any is held.
void input_modifier_words(const input_event &ev, char *text, int size);
void input_clear_held_modifiers();
// Clears the record and puts every pointer at (x, y).
void input_event_reset(int32_t x, int32_t y);

void input_keys();
void input_mouse();
void input_hot_keys();
void input_tempo_keys();
// One tap of the tap tempo at `now` milliseconds of the loop's clock.
void bpm_tap(int32_t now);
// The tap tempo starts over (the beat clock's reset).
void input_tap_tempo_reset();
void input_to_target(int32_t target);
void input_mouse_to_sources();
void input_selector_pick();

// Sends `code` to the source of mixer row `channel` (0..4) with a copy of
// the current input filled for target channel + 3; honours the source's
// requests afterwards. The posteffect set of channels 0..3 too, with
// `with_posteffects`.
void input_send_channel(uint8_t code, int32_t channel, bool with_posteffects, int32_t file_index = 0);
// `code` to the posteffect set of channel 0..3 alone; its answer becomes the
// channel's posteffect status.
void input_send_posteffects(uint8_t code, int32_t channel);

// Where a mouse position on the operator layout lands.
struct input_mouse_hit {
    int32_t target;             // -1: no area
    int32_t x, y;               // position in frame pixels
};
// `x`, `y` in the 640 x 480 layout (the main area starts at
// gui_page_column x 160); `ralt`/`rctrl` choose a fader in quadrant mode.
input_mouse_hit input_mouse_area(int32_t x, int32_t y, bool loop_started, bool rctrl, bool ralt);
// The preview band of the layout: its height and top for the frame size.
void input_preview_band(int32_t &height, int32_t &top);

// The tap tempo state.
struct bpm_tap_state {
    int32_t last;               // time of the previous tap
    int32_t start;              // 0: no measurement running
    int32_t estimate;
};
extern bpm_tap_state bpm_taps;

// The operator's command entry (a fader selected, Enter held, option on).
struct input_entry_state {
    uint8_t option;             // right Ctrl + I
    uint8_t open;
    char text[64];
};
extern input_entry_state input_entry;
// The state browser's position among the preset files, -1 none.
extern int32_t input_browser_index;
