// The sample production's slide show, banner texts and painter brush, read
// from the built pack the way the engine reads them when the configuration
// enables slider and banner (the built-in lines leave them off).
#include "core/core_state.h"
#include "core/engine/engine_frames.h"
#include "core/pack.h"
#include "core/source.h"
#include "gfxlib/gfx_ttf.h"
#include "sources/picture/banner.h"
#include "sources/picture/painter.h"
#include "sources/picture/picture_sources.h"
#include "sources/picture/slider.h"
#include "support/frame_size.h"
#include "support/test_fixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Drives the slider, banner and painter handlers directly with the engine's messages, without a
// show or a mixer around them. The set-up opens the built pack and starts the font code, and each
// test then sends msg_load and reads the sources' global banks, texts and brush. Those globals
// outlive a test, so the tear-down sends msg_free to all three handlers before it closes the pack.
// The slider test goes on through reset, parameter lines, tick and render, with one parameter
// block carried across the calls.
class sample_slides : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string exe = MORPHOTRACK_EXE;
        ASSERT_EQ(pack_open((exe.substr(0, exe.rfind('/')) + "/run/Pallux.dat").c_str(), nullptr), 0);
        gfx_ttf_init();
    }
    void TearDown() override
    {
        source_ctx ctx;
        slider_handler(msg_free, &ctx);
        banner_handler(msg_free, &ctx);
        painter_handler(msg_free, &ctx);
        pack_close();
    }
    log_capture log;
    run_dir_fixture run;
};

TEST_F(sample_slides, the_slide_banks_load_and_the_tall_slide_scrolls)
{
    frame_size_guard size(320, 180);
    frame_pool_alloc();
    source_ctx ctx;
    slider_handler(msg_load, &ctx);
    EXPECT_EQ(slider_banks[1].count, 4);
    EXPECT_TRUE(slider_banks[1].random);
    EXPECT_EQ(slider_banks[2].count, 2);
    EXPECT_FALSE(log.contains_text("!slider!")) << log.lines().front();

    alignas(16) std::vector<uint8_t> block(144);
    slider_handler(msg_reset, &ctx);
    // The reset leaves the defaults in ctx, so they are copied out before ctx is cleared; the copy
    // then holds the slider's state for the lines and both turns.
    memcpy(block.data(), ctx.default_block, 144);
    ctx = source_ctx{};
    ctx.params = block.data();
    ctx.line = "bank,2";
    slider_handler(msg_load_line, &ctx);
    ctx.line = "scroll,1";
    slider_handler(msg_load_line, &ctx);
    std::vector<uint32_t> frames[2];
    for (int turn = 0; turn < 2; turn++) {
        ctx = source_ctx{};
        ctx.params = block.data();
        // The second turn advances by 200 steps against 1, far enough for the two rendered frames
        // to differ.
        ctx.step = (uint8_t)(turn ? 200 : 1);
        slider_handler(msg_tick, &ctx);
        frames[turn].assign((size_t)x_res * y_res, 0);
        void *frame = frames[turn].data();
        ctx.frame = &frame;
        slider_handler(msg_render, &ctx);
    }
    const slider_params &p = *reinterpret_cast<const slider_params *>(block.data());
    // The slide is as wide as the frame but taller than its 180 lines, which leaves it something
    // to scroll.
    EXPECT_EQ(p.slide_a.width, 320);
    EXPECT_GT(p.slide_a.height, 180);
    EXPECT_NE(frames[0], frames[1]);        // the tower moved on
    ctx.params = block.data();
    slider_handler(msg_deactivate, &ctx);
    frame_pool_release();
}

TEST_F(sample_slides, the_banner_texts_and_the_brush_load)
{
    source_ctx ctx;
    banner_handler(msg_load, &ctx);
    EXPECT_FALSE(ctx.load_error);
    ASSERT_EQ(banner_text_count, 3);
    for (int i = 0; i < 3; i++)
        EXPECT_TRUE(banner_texts[i].pic.pixels) << banner_texts[i].name;
    EXPECT_EQ(banner_texts[2].name, "greeting");
    EXPECT_TRUE(banner_texts[2].unicode);
    // Problems can also show up only in the log, so it is searched besides the error flag.
    EXPECT_FALSE(log.contains_text("banner <"));
    EXPECT_FALSE(log.contains_text("freetype"));
    painter_handler(msg_load, &ctx);
    EXPECT_EQ(painter_brush.width, 512);
    EXPECT_EQ(painter_brush.kind, gfx_kind_8bit);
}

}    // namespace
