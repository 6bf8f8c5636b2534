// The picblur source: one picture of the picture banks per mixer channel,
// placed by the channel's pointer, scaled, moved, blurred into the
// channel's trail, fired, flashed and colour-cut. The banks (entries, list
// files, GIF animations, pictures loaded while shown, thumbnails, work
// pictures) are picblur_banks.cpp; the paint picblur_paint.cpp; the block,
// tick, lines and input picblur.cpp.
//
// Threads: the entry table, the work pictures' allocation and the bank
// loading belong to the engine thread (msg_load, msg_add_picture, load
// lines, the browse keys), outside the render hand-over. A render reads
// the table, writes only its channel's block, frames, work picture and
// scale_wid/scale_hei entry, and acquires or releases on-demand pictures
// through picblur_acquire / picblur_release_block, which take the entry's
// own lock, so two channels showing one entry load it once and never free
// pixels the other reads.
#pragma once

#include "gfxlib/gfx_gif.h"
#include "gfxlib/gfx_picture.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

struct source_ctx;

inline constexpr int32_t picblur_max_entries = 2048;
inline constexpr int32_t picblur_channels = 4;
inline constexpr size_t picblur_text = 128;     // name, path and folder, with the terminating zero
// The largest picture the banks take: the graphics library's own bound
// (16,384 a side, 33,554,432 pixels), so a work picture never needs more
// than 128 MiB and every size product fits 64 bits with room to spare.
inline constexpr int64_t picblur_max_pixels = gfx_picture_max_pixels;

struct picblur_entry {
    uint8_t browse;             // shows the jpg files of a folder one at a time
    uint8_t animated;           // a GIF: the picture is a series of frames
    uint8_t bank;               // 255 the top list, 0 added by a message or a load line
    uint8_t on_demand;          // pixels (or frames) only while a channel shows it
    picture pic;                // kind and size always; pixels unless on demand and unused
    picture thumb;              // 128 wide, 32-bit; no pixels when there is none
    gfx_gif_file *gif;          // the GIF model (animated entries)
    picture **frames;           // its frames while loaded
    int32_t frame_count;
    char key;                   // upper-case letter of the list line, '_' for wildcards
    char name[picblur_text];
    char path[picblur_text];    // "pictures\..." data name; base of the thumbnail's name
    char display_name[32];
    char folder[picblur_text];  // browse entries: the folder of their jpg files
    int32_t browse_pos;
    uint8_t resident;           // on-demand pixels are loaded
    int32_t use_count;          // blocks holding a use; under the entry's lock
    uint16_t generation;        // grows when a browse step drops every use
    uint8_t cache_owned;        // pic's pixels were registered in the picture cache
    uint8_t borrowed;           // pic's pixels belong to the picture cache (msg_add_picture)
};

struct picblur_params {
    int32_t pic;                // entry shown
    uint8_t gif;                // the entry was a GIF when chosen
    uint8_t bank;
    uint8_t changed;            // rebuild the work picture at the next paint
    uint8_t load_failed;        // the on-demand picture would not load
    float pos_x, pos_y;         // 0..1
    int32_t shift_size;
    int32_t rand_size;
    int32_t rot_size;
    float rot_pos;
    int32_t rot_speed;          // 0..999
    int32_t rand_chop;          // 0..999, tens of steps
    int32_t chop_timer;
    int32_t chop_x, chop_y;
    int32_t blur;               // 0..127
    uint8_t blur_flash;
    uint8_t fire;
    uint8_t flash;
    int32_t color_cut;          // 0..7
    int32_t color_cut_type;     // 0 or, 1 and, 2 threshold
    uint8_t color_cut_rand;
    uint8_t red, green, blue;
    uint8_t stretch;
    uint16_t held_generation;   // the entry's generation when `held` was taken
    int32_t scale;              // 0..255
    int32_t last_scale;
    int32_t last_pic;
    uint8_t last_slot;
    uint8_t scale_anim;
    uint8_t scale_zoom;
    int32_t zoom;
    int32_t scale_anim_min;
    int32_t anim_scale;
    uint8_t anim_running;
    int32_t scale_anim_time;    // 2..99,999 ms
    int32_t anim_start;
    float gif_pos;
    int32_t gif_frame;
    int32_t gif_speed;          // 0..255
    int32_t held;               // entry this block holds a use of, -1 none
};

// Globals of the source (see the thread rules above).
extern picblur_entry picblur_entries[picblur_max_entries];
extern int32_t picblur_entry_count;
extern picture picblur_work[picblur_channels];
extern int64_t picblur_work_capacity;   // pixels each work picture holds
extern int32_t scale_wid[picblur_channels];
extern int32_t scale_hei[picblur_channels];
extern picblur_params picblur_default_block;
extern const uint8_t picblur_cut_table[8];

// ---- banks (picblur_banks.cpp) ----
// msg_load: the lists under "pictures\", then the work pictures.
void picblur_load();
// The pictures picblur_load will load from the pack, in its order, added
// to names (for decoding them ahead).
void picblur_ahead_names(std::vector<std::string> &names);
// One list file; prefix "" or "<bank>\", bank 255 for the top list.
void picblur_load_bank(const std::string &prefix, uint8_t bank, uint8_t noload);
// A load line's entry: key letter, file name, display name.
void picblur_load_entry(char key, const std::string &name, const std::string &display_name);
// The work size rule: the work pictures of every channel, large enough
// for the largest need of any entry.
void picblur_work_size();
// Thumbnails under "dat\": the file name of an entry's, making and reading.
std::string picblur_thumb_name(const picblur_entry &e);
void picblur_thumb_save(int32_t index);
int picblur_thumb_load(int32_t index);
// The picture of the channel whose block is p.
void picblur_select(picblur_params &p, int32_t index);
// The first step of a paint: true when the channel must show the error
// picture.
bool picblur_acquire(picblur_params &p);
// Gives up the use the block holds (msg_deactivate, selections).
void picblur_release_block(picblur_params &p);
// msg_copy: the block now lives twice, so its use counts twice.
void picblur_copy(picblur_params &p);
void picblur_add_picture(const source_ctx *ctx);
int picblur_frame_provider(picture **out, int index, int *kind);
// Alt+W / Alt+Q on a browse entry: the next or previous jpg of its folder.
void picblur_browse_step(int32_t index, int32_t step);
// Empties the table and the work pictures (tests; the engine's end).
void picblur_clear();
// True for a picture the paint can place: at least 2 x 2 and within the
// largest picture.
bool picblur_size_ok(int64_t width, int64_t height);

// ---- paint (picblur_paint.cpp) ----
void picblur_paint(source_ctx *ctx);
// The downscale of a large entry picture into the channel's work
// picture: 1 when there is no work picture to hold it, else 0.
int picblur_scale_picture(int32_t channel, picblur_params &p, int32_t s);

// ---- block (picblur.cpp) ----
void picblur_defaults(uint8_t slot);
void picblur_tick(source_ctx *ctx);
void picblur_load_line(source_ctx *ctx);
void picblur_save(source_ctx *ctx);
void picblur_swap(source_ctx *ctx);
void picblur_input(source_ctx *ctx);
