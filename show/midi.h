// MIDI mapping and the launch pad, as the engine core calls them.
#pragma once

#include "gfxlib/gfx_picture.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

class plat_midi_output;

// The launch pad's tables: current page (0..7), each page's colour, each
// page's lit and unlit colours by sub-page, and each page's sub-page (the
// selected right-hand row). Engine thread; the main thread reads them for a
// light refresh.
extern int32_t launchpad_page;
extern uint8_t launchpad_page_colour[8];
extern uint8_t launchpad_row_colour[8][8];
extern uint8_t launchpad_unlit_colour[8][8];
extern int32_t launchpad_selected_row[8];

// The launch pad's output: null while no launch pad is open (the program
// never opens one; tests put a recording output here). midi_launch_out_index
// is the configured output device, -1 none.
extern plat_midi_output *midi_launch_out;
extern int32_t midi_launch_out_index;

// The launch pad's store: 8 scenes of 64 pad slots. Scenes 0 and 1 hold
// source preset texts, scene 3 samples, scenes 4 to 6 record texts.
inline constexpr int launchpad_slot_count = 8 * 64;
struct launchpad_slot {
    uint8_t kind;               // 0 empty, 1 text, 2 sample
    std::string text;           // the text, or the sample's file name
    uint8_t playing;            // samples only
};
extern launchpad_slot launchpad_pads[launchpad_slot_count];
extern uint8_t launchpad_marks[launchpad_slot_count];
extern std::string launchpad_names[launchpad_slot_count];
// Remembered lit pad per page and sub-page pair (index page x 8 + pair),
// 255 none.
extern uint8_t launchpad_lit_column[64];
extern uint8_t launchpad_lit_row[64];
extern int32_t launchpad_samples_count;
extern int32_t launchpad_records_count;
// The number of loaded posteffect combos, the limit of the combo page.
extern int32_t launchpad_combo_count;

// Start-up: the lights, the launcher list "morphotrack\launcher\list.txt"
// and, with launchpad_load_states, the state folder's presets.
void midi_launchpad_init();
// Lights one pressed pad (column, row 0..7) on the current page.
void midi_launchpad_light(int32_t column, int32_t row);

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
// of 64 items. A bank whose header byte (its reserved flag) is 0 starts the
// launcher's own bank numbering; an item plays in the list while both its
// enable bytes (used, in the playlist) are set. The second byte is the mark
// the playlist page toggles.
struct midi_launcher_item {
    uint8_t enable[2];
    std::string text;           // shown and put on the clipboard when fired
    std::string payload;        // record lines, pending when fired
    uint8_t key;                // the MIDI note that fires it; 0 none
    picture thumbnail{};        // 32-bit 40 x 40, owned; released by the clear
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
    uint8_t timeline_mode;  // the playlist page also appends a fired item to the timeline
    std::string last_text;  // the text of the item fired last
};
extern midi_launcher_record midi_launcher;
// The playlist's scene fade: on, time (ms), type (row of the scene fades)
// and parameter. Engine thread.
struct midi_playlist_fade_record {
    uint8_t on;
    int32_t time;
    uint8_t type;
    int32_t param;
};
extern midi_playlist_fade_record playlist_scene_fade;
// Physical bank of bank number 0..7 in the launcher's numbering, -1 past
// the eighth bank or for a number out of range.
int32_t midi_launcher_bank(int32_t number);
// Fires item 0..63 of bank 0..7 (the launcher's numbering): its payload
// becomes pending, its text goes to the clipboard and is shown, and with the
// playlist's scene fade on an "fx_scene_fade" event is added. Out-of-range
// numbers are refused with a log line; an unused item fires nothing. True
// when the item fired.
bool midi_launcher_fire(int32_t bank, int32_t item);
// Calls `visit(number, item, record)` for every item in the launcher's
// numbering (bank by bank, items 0..63) until it answers true.
void midi_launcher_walk(const std::function<bool(int32_t, int32_t, const midi_launcher_item &)> &visit);
// Fires the first used item whose key equals `key`; nothing when none does.
void midi_launcher_fire_key(uint8_t key);
// The MIDI monitor's state cleared.
void midi_monitor_clear();
// The touch-pad mode and its use by the posteffect stages.
void midi_touchpad_set(bool on);
// The touch-pad mode is on, and the mixer channel it drives (-1 none); the
// sources read them while they take input (engine thread).
extern uint8_t midi_touchpad_active;
extern int32_t midi_touchpad_channel;
// Stops, resets and closes every open MIDI input.
void midi_inputs_close();

// Received controller messages: 1,024 entries; empty when the indices are
// equal; the reader advances the read index first, then reads at it. One
// producer (an input device's thread) and one reader (the engine thread):
// the indices are atomics; a full ring drops the newest message and counts
// it in `dropped`.
inline constexpr int midi_ring_size = 1024;
struct midi_ring_record {
    uint8_t controller[midi_ring_size];
    uint8_t value[midi_ring_size];
    std::atomic<int32_t> read;
    std::atomic<int32_t> write;
    std::atomic<int32_t> dropped;
};
extern midi_ring_record midi_ring;
// The producer's side: false (and a drop counted) when the ring is full.
bool midi_ring_push(uint8_t controller, uint8_t value);

// The mappable functions: each name is a configuration key whose value is
// the controller driving it. Rows up to the one whose name is null; the
// controllers are set once by midi_mapper_init (engine thread).
inline constexpr int midi_name_count = 116;
struct midi_name {
    const char *name;
    uint8_t controller;
    uint8_t mapped;             // the key was configured
};
extern midi_name midi_names[];
// The controller of the first row of that name, mapped or not; -1 none.
int32_t midi_controller_by_name(const char *name);
// Applies the named mappings for the message held in input_current.
void midi_apply_mapping();

// The touch pad: controllers that switch the mixer's two-axis targets, and
// the relative encoder runs of sources 1 to 3 and the master. The
// posteffects' generator selectors 75, 76 and 77 read active, slot, x and y
// (the render slot it steers and the pad position, 0..127 each way).
// Written by the engine thread between render turns; read by every render
// thread.
struct midi_touchpad_state {
    uint8_t active;
    int32_t slot;
    uint8_t x, y;
    uint8_t on;
    uint8_t pending_button;     // 0 none, 1..12
    uint8_t mode;               // 0 off, 1..13
    int32_t memory[2];          // button memories, -1 cleared
    uint8_t hand_sensor;
    struct {
        uint8_t first;          // first controller of a run of eight
        uint8_t enabled;
    } relative[4];
};
extern midi_touchpad_state midi_touchpad;

// What the MIDI mapping needs of the conductor, filled by it at start-up;
// a null entry does nothing. Engine thread.
struct midi_conductor_calls {
    void (*restart_clock)();                // the show clock back to 0
    void (*beat_reset)();                   // the beat phase starts now
    void (*bpm_tap)(int32_t now);
    // The input message to mixer channel 0..3's source and, when asked,
    // its posteffect set.
    void (*send_channel)(int32_t channel, bool with_posteffects);
    void (*mouse_to_sources)();
    bool (*clipboard)(const char *text);    // false when no clipboard took it
    // msg_reset to posteffect set 0..3.
    void (*reset_posteffects)(int32_t set);
};
extern midi_conductor_calls midi_conductor;

// A launch-pad message waiting for the frame tick.
// The writer fills the three values, then sets `pending`.
struct midi_launchpad_pending {
    std::atomic<uint8_t> pending;
    int32_t status, data1, data2;
};
extern midi_launchpad_pending midi_launchpad_message;
extern uint8_t midi_monoscope;

void midi_dispatch_controller(uint8_t controller, uint8_t value);
// Note events from a pad, waiting for the frame tick: the writer fills
// entries below 32 and raises `count`, then sets `pending`.
inline constexpr int midi_note_queue_size = 32;
struct midi_note_queue_record {
    int32_t first[midi_note_queue_size], second[midi_note_queue_size], third[midi_note_queue_size];
    std::atomic<int32_t> count;
    std::atomic<uint8_t> pending;
};
extern midi_note_queue_record midi_note_queue;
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
