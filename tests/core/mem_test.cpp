#include "core/mem.h"

#include "core/core_state.h"
#include "core/engine/engine_frames.h"
#include "core/log.h"
#include "mixer/mixer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

bool on_line(const void *block)
{
    return reinterpret_cast<uintptr_t>(block) % mem_line_bytes == 0;
}

// Sizes a 16-byte-aligned allocator would place on a line only now and
// then: small blocks from the heap, a frame row, and blocks past the size
// the C library maps on their own.
const size_t block_sizes[] = {1, 3, 17, 64, 100, 4 * 37, 4096, 100000, (size_t)4 * 1920 * 37, (size_t)1 << 22};

TEST(mem_blocks, every_block_starts_on_a_cache_line)
{
    for (size_t size : block_sizes) {
        SCOPED_TRACE(size);
        for (bool clear : {false, true}) {
            void *block = mem_block_new(size, clear);
            ASSERT_NE(block, nullptr);
            EXPECT_TRUE(on_line(block));
            mem_block_free(block);
        }
        const int64_t total = alloc_mem_total;
        void *counted = mem_alloc(size);
        ASSERT_NE(counted, nullptr);
        EXPECT_TRUE(on_line(counted));
        EXPECT_EQ(alloc_mem_total - total, (int64_t)size);
        mem_free(counted, size);
        EXPECT_EQ(alloc_mem_total, total);
    }
}

// A block handed back and asked for again is usually the same memory: a
// counted block (and a cleared one) must not show what the last holder
// wrote.
TEST(mem_blocks, cleared_blocks_are_zero_after_reuse)
{
    for (size_t size : block_sizes) {
        SCOPED_TRACE(size);
        auto *dirty = static_cast<uint8_t *>(mem_block_new(size, false));
        ASSERT_NE(dirty, nullptr);
        memset(dirty, 0xAB, size);
        mem_block_free(dirty);
        for (bool counted : {false, true}) {
            auto *block = static_cast<uint8_t *>(counted ? mem_alloc(size) : mem_block_new(size, true));
            ASSERT_NE(block, nullptr);
            std::vector<uint8_t> zero(size, 0);
            EXPECT_EQ(memcmp(block, zero.data(), size), 0);
            memset(block, 0xCD, size);
            if (counted)
                mem_free(block, size);
            else
                mem_block_free(block);
        }
    }
}

// Every frame the start-up makes (the pool's slots, the output, the
// per-slot work frames, the stage frames and the history) starts on a line
// at a width whose rows are no multiple of 64 bytes.
TEST(mem_blocks, the_frame_pool_frames_start_on_cache_lines)
{
    const int32_t saved_x = x_res, saved_y = y_res;
    x_res = 37;
    y_res = 11;
    frame_pool_alloc();
    std::vector<void *> frames = {out_frame, frame_pool[pool_mix_start], frame_pool[pool_fade_result],
                                  frame_pool[pool_fade_snapshot], frame_pool[pool_fade_work]};
    for (int slot = 0; slot <= 5; slot++)
        frames.push_back(frame_pool[slot]);
    for (int k = 0; k < 5; k++) {
        frames.push_back(slot_work_a[k]);
        frames.push_back(slot_work_b[k]);
        frames.push_back(stage_frames[k]);
    }
    for (void *history : render_history.frames)
        frames.push_back(history);
    for (size_t i = 0; i < frames.size(); i++) {
        ASSERT_NE(frames[i], nullptr) << i;
        EXPECT_TRUE(on_line(frames[i])) << "frame " << i;
    }
    void *taken = nullptr;
    frame_pool_take(&taken, 4 * 37 + 4);
    ASSERT_NE(taken, nullptr);
    EXPECT_TRUE(on_line(taken));
    frame_pool_drop(&taken);
    frame_pool_release();
    x_res = saved_x;
    y_res = saved_y;
}

}  // namespace
