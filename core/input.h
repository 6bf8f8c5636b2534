// Keyboard and mouse input as the main loop calls it.
#pragma once

#include <cstdint>

// The engine's current input record; every handler call gets its own copy.
struct input_event {
    int32_t type;           // -1 none, 1 key up, 2 key down, 3 mouse, 4 MIDI controller, 5 MIDI note
    uint8_t key;
    int32_t mouse_x, mouse_y;
    int32_t target_x[8], target_y[8];
    uint8_t ctrl, lctrl;        // either Ctrl key, the left one: held
    // The MIDI part. Controller numbers index the two tables; each mixer
    // channel n has a bank of eight relative encoders at 8n..8n + 7.
    uint8_t midi_controller, midi_value;    // the last controller message
    uint8_t midi_note, midi_velocity;       // the last note (velocity 0: released)
    uint8_t controller_value[256];
    uint8_t controller_changed[256];        // a message arrived this frame
    int8_t encoder_step[32];
    uint8_t encoder_changed[32];
};
extern input_event input_current;

// Keyboard focus: 0..3 a channel, 4 channels 0 and 1, 5..7 faders 1..3,
// 8 the tool slot.
extern int32_t input_selection;

// Clears the record and puts every pointer at (x, y).
void input_event_reset(int32_t x, int32_t y);
// Step 3 of a turn.
void input_keys();
void input_mouse();
// The tap tempo starts over.
void input_tap_tempo_reset();
