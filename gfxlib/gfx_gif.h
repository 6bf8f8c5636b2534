// The GIF model: a GIF file in memory (signature, logical screen with its
// colour table, blocks in file order), read by the engine's own reader and
// built by the GIF writer (gfx_gif_write.h). gfx_gif_to_frames composes a
// model's images into 32-bit pictures of the logical screen size, one per
// image, for the sources that play animations.
//
// The model's records are plain allocations, not counted in
// alloc_mem_total; the frames are counted.
//
// Threads: a model belongs to the thread that made it; the functions touch
// only the model they are given, gfx_gif_limits (read) and the shared
// counters of core/log.h.
#pragma once

#include "gfxlib/gfx_picture.h"

#include <cstddef>
#include <cstdint>

// A colour table: `count` entries (1 << bits) of 4 bytes: 255, red, green,
// blue. An empty map has count 0 and no entries.
struct gfx_gif_colour_map {
    int32_t count;
    uint8_t *entries;
};

// The logical screen descriptor; `map` is always present (empty without a
// global table).
struct gfx_gif_screen {
    int32_t width, height;
    int32_t global_map;     // 0/1
    int32_t colour_res;     // 1..8
    int32_t sorted;         // 0/1
    int32_t map_bits;       // 1..8: the global table holds 1 << map_bits entries
    int32_t background;     // colour index
    int32_t aspect;         // the byte as stored
    gfx_gif_colour_map *map;
};

struct gfx_gif_image {
    int32_t left, top, width, height;
    int32_t local_map, interlaced, sorted;
    int32_t reserved;       // bits 3 and 4 of the packed byte
    int32_t map_bits;       // 1..8; 0 without a local table
    gfx_gif_colour_map *map;    // always present, empty without a local table
    uint8_t **rows;         // height rows of width indices, top row first
    uint8_t *pixels;        // the one buffer the rows point into
};

struct gfx_gif_subblock {
    int32_t length;         // 1..255
    uint8_t *data;
};

struct gfx_gif_ext {
    int32_t label;          // 249 graphic control, 255 application, others as read
    int32_t count;
    gfx_gif_subblock **subblocks;
    int32_t capacity;
};

inline constexpr int32_t gfx_gif_block_image = ',';
inline constexpr int32_t gfx_gif_block_ext = '!';

struct gfx_gif_block {
    int32_t kind;           // gfx_gif_block_image or gfx_gif_block_ext
    gfx_gif_image *image;
    gfx_gif_ext *ext;
};

struct gfx_gif_file {
    char signature[7];      // "GIF87a" in a new model; as read from a file
    gfx_gif_screen *screen;
    int32_t block_count;
    gfx_gif_block **blocks;
    int32_t block_capacity;
    int64_t decoded_pixels; // index bytes the images hold, against the model limit
};

// What a file may ask of memory. A screen of more pixels than
// `screen_pixels` reads no blocks; an image that would take the model's
// index bytes past `model_pixels` ends the block list; frames past
// `frame_bytes` in all end the frame list. Each refusal logs a line.
// Threads: set before any reading (tests and the fuzzer lower them); read
// by every reader.
struct gfx_gif_limits_record {
    int64_t screen_pixels;
    int64_t model_pixels;
    int64_t frame_bytes;
};
extern gfx_gif_limits_record gfx_gif_limits;
inline constexpr gfx_gif_limits_record gfx_gif_default_limits = {
    4096LL * 4096,          // a screen of 4096 x 4096
    1LL << 28,              // 256 MB of index rows
    1LL << 28,              // 256 MB of frames: a picture bank holds many files
};

// Reads a GIF from a disk file (a data path; backslashes allowed). Null when
// the file cannot be opened or does not start with "GIF"; a file that ends
// early gives the model of what was read.
gfx_gif_file *gfx_gif_read(const char *path);
// The same on bytes in memory.
gfx_gif_file *gfx_gif_read_memory(const uint8_t *data, size_t size);

// An empty model: "GIF87a", an empty screen with an empty table, no blocks.
gfx_gif_file *gfx_gif_new();
void gfx_gif_file_free(gfx_gif_file *model);
void gfx_gif_block_free(gfx_gif_block *block);

// Model building, shared by the reader, the writer and the generators.
// A new colour map of `count` cleared entries (count 0: empty).
gfx_gif_colour_map *gfx_gif_map_new(int32_t count);
// Gives the map `count` cleared entries in place of its own; false (the
// map left empty) when memory runs out.
bool gfx_gif_map_set_count(gfx_gif_colour_map *map, int32_t count);
// Appends a block and returns it: an image with a cleared, empty colour
// map and no rows, or an extension with the label and no sub-blocks.
gfx_gif_image *gfx_gif_append_image(gfx_gif_file *model);
gfx_gif_ext *gfx_gif_append_ext(gfx_gif_file *model, int32_t label);
void gfx_gif_ext_add(gfx_gif_ext *ext, const uint8_t *data, int32_t length);
// Releases the block appended last.
void gfx_gif_drop_last(gfx_gif_file *model);
// Gives the image width x height cleared index bytes and its row pointers;
// false (nothing allocated) when memory runs out.
bool gfx_gif_image_alloc_rows(gfx_gif_image *image);

// The picture row that comes k-th (0..height - 1) in the file: the rows in
// order, or an interlaced image's four passes (start rows 0, 4, 2, 1, steps
// 8, 8, 4, 2).
int32_t gfx_gif_file_row(int32_t k, int32_t height, int32_t interlaced);

// One 32-bit picture of the screen size per image, each the previous one
// with the image drawn over it; the frames' bytes are counted in
// alloc_mem_total. Null and *count 0 for a null model or no frame.
picture **gfx_gif_to_frames(int32_t *count, const gfx_gif_file *model);
// Releases what gfx_gif_to_frames made.
void gfx_gif_frames_free(picture **frames, int32_t count);
