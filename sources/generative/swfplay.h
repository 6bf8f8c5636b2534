// swfplay: plays our own vector movies in a mixer channel through the SWF
// player of platform/plat_swf.h, one player per channel. Movies are chosen
// from "swfplay\list.txt" by a bank digit and a key letter; Alt with a key
// steers the channel's player (pan, stop, play, step, zoom).
//
// Threads: msg_load, msg_free, msg_tick and msg_input come on the engine
// thread; msg_render on the thread rendering the channel (a render worker
// for channels 1..3), and the panel's preview callback on the engine
// thread while no render worker runs. Each channel's player sits behind its
// own lock, so a channel is never drawn while its keys steer it. The list
// is written by msg_load only, before any channel renders.
#pragma once

#include "sources/picture/source_panel.h"

#include <cstdint>
#include <string>
#include <vector>

struct source_ctx;
struct gui_rec_callback;

struct swfplay_params {
    int32_t movie;              // row of swfplay_movies playing here, -1 none
    int32_t mouse_x, mouse_y;
    int32_t mouse_buttons;
    int32_t zoom;               // percent (panel 100..400; 0 stands for 100)
    int32_t zoom_applied;
    int32_t pan_x, pan_y;       // panel pad -256..256
    int32_t pan_applied_x, pan_applied_y;
    uint8_t bank;               // 0..9
    int32_t total_frames;
    int32_t rate;
    int32_t load_time;          // engine_time when the movie loaded
    uint8_t spare[4];           // the block keeps its registry size
};
inline constexpr int32_t swfplay_block_size = 60;
static_assert(sizeof(swfplay_params) == swfplay_block_size);

inline constexpr int32_t swfplay_movie_max = 260;
inline constexpr int32_t swfplay_channels = 4;

// One usable row of the list. Rows naming web addresses or paths outside
// the data folder are refused when the list is read and not kept.
struct swfplay_movie {
    uint8_t bank;
    uint8_t key;                // upper case
    std::string url;            // "file://swfplay\<file>"
    int32_t bgcolor;            // -1: the movie's own (the list carries none)
};
extern std::vector<swfplay_movie> swfplay_movies;

extern swfplay_params swfplay_defaults;
extern source_panel_previews swfplay_previews;

void swfplay_handler(uint8_t code, source_ctx *ctx);

// Reads the list from the pack's "swfplay\list.txt" (or the file the key
// swfplay_list names) into swfplay_movies.
void swfplay_read_list();

// The panel: built on msg_build_panels, released on msg_free.
void swfplay_build_panel(source_ctx *ctx);
void swfplay_free_panel();
// The preview item's callback of swfplay's panel: the GUI's shown channel's
// preview in the picture item; unless the channel's render already set its
// changed flag, the channel is rendered once into its own scratch slot as
// the mixer would, and the flag is cleared. Engine thread, no render
// worker running.
void source_panel_preview(uint8_t bit, gui_rec_callback *record);
// The pad's background: its middle column and middle row at grey 128.
void swfplay_pad_paint(gui_rec_xypad *record);
