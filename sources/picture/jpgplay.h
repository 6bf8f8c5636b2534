// The jpgplay source's block, sequences and frame decode, for the tests and
// the benchmarks; the engine reaches the source only through its handler.
//
// Threads: the sequence table and the compressed frames are written on
// msg_load and msg_free (engine thread) and only read by renders, which
// write their own channel's entries of the per-channel tables and raise the
// sequences' frames_used atomically.
#pragma once

#include "gfxlib/gfx_picture.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

struct jpgplay_params {
    int32_t seq;            // the sequence shown, -1 none
    int32_t frame;          // the frame index due at the last render, -1 none
    int32_t start_time;     // engine_time at which the sequence started
    int32_t frame_start;    // frame offset added to the computed frame
    picture shown;          // a view of the channel's decoded frame (owned per channel)
};

inline constexpr int jpgplay_max_sequences = 26;

struct jpgplay_sequence {
    uint8_t key;                // starts the sequence
    std::string folder;         // under "jpgplay\", and its name in "play" lines
    std::string filename;       // the pattern, one integer conversion
    int32_t start = 0, duration = 0, fps = 0;
    std::atomic<int32_t> frames_used{-1};           // one more than the highest frame shown
    std::vector<std::vector<uint8_t>> frames;       // compressed file bytes
    std::vector<int32_t> sizes;                     // -1 for a file that failed to read
};
extern jpgplay_sequence jpgplay_sequences[jpgplay_max_sequences];
extern int32_t jpgplay_sequence_count;

// The frame file name of a pattern: `folder` stays as written and the one
// integer conversion of `filename` ('%', an optional '0', at most two
// width digits, then d, i or u) takes the number. False, with nothing
// written, for a pattern with no conversion, two, or any other '%'.
bool jpgplay_frame_name(const std::string &folder, const std::string &filename, int32_t number, std::string &out);
// A frame index at `now`: ((now - start) / (1000 / fps)) mod duration, plus
// frame_start, mod duration, always in 0..duration-1 whatever the signs;
// jpgplay_no_frame for a sequence that cannot play.
inline constexpr int32_t jpgplay_no_frame = -1;
int32_t jpgplay_frame_index(int64_t now, int64_t start_time, int32_t fps, int32_t duration, int32_t frame_start);
// Decodes a compressed frame into a 32-bit picture (blue, green, red,
// alpha; alpha flag 2), whatever the file's channels. False, with the
// picture empty, when the bytes do not decode. A JPEG frame of at least
// twice jpgplay_band_rows rows decodes in bands of rows over the calling
// thread's OpenMP team, at most one band per jpgplay_band_rows rows.
inline constexpr int jpgplay_band_rows = 64;
bool jpgplay_decode(const uint8_t *bytes, size_t size, picture &out);
