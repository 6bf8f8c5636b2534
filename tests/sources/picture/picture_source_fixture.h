// One channel of a picture source on an 8 x 4 frame: the frame pool with
// the finished channel frames and the render history, a channel block,
// and helpers that send a message the way the mixer does.
#pragma once

#include "core/engine/engine_frames.h"
#include "core/engine/input.h"
#include "core/engine/source_registry.h"
#include "mixer/mixer.h"
#include "sources/picture/picture_sources.h"
#include "support/frame_size.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

class picture_source_fixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        render_history = render_history_record{};
        frame_pool_alloc();
        mix_frame = frame_pool[121];
        mixer_faders_init();
        memset(mixer_input_used, 0, sizeof mixer_input_used);
        input = input_event{};
    }

    void TearDown() override
    {
        render_history.use_count = 0;
        frame_pool_release();
    }

    // A message to `handler` for channel `slot` with the channel block.
    source_ctx send(source_handler handler, uint8_t code, uint8_t slot = 0)
    {
        source_ctx ctx;
        ctx.slot = slot;
        ctx.params = block.data();
        ctx.input = &input;
        ctx.frame = &frame;
        handler(code, &ctx);
        return ctx;
    }

    // msg_reset, then the reported defaults into the channel block.
    void reset(source_handler handler)
    {
        block.fill(0);
        source_ctx ctx = send(handler, msg_reset);
        memcpy(block.data(), ctx.default_block, (size_t)ctx.default_size);
    }

    void line(source_handler handler, const char *text)
    {
        source_ctx ctx;
        ctx.params = block.data();
        ctx.line = text;
        handler(msg_load_line, &ctx);
    }

    std::vector<std::string> save(source_handler handler)
    {
        saved_lines.clear();
        source_ctx ctx;
        ctx.params = block.data();
        ctx.line_writer = [](const char *l) { saved_lines.push_back(l); };
        handler(msg_save, &ctx);
        return saved_lines;
    }

    void key(uint8_t vk, bool ctrl = false)
    {
        input = input_event{};
        input.type = 2;
        input.key = vk;
        input.ctrl = ctrl;
    }

    void encoder(uint8_t slot, int n, int8_t step)
    {
        input = input_event{};
        input.type = 4;
        input.encoder_step[slot * 8 + n] = step;
        input.encoder_changed[slot * 8 + n] = 1;
    }

    static void fill(void *frame, uint32_t colour)
    {
        std::fill_n(static_cast<uint32_t *>(frame), (size_t)x_res * y_res, colour);
    }
    uint32_t pixel(int x, int y) const { return static_cast<uint32_t *>(mix_frame)[y * x_res + x]; }

    frame_size_guard size{8, 4};
    // As large as the largest picture source's block (genetron), aligned
    // for the records read through it.
    alignas(16) std::array<uint8_t, 16520> block{};
    input_event input{};
    void *frame = nullptr;      // null: the render draws into mix_frame
    static inline std::vector<std::string> saved_lines;
};
