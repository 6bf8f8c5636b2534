// The one-plane resize of b&w noise against the four-byte resize's bytes,
// at every instruction set the processor has.
#include "posteffects/posteffects_blend.h"
#include "posteffects/posteffects_look.h"
#include "posteffects/posteffects_resize.h"
#include "posteffects/stages/posteffects_noise_rows.h"
#include "support/isa_levels.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <random>
#include <vector>

namespace {

// A grey picture with one fourth byte throughout, inside a buffer whose
// surroundings are not grey: a read outside the rectangle changes bytes.
struct grey_picture {
    std::vector<uint32_t> buffer;
    int32_t stride_px;
    // Index of the picture's top left pixel, three rows down and two columns in, so each side has
    // a margin of at least two pixels. Resize calls take &buffer[origin] with stride_px * 4, since
    // their strides are in bytes.
    size_t origin;
};

grey_picture grey_of(int32_t w, int32_t h, uint32_t fourth, uint32_t seed)
{
    grey_picture p{std::vector<uint32_t>((size_t)(w + 5) * (h + 6), 0x00FF00FFu), w + 5, (size_t)3 * (w + 5) + 2};
    std::mt19937 rng(seed);
    for (int32_t y = 0; y < h; y++)
        for (int32_t x = 0; x < w; x++) {
            // Runs of black and white among the random bytes drive the
            // kernel's overshoot past both ends.
            const uint32_t r = rng(), g = r % 3 == 0 ? 0u : r % 3 == 1 ? 254u : r >> 8 & 255;
            p.buffer[p.origin + (size_t)y * p.stride_px + x] = g * 0x010101u | fourth << 24;
        }
    return p;
}

// Takes the four-byte resize's output as the reference, then compares whole buffers at each level.
// The ASSERT macros return from this helper only, so a caller goes on after a failure.
void expect_same_bytes(const grey_picture &p, int32_t sw, int32_t sh, int32_t dw, int32_t dh, const char *what)
{
    // Three spare pixels end each destination row. They start with the same fill in both buffers,
    // so a write past dw by one resize alone shows up as a mismatch.
    const int32_t dst_stride = dw + 3;
    std::vector<uint32_t> want((size_t)dst_stride * dh, 0x12345678u);
    ASSERT_TRUE(posteffects_resize_lanczos_checked(&p.buffer[p.origin], sw, sh, p.stride_px * 4, want.data(), dw, dh,
                                                   dst_stride * 4));
    isa_cap_guard guard;
    for (int32_t isa : isa_cap_guard::levels()) {
        guard.cap(isa);
        // A fresh buffer per level, or pixels a kernel skipped would still hold the previous
        // level's right answer.
        std::vector<uint32_t> got((size_t)dst_stride * dh, 0x12345678u);
        ASSERT_TRUE(posteffects_resize_lanczos_grey(&p.buffer[p.origin], sw, sh, p.stride_px * 4, got.data(), dw, dh,
                                                    dst_stride * 4));
        for (size_t i = 0; i < want.size(); i++)
            ASSERT_EQ(got[i], want[i]) << what << " " << sw << "x" << sh << " to " << dw << "x" << dh << " isa "
                                       << isa << " at pixel " << i % dst_stride << "," << i / dst_stride;
    }
}

TEST(posteffects_noise_grey_resize, matches_the_four_byte_resize_over_sizes)
{
    struct size_case {
        int32_t sw, sh, dw, dh;
    };
    // Covers single pixels, single rows and columns, equal sizes, growth on both axes, shrinking
    // on both, and 30 x 8 to 11 x 25, which narrows while it grows taller.
    static const size_case cases[] = {
        {1, 1, 7, 5},     {1, 1, 1, 1},   {9, 7, 1, 1},     {1, 9, 13, 4},  {13, 1, 5, 9},   {13, 9, 40, 31},
        {37, 23, 20, 11}, {16, 12, 16, 12}, {30, 8, 11, 25}, {7, 5, 29, 17}, {61, 33, 203, 114}, {203, 114, 61, 33},
    };
    uint32_t seed = 1;
    for (const size_case &c : cases)
        for (uint32_t fourth : {0u, 0x80u, 0xFFu})
            expect_same_bytes(grey_of(c.sw, c.sh, fourth, seed++), c.sw, c.sh, c.dw, c.dh, "size");
}

// The rectangles b&w noise really scales, frame by frame and grain by
// grain (the noise fill's fourth byte is zero).
TEST(posteffects_noise_grey_resize, matches_the_four_byte_resize_for_noise_grains)
{
    struct frame {
        int32_t x, y;
    };
    for (const frame f : {frame{1920, 1080}, frame{321, 181}, frame{64, 48}, frame{11, 7}})
        for (int32_t grain : {1, 2, 5, 200, 320, 640}) {
            const posteffects_noise_geometry g = posteffects_noise_geometry_of(f.x, f.y, grain);
            // Skips grains with an empty rectangle and those whose rectangle is already the
            // frame's size, where nothing is scaled.
            if (g.rect_w <= 0 || g.rect_h <= 0 || (g.rect_w == f.x && g.rect_h == f.y))
                continue;
            ASSERT_TRUE(posteffects_noise_rect_filled(g)) << f.x << "x" << f.y << " grain " << grain;
            // Full-size destinations are slow under the sanitizers: the
            // big frame's rectangle goes to a band of its rows.
            const int32_t dh = f.x >= 1920 ? 40 : f.y;
            // For the 1920-wide frame dh is 40, so the vertical ratio differs from the full
            // frame's while the horizontal one stays the same.
            expect_same_bytes(grey_of(g.rect_w, g.rect_h, 0, (uint32_t)grain), g.rect_w, g.rect_h, f.x, dh, "grain");
        }
}

// With a frame to fade, the store holds the resize's bytes and each frame
// row is the cross-fade toward its new row, past a row's end untouched,
// the fourth byte faded toward the picture's; level 0 leaves the frame as
// it was.
TEST(posteffects_noise_grey_resize, fades_the_frame_toward_each_new_row)
{
    struct fade_case {
        int32_t sw, sh, dw, dh, level;
        uint32_t fourth;
    };
    static const fade_case cases[] = {
        {13, 9, 40, 31, 128, 0},     {7, 5, 29, 17, 1, 0x80},  {61, 33, 203, 114, 255, 0xFF},
        {203, 114, 61, 33, 77, 0x41}, {9, 7, 33, 5, 0, 0xFF},
    };
    isa_cap_guard guard;
    uint32_t seed = 50;
    for (const fade_case &c : cases) {
        const grey_picture p = grey_of(c.sw, c.sh, c.fourth, seed++);
        const int32_t stride = c.dw + 3;
        std::vector<uint32_t> frame((size_t)stride * c.dh);
        // The multiplier is odd, so modulo 2^32 no two pixels start alike, and a fade applied at
        // the wrong row or column changes the result.
        for (size_t i = 0; i < frame.size(); i++)
            frame[i] = (uint32_t)(i * 2654435761u);
        // The expected store comes from the one-plane resize, which the tests above hold to the
        // four-byte resize's bytes; what is tested here is the combined scale and fade.
        std::vector<uint32_t> want_store(frame.size(), 0x12345678u);
        ASSERT_TRUE(posteffects_resize_lanczos_grey(&p.buffer[p.origin], c.sw, c.sh, p.stride_px * 4, want_store.data(),
                                                    c.dw, c.dh, stride * 4));
        std::vector<uint32_t> want_frame = frame;
        // Each row fades over dw * 4 bytes, the fourth bytes included, and its three spare pixels
        // keep the frame's values. In the case with level 0 the store must still be filled.
        for (int32_t y = 0; y < c.dh; y++)
            posteffects_lerp_bytes(reinterpret_cast<uint8_t *>(&want_frame[(size_t)y * stride]),
                                   reinterpret_cast<const uint8_t *>(&want_store[(size_t)y * stride]),
                                   (size_t)c.dw * 4, c.level);
        for (int32_t isa : isa_cap_guard::levels()) {
            guard.cap(isa);
            // Both buffers start afresh at each level because the fade works in place: a second
            // fade on top of the first would give other bytes.
            std::vector<uint32_t> store(frame.size(), 0x12345678u), faded = frame;
            ASSERT_TRUE(posteffects_noise_grey_scale(&p.buffer[p.origin], c.sw, c.sh, p.stride_px * 4, store.data(),
                                                     c.dw, c.dh, stride * 4, faded.data(), c.level));
            ASSERT_EQ(store, want_store) << c.sw << "x" << c.sh << " to " << c.dw << "x" << c.dh << " isa " << isa;
            ASSERT_EQ(faded, want_frame) << c.sw << "x" << c.sh << " to " << c.dw << "x" << c.dh << " isa " << isa;
        }
    }
}

// Rows of bytes lying anywhere in a plane scale to the bytes of the grey
// picture made of them (fourth byte 0), faded or not; rows that start at
// odd places and widths past a vector step catch a wrong load or tail.
TEST(posteffects_noise_grey_resize, scales_rows_of_a_plane_as_the_picture_of_them)
{
    struct plane_case {
        int32_t sw, sh, dw, dh, level;
    };
    // A level of -1 asks for no fade; 0 and 255 try the two ends of the fade.
    static const plane_case cases[] = {
        {1, 1, 7, 5, -1}, {13, 9, 40, 31, 128}, {7, 5, 29, 17, -1}, {37, 23, 20, 11, 200},
        {61, 33, 203, 114, 255}, {17, 3, 64, 9, 0},
    };
    isa_cap_guard guard;
    std::mt19937 rng(77);
    for (const plane_case &c : cases) {
        std::vector<uint8_t> plane((size_t)c.sw * c.sh * 3 + 31);
        for (auto &b : plane)
            b = (uint8_t)(rng() % 3 == 0 ? 254 : rng() & 255);
        std::vector<int32_t> offsets((size_t)c.sh);
        std::vector<uint32_t> picture((size_t)c.sw * c.sh);
        for (int32_t y = 0; y < c.sh; y++) {
            // The last allowed start is the plane's size less sw, so a row cannot run past the
            // end: at 17 x 3 the plane has 184 bytes, starts run from 0 to 167, and 167 + 17 =
            // 184. Starts are drawn independently, so rows may overlap or lie out of order.
            offsets[y] = (int32_t)(rng() % (plane.size() - (size_t)c.sw + 1));
            for (int32_t x = 0; x < c.sw; x++)
                picture[(size_t)y * c.sw + x] = plane[(size_t)offsets[y] + x] * 0x010101u;
        }
        const int32_t stride = c.dw + 3;
        std::vector<uint32_t> frame((size_t)stride * c.dh);
        for (size_t i = 0; i < frame.size(); i++)
            frame[i] = (uint32_t)(i * 2654435761u);
        std::vector<uint32_t> want_store(frame.size(), 0x12345678u), want_frame = frame;
        ASSERT_TRUE(posteffects_noise_grey_scale(picture.data(), c.sw, c.sh, 4 * c.sw, want_store.data(), c.dw, c.dh,
                                                 stride * 4, want_frame.data(), c.level));
        for (int32_t isa : isa_cap_guard::levels()) {
            guard.cap(isa);
            std::vector<uint32_t> store(frame.size(), 0x12345678u), faded = frame;
            ASSERT_TRUE(posteffects_noise_grey_plane_scale(plane.data(), offsets.data(), c.sw, c.sh, store.data(),
                                                           c.dw, c.dh, stride * 4, faded.data(), c.level));
            ASSERT_EQ(store, want_store) << c.sw << "x" << c.sh << " to " << c.dw << "x" << c.dh << " isa " << isa;
            ASSERT_EQ(faded, want_frame) << c.sw << "x" << c.sh << " to " << c.dw << "x" << c.dh << " isa " << isa;
            // With no store, the frame alone.
            if (c.level >= 0) {
                // Without a level to fade by there would be nothing to write, so the call with no
                // store is tried from level 0 up.
                faded = frame;
                ASSERT_TRUE(posteffects_noise_grey_plane_scale(plane.data(), offsets.data(), c.sw, c.sh, nullptr,
                                                               c.dw, c.dh, stride * 4, faded.data(), c.level));
                ASSERT_EQ(faded, want_frame) << c.sw << "x" << c.sh << " to " << c.dw << "x" << c.dh << " no store";
            }
        }
    }
    // Arguments that fit together: eight rows of eight bytes, all starting at byte 0, into 4 x 4
    // pixels with 16-byte rows. Each call below spoils this in one way, and dst, shared by them,
    // must still hold its fill at the end.
    const std::vector<uint8_t> plane(64, 1);
    const std::vector<int32_t> offsets(8, 0);
    std::vector<uint32_t> dst(16, 0x01020304u);
    EXPECT_FALSE(posteffects_noise_grey_plane_scale(nullptr, offsets.data(), 8, 8, dst.data(), 4, 4, 16));
    EXPECT_FALSE(posteffects_noise_grey_plane_scale(plane.data(), nullptr, 8, 8, dst.data(), 4, 4, 16));
    EXPECT_FALSE(posteffects_noise_grey_plane_scale(plane.data(), offsets.data(), 0, 8, dst.data(), 4, 4, 16));
    EXPECT_FALSE(posteffects_noise_grey_plane_scale(plane.data(), offsets.data(), 8, 8, dst.data(), 4, 1 << 20, 16));
    // With no store and the level left at its default there is no output to produce, even though a
    // frame is given.
    EXPECT_FALSE(posteffects_noise_grey_plane_scale(plane.data(), offsets.data(), 8, 8, nullptr, 4, 4, 16, dst.data()));
    EXPECT_EQ(dst, std::vector<uint32_t>(16, 0x01020304u));
}

TEST(posteffects_noise_grey_resize, refuses_what_the_four_byte_resize_refuses)
{
    const std::vector<uint32_t> src(8 * 8, 0u);
    struct refused {
        const uint32_t *src;
        // ss and ds are strides in bytes. Eight source pixels need 32, so 28 is shorter than a
        // row, and 34 is not a whole number of pixels.
        int32_t sw, sh, ss, dw, dh, ds;
    } cases[] = {
        {nullptr, 8, 8, 32, 4, 4, 16}, {src.data(), 0, 8, 32, 4, 4, 16},  {src.data(), 8, -1, 32, 4, 4, 16},
        {src.data(), 8, 8, 28, 4, 4, 16}, {src.data(), 8, 8, 34, 4, 4, 16}, {src.data(), 8, 8, 32, 4, 1 << 20, 16},
    };
    for (const refused &c : cases) {
        // A refusal has to leave no partial output, so the whole destination is checked against
        // its fill.
        std::vector<uint32_t> dst(16, 0x01020304u);
        EXPECT_FALSE(posteffects_resize_lanczos_grey(c.src, c.sw, c.sh, c.ss, dst.data(), c.dw, c.dh, c.ds));
        for (uint32_t p : dst)
            ASSERT_EQ(p, 0x01020304u);
    }
}

TEST(posteffects_noise_grey_resize, gives_the_same_picture_with_any_team)
{
    const grey_picture p = grey_of(203, 77, 0, 9);
    const int32_t before = omp_get_max_threads();
    // The 131 destination rows divide evenly by neither 3 nor 4, so a split by rows is uneven in
    // those teams.
    for (int32_t team : {1, 3, 4}) {
        omp_set_num_threads(team);
        expect_same_bytes(p, 203, 77, 120, 131, "team");
    }
    // The thread count outlives the test, so it is put back for the tests that follow.
    omp_set_num_threads(before);
}

} // namespace
