// Our own small Flash movie player: it stands where a hosted Flash control
// would, for the swfplay source. It reads uncompressed (FWS) and
// zlib-compressed (CWS) movies, keeps a display list per frame built from
// SetBackgroundColor, DefineShape 1..3 (solid fills, line styles, straight
// and curved edges, style changes), PlaceObject 1 and 2 (matrix, colour
// transform), RemoveObject 1 and 2, ShowFrame and End, skips every other
// tag by its length, and draws a frame into a top-down 32-bit picture.
// There are no buttons, sounds, bitmaps or scripts; web addresses are
// refused.
//
// A movie is outside input: a movie larger than plat_swf_size_max bytes
// (after inflation) is refused, inflation stops there, and every tag
// length, count and bit field is checked against what remains. A refused
// movie leaves the player empty (it draws black) with one log line
// "SWF: <name>: <reason>".
//
// Threads: one player belongs to one caller at a time (the swfplay source
// drives channel c's player from the thread that sends it channel c's
// messages); players share nothing. plat_swf_draw runs its rows in
// parallel through core/rows.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The largest movie taken, counted as its uncompressed length (the length
// its header states, which is also the most that is inflated).
inline constexpr uint32_t plat_swf_size_max = 16u << 20;
// Frames a movie may hold, and display-list entries over all its frames:
// a movie's frames are kept as whole display lists, so this bounds memory.
inline constexpr int32_t plat_swf_frames_max = 65535;
inline constexpr int64_t plat_swf_entries_max = 1 << 18;
// Fill styles, line styles and edges over all of a movie's shapes.
inline constexpr int64_t plat_swf_elements_max = 1 << 20;
// The version the player answers, major x 65536 + minor.
inline constexpr int32_t plat_swf_version = 10 << 16;

// ---- the parsed movie ----

struct plat_swf_matrix {
    double a = 1, b = 0, c = 0, d = 1;  // x' = a x + c y + tx, y' = b x + d y + ty
    double tx = 0, ty = 0;              // twips
};

struct plat_swf_cxform {
    int32_t mult[4] = {256, 256, 256, 256};    // red, green, blue, alpha in 8.8
    int32_t add[4] = {0, 0, 0, 0};
};

// One edge in shape twips: a line (curve false) or a quadratic curve
// through the control point; the styles are indices into the shape's
// tables, 0 none.
struct plat_swf_edge {
    int32_t x0, y0, cx, cy, x1, y1;
    bool curve;
    uint32_t fill0, fill1, line;
};

struct plat_swf_line_style {
    uint32_t width;     // twips
    uint32_t rgba;      // 0xAARRGGBB
};

struct plat_swf_shape {
    std::vector<uint32_t> fills;                // 0xAARRGGBB; index 0 is unused
    std::vector<plat_swf_line_style> lines;     // index 0 is unused
    std::vector<plat_swf_edge> edges;
};

struct plat_swf_placed {
    uint16_t depth;
    int32_t shape;              // index into plat_swf_movie::shapes, -1 for none
    plat_swf_matrix matrix;
    plat_swf_cxform cxform;
};

struct plat_swf_movie {
    uint8_t version = 0;
    bool compressed = false;
    int32_t xmin = 0, xmax = 0, ymin = 0, ymax = 0;    // frame rectangle, twips
    uint32_t rate256 = 0;                               // frames a second, 8.8
    uint32_t background = 0xFFFFFFu;                    // 0xRRGGBB
    std::vector<plat_swf_shape> shapes;
    // frames[f] is the display list shown in frame f, sorted by depth.
    std::vector<std::vector<plat_swf_placed>> frames;
    int32_t unknown_tags = 0;                           // skipped by their length
};

// Parses a whole movie file. False with the reason in `error` for a movie
// that is refused; `movie` is then left empty.
bool plat_swf_parse(const uint8_t *data, size_t size, plat_swf_movie &movie, std::string &error);

// ---- the player ----

struct plat_swf_player;

// A player drawing width x height pictures. Null when the size is not
// positive.
plat_swf_player *plat_swf_create(int32_t width, int32_t height);
void plat_swf_destroy(plat_swf_player *player);

// Loads the movie a URL names and starts it playing at `now_ms`: "file://"
// alone unloads; "file://NAME" reads the data name NAME from the data
// folder ("dat\" NAME); any other URL (web addresses among them) is refused
// with a log line. A refused or unreadable movie unloads the player. True
// when a movie is loaded.
bool plat_swf_load_movie(plat_swf_player *player, const std::string &url, int64_t now_ms);
// The same for a movie already in memory; `name` goes into the log lines.
bool plat_swf_load_bytes(plat_swf_player *player, const uint8_t *data, size_t size, const char *name,
                         int64_t now_ms);
void plat_swf_unload(plat_swf_player *player);
bool plat_swf_loaded(const plat_swf_player *player);

// The frame clock runs from `now_ms` (the engine clock) at the movie's
// rate: frame = start frame + elapsed x rate, held at the last frame; a
// rate of 0 holds the frame. Frames count from 0.
void plat_swf_play(plat_swf_player *player, int64_t now_ms);
void plat_swf_stop(plat_swf_player *player, int64_t now_ms);
bool plat_swf_playing(const plat_swf_player *player);
// Goes to a frame (clamped to the movie); a playing movie plays on from it.
void plat_swf_goto_frame(plat_swf_player *player, int32_t frame, int64_t now_ms);
int32_t plat_swf_current_frame(const plat_swf_player *player, int64_t now_ms);
// 0 without a movie.
int32_t plat_swf_total_frames(const plat_swf_player *player);

// 0xRRGGBB in place of the movie's own background; -1 takes the movie's.
void plat_swf_set_background(plat_swf_player *player, int32_t rgb);
// The one scale mode there is: "showAll" fits the movie's frame into the
// picture keeping its aspect, centred, with the background around it.
// False for any other mode (it is then left as it was).
bool plat_swf_set_scale(plat_swf_player *player, const char *mode);
// Zoom(0) shows the whole view (100 %, no pan); Zoom(p) magnifies to p
// percent about the picture's centre (p clamped to 1..10000).
void plat_swf_zoom(plat_swf_player *player, int32_t percent);
// Moves the view by x, y pixels (mode 0; other modes are taken as 0),
// within the magnified movie.
void plat_swf_pan(plat_swf_player *player, int32_t x, int32_t y, int32_t mode);
// Mouse moves are taken and ignored: movies have no buttons here.
void plat_swf_mouse_move(plat_swf_player *player, int32_t buttons, int32_t x, int32_t y);

// Draws `frame` of the loaded movie into a top-down width x height picture
// of 0x00RRGGBB pixels (black without a movie). Anti-aliased: each pixel
// row is sampled on four sub-rows, each span covering pixels by its exact
// horizontal extent.
void plat_swf_draw(plat_swf_player *player, int32_t frame, uint32_t *pixels);
// Draws the picture of the last plat_swf_draw again, byte for byte, from
// the scene it kept (no rebuild): black before any draw, after a draw
// without a movie and after the movie changed. A caller that shows the
// same frame turn after turn draws into its own frame this way instead of
// keeping a copy of the whole picture.
void plat_swf_draw_again(plat_swf_player *player, uint32_t *pixels);
