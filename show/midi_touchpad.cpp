// The touch pad's state: the MIDI handling writes it, the posteffects'
// generator rule reads it (see show/midi.h for the thread rule).
#include "show/midi.h"

midi_touchpad_state midi_touchpad;
