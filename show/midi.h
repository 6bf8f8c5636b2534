// MIDI mapping and the launch pad, as the engine core calls them.
#pragma once

#include <cstdint>

// The launch pad's tables: current page (0..7), each page's colour, each
// page's row colours and selected row.
extern int32_t launchpad_page;
extern uint8_t launchpad_page_colour[8];
extern uint8_t launchpad_row_colour[8][8];
extern int32_t launchpad_selected_row[8];

// One short message (status, first and second data byte) to the launch
// pad's output; nothing when no launch pad is open.
void midi_launchpad_short(uint8_t status, uint8_t data1, uint8_t data2);
// The 8 x 8 pad lights of the current page.
void midi_launchpad_lights_refresh();
void midi_launchpad_lights_off();

// Start-up: the mapping from the configuration, the launcher banks cleared.
void midi_mapper_init();
void midi_launcher_clear();
// The MIDI monitor's state cleared.
void midi_monitor_clear();
// The touch-pad mode and its use by the posteffect stages.
void midi_touchpad_set(bool on);
// Stops, resets and closes every open MIDI input.
void midi_inputs_close();
