// What rotozoom takes from alfapic: the list reader that loads a source's
// own pictures and registers them under its name, and the table-driven
// parameter lines of the two-layer sources.
//
// Threads: the list reader runs on the engine thread (msg_load); the line
// reader and writer touch only the block they are handed and mark cache rows
// used (engine thread, msg_load_line and msg_save).
#pragma once

#include "gfxlib/gfx_picture.h"
#include "sources/picture/picture_source_pictures.h"

#include <cstdint>
#include <string>
#include <vector>

struct source_ctx;

inline constexpr int32_t alfapic_list_max = 1024;
// Pictures this wide or tall leave the 16.16 steps of the rotozoom; the
// two-layer sources refuse them.
inline constexpr int32_t alfapic_side_max = 32767;

// The records a source loaded from its own list. They live in static memory
// for the program's life (the picture cache points at them); a second load
// empties them first, so a stale cache row then holds an empty picture.
struct alfapic_owned {
    picture pictures[alfapic_list_max];
    int32_t count;
};

// The list file `file` of the pack: every line (up to 510 bytes, trimmed of
// spaces) names a picture under `path_format`; a line that fails to load,
// empty and comment lines included, logs `error_format` with the path. The
// pictures join `table` in list order and the cache under `owner` while it
// has room. Stops at a byte 15 ending an empty line, at an empty last line,
// or when the table is full.
// The pictures alfapic's load will read, in its order, added to names
// (for decoding them ahead).
void alfapic_ahead_names(std::vector<std::string> &names);
void alfapic_read_list(const char *file, const char *path_format, const char *error_format,
                       collected_pictures &table, alfapic_owned &owned, const char *owner);
// The collection filter of both sources: sides below 32,768 (logged when not).
bool alfapic_accepts(const picture &p);

enum alfapic_line_kind : uint8_t {
    alfapic_line_int,       // the leading decimal, no range
    alfapic_line_byte,      // its low 8 bits
    alfapic_line_flag,      // a byte held to 0..1
    alfapic_line_level,     // a byte held to 0..255
    alfapic_line_turn,      // an integer written with a literal "s" after it
    alfapic_line_restart,   // an integer that also sets the start time at `extra`
    alfapic_line_picture,   // a picture by cache name; layer 0 or 1
};

// One parameter line: its keyword, where its field lies in the block, how it
// is read and written. Rows in the order msg_save writes them; read_only
// rows (synonyms) are never written. A null name ends the table.
struct alfapic_line {
    const char *name;
    uint16_t offset;
    alfapic_line_kind kind;
    uint8_t layer;
    uint16_t extra;
    bool read_only;
};

struct alfapic_line_rules {
    const alfapic_line *rows;
    const collected_pictures *table;
    const char *not_found[2];   // "...image1 %s not found", "...image2 ..."
    bool numeric_fallback;      // a name not found is tried as an index
};

void alfapic_lines_read(const alfapic_line_rules &rules, source_ctx *ctx);
void alfapic_lines_write(const alfapic_line_rules &rules, source_ctx *ctx);

// The keys of the two-layer sources: Q/W step the first picture index, A/S
// the second (within the table, wrapping), X/Z step the blend over 0..9.
// Picture keys act only on a non-empty table; the blend keys when
// `blend_always` or the table is not empty.
void alfapic_keys(source_ctx *ctx, int32_t count, int32_t &first, int32_t &second, int32_t &blend,
                  bool blend_always);
