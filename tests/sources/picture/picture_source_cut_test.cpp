// The helpers of the sources that cut pictures apart, and those sources
// rendering in four channels at once.
#include "cut_source_fixture.h"

#include "core/crand.h"
#include "sources/picture/picture_source_cut.h"

#include <thread>

namespace {

class picture_source_cut_test : public cut_source_test {};

}  // namespace

TEST_F(picture_source_cut_test, bilinear_reads_only_its_rectangle)
{
    const picture &pic = add_picture(4, 3, pattern);
    std::vector<uint32_t> out(9 * 5, 0);
    // One column and one row: every neighbour is the edge itself.
    picture_source_bilinear(out.data(), 9, 5, 9, pic, 3, 2, 1, 1, false);
    // Row 2, column 3 is the last pixel of the 4 x 3 picture, at index 2 * 4 + 3 = 11.
    const uint32_t edge = reinterpret_cast<const uint32_t *>(pic.pixels)[2 * 4 + 3];
    // The expected low byte is scaled by 255 / 256 and truncated: 200 gives 51000 >> 8 = 199, and
    // 0 stays 0.
    for (uint32_t v : out)
        EXPECT_EQ(v & 0xFF, (edge & 0xFF) * 255 >> 8);
    // A rectangle reaching past the picture is cut to it.
    picture_source_bilinear(out.data(), 9, 5, 9, pic, 2, 1, 50, 50, true);
    EXPECT_EQ(out[0] >> 24, 255u);
    // The plain C++ remainder of -3 by 16 is -3; the wrap gives -3 + 16 = 13. Both helpers answer
    // 0 when their second argument is 0.
    EXPECT_EQ(picture_source_wrap(-3, 16), 13);
    EXPECT_EQ(picture_source_wrap(5, 0), 0);
    EXPECT_EQ(picture_source_sine(123, 0), 0.0);
}

TEST_F(picture_source_cut_test, four_channels_at_once_draw_what_each_draws_alone)
{
    add_picture(80, 60, pattern);
    add_picture(64, 48, [](int x, int y) { return 0xFF000000u | (uint32_t)(x * y); });
    const source_handler handlers[4] = {picblock_handler, picliner_handler, picslicer_handler, mkschm_handler};
    const char *names[4] = {"picblock", "picliner", "picslicer", "mk-schm"};
    const char *extra[4] = {"shad,1", "ver,1", "shade,1", "type,1"};
    send(picblock_handler, msg_load);
    alignas(16) std::array<decltype(block), 4> blocks{};
    std::array<std::vector<uint32_t>, 4> frames;
    // Hands the handler the block, frame and slot of channel k, and seeds the random numbers
    // first, so the same k starts alike alone and in a thread.
    auto run = [&](int k) {
        source_ctx ctx;
        ctx.slot = (uint8_t)k;
        ctx.params = blocks[k].data();
        void *f = frames[k].data();
        ctx.frame = &f;
        csrand(1);
        for (int32_t t = 0; t < 3; t++)
            handlers[k](msg_render, &ctx);
    };
    // Sets up all four channels afresh before each of the two passes. The defaults are copied
    // before the extra line is read, because the copy would overwrite what the line set.
    auto prepare = [&]() {
        for (int k = 0; k < 4; k++) {
            collect(handlers[k], names[k]);
            source_ctx r;
            r.slot = (uint8_t)k;
            handlers[k](msg_reset, &r);
            memcpy(blocks[k].data(), r.default_block, (size_t)r.default_size);
            source_ctx l;
            l.params = blocks[k].data();
            l.line = extra[k];
            handlers[k](msg_load_line, &l);
            source_ctx tk;
            tk.params = blocks[k].data();
            handlers[k](msg_tick, &tk);
            frames[k].assign((size_t)x_res * y_res, 0);
            memset(slot_work_a[k], 0, frame_bytes());
        }
    };
    engine_time = 1234;
    prepare();
    for (int k = 0; k < 4; k++)
        run(k);
    // A copy, because the second prepare() clears `frames`.
    const auto alone = frames;
    prepare();
    std::vector<std::thread> threads;
    // k is passed by value, so each thread keeps its own channel number while the loop moves on.
    // The joins below come before `frames` is read.
    for (int k = 0; k < 4; k++)
        threads.emplace_back(run, k);
    for (auto &t : threads)
        t.join();
    for (int k = 0; k < 4; k++) {
        EXPECT_EQ(frames[k], alone[k]) << names[k];
        EXPECT_NE(frames[k], std::vector<uint32_t>((size_t)x_res * y_res, 0)) << names[k];
    }
}
