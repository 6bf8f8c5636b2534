// The posteffect unit: its handler, the render of a set's stages in the
// set's own order, the set chain, the tick of a set and the stores that
// follow the channels when their rows are copied, swapped or rotated.
//
// Threads: see posteffects.h. posteffects_slot_locks serialise the renders
// of one set; everything else here is engine-thread state.
#include "posteffects/posteffects.h"

#include "core/core_state.h"
#include "core/source.h"
#include "mixer/mixer.h"
#include "posteffects/posteffects_combos.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <utility>

uint8_t *posteffect_sets[4];
uint8_t *posteffect_work_set;
posteffect_set posteffect_default_set;
std::array<void *, 2> posteffect_gapper_stores[4];

// One lock per render slot: a chained render may ask for the set of a
// channel that a render worker is rendering at the same moment.
static std::mutex posteffects_slot_locks[4];

posteffect_set *posteffects_set_of(int32_t slot)
{
    if (slot < 0 || slot > 3)
        return nullptr;
    return reinterpret_cast<posteffect_set *>(posteffect_sets[slot]);
}

void posteffects_mark_rebuild(posteffect_set *set)
{
    set->zoom_cache = -1;
    set->emboss_cache_level = -1;
    set->emboss_cache_x = -1;
    set->emboss_cache_y = -1;
    set->offset_cache_level = -1;
    set->offset_cache_map = -1;
    // VECT GRAD's index map stays with the render slot while the set moves:
    // a set arriving on another slot must not take that slot's map for its
    // own.
    set->grad_vect_map_type = 255;
}

// A set read from a combo file or written by hand may hold any order: an id
// outside the table is never run, and sorts by the lowest key.
static int32_t posteffects_key_of(const posteffect_set *set, int32_t id)
{
    if (id < 0 || id >= posteffect_stage_count)
        return 0;
    return set->pipeline[id].key;
}

static void posteffects_run_stages(posteffect_set *set, source_ctx *ctx)
{
    frame_pool[pool_rendered_set + ctx->slot] = set;
    // Stable, so stages with equal keys keep the order they had: with no
    // keys at all the table order stays, frame after frame.
    std::stable_sort(std::begin(set->order), std::end(set->order), [set](int32_t a, int32_t b) {
        return posteffects_key_of(set, a) < posteffects_key_of(set, b);
    });
    // Stages with a row form gather into groups that run band by band in
    // one region; any other stage runs on its own once the rows gathered
    // before it are done.
    posteffects_fuse_group group;
    for (int32_t id : set->order) {
        if (id < 0 || id >= posteffect_stage_count)
            continue;
        const posteffect_stage &stage = posteffect_stages[id];
        if (!stage.enabled || !stage.apply || !stage.enabled(set))
            continue;
        posteffect_row_job job;
        const posteffect_prepared p = stage.prepare ? stage.prepare(ctx, &job) : posteffect_prep_whole;
        if (p == posteffect_prep_rows) {
            group.add(ctx, job);
        } else if (p == posteffect_prep_whole) {
            group.flush(ctx);
            stage.apply(ctx);
        }
    }
    group.flush(ctx);
    if (set->mask && posteffects_masks_loaded)
        posteffects_mask_pass(ctx);
}

void posteffects_render(source_ctx *ctx)
{
    posteffect_set *set = static_cast<posteffect_set *>(ctx->params);
    if (!set || ctx->slot > 3 || !ctx->frame || !*ctx->frame)
        return;
    std::lock_guard<std::mutex> hold(posteffects_slot_locks[ctx->slot]);
    // A chained set runs because it was asked for, even with allfx off.
    if (set->allfx || ctx->next_set != -1)
        posteffects_run_stages(set, ctx);
    if (set->plusfx && set->plusfx_pos <= 3)
        ctx->next_set = set->plusfx_pos;
}

// pos + speed * m * n / 256 (the division truncating) brought into
// 0..size-1. The product is taken wide: a set read from a file may hold
// any speed.
int32_t posteffects_scroll(int32_t pos, int32_t speed, int64_t m, int64_t n, int32_t size)
{
    if (size <= 0)
        return 0;
    __int128 v = (__int128)pos + (__int128)speed * m * n / 256;
    v %= size;
    return (int32_t)(v < 0 ? v + size : v);
}

void posteffects_tick(source_ctx *ctx)
{
    posteffect_set *s = static_cast<posteffect_set *>(ctx->params);
    if (!s)
        return;
    // A running combo fade owns the set: it moves the position itself.
    if (posteffects_fade_tick(s, ctx->slot, ctx->step))
        return;
    int64_t n = ctx->step;
    int64_t m = 256 - (int64_t)s->shift_delay;
    // The scroll wraps by modulo: one subtraction of the frame size is not
    // enough once a step is longer than the frame, and the position would
    // then drift away without end.
    s->pos_x = posteffects_scroll(s->pos_x, s->shift_x, m, n, x_res);
    s->pos_y = posteffects_scroll(s->pos_y, s->shift_y, m, n, y_res);
    posteffects_autochange_tick(s, ctx->slot, ctx->step);
    for (lfo_gen &g : s->gen)
        lfo_gen_step(&g, ctx->step);
}

static bool posteffects_slot_ok(int32_t slot)
{
    return slot >= 0 && slot <= 3;
}

static void posteffects_copy_frame(int pool_base, int32_t from, int32_t to)
{
    frame_copy(frame_pool[pool_base + to], frame_pool[pool_base + from]);
}

void posteffects_copy_stores(source_ctx *ctx)
{
    posteffect_set *s = static_cast<posteffect_set *>(ctx->params);
    int32_t from = ctx->from_slot, to = ctx->slot;
    if (!s || !posteffects_slot_ok(from) || !posteffects_slot_ok(to))
        return;
    if (s->screenshot_hold)
        posteffects_copy_frame(pool_snapshot, from, to);
    if (s->feedback)
        posteffects_copy_frame(pool_feedback, from, to);
    if (s->merge)
        posteffects_copy_frame(pool_merge, from, to);
    if (s->gapper && from != to)
        for (int i = 0; i < 2; i++)
            frame_copy(posteffect_gapper_stores[to][i], posteffect_gapper_stores[from][i]);
    posteffects_mark_rebuild(s);
}

void posteffects_swap_stores(source_ctx *ctx)
{
    int32_t a = ctx->swap_a, b = ctx->swap_b;
    if (!posteffects_slot_ok(a) || !posteffects_slot_ok(b))
        return;
    for (int base : {pool_snapshot, pool_feedback, pool_merge, pool_zoom_map, pool_emboss_map, pool_offset_map})
        std::swap(frame_pool[base + a], frame_pool[base + b]);
    // The sets change slots but VECT GRAD's index maps do not.
    for (int32_t slot : {a, b})
        if (posteffect_set *set = posteffects_set_of(slot))
            set->grad_vect_map_type = 255;
    std::swap(posteffect_gapper_stores[a], posteffect_gapper_stores[b]);
}

// The store of slot s moves to slot s + 1, the last one to slot 0.
template <typename T>
static void posteffects_rotate_up(T *stores, int32_t count)
{
    std::rotate(stores, stores + count - 1, stores + count);
}

void posteffects_rotate_stores(source_ctx *ctx)
{
    if (ctx->params)
        posteffects_mark_rebuild(static_cast<posteffect_set *>(ctx->params));
    if (ctx->slot != 0)
        return;
    int32_t count = ctx->rotate_all ? 4 : 3;
    for (int base : {pool_snapshot, pool_feedback, pool_merge})
        posteffects_rotate_up(&frame_pool[base], count);
    posteffects_rotate_up(posteffect_gapper_stores, count);
}

void posteffects_handler(uint8_t code, source_ctx *ctx)
{
    posteffect_set *set = static_cast<posteffect_set *>(ctx->params);
    switch (code) {
    case msg_load: posteffects_init(); break;
    case msg_reset: posteffects_reset(ctx); break;
    case msg_tick: posteffects_tick(ctx); break;
    case msg_input: posteffects_input(ctx); break;
    case msg_render: posteffects_render(ctx); break;
    case msg_save: posteffects_save(ctx); break;
    case msg_load_line: posteffects_load_line(ctx); break;
    case msg_copy: posteffects_copy_stores(ctx); break;
    case msg_free: posteffects_free(); break;
    case msg_swap: posteffects_swap_stores(ctx); break;
    case msg_rotate: posteffects_rotate_stores(ctx); break;
    case msg_restore:
        if (set)
            posteffects_mark_rebuild(set);
        break;
    default: break;
    }
    source_answer(ctx, &posteffect_default_set, posteffect_set_size);
    ctx->result = posteffect_default_set.screenshot_hold;
}
