// Our Flash player: movies refused for every way a file can lie about its
// size or shape, FWS and CWS alike, pixel-exact frames of a square under
// "showAll", a curved disc against an independent double-precision
// rasterisation, the frame clock, zoom and pan, and the URLs it takes.
#include "platform/plat_swf.h"
#include "tools/swf_writer.h"

#include "support/test_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

// Movies are built in memory with the writer, handed to a player as bytes or through a URL, and
// judged by the pixels, frame numbers and log lines that come back. Pictures of the square are
// compared whole with rectangles worked out by hand; the disc is compared with a reference
// rasteriser built here. Time is passed in as milliseconds, so the clock tests never wait. Each
// test makes its own players, and a movie has to be loaded and drawn before anything but black can
// be expected.
constexpr int32_t W = 64, H = 48;
// Colours are 0xRRGGBB with the top byte zero, which the whole-word comparisons rely on.
constexpr uint32_t back = 0x000080, ink = 0xF0C020;

// Lets unique_ptr destroy the player even when a failed ASSERT leaves the test early.
struct player_deleter {
    void operator()(plat_swf_player *p) const { plat_swf_destroy(p); }
};
using player_ptr = std::unique_ptr<plat_swf_player, player_deleter>;

player_ptr make_player()
{
    return player_ptr(plat_swf_create(W, H));
}

// A 32 x 32 pixel movie (so 64 x 48 shows it at 1.5 times, eight pixels of
// background either side) with a 16-pixel square at (8, 8), moved four
// pixels right in frame 1, and `frames` frames in all.
swf_movie_writer square_movie(int frames = 2)
{
    swf_movie_writer m;
    // A pixel is 20 twips, so the stage is 640 twips a side.
    m.width_twips = m.height_twips = 32 * 20;
    m.background(back);
    swf_shape s;
    s.xmin = s.ymin = 0, s.xmax = s.ymax = 320;
    s.fills = {ink};
    s.use(0, 1, 0);
    // The four edges add up to zero, so the outline closes where it began.
    s.line_by(320, 0), s.line_by(0, 320), s.line_by(-320, 0), s.line_by(0, -320);
    m.shape(s);
    for (int f = 0; f < frames; f++) {
        swf_matrix at;
        // Even frames put the square at 160 twips (pixel 8), odd ones at 240 (pixel 12), so longer
        // movies swing between two places.
        at.tx = 160 + 80 * (f % 2), at.ty = 160;
        // Shape 1 is named in the first frame; later frames pass 0 and give a new matrix for what
        // already stands at depth 1.
        m.place2(f == 0 ? 1 : 0, 1, at);
        m.show_frame();
    }
    return m;
}

std::vector<uint32_t> draw(plat_swf_player *p, int32_t frame)
{
    // The filler matches no expected colour, so a pixel the player leaves unwritten fails the
    // comparison.
    std::vector<uint32_t> pixels((size_t)W * H, 0xDEADBEEF);
    plat_swf_draw(p, frame, pixels.data());
    return pixels;
}

// Both ranges are half-open: x1 and y1 are the first column and row outside the square.
std::vector<uint32_t> rectangle(int32_t x0, int32_t x1, int32_t y0, int32_t y1)
{
    std::vector<uint32_t> pixels((size_t)W * H, back);
    for (int32_t y = y0; y < y1; y++)
        for (int32_t x = x0; x < x1; x++)
            pixels[(size_t)y * W + x] = ink;
    return pixels;
}

bool load(plat_swf_player *p, const swf_bytes &bytes, int64_t now = 0)
{
    // "t" is the name the player puts in its log lines, which tests expect as "SWF: t: ...".
    return plat_swf_load_bytes(p, bytes.data(), bytes.size(), "t", now);
}

TEST(plat_swf, a_square_is_drawn_pixel_exact_with_the_show_all_letterbox)
{
    player_ptr p = make_player();
    ASSERT_TRUE(load(p.get(), square_movie().file(false)));
    EXPECT_EQ(plat_swf_total_frames(p.get()), 2);
    // Stage pixels 8..24 at 1.5 times, eight pixels in: 20..44 across, 12..36 down.
    EXPECT_EQ(draw(p.get(), 0), rectangle(20, 44, 12, 36));
    // Stage pixel 12 lands at 12 x 1.5 + 8 = 26 and pixel 28 at 28 x 1.5 + 8 = 50.
    EXPECT_EQ(draw(p.get(), 1), rectangle(26, 50, 12, 36));
    // Pixel 0 lies in the letterbox, so the chosen colour has to reach the margins too; -1 gives
    // the movie's own background back.
    plat_swf_set_background(p.get(), 0x102030);
    EXPECT_EQ(draw(p.get(), 0)[0], 0x102030u);
    plat_swf_set_background(p.get(), -1);
    EXPECT_EQ(draw(p.get(), 0)[0], back);
}

std::vector<uint32_t> draw_again(plat_swf_player *p)
{
    std::vector<uint32_t> pixels((size_t)W * H, 0xDEADBEEF);
    plat_swf_draw_again(p, pixels.data());
    return pixels;
}

// A caller draws a frame once and then again from the kept scene, turn
// after turn: the second picture must be the first, byte for byte, even
// when the background or the view changed since (a full draw would take
// those up; the kept picture did not).
TEST(plat_swf, drawing_again_repeats_the_last_draw_byte_for_byte)
{
    player_ptr p = make_player();
    const std::vector<uint32_t> black((size_t)W * H, 0u);
    EXPECT_EQ(draw_again(p.get()), black);            // nothing drawn yet
    ASSERT_TRUE(load(p.get(), square_movie().file(false)));
    EXPECT_EQ(draw_again(p.get()), black);            // loaded, not drawn
    const std::vector<uint32_t> first = draw(p.get(), 1);
    EXPECT_EQ(draw_again(p.get()), first);
    plat_swf_set_background(p.get(), 0x102030);
    plat_swf_zoom(p.get(), 200);
    EXPECT_EQ(draw_again(p.get()), first);
    const std::vector<uint32_t> zoomed = draw(p.get(), 1);
    // Shows that the new background and zoom were pending all along, and that the repeats above
    // ignored them.
    EXPECT_NE(zoomed, first);
    EXPECT_EQ(draw_again(p.get()), zoomed);
    plat_swf_unload(p.get());
    // Drawing with no movie gives black and also replaces the kept picture.
    EXPECT_EQ(draw(p.get(), 1), black);
    EXPECT_EQ(draw_again(p.get()), black);
    ASSERT_TRUE(load(p.get(), square_movie().file(false)));
    EXPECT_EQ(draw_again(p.get()), black);            // a new movie is not drawn yet
}

TEST(plat_swf, one_movie_as_fws_and_cws_gives_the_same_frames)
{
    const swf_movie_writer m = square_movie(5);
    const swf_bytes fws = m.file(false), cws = m.file(true);
    // Without this, a writer that ignored its flag would have the test compare two uncompressed
    // files.
    ASSERT_EQ(cws[0], 'C');
    player_ptr a = make_player(), b = make_player();
    ASSERT_TRUE(load(a.get(), fws));
    ASSERT_TRUE(load(b.get(), cws));
    ASSERT_EQ(plat_swf_total_frames(a.get()), 5);
    ASSERT_EQ(plat_swf_total_frames(b.get()), 5);
    for (int32_t f = 0; f < 5; f++)
        EXPECT_EQ(draw(a.get(), f), draw(b.get(), f)) << "frame " << f;
}

swf_bytes with_length(swf_bytes file, uint32_t length)
{
    // The length field is bytes 4 to 7, low byte first: 0x1234 is stored as 34 12 00 00.
    for (int i = 0; i < 4; i++)
        file[4 + i] = (uint8_t)(length >> (8 * i));
    return file;
}

TEST(plat_swf, broken_movies_are_refused_with_their_reason_and_draw_black)
{
    const swf_bytes fws = square_movie().file(false), cws = square_movie().file(true);
    // Half the file keeps the eight plain header bytes and stops inside the compressed data.
    swf_bytes cut_zlib(cws.begin(), cws.begin() + (long)cws.size() / 2);
    swf_bytes bad_zlib = cws;
    // Byte 8 is the first of the zlib stream, so its header no longer checks out.
    bad_zlib[8] ^= 0xFF;
    swf_movie_writer runs_past = square_movie();
    // A tag of kind 2 whose low six bits are all set, meaning a 32-bit length follows: E8 03 00 00
    // is 1000 bytes, far more than the file has left.
    runs_past.tags.insert(runs_past.tags.end(), {(uint8_t)(2 << 6 | 0x3F), 0, 0xE8, 0x03, 0, 0});
    swf_movie_writer no_frames;
    no_frames.width_twips = no_frames.height_twips = 640;
    no_frames.background(back);
    swf_movie_writer bad_shape = square_movie();
    // After the two-byte id, 0x50 starts with the five bits 01010: ten bits for each of four
    // sides. That asks for 40 bits where three remain.
    bad_shape.raw(2, {1, 0, 0x50});   // a shape whose rectangle runs out
    // The order of checks shows in the reasons. "cap plus one" is also longer than its data but
    // must report the limit, and "header only" states its true length of 8, so it gets past the
    // length checks and fails as too short.
    const struct {
        const char *name;
        swf_bytes bytes;
        const char *reason;
    } rows[] = {
        {"length beyond the data", with_length(fws, (uint32_t)fws.size() + 100), "beyond the"},
        {"length beyond the cap", with_length(cws, 0xFFFFFFF0u), "over the limit"},
        {"cap plus one", with_length(fws, plat_swf_size_max + 1), "over the limit"},
        {"truncated zlib stream", cut_zlib, "truncated zlib stream"},
        {"corrupt zlib stream", bad_zlib, "corrupt zlib stream"},
        {"tag past the end", runs_past.file(false), "tag runs past the end"},
        {"shape past its tag", bad_shape.file(false), "bad shape styles"},
        {"no frames", no_frames.file(false), "no frames"},
        {"not a movie", {'G', 'I', 'F', '8', '9', 'a', 0, 0}, "not a Flash movie"},
        {"header only", with_length({'F', 'W', 'S', 8, 0, 0, 0, 0}, 8), "too short"},
    };
    for (const auto &r : rows) {
        // A fresh capture for each row, so a reason logged for an earlier row cannot satisfy this
        // one.
        log_capture log;
        player_ptr p = make_player();
        // A good movie goes in first: the refused load has to drop it as well, not leave it
        // playing.
        ASSERT_TRUE(load(p.get(), square_movie().file(false)));
        EXPECT_FALSE(load(p.get(), r.bytes)) << r.name;
        EXPECT_FALSE(plat_swf_loaded(p.get())) << r.name;
        EXPECT_TRUE(log.contains_text(std::string("SWF: t: "))) << r.name;
        EXPECT_TRUE(log.contains_text(r.reason)) << r.name;
        EXPECT_EQ(draw(p.get(), 0), std::vector<uint32_t>((size_t)W * H, 0u)) << r.name;
        EXPECT_EQ(plat_swf_total_frames(p.get()), 0) << r.name;
    }
}

TEST(plat_swf, unknown_tags_are_skipped_by_their_length_and_counted_once)
{
    swf_movie_writer m = square_movie();
    m.raw(77, {'<', 'x', '/', '>'});
    // A hundred bytes do not fit the short form of a tag length, so skipping by the long form is
    // covered too.
    m.raw(39, swf_bytes(100, 0xAB));    // a sprite: not played, read over
    log_capture log;
    player_ptr p = make_player();
    ASSERT_TRUE(load(p.get(), m.file(true)));
    EXPECT_TRUE(log.contains("SWF: t: 2 tags of kinds not played skipped"));
    EXPECT_EQ(draw(p.get(), 0), rectangle(20, 44, 12, 36));
}

TEST(plat_swf, the_frame_clock_runs_at_the_movie_rate_on_the_engine_clock)
{
    player_ptr p = make_player();
    // The movie starts at the time given to the load, so frame 0 belongs to 1000, not to zero.
    ASSERT_TRUE(load(p.get(), square_movie(40).file(false), 1000));
    EXPECT_EQ(plat_swf_current_frame(p.get(), 1000), 0);
    EXPECT_EQ(plat_swf_current_frame(p.get(), 1400), 10);      // 400 ms at 25 a second
    plat_swf_stop(p.get(), 1400);
    EXPECT_EQ(plat_swf_current_frame(p.get(), 5000), 10);      // stopped: held
    // The M and N keys' steps.
    plat_swf_goto_frame(p.get(), plat_swf_current_frame(p.get(), 5000) + 1, 5000);
    // A step taken while stopped moves the held frame without starting the clock: a second later
    // it is still 11.
    EXPECT_EQ(plat_swf_current_frame(p.get(), 6000), 11);
    plat_swf_goto_frame(p.get(), plat_swf_current_frame(p.get(), 6000) - 1, 6000);
    EXPECT_EQ(plat_swf_current_frame(p.get(), 6000), 10);
    plat_swf_goto_frame(p.get(), -5, 6000);
    EXPECT_EQ(plat_swf_current_frame(p.get(), 6000), 0);
    plat_swf_goto_frame(p.get(), 500, 6000);
    EXPECT_EQ(plat_swf_current_frame(p.get(), 6000), 39);      // past the last frame: clamped
    plat_swf_play(p.get(), 7000);
    // A jump while playing restarts the count from its own time: 30 at 7000, then 200 ms at 40 ms
    // a frame gives 35.
    plat_swf_goto_frame(p.get(), 30, 7000);
    EXPECT_EQ(plat_swf_current_frame(p.get(), 7200), 35);
    EXPECT_EQ(plat_swf_current_frame(p.get(), 60000), 39);     // played past the end: held there
}

TEST(plat_swf, a_rate_of_zero_holds_the_first_frame)
{
    swf_movie_writer m = square_movie(3);
    // The rate is held in 256ths of a frame a second. Zero would give no length for a frame, so
    // the clock has to treat it apart.
    m.rate256 = 0;
    log_capture log;
    player_ptr p = make_player();
    ASSERT_TRUE(load(p.get(), m.file(false)));
    EXPECT_TRUE(log.contains("SWF: t: frame rate 0, the first frame is held"));
    EXPECT_EQ(plat_swf_current_frame(p.get(), 100000), 0);
}

TEST(plat_swf, zoom_magnifies_about_the_centre_and_pan_moves_within_it)
{
    player_ptr p = make_player();
    ASSERT_TRUE(load(p.get(), square_movie().file(false)));
    // The refused pan must not be remembered either: the zoom below comes out centred.
    plat_swf_pan(p.get(), 16, 0, 0);                          // nothing to move over at 100 %
    EXPECT_EQ(draw(p.get(), 0), rectangle(20, 44, 12, 36));
    // Rows double about 24, so 12..36 becomes 0..48 and fills the height.
    plat_swf_zoom(p.get(), 200);                              // 20..44 about 32 doubles to 8..56
    EXPECT_EQ(draw(p.get(), 0), rectangle(8, 56, 0, 48));
    // The view moves right, so the picture moves left by four pixels.
    plat_swf_pan(p.get(), 4, 0, 0);
    EXPECT_EQ(draw(p.get(), 0), rectangle(4, 52, 0, 48));
    // At 200 % the picture is 128 wide, leaving 32 to move either way: 8..56 becomes -24..24, cut
    // at the left edge.
    plat_swf_pan(p.get(), 1000, 0, 0);                        // held at the edge: 32 pixels
    EXPECT_EQ(draw(p.get(), 0), rectangle(0, 24, 0, 48));
    // Zoom 0 drops the pan along with the magnification.
    plat_swf_zoom(p.get(), 0);                                // the whole view again
    EXPECT_EQ(draw(p.get(), 0), rectangle(20, 44, 12, 36));
    EXPECT_TRUE(plat_swf_set_scale(p.get(), "showAll"));
    EXPECT_FALSE(plat_swf_set_scale(p.get(), "exactFit"));
}

// ---- a curved shape against a double-precision rasterisation ----

struct quad {
    // A quadratic curve: start, control point and end, in device pixels.
    double x0, y0, cx, cy, x1, y1;
};

// Where the curve crosses height y, found by bisection on each half (of a
// curve split where y turns), with no closed form shared with the player.
void crossings(const quad &q, double y, std::vector<double> &xs)
{
    auto at = [&](double t, double a, double c, double b) { return (1 - t) * (1 - t) * a + 2 * t * (1 - t) * c + t * t * b; };
    std::vector<double> cuts = {0, 1};
    // The slope of y is zero at t = (y0 - cy) / den. For heights 0, 10, 0 that is -10 / -20 = 0.5.
    // When den is 0, y never turns and one piece is enough.
    const double den = q.y0 - 2 * q.cy + q.y1;
    if (den != 0) {
        const double t = (q.y0 - q.cy) / den;
        if (t > 0 && t < 1)
            cuts.insert(cuts.begin() + 1, t);
    }
    for (size_t k = 0; k + 1 < cuts.size(); k++) {
        double lo = cuts[k], hi = cuts[k + 1];
        const double ylo = at(lo, q.y0, q.cy, q.y1), yhi = at(hi, q.y0, q.cy, q.y1);
        // The lower end counts and the upper does not, so a height exactly on a joint between two
        // rising pieces is found once. Counted twice, it would put the pairs of crossings out of
        // step. Flat pieces have no crossing to give.
        if (ylo == yhi || y < std::min(ylo, yhi) || y >= std::max(ylo, yhi))
            continue;
        const bool rising = yhi > ylo;
        // Eighty halvings go past the 53 bits of a double, so the bracket is as tight as it can
        // get.
        for (int i = 0; i < 80; i++) {
            // On a rising piece a midpoint below y moves the lower end up; on a falling piece the
            // same midpoint moves the upper end down.
            const double mid = (lo + hi) / 2;
            ((at(mid, q.y0, q.cy, q.y1) < y) == rising ? lo : hi) = mid;
        }
        xs.push_back(at((lo + hi) / 2, q.x0, q.cx, q.x1));
    }
}

TEST(plat_swf, a_curved_shape_is_within_one_level_of_a_double_precision_rasterisation)
{
    swf_movie_writer m;
    m.width_twips = m.height_twips = 32 * 20;
    m.background(back);
    swf_shape s;
    s.xmin = s.ymin = -300, s.xmax = s.ymax = 300;
    s.fills = {ink};
    s.use(0, 1, 0);
    swf_circle(s, 13, -7, 247);
    m.shape(s);
    swf_matrix at;
    // Offsets that are not whole pixels make the disc's edge cut pixels at uneven fractions.
    at.tx = 321, at.ty = 299;
    m.place(1, 1, at);
    m.show_frame();
    player_ptr p = make_player();
    ASSERT_TRUE(load(p.get(), m.file(false)));
    const std::vector<uint32_t> got = draw(p.get(), 0);

    // The outline in device pixels: twips / 20 x 1.5, eight pixels in.
    std::vector<quad> outline;
    double x = 0, y = 0;
    auto dev_x = [](double tw) { return (tw + 321) / 20 * 1.5 + 8; };
    auto dev_y = [](double tw) { return (tw + 299) / 20 * 1.5; };
    // A move sets the position outright; a curve gives its control point from the current position
    // and its end from the control point. Sums stay in twips and are converted last.
    for (const swf_step &st : s.steps) {
        if (st.kind == swf_step::move) {
            x = st.a, y = st.b;
        } else if (st.kind == swf_step::curve) {
            const double cx = x + st.a, cy = y + st.b, ex = cx + st.c, ey = cy + st.d;
            outline.push_back({dev_x(x), dev_y(y), dev_x(cx), dev_y(cy), dev_x(ex), dev_y(ey)});
            x = ex, y = ey;
        }
    }
    ASSERT_EQ(outline.size(), 8u);
    int worst = 0, inked = 0;
    for (int32_t py = 0; py < H; py++) {
        std::vector<double> cover(W, 0.0);
        // Each row is sampled at four heights, 1/8, 3/8, 5/8 and 7/8 of the way down, each worth a
        // quarter of the cover.
        for (int sub = 0; sub < 4; sub++) {
            std::vector<double> xs;
            for (const quad &q : outline)
                crossings(q, py + (sub + 0.5) / 4, xs);
            std::sort(xs.begin(), xs.end());
            // Sorted crossings pair up as entry and exit. A span from 10.25 to 12 covers 0.75 of
            // pixel 10 and adds 0.1875 to it.
            for (size_t k = 0; k + 1 < xs.size(); k += 2)
                for (int32_t px = 0; px < W; px++)
                    cover[px] += std::max(0.0, std::min(xs[k + 1], px + 1.0) - std::max(xs[k], (double)px)) / 4;
        }
        for (int32_t px = 0; px < W; px++) {
            // Rounding in the sum could pass 1 slightly and overshoot the ink colour.
            const double a = std::min(cover[px], 1.0);
            const uint32_t g = got[(size_t)py * W + px];
            for (int shift : {0, 8, 16}) {
                // Blue runs from 128 in the background to 32 in the ink, so half cover wants 80.
                const double want = (back >> shift & 255) + (((ink >> shift) & 255) - (double)(back >> shift & 255)) * a;
                // The difference is rounded, so anything under 1.5 levels counts as one.
                worst = std::max(worst, (int)std::lround(std::fabs((double)(g >> shift & 255) - want)));
            }
            // Counted from the reference, so an outline that came out empty cannot pass by
            // matching a blank picture.
            inked += a > 0.999;
        }
    }
    EXPECT_LE(worst, 1);
    EXPECT_GT(inked, 300);      // the disc is there: about pi x 18.5^2 pixels
}

// ---- URLs ----

TEST(plat_swf, urls_name_data_files_only)
{
    run_dir_fixture run;
    run.write_data("swfplay\\sq.swf", square_movie().file(true));
    player_ptr p = make_player();
    // One capture serves all rows below; each expects a different line, so an earlier one cannot
    // stand in.
    log_capture log;
    EXPECT_TRUE(plat_swf_load_movie(p.get(), "file://swfplay\\sq.swf", 0));
    EXPECT_EQ(plat_swf_total_frames(p.get()), 2);
    EXPECT_FALSE(plat_swf_load_movie(p.get(), "file://", 0));     // unloads
    EXPECT_FALSE(plat_swf_loaded(p.get()));
    const struct {
        const char *url, *line;
    } rows[] = {
        {"http://localhost/sq.swf", "SWF: http://localhost/sq.swf: only files of the data folder are played"},
        {"file://..\\sq.swf", "SWF: ..\\sq.swf: refused data path"},
        {"file:///etc/passwd", "SWF: /etc/passwd: refused data path"},
        {"file://c:\\sq.swf", "SWF: c:\\sq.swf: refused data path"},
        {"file://swfplay\\missing.swf", "SWF: swfplay\\missing.swf: No such file or directory"},
    };
    for (const auto &r : rows) {
        // Reloaded for each row, so that every refusal is seen to unload a playing movie.
        ASSERT_TRUE(plat_swf_load_movie(p.get(), "file://swfplay\\sq.swf", 0));
        EXPECT_FALSE(plat_swf_load_movie(p.get(), r.url, 0)) << r.url;
        EXPECT_FALSE(plat_swf_loaded(p.get())) << r.url;
        EXPECT_TRUE(log.contains(r.line)) << r.url;
    }
}

}  // namespace
