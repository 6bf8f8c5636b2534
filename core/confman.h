// Record-table files: text rows of typed fields read under a named schema
// into variables the caller binds to the columns, one row per call; the
// timeline table is also written back.
//
// File grammar: lines end at LF (CR is dropped); a line keeps at most 1,022
// characters; a line starting with ';' or '#' ends the reading; empty lines
// are skipped; fields are separated by single blanks and an empty field
// ends the row; a quotable-text field after the first may be written in
// double quotes and then holds blanks. Fields are trimmed and lower-cased.
//
// Threads: each table is used by one module at a time (the timeline and the
// posteffects on the engine thread during start-up, a source on its
// loading turn); nothing here is locked.
#pragma once

#include <cstdint>
#include <string>

enum confman_type : uint8_t {
    confman_end = 0,
    confman_byte = 1,       // uint8_t destination
    confman_int = 2,        // int32_t destination
    confman_letter = 3,     // uint8_t destination, letters stored upper-case
    confman_quoted = 5,     // char buffer of max_length bytes, may be quoted
    confman_text = 6,       // char buffer of max_length bytes
    confman_skip = 12,      // read over, never stored
};

struct confman_column {
    uint8_t type;
    const char *name;       // documents the column
    void *dest;             // bound by the caller before reading
    int32_t min, max;       // clamped only when they differ
    int32_t max_length;     // texts must be shorter (the buffer size)
};

inline constexpr int32_t confman_line_max = 1022;

struct confman_table {
    const char *name;               // schema name in log lines
    const char *folder;             // file name prefix, may be empty
    std::string default_file;       // the timeline puts its configured name here
    const char *key;                // configuration key naming the file, or null
    int32_t row_limit;
    int32_t rows_read;
    char *data;                     // the whole file while the table is open
    int32_t size;
    int32_t position;               // read position in data
    confman_column *columns;        // ended by a column of type confman_end
};

extern confman_table confman_timeline;
extern confman_table confman_jpgplay;
extern confman_table confman_swfplay;
extern confman_table confman_posteffects_font;
extern confman_table confman_posteffects_offset;
extern confman_table confman_posteffects_mask;
extern confman_table confman_shaders;

// Column indices of the TIMELINE schema, for callers that bind it.
enum confman_timeline_column : int {
    confman_tl_preset, confman_tl_time, confman_tl_xfade, confman_tl_xfade_time,
    confman_tl_xfade_type, confman_tl_active, confman_tl_param,
};

// Reads the table's file from the data pack (the configured name first,
// then the default file); false with a log line when neither is there.
bool confman_open(confman_table &table);
// The next row into the bound variables; false at the end of the data, at
// a comment line or when the row limit is reached.
bool confman_read_row(confman_table &table);
// Splits one line into the bound variables. A bad field ends the parse:
// the columns before it keep their new values, the later ones their old.
bool confman_parse_row(const char *line, confman_column *columns);
// Releases the data; a second close does nothing.
void confman_close(confman_table &table);
// Back to the first row of an open table (a second pass over its rows).
void confman_rewind(confman_table &table);
// Writes the first row_count timeline entries to "dat\" + folder + default
// file, through a temporary file, one line per entry ending in CR LF.
void confman_save(confman_table &table, int32_t row_count);
