// The GIF writer and the gifmaker's recording.
//
// Any GIF model (gfx_gif.h) can be written; the recording builds one frame
// by frame: each frame becomes one image with its own 256-colour table
// (Wu's quantiser, gfx_gif_wu.h), LZW-compressed with a hashed string
// table, after a graphic control block with the frame's delay, all behind
// a NETSCAPE2.0 loop block. Files are GIF87a.
//
// Threads: the recording (gfx_gif_recording and the capture size) belongs
// to the thread that delivers the gifmaker tool's messages, one call at a
// time; it has no lock. The writing functions touch only what they are
// given.
#pragma once

#include "core/frame_pool.h"
#include "gfxlib/gfx_gif.h"

#include <cstdint>
#include <vector>

// The capture settings the gifmaker tool hands over with every frame.
struct gfx_gif_capture {
    int32_t frames;             // frames added to this recording (read, incremented)
    int32_t x0, y0, x1, y1;     // the rectangle's corners, frame pixels (read)
    uint8_t use_fps;            // 1: the delay is 100 / fps
    int32_t fps;
    int32_t delay;              // fixed delay, hundredths of a second
    uint8_t loop;               // write a loop count
    uint8_t loop_forever;       // the loop count is 65535
    int32_t loop_count;
    int32_t left, top, width, height;   // the capture box, written on the first frame
    int32_t last_time;          // engine_run_time of the last frame, written
};

// The frame_pool slots a capture may go through: the render slots'
// scratch frames and the spare, each at least a frame.
inline constexpr int32_t gfx_gif_capture_slots = pool_spare + 1;

// The recording: the model being built (null when none) and its capture
// size, fixed by the first frame.
extern gfx_gif_file *gfx_gif_recording;
extern int32_t gfx_gif_capture_width, gfx_gif_capture_height;

// The writer's default 256-colour palette: entry i has red (i & 7) << 5,
// green (i & 0x38) << 2, blue i & 0xC0. It becomes the recording's screen
// table, which is never written (the images carry their own).
void gfx_gif_palette_332();
const gfx_gif_colour_map *gfx_gif_default_palette();

// Appends the frame's capture rectangle to the recording, through the
// buffer of frame_pool slot `slot`; the first frame of a recording fixes
// the rectangle (corners clamped to the frame) and the loop count.
void gfx_gif_add_frame(int32_t slot, const uint32_t *frame, gfx_gif_capture *settings);
// Appends a graphic control block and a quantised image of the capture
// size made from these packed 0xXXRRGGBB pixels.
void gfx_gif_add_image(const uint32_t *pixels, int32_t delay);
// Writes the recording to "dat\snap\mrph-<stamp>.gif", or under the folder
// snap_dir names in the data folder (made when missing); a name already
// taken gets "-2", "-3" and on before ".gif". With no recording an empty
// file.
void gfx_gif_snapshot_save();
// Releases the recording.
void gfx_gif_free();

// Writes a model to a data path through a temporary name; false (nothing
// replaced) when the file cannot be written. A null model writes an empty
// file.
bool gfx_gif_write(const char *path, const gfx_gif_file *model);
// The file's bytes, appended to `out`.
void gfx_gif_encode(const gfx_gif_file *model, std::vector<uint8_t> &out);
void gfx_gif_write_screen(std::vector<uint8_t> &out, const gfx_gif_screen *screen);
void gfx_gif_write_image(std::vector<uint8_t> &out, const gfx_gif_image *image, const gfx_gif_screen *screen);

// The LZW encoder's working state for one image.
struct gfx_gif_lzw_encoder {
    int32_t code_size;
    int32_t clear_code, end_code;
    int32_t running_code, running_bits, max_code;
    int32_t current_code;       // 4097: no string yet
    int32_t bits_held;
    uint32_t bit_word;
    int32_t done;
    int32_t block_bytes;
    uint8_t block[255];
    uint32_t hash[8192];        // 0xFFFFFFFF empty; else key << 12 | code
};
void gfx_gif_lzw_compress(std::vector<uint8_t> &out, const gfx_gif_image *image, int32_t code_size);
void gfx_gif_lzw_encode_start(std::vector<uint8_t> &out, gfx_gif_lzw_encoder *e, int32_t code_size);
// Packs a code; 4096 flushes the held bits and ends the data sub-blocks.
void gfx_gif_lzw_put_code(std::vector<uint8_t> &out, gfx_gif_lzw_encoder *e, int32_t code);
