#include "core/mem.h"

#include "core/core_state.h"
#include "core/engine/engine_frames.h"
#include "core/log.h"
#include "mixer/mixer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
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

// Each kind of block with its own release; `cleared` kinds promise zeros.
struct block_kind {
    const char *name;
    void *(*make)(size_t);
    void (*release)(void *, size_t);
    bool cleared;
};
const block_kind block_kinds[] = {
    {"counted", mem_alloc, mem_free, true},
    {"zeroed", mem_zeroed_new, [](void *b, size_t) { mem_release(b); }, true},
    {"pixels cleared", [](size_t n) { return mem_block_new(n, true); }, [](void *b, size_t) { mem_block_free(b); },
     true},
    {"pixels", [](size_t n) { return mem_block_new(n, false); }, [](void *b, size_t) { mem_block_free(b); }, false},
};

TEST(mem_blocks, every_block_starts_on_a_cache_line_and_counts_what_it_should)
{
    for (const block_kind &kind : block_kinds)
        for (size_t size : block_sizes) {
            SCOPED_TRACE(std::string(kind.name) + " " + std::to_string(size));
            const int64_t total = alloc_mem_total;
            auto *block = static_cast<uint8_t *>(kind.make(size));
            ASSERT_NE(block, nullptr);
            EXPECT_TRUE(on_line(block));
            EXPECT_EQ(alloc_mem_total - total, kind.make == mem_alloc ? (int64_t)size : 0);
            block[0] = block[size - 1] = 1;     // both ends are the block's
            kind.release(block, size);
            EXPECT_EQ(alloc_mem_total, total);
        }
}

// A block handed back and asked for again is often the same memory: a
// cleared block must not show what the last holder wrote.
TEST(mem_blocks, cleared_blocks_are_zero_after_reuse)
{
    for (const block_kind &kind : block_kinds) {
        if (!kind.cleared)
            continue;
        for (size_t size : block_sizes) {
            SCOPED_TRACE(std::string(kind.name) + " " + std::to_string(size));
            for (int round = 0; round < 2; round++) {
                auto *block = static_cast<uint8_t *>(kind.make(size));
                ASSERT_NE(block, nullptr);
                const std::vector<uint8_t> zero(size, 0);
                EXPECT_EQ(memcmp(block, zero.data(), size), 0) << "round " << round;
                memset(block, 0xAB, size);
                kind.release(block, size);
            }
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
