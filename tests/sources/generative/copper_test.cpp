// Copper bars on a 64 x 48 frame at clock 0, where every wave is 0: a bar
// pass is then fixed by its base values alone, and the expected frame is
// built from straight runs of blended pixels along rows or columns.
#include "generative_fixture.h"

#include "core/frame_pool.h"
#include "mixer/effects/mixer_effects.h"
#include "mixer/mixer.h"
#include "sources/generative/copper.h"
#include "sources/generative/generative_sources.h"

#include <omp.h>

#include <algorithm>
#include <cstddef>
#include <thread>

namespace {

class copper_test : public generative_fixture {
public:
    void SetUp() override
    {
        generative_fixture::SetUp();
        reset(copper_handler);
        // One bar, half 4, opacity 64, the colour (100, 150, 200).
        p().bar_cnt = 1, p().bar_size = 8, p().amp2 = 0, p().alfa = 64;
        p().col_r = 100, p().col_g = 150, p().col_b = 200;
        p().col_ra = p().col_ga = p().col_ba = 0;
        model.assign((size_t)width * height, 0);
    }
    copper_params &p() { return params<copper_params>(); }

    // The model: alpha a over the pixels from a to b (either order) of row
    // or column `at`, clipped to the frame.
    void run(bool vertical, int at, int a, int b, int alpha)
    {
        alpha = std::min(alpha, 127);
        const uint8_t rgb[3] = {(uint8_t)p().col_b, (uint8_t)p().col_g, (uint8_t)p().col_r};
        for (int i = std::max(std::min(a, b), 0); i <= std::min(std::max(a, b), (vertical ? height : width) - 1); i++) {
            if (at < 0 || at >= (vertical ? width : height))
                return;
            uint32_t &px = model[vertical ? (size_t)i * width + at : (size_t)at * width + i];
            uint32_t out = px & 0xFF000000u;
            for (int c = 0; c < 3; c++)
                out |= (uint32_t)(uint8_t)(T(alpha, rgb[c]) + T(127 - alpha, px >> (8 * c) & 255)) << (8 * c);
            px = out;
        }
    }
    // The bar of half 4 and opacity A centred on `centre`, each line from
    // `from` to `to`.
    void bar(bool vertical, int centre, int from, int to, int A)
    {
        for (int k = 0; k < 4; k++)
            run(vertical, centre - 4 + k, from, to, k * A / 4);
        for (int k = 0; k < 4; k++)
            run(vertical, centre + k, from, to, A - k * A / 4);
    }
    void expect_model()
    {
        EXPECT_EQ(shown(), model);
    }
    std::vector<uint32_t> model;
};

}  // namespace

TEST_F(copper_test, one_horizontal_bar_blends_eight_rows_over_the_frame)
{
    for (int i = 0; i < width * height; i++)
        pixels[i] = model[i] = 0x01000000u * (i & 3) + (uint32_t)i * 2654435761u % 0xFFFFFF;
    p().erase = 0;
    send(copper_handler, msg_render);
    bar(false, 24, 0, 63, 64);
    expect_model();
}

// With keep_bg on the bars go over the slot's kept frame, and the result
// is kept; with clear_bg also on they go over a cleared frame.
TEST_F(copper_test, keep_bg_draws_over_the_kept_frame_unless_it_is_cleared)
{
    std::vector<uint32_t> kept((size_t)width * height);
    void *const saved = frame_pool[pool_scratch];
    frame_pool[pool_scratch] = kept.data();
    for (bool clear : {false, true}) {
        for (int i = 0; i < width * height; i++)
            kept[i] = model[i] = clear ? 0u : 0x01000000u * (i & 3) + (uint32_t)i * 2654435761u % 0xFFFFFF;
        std::fill(pixels.begin(), pixels.end(), 0x00777777u);
        p().erase = 0, p().keep_bg = 1, p().clear_bg = clear;
        send(copper_handler, msg_render);
        bar(false, 24, 0, 63, 64);
        EXPECT_EQ(shown(), model) << "clear_bg " << clear;
        EXPECT_EQ(kept, model) << "clear_bg " << clear;
    }
    frame_pool[pool_scratch] = saved;
}

TEST_F(copper_test, shaded_lines_fade_toward_both_ends)
{
    struct row {
        int32_t shade_size;
        bool vertical;
    };
    // 64: steps of 2, the middle runs from 64 back to -1 (the whole line
    // again); 32: steps of 1, every segment one pixel, the middle the two
    // pixels 31 and 32 (a single pixel has no slope to divide by).
    for (const row c : {row{64, false}, row{32, false}, row{32, true}}) {
        SCOPED_TRACE(c.shade_size);
        std::fill(pixels.begin(), pixels.end(), 0u);
        std::fill(model.begin(), model.end(), 0u);
        p().shade = 1, p().shade_size = c.shade_size;
        p().dir_h = !c.vertical, p().dir_v = c.vertical;
        send(copper_handler, msg_render);
        const int step = c.shade_size >> 5, length = c.vertical ? height : width;
        const int centre = c.vertical ? 32 : 24;
        for (int half = 0; half < 2; half++)
            for (int k = 0; k < 4; k++) {
                const int at = half ? centre + k : centre - 4 + k, a = half ? 64 - k * 64 / 4 : k * 64 / 4;
                for (int s = 0; s < 32; s++)
                    run(c.vertical, at, s * step, (s + 1) * step - 1, (s * a) >> 5);
                run(c.vertical, at, 32 * step, length - 32 * step - 1, a);
                for (int j = 0; j < 32; j++)
                    run(c.vertical, at, length - 32 * step + j * step, length - 32 * step + (j + 1) * step - 1,
                        ((31 - j) * a) >> 5);
            }
        expect_model();
    }
}

TEST_F(copper_test, rectangle_edge_cases)
{
    struct row {
        const char *what;
        void (*set)(copper_params &);
        void (*expect)(copper_test &);  // over a grey frame
    };
    const row cases[] = {
        {"a rectangle one pixel wide: every line is a single pixel",
         [](copper_params &q) { q.x = 10, q.w = 1; },
         [](copper_test &t) {
             for (int y = 0; y < t.height; y++)
                 t.model[(size_t)y * t.width + 10] = 0;
             t.bar(false, 24, 10, 10, 64);
         }},
        {"bar_cnt 0 still erases the rectangle",
         [](copper_params &q) { q.bar_cnt = 0, q.x = 8, q.w = 16, q.y = 4, q.h = 8; },
         [](copper_test &t) {
             for (int y = 4; y < 12; y++)
                 std::fill_n(t.model.begin() + y * t.width + 8, 16, 0u);
         }},
        {"both directions: the vertical pass erases the horizontal bars",
         [](copper_params &q) { q.dir_v = 1; },
         [](copper_test &t) {
             std::fill(t.model.begin(), t.model.end(), 0u);
             t.bar(true, 32, 0, 47, 64);
         }},
        {"alfa 300 gives 128, drawn as 127",
         [](copper_params &q) { q.alfa = 300, q.erase = 0; },
         [](copper_test &t) { t.bar(false, 24, 0, 63, 128); }},
    };
    for (const row &c : cases) {
        SCOPED_TRACE(c.what);
        std::fill(pixels.begin(), pixels.end(), 0x00808080u);
        std::fill(model.begin(), model.end(), 0x00808080u);
        copper_params q = p();
        c.set(p());
        send(copper_handler, msg_render);
        c.expect(*this);
        expect_model();
        p() = q;
    }
}

TEST_F(copper_test, odd_widths_fade_every_pixel)
{
    resize(7, 3);
    reset(copper_handler);
    p().bar_cnt = 0, p().erase = 0, p().levels = 128;
    std::fill(pixels.begin(), pixels.end(), 0xFF804020u);
    send(copper_handler, msg_render);
    for (uint32_t px : shown())
        EXPECT_EQ(px, 0x00402010u);
}

// The bars are painted a band of rows per thread: with moving waves, many
// bars crossing each other and the frame's edges, shaded lines whose
// segments run backwards, and both passes, any team paints the frame one
// thread paints.
TEST_F(copper_test, any_team_paints_the_bars_one_thread_paints)
{
    struct row {
        const char *what;
        void (*set)(copper_params &);
    };
    const row cases[] = {
        {"twelve bars both ways", [](copper_params &q) { q.bar_cnt = 12, q.bar_size = 20, q.dir_v = 1; }},
        {"shaded, steps of one", [](copper_params &q) { q.bar_cnt = 7, q.dir_v = 1, q.shade = 1, q.shade_size = 40; }},
        {"shaded, steps of nothing", [](copper_params &q) { q.bar_cnt = 5, q.shade = 1, q.shade_size = 8; }},
        {"shaded past the frame", [](copper_params &q) { q.bar_cnt = 9, q.dir_v = 1, q.shade = 1, q.shade_size = 900; }},
        {"a rectangle, no erase",
         [](copper_params &q) { q.bar_cnt = 6, q.dir_v = 1, q.erase = 0, q.x = 5, q.w = 40, q.y = 3, q.h = 30; }},
        {"bars thicker than the frame", [](copper_params &q) { q.bar_cnt = 3, q.bar_size = 150, q.dir_v = 1; }},
    };
    const int before = omp_get_max_threads();
    for (const row &c : cases) {
        SCOPED_TRACE(c.what);
        const copper_params q = p();
        c.set(p());
        p().amp2 = 12, p().mul1 = 300, p().time1 = 700, p().col_ra = 90, p().col_rs = 500;
        std::vector<uint32_t> frames[2];
        for (int team : {1, 4}) {
            omp_set_num_threads(team);
            engine_time = 1234;
            for (int i = 0; i < width * height; i++)
                pixels[i] = (uint32_t)i * 2654435761u;
            send(copper_handler, msg_render);
            frames[team > 1] = shown();
        }
        EXPECT_EQ(frames[0], frames[1]);
        EXPECT_NE(frames[0], std::vector<uint32_t>(frames[0].size(), 0u));
        p() = q;
    }
    omp_set_num_threads(before);
}

TEST_F(copper_test, lines_clamp_and_read_back)
{
    line(copper_handler, "bar_cnt,100");
    line(copper_handler, "dir_h,5");
    line(copper_handler, "time1,0");
    line(copper_handler, "w,5000");
    EXPECT_EQ(p().bar_cnt, 32);
    EXPECT_EQ(p().dir_h, 1);
    EXPECT_EQ(p().time1, 1);
    EXPECT_EQ(p().w, width);
    p().shade_size = 99, p().col_bm = 7, p().time_ds = 1;
    const copper_params before = p();
    const std::vector<std::string> lines = save(copper_handler);
    ASSERT_EQ(lines.size(), 42u);
    EXPECT_EQ(lines.front(), "bar_cnt,32");
    EXPECT_EQ(lines.back(), "col_bm,7");
    std::fill(block.begin(), block.end(), 0);
    for (const std::string &l : lines)
        line(copper_handler, l.c_str());
    // The seven flags, then every number (the byte between them is padding).
    EXPECT_EQ(memcmp(&before, &p(), offsetof(copper_params, levels) - 1), 0);
    EXPECT_EQ(memcmp(&before.levels, &p().levels, sizeof before - offsetof(copper_params, levels)), 0);
}

// The mixer's 17-frame ring for the time-distortion tests.
class copper_history_test : public copper_test {
protected:
    void SetUp() override
    {
        resize(8, 4);
        copper_test::SetUp();
        ring.assign((size_t)17 * width * height, 0);
        map.assign((size_t)width * height, 0);
        saved_ring = frame_pool[pool_time_distort];
        saved_map = frame_pool[pool_time_distort_map];
        frame_pool[pool_time_distort] = ring.data();
        frame_pool[pool_time_distort_map] = map.data();
        saved_mixer = mixer_state;
        mixer_state.time_distort = 0;
        mixer_state.time_distort_gen = 0;
        p().time_ds = 1;
    }
    void TearDown() override
    {
        frame_pool[pool_time_distort] = saved_ring;
        frame_pool[pool_time_distort_map] = saved_map;
        mixer_state = saved_mixer;
        copper_test::TearDown();
    }
    std::vector<uint32_t> ring;
    std::vector<uint8_t> map;
    void *saved_ring = nullptr, *saved_map = nullptr;
    mixer_state_record saved_mixer{};
};

TEST_F(copper_history_test, level_0_keeps_the_frame_and_advances_the_index)
{
    const int32_t index = time_distort_index;
    send(copper_handler, msg_render);
    const std::vector<uint32_t> drawn = shown();
    EXPECT_EQ(time_distort_index, (index + 1) % 17);
    // The frame went into the ring at the old index, and nothing else
    // changed it.
    EXPECT_TRUE(std::equal(drawn.begin(), drawn.end(), ring.begin() + (ptrdiff_t)index * width * height));
    pixels.assign(pixels.size(), 0);
    p().time_ds = 0;
    send(copper_handler, msg_render);
    EXPECT_EQ(shown(), drawn);
}

TEST_F(copper_history_test, two_channels_advance_the_index_twice_a_turn)
{
    constexpr int turns = 300;
    const int32_t index = time_distort_index;
    std::vector<uint32_t> second((size_t)width * (height + 1));
    auto channel = [&](uint8_t slot, void *target) {
        auto own = block;
        for (int t = 0; t < turns; t++) {
            source_ctx ctx;
            ctx.slot = slot;
            ctx.params = own.data();
            void *f = target;
            ctx.frame = &f;
            copper_handler(msg_render, &ctx);
        }
    };
    std::thread a(channel, 0, pixels.data()), b(channel, 1, second.data());
    a.join();
    b.join();
    EXPECT_EQ(time_distort_index, (index + 2 * turns) % 17);
}
