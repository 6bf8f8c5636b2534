// The MIDI mapper's own helpers, shared by its files: row readers and the
// touch pad's modes. Engine thread only.
#pragma once

#include <cstdint>

// The row of that exact name, null when none.
struct midi_name;
const midi_name *midi_row(const char *name);
// True when the row is mapped and its controller changed in this message.
bool midi_changed(const char *name);
// The value (0..127) of the row's controller.
uint8_t midi_value_of(const char *name);
// A pending touch-pad button (1..12) applied to the mode.
void midi_apply_touchpad_mode(uint8_t button);
// One axis of the touch pad per its mode; true when the axis changed.
bool midi_touchpad_axis(bool x_axis);
