// swfplay: the handler, the movie list, the players and their keys, the
// per-tick zoom and pan, and the render that builds a movie frame's scene
// only when the frame changed or a redraw was asked. Either way the
// picture is drawn straight into the channel's frame: drawing the kept
// scene again costs less than copying a kept frame-size picture over it.
// See swfplay.h.
//
// Threads: see swfplay.h. `instances[c]` is channel c's: its lock guards
// the player and the frame last drawn; the redraw flag is atomic because
// the tick sets it on the engine thread.
#include "sources/generative/swfplay.h"
#include "sources/generative/generative_sources.h"

#include "core/confman.h"
#include "core/core_state.h"
#include "core/engine_clock.h"
#include "core/engine_settings.h"
#include "core/frame_pool.h"
#include "core/input_event.h"
#include "core/log.h"
#include "core/pack.h"
#include "core/source.h"
#include "platform/plat_swf.h"
#include "sources/picture/picture_source.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>

std::vector<swfplay_movie> swfplay_movies;
// Before the first reset the block already reads as "no movie".
swfplay_params swfplay_defaults = {-1, 0, 0, 0, 200, 200, 0, 0, 0, 0, 1, 0, 0, 0, {}};

namespace {

struct instance {
    std::mutex lock;
    plat_swf_player *player = nullptr;
    size_t pixels = 0;                  // the player's picture, x_res x y_res at its start
    int32_t last_drawn = -1;            // -1 forces a draw
    std::atomic<uint8_t> redraw{0};
};
instance instances[swfplay_channels];

void fill_defaults(swfplay_params &p)
{
    const int32_t total = p.total_frames, rate = p.rate, load_time = p.load_time;
    p = {};
    p.movie = -1;
    p.zoom = p.zoom_applied = 200;
    p.bank = 1;
    // These three are left as they were: only a load sets them.
    p.total_frames = total, p.rate = rate, p.load_time = load_time;
}

bool init_players()
{
    for (instance &in : instances) {
        std::lock_guard guard(in.lock);
        if (!in.player)
            in.player = plat_swf_create(x_res, y_res);
        if (!in.player)
            return false;
        in.pixels = (size_t)x_res * (size_t)y_res;
        in.last_drawn = -1;
        in.redraw = 0;
    }
    return true;
}

void shutdown_players()
{
    for (instance &in : instances) {
        std::lock_guard guard(in.lock);
        plat_swf_destroy(in.player);
        in.player = nullptr;
        in.pixels = 0;
        in.last_drawn = -1;
    }
}

void release(int32_t slot)
{
    if (slot < 0 || slot >= swfplay_channels)
        return;
    instance &in = instances[slot];
    std::lock_guard guard(in.lock);
    plat_swf_load_movie(in.player, "file://", engine_time);
    in.last_drawn = -1;
}

void load_row(instance &in, swfplay_params &p, int32_t row)
{
    const swfplay_movie &m = swfplay_movies[(size_t)row];
    std::lock_guard guard(in.lock);
    plat_swf_set_scale(in.player, "showAll");
    plat_swf_load_movie(in.player, m.url, engine_time);
    plat_swf_zoom(in.player, 100);
    plat_swf_play(in.player, engine_time);
    in.last_drawn = -1;
    in.redraw = 0;
    p.total_frames = plat_swf_total_frames(in.player);
    p.rate = 25;
    p.load_time = engine_time;
    plat_swf_set_background(in.player, m.bgcolor);
    p.movie = row;
    p.zoom = 0;
    p.pan_x = p.pan_y = 0;
}

// A zoom key: 0 stands for 100, and the keys keep the zoom within 5..400
// so the tick's square root never sees a negative number.
void zoom_key(instance &in, swfplay_params &p, int32_t step)
{
    p.zoom = std::clamp((p.zoom == 0 ? 100 : p.zoom) + step, 5, 400);
    plat_swf_zoom(in.player, 0);
    plat_swf_zoom(in.player, 100 + step);
}

void control_key(instance &in, swfplay_params &p, uint8_t key)
{
    std::lock_guard guard(in.lock);
    plat_swf_player *player = in.player;
    const int64_t now = engine_time;
    switch (key) {
    case 'A': plat_swf_pan(player, 0, 16, 0); break;
    case 'O': plat_swf_pan(player, -16, 0, 0); break;
    case 'P': plat_swf_pan(player, 16, 0, 0); break;
    case 'Q': plat_swf_pan(player, 0, -16, 0); break;
    case 'B': plat_swf_stop(player, now); break;
    case 'V': plat_swf_play(player, now); break;
    case 'M':
    case 'N':
        plat_swf_goto_frame(player, plat_swf_current_frame(player, now) + (key == 'M' ? 1 : -1), now);
        plat_swf_stop(player, now);
        break;
    case 'X': zoom_key(in, p, 5); break;
    case 'Z': zoom_key(in, p, -5); break;
    default: break;
    }
}

void select_movie(source_ctx *ctx)
{
    const input_event *ev = ctx->input;
    if (!ev || !ctx->params || ctx->slot >= swfplay_channels)
        return;
    swfplay_params &p = *static_cast<swfplay_params *>(ctx->params);
    instance &in = instances[ctx->slot];
    // Alt is the steering modifier: a key with Alt steers, never loads.
    if (ev->type == input_key_down && ev->ctrl == 0 && ev->alt == 0) {
        if (ev->key >= '0' && ev->key <= '9') {
            p.bank = (uint8_t)(ev->key - '0');
        } else {
            // Every matching row loads in list order; the last one stays.
            for (size_t row = 0; row < swfplay_movies.size(); row++)
                if (swfplay_movies[row].bank == p.bank && swfplay_movies[row].key == ev->key)
                    load_row(in, p, (int32_t)row);
        }
    }
    if (ev->type == input_key_down && ev->alt != 0)
        control_key(in, p, ev->key);
    if (ev->type == input_mouse_event) {
        p.mouse_x = ev->x;
        p.mouse_y = ev->y;
        p.mouse_buttons = ev->button1 | ev->button2 << 1;
        in.redraw = 1;
        std::lock_guard guard(in.lock);
        plat_swf_mouse_move(in.player, p.mouse_buttons, p.mouse_x, p.mouse_y);
    }
}

void tick(source_ctx *ctx)
{
    if (!ctx->params || ctx->slot >= swfplay_channels)
        return;
    swfplay_params &p = *static_cast<swfplay_params *>(ctx->params);
    if (p.movie == -1)
        return;
    instance &in = instances[ctx->slot];
    std::lock_guard guard(in.lock);
    plat_swf_mouse_move(in.player, p.mouse_buttons, p.mouse_x, p.mouse_y);
    in.redraw = 1;
    bool zoomed = false;
    if (p.zoom != p.zoom_applied) {
        p.zoom = p.zoom == 0 ? 100 : std::clamp(p.zoom, 5, 400);
        plat_swf_zoom(in.player, 0);
        plat_swf_zoom(in.player, p.zoom);
        p.zoom_applied = p.zoom;
        zoomed = true;
    }
    if (zoomed || p.pan_x != p.pan_applied_x || p.pan_y != p.pan_applied_y) {
        const float v = std::sqrt((float)p.zoom / 100.0f * 16.0f);
        const auto step = [v](int32_t pan, int32_t applied) {
            return (int32_t)std::trunc((float)((int64_t)pan - applied - 1) * v);
        };
        plat_swf_pan(in.player, step(p.pan_x, p.pan_applied_x), step(p.pan_y, p.pan_applied_y), 0);
        p.pan_applied_x = p.pan_x;
        p.pan_applied_y = p.pan_y;
    }
}

void render(source_ctx *ctx)
{
    uint32_t *frame = picture_source_frame(ctx);
    if (!frame || !ctx->params)
        return;
    const swfplay_params &p = *static_cast<const swfplay_params *>(ctx->params);
    const int32_t slot = ctx->slot;
    if (p.movie == -1 || slot >= swfplay_channels) {
        picture_source_clear(frame);
    } else {
        instance &in = instances[slot];
        std::lock_guard guard(in.lock);
        if (!in.player || in.pixels != frame_bytes() / 4) {
            picture_source_clear(frame);
        } else {
            const int32_t current = plat_swf_current_frame(in.player, engine_time);
            if (in.redraw.exchange(0) || current != in.last_drawn) {
                in.last_drawn = current;
                plat_swf_draw(in.player, current, frame);
            } else {
                plat_swf_draw_again(in.player, frame);
            }
        }
    }
    // The preview samples this channel's own frame, whichever thread
    // renders it.
    if (engine_settings.gui_visible && slot < swfplay_channels && slot == source_panel_side_channel() &&
        x_res >= source_panel_preview_width && y_res >= source_panel_preview_height)
        source_panel_sample(swfplay_previews, slot, frame);
}

void load(source_ctx *ctx)
{
    if (!init_players()) {
        engine_log("! ERROR ! can't init flash replay plugin");
        ctx->load_error = 1;
        shutdown_players();
        return;
    }
    swfplay_read_list();
}

}  // namespace

void swfplay_read_list()
{
    swfplay_movies.clear();
    if (!confman_open(confman_swfplay))
        return;
    uint8_t bank = 0, key = 0;
    char file[260] = {};
    confman_column *columns = confman_swfplay.columns;
    columns[0].dest = &bank;
    columns[1].dest = &key;
    columns[2].dest = file;
    int32_t row = 0;
    while (confman_read_row(confman_swfplay)) {
        row++;
        const std::string name = file;
        if (name.find("http://") != std::string::npos) {
            engine_log("SWFPLAY: row %d refused: web address %s", (int)row, name.c_str());
            continue;
        }
        const std::string data_name = "swfplay\\" + name;
        if (name.empty() || !pack_name_is_safe(data_name.c_str())) {
            engine_log("SWFPLAY: row %d refused: %s is not a file of the data folder", (int)row, name.c_str());
            continue;
        }
        swfplay_movies.push_back({bank, key, "file://" + data_name, -1});
    }
    confman_close(confman_swfplay);
    for (int i = 0; i < 3; i++)
        columns[i].dest = nullptr;
}

void swfplay_handler(uint8_t code, source_ctx *ctx)
{
    switch (code) {
    case msg_load:
        load(ctx);
        break;
    case msg_reset:
        fill_defaults(swfplay_defaults);
        break;
    case msg_tick:
        tick(ctx);
        break;
    case msg_input:
        select_movie(ctx);
        break;
    case msg_render:
        render(ctx);
        break;
    case msg_deactivate:
        release(ctx->slot);
        break;
    case msg_free:
        for (int32_t c = 0; c < swfplay_channels; c++)
            release(c);
        shutdown_players();
        swfplay_movies.clear();
        swfplay_free_panel();
        break;
    case msg_build_panels:
        swfplay_build_panel(ctx);
        break;
    default:
        break;
    }
    source_answer(ctx, &swfplay_defaults, swfplay_block_size);
}
