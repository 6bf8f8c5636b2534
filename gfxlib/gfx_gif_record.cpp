// The gifmaker's recording: frames of the engine's output become images of
// a GIF model, which a snapshot writes to the data folder.
#include "gfxlib/gfx_gif_write.h"

#include "core/config.h"
#include "core/core_state.h"
#include "core/engine_clock.h"
#include "core/frame_pool.h"
#include "core/log.h"
#include "core/pack.h"
#include "gfxlib/gfx_gif_wu.h"
#include "gfxlib/gfx_tables.h"
#include "platform/plat_system.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

// Threads: the thread that delivers the gifmaker tool's messages.
gfx_gif_file *gfx_gif_recording;
int32_t gfx_gif_capture_width, gfx_gif_capture_height;
static uint8_t gif_palette_entries[256 * 4];
static gfx_gif_colour_map gif_palette = {256, gif_palette_entries};

void gfx_gif_palette_332()
{
    for (int i = 0; i < 256; i++) {
        uint8_t *e = gif_palette_entries + i * 4;
        e[0] = 255;
        e[1] = (uint8_t)((i & 7) << 5);
        e[2] = (uint8_t)((i & 0x38) << 2);
        e[3] = (uint8_t)(i & 0xC0);
    }
}

const gfx_gif_colour_map *gfx_gif_default_palette()
{
    return &gif_palette;
}

void gfx_gif_free()
{
    gfx_gif_file_free(gfx_gif_recording);
    gfx_gif_recording = nullptr;
}

static uint16_t clamp_u16(int32_t value)
{
    return (uint16_t)std::clamp(value, 0, 65535);
}

void gfx_gif_add_image(const uint32_t *pixels, int32_t delay)
{
    gfx_gif_file *model = gfx_gif_recording;
    if (!model)
        return;
    gfx_gif_screen *screen = model->screen;
    screen->width = gfx_gif_capture_width;
    screen->height = gfx_gif_capture_height;
    screen->global_map = 0;
    screen->colour_res = 8;
    screen->map_bits = 8;
    // The screen keeps its own copy: the model releases what it holds.
    if (screen->map->count == 256 || gfx_gif_map_set_count(screen->map, 256))
        memcpy(screen->map->entries, gif_palette_entries, sizeof gif_palette_entries);

    const uint16_t d = clamp_u16(delay);
    const uint8_t control[4] = {0, (uint8_t)d, (uint8_t)(d >> 8), 0};
    gfx_gif_ext_add(gfx_gif_append_ext(model, 249), control, 4);

    gfx_gif_image *image = gfx_gif_append_image(model);
    image->width = gfx_gif_capture_width;
    image->height = gfx_gif_capture_height;
    image->local_map = 1;
    image->map_bits = 8;
    if (!gfx_gif_map_set_count(image->map, 256) || !gfx_gif_image_alloc_rows(image)) {
        engine_log("gif: no memory for a %dx%d frame", image->width, image->height);
        gfx_gif_drop_last(model);
        return;
    }
    gfx_wu_quantize(pixels, (int64_t)image->width * image->height, image->pixels, image->map->entries);
}

// The capture box of the first frame: corners clamped to the frame, in
// either order.
static void capture_box(gfx_gif_capture *c)
{
    int32_t x0 = std::clamp(c->x0, 0, std::max(x_res - 1, 0)), x1 = std::clamp(c->x1, 0, std::max(x_res - 1, 0));
    int32_t y0 = std::clamp(c->y0, 0, std::max(y_res - 1, 0)), y1 = std::clamp(c->y1, 0, std::max(y_res - 1, 0));
    c->left = std::min(x0, x1);
    c->top = std::min(y0, y1);
    c->width = std::abs(x1 - x0) + 1;
    c->height = std::abs(y1 - y0) + 1;
}

static void start_recording(gfx_gif_capture *c)
{
    capture_box(c);
    const uint16_t loops = c->loop_forever ? 65535 : clamp_u16(c->loop_count);
    // A recording left over from before the count went back to 0 is
    // released, not leaked.
    gfx_gif_free();
    gfx_gif_recording = gfx_gif_new();
    gfx_gif_palette_332();
    gfx_gif_capture_width = c->width;
    gfx_gif_capture_height = c->height;
    // A loop count of 0 in the looping block means "for ever" to every
    // player: an animation that should play once carries no block at all.
    if (!c->loop)
        return;
    gfx_gif_ext *app = gfx_gif_append_ext(gfx_gif_recording, 255);
    gfx_gif_ext_add(app, reinterpret_cast<const uint8_t *>("NETSCAPE2.0"), 11);
    const uint8_t loop[3] = {1, (uint8_t)loops, (uint8_t)(loops >> 8)};
    gfx_gif_ext_add(app, loop, 3);
}

void gfx_gif_add_frame(int32_t slot, const uint32_t *frame, gfx_gif_capture *settings)
{
    if (!settings || !frame)
        return;
    if (slot < 0 || slot >= gfx_gif_capture_slots || !frame_pool[slot]) {
        engine_log("gif: no capture buffer in slot %d", slot);
        return;
    }
    if (settings->frames == 0)
        start_recording(settings);
    const int32_t left = settings->left, top = settings->top, w = settings->width, h = settings->height;
    // The box was fixed against the frame of its first capture: a frame
    // that no longer holds it (or a buffer smaller than a frame) is refused.
    if (left < 0 || top < 0 || w <= 0 || h <= 0 || (int64_t)left + w > x_res || (int64_t)top + h > y_res) {
        engine_log("gif: capture box %d,%d %dx%d outside the frame", left, top, w, h);
        return;
    }
    uint32_t *buffer = static_cast<uint32_t *>(frame_pool[slot]);
    for (int32_t row = 0; row < h; row++)
        memcpy(buffer + (size_t)row * w, frame + (size_t)(top + row) * x_res + left, (size_t)w * 4);

    int32_t delay = settings->use_fps && settings->fps >= 1 ? 100 / settings->fps : settings->delay;
    if (gfx_gif_recording)
        gfx_gif_add_image(buffer, delay);
    settings->frames++;
    settings->last_time = engine_run_time;
}

// Two saves within one second share a stamp: the later one takes the first
// free name of "-2", "-3" and on. The name is claimed with an exclusive
// create (which also makes a missing snapshot folder), so no snapshot is
// ever written over. Empty when no name could be had.
static std::string snapshot_free_name(const std::string &base)
{
    for (int n = 1; n < 1000; n++) {
        std::string path = n == 1 ? base + ".gif" : base + "-" + std::to_string(n) + ".gif";
        if (plat_create_exclusive(path))
            return path;
        if (!plat_path_exists(path))
            break;
    }
    return "";
}

void gfx_gif_snapshot_save()
{
    std::string folder = "snap";
    if (config_has("snap_dir")) {
        const char *value = config_value("snap_dir");
        if (pack_name_is_safe(value))
            folder = value;
        else
            engine_log("gif: snap_dir %s refused, saving under snap", value);
    }
    // The stamp is the show's; before the engine filled the call table the
    // name still holds a stamp's shape.
    std::string stamp = gfxlib_calls.datetime_stamp ? gfxlib_calls.datetime_stamp() : "000000-000000";
    const std::string base = "dat\\" + folder + "\\mrph-" + stamp;
    const std::string path = snapshot_free_name(base);
    if (path.empty() || !gfx_gif_write(path.c_str(), gfx_gif_recording))
        engine_log("gif: cannot write %s", (path.empty() ? base + ".gif" : path).c_str());
}
