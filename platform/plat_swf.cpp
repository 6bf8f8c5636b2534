// The player of our Flash layer: loading (with the file read capped), the
// frame clock on the engine clock, background, scale, zoom, pan and the
// draw. See plat_swf.h.
//
// Threads: a player is used by one thread at a time; nothing is shared.
#include "platform/plat_swf.h"
#include "platform/plat_swf_draw.h"

#include "core/log.h"
#include "platform/plat_system.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

// One movie with its clock, view and last built scene. Loading replaces the movie and resets the
// view; the picture size is fixed at creation, and the background outlives a load.
struct plat_swf_player {
    int32_t width, height;
    plat_swf_movie movie;
    bool loaded = false;
    // Frame clock: the frame shown at start_ms, and whether it runs on.
    bool playing = false;
    // The shown frame is worked out from this pair and the caller's time, so no timer or tick is
    // needed; the two must be changed together.
    int32_t start_frame = 0;
    int64_t start_ms = 0;
    // 0xRRGGBB, or -1 to use the movie's own colour.
    int32_t background = -1;
    int32_t zoom = 100;         // percent
    // In picture pixels, kept in range by clamp_pan.
    double pan_x = 0, pan_y = 0;
    plat_swf_scene scene;
    // The background the scene was last drawn on; -1: the last draw was
    // black (no movie, or none drawn since the movie changed).
    int64_t drawn_background = -1;
};

namespace {

// Reads at most `cap` + 1 bytes of a file, so a larger file is seen as
// such without reading it whole.
bool read_capped(const std::string &path, size_t cap, std::vector<uint8_t> &out, std::string &error)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    // The one byte extra tells a full file from one too large: with a cap of 10, a 10-byte file
    // stops at 10, while a longer one reaches 11 and is refused.
    out.assign(cap + 1, 0);
    size_t got = 0;
    while (got < out.size()) {
        const ssize_t n = read(fd, out.data() + got, out.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            // The text is taken before close, which may change errno.
            error = std::strerror(errno);
            close(fd);
            return false;
        }
        if (n == 0)
            break;
        got += (size_t)n;
    }
    close(fd);
    if (got > cap) {
        error = "file over the size limit";
        return false;
    }
    out.resize(got);
    return true;
}

// The view: the movie's frame fitted into the picture ("showAll"),
// centred, then magnified about the picture's centre and moved by the pan.
plat_swf_matrix view_of(const plat_swf_player &p)
{
    const plat_swf_movie &m = p.movie;
    // SWF coordinates are twips, 20 to a pixel.
    const double mw = (m.xmax - m.xmin) / 20.0, mh = (m.ymax - m.ymin) / 20.0;
    // The smaller ratio lets the whole frame fit: 550 x 400 in a 1100 x 1000 picture gives min(2,
    // 2.5) = 2, leaving bands of 100 pixels above and below.
    const double k = std::min(p.width / mw, p.height / mh);
    const double ox = (p.width - mw * k) / 2, oy = (p.height - mh * k) / 2;
    const double s = p.zoom / 100.0, cx = p.width / 2.0, cy = p.height / 2.0;
    // Goes straight from twips to picture pixels, so k is divided by 20.
    const double scale = k / 20.0 * s;
    plat_swf_matrix v;
    v.a = v.d = scale;
    // The fitted origin is scaled about the centre, then the pan is subtracted, so a positive pan
    // shows what lies further right. In the example above, with ymin 0 and zoom 200, ty is (100 -
    // 500) * 2 + 500 = -300 before the pan.
    v.tx = ((ox - m.xmin * k / 20.0) - cx) * s + cx - p.pan_x;
    v.ty = ((oy - m.ymin * k / 20.0) - cy) * s + cy - p.pan_y;
    return v;
}

// The pan stays within the magnified picture: at 100 % there is nothing
// to move over.
void clamp_pan(plat_swf_player &p)
{
    const double s = p.zoom / 100.0;
    // Half of what the magnified picture has over the plain one: 1100 pixels wide at 200 % allows
    // 550 either way. Below 100 % the range is 0, which centres the picture.
    const double rx = std::max(0.0, (s - 1) * p.width / 2), ry = std::max(0.0, (s - 1) * p.height / 2);
    p.pan_x = std::clamp(p.pan_x, -rx, rx);
    p.pan_y = std::clamp(p.pan_y, -ry, ry);
}

}  // namespace

plat_swf_player *plat_swf_create(int32_t width, int32_t height)
{
    if (width < 1 || height < 1)
        return nullptr;
    auto *p = new plat_swf_player;
    p->width = width;
    p->height = height;
    return p;
}

void plat_swf_destroy(plat_swf_player *player)
{
    delete player;
}

// Zoom, pan and background stay as they are; resetting drawn_background makes plat_swf_draw_again
// give black instead of the old scene.
void plat_swf_unload(plat_swf_player *player)
{
    if (!player)
        return;
    player->movie = {};
    player->loaded = false;
    player->playing = false;
    player->start_frame = 0;
    player->scene = {};
    player->drawn_background = -1;
}

bool plat_swf_loaded(const plat_swf_player *player)
{
    return player && player->loaded;
}

bool plat_swf_load_bytes(plat_swf_player *player, const uint8_t *data, size_t size, const char *name,
                         int64_t now_ms)
{
    if (!player)
        return false;
    // The old movie goes before parsing, so a failed load leaves the player empty.
    plat_swf_unload(player);
    std::string error;
    if (!plat_swf_parse(data, size, player->movie, error)) {
        engine_log("SWF: %s: %s", name ? name : "", error.c_str());
        return false;
    }
    const plat_swf_movie &m = player->movie;
    if (m.unknown_tags > 0)
        engine_log("SWF: %s: %d tags of kinds not played skipped", name ? name : "", (int)m.unknown_tags);
    if (m.rate256 == 0)
        engine_log("SWF: %s: frame rate 0, the first frame is held", name ? name : "");
    // Must come before plat_swf_play, which ignores a player that is not loaded.
    player->loaded = true;
    player->zoom = 100;
    player->pan_x = player->pan_y = 0;
    plat_swf_play(player, now_ms);
    return true;
}

bool plat_swf_load_movie(plat_swf_player *player, const std::string &url, int64_t now_ms)
{
    if (!player)
        return false;
    static const std::string scheme = "file://";
    if (url.compare(0, scheme.size(), scheme) != 0) {
        plat_swf_unload(player);
        engine_log("SWF: %s: only files of the data folder are played", url.c_str());
        return false;
    }
    const std::string name = url.substr(scheme.size());
    if (name.empty()) {
        plat_swf_unload(player);
        return false;
    }
    // The source names data files only; this holds for any other caller.
    const std::string path = plat_path("dat\\" + name);
    // The slashes added at both ends let the search also find a ".." that is the first or last
    // part of the path: "a/.." becomes "/a/../".
    if (name[0] == '\\' || name[0] == '/' || name.find(':') != std::string::npos ||
        ("/" + path + "/").find("/../") != std::string::npos) {
        plat_swf_unload(player);
        engine_log("SWF: %s: refused data path", name.c_str());
        return false;
    }
    std::vector<uint8_t> bytes;
    std::string error;
    if (!read_capped(path, plat_swf_size_max, bytes, error)) {
        plat_swf_unload(player);
        engine_log("SWF: %s: %s", name.c_str(), error.c_str());
        return false;
    }
    return plat_swf_load_bytes(player, bytes.data(), bytes.size(), name.c_str(), now_ms);
}

int32_t plat_swf_total_frames(const plat_swf_player *player)
{
    return player && player->loaded ? (int32_t)player->movie.frames.size() : 0;
}

int32_t plat_swf_current_frame(const plat_swf_player *player, int64_t now_ms)
{
    if (!player || !player->loaded)
        return 0;
    int64_t frame = player->start_frame;
    if (player->playing) {
        const int64_t elapsed = std::max<int64_t>(0, now_ms - player->start_ms);
        // rate256 is frames per second times 256, and time is in ms, hence 256 * 1000. At 24
        // frames per second (6144), 500 ms gives 500 * 6144 / 256000 = 12 frames.
        frame += elapsed * (int64_t)player->movie.rate256 / 256000;
    }
    // The movie does not loop: past the end the last frame is held, while plat_swf_playing still
    // answers true.
    return (int32_t)std::clamp<int64_t>(frame, 0, plat_swf_total_frames(player) - 1);
}

// Play and stop both restart the clock from the frame shown now.
static void set_playing(plat_swf_player *player, int64_t now_ms, bool playing)
{
    if (!player || !player->loaded)
        return;
    // The frame must be read before start_ms and playing change, as it is computed from them.
    player->start_frame = plat_swf_current_frame(player, now_ms);
    player->start_ms = now_ms;
    player->playing = playing;
}

void plat_swf_play(plat_swf_player *player, int64_t now_ms)
{
    set_playing(player, now_ms, true);
}

void plat_swf_stop(plat_swf_player *player, int64_t now_ms)
{
    set_playing(player, now_ms, false);
}

bool plat_swf_playing(const plat_swf_player *player)
{
    return player && player->loaded && player->playing;
}

// Leaves the playing flag alone: a running movie goes on from the new frame, a stopped one holds
// it.
void plat_swf_goto_frame(plat_swf_player *player, int32_t frame, int64_t now_ms)
{
    if (!player || !player->loaded)
        return;
    player->start_frame = std::clamp(frame, 0, plat_swf_total_frames(player) - 1);
    player->start_ms = now_ms;
}

void plat_swf_set_background(plat_swf_player *player, int32_t rgb)
{
    if (player)
        player->background = rgb < 0 ? -1 : rgb & 0xFFFFFF;
}

// Only answers whether the mode is the one view_of implements; nothing is stored.
bool plat_swf_set_scale(plat_swf_player *, const char *mode)
{
    return mode && std::strcmp(mode, "showAll") == 0;
}

void plat_swf_zoom(plat_swf_player *player, int32_t percent)
{
    if (!player)
        return;
    // Zero means back to the plain view, not a size; other values are absolute percentages held to
    // 1..10000.
    if (percent == 0) {
        player->zoom = 100;
        player->pan_x = player->pan_y = 0;
        return;
    }
    player->zoom = std::clamp(percent, 1, 10000);
    // A smaller zoom leaves less room, so an earlier pan may now be out of range.
    clamp_pan(*player);
}

void plat_swf_pan(plat_swf_player *player, int32_t x, int32_t y, int32_t)
{
    if (!player)
        return;
    player->pan_x += x;
    player->pan_y += y;
    clamp_pan(*player);
}

void plat_swf_mouse_move(plat_swf_player *, int32_t, int32_t, int32_t) {}

// Draws the frame the caller names, without consulting the clock; plat_swf_current_frame supplies
// the number for a playing movie.
void plat_swf_draw(plat_swf_player *player, int32_t frame, uint32_t *pixels)
{
    if (!player || !pixels)
        return;
    if (!player->loaded) {
        player->drawn_background = -1;
        plat_swf_draw_again(player, pixels);
        return;
    }
    plat_swf_build_scene(player->movie, frame, view_of(*player), player->scene);
    const uint32_t bg = player->background >= 0 ? (uint32_t)player->background : player->movie.background;
    // Kept with the scene so that plat_swf_draw_again can repeat this picture.
    player->drawn_background = bg;
    plat_swf_draw_scene(player->scene, bg, pixels, player->width, player->height);
}

// Repeats the last draw without rebuilding the scene, so changes to zoom, pan or background since
// then show only after the next plat_swf_draw.
void plat_swf_draw_again(plat_swf_player *player, uint32_t *pixels)
{
    if (!player || !pixels)
        return;
    if (player->drawn_background < 0)
        std::fill(pixels, pixels + (size_t)player->width * (size_t)player->height, 0u);
    else
        plat_swf_draw_scene(player->scene, (uint32_t)player->drawn_background, pixels, player->width, player->height);
}
