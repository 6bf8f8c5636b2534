// Fader maps and the blend tables the fader modes share.
//
// A fader map is an 8-bit grey picture of the frame size, listed in
// "morphotrack\fadermaps\list.txt" (or the file the key fader_list names)
// and loaded once by mixer_faders_init. There is always at least one map:
// when nothing loads, a black map "missing-fader" stands in, so every
// index the mixer keeps (0..count - 1) names a real picture.
//
// Threads: written by mixer_faders_init on the engine thread at start-up;
// afterwards the engine thread and the fader modes (inside mixer_do) read
// them. mixer_do's invert one-shot and the posteffects' FADER SNAP change a
// map's pixels; FADER SNAP runs on render workers while another channel's
// stages may read the same map, so a writer of a map's pixels (and its
// thumbnail) holds fader_map_locks[i], and a reader on a render thread
// holds it while it reads.
#pragma once

#include "gfxlib/gfx_picture.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

inline constexpr int32_t fader_map_max = 256;

struct fader_map {
    uint8_t key;            // upper-case first character of the list line
    picture map;            // 8 bits per pixel, x_res by y_res
    picture thumbnail;      // 8 bits per pixel, 32 by 24 samples
    picture preview;        // 8 bits per pixel, 128 by y_res * 128 / x_res
    std::string path;       // "morphotrack\fadermaps\" and the file name
    std::string file;       // the file name as listed
};
extern fader_map fader_maps[fader_map_max];
extern int32_t mixer_fader_map_count;
// One lock per map for its pixels and thumbnail (see above).
extern std::mutex fader_map_locks[fader_map_max];
// The GUI's cached preview of each fader (-1 none): a writer of map i sets
// every entry equal to i to -1, and the GUI draws that preview again. Any
// thread.
extern std::atomic<int32_t> gui_fadermap_preview_index[3];

// The index of the first map whose file name equals `file`, -1 when none.
int32_t fader_map_find(const char *file);
// Reads the list and loads the maps (what mixer_faders_init does first);
// the maps loaded before are released.
void fader_maps_load();
// The pictures fader_maps_load will load (each scaled to the frame), added
// to names, for decoding them ahead; nothing when the list is missing.
void fader_maps_ahead_names(std::vector<std::string> &names);
// Releases every map; the count goes back to 0.
void fader_maps_free();

// Weights clamped by lookup: index a weight plus 256 (any weight in
// -256..511). weight3 and pair3 hold each entry three times.
struct fader_weight_table {
    uint32_t weight3[768][3];   // 0..127, times 256
    uint32_t pair3[768][3];     // v + v * 65536 with v 0..255
    uint32_t weight[768];       // as weight3, once
};
// Byte tables indexed by sums and differences of two bytes (0..511).
struct fader_byte_table {
    uint8_t mirror[512];        // k, then 255 - k
    uint8_t satur[512];         // k, then 255
    uint8_t diff[512];          // 255 - k, then k
};
// Four identical copies each, one per part of a four-part pixel loop.
extern fader_weight_table fader_weight_tables[4];
extern fader_byte_table fader_byte_tables[4];
void fader_tables_build();
