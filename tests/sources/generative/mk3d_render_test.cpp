// mk-3d's paint: small frames worked out from the projection and shading
// rules (a flat face, the levels, the distance, a quarter turn, a master
// morph and the show effect at half time), models that have no mesh, every
// period at 0, and four channels painting at once.
#include "sources/generative/mk3d_render.h"

#include "core/core_state.h"
#include "core/engine_clock.h"
#include "core/frame_pool.h"
#include "core/source.h"
#include "gfxlib/gfx_draw.h"
#include "gfxlib/gfx_tables.h"
#include "mk3d_fixture.h"
#include "support/frame_size.h"
#include "support/teams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr int W = 64, H = 48;

// A face tilted about y: its unit normal is (-0.24, 0, 0.36) / |..|.
mk3d_gen_mesh tilted_face()
{
    return mk3d_test_mesh({{-0.3f, -0.3f, -0.2f, 0, 0}, {0.3f, -0.3f, 0.2f, 1, 0}, {0, 0.3f, 0, 0, 1}}, {{0, 1, 2}});
}

// Two faces side by side, the left one 50 units farther away.
mk3d_gen_mesh far_and_near()
{
    return mk3d_test_mesh({{-0.6f, -0.2f, 50, 0, 0},
                           {-0.2f, -0.2f, 50, 0, 0},
                           {-0.4f, 0.2f, 50, 0, 0},
                           {0.2f, -0.2f, 0, 0, 0},
                           {0.5f, -0.2f, 0, 0, 0},
                           {0.35f, 0.2f, 0, 0, 0}},
                          {{0, 1, 2}, {3, 4, 5}});
}

class mk3d_paint_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        {
            pack_fixture tables(members_of_dir(MORPHOTRACK_GFXDATA_DIR));
            gfxlib_init(false);
        }
        saved_time = engine_time;
        memcpy(saved_dots, mk3d_dot_style, sizeof saved_dots);
        mk3d_texture_count = 0;
        for (int c = 0; c < mk3d_channel_count; c++) {
            saved_kept[c] = frame_pool[pool_scratch + c];
            kept[c].assign(W * H, 0);
            frame_pool[pool_scratch + c] = kept[c].data();
        }
        frame.assign(W * H, 0);
    }
    void TearDown() override
    {
        store.reset();
        for (int c = 0; c < mk3d_channel_count; c++)
            frame_pool[pool_scratch + c] = saved_kept[c];
        engine_time = saved_time;
        memcpy(mk3d_dot_style, saved_dots, sizeof saved_dots);
        gfxlib_free();
    }
    void load(const std::string &list, const std::vector<mk3d_gen_mesh> &meshes)
    {
        store = std::make_unique<mk3d_store_fixture>(list, meshes);
    }
    // A block as reset leaves it, the model 100 units ahead (pos_z 1000 at
    // scale 2048), only the passes a test switches on.
    mk3d_params block_for(uint8_t channel)
    {
        source_ctx ctx;
        ctx.slot = channel;
        mk3d_handler(msg_reset, &ctx);
        mk3d_params p;
        memcpy(&p, ctx.default_block, sizeof p);
        p.t1.pos_z = p.t2.pos_z = 1000;
        p.model_on = 0;
        return p;
    }
    void paint(mk3d_params &p, uint8_t channel, std::vector<uint32_t> &into)
    {
        void *frame_ptr = into.data();
        source_ctx ctx;
        ctx.slot = channel;
        ctx.params = &p;
        ctx.frame = &frame_ptr;
        mk3d_handler(msg_render, &ctx);
    }
    void paint(mk3d_params &p) { paint(p, channel, frame); }
    const mk3d_mesh &drawn(int bank = 0, int entry = 0) const { return mk3d_models[bank][entry][channel].meshes[0]; }

    frame_size_guard size{W, H};
    std::vector<uint32_t> frame, kept[mk3d_channel_count];
    void *saved_kept[mk3d_channel_count] = {};
    int32_t saved_time = 0;
    mk3d_dot_style_record saved_dots[3];
    std::unique_ptr<mk3d_store_fixture> store;
    static constexpr uint8_t channel = 2;
};

// The screen point of a view-space position, as the camera defines it.
gfx_vertex projected(float x, float y, float z)
{
    gfx_vertex v{};
    v.sx = (int32_t)(W * 0.5 + 4096.0 * x / z);
    v.sy = (int32_t)(H * 0.5 - 4096.0 * y / z);
    return v;
}

}  // namespace

TEST_F(mk3d_paint_test, a_flat_face_takes_the_colour_its_normal_gives)
{
    load("m0.3d\n", {tilted_face()});
    mk3d_params p = block_for(channel);
    p.model_flat = 1;
    p.model_flat_level = 255;
    p.col[9] = 200, p.col[10] = 100, p.col[11] = 50;
    paint(p);
    // nx = -0.5547: e = 141, (141 ^ 255) = 114, factor (114 * 255) >> 8 =
    // 113; the bytes (200, 100, 50) become (88, 44, 22).
    const uint8_t shaded[3] = {88, 44, 22};
    gfx_vertex corners[3] = {projected(-0.3f, -0.3f, 99.8f), projected(0.3f, -0.3f, 100.2f),
                             projected(0, 0.3f, 100)};
    gfx_triangle tri{};
    for (int k = 0; k < 3; k++)
        tri.v[k] = &corners[k];
    std::vector<uint32_t> expected(W * H, 0);
    gfx_fill_triangle(expected.data(), 7, &tri, shaded);
    EXPECT_EQ(frame, expected);
    EXPECT_EQ(frame[(size_t)(24 * W + 32)], 0x00582C16u);
}

TEST_F(mk3d_paint_test, levels_fade_with_or_without_the_models)
{
    load("m0.3d\n", {tilted_face()});
    struct level_case {
        uint8_t master_on;
        int32_t levels;
        uint32_t in, out;
    };
    const level_case cases[] = {
        {1, 255, 0x00FFFFFFu, 0x00FFFFFFu},
        {1, 254, 0x00FFFFFFu, 0x00FDFDFDu},
        {0, 128, 0x00804020u, 0x00402010u},
        {0, 0, 0xFF804020u, 0x00000000u},
    };
    for (const level_case &c : cases) {
        SCOPED_TRACE(c.levels);
        mk3d_params p = block_for(channel);
        p.clear_bg = 0;
        p.master_on = c.master_on;
        p.model_flat = 1;
        p.levels = c.levels;
        frame.assign(W * H, c.in);
        paint(p);
        // A corner pixel, away from the face.
        EXPECT_EQ(frame[0], c.out);
        if (!c.master_on) {
            EXPECT_EQ(frame[(size_t)(24 * W + 32)], c.out);
        }
    }
}

TEST_F(mk3d_paint_test, distance_scale_and_rotation_place_the_vertices)
{
    load("m0.3d\n", {mk3d_test_mesh({{0.5f, 0, 0, 0, 0}, {0, 0.1f, 0, 0, 0}, {0, 0, 0, 0, 0}}, {{0, 1, 2}})});
    struct place_case {
        int32_t scale, rot_y;
        float x, z;         // vertex 0 in view space
    };
    const place_case cases[] = {
        {2048, 0, 0.5f, 100},
        {4096, 0, 0.5f, 200},
        {2048, 256, 0, 99.5f},  // a quarter turn about y takes +x to -z
    };
    for (const place_case &c : cases) {
        SCOPED_TRACE(c.scale + c.rot_y);
        mk3d_params p = block_for(channel);
        p.model_on = 1;
        p.t1.scale = c.scale;
        p.t1.rot_y = c.rot_y;
        paint(p);
        const gfx_vertex &v = drawn().vertices[0];
        EXPECT_NEAR(v.owner_f[0], c.x, 1e-4);
        EXPECT_NEAR(v.depth, c.z, 1e-3);
        EXPECT_EQ(v.sx, (int32_t)(W * 0.5 + 4096.0 * v.owner_f[0] / v.depth));
    }
}

TEST_F(mk3d_paint_test, a_master_morph_at_half_time_is_half_way)
{
    load("m0.3d\n", {mk3d_test_mesh({{0, 0, 0, 0, 0}, {0.1f, 0, 0, 0, 0}, {0, 0.1f, 0, 0, 0}}, {{0, 1, 2}})});
    mk3d_params p = block_for(channel);
    p.model_on = 1;
    mk3d_morph_store[channel][0] = p.t1;
    mk3d_morph_store[channel][0].rot_y = 0;
    p.t1.pos_z = 3000;
    p.master_morph_start = 5000;
    p.master_morph_time = 1000;
    struct time_case {
        int32_t now;
        float z;
    };
    // The 64-bit blend: a long morph of a large step stays exact.
    for (const time_case &c : {time_case{5500, 200}, time_case{6000, 300}, time_case{7000, 300}}) {
        SCOPED_TRACE(c.now);
        engine_time = c.now;
        paint(p);
        EXPECT_NEAR(drawn().vertices[0].depth, c.z, 1e-3);
    }
    p.master_morph_time = 0;   // ended, whatever the clock
    engine_time = 4000;
    paint(p);
    EXPECT_NEAR(drawn().vertices[0].depth, 300, 1e-3);
    p.master_morph_time = 1000000;
    p.t1.pos_z = 100000;
    mk3d_morph_store[channel][0].pos_z = -100000;
    engine_time = 5000 + 500000;
    paint(p);
    EXPECT_NEAR(drawn().vertices[0].depth, 0.0f, 1e-3);
}

TEST_F(mk3d_paint_test, the_show_effect_builds_the_model_up_from_the_far_side)
{
    load("m0.3d\n", {far_and_near()});
    mk3d_params p = block_for(channel);
    p.model_flat = 1;
    p.model_flat_level = 0;
    engine_time = 10000;
    p.show_effect_obj1 = 1;
    p.show_effect_obj1_start = 9000;
    p.show_effect_obj1_time = 2000;
    const size_t far_px = (size_t)(25 * W + 21), near_px = (size_t)(25 * W + 46);
    paint(p);
    EXPECT_NE(frame[far_px], 0u);
    EXPECT_EQ(frame[near_px], 0u);
    EXPECT_EQ(p.show_effect_obj1, 1);
    // Another value hides the passes for the time.
    p.show_effect_obj1 = 2;
    paint(p);
    EXPECT_EQ(frame[far_px], 0u);
    // Time up: the switch is cleared and everything drawn.
    engine_time = 11000;
    paint(p);
    EXPECT_EQ(p.show_effect_obj1, 0);
    EXPECT_NE(frame[far_px], 0u);
    EXPECT_NE(frame[near_px], 0u);
    // A time of 0 has ended before it began.
    p.show_effect_obj1 = 1;
    p.show_effect_obj1_time = 0;
    p.show_effect_obj1_start = 20000;
    paint(p);
    EXPECT_EQ(p.show_effect_obj1, 0);
    EXPECT_NE(frame[near_px], 0u);
}

TEST_F(mk3d_paint_test, models_without_a_mesh_draw_nothing_and_the_rest_goes_on)
{
    load("m0.3d\nmissing.3d\nnot_a_model.txt\n", {far_and_near()});
    struct pick_case {
        int32_t model, model2;
    };
    for (const pick_case &c : {pick_case{1, 0}, pick_case{0, 1}, pick_case{2, 0}, pick_case{-3, 0},
                               pick_case{0, 99}, pick_case{99, 1}}) {
        SCOPED_TRACE(c.model * 1000 + c.model2);
        mk3d_params p = block_for(channel);
        p.model = c.model;
        p.model2 = c.model2;
        p.model_flat = p.model2_flat = 1;
        p.merge_on = p.merge_dots = 1;
        p.model_tmap = p.model2_tmap = 1;
        p.model_txt = -7;
        p.model2_txt = 3;
        p.levels = 200;
        paint(p);
        // Whichever model has a mesh is drawn, faded by the levels.
        const bool one = c.model == 0 || c.model2 == 0;
        EXPECT_EQ(frame[(size_t)(25 * W + 46)] != 0u, one);
    }
    // The tool slot only clears and fades.
    mk3d_params p = block_for(4);
    p.model_flat = 1;
    p.clear_bg = 0;
    p.levels = 128;
    frame.assign(W * H, 0x00808080u);
    paint(p, 4, frame);
    EXPECT_EQ(frame[(size_t)(25 * W + 46)], 0x00404040u);
}

TEST_F(mk3d_paint_test, every_period_set_to_zero_by_lines_paints_without_fault)
{
    load("m0.3d\nm0.3d,is,0\n", {far_and_near()});
    mk3d_params p = block_for(channel);
    auto line = [&](const std::string &text) {
        source_ctx ctx;
        ctx.slot = channel;
        ctx.params = &p;
        ctx.line = text.c_str();
        mk3d_handler(msg_load_line, &ctx);
    };
    for (const char *l :
         {"model_on,1", "model_flat,1", "model_dots,1", "model2,1", "model2_on,1", "model2_dots,1", "merge_on,1",
          "merge_dots,1", "pos_xs,0", "pos_ys,0", "pos_zs,0", "rot_xs,0", "rot_ys,0", "rot_zs,0", "pos_xa,50",
          "rot_xa,50", "pos_xs2,0", "pos_ys2,0", "pos_zs2,0", "rot_xs2,0", "rot_ys2,0", "rot_zs2,0", "scale_time,0",
          "rot_xadd,0", "pos_x_add,0", "dot1_sin,0", "dot1_size_sin,0", "dot2_sin,0", "dot2_size_sin,0", "dot3_sin,0",
          "dot3_size_sin,0", "dot1_amp,30", "dot1_size_amp,30", "master_morph_time,0", "master_morph",
          "show_effect_obj1_time,0", "show_effect_obj2_time,0", "show_effect_obj1,1", "show_effect_obj2,1",
          "obj_morph,1", "obj_morph_type,1", "obj_morph_speed,0", "obj2_morph,1", "obj2_morph_speed,0",
          "render_effect,3", "render_effect_level,0", "render2_effect,4", "render2_effect_level,0"})
        line(l);
    engine_time = -5;
    paint(p);
    engine_time = 7;
    paint(p);
    EXPECT_EQ(p.show_effect_obj1, 0);
    // The dots of both styles were queued, drawn and emptied.
    EXPECT_EQ(mk3d_overlay_count(channel), 0);
}

// Every channel paints its own models into its own frame; at once they
// give what they give one after the other.
TEST_F(mk3d_paint_test, four_channels_painting_at_once_give_the_frames_of_one_thread)
{
    load("m0.3d\nm1.3d\n", {far_and_near(), tilted_face()});
    mk3d_params blocks[mk3d_channel_count];
    for (uint8_t c = 0; c < mk3d_channel_count; c++) {
        mk3d_params &p = blocks[c];
        p = block_for(c);
        p.model = c % 2;
        p.model2 = 1 - c % 2;
        p.model_on = p.model_flat = p.model_dots = 1;
        p.model2_on = p.model2_flat = 1;
        p.merge_on = p.merge_dots = 1;
        p.keep_bg = 1;
        p.obj_morph = 1;
        p.obj_morph_type = c % 2;
        p.t1.rot_yadd = 700 + 100 * c;
        p.t2.pos_x = 20 * c;
    }
    engine_time = 1234;
    std::vector<uint32_t> one_thread[mk3d_channel_count], at_once[mk3d_channel_count];
    for (uint8_t c = 0; c < mk3d_channel_count; c++) {
        kept[c].assign(W * H, 0);
        one_thread[c].assign(W * H, 0);
        mk3d_params p = blocks[c];
        paint(p, c, one_thread[c]);
    }
    for (uint8_t c = 0; c < mk3d_channel_count; c++) {
        kept[c].assign(W * H, 0);
        at_once[c].assign(W * H, 0);
    }
    std::vector<std::thread> threads;
    mk3d_params copies[mk3d_channel_count];
    for (uint8_t c = 0; c < mk3d_channel_count; c++) {
        copies[c] = blocks[c];
        threads.emplace_back([&, c] { paint(copies[c], c, at_once[c]); });
    }
    for (std::thread &t : threads)
        t.join();
    for (int c = 0; c < mk3d_channel_count; c++) {
        EXPECT_EQ(at_once[c], one_thread[c]) << "channel " << c;
        EXPECT_NE(std::count(one_thread[c].begin(), one_thread[c].end(), 0u), W * H) << "channel " << c;
    }
}

// The textured, flat, shaded and wire passes go a band of rows per thread:
// any team paints the frame one thread paints, faces over faces (flat
// over textured multiplies) and wires, solid and dotted, over them.
TEST_F(mk3d_paint_test, face_and_wire_passes_paint_the_same_on_any_team)
{
    load("m0.3d\nm1.3d\n", {far_and_near(), tilted_face()});
    for (int32_t line : {1, 2}) {
        mk3d_params p = block_for(channel);
        p.model = 1;
        p.model2 = 0;
        p.model_on = p.model_tmap = 1;
        p.model_flat = line == 2;  // with the texture: the shaded pass
        p.model_flat_level = 160;
        p.model_txt = -1 - channel;  // the channel's own frame as the texture
        p.model_line = line;
        p.model2_on = p.model2_flat = 1;
        p.model2_tmap = line == 1;
        p.model2_txt = -1 - channel;
        p.keep_bg = p.clear_bg = 0;  // the frame's own pattern stays under the faces
        p.levels = 255;
        p.t1.rot_yadd = 700;
        engine_time = 1234;
        const auto frames = frames_of_one_and_four([&] {
            std::vector<uint32_t> painted(W * H);
            for (int i = 0; i < W * H; i++)
                painted[(size_t)i] = 0xFF000000u | (uint32_t)(i * 2654435761u >> 8);
            mk3d_params q = p;
            paint(q, channel, painted);
            return painted;
        });
        EXPECT_EQ(frames[0] == frames[1], true) << "line mode " << line;
    }
}

// Merge lines join like-numbered vertices of the two models; the skip
// steps over model 1's list, or over model 2's with merge_dir.
TEST_F(mk3d_paint_test, merge_lines_join_like_numbered_vertices_with_their_strides)
{
    load("m0.3d\n", {mk3d_test_mesh({{0, 0, 0, 0, 0}, {0, 0.1f, 0, 0, 0}, {0.05f, -0.1f, 0, 0, 0}}, {{0, 1, 2}})});
    struct merge_case {
        int32_t skip;
        uint8_t dir;
        bool first, second;     // vertex 0's and vertex 1's line drawn
    };
    for (const merge_case &c : {merge_case{0, 0, true, true}, merge_case{1, 0, true, false},
                                merge_case{1, 1, true, false}, merge_case{-3, 1, true, true}}) {
        SCOPED_TRACE(c.skip * 10 + c.dir);
        mk3d_params p = block_for(channel);
        p.t1.pos_x = -4;
        p.t2.pos_x = 4;
        p.merge_on = 1;
        p.merge_skip = c.skip;
        p.merge_dir = c.dir;
        frame.assign(W * H, 0);
        paint(p);
        // Vertex 0 stands at x 15 and 48 of row 24, vertex 1 on row 19.
        EXPECT_EQ(frame[(size_t)(24 * W + 32)] != 0u, c.first);
        EXPECT_EQ(frame[(size_t)(19 * W + 32)] != 0u, c.second);
    }
}
