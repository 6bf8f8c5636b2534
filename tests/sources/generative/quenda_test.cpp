// The maker-named 3D effect: its step and reset, the row smear and the
// channel shift against hand-worked rows, the credit lines in the font
// strip, and whole paints at 640 x 360 (repeatable, odd heights, too small
// frames, the engine's buffers left where they were).
#include "sources/generative/quenda.h"

#include "mk3d_fixture.h"

#include "core/core_state.h"
#include "core/crand.h"
#include "core/frame_pool.h"
#include "core/source.h"
#include "gfxlib/gfx_tables.h"
#include "support/frame_size.h"
#include "support/isa_levels.h"
#include "support/teams.h"
#include "support/test_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

class quenda_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        {
            pack_fixture tables(members_of_dir(MORPHOTRACK_GFXDATA_DIR));
            gfxlib_init(false);
        }
        quenda_init();
        kept_slot = frame_pool[pool_scratch];
        frame_pool[pool_scratch] = slot_frame.data();
    }
    void TearDown() override
    {
        frame_pool[pool_scratch] = kept_slot;
        quenda_release();
        gfxlib_free();
    }
    // One paint of the state as it stands into `out` (resized to the
    // frame), with the generator seeded as a show would have it.
    void paint(std::vector<uint32_t> &out)
    {
        out.assign((size_t)x_res * (size_t)y_res, 0x12345678u);
        void *frame = out.data();
        source_ctx ctx;
        ctx.frame = &frame;
        ctx.params = &quenda_state;
        csrand(7);
        quenda_paint(&ctx);
        EXPECT_EQ(frame, out.data());
    }
    void ticks(int n, uint8_t step)
    {
        for (int i = 0; i < n; i++) {
            source_ctx ctx;
            ctx.step = step;
            quenda_tick(&ctx);
        }
    }
    static uint32_t byte_row(const std::vector<uint8_t> &bytes, int pixel, int c) { return bytes[4 * pixel + c]; }

    frame_size_guard size{640, 360};
    std::vector<uint32_t> slot_frame = std::vector<uint32_t>(640 * 361, 0xCAFEF00Du);
    void *kept_slot = nullptr;
};

}  // namespace

TEST_F(quenda_test, tick_from_reset)
{
    quenda_reset();
    ticks(100, 1);
    float z = 0, x = 0, c = 0, d = 0;
    for (int i = 0; i < 100; i++)
        z += 0.005f, x += 0.0115f, c -= 0.0075f, d += 0.0245436926015625f;
    EXPECT_EQ(quenda_state.angle_z, z);
    EXPECT_EQ(quenda_state.angle_x, x);
    EXPECT_EQ(quenda_state.phase_c, c);
    EXPECT_EQ(quenda_state.phase_d, d);
    EXPECT_EQ(quenda_state.dot_counter, 100 % 32);
    EXPECT_EQ(quenda_state.colour_index, 100);
    ticks(10, 3);
    EXPECT_EQ(quenda_state.colour_index, (100 + 30) % 128);
    EXPECT_EQ(quenda_state.dot_counter, 110 % 32);
    // No engine step: only the dot counter moves.
    const quenda_record before = quenda_state;
    ticks(1, 0);
    EXPECT_EQ(quenda_state.angle_z, before.angle_z);
    EXPECT_EQ(quenda_state.colour_index, before.colour_index);
    EXPECT_EQ(quenda_state.dot_counter, (before.dot_counter + 1) % 32);
    // The reset starts again: identity camera moved to z = -200, and a
    // cleared trail.
    std::fill(quenda_trail, quenda_trail + 640 * 360, 0x01020304u);
    quenda_reset();
    EXPECT_EQ(quenda_state.angle_x, 0.0f);
    EXPECT_EQ(quenda_state.dot_counter, 0);
    for (int i = 0; i < 16; i++)
        EXPECT_EQ(quenda_state.camera.e[i], i == 14 ? -200.0f : (i % 5 == 0 ? 1.0f : 0.0f)) << i;
    EXPECT_EQ(std::count(quenda_trail, quenda_trail + 640 * 360, 0u), 640 * 360);
}

// Rows of six pixels: the colour bytes move, the fourth bytes of the
// destination stay.
TEST_F(quenda_test, shift_row_by_hand)
{
    size.set(6, 4);
    const std::vector<uint32_t> src = {0x01030A10u, 0x01061420u, 0x01091E30u, 0x010C2840u, 0x010F3250u, 0x01123C60u};
    const struct {
        int32_t shift;
        std::vector<int> want;  // the source pixel each one takes, -1 for none
    } cases[] = {
        {0, {0, 1, 2, 3, 4, 5}},    {2, {2, 3, 4, 5, -1, -1}},  {-2, {-1, -1, 0, 1, 2, 3}},
        {3, {-1, -1, -1, 0, 1, 2}}, {6, {0, 1, 2, 3, 4, 5}},    {-1, {-1, 0, 1, 2, 3, 4}},
        {1, {1, 2, 3, 4, 5, -1}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.shift);
        std::vector<uint32_t> dst(6, 0x99777777u);
        quenda_shift_row(src.data(), dst.data(), c.shift);
        for (int x = 0; x < 6; x++) {
            const int from = c.want[(size_t)x];
            EXPECT_EQ(dst[(size_t)x], 0x99000000u | (from < 0 ? 0u : src[(size_t)from] & 0xFFFFFFu)) << x;
        }
    }
}

// Four rows from one source row of bytes 200: the ramp steps by
// 0xFF00 / 4 = 0x3FC0, so the factors are 0, 63, 127, 191 rising and
// 255, 191, 127, 63 falling. An odd width leaves its last pixel alone.
TEST_F(quenda_test, smear_rows_by_hand)
{
    size.set(5, 8);
    const std::vector<uint32_t> src(5, 0xC8C8C8C8u);
    const struct {
        int32_t mode;
        int want[4];
    } cases[] = {
        {0, {200, 200, 200, 200}},
        {1, {0, 49, 99, 149}},
        {2, {199, 149, 99, 49}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mode);
        std::vector<uint32_t> dst(5 * 4, 0x01010101u);
        quenda_smear_rows(dst.data(), src.data(), 4, c.mode);
        for (int r = 0; r < 4; r++) {
            EXPECT_EQ(dst[(size_t)r * 5], (uint32_t)c.want[r] * 0x01010101u) << r;
            EXPECT_EQ(dst[(size_t)r * 5 + 4], c.mode == 0 ? 0xC8C8C8C8u : 0x01010101u) << r;
        }
    }
}

// The trail's and the composite's blend, against its rule at every
// instruction set, on rows whose bytes run past the vector steps.
TEST_F(quenda_test, add_scaled_by_hand_at_every_instruction_set)
{
    size.set(37, 3);
    std::vector<uint32_t> a(37 * 3), d0(37 * 3);
    for (size_t i = 0; i < a.size(); i++)
        a[i] = (uint32_t)(i * 2654435761u), d0[i] = (uint32_t)(i * 40503u + 0x7F80FF01u);
    isa_cap_guard guard;
    for (int32_t isa : isa_cap_guard::levels())
        for (uint32_t mul : {125u, 127u}) {
            guard.cap(isa);
            std::vector<uint32_t> d = d0;
            quenda_add_scaled(d.data(), a.data(), mul);
            for (size_t i = 0; i < d.size(); i++)
                for (int c = 0; c < 32; c += 8) {
                    const uint32_t v = (a[i] >> c & 255) + (((d0[i] >> c & 255) * mul) >> 7);
                    ASSERT_EQ(d[i] >> c & 255, std::min(v, 255u)) << "isa " << isa << " mul " << mul << " at " << i;
                }
        }
}

// A line of only its style keeps its slot and draws nothing; characters
// the strip lacks are left out without moving the pen; lines below the
// frame are cut pixel by pixel.
TEST_F(quenda_test, credit_lines)
{
    ASSERT_GT(quenda_font_height, 0);
    ASSERT_GT(quenda_glyphs['A'].width, 0);
    EXPECT_EQ(quenda_glyphs[0x1F].width, -1);
    EXPECT_EQ(quenda_glyphs[0xC3].width, -1);
    const char *const plain[] = {"_", "=A", nullptr};
    const char *const odd[] = {"_", "=\x01\xC3" "A", "?A", nullptr};
    const char *const *kept = quenda_credits;
    std::vector<uint32_t> a(640 * 360, 0), b(640 * 360, 0);
    quenda_credits = plain;
    quenda_draw_credits(a.data());
    quenda_credits = odd;
    quenda_draw_credits(b.data());
    EXPECT_EQ(a, b);
    // Everything drawn sits in line 1's slot from (10, 25), in its colour.
    int drawn = 0;
    for (int y = 0; y < 360; y++)
        for (int x = 0; x < 640; x++)
            if (a[(size_t)y * 640 + x]) {
                drawn++;
                EXPECT_EQ(a[(size_t)y * 640 + x], 0xC0B480u);
                EXPECT_GE(y, 25);
                EXPECT_LT(y, 25 + quenda_font_height);
                EXPECT_GE(x, 10);
                EXPECT_LT(x, 10 + quenda_glyphs['A'].width);
            }
    EXPECT_GT(drawn, 0);
    std::vector<const char *> many(40, "_AAAA\nAAAA");
    many.push_back(nullptr);
    quenda_credits = many.data();
    quenda_draw_credits(a.data());
    quenda_credits = kept;
}

// Two paints from one state (the trail cleared by the reset, the generator
// seeded alike) give the same frame; the engine's scratch slot keeps its
// buffer and its bytes.
TEST_F(quenda_test, paint_repeats_and_leaves_the_engine_buffers)
{
    mk3d_one_model model(mk3d_test_mesh({{-8, -8, 0, 0, 0}, {8, -8, 0, 1, 0}, {0, 8, 2, 0.5f, 1}, {0, 0, -6, 0.5f, 0.5f}},
                                        {{0, 1, 2}, {0, 2, 3}, {1, 3, 2}, {0, 3, 1}}));
    quenda_mesh = &model.mesh();
    std::vector<uint32_t> first, second;
    quenda_reset();
    ticks(40, 2);
    paint(first);
    quenda_reset();
    ticks(40, 2);
    paint(second);
    EXPECT_EQ(first, second);
    EXPECT_GT(std::count_if(first.begin(), first.end(), [](uint32_t p) { return (p & 0xFFFFFF) != 0; }), 1000);
    EXPECT_EQ(frame_pool[pool_scratch], slot_frame.data());
    EXPECT_EQ(std::count(slot_frame.begin(), slot_frame.end(), 0xCAFEF00Du), (ptrdiff_t)slot_frame.size());
    // An odd height: the paint runs on its own buffers and reads nothing
    // outside (the sanitizer watches).
    size.set(640, 361);
    quenda_init();
    quenda_mesh = &model.mesh();
    paint(first);
    quenda_mesh = nullptr;
}

// The textured and the outline pass go a band of rows per thread, the
// frames are cleared and copied over the row threads: any team paints the
// frame one thread paints, a few turns on (the trail carries each paint
// into the next).
TEST_F(quenda_test, paint_is_the_same_on_any_team)
{
    mk3d_one_model model(mk3d_test_mesh({{-8, -8, 0, 0, 0}, {8, -8, 0, 1, 0}, {0, 8, 2, 0.5f, 1}, {0, 0, -6, 0.5f, 0.5f}},
                                        {{0, 1, 2}, {0, 2, 3}, {1, 3, 2}, {0, 3, 1}}));
    quenda_mesh = &model.mesh();
    const auto frames = frames_of_one_and_four([&] {
        std::vector<uint32_t> out;
        quenda_reset();
        for (int turn = 0; turn < 3; turn++) {
            ticks(13, 2);
            paint(out);
        }
        return out;
    });
    quenda_mesh = nullptr;
    EXPECT_EQ(frames[0] == frames[1], true);
    EXPECT_GT(std::count_if(frames[0].begin(), frames[0].end(), [](uint32_t p) { return (p & 0xFFFFFF) != 0; }),
              1000);
}

// Below 640 x 360 the effect clears the frame and says so once.
TEST_F(quenda_test, small_frames_are_cleared)
{
    log_capture capture;
    size.set(320, 200);
    std::vector<uint32_t> out;
    paint(out);
    paint(out);
    EXPECT_EQ(std::count(out.begin(), out.end(), 0u), 320 * 200);
    int said = 0;
    for (const std::string &l : capture.lines())
        said += l.find("quenda:") == 0;
    EXPECT_LE(said, 1);
}

// The frames were made for 640 x 360; the frame grows before a reset (the
// "quenda" command) and a paint: neither touches memory past the frames,
// and the paint clears its output as for missing buffers.
TEST_F(quenda_test, a_frame_grown_after_the_buffers_were_made)
{
    size.set(800, 450);
    quenda_reset();
    std::vector<uint32_t> out;
    slot_frame.assign((size_t)800 * 451, 0xCAFEF00Du);
    frame_pool[pool_scratch] = slot_frame.data();
    paint(out);
    EXPECT_EQ(std::count(out.begin(), out.end(), 0u), (long)out.size());
    size.set(640, 360);
    quenda_reset();
    EXPECT_EQ(std::count(quenda_trail, quenda_trail + 640 * 360, 0u), 640 * 360);
}

// The paint's bytes, pinned: a few turns at two sizes (640 wide, where a
// run of eight output pixels of the zoom spans eight source pixels, and
// 1280, where it spans four), hashed at every instruction set, as the
// passes made one after another over whole frames left them. The passes
// now go a row at a time and the zoom and outline run in vector lanes;
// their bytes must come out the same. A change to the effect's look
// changes these.
TEST_F(quenda_test, the_paint_is_the_pinned_paint)
{
    mk3d_one_model model(mk3d_test_mesh({{-8, -8, 0, 0, 0}, {8, -8, 0, 1, 0}, {0, 8, 2, 0.5f, 1}, {0, 0, -6, 0.5f, 0.5f}},
                                        {{0, 1, 2}, {0, 2, 3}, {1, 3, 2}, {0, 3, 1}}));
    const struct {
        int32_t w, h;
        uint64_t hash;
    } cases[] = {{640, 360, 18363488221378931668ull}, {1280, 720, 2173325998484228671ull}};
    isa_cap_guard guard;
    for (const auto &c : cases)
        for (int32_t isa : isa_cap_guard::levels()) {
            guard.cap(isa);
            size.set(c.w, c.h);
            slot_frame.assign((size_t)c.w * (size_t)(c.h + 1), 0xCAFEF00Du);
            frame_pool[pool_scratch] = slot_frame.data();
            quenda_init();
            quenda_mesh = &model.mesh();
            std::vector<uint32_t> out;
            quenda_reset();
            for (int turn = 0; turn < 3; turn++) {
                ticks(13, 2);
                paint(out);
            }
            uint64_t h = 1469598103934665603ull;
            for (uint32_t p : out)
                for (int b = 0; b < 4; b++)
                    h = (h ^ (p >> (8 * b) & 255)) * 1099511628211ull;
            EXPECT_EQ(h, c.hash) << c.w << "x" << c.h << " isa " << isa;
            quenda_mesh = nullptr;
        }
    size.set(640, 360);
    slot_frame.assign((size_t)640 * 361, 0xCAFEF00Du);
    frame_pool[pool_scratch] = slot_frame.data();
    quenda_init();
}

// The zoom at every instruction set against the portable loop, on a frame
// of scattered bytes, at widths where runs of eight output pixels take
// eight or nine source pixels (640) and fewer (1280, 1920), and at a
// width no multiple of eight; the fourth bytes of the output stay.
TEST_F(quenda_test, zoom_is_the_same_at_every_instruction_set)
{
    isa_cap_guard guard;
    for (auto [w, h] : {std::pair{640, 360}, {1283, 722}, {1920, 1080}}) {
        size.set(w, h);
        std::vector<uint32_t> src((size_t)w * h), want((size_t)w * h);
        uint32_t seed = 99;
        for (uint32_t &p : src)
            p = seed = seed * 1103515245u + 12345u;
        for (int32_t isa : isa_cap_guard::levels()) {
            guard.cap(isa);
            std::vector<uint32_t> out((size_t)w * h, 0xA5000000u);
            quenda_zoom(out.data(), src.data());
            if (isa == gfx_isa_portable) {
                want = out;
                continue;
            }
            for (size_t i = 0; i < out.size(); i++)
                ASSERT_EQ(out[i], want[i]) << w << "x" << h << " isa " << isa << " at " << i % w << "," << i / w;
        }
    }
}

// The outline by its rule, at every instruction set: over the pixels
// w + 1 .. (h - 1) w - 2 of the frame taken as one run (so a row's first
// pixel looks back to the last one of the row above), black where a
// neighbour of z left, right, above or below is lit (its colour bytes sum
// above 15); then z's own lit pixels over o in the first 4 x (h / 4) rows.
// Scattered frames, half the pixels lit, a height that leaves three rows
// below the last band.
TEST_F(quenda_test, outline_by_its_rule_at_every_instruction_set)
{
    const int64_t w = 641, h = 363;
    size.set((int32_t)w, (int32_t)h);
    std::vector<uint32_t> z((size_t)(w * h)), o0((size_t)(w * h));
    uint32_t seed = 5;
    for (size_t i = 0; i < z.size(); i++) {
        seed = seed * 1103515245u + 12345u;
        z[i] = seed >> 16 & 1 ? seed & 0xFF070707u : seed;
        o0[i] = seed * 2654435761u;
    }
    auto lit = [&](int64_t i) {
        const uint32_t p = z[(size_t)i];
        return (p & 255) + (p >> 8 & 255) + (p >> 16 & 255) > 15;
    };
    std::vector<uint32_t> want = o0;
    for (int64_t i = w + 1; i <= (h - 1) * w - 2; i++)
        if (lit(i - 1) || lit(i + 1) || lit(i - w) || lit(i + w))
            want[(size_t)i] = 0;
    for (int64_t i = 0; i < 4 * (h / 4) * w; i++)
        if (lit(i))
            want[(size_t)i] = z[(size_t)i];
    isa_cap_guard guard;
    for (int32_t isa : isa_cap_guard::levels()) {
        guard.cap(isa);
        std::vector<uint32_t> o = o0;
        quenda_outline(o.data(), z.data());
        for (size_t i = 0; i < o.size(); i++)
            ASSERT_EQ(o[i], want[i]) << "isa " << isa << " at " << i % w << "," << i / w;
    }
}
