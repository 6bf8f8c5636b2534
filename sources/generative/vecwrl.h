// vecwrl, the vector world source: a world map drawn as a tilted, glowing
// vector display (a textured map, relief scan lines, a dotted box of
// meridians and parallels, outlines, cities and an earthquake marker) whose
// view wobbles by parameters or flies along camera paths. Its data are the
// text files and pictures of "vectorworld\".
//
// Threads: msg_load, msg_reset, msg_load_line, msg_input and the panel's
// buttons run on the engine thread (the panel's on the thread that owns the
// screen, outside rendering); msg_tick and msg_render come for channel 0 on
// the engine thread and for channels 1 to 3 on the render workers at once.
// The tables and pictures below are written only by msg_load and "load pos"
// (the camera paths) and only read while channels render; each render
// writes its own channel's block and frame. No lock.
#pragma once

#include "gfxlib/gfx_picture.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

struct source_ctx;

// The channel block. tilt_x, tilt_y and depth come from the camera path
// while int_on is set; the view fields are written by msg_tick.
struct vecwrl_params {
    int32_t path_start;         // clock at which the current path started, ms
    int32_t path;               // current camera path ("int_act")
    int32_t reserved;
    int32_t show_cities, show_seismic;
    int32_t counter;            // frame counter 0..4095: the event shown
    int32_t v1, v2, v3;         // view centre lon + 360, lat + 180, width (degrees)
    int32_t v4, v5, v6, v7, v8, v9;     // wobble periods (ms) and amplitudes (degrees)
    int32_t tilt_x, tilt_y;     // in 1/1024 of pi
    int32_t depth;              // half depth of the box, pixels
    float view_left, view_right, view_top, view_bottom, view_width;
    uint8_t keep_bg;            // clear the frame before drawing
    uint8_t int_on;             // follow the camera path
    int32_t levels;             // fade of the previous content, 1/256
    int32_t alfa;               // outline opacity
    uint8_t col_r, col_g, col_b;        // outline and event marker
    uint8_t col2_r, col2_g, col2_b;     // tenth-point chords and city rings
    uint8_t reserved_bytes[3];
};
static_assert(sizeof(vecwrl_params) == 116);
static_assert(offsetof(vecwrl_params, view_left) == 72 && offsetof(vecwrl_params, levels) == 96);

extern vecwrl_params vecwrl_default_block;

// ---- the data tables (vecwrl_data.cpp) --------------------------------------

inline constexpr int vecwrl_path_max = 5;
inline constexpr int vecwrl_keyframe_max = 3;
struct vecwrl_keyframe {
    int32_t duration;           // ms, at least 1
    int32_t lon, lat;           // longitude + 360, latitude + 180
    int32_t width;              // degrees of longitude
    int32_t tilt_x, tilt_y, depth;
};
struct vecwrl_path {
    int32_t count;              // keyframes
    int32_t total;              // sum of the durations, ms
    vecwrl_keyframe keys[vecwrl_keyframe_max];
};
struct vecwrl_path_table {
    vecwrl_path paths[vecwrl_path_max];
    int32_t count;
};
extern vecwrl_path_table vecwrl_paths;

inline constexpr int32_t vecwrl_point_max = 410000;
struct vecwrl_point {
    float lon, lat;
    uint8_t end;                // this point ends its polyline
    uint8_t move;               // the segment arriving here is not drawn
};
extern vecwrl_point vecwrl_outline[vecwrl_point_max];
extern int32_t vecwrl_outline_count;

inline constexpr int32_t vecwrl_record_max = 4096;
struct vecwrl_quake {
    char text_a[64];
    char text_b[64];
    int32_t values[6];
    float f8, f10, f20, f19;
};
static_assert(sizeof(vecwrl_quake) == 168);
extern vecwrl_quake vecwrl_quakes[vecwrl_record_max];
extern int32_t vecwrl_quake_count;

struct vecwrl_city {
    char name[64];
    int32_t weight;
    float lon, lat;
};
extern vecwrl_city vecwrl_cities[vecwrl_record_max];
extern int32_t vecwrl_city_count;

// The map (32-bit texels whatever the file held) and the relief (8-bit,
// W columns and at least W / 2 rows, else not drawn).
extern picture vecwrl_map;
extern picture vecwrl_relief;
inline constexpr const char vecwrl_map_name[] = "vectorworld\\heightmap_.tga";
inline constexpr const char vecwrl_relief_name[] = "vectorworld\\deepness_.tga";
extern bool vecwrl_relief_fits;

// The line cutting the four readers share: CR skipped, LF and 0x0F end a
// line, a line is cut after `max` characters (the rest starts the next
// line); the end of the data or a 0x0F with an empty line stops. `each`
// answers false to stop early.
void vecwrl_each_line(std::string_view data, size_t max, const std::function<bool(std::string_view)> &each);

// Each reads its file of "vectorworld\" into its table; a file that cannot
// be read leaves the table as it was.
void vecwrl_load_int();
void vecwrl_load_vvv2();
void vecwrl_load_seismic();
void vecwrl_load_cities();
// The two pictures: the map converted to 32 bits, the relief checked.
void vecwrl_load_pictures();
// The same readers on a text in memory (tests).
void vecwrl_read_int(std::string_view data);
void vecwrl_read_vvv2(std::string_view data);
void vecwrl_read_seismic(std::string_view data);
void vecwrl_read_cities(std::string_view data);
// Empties every table and releases the pictures (tests).
void vecwrl_clear();

// ---- the source (vecwrl.cpp, vecwrl_paint.cpp, vecwrl_panel.cpp) -----------

void vecwrl_defaults(vecwrl_params &p);
void vecwrl_tick(vecwrl_params &p);
void vecwrl_load_line(vecwrl_params &p, const char *line);
void vecwrl_render(vecwrl_params &p, uint32_t *frame, int slot);

// msg_build_panels: the panel "BLACK" of each GUI side; msg_free releases them.
void vecwrl_panel_answer(source_ctx *ctx);
void vecwrl_panel_release();
void vecwrl_panel_save_pos();
void vecwrl_panel_load_pos();
void vecwrl_panel_take_colour();
