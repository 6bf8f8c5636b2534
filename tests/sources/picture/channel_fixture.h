// What the feedback and scrolling sources' tests share: a blend table of
// the engine's rule (rows 0..255 from gfx_coltab_value, 256..383 rows
// 127..0 again) and a run of four channels rendering at once.
#pragma once

#include "picture_source_fixture.h"
#include "support/rows_part.h"

#include "core/crand.h"
#include "gfxlib/gfx_tables.h"

#include <functional>
#include <thread>

class channel_fixture : public picture_source_fixture {
protected:
    void SetUp() override
    {
        size.set(width, height);
        picture_source_fixture::SetUp();
        table.resize(coltab_bytes);
        for (int k = 0; k < 256; k++)
            for (int v = 0; v < 256; v++)
                table[(size_t)k * 256 + v] = gfx_coltab_value(k, v);
        for (int i = 0; i < 128; i++)
            memcpy(&table[(size_t)(256 + i) * 256], &table[(size_t)(127 - i) * 256], 256);
        saved_coltab = coltab;
        coltab = table.data();
    }
    void TearDown() override
    {
        coltab = saved_coltab;
        picture_source_fixture::TearDown();
    }
    static uint8_t T(int k, int v) { return coltab[k * 256 + v]; }
    uint32_t *frame_of() { return static_cast<uint32_t *>(frame ? frame : mix_frame); }
    uint32_t at(int x, int y) { return frame_of()[y * x_res + x]; }
    void pattern(uint32_t *to, uint32_t seed = 0)
    {
        for (int i = 0; i < x_res * y_res; i++)
            to[i] = (uint32_t)(i * 2654435761u + seed) ^ 0x5A5A5A5Au;
    }

    // Channels 0..3 each render `turns` times from the same start, once
    // one after another, once all at once on four threads and once all at
    // once on four parts of one OpenMP team, as the threaded render modes
    // run them; the frames they end with are compared. `prepare` sets up
    // channel k's block.
    void expect_four_channels_agree(source_handler handler, const std::function<void(uint8_t *block, int k)> &prepare,
                                    int turns)
    {
        std::vector<uint32_t> results[3][4];
        for (int run = 0; run < 3; run++) {
            alignas(16) std::array<decltype(block), 4> blocks{};
            std::vector<uint32_t> frames[4];
            void *pointers[4];
            for (int k = 0; k < 4; k++) {
                blocks[k] = block;
                prepare(blocks[k].data(), k);
                frames[k].assign((size_t)x_res * (y_res + 1), 0);
                pattern(frames[k].data(), (uint32_t)k);
                pointers[k] = frames[k].data();
                frame_clear(slot_work_a[k]);
                pattern(static_cast<uint32_t *>(frame_pool[k]), 99);
            }
            auto channel = [&](int k) {
                for (int t = 0; t < turns; t++) {
                    source_ctx ctx;
                    ctx.slot = (uint8_t)k;
                    ctx.params = blocks[k].data();
                    ctx.frame = &pointers[k];
                    handler(msg_render, &ctx);
                }
                results[run][k].assign(static_cast<uint32_t *>(pointers[k]),
                                       static_cast<uint32_t *>(pointers[k]) + (size_t)x_res * y_res);
            };
            std::vector<std::thread> threads;
            if (run == 2) {
                // A part's leader is a thread of the team that has drawn
                // before: it starts from a new thread's random state.
                rows_parts_of(4, 2, [&](int k) {
                    csrand(1);
                    channel(k);
                });
            } else {
                for (int k = 0; k < 4; k++) {
                    if (run == 0)
                        std::thread(channel, k).join();
                    else
                        threads.emplace_back(channel, k);
                }
            }
            for (std::thread &t : threads)
                t.join();
            // The exchanged spare frames go back where they came from.
            for (int k = 0; k < 4; k++)
                if (pointers[k] != frames[k].data())
                    frame_pool[k] = pointers[k];
        }
        for (int k = 0; k < 4; k++) {
            EXPECT_EQ(results[0][k], results[1][k]) << "channel " << k;
            EXPECT_EQ(results[0][k], results[2][k]) << "channel " << k << " in a part";
        }
    }

    int width = 16, height = 12;
    std::vector<uint8_t> table;
    uint8_t *saved_coltab = nullptr;
};
