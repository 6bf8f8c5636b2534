// Record-table files: text rows of blank-separated typed fields read under
// a named schema into variables the caller binds to the columns, one row
// per call; the timeline table is also written back.
//
// Threads: each table is used by one thread at a time (the engine thread
// at start-up).
#pragma once

#include <cstdint>
#include <string>

enum confman_type : uint8_t {
    confman_end = 0,
    confman_byte = 1,
    confman_int = 2,
    confman_letter = 3,
    confman_quoted = 5,
    confman_text = 6,
};

struct confman_column {
    uint8_t type;
    const char *name;
    void *dest;             // bound by the caller before reading
    int32_t min, max;       // clamped only when they differ
    int32_t max_len;        // texts: the destination's size with its zero
};

struct confman_table {
    const char *name;           // schema name, for log lines
    const char *folder;         // prefix of the file name
    std::string default_file;
    const char *key;            // configuration key naming the file, or null
    int32_t row_limit;
    confman_column *columns;    // ended by a column of type confman_end
    int32_t rows_read;
    std::string data;
    size_t position;
    bool open;
};

// Reads the table's file from the data pack; false when it cannot.
bool confman_open(confman_table &table);
// The next row into the bound columns; false at the end, at a comment
// line or at the row limit.
bool confman_read_row(confman_table &table);
void confman_close(confman_table &table);
// Writes row_count rows under "dat\": format_row(i) binds the columns to
// row i, which are then written joined by blanks and ended by CR LF.
void confman_save(confman_table &table, int32_t row_count, void (*format_row)(int32_t index));
