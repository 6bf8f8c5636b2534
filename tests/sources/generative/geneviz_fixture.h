// Geneviz loaded afresh on a small frame: an empty lattice, a field at its
// fixed point, a reset state, a channel block, an empty record list and a
// silent spectrum; helpers that send messages as the mixer does.
#pragma once

#include "core/core_state.h"
#include "core/engine_clock.h"
#include "core/frame_pool.h"
#include "gfxlib/gfx_tables.h"
#include "core/input_event.h"
#include "core/source.h"
#include "show/audio.h"
#include "show/records.h"
#include "sources/generative/geneviz.h"
#include "support/frame_size.h"
#include "support/test_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

// The recorded events' arguments, in list order.
inline std::vector<std::string> geneviz_recorded()
{
    // The head is no event itself; the list starts at its next. An event without an argument still
    // leaves the space after its command.
    std::vector<std::string> out;
    for (record_event *e = records_head.next; e; e = e->next)
        out.push_back(std::string(e->command) + " " + (e->argument ? e->argument : ""));
    return out;
}

// Sets link d of N(x, y) and its neighbour's opposite link.
inline void geneviz_link(int32_t x, int32_t y, int d)
{
    // Directions 0 to 3 are up, right, down, left, with y growing downwards. Two steps on is the
    // opposite: right (1) becomes (1 + 2) % 4 = 3, left.
    static constexpr int dx[4] = {0, 1, 0, -1}, dy[4] = {-1, 0, 1, 0};
    geneviz_node *a = geneviz_node_at(x, y), *b = geneviz_node_at(x + dx[d], y + dy[d]);
    uint8_t *la[4] = {&a->link_up, &a->link_right, &a->link_down, &a->link_left};
    uint8_t *lb[4] = {&b->link_up, &b->link_right, &b->link_down, &b->link_left};
    *la[d] = 1;
    *lb[(d + 2) % 4] = 1;
    for (geneviz_node *n : {a, b}) {
        // Mask bits are up 1, right 2, down 4, left 8, so right and down give 6. The completed
        // flag is not touched; tests that need it set it themselves.
        n->link_mask = (uint8_t)(n->link_up | n->link_right << 1 | n->link_down << 2 | n->link_left << 3);
        n->on = n->link_mask ? 1 : 0;
    }
}

class geneviz_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Everything below is global and outlives a test, so it is put into a known state before
        // the load message.
        records_free_all();
        records_recording = 1;
        records_norecord = 0;
        engine_time = 0;
        std::fill(std::begin(audio_spectrum), std::end(audio_spectrum), 0.0f);
        geneviz_fail_alloc_at = 0;
        saved_coltab = coltab;
        blend_table.resize(coltab_bytes);
        // Rows from 256 up are built from level 383 - k, falling again from 127: row 256 is level
        // 127, row 300 level 83.
        for (int k = 0; k < coltab_rows; k++)
            for (int v = 0; v < 256; v++)
                blend_table[k * 256 + v] = gfx_coltab_value(k < 256 ? k : 383 - k, v);
        coltab = blend_table.data();
        std::copy(frame_pool, frame_pool + 5, saved_scratch);
        // No render slot has a scratch frame until a test asks for one through scratch().
        std::fill(frame_pool, frame_pool + 5, nullptr);
        geneviz_canvas = nullptr;
        source_ctx load;
        geneviz_handler(msg_load, &load);
        ASSERT_EQ(load.load_error, 0);
        reset();
        frame.assign((size_t)x_res * y_res, 0);
    }
    void TearDown() override
    {
        records_free_all();
        coltab = saved_coltab;
        geneviz_canvas = nullptr;
        std::copy(saved_scratch, saved_scratch + 5, frame_pool);
    }
    // Render slot `slot`'s scratch frame, which the node scenes draw on.
    std::vector<uint32_t> &scratch(int slot)
    {
        // The assign may move the pixels, so the pool's pointer is taken after it. After a change
        // of frame size this has to be called again.
        canvases[slot].assign((size_t)x_res * y_res, 0);
        frame_pool[pool_scratch + slot] = canvases[slot].data();
        return canvases[slot];
    }

    void reset()
    {
        source_ctx ctx = send(msg_reset);
        // Checked before the copy; a mismatch leaves this function, so the block is not filled
        // from a default of another size.
        ASSERT_EQ(ctx.default_size, 4640);
        memcpy(&block, ctx.default_block, sizeof block);
    }
    source_ctx send(uint8_t code, uint8_t slot = 0)
    {
        source_ctx ctx;
        ctx.slot = slot;
        ctx.params = &block;
        ctx.input = &input;
        ctx.frame = &frame_ptr;
        // Taken anew for each message, because a test may have resized the frame since the last
        // one. The context holds the address of this pointer, not the pixels.
        frame_ptr = frame.data();
        geneviz_handler(code, &ctx);
        return ctx;
    }
    void render() { send(msg_render); }
    // A controller event: each (controller, value) pair changed.
    void controllers(std::initializer_list<std::pair<int, int>> values)
    {
        // Starts from a blank event, or the changed flags of the last one would be sent again.
        input = input_event{};
        input.type = input_midi_controller;
        for (auto [c, v] : values) {
            input.controller_value[c] = (uint8_t)v;
            input.controller_changed[c] = 1;
        }
        send(msg_input);
    }
    void note(uint8_t kind, uint8_t number, bool pressed)
    {
        input = input_event{};
        input.type = input_midi_note;
        input.midi_value = kind;
        input.midi_note = number;
        // A release is sent as the same note with velocity 0.
        input.midi_velocity = pressed ? 100 : 0;
        send(msg_input);
    }
    uint32_t pixel(int x, int y) const { return frame[(size_t)y * x_res + x]; }

    // In force from construction on, so SetUp already sizes the frame as 64 x 48.
    frame_size_guard size{64, 48};
    geneviz_block block{};
    input_event input{};
    std::vector<uint32_t> frame;
    void *frame_ptr = nullptr;
    // A reference to the one global state: writing here changes what the handler sees.
    geneviz_state_record &S = geneviz_state;
    std::vector<uint8_t> blend_table;
    uint8_t *saved_coltab = nullptr;
    void *saved_scratch[5] = {};
    std::vector<uint32_t> canvases[5];
};
