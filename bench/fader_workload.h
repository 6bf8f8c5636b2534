// The fader modes' bench set-up at 1920 x 1080: two noise frames behind
// the input hooks, the blend table by its rule, a ring map as fader map 0,
// scratch, mix and output frames, and the fader settings a show would
// have (outline on, key level 32, the mouse in the middle). Shared by the
// per-mode benchmark and the comparison with ffmpeg's filters.
#pragma once

#include "core/core_state.h"
#include "core/engine_clock.h"
#include "core/input_event.h"
#include "gfxlib/gfx_tables.h"
#include "mixer/fader_maps.h"
#include "mixer/faders/fader_modes.h"
#include "mixer/mixer.h"

#include <cmath>
#include <cstring>
#include <vector>

struct fader_workload {
    static constexpr int32_t width = 1920, height = 1080;
    static constexpr size_t pixels = (size_t)width * height;
    std::vector<uint32_t> left, right, pristine, right_pristine, scratch, mix, out;
    std::vector<uint8_t> table, map, map_pristine;

    static fader_workload *&current()
    {
        static fader_workload *w = nullptr;
        return w;
    }
    static void *left_hook() { return current()->left.data(); }
    static void *right_hook() { return current()->right.data(); }

    explicit fader_workload(int32_t threads)
        : left(pixels), right(pixels), scratch(pixels), mix(pixels), out(pixels), table(coltab_bytes),
          map(pixels)
    {
        x_res = width;
        y_res = height;
        // Smooth pictures with noise on top, so keys and cuts take some
        // pixels and leave others.
        uint32_t s = 12345;
        for (size_t i = 0; i < pixels; i++) {
            int32_t x = (int32_t)(i % width), y = (int32_t)(i / width);
            s = s * 214013 + 2531011;
            uint32_t n = s >> 16;
            uint32_t a = (uint32_t)(x * 255 / width), b = (uint32_t)(y * 255 / height);
            left[i] = (n & 0xFF) << 24 | ((a + (n & 15)) & 255) << 16 | b << 8 | ((a ^ b) & 255);
            right[i] = (n >> 8 & 0xFF) << 24 | b << 16 | ((255 - a) & 255) << 8 | ((a + b) / 2 + (n >> 12 & 7));
            double dx = x - width / 2.0, dy = y - height / 2.0;
            map[i] = (uint8_t)std::min(255.0, std::sqrt(dx * dx + dy * dy) * 255.0 / 1101.0);
        }
        pristine = left;
        right_pristine = right;
        map_pristine = map;
        for (int k = 0; k < 256; k++)
            for (int v = 0; v < 256; v++)
                table[k * 256 + v] = gfx_coltab_value(k, v);
        for (int i = 0; i < 128; i++)
            memcpy(&table[(256 + i) * 256], &table[(127 - i) * 256], 256);

        current() = this;
        frame_pool[pool_fader_left] = reinterpret_cast<void *>(left_hook);
        frame_pool[pool_fader_right] = reinterpret_cast<void *>(right_hook);
        frame_pool[pool_scratch] = scratch.data();
        frame_pool[pool_coltab] = table.data();
        mix_frame = mix.data();
        out_frame = out.data();
        fader_maps[0].map = picture{gfx_kind_8bit, width, height, map.data(), nullptr, nullptr, 0};
        mixer_fader_map_count = 1;
        mixer_fader_state &f = mixer_state.fader[0];
        f.map = 0;
        f.mix = 0;
        f.outline = 1;
        f.rotate_add = 32;
        f.rotate_pos = 0;
        f.key_level = 32;
        f.outline_color[0] = 255;
        mixer_state.fader_map_3rd = 0;
        input_current.x = width / 2;
        input_current.y = height / 2;
        engine_time = 10000;
        fader_threads = threads;
    }

    ~fader_workload()
    {
        fader_maps[0].map = picture{};
        mixer_fader_map_count = 0;
        frame_pool[pool_fader_left] = frame_pool[pool_fader_right] = nullptr;
        frame_pool[pool_scratch] = frame_pool[pool_coltab] = nullptr;
        mix_frame = out_frame = nullptr;
        current() = nullptr;
    }

    // The left input as it started (the modes write into it).
    // Row by row, as ffmpeg's av_image_copy puts the peer's inputs into its
    // frames: one 8 MB memcpy takes glibc's non-temporal path and leaves
    // the frame in memory where the peer finds its inputs in cache.
    void restore()
    {
        for (size_t row = 0; row < (size_t)height; row++)
            memcpy(left.data() + row * width, pristine.data() + row * width, (size_t)width * 4);
    }

    // Every input written afresh, row by row, as ffmpeg's side of a peer
    // comparison gets a fresh copy of each of its inputs before every run:
    // the left frame as it started, the right frame and the fader map. The
    // two sides then start from the same caches; a side whose inputs were
    // last touched a frame ago reads them from memory where the other finds
    // them in cache.
    void fresh_inputs()
    {
        restore();
        for (size_t row = 0; row < (size_t)height; row++) {
            memcpy(right.data() + row * width, right_pristine.data() + row * width, (size_t)width * 4);
            memcpy(map.data() + row * width, map_pristine.data() + row * width, (size_t)width);
        }
    }

    static void run(const fader_mode *mode, int32_t value, const char *param = "luma")
    {
        fader_ctx ctx;
        ctx.value = value;
        ctx.kind = 1;
        strncpy(ctx.param, param, sizeof ctx.param - 1);
        mode->handler(fader_msg_render, &ctx);
    }
};
