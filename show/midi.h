// MIDI mapping and the launch pad, as the engine core calls them.
#pragma once

#include <cstdint>
#include <string>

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
// The touch-pad mode is on, and the mixer channel it drives (-1 none); the
// sources read them while they take input (engine thread).
extern uint8_t midi_touchpad_active;
extern int32_t midi_touchpad_channel;
// The touch pad as the MIDI handling leaves it: on, the render slot it
// steers and its position (0..127 each way). The posteffects' generator
// selectors 75, 76 and 77 read it. Written by the engine thread between
// render turns; read by every render thread.
struct midi_touchpad_state {
    uint8_t active;
    int32_t slot;
    uint8_t x, y;
};
extern midi_touchpad_state midi_touchpad;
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

// Makes the first launcher item whose text contains the word the pending
// launcher item.
void records_launcher_find(const char *word);

// The launcher's pending payload: record lines (a fired item's preset, or a
// ".crs" file dropped on an engine window) and the show time they are due.
// The frame tick runs the payload once that time has come and clears it.
// Threads: engine thread only (it also pumps the windows' events).
struct launcher_pending_record {
    std::string payload;
    uint8_t set;
    int32_t due;
};
extern launcher_pending_record launcher_pending;
// A dropped preset's text becomes the payload; the due time stays.
void launcher_pending_drop(std::string text);
// Runs a payload that is due at `now` as a preset inserted at `now`.
void launcher_pending_run(int32_t now);
// MIDI devices as the setup screen lists them: the devices found, then the
// list's extra entries. Threads: the thread that owns the screen (the main
// thread in the setup screen); the show control refills them on a scan.
inline constexpr int midi_device_name_max = 32;
struct midi_device_caps {
    char name[midi_device_name_max];
};
struct midi_device_list {
    int32_t count;                      // devices found
    const midi_device_caps *devices;    // count records
    int32_t extra_count;
    const char *const *extra;           // names listed after the devices
};
extern uint8_t midi_device_present;     // an input device was found
extern midi_device_list midi_input_devices;
extern midi_device_list midi_output_devices;
// Looks for MIDI devices again; none is not an error.
void midi_devices_scan();
// The name of entry `index` of a list (a device, then an extra entry);
// "" beyond the list.
const char *midi_device_list_name(const midi_device_list &list, int32_t index);

// The MIDI monitor's list of received controller messages, newest kept.
inline constexpr int midi_monitor_max_lines = 74;
struct midi_monitor_line {
    uint8_t controller;
    uint8_t data;
    uint8_t dv;                         // one hexadecimal digit shown
    char translation[136];              // the mapped key, empty until filled
};
struct midi_monitor_list_record {
    uint8_t shown;
    int32_t counter;                    // grows with every message
    midi_monitor_line lines[midi_monitor_max_lines];
    uint8_t count;
};
extern midi_monitor_list_record midi_monitor_list;
