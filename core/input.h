// Keyboard and mouse input: the key queue, the current input record, the
// operator's keyboard focus, hot keys, tap tempo and the mouse on the input
// targets.
//
// Threads: everything here belongs to the thread that pumps the events and
// runs the turn (the engine thread; the main thread in the setup screen).
// The key queue alone is guarded by its own lock, so a producer on another
// thread never loses a key.
#pragma once

#include <cstdint>

inline constexpr int input_target_count = 8;

enum input_event_type : int32_t {
    input_none = -1,
    input_key_up = 1,
    input_key_down = 2,
    input_mouse_event = 3,
    input_midi_controller = 4,
    input_midi_note = 5,
};

enum input_mod_bits : uint8_t {
    mod_shift = 0x01,
    mod_ctrl = 0x02,
    mod_lctrl = 0x04,
    mod_rctrl = 0x08,
    mod_alt = 0x10,
    mod_lalt = 0x20,
    mod_ralt = 0x40,
    mod_win = 0x80,
};

struct input_event {
    int32_t type;
    uint8_t key;                // virtual-key code
    uint8_t ch;                 // character
    int32_t scan;
    uint8_t mods;
    uint8_t ctrl, lctrl, rctrl;
    uint8_t alt, lalt, ralt;
    uint8_t enter;
    uint8_t shift;
    uint8_t caps;
    uint8_t win;
    int32_t x, y;
    int32_t target_x[input_target_count];
    int32_t target_y[input_target_count];
    uint8_t button1, button2;
    int32_t target_button1[input_target_count];
    uint8_t target_button2[input_target_count];
    int32_t wheel;
    uint8_t wheel_button;
    int32_t target_wheel[input_target_count];
    uint8_t target_wheel_button[input_target_count];
    // The MIDI part, written by the show control's MIDI handling. Controller
    // numbers index the two tables; each mixer channel n has a bank of
    // eight relative encoders at 8n..8n + 7.
    uint8_t midi_controller, midi_value;    // the last controller message
    uint8_t midi_note, midi_velocity;       // the last note (velocity 0: released)
    uint8_t controller_value[256];
    // This frame's part, cleared every frame: a message arrived for the
    // controller or moved the encoder.
    uint8_t controller_changed[256];
    int8_t encoder_step[32];
    uint8_t encoder_changed[32];
};
extern input_event input_current;

// Virtual-key codes the handler tests.
enum input_vk : uint8_t {
    vk_back = 0x08, vk_tab = 0x09, vk_return = 0x0D, vk_shift = 0x10, vk_control = 0x11,
    vk_menu = 0x12, vk_pause = 0x13, vk_capital = 0x14, vk_escape = 0x1B, vk_space = 0x20,
    vk_end = 0x23, vk_home = 0x24, vk_left = 0x25, vk_up = 0x26, vk_right = 0x27, vk_down = 0x28,
    vk_snapshot = 0x2C, vk_insert = 0x2D, vk_delete = 0x2E, vk_lwin = 0x5B, vk_rwin = 0x5C,
    vk_f1 = 0x70, vk_f10 = 0x79, vk_f12 = 0x7B,
    vk_lshift = 0xA0, vk_rshift = 0xA1, vk_lcontrol = 0xA2, vk_rcontrol = 0xA3,
    vk_lmenu = 0xA4, vk_rmenu = 0xA5,
};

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

// Keyboard focus: 0..3 a channel, 4 channels 0 and 1, 5..7 faders 1..3,
// 8 the tool slot.
extern int32_t input_selection;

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
