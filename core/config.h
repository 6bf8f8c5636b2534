// The configuration store: key/value rows filled once at start by the main
// thread, read by every module when it starts.
//
// Threads: written only by the main thread before the engine thread exists
// (and the engine thread's blanking of "glgpu" during its start-up); every
// other access is a read without a lock.
#pragma once

#include <cstdint>
#include <string>

inline constexpr int config_max_rows = 260;
inline constexpr int config_text_max = 63;

struct config_entry {
    char key[config_text_max + 1];
    char value[config_text_max + 1];
};

extern config_entry config_store[config_max_rows];
extern int32_t config_count;

// Parses one line ("key", or "key=value") and appends it as the next row.
// Empty lines and lines starting with '#' or ';' are skipped. Keys and values
// longer than 63 characters are cut; a 261st row is refused with a log line.
void config_add_line(const char *line);
// The production's built-in lines, then the display lines that the
// command-line flags choose.
void config_add_defaults(int32_t windowed, int32_t display_index);
// Empties the store (start-up and tests).
void config_clear();

bool config_has(const char *key);
// The first row's value, or "" when no row has the key.
const char *config_value(const char *key);
// config_value read like atoi; 0 when absent.
int32_t config_int(const char *key);
// Makes the first row with this key read as absent (glgpu after a failed
// shader context).
void config_blank_key(const char *key);
