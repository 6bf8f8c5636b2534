// One channel of a generative source on a small frame: the engine's blend
// table, a frame of the channel's own, its block, the clock at a fixed
// time, and messages sent the way the mixer sends them.
#pragma once

#include "core/core_state.h"
#include "core/engine_clock.h"
#include "core/input_event.h"
#include "core/source.h"
#include "gfxlib/gfx_tables.h"
#include "support/frame_size.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

class generative_fixture : public ::testing::Test {
public:
    void SetUp() override
    {
        size.set(width, height);
        table.resize(coltab_bytes);
        for (int k = 0; k < 256; k++)
            for (int v = 0; v < 256; v++)
                table[(size_t)k * 256 + v] = gfx_coltab_value(k, v);
        for (int i = 0; i < 128; i++)
            memcpy(&table[(size_t)(256 + i) * 256], &table[(size_t)(127 - i) * 256], 256);
        saved_coltab = coltab;
        coltab = table.data();
        saved_time = engine_time;
        engine_time = 0;
        pixels.assign((size_t)width * (height + 1), 0);
        frame = pixels.data();
    }
    void TearDown() override
    {
        coltab = saved_coltab;
        engine_time = saved_time;
    }
    void resize(int w, int h)
    {
        width = w, height = h;
        size.set(w, h);
        pixels.assign((size_t)w * (h + 1), 0);
        frame = pixels.data();
    }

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
    void reset(source_handler handler)
    {
        std::fill(block.begin(), block.end(), 0);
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
    template <class T> T &params() { return *reinterpret_cast<T *>(block.data()); }
    uint32_t at(int x, int y) const { return pixels[(size_t)y * width + x]; }
    std::vector<uint32_t> shown() const { return {pixels.begin(), pixels.begin() + (ptrdiff_t)width * height}; }
    uint8_t T(int k, int v) const { return table[(size_t)k * 256 + v]; }

    int width = 64, height = 48;
    frame_size_guard size{64, 48};
    std::vector<uint8_t> table;
    uint8_t *saved_coltab = nullptr;
    int32_t saved_time = 0;
    std::vector<uint32_t> pixels;
    void *frame = nullptr;
    std::vector<uint8_t> block = std::vector<uint8_t>(16896);
    input_event input{};
    static inline std::vector<std::string> saved_lines;
};
