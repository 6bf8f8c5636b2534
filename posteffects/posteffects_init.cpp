// The posteffect unit's start-up: every buffer and table the stages read
// but never build themselves, and the font, offset, overlay and mask lists.
// It runs once on the engine thread while the loading screen draws on its
// own thread, so it sleeps a millisecond between its longer steps.
//
// Threads: engine thread, before any set exists.
#include "posteffects/posteffects.h"

#include "core/config.h"
#include "core/core_state.h"
#include "core/crand.h"
#include "core/frame_pool.h"
#include "core/load_steps.h"
#include "core/rows.h"
#include "gfxlib/gfx_load.h"
#include "gfxlib/gfx_tables.h"
#include "platform/plat_system.h"
#include "posteffects/posteffects_resources.h"
#include "posteffects/stages/posteffects_stages.h"
#include "posteffects/posteffects_tables.h"

#include <algorithm>
#include <cstring>

int32_t posteffects_gens_all;
picture posteffects_emboss_light;
const char posteffects_emboss_light_name[] = "morphotrack\\posteffects\\emboss_light.tga";

// Lets the loading screen's thread draw between the longer steps.
// False when the program is quitting: the loading stops there, and the
// shutdown frees what was made.
static bool posteffects_pause()
{
    plat_sleep_ms(1);
    return engine_state != engine_quitting;
}

// The stores and maps of render slot s, in the order the stages' slots
// were laid out.
static void posteffects_alloc_slot(int s)
{
    size_t frame = frame_bytes();
    size_t bytes_map = (size_t)x_res * (size_t)y_res;
    posteffects_take(&frame_pool[pool_snapshot + s], frame);
    posteffects_take(&frame_pool[pool_zoom_map + s], frame);
    posteffects_take(&frame_pool[pool_feedback + s], frame);
    posteffects_take(&frame_pool[pool_merge + s], frame);
    posteffects_take(&frame_pool[pool_noise + s], frame);
    posteffects_take(&frame_pool[pool_grad_vect_map + s], bytes_map);
    posteffects_take(&frame_pool[pool_emboss_map + s], posteffects_emboss_map_bytes);
    for (void *&store : posteffect_gapper_stores[s])
        posteffects_take(&store, frame);
    posteffects_take(&frame_pool[pool_offset_map + s], frame);
}

static void posteffects_fill_noise()
{
    uint8_t *noise = static_cast<uint8_t *>(posteffects_take(&frame_pool[pool_noise_work], frame_bytes()));
    if (!noise)
        return;
    // The bytes are this thread's generator in order: each band starts at
    // the state its first byte's draw follows, and the thread's generator
    // ends where the last draw leaves it.
    const size_t n = frame_bytes();
    const int64_t band = 65536;
    const uint32_t start = crand_state_now();
    rows_for(0, (int64_t)((n + band - 1) / band), [&](int64_t b) {
        uint32_t state = crand_state_after(start, (uint64_t)(b * band));
        for (size_t i = (size_t)(b * band), end = std::min(n, (size_t)((b + 1) * band)); i < end; i++)
            noise[i] = (uint8_t)(crand_next(state) % 255);
    });
    csrand(crand_state_after(start, n));
}

static void posteffects_fill_grey_palette()
{
    for (int i = 0; i < 256; i++)
        memset(posteffects_grey_palette + 3 * i, i, 3);
}

static void posteffects_fill_row_offsets()
{
    posteffects_row_offsets.assign((size_t)(y_res > 0 ? y_res : 0), 0);
    for (int32_t r = 0; r < y_res; r++)
        posteffects_row_offsets[(size_t)r] = r * x_res * 4;
}

static void posteffects_load_emboss_light()
{
    gfx_picture_release(&posteffects_emboss_light);
    gfx_picture_load_unscaled(posteffects_emboss_light_name, &posteffects_emboss_light);
    frame_pool[pool_emboss_light] = &posteffects_emboss_light;
}

static void posteffects_fill_difference()
{
    uint8_t *table = static_cast<uint8_t *>(posteffects_take(&frame_pool[pool_difference], 65536));
    if (!table)
        return;
    for (int a = 0; a < 256; a++)
        for (int b = 0; b < 256; b++)
            table[a * 256 + b] = (uint8_t)(a > b ? a - b : 0);
}

void posteffects_release()
{
    const int per_slot[] = {pool_snapshot, pool_zoom_map, pool_feedback,  pool_merge,
                            pool_noise,    pool_grad_vect_map, pool_emboss_map, pool_offset_map};
    for (int s = 0; s < 4; s++) {
        posteffects_noise_forget(s);
        for (int base : per_slot)
            frame_pool_drop(&frame_pool[base + s]);
        for (void *&store : posteffect_gapper_stores[s])
            frame_pool_drop(&store);
        frame_pool_drop(&frame_pool[pool_sphere + s]);
    }
    for (int i = 0; i < 8; i++)
        frame_pool_drop(&frame_pool[pool_lens_tables + i]);
    const int shared[] = {pool_noise_work, pool_difference, pool_polar,       pool_polar + 1,   pool_polar + 2,
                          pool_polar + 3,  pool_rays,       pool_rays + 1, pool_lens_unused, pool_lens_unused + 1};
    for (int slot : shared)
        frame_pool_drop(&frame_pool[slot]);
    posteffects_free();
    vectorize_release(pool_vectorize);
    posteffects_free_lists();
    if (frame_pool[pool_emboss_light] == &posteffects_emboss_light)
        frame_pool[pool_emboss_light] = nullptr;
}

void posteffects_init()
{
    posteffects_release();
    // Each slot clears some hundred MB at full HD: a quit is looked at
    // between them (no pause: the loading screen gets its turn below), so
    // Ctrl-C during loading ends the program at once.
    {
        load_step timer("posteffects slots");
        for (int s = 0; s < 4; s++) {
            posteffects_alloc_slot(s);
            if (engine_state == engine_quitting)
                return;
        }
    }

    load_step_run("posteffects noise", posteffects_fill_noise);
    posteffects_fill_grey_palette();
    size_t lens = (size_t)x_res * (size_t)x_res * 4;
    {
        load_step timer("posteffects lens buffers");
        for (int i : {0, 4, 1, 5, 2, 6, 3, 7}) {
            posteffects_take(&frame_pool[pool_lens_tables + i], lens);
            if (engine_state == engine_quitting)
                return;
        }
    }
    if (!posteffects_pause())
        return;

    load_step_run("posteffects fonts", posteffects_load_fonts);

    posteffects_fill_row_offsets();
    load_step_run("posteffects emboss light", posteffects_load_emboss_light);
    if (!posteffects_pause())
        return;
    posteffects_fill_difference();

    load_step_run("posteffects buffers", posteffects_alloc_buffers);
    if (!posteffects_pause())
        return;
    load_step_run("posteffects lens tables", posteffects_build_lens_tables);
    load_step_run("posteffects cell weights", posteffects_build_cell_weights);
    load_step_run("posteffects 3d", [] { posteffects_setup_3d(x_res - 1, y_res - 1); });
    gfx_init_bilinear2();
    if (!posteffects_pause())
        return;

    load_step_run("posteffects offsets", posteffects_load_offsets);
    posteffects_build_overlay_list();
    for (int s = 0; s < 4; s++)
        posteffects_combo_fade_clear(s);
    if (!posteffects_pause())
        return;

    load_step_run("posteffects masks", posteffects_load_masks);
    posteffects_gens_all = config_has("posteffects_gens_all") ? 1 : 0;
}
