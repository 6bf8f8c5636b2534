// Fader modes on their own: two input frames behind hooks that count their
// calls, a scratch frame, mix and output frames, the blend table built by
// its rule and the fader settings; everything is put back afterwards.
#pragma once

#include "core/core_state.h"
#include "core/engine_clock.h"
#include "core/engine_settings.h"
#include "core/input_event.h"
#include "gfxlib/gfx_tables.h"
#include "mixer/faders/fader_modes.h"
#include "mixer/mixer.h"
#include "support/frame_size.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

// The classic generator, written out here so the band tests do not lean on
// the engine's own.
struct classic_rand {
    uint32_t state;
    explicit classic_rand(uint32_t seed) : state(seed) {}
    int32_t next()
    {
        state = state * 214013u + 2531011u;
        return (int32_t)(state >> 16 & 0x7FFF);
    }
};

struct fader_hook_frames {
    std::vector<uint32_t> left, right;
    int left_calls = 0, right_calls = 0;
};
inline fader_hook_frames *fader_hooked;

inline void *fader_test_left()
{
    fader_hooked->left_calls++;
    return fader_hooked->left.data();
}

inline void *fader_test_right()
{
    fader_hooked->right_calls++;
    return fader_hooked->right.data();
}

// T[k][v] for the rows 0..383 as the engine lays them out.
inline const std::vector<uint8_t> &fader_test_coltab()
{
    static std::vector<uint8_t> t = [] {
        std::vector<uint8_t> rows(coltab_bytes);
        for (int k = 0; k < 256; k++)
            for (int v = 0; v < 256; v++)
                rows[k * 256 + v] = gfx_coltab_value(k, v);
        for (int i = 0; i < 128; i++)
            memcpy(&rows[(256 + i) * 256], &rows[(127 - i) * 256], 256);
        return rows;
    }();
    return t;
}

class fader_mode_fixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_state = mixer_state;
        saved_settings = engine_settings;
        saved_time = engine_time;
        saved_threads = fader_threads;
        saved_input = input_current;
        saved_mix = mix_frame;
        saved_out = out_frame;
        for (int s : {0, 6, 8, 46, 50, 51})
            saved_slots[s] = frame_pool[s];
        fader_hooked = &in;
        frame_pool[pool_fader_left] = reinterpret_cast<void *>(fader_test_left);
        frame_pool[pool_fader_right] = reinterpret_cast<void *>(fader_test_right);
        frame_pool[pool_coltab] = const_cast<uint8_t *>(fader_test_coltab().data());
        resize(8, 4);
    }

    void TearDown() override
    {
        for (int s : {0, 6, 8, 46, 50, 51})
            frame_pool[s] = saved_slots[s];
        mix_frame = saved_mix;
        out_frame = saved_out;
        input_current = saved_input;
        fader_threads = saved_threads;
        engine_time = saved_time;
        engine_settings = saved_settings;
        mixer_state = saved_state;
        fader_hooked = nullptr;
    }

    // New frames of this size: the inputs zero, the scratch, mix and output
    // frames each with a marker of its own.
    void resize(int32_t w, int32_t h)
    {
        size.set(w, h);
        size_t n = (size_t)w * h;
        in.left.assign(n, 0);
        in.right.assign(n, 0);
        for (int i = 0; i < 3; i++)
            own[i].assign(n, 0xDEAD0000u + i);
        frame_pool[pool_scratch] = own[0].data();
        mix_frame = own[1].data();
        out_frame = own[2].data();
    }

    void fill(uint32_t left, uint32_t right)
    {
        std::fill(in.left.begin(), in.left.end(), left);
        std::fill(in.right.begin(), in.right.end(), right);
    }

    // Both inputs with bytes of the classic generator.
    void fill_noise(uint32_t seed)
    {
        classic_rand g(seed);
        for (auto *v : {&in.left, &in.right})
            for (uint32_t &px : *v)
                px = (uint32_t)g.next() << 17 ^ (uint32_t)g.next() << 2 ^ (uint32_t)g.next() >> 7;
    }

    void render(const char *mode, int32_t value, uint8_t kind = 1, const char *param = "")
    {
        fader_ctx ctx;
        ctx.value = value;
        ctx.kind = kind;
        snprintf(ctx.param, sizeof ctx.param, "%s", param);
        const fader_mode *m = fader_mode_find(mode);
        ASSERT_NE(m, nullptr) << mode;
        m->handler(fader_msg_render, &ctx);
    }

    // Message 3 with a key down and the left Ctrl key as given; the text
    // the mode leaves.
    std::string key(const char *mode, uint8_t k, const char *param = "", uint8_t lctrl = 1, int32_t type = 2)
    {
        input_event ev{};
        ev.type = type;
        ev.key = k;
        ev.lctrl = lctrl;
        fader_ctx ctx;
        snprintf(ctx.param, sizeof ctx.param, "%s", param);
        ctx.input = &ev;
        fader_mode_find(mode)->handler(fader_msg_input, &ctx);
        return ctx.param;
    }

    void reset_calls() { in.left_calls = in.right_calls = 0; }

    static uint8_t byte_of(uint32_t px, int b) { return (uint8_t)(px >> (8 * b)); }
    static uint8_t table(int k, int v) { return fader_test_coltab()[k * 256 + v]; }

    frame_size_guard size{8, 4};
    fader_hook_frames in;
    std::vector<uint32_t> own[3];

private:
    mixer_state_record saved_state;
    engine_settings_record saved_settings;
    int32_t saved_time = 0, saved_threads = 4;
    input_event saved_input;
    void *saved_mix = nullptr, *saved_out = nullptr;
    void *saved_slots[64] = {};
};
