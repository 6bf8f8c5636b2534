// One fixture for the stage tests: a frame size, the frames and stores of
// render slots 0..3 (scratch, stage frame, snapshot, feedback, merge,
// offset table, VECT GRAD's index map, gapper stores; all four unless fewer are asked for) and coltab by its rule, all owned here and
// put back as they were afterwards; and a fader map for the stages that
// read one.
#pragma once

#include "core/core_state.h"
#include "core/frame_pool.h"
#include "core/source.h"
#include "gfxlib/gfx_tables.h"
#include "mixer/fader_maps.h"
#include "posteffects/posteffects.h"
#include "posteffects/posteffects_resources.h"
#include "support/frame_size.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

class stage_rig {
public:
    stage_rig(int32_t width, int32_t height, int slots = 4) : size(width, height)
    {
        const size_t big = (size_t)width * (size_t)(std::max(width, height) + 1);
        coltab_rows.resize(coltab_bytes);
        for (int k = 0; k < coltab_rows_count; k++)
            for (int v = 0; v < 256; v++)
                coltab_rows[k * 256 + v] = gfx_coltab_value(k < 256 ? k : 383 - k, v);
        hold(&frame_pool[pool_coltab], coltab_rows.data());
        // The graphics library's blits read the table by its own name.
        saved_coltab = coltab;
        coltab = coltab_rows.data();
        for (int s = 0; s < slots; s++) {
            hold(&frame_pool[pool_scratch + s], own(big));
            hold(&stage_frames[s], own(big));
            for (int base : {pool_snapshot, pool_feedback, pool_merge, pool_offset_map, pool_grad_vect_map})
                hold(&frame_pool[base + s], own(big));
            for (int i = 0; i < 2; i++)
                hold(&posteffect_gapper_stores[s][i], own(big));
            frames[s] = pattern(s + 1);
            frame_ptr[s] = frames[s].data();
        }
    }
    ~stage_rig()
    {
        coltab = saved_coltab;
        for (auto it = saved.rbegin(); it != saved.rend(); ++it)
            *it->first = it->second;
    }
    stage_rig(const stage_rig &) = delete;
    stage_rig &operator=(const stage_rig &) = delete;

    // A frame whose every byte differs from its neighbours: byte i of
    // pixel p is (p * 7 + i * 61 + seed * 29) & 255.
    static std::vector<uint32_t> pattern(int32_t seed)
    {
        std::vector<uint32_t> px((size_t)x_res * y_res);
        for (size_t p = 0; p < px.size(); p++) {
            uint32_t v = 0;
            for (uint32_t i = 0; i < 4; i++)
                v |= (uint32_t)((p * 7 + i * 61 + seed * 29) & 255) << (8 * i);
            px[p] = v;
        }
        return px;
    }
    static std::vector<uint32_t> filled(uint32_t value) { return std::vector<uint32_t>((size_t)x_res * y_res, value); }
    // A frame of random pixels, the same for the same seed.
    static std::vector<uint32_t> random(uint32_t seed)
    {
        std::mt19937 rng(seed);
        std::vector<uint32_t> px((size_t)x_res * y_res);
        for (auto &p : px)
            p = rng();
        return px;
    }
    // Runs `stage` once over slot 0 with `set`; what the frame shows then.
    std::vector<uint32_t> run(posteffect_set &set, void (*stage)(source_ctx *))
    {
        source_ctx c = ctx(set);
        stage(&c);
        return shown();
    }

    // The context of render slot s over the slot's frame pointer.
    source_ctx ctx(posteffect_set &set, uint8_t s = 0)
    {
        source_ctx c;
        c.slot = s;
        c.params = &set;
        c.frame = &frame_ptr[s];
        return c;
    }
    // What the slot's frame pointer shows now, as pixels.
    std::vector<uint32_t> shown(int s = 0) const
    {
        const auto *p = static_cast<const uint32_t *>(frame_ptr[s]);
        return std::vector<uint32_t>(p, p + (size_t)x_res * y_res);
    }
    void show(const std::vector<uint32_t> &pixels, int s = 0)
    {
        memcpy(frame_ptr[s], pixels.data(), pixels.size() * 4);
    }
    // A zeroed buffer of `bytes` (owned here) put in *where for the test.
    void give(void **where, size_t bytes) { hold(where, own((bytes + 3) / 4)); }
    // *where pointed elsewhere for the test.
    void point(void **where, void *value) { hold(where, value); }

    static std::vector<uint32_t> read(const void *frame)
    {
        const auto *p = static_cast<const uint32_t *>(frame);
        return std::vector<uint32_t>(p, p + (size_t)x_res * y_res);
    }

    // `count` rounds over slots 0..3: each round shows pattern f * 4 + k
    // in slot k, runs render(k) for every slot (on a thread each when asked,
    // as the render workers do) and keeps what each slot then shows.
    template <class F> std::vector<std::vector<uint32_t>> rounds(int count, bool threads, F render)
    {
        std::vector<std::vector<uint32_t>> kept;
        for (int f = 0; f < count; f++) {
            for (int k = 0; k < 4; k++)
                show(pattern(f * 4 + k), k);
            if (threads) {
                std::vector<std::thread> workers;
                for (int k = 0; k < 4; k++)
                    workers.emplace_back(render, k);
                for (auto &w : workers)
                    w.join();
            } else {
                for (int k = 0; k < 4; k++)
                    render(k);
            }
            for (int k = 0; k < 4; k++)
                kept.push_back(shown(k));
        }
        return kept;
    }

    frame_size_guard size;
    std::vector<uint32_t> frames[4];
    void *frame_ptr[4] = {};

private:
    static constexpr int coltab_rows_count = 384;
    void *own(size_t pixels)
    {
        buffers.emplace_back(pixels, 0u);
        return buffers.back().data();
    }
    void hold(void **where, void *value)
    {
        saved.emplace_back(where, *where);
        *where = value;
    }
    std::vector<uint8_t> coltab_rows;
    uint8_t *saved_coltab = nullptr;
    std::vector<std::vector<uint32_t>> buffers;
    std::vector<std::pair<void **, void *>> saved;
};

// Runs `stage` once over a fresh rig of w x h (slot 0); true when the
// frame came out as it went in.
inline bool stage_leaves_frame(int32_t w, int32_t h, posteffect_set set, void (*stage)(source_ctx *))
{
    stage_rig rig(w, h, 1);
    const auto before = rig.shown();
    source_ctx c = rig.ctx(set);
    stage(&c);
    return rig.shown() == before;
}

// A fader map of the frame's size in row 0, the map count 1; put back.
struct fader_map_fixture {
    int32_t count = mixer_fader_map_count;
    uint8_t gui = gui_active;
    fader_map_fixture()
    {
        gfx_picture_alloc8(&fader_maps[0].map, x_res, y_res);
        mixer_fader_map_count = 1;
    }
    ~fader_map_fixture()
    {
        gfx_picture_release(&fader_maps[0].map);
        gfx_picture_release(&fader_maps[0].thumbnail);
        mixer_fader_map_count = count;
        gui_active = gui;
        for (auto &i : gui_fadermap_preview_index)
            i = -1;
    }
};

// An offset map of the rig's size as the start-up leaves it: both maps and
// the full table; put back empty afterwards.
struct offset_map_fixture {
    std::vector<uint8_t> h, v;
    std::vector<int32_t> full;
    offset_map_fixture()
    {
        const size_t n = (size_t)x_res * y_res;
        h.resize(n);
        v.resize(n);
        full.resize(n);
        for (size_t i = 0; i < n; i++) {
            h[i] = (uint8_t)(i * 37 % 256);
            v[i] = (uint8_t)(i * 11 % 256);
        }
        posteffects_offset &o = posteffects_offsets[0];
        o.h = {1, x_res, y_res, h.data(), nullptr, nullptr, 0};
        o.v = {1, x_res, y_res, v.data(), nullptr, nullptr, 0};
        posteffects_offset_build(full.data(), h.data(), v.data(), 255, true);
        o.full_table = full.data();
        posteffects_offset_count = 1;
    }
    ~offset_map_fixture()
    {
        posteffects_offsets[0] = {};
        posteffects_offset_count = 0;
    }
};
