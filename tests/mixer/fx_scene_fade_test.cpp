// Scene fades: every type checked against its byte rule on a small frame,
// driven through the snapshot and fade steps as mixer_do runs them; the
// meshes and the motion store of the set-up; the faults of long fades and
// far-drifting blocks.
#include "mixer_fixture.h"

#include "core/crand.h"
#include "core/rows.h"
#include "core/engine/engine_restart.h"
#include "gfxlib/gfx_tables.h"
#include "mixer/effects/fx_scene.h"
#include "mixer/effects/mixer_effects.h"
#include "support/frame_size.h"
#include "support/isa_levels.h"
#include "support/teams.h"


#include <cstring>
#include <functional>
#include <vector>

namespace {

using frame_bytes_t = std::vector<uint8_t>;

frame_bytes_t random_frame(uint32_t seed)
{
    frame_bytes_t f((size_t)x_res * y_res * 4);
    uint32_t s = seed;
    for (uint8_t &b : f) {
        s = s * 1103515245u + 12345u;
        b = (uint8_t)(s >> 16);
    }
    return f;
}

uint8_t cross_byte(int s, int l, int w)
{
    return (uint8_t)(s + ((l - s) * w >> 8));
}

uint8_t adds_byte(int s, int l, int w)
{
    return (uint8_t)std::min(255, w < 128 ? s + ((l * w) >> 7) : l + ((s * (255 - w)) >> 7));
}

int count_lines(const log_capture &log, const std::string &text)
{
    int n = 0;
    for (const std::string &line : log.lines())
        n += line.find(text) != std::string::npos;
    return n;
}

frame_bytes_t per_byte(const frame_bytes_t &s, const frame_bytes_t &l, int w, uint8_t (*rule)(int, int, int))
{
    frame_bytes_t out(s.size());
    for (size_t i = 0; i < s.size(); i++)
        out[i] = rule(s[i], l[i], w);
    return out;
}

// The eight-neighbour blur; the border keeps the picture's own bytes.
frame_bytes_t blur(const frame_bytes_t &f)
{
    frame_bytes_t out = f;
    const int w = x_res, h = y_res;
    for (int y = 1; y < h - 1; y++)
        for (int x = 1; x < w - 1; x++)
            for (int c = 0; c < 4; c++) {
                int sum = 0;
                for (int dy = -1; dy <= 1; dy++)
                    for (int dx = -1; dx <= 1; dx++)
                        if (dx || dy)
                            sum += f[((size_t)(y + dy) * w + (x + dx)) * 4 + c];
                out[((size_t)y * w + x) * 4 + c] = (uint8_t)(sum >> 3);
            }
    return out;
}

class fx_scene_fade_test : public mixer_fixture {
protected:
    void SetUp() override
    {
        mixer_fixture::SetUp();
        saved = fx_scene_fade_state;
        fx_scene_fade_state = {};
    }
    void TearDown() override
    {
        fx_scene_fade_state = saved;
        mixer_fixture::TearDown();
    }

    static frame_bytes_t bytes_of(const void *frame)
    {
        auto *b = static_cast<const uint8_t *>(frame);
        return frame_bytes_t(b, b + (size_t)x_res * y_res * 4);
    }
    static void put(void *frame, const frame_bytes_t &f) { memcpy(frame, f.data(), f.size()); }

    // A fade requested with `previous` as the output shown last.
    void request(int type, int32_t duration, int32_t param, const frame_bytes_t &previous)
    {
        put(out_frame, previous);
        fx_scene_fade_state = {1, (uint8_t)type, param, duration, 0};
    }
    // One turn of mixer_do at show time t whose master chain left `live`.
    frame_bytes_t turn(int32_t t, const frame_bytes_t &live)
    {
        engine_time = t;
        mixer_effects_default.scene_fade_snapshot();
        put(out_frame, live);
        mixer_effects_default.scene_fade();
        return bytes_of(out_frame);
    }

    fx_scene_fade_record saved;
    frame_bytes_t snap = random_frame(1), live = random_frame(2), live2 = random_frame(3);
};

// Each case: a type with duration and parameter, the show times of the
// turns after the request at 1000 (the first turn is the start, elapsed
// 0), and the output expected at the last turn.
struct fade_case {
    const char *what;
    int type;
    int32_t duration, param;
    std::vector<int32_t> turns;
    std::function<frame_bytes_t(const frame_bytes_t &snap, const frame_bytes_t &live)> expect;
};

// The cross of two frames against its byte rule at every instruction set,
// on rows that are and are not whole vector steps.
TEST(fx_scene_fade_cross, every_byte_at_every_width)
{
    isa_cap_guard guard;
    for (int32_t isa : isa_cap_guard::levels())
        for (int32_t width : {1, 5, 16, 17, 33})
            for (int w : {0, 1, 128, 254, 255}) {
                guard.cap(isa);
                frame_size_guard size(width, 3);
                const frame_bytes_t s = random_frame((uint32_t)width), l = random_frame(7);
                frame_bytes_t out(s.size());
                fx_scene_fade_cross_frames(reinterpret_cast<uint32_t *>(out.data()),
                                           reinterpret_cast<const uint32_t *>(s.data()),
                                           reinterpret_cast<const uint32_t *>(l.data()), w);
                ASSERT_EQ(out, per_byte(s, l, w, cross_byte)) << "isa " << isa << " width " << width << " w " << w;
            }
}

TEST_F(fx_scene_fade_test, every_case_matches_its_byte_rule)
{
    const std::vector<fade_case> cases = {
        {"cross at elapsed 0", 0, 1000, 0, {1000}, [](auto &s, auto &) { return s; }},
        {"cross 1 ms before the end", 0, 1000, 0, {1000, 1999},
         [](auto &s, auto &l) { return per_byte(s, l, 254, cross_byte); }},
        {"cross at the end", 0, 1000, 0, {1000, 2000}, [](auto &, auto &l) { return l; }},
        {"adds at w 127", 1, 255, 0, {1000, 1127}, [](auto &s, auto &l) { return per_byte(s, l, 127, adds_byte); }},
        {"adds at w 128", 1, 255, 0, {1000, 1128}, [](auto &s, auto &l) { return per_byte(s, l, 128, adds_byte); }},
        {"adds_blur after two frames", 6, 510, 0, {1000, 1100},
         [](auto &s, auto &l) { return per_byte(blur(blur(s)), l, 50, adds_byte); }},
        {"banner 7 shows the snapshot", 7, 1000, 7, {1000, 1500}, [](auto &s, auto &) { return s; }},
        {"banner 7 at the end", 7, 1000, 7, {1000, 2000}, [](auto &, auto &l) { return l; }},
        {"long cross, products in 64 bits", 0, 20000000, 0, {1000, 19001000},
         [](auto &s, auto &l) { return per_byte(s, l, 242, cross_byte); }},
    };
    for (const fade_case &c : cases) {
        SCOPED_TRACE(c.what);
        request(c.type, c.duration, c.param, snap);
        frame_bytes_t out;
        for (int32_t t : c.turns)
            out = turn(t, live);
        EXPECT_EQ(out, c.expect(snap, live));
    }
    // One ms before the end is not yet the live frame.
    request(0, 1000, 0, snap);
    turn(1000, live);
    EXPECT_NE(turn(1999, live), live);
    EXPECT_EQ(fx_scene_fade_state.state, 2);
    EXPECT_EQ(turn(2000, live), live);
    EXPECT_EQ(fx_scene_fade_state.state, 0);
}

TEST_F(fx_scene_fade_test, adds_blur_blurs_its_snapshot_further_every_frame)
{
    request(6, 1000, 0, snap);
    turn(1000, live);
    EXPECT_EQ(bytes_of(frame_pool[pool_fade_snapshot]), blur(snap));
    turn(1010, live);
    EXPECT_EQ(bytes_of(frame_pool[pool_fade_snapshot]), blur(blur(snap)));
}

TEST_F(fx_scene_fade_test, motion_records_the_first_half_and_plays_it_back_crossing_into_the_live_frame)
{
    ASSERT_EQ(motion_max, 1);
    request(5, 100, 0, snap);
    EXPECT_EQ(turn(1000, live), live);      // recorded at elapsed 0
    EXPECT_EQ(turn(1020, live2), live2);    // the store is full
    EXPECT_EQ(motion_count, 1);
    frame_bytes_t live3 = random_frame(4);
    EXPECT_EQ(turn(1050, live3), live);     // t 0: the recorded frame, weight 0
    EXPECT_EQ(turn(1090, live3), per_byte(live, live3, 40 * 255 / 50, cross_byte));
    EXPECT_EQ(count_lines(*logs, "full motion buffer"), 0);
}

TEST_F(fx_scene_fade_test, motion_of_1_ms_records_nothing_and_says_so_every_frame)
{
    request(5, 1, 0, snap);
    EXPECT_EQ(turn(1000, live), live);
    EXPECT_EQ(count_lines(*logs, "full motion buffer"), 1);
    EXPECT_EQ(turn(1001, live), live);
    EXPECT_EQ(fx_scene_fade_state.state, 0);
    EXPECT_EQ(count_lines(*logs, "full motion buffer"), 1);
}

TEST_F(fx_scene_fade_test, motion_steps_over_frames_that_could_not_be_allocated)
{
    void *kept = motion_frames[0];
    motion_frames[0] = nullptr;
    request(5, 100, 0, snap);
    EXPECT_EQ(turn(1000, live), live);
    EXPECT_EQ(turn(1060, live2), live2);
    EXPECT_EQ(count_lines(*logs, "full motion buffer"), 1);
    motion_frames[0] = kept;
}

TEST_F(fx_scene_fade_test, a_launch_pad_request_starts_even_the_motion_fade)
{
    fx_scene_fade_state = {3, 5, 100, 100, 0};
    turn(1000, live);
    EXPECT_EQ(fx_scene_fade_state.state, 2);
    EXPECT_EQ(fx_scene_fade_state.start, 1000);
}

TEST_F(fx_scene_fade_test, a_duration_of_0_runs_the_start_routine_and_renders_nothing)
{
    request(4, 0, 10, snap);
    block_offsets[0] = 99;
    EXPECT_EQ(turn(1000, live), live);
    EXPECT_EQ(fx_scene_fade_state.state, 0);
    EXPECT_LT(block_offsets[0], 8);
}

TEST_F(fx_scene_fade_test, a_clock_restart_stops_a_running_fade)
{
    request(0, 1000, 0, snap);
    turn(1000, live);
    engine_restart_clock();
    EXPECT_EQ(fx_scene_fade_state.state, 0);
}

TEST_F(fx_scene_fade_test, stripe_shift_reads_hor_and_0_as_horizontal)
{
    const std::pair<const char *, int32_t> cases[] = {{"hor", 0}, {"0", 0}, {"ver", 1}, {"", 1}, {"1", 1}};
    for (auto [text, want] : cases)
        EXPECT_EQ(fx_scene_fade_stripe_shift_param(text), want) << text;
}

TEST_F(fx_scene_fade_test, blow_draws_its_speeds_in_the_start_routine_order)
{
    csrand(77);
    fx_scene_fade_blow_init(nullptr);
    csrand(77);
    for (int i = 0; i < fx_blow_particle_count; i++) {
        float v[2];
        for (float &s : v) {
            float m = (float)(crand() % 128) * 0.00390625f + 0.25f;
            s = crand() % 2 ? m : -m;
        }
        float spin = (float)(crand() % 128 - 64) * 0.0009765625f;
        ASSERT_EQ(blow_particles[i].vx, v[0]) << i;
        ASSERT_EQ(blow_particles[i].vy, v[1]) << i;
        ASSERT_EQ(blow_particles[i].spin, spin) << i;
    }
}

// The blit types on a frame large enough for the 40 x 30 blocks, with the
// blend table loaded: far drifts and edge-on banners stay inside the
// frames and the integer range (the sanitizers watch).
class fx_scene_fade_blit_test : public fx_scene_fade_test {
protected:
    void SetUp() override
    {
        fx_scene_fade_test::SetUp();
        size.set(160, 120);
        pack = std::make_unique<pack_fixture>(members_of_dir(MORPHOTRACK_GFXDATA_DIR));
        gfxlib_init(false);
        frame_pool_alloc();
        mix_frame = frame_pool[pool_mix_start];
        mixer_init();
        snap = random_frame(5);
        live = random_frame(6);
    }
    void TearDown() override
    {
        gfxlib_free();
        pack.reset();
        fx_scene_fade_test::TearDown();
    }
    std::unique_ptr<pack_fixture> pack;
};

TEST_F(fx_scene_fade_blit_test, block_move_of_parameter_0_keeps_the_blocks_in_place)
{
    request(4, 1000, 0, snap);
    frame_bytes_t first = turn(1000, live);
    // At elapsed 0 the darkened snapshot covers the frame but the edges.
    const size_t inside = ((size_t)9 * x_res + 9) * 4;
    EXPECT_EQ(first[inside], (uint8_t)((snap[inside] * 224) >> 8));
}

TEST_F(fx_scene_fade_blit_test, far_drifts_long_fades_and_edge_on_bands_stay_in_range)
{
    const struct {
        int type;
        int32_t duration, param;
    } cases[] = {{4, 1000, 2147483647}, {4, 2000000000, 100000}, {3, 2000000000, 0}, {3, 1000, 1},
                 {7, 1000, 4},          {7, 1000, 0},              {7, 1000, 1},       {7, 1000, 2},
                 {7, 1000, 3},          {2, 1000, 0}};
    for (const auto &c : cases) {
        request(c.type, c.duration, c.param, snap);
        for (int32_t e : {0, 1, 250, 499, 500, 501, 700, 999})
            turn(1000 + (int32_t)((int64_t)e * c.duration / 1000), live);
    }
}

// The stripes of stripe_shift go over the threads: the frame is the one a
// single thread drawing every stripe makes (a loop inside a loop's body
// runs alone), across and down, on a frame whose stripes overrun its edge.
TEST_F(fx_scene_fade_blit_test, stripe_shift_draws_the_same_on_any_number_of_threads)
{
    size.set(200, 150);
    snap = random_frame(8);
    live = random_frame(9);
    const auto *snap_px = reinterpret_cast<uint32_t *>(snap.data());
    const auto *live_px = reinterpret_cast<const uint32_t *>(live.data());
    for (int32_t param : {0, 1}) {
        std::vector<uint32_t> shared((size_t)x_res * y_res), alone(shared.size());
        std::vector<uint32_t> snap_a(snap_px, snap_px + shared.size()), snap_b = snap_a;
        fx_scene_fade_stripe_shift(shared.data(), snap_a.data(), live_px, 300, 1000, param);
        rows_for(0, 1, [&](int64_t) {
            fx_scene_fade_stripe_shift(alone.data(), snap_b.data(), live_px, 300, 1000, param);
        });
        EXPECT_EQ(shared, alone) << "param " << param;
        EXPECT_NE(shared, std::vector<uint32_t>(live_px, live_px + shared.size())) << "param " << param;
    }
}

// block_move draws its windows a band of rows per thread: any team leaves
// the frame one thread leaves, from the start (windows in place, edges on
// the bands' borders) to far apart, where they overlap and run off the
// frame.
TEST_F(fx_scene_fade_blit_test, block_move_draws_the_same_frame_on_any_team)
{
    size.set(320, 200);
    snap = random_frame(10);
    live = random_frame(11);
    csrand(3);
    std::vector<uint32_t> snap_px((size_t)x_res * y_res), dst(snap_px.size());
    memcpy(snap_px.data(), snap.data(), snap_px.size() * 4);
    const auto *live_px = reinterpret_cast<const uint32_t *>(live.data());
    fx_scene_fade_block_move_init(snap_px.data());
    for (int32_t elapsed : {0, 37, 500, 999}) {
        const auto frames = frames_of_one_and_four([&] {
            fx_scene_fade_block_move(dst.data(), snap_px.data(), live_px, elapsed, 1000, 150);
            return dst;
        });
        EXPECT_EQ(frames[0] == frames[1], true) << elapsed;
        EXPECT_NE(frames[0], std::vector<uint32_t>(live_px, live_px + dst.size())) << elapsed;
    }
}

TEST_F(fx_scene_fade_blit_test, banner_4_lies_flat_in_its_own_rows_at_the_end)
{
    request(7, 1000, 4, snap);
    turn(1000, live);
    turn(1990, live);
    const int32_t q = y_res >> 2;
    for (int b = 0; b < 4; b++) {
        EXPECT_EQ(banner_vertices[4 * b].sy, y_res - b * q) << b;
        EXPECT_EQ(banner_vertices[4 * b + 2].sy, y_res - (b + 1) * q) << b;
        EXPECT_EQ(banner_vertices[4 * b].sx, 0) << b;
        EXPECT_EQ(banner_vertices[4 * b + 1].sx, x_res - 1) << b;
    }
}

// The blow fade draws its particles a band of rows per thread: any team
// leaves the frame one thread leaves, as the particles fly apart and over
// each other.
TEST_F(fx_scene_fade_test, blow_draws_the_same_frame_on_any_team)
{
    size.set(320, 200);
    fx_scene_fade_setup();
    csrand(7);
    const frame_bytes_t still = random_frame(4), moving = random_frame(5);
    std::vector<uint32_t> snap_px((size_t)x_res * y_res), live_px((size_t)x_res * y_res), dst((size_t)x_res * y_res);
    memcpy(snap_px.data(), still.data(), snap_px.size() * 4);
    memcpy(live_px.data(), moving.data(), live_px.size() * 4);
    fx_scene_fade_blow_init(snap_px.data());
    for (int32_t elapsed : {0, 40, 120, 250}) {
        const auto frames = frames_of_one_and_four([&] {
            fx_scene_fade_blow(dst.data(), snap_px.data(), live_px.data(), elapsed, 1000, 0);
            return dst;
        });
        EXPECT_EQ(frames[0] == frames[1], true) << elapsed;
        EXPECT_NE(frames[0], live_px) << elapsed;
    }
}

TEST_F(fx_scene_fade_test, the_meshes_at_1920_x_1080)
{
    size.set(1920, 1080);
    fx_scene_fade_setup();
    const gfx_vertex &corner = blow_vertices[30 * 41 + 40], &middle = blow_vertices[15 * 41 + 20];
    EXPECT_EQ(corner.sx, 1919);
    EXPECT_EQ(corner.sy, 1079);
    EXPECT_EQ(corner.u, 1.0f);
    EXPECT_EQ(middle.sx, 960);
    EXPECT_EQ(middle.sy, 540);
    EXPECT_EQ(blow_triangles[2 * 41].v[0], &blow_vertices[42]);   // cell (1, 1)
    EXPECT_EQ(blow_particles[0].cx, 24.0f);
    EXPECT_EQ(blow_particles[0].cy, 18.0f);
    EXPECT_EQ(blow_particles[1].cx, 24.0f);
    // Band 0 is the bottom quarter: world rows -540 .. -270, texture rows
    // 1079 .. 810.
    for (int b = 0; b < 4; b++) {
        EXPECT_EQ(banner_vertices[4 * b].y, (float)(b * 270 - 540)) << b;
        EXPECT_EQ(banner_vertices[4 * b + 3].y, (float)((b + 1) * 270 - 540)) << b;
        EXPECT_FLOAT_EQ(banner_vertices[4 * b].v, 1.0f - (float)(b * 270) / 1080.0f) << b;
        EXPECT_FLOAT_EQ(banner_vertices[4 * b + 3].v, 1.0f - (float)((b + 1) * 270 - 1) / 1080.0f) << b;
        EXPECT_EQ(banner_vertices[4 * b + 1].x, 959.0f) << b;
    }
    size.set(8, 4);
    fx_scene_fade_setup();
}

TEST_F(fx_scene_fade_test, the_motion_store_follows_preset_xfmotion_frames)
{
    const std::pair<const char *, int32_t> cases[] = {{"100", 70}, {"0", 1}, {"abc", 1}, {"12", 12}, {nullptr, 1}};
    for (auto [value, want] : cases) {
        config_clear();
        if (value)
            config_add_line((std::string("preset_xfmotion_frames=") + value).c_str());
        fx_scene_fade_setup();
        EXPECT_EQ(motion_max, want) << (value ? value : "no key");
        for (int n = 0; n < fx_motion_frames_max; n++)
            EXPECT_EQ(motion_frames[n] != nullptr, n < want) << n;
    }
}

}  // namespace
