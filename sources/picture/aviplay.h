// The aviplay source: AVI clips of the clip lists played in mixer channels.
// aviplay_store.cpp holds the clip table, each channel's decoder record,
// opening, closing, fetching and the stretch maps; aviplay_list.cpp the
// clip lists and thumbnails; aviplay_geometric.cpp the geometric drawing
// and the vector recorder; aviplay.cpp the handler, the channel block and
// its lines, selection, the tick and the input; aviplay_paint.cpp the paint.
//
// Threads: the clip table, the lists and the thumbnails are written on the
// engine thread (msg_load, msg_load_line, msg_input, msg_tick, msg_select)
// outside the render hand-over. Renders on every thread fetch frames
// through their channel's own decoder record under aviplay_lock, read the
// clip records and write only their channel's block, frames and
// deinterlace buffer (and a clip's shown_frame, a plain statistic). The
// stretch map is built under the lock by the engine thread.
#pragma once

#include "gfxlib/gfx_picture.h"
#include "sources/picture/picture_sources.h"

#include <cstdint>
#include <mutex>
#include <string>

struct plat_clip;
struct source_ctx;

inline constexpr int32_t aviplay_max_clips = 4160;
inline constexpr int32_t aviplay_banks = 160;
inline constexpr int32_t aviplay_block_size = 480;
inline constexpr const char *aviplay_keys = "QWERTYUIOPASDFGHJKLZXCVBNM";
inline constexpr int32_t aviplay_path_size = 128;
inline constexpr int32_t aviplay_word_size = 32;

struct aviplay_clip {
    char path[aviplay_path_size];       // data path: "dat\aviplay\..." (lower case)
    uint8_t open;
    uint8_t bad;                        // an open failed or the clip is too short: never opened again
    int32_t width, height;
    double fps;                         // doubled for a deinterlaced clip
    int32_t frame_count;
    int32_t shown_frame;
    uint8_t bank;                       // 0..159
    char key;                           // one of aviplay_keys
    int32_t midi, midi_note;            // -1 none
    int32_t use_count;                  // channels holding the clip; changed through std::atomic_ref only
    uint8_t preload;
    uint8_t loop, pingpong;
    int32_t start_frame, end_frame;     // -1 none
    int32_t start_time, end_time;       // ms, -1 none
    char name[aviplay_word_size], group[aviplay_word_size], next[aviplay_word_size], prev[aviplay_word_size];
    uint8_t has_sound;
    char sound[aviplay_path_size];
    uint8_t direct_stream, deinterlace, field_parity, zoom_all, nostretch, timeline;
    int32_t *stretch_map;               // x_res x y_res byte offsets, or null
    uint8_t stretch_rows;               // every map row is its first row moved by one row offset
    char thumb_path[aviplay_path_size];
    picture thumbnail;                  // 36 x 27
    picture large_thumbnail;            // 128 wide, five strips
};

// A channel's (or a thumbnail maker's) own decoder of one clip.
struct aviplay_avi {
    int32_t ok;
    plat_clip *clip;
    double fps;                         // as read, not doubled
    uint32_t handler;
    int32_t start, length, width, height;
    int32_t last_index;
};

struct aviplay_params {
    int32_t geometric_mode;
    int32_t bank;
    int32_t clip;                       // -1 none
    aviplay_avi avi;
    int32_t range_start, range_length;
    int32_t base_frame, base_time;
    int32_t frame;
    float frame_pos;
    int32_t hold_frame;
    int32_t backward;
    int32_t frame_start, frame_end;
    int32_t speed_scale, fps_scale, pending_scale;
    const uint32_t *frame_bits;
    int32_t rewind_forward, rewind_backward;
    uint8_t rand_frame, mouse_pos, hold, keep_position;
    int32_t hold_step, frame_shift;
    int32_t group_countdown, group_interval;
    char group_name[aviplay_word_size];
    uint8_t direct_stream;
    uint8_t xfd;
    int32_t xfd_start, xfd_time;
    int32_t shown_pos;
    int32_t vector_save;
};
static_assert(sizeof(aviplay_params) <= (size_t)aviplay_block_size);

// ---- the store (aviplay_store.cpp) ----
extern aviplay_clip aviplay_clips[aviplay_max_clips];
extern int32_t aviplay_clip_count;
// Serialises every decoder call and the building of the clips' maps.
extern std::mutex aviplay_lock;

bool aviplay_open_avi(const char *path, aviplay_avi *a);
void aviplay_release_avi(aviplay_avi *a);
// The frame at `index` of the record's stream, bottom-up BGRA rows; null
// for an index outside 0 .. length - 1 or a frame the decoder cannot give.
const uint32_t *aviplay_get_frame(aviplay_avi *a, int32_t index);
void aviplay_open_clip(aviplay_clip &clip, aviplay_avi *a);
void aviplay_close_clip(aviplay_clip &clip, aviplay_avi *a);
void aviplay_free_clip_frames(aviplay_clip &clip);
void aviplay_build_stretch_map(aviplay_clip &clip);
int aviplay_frame_provider(picture **out, int n, int *kind);
// msg_copy: the block came from another channel; its decoder is not ours.
void aviplay_copy(aviplay_params &p);
// Empties the clip table (tests; the engine's end).
void aviplay_clear();
// A clip record set to the list defaults.
void aviplay_clip_reset(aviplay_clip &c);

// ---- lists and thumbnails (aviplay_list.cpp) ----
extern int32_t aviplay_bank_counts[aviplay_banks];
extern int32_t aviplay_bank_cursor;
extern int32_t aviplay_free_bank_start;
extern uint32_t aviplay_list_hash;
extern int32_t aviplay_setting_bank_start, aviplay_setting_xfd_time;
extern uint8_t aviplay_setting_xfd;

void aviplay_load();
void aviplay_read_list(int fd);
// One list line (trimmed, lower case); match names the file of a wildcard.
void aviplay_parse_list_line(const std::string &line, const char *match);
uint32_t aviplay_hash_line(uint32_t h, const std::string &line);
void aviplay_make_thumb(aviplay_clip &clip, int32_t frame);
void aviplay_make_thumb_large(aviplay_clip &clip);
uint32_t aviplay_load_thumb_cache(const std::string &list_name);
void aviplay_save_thumb_cache(const std::string &list_name);
void aviplay_load_thumbs(const std::string &list_name, bool large);
// "HH:MM:SS.mmm" in milliseconds; -1 for any other form.
int32_t aviplay_parse_time(const std::string &value);

// ---- geometric drawing and vector files (aviplay_geometric.cpp) ----
void aviplay_vector_record(int32_t kind, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3,
                           const uint8_t *rgb, int32_t alpha);
// The paint's frame mark: seven 0xFF bytes, the frame count, its log line.
void aviplay_vector_frame_mark();
// The recorder's total point count back to 0 after a frame's drawing.
void aviplay_vector_points_reset();
// Closes the vector file (recording off, a clip released).
void aviplay_vector_close();
bool aviplay_vector_open();

// ---- the channel (aviplay.cpp) ----
// The static default block, which msg_reset refills and the panels edit.
aviplay_params &aviplay_default_params();
void aviplay_select_clip(aviplay_params &p, int32_t n);
// Drops the channel's clip (msg_deactivate, a new selection, the end of a
// clip that does not loop).
void aviplay_release(aviplay_params &p);
// The end of a clip that does not loop: released, hold and rewinds off,
// and with group play on a random clip of the group (none: group play off).
void aviplay_stop(aviplay_params &p);
void aviplay_tick(aviplay_params &p, int32_t step);

// ---- the paint (aviplay_paint.cpp) ----
void aviplay_paint(source_ctx *ctx);
// The cross-fade of one frame: every byte n of `frame` becomes
// n + ((o - n) * a >> 8) with o the byte of `old`, the product kept to 16
// bits and the sum to 8, as the fade has always blended.
void aviplay_xfd_blend(uint32_t *frame, const uint32_t *old, int64_t pixels, int32_t a);
