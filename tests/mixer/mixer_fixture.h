// A tiny mixer for the mixer tests: an 8 x 4 frame with the pool, the
// mixer's buffers and defaults, four posteffect sets, channel blocks of 64
// bytes and a registry of recording fake sources. Everything is put back
// afterwards.
#pragma once

#include "core/config.h"
#include "core/engine_clock.h"
#include "core/engine/engine_frames.h"
#include "core/engine/engine_loop.h"
#include "core/engine_settings.h"
#include "core/engine/input.h"
#include "core/engine/source_registry.h"
#include "mixer/mixer.h"
#include "posteffects/posteffects.h"
#include "support/frame_size.h"
#include "support/test_fixtures.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <vector>

// One message as a fake source received it. The fields are copied from the context on entry, so
// they show what the mixer sent and not what the fake answered.
struct fake_call {
    int row;            // registry row
    uint8_t code;
    uint8_t slot;
    uint8_t step;
    uint8_t swap_a, swap_b;
    void *params;
};

// What the fakes saw and what they answer.
struct fake_sources {
    // In order of arrival and without any lock, so the fakes have to be called from one thread at
    // a time. It grows until a test clears it or SetUp replaces `fakes`.
    std::vector<fake_call> calls;
    uint8_t default_block[2][64];
    uint8_t reset_answer = 0;
    int deactivate_requests = 0;    // msg_deactivate answers want_deactivate this often
    uint32_t paint_colour[2] = {0x112233, 0x445566};

    int count(uint8_t code) const
    {
        int n = 0;
        for (const fake_call &c : calls)
            n += c.code == code;
        return n;
    }
};
inline fake_sources fakes;

// The handler is not told its registry row, so the template argument supplies it. It also indexes
// default_block and paint_colour, which have two entries, so only 0 and 1 are valid.
template <int row>
void fake_source_handler(uint8_t code, source_ctx *ctx)
{
    // Recorded before any answer is written into ctx, which keeps the log to the caller's values.
    fakes.calls.push_back({row, code, ctx->slot, ctx->step, ctx->swap_a, ctx->swap_b, ctx->params});
    if (code == msg_reset)
        ctx->reset_result = fakes.reset_answer;
    // Counts down: with deactivate_requests at 2, the first two msg_deactivate calls set
    // want_deactivate and the third leaves it as the caller had it.
    if (code == msg_deactivate && fakes.deactivate_requests > 0) {
        fakes.deactivate_requests--;
        ctx->want_deactivate = 1;
    }
    if (code == msg_render) {
        // ctx->frame points to a frame pointer. When that pointer is null the paint goes to
        // mix_frame, but ctx->frame itself must not be null on msg_render.
        uint32_t *frame = static_cast<uint32_t *>(*ctx->frame ? *ctx->frame : mix_frame);
        std::fill(frame, frame + (size_t)x_res * y_res, fakes.paint_colour[row]);
    }
    // The 48 repeats the last column of fake_source_rows and stays within the 64-byte default
    // block.
    source_answer(ctx, fakes.default_block[row], 48);
}

// The rows start without default blocks; SetUp points them into `fakes` before each test. A row of
// nulls closes the table.
inline source_entry fake_source_rows[] = {
    {fake_source_handler<0>, "one", "one", 1, 1, "=1", nullptr, nullptr, nullptr, 48},
    {fake_source_handler<1>, "two", "two", 1, 1, "=2", nullptr, nullptr, nullptr, 48},
    {nullptr, nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr, nullptr, 0},
};

class mixer_fixture : public ::testing::Test {
protected:
    // The members are built before this runs, so the 8 x 4 size already holds when the pool is
    // allocated.
    void SetUp() override
    {
        config_clear();
        logs = std::make_unique<log_capture>();
        frame_pool_alloc();
        mix_frame = frame_pool[121];
        mixer_faders_init();
        mixer_init();
        mixer_reset();
        // Assigned in place, so `fakes` keeps its address and the block pointers set next stay
        // valid. Each test starts with an empty call log.
        fakes = fake_sources{};
        for (int r = 0; r < 2; r++) {
            fake_source_rows[r].default_block = fakes.default_block[r];
            // Row 0's block is filled with 0x10 and row 1's with 0x11, so a test can tell whose
            // defaults it is looking at.
            memset(fakes.default_block[r], 0x10 + r, sizeof fakes.default_block[r]);
        }
        source_registry = fake_source_rows;
        for (int ch = 0; ch < mixer_channel_rows; ch++) {
            mixer_channel &row = mixer_channels[ch];
            blocks[ch].fill(0);
            row.params = blocks[ch].data();
            row.params_size = 64;
            // No channel has a source until a test calls take().
            row.source = -1;
            row.active = 0;
            row.pending_source[0] = 0;
            row.pe_status = row.direct_out = row.fine_speed = 0;
            row.speed = 100;
        }
        for (int k = 0; k < 4; k++) {
            sets[k].fill((uint8_t)(0xA0 + k));
            posteffect_sets[k] = sets[k].data();
        }
        memset(channel_rendered, 0, sizeof channel_rendered);
        memset(mixer_input_used, 0, sizeof mixer_input_used);
        input_current = input_event{};
        input_selection = 0;
    }

    // The mixer's globals outlive the fixture, so pointers into its blocks and sets have to be
    // cleared before the members are destroyed.
    void TearDown() override
    {
        for (int k = 0; k < 4; k++)
            posteffect_sets[k] = nullptr;
        for (mixer_channel &row : mixer_channels) {
            row.params = nullptr;
            row.params_size = 0;
            row.source = -1;
            row.active = 0;
        }
        source_registry = source_registry_builtin();
        engine_settings = engine_settings_record{};
        frame_pool_release();
        frame_delta = 0;
        beat_tick_count = 0;
        logs.reset();
        config_clear();
    }

    // Puts registry row `source` into channel row `row`.
    void take(int row, int source)
    {
        // Sets the two fields only. No message goes to the source, so nothing is recorded and the
        // parameter block stays as it was.
        mixer_channels[row].source = source;
        mixer_channels[row].active = 1;
    }

    static uint32_t pixel(void *frame, int i = 0) { return static_cast<uint32_t *>(frame)[i]; }

    // The real black source of the built-in registry in channels 0..3
    // (safe on render workers, unlike the recording fakes), channel k
    // painted by the parameter lines lines[k].
    void black_channels(const std::vector<std::vector<const char *>> &lines)
    {
        // Must come before take(), because from here on row 0 means the built-in registry's first
        // entry and not the first fake.
        source_registry = source_registry_builtin();
        for (int ch = 0; ch < mixer_channel_rows; ch++) {
            mixer_channels[ch].params = black_blocks[ch].data();
            mixer_channels[ch].params_size = 1040;
        }
        for (int ch = 0; ch < 4 && ch < (int)lines.size(); ch++) {
            take(ch, 0);
            // Defaults go in first, then the lines are applied in order on top, each with a fresh
            // context. Channels without an entry in `lines` are not taken.
            mixer_channel_reset_params(ch);
            for (const char *line : lines[ch]) {
                source_ctx ctx;
                ctx.params = mixer_channels[ch].params;
                ctx.line = line;
                source_send(0, msg_load_line, ctx);
            }
        }
    }

    frame_size_guard size{8, 4};
    std::array<std::array<uint8_t, 64>, mixer_channel_rows> blocks{};
    std::array<std::array<uint8_t, posteffect_set_size>, 4> sets{};
    std::array<std::array<uint8_t, 1040>, mixer_channel_rows> black_blocks{};
    std::unique_ptr<log_capture> logs;
};
