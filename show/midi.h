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
// The launcher's playlist as the mixer's auto-change walks it: eight banks
// of 64 items. A bank whose header byte is 0 starts the launcher's own bank
// numbering; an item plays in the list while both its enable bytes are set.
struct midi_launcher_item {
    uint8_t enable[2];
};
struct midi_launcher_record {
    uint8_t bank_header[8];
    midi_launcher_item items[8][64];
    uint8_t autochange;     // the playlist changes items by itself
    int32_t mode;           // 1 reverse, 2 forward then back, 3 random, else forward
    int32_t interval;       // milliseconds per item
    int32_t timer;          // milliseconds into the current period
    int32_t last_index;     // the last index fired
    int32_t pending_bank;   // the item fired last (bank in the launcher's numbering)
    int32_t pending_item;
};
extern midi_launcher_record midi_launcher;
// Makes item 0..63 of bank 0..7 (the launcher's numbering) the pending item.
void midi_launcher_fire(int32_t bank, int32_t item);
// The MIDI monitor's state cleared.
void midi_monitor_clear();
// The touch-pad mode and its use by the posteffect stages.
void midi_touchpad_set(bool on);
// Stops, resets and closes every open MIDI input.
void midi_inputs_close();

// Received controller messages: 1,024 entries; empty when the indices are
// equal; the reader advances the read index first, then reads at it.
inline constexpr int midi_ring_size = 1024;
struct midi_ring_record {
    uint8_t controller[midi_ring_size];
    uint8_t value[midi_ring_size];
    int32_t read;
    int32_t write;
};
extern midi_ring_record midi_ring;

// Controller names; rows up to the one whose name is null.
struct midi_name {
    const char *name;
    uint8_t controller;
};
extern const midi_name midi_names[];

// A launch-pad message waiting for the frame tick.
struct midi_launchpad_pending {
    uint8_t pending;
    int32_t status, data1, data2;
};
extern midi_launchpad_pending midi_launchpad_message;
extern uint8_t midi_monoscope;

void midi_dispatch_controller(uint8_t controller, uint8_t value);
void midi_dispatch_note_events();
void midi_launchpad_input(int32_t status, int32_t data1, int32_t data2);
