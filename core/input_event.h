// The input record every subsystem reads: keys, mouse per input target and
// the MIDI part, as the conductor's input routing fills it each turn.
//
// Threads: the thread that pumps the events and runs the turn (the engine
// thread; the main thread in the setup screen) writes input_current and
// input_selection; senders hand sources their own copies.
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
    uint8_t midi_channel;                   // the last note's MIDI channel (0..15)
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

// Keyboard focus: 0..3 a channel, 4 channels 0 and 1, 5..7 faders 1..3,
// 8 the tool slot.
extern int32_t input_selection;
