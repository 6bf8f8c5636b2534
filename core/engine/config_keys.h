// The configuration key tables: every key the setup screen shows and the
// configuration file holds, in four tables (main, sources, MIDI mixer
// mapping, other MIDI), and the writer of "morphotrack.ini".
//
// The tables describe keys; the running configuration is the store of
// config.h, and nothing reads the file back.
//
// Threads: the thread that owns the setup screen (the main thread); the
// MIDI monitor marks rows seen from the same thread.
#pragma once

#include <cstdint>
#include <string>

enum config_key_type : uint8_t {
    config_switch = 0,
    config_number = 1,          // default text "format,min,max,default"
    config_text = 2,
    config_comment = 3,         // the key is the whole line
    config_midi_continuous = 4,
    config_midi_button = 5,
    config_role_primary = 6,
    config_role_secondary = 7,
    config_source = 8,          // value 1..20 binds a function key
    config_resolution = 9,
    config_render_threads = 10,
    config_output_mode = 11,
    config_gui_mode = 12,
    config_gui_size = 13,
    config_tool = 14,
    config_tempo_sync = 15,
    config_midi_input = 16,
    config_midi_output = 17,
    config_not_written = 255,
};

struct config_key {
    uint8_t layout;             // setup-page layout bits
    uint8_t enabled;            // 0: written commented out, absent for lookups
    const char *key;            // null ends the table
    uint8_t type;
    const char *section;        // non-null: a banner is written before the row
    const char *default_text;
    char *text_value = nullptr; // text rows: the edited text, null for the default
    int32_t value = 0;          // number, list index, role, controller or function key
    uint8_t seen = 0;           // the MIDI monitor saw the row's controller
    int32_t seen_time = 0;      // engine clock then
};

extern config_key config_keys_main[];
extern config_key config_keys_sources[];
extern config_key config_keys_midi_mixer[];
extern config_key config_keys_midi_other[];

// The values the setup screen starts from: number rows their defaults, the
// primary display the output role, texts their default texts; the rest 0.
void config_keys_reset_values();
// Appends the lines of one table (CR LF ends) to `out`.
void config_write_table(std::string &out, const config_key *table);
// The four tables in order, as the file holds them.
std::string config_file_text();
// Writes the configuration file through a temporary name, keeping the old
// file as `name` + ".bak"; false when the new file could not be written.
bool config_save(const std::string &name);
// The enabled row of a key in the main table, else in the sources table;
// null when absent or disabled.
config_key *config_key_find(const char *key);
// The text a text row holds: its edited text, else its default.
const char *config_key_text(const config_key &row);
