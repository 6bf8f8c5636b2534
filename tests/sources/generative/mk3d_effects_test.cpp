// mk-3d's vertex effects: sequences (looped, played once, a lone key frame,
// frames of unequal meshes), twist, pulse and the spectrum distortion with
// its band layouts, silence, a flat model and the full band count.
#include "sources/generative/mk3d_render.h"

#include "core/source.h"
#include "mk3d_fixture.h"
#include "show/audio.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace {

constexpr int channel = 1;
constexpr double pi = 3.141592653589793;

// A column: vertex 0 at the bottom (y = y0), 1 at the top (y0 + 10), 2
// half way; its face normal lies along z.
mk3d_gen_mesh column(float x, float y0 = 0)
{
    return mk3d_test_mesh({{x, y0, 0, 0, 0}, {x, y0 + 10, 0, 0, 0}, {x - 1, y0 + 5, 0, 0, 0}}, {{0, 1, 2}});
}

class mk3d_effects : public ::testing::Test {
protected:
    void SetUp() override
    {
        source_ctx ctx;
        ctx.slot = channel;
        mk3d_handler(msg_reset, &ctx);
        memcpy(&p, ctx.default_block, sizeof p);
        memcpy(saved_spectrum, audio_spectrum, sizeof saved_spectrum);
        std::fill(std::begin(audio_spectrum), std::end(audio_spectrum), 0.0f);
    }
    void TearDown() override
    {
        store.reset();
        memcpy(audio_spectrum, saved_spectrum, sizeof saved_spectrum);
    }
    void load(const std::string &list, const std::vector<mk3d_gen_mesh> &meshes)
    {
        store = std::make_unique<mk3d_store_fixture>(list, meshes);
    }
    const gfx_vertex &at(int32_t now, int32_t k, int second = 0)
    {
        mesh = mk3d_vertex_effects(p, second, channel, now);
        EXPECT_NE(mesh, nullptr);
        return mesh->vertices[k];
    }
    mk3d_params p{};
    mk3d_mesh *mesh = nullptr;
    std::unique_ptr<mk3d_store_fixture> store;
    float saved_spectrum[audio_block_samples];
};

}  // namespace

TEST_F(mk3d_effects, a_looped_sequence_blends_key_frames_on_the_clock)
{
    load("m0.3d,is,1000\nm1.3d,if,2000\nm2.3d,if,500\n", {column(0), column(10), column(20)});
    EXPECT_FLOAT_EQ(at(100, 0).x, 0.0f);
    EXPECT_EQ(mk3d_sequences[0].start, 100);
    EXPECT_EQ(mesh, &mk3d_models[2][0][channel].meshes[0]);
    // 2500 ms in: frame 1, three quarters of the way to frame 2.
    EXPECT_FLOAT_EQ(at(2600, 0).x, 17.5f);
    EXPECT_FLOAT_EQ(at(3100 + 2500, 0).x, 17.5f);
    // The clock gone back before the start still finds a frame.
    EXPECT_FLOAT_EQ(at(100 - 500, 0).x, 17.5f);
}

TEST_F(mk3d_effects, a_sequence_played_once_stops_short_of_its_last_frame)
{
    load("m0.3d,is,1000,once\nm1.3d,if,2000\nm2.3d,if,500\n", {column(0), column(10), column(20)});
    at(0, 0);
    EXPECT_FLOAT_EQ(at(3000, 0).x, 10.0f + 10.0f * 1999 / 2000);
    EXPECT_FLOAT_EQ(at(90000, 0).x, 10.0f + 10.0f * 1999 / 2000);
}

TEST_F(mk3d_effects, sequences_of_one_frame_or_of_unequal_frames)
{
    mk3d_gen_mesh big = mk3d_test_mesh(
        {{30, 0, 0, 0, 0}, {30, 10, 0, 0, 0}, {29, 5, 0, 0, 0}, {1, 1, 1, 0, 0}, {2, 2, 2, 0, 0}}, {{0, 1, 2}, {2, 3, 4}});
    load("m0.3d\nm1.3d,is\nm2.3d,is,100\nm0.3d,if,100\nmissing.3d,is,100\nm0.3d,if\n",
         {column(0), column(10), big});
    // A lone key frame: its own positions, whatever was left in the copy.
    p.model = 1;
    mk3d_models[2][1][channel].meshes[0].vertices[0].x = 999;
    EXPECT_FLOAT_EQ(at(500, 0).x, 10.0f);
    // A larger first frame blends only the records the smaller one has.
    p.model = 2;
    at(0, 0);
    EXPECT_FLOAT_EQ(at(50, 0).x, 15.0f);
    EXPECT_FLOAT_EQ(mesh->vertices[4].x, 2.0f);
    // A key frame without a mesh: the entry draws nothing.
    p.model = 4;
    EXPECT_EQ(mk3d_vertex_effects(p, 0, channel, 10), nullptr);
}

TEST_F(mk3d_effects, twist_turns_the_model_by_its_height)
{
    load("m0.3d\n", {column(1)});
    p.obj_morph = 1;
    p.obj_morph_type = 0;
    p.obj_morph_level = 250;    // a quarter turn in all
    p.obj_morph_speed = 4000;
    p.obj_morph_start = 0;
    struct twist_case {
        int32_t now;
        double bottom, top;     // angles
    };
    const twist_case cases[] = {
        {500, -pi / 4, 0},
        {1000, -pi / 4, pi / 4},
        {2500, -pi / 4, -pi / 2},
    };
    for (const twist_case &c : cases) {
        SCOPED_TRACE(c.now);
        const gfx_vertex bottom = at(c.now, 0), top = mesh->vertices[1];
        EXPECT_NEAR(bottom.x, std::cos(c.bottom), 1e-5);
        EXPECT_NEAR(bottom.z, -std::sin(c.bottom), 1e-5);
        EXPECT_NEAR(top.x, std::cos(c.top), 1e-5);
        EXPECT_NEAR(top.z, -std::sin(c.top), 1e-5);
        EXPECT_FLOAT_EQ(top.y, 10.0f);
    }
    // The read copy stays as it was.
    EXPECT_FLOAT_EQ(mk3d_models[0][0][channel].meshes[0].vertices[1].x, 1.0f);
}

TEST_F(mk3d_effects, pulse_grows_then_shrinks_and_short_periods_leave_the_size)
{
    load("m0.3d\n", {column(2)});
    p.obj_morph = 1;
    p.obj_morph_type = 1;
    p.obj_morph_start = 0;
    struct pulse_case {
        int32_t period, now;
        float size;
    };
    const pulse_case cases[] = {
        {1000, 250, 1.25f}, {1000, 500, 1.5f}, {1000, 501, 0.999f}, {1000, 999, 0.501f},
        {1, 0, 1.0f},       {0, 7, 1.0f},      {-40, 7, 1.0f},
    };
    for (const pulse_case &c : cases) {
        SCOPED_TRACE(c.period * 10000 + c.now);
        p.obj_morph_speed = c.period;
        EXPECT_NEAR(at(c.now, 0).x, 2.0f * c.size, 1e-5);
    }
    // A twist without a period keeps the shape too.
    p.obj_morph_type = 0;
    p.obj_morph_speed = 0;
    EXPECT_FLOAT_EQ(at(5, 1).x, 2.0f);
}

TEST_F(mk3d_effects, spectrum_distortion_by_band)
{
    struct distort_case {
        const char *what;
        int32_t type, style, bands;
        float spectrum_low, spectrum_top;   // spectrum[0] and spectrum[1023]
        float bottom, middle, top;          // new y of vertices 0, 2, 1
    };
    // O = 64 * 128 / 64 = 128, R = 1, threshold 0.25: a band at 1 pushes by
    // K = 1. The column runs from y -5 to 5 (its normal record at 0).
    const distort_case cases[] = {
        {"peak in the lowest band stretches the bottom only", 0, 0, 64, 1, 0, -5 - 5 * 128, 0, 5},
        {"type 1 adds O * K * O", 1, 0, 64, 1, 0, -5 + 128 * 128, 0, 5},
        {"type 2 scales by O * K", 2, 0, 64, 1, 0, -5 * 128, 0, 0},
        {"mirrored layout puts the top in band 0", 0, 1, 64, 1, 0, -5 - 5 * 128, 0, 5 + 5 * 128},
        {"1,024 bands: the top reads the last band", 0, 0, 1024, 0, 1, -5, 0, 5 + 5 * 128},
        {"index layout: record k reads band k", 0, 4, 64, 1, 0, -5 - 5 * 128, 0, 5},
        {"silence: no push", 0, 0, 64, 0, 0, -5, 0, 5},
        {"layout outside 0..4: unchanged", 0, 5, 64, 1, 0, -5, 0, 5},
        {"type outside 0..3: unchanged", 4, 0, 64, 1, 0, -5, 0, 5},
    };
    load("m0.3d\n", {column(1, -5)});
    p.fft_distort = 1;
    p.distort_component = 2;
    p.distort_dir = 2;
    p.distort_level = 128;
    p.fft_amp = 64;
    p.fft_threshold = 64;
    for (const distort_case &c : cases) {
        SCOPED_TRACE(c.what);
        p.distort_type = c.type;
        p.distort_style = c.style;
        p.fft_bands = c.bands;
        std::fill(std::begin(audio_spectrum), std::end(audio_spectrum), 0.0f);
        audio_spectrum[0] = c.spectrum_low;
        audio_spectrum[1023] = c.spectrum_top;
        const gfx_vertex bottom = at(0, 0);
        EXPECT_FLOAT_EQ(bottom.y, c.bottom);
        EXPECT_FLOAT_EQ(mesh->vertices[2].y, c.middle);
        EXPECT_FLOAT_EQ(mesh->vertices[1].y, c.top);
        EXPECT_FLOAT_EQ(bottom.x, 1.0f);
    }
}

TEST_F(mk3d_effects, a_flat_model_has_no_height_to_divide_by)
{
    // Every record at y = 1, the face normal (0, 1, 0) included.
    load("m0.3d\n", {mk3d_test_mesh({{0, 1, 0, 0, 0}, {1, 1, 0, 0, 0}, {0, 1, 1, 0, 0}}, {{0, 2, 1}})});
    p.fft_distort = 1;
    p.distort_component = 7;
    p.distort_dir = 7;
    p.obj_morph = 1;
    p.obj_morph_type = 0;
    audio_spectrum[0] = 1;
    for (int32_t style = 0; style <= 4; style++) {
        SCOPED_TRACE(style);
        p.distort_style = style;
        at(1234, 0);
        for (int32_t k = 0; k < mesh->vertex_count; k++) {
            EXPECT_TRUE(std::isfinite(mesh->vertices[k].x));
            EXPECT_TRUE(std::isfinite(mesh->vertices[k].y));
            EXPECT_TRUE(std::isfinite(mesh->vertices[k].z));
        }
    }
}
