// The clip table, the decoder records of the channels, opening, closing and
// fetching, the stretch maps and the frame provider.
//
// Threads: see aviplay.h. Every decoder call (a channel's fetch, a
// thumbnail maker's) and every map build runs under aviplay_lock; use
// counts change through atomic increments and decrements.
#include "sources/picture/aviplay.h"

#include "core/core_state.h"
#include "core/log.h"
#include "core/rows.h"
#include "gfxlib/gfx_picture.h"
#include "platform/plat_clip.h"
#include "platform/plat_system.h"

#include <atomic>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <vector>

aviplay_clip aviplay_clips[aviplay_max_clips];
int32_t aviplay_clip_count = 0;
std::mutex aviplay_lock;

void aviplay_clip_reset(aviplay_clip &c)
{
    memset(&c, 0, sizeof c);
    c.loop = 1;
    c.midi = c.midi_note = -1;
    c.start_frame = c.end_frame = -1;
    c.start_time = c.end_time = -1;
}

bool aviplay_open_avi(const char *path, aviplay_avi *a)
{
    *a = aviplay_avi{};
    plat_clip_info info;
    a->clip = plat_clip_open(plat_path(path), &info);
    if (!a->clip)
        return false;
    a->fps = info.fps;
    a->handler = info.handler;
    a->start = info.start;
    a->length = info.length;
    a->width = info.width;
    a->height = info.height;
    a->ok = 1;
    return true;
}

// Each record owns its decoder, so releasing one never touches another
// channel's; the record is left empty.
void aviplay_release_avi(aviplay_avi *a)
{
    if (a->ok && a->clip)
        plat_clip_close(a->clip);
    a->clip = nullptr;
    a->ok = 0;
}

const uint32_t *aviplay_get_frame(aviplay_avi *a, int32_t index)
{
    a->last_index = index;
    // A negative index (a negative range line) is as far outside the
    // stream as one past its end.
    if (!a->ok || index < 0 || index >= a->length)
        return nullptr;
    // The picture's conversion takes the threads a loop here would: the
    // whole team in a turn of one team, the part's own in a part.
    return plat_clip_frame(a->clip, index + a->start, rows_team_size());
}

void aviplay_open_clip(aviplay_clip &clip, aviplay_avi *a)
{
    if (clip.bad) {
        clip.open = 0;
        return;
    }
    if (!aviplay_open_avi(clip.path, a)) {
        engine_log("AVI %s UNKNOWN CODEC", clip.path);
        clip.open = 0;
        clip.bad = 1;
        return;
    }
    clip.width = a->width;
    clip.height = a->height;
    clip.fps = clip.deinterlace ? a->fps * 2.0 : a->fps;
    clip.frame_count = a->length;
    if (clip.frame_count < 2) {
        engine_log("AVI AT LEAST 2 FRAMES LONG :-) (%s)", clip.path);
        clip.open = 0;
        clip.bad = 1;
        return;
    }
    clip.open = 1;
    clip.bad = 0;
}

void aviplay_close_clip(aviplay_clip &clip, aviplay_avi *a)
{
    aviplay_release_avi(a);
    clip.open = 0;
}

void aviplay_free_clip_frames(aviplay_clip &clip)
{
    free(clip.stretch_map);
    clip.stretch_map = nullptr;
    clip.stretch_rows = 0;
}

void aviplay_build_stretch_map(aviplay_clip &clip)
{
    std::lock_guard<std::mutex> hold(aviplay_lock);
    free(clip.stretch_map);
    clip.stretch_map = nullptr;
    clip.stretch_rows = 0;
    const int32_t w = clip.width, h = clip.height, W = x_res, H = y_res;
    if (w < 1 || h < 1 || W < 1 || H < 1)
        return;
    // The copy paths of the paint serve these without a map.
    if (clip.nostretch && w <= W && h <= H)
        return;
    if (!clip.zoom_all && ((w == W && h <= H) || w == W / 2))
        return;
    const size_t bytes = (size_t)W * H * 4;
    auto *map = static_cast<int32_t *>(calloc((size_t)W * H, 4));
    if (!map) {
        engine_log("ALLOC_MEM ERROR [size:%d]", (int)bytes);
        alloc_mem_error = 1;
        return;
    }
    const int32_t dx = (w << 16) / W;
    const int32_t hs = h * W / w;
    int32_t dy, y0, a;
    if (hs >= H) {
        const int32_t crop = (int32_t)((float)h - (float)w / ((float)W / (float)H));
        dy = -((((h - crop) << 16) - 65536) / H);
        y0 = (h << 16) - ((crop >> 1) << 16);
        a = 0;
    } else {
        const int32_t ws = w * H / h;
        dy = -(((h << 16) - 65536) / H);
        y0 = h << 16;
        a = (ws - W) >> 1;
    }
    // Column offsets once; rows and columns held inside the clip so a
    // rounding at an edge never reads past the frame.
    std::vector<int32_t> cols((size_t)W);
    for (int32_t x = 0; x < W; x++) {
        int64_t c = ((int64_t)a + (int64_t)x * dx) >> 14;
        c &= ~(int64_t)3;
        cols[x] = (int32_t)std::min<int64_t>(std::max<int64_t>(c, 0), (int64_t)(w - 1) * 4);
    }
    for (int32_t r = 0; r < H; r++) {
        int64_t row = ((int64_t)y0 + (int64_t)r * dy - 65536) >> 16;
        row = std::min<int64_t>(std::max<int64_t>(row, 0), h - 1);
        const int32_t base = (int32_t)(row * w * 4);
        int32_t *out = map + (size_t)r * W;
        for (int32_t x = 0; x < W; x++)
            out[x] = base + cols[x];
    }
    clip.stretch_map = map;
    // Built from one column table and one row offset per row: the paint
    // can read it a row at a time.
    clip.stretch_rows = 1;
}

int aviplay_frame_provider(picture **out, int n, int *kind)
{
    if (kind)
        *kind = 5;
    if (!out)
        return aviplay_clip_count;
    *out = nullptr;
    if (n >= 0 && n < aviplay_clip_count && !aviplay_clips[n].bad && aviplay_clips[n].thumbnail.pixels)
        *out = &aviplay_clips[n].large_thumbnail;
    return 0;
}

void aviplay_copy(aviplay_params &p)
{
    // The copied record names the other channel's decoder: this channel
    // opens one of its own.
    p.avi = aviplay_avi{};
    p.frame_bits = nullptr;
    if (p.clip < 0 || p.clip >= aviplay_clip_count) {
        p.clip = -1;
        return;
    }
    aviplay_clip &c = aviplay_clips[p.clip];
    std::atomic_ref<int32_t>(c.use_count).fetch_add(1);
    if (!c.preload)
        aviplay_open_clip(c, &p.avi);
}

void aviplay_clear()
{
    for (int32_t i = 0; i < aviplay_clip_count; i++) {
        aviplay_clip &c = aviplay_clips[i];
        aviplay_free_clip_frames(c);
        gfx_picture_release(&c.thumbnail);
        gfx_picture_release(&c.large_thumbnail);
        aviplay_clip_reset(c);
    }
    aviplay_clip_count = 0;
}
