// The jpgplay source: its list, frame names, timing, resume and the
// centred copy of the decoded frame.
#include "channel_fixture.h"

#include "core/config.h"
#include "core/engine_clock.h"
#include "core/log.h"
#include "gfxlib/gfx_jpeg.h"
#include "sources/picture/jpgplay.h"
#include "support/picture_fixture.h"
#include "support/test_fixtures.h"

#include <jpeglib.h>
#include <omp.h>
#include <turbojpeg.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {
// A 32-bit picture file of w x h whose pixel (x, y) is red x, green y,
// blue 7 (PNG keeps them exactly).
std::vector<uint8_t> png_of(int w, int h, int channels = 3)
{
    std::vector<uint8_t> px((size_t)w * h * channels);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            uint8_t *p = &px[((size_t)y * w + x) * channels];
            p[0] = (uint8_t)x;
            if (channels >= 3) {
                p[1] = (uint8_t)y;
                p[2] = 7;
            }
        }
    return png_file(w, h, channels, px);
}

class jpgplay_test : public channel_fixture {
protected:
    void SetUp() override
    {
        width = 64;
        height = 48;
        channel_fixture::SetUp();
        engine_time = 0;
        reset(jpgplay_handler);
    }
    void TearDown() override
    {
        send(jpgplay_handler, msg_free);
        config_clear();
        pack.reset();
        channel_fixture::TearDown();
    }
    void load(const std::string &list, std::vector<pack_member> frames = {})
    {
        frames.push_back(text_member("jpgplay\\list.txt", list));
        pack = std::make_unique<pack_fixture>(frames);
        send(jpgplay_handler, msg_load);
    }
    jpgplay_params &p() { return *reinterpret_cast<jpgplay_params *>(block.data()); }
    void render_at(int32_t t)
    {
        engine_time = t;
        send(jpgplay_handler, msg_render);
    }
    std::unique_ptr<pack_fixture> pack;
};
}

TEST(jpgplay_frame_name, one_integer_conversion_and_a_literal_folder)
{
    struct row {
        const char *folder, *pattern;
        const char *name;   // null: refused
    };
    const row cases[] = {
        {"clip", "f%04d.jpg", "jpgplay\\clip\\f0042.jpg"},
        {"clip", "%d.png", "jpgplay\\clip\\42.png"},
        {"clip", "x%3i_", "jpgplay\\clip\\x 42_"},
        {"clip", "%u", "jpgplay\\clip\\42"},
        {"100%s", "f%02d.jpg", "jpgplay\\100%s\\f42.jpg"},
        {"clip", "f.jpg", nullptr},
        {"clip", "%d%d.jpg", nullptr},
        {"clip", "%s.jpg", nullptr},
        {"clip", "%n.jpg", nullptr},
        {"clip", "%x.jpg", nullptr},
        {"clip", "%%d.jpg", nullptr},
        {"clip", "%d%", nullptr},
        {"clip", "%123d", nullptr},
        {"clip", "%-4d", nullptr},
    };
    for (const row &c : cases) {
        std::string out;
        bool ok = jpgplay_frame_name(c.folder, c.pattern, 42, out);
        EXPECT_EQ(ok, c.name != nullptr) << c.pattern;
        if (c.name) {
            EXPECT_EQ(out, c.name) << c.pattern;
        }
    }
}

TEST(jpgplay_frame_index, whole_millisecond_frames_and_offsets_that_never_overflow)
{
    struct row {
        int64_t now, start;
        int32_t fps, duration, frame_start, index;
    };
    const row cases[] = {
        {2000, 1000, 25, 100, 10, 35},
        {1033, 1000, 30, 100, 0, 1},        // 33 ms a frame
        {1032, 1000, 30, 100, 0, 0},
        {5000, 1000, 25, 100, 0, 0},        // 100 frames later: round again
        {2000, 1000, 25, 100, INT_MAX, (25 + INT_MAX % 100) % 100},
        {2000, 1000, 0, 100, 0, -1},
        {2000, 1000, 257, 100, 0, -1},
        {2000, 1000, 25, 0, 0, -1},
    };
    for (const row &c : cases)
        EXPECT_EQ(jpgplay_frame_index(c.now, c.start, c.fps, c.duration, c.frame_start), c.index)
            << c.now << " " << c.fps << " " << c.duration << " " << c.frame_start;
}

// Start offsets of either sign wrap into the sequence: every frame of a
// loop is shown, and no offset answers as a refusal.
TEST(jpgplay_frame_index, start_offsets_of_any_sign_wrap_into_the_sequence)
{
    const int32_t n = 10;
    struct row {
        int32_t frame_start, first;  // the frame shown at the start
    };
    const row cases[] = {{-1, 9}, {-n, 0}, {-n - 1, 9}, {0, 0}, {n, 0}, {n + 1, 1}, {INT_MIN, 2}};  // -2,147,483,648 is 2 mod 10
    for (const row &c : cases) {
        // A whole loop at 25 fps (40 ms a frame) from clock 1,000.
        for (int32_t f = 0; f < n; f++) {
            const int32_t i = jpgplay_frame_index(1000 + 40 * f, 1000, 25, n, c.frame_start);
            EXPECT_EQ(i, (c.first + f) % n) << "start " << c.frame_start << " frame " << f;
        }
    }
    EXPECT_EQ(jpgplay_frame_index(1000, 1000, 0, n, -1), jpgplay_no_frame);
}

TEST_F(jpgplay_test, rows_that_cannot_play_are_refused_with_a_line)
{
    log_capture log;
    load("a good f%02d.png 0 2 25\n"
         "b bad f%s.png 0 2 25\n"
         "c nofps f%d.png 0 2\n"
         "d short f%d.png 0 0 25\n");
    EXPECT_EQ(jpgplay_sequence_count, 1);
    EXPECT_TRUE(log.contains("Jpgplay: sequence bad skipped: the file name f%s.png needs exactly one number like %04d"));
    EXPECT_TRUE(log.contains("Jpgplay: sequence nofps skipped: fps 0 and duration 2 cannot play"));
    EXPECT_TRUE(log.contains("Jpgplay: sequence short skipped: fps 25 and duration 0 cannot play"));
    EXPECT_TRUE(log.contains("Jpgplay: Can't load jpgplay\\good\\f00.png"));
}

TEST_F(jpgplay_test, a_small_frame_lands_centred_and_a_large_one_is_cropped)
{
    size.set(640, 480);
    frame_pool_alloc();
    mix_frame = frame_pool[121];
    load("A small f%d.png 1 1 25\nB large f%d.png 1 1 25\n",
         {{"jpgplay\\small\\f1.png", png_of(320, 240)}, {"jpgplay\\large\\f1.png", png_of(800, 600)}});
    fill(mix_frame, 0x123456);
    key('A');
    send(jpgplay_handler, msg_input);
    render_at(0);
    EXPECT_EQ(pixel(160, 120), 0xFF000007u);
    EXPECT_EQ(pixel(160 + 5, 120 + 9), 0xFF050907u);
    EXPECT_EQ(pixel(159, 120), 0x123456u);
    EXPECT_EQ(pixel(160, 360), 0x123456u);
    key('B');
    send(jpgplay_handler, msg_input);
    render_at(0);
    EXPECT_EQ(pixel(0, 0), 0xFF503C07u);      // picture (80, 60)
    EXPECT_EQ(pixel(100, 10), 0xFFB44607u);   // picture (180, 70)
}

TEST_F(jpgplay_test, a_grey_file_decodes_to_four_bytes_a_pixel)
{
    load("g grey f%d.png 0 1 25\n", {{"jpgplay\\grey\\f0.png", png_of(64, 48, 1)}});
    line(jpgplay_handler, "play,grey");
    render_at(0);
    EXPECT_EQ(pixel(9, 3), 0xFF090909u);
    EXPECT_EQ(p().shown.kind, gfx_kind_32bit);
}

TEST_F(jpgplay_test, the_due_frame_is_decoded_only_when_it_changes)
{
    load("a seq f%d.png 0 3 10\n", {{"jpgplay\\seq\\f0.png", png_of(4, 4)},
                                   {"jpgplay\\seq\\f1.png", png_of(8, 8)},
                                   {"jpgplay\\seq\\f2.png", png_of(4, 4)}});
    line(jpgplay_handler, "play,seq");
    render_at(0);
    const uint8_t *first = p().shown.pixels;
    render_at(99);
    EXPECT_EQ(p().shown.pixels, first);
    EXPECT_EQ(p().frame, 0);
    render_at(100);
    EXPECT_EQ(p().frame, 1);
    EXPECT_EQ(p().shown.width, 8);
    render_at(350);
    EXPECT_EQ(p().frame, 0);    // 3 frames of 100 ms, round again
}

// A JPEG frame of the last frame's size goes into the last frame's pixels
// (a frame freed and the next allocated in its place could be given back
// to the system and faulted in afresh at every change); a frame of another
// size, a frame that does not decode and the memory count stay right.
TEST_F(jpgplay_test, a_jpeg_frame_of_the_last_ones_size_is_decoded_into_its_pixels)
{
    const std::vector<uint8_t> files[] = {turbo_jpeg_file(64, 48, 3), jpeg_file(64, 48, 3, pattern_pixels(64, 48, 3)),
                                          jpeg_file(32, 24, 3, pattern_pixels(32, 24, 3, 9)),
                                          {0xFF, 0xD8, 0xFF}, turbo_jpeg_file(64, 48, 3)};
    std::vector<pack_member> members;
    for (int i = 0; i < 5; i++)
        members.push_back({"jpgplay\\seq\\f" + std::to_string(i) + ".jpg", files[i]});
    load("a seq f%d.jpg 0 5 10\n", members);
    line(jpgplay_handler, "play,seq");
    const int64_t before = alloc_mem_total.load();
    const uint8_t *first = nullptr;
    for (int i = 0; i < 5; i++) {
        render_at(i * 100);
        ASSERT_EQ(p().frame, i);
        const int64_t counted = alloc_mem_total.load() - before;
        picture want{};
        const bool decodes = jpgplay_decode(files[i].data(), files[i].size(), want);
        const int64_t bytes = decodes ? (int64_t)want.width * want.height * 4 : 0;
        EXPECT_EQ(counted, bytes) << "frame " << i;
        if (decodes) {
            ASSERT_EQ(p().shown.width, want.width) << "frame " << i;
            ASSERT_EQ(p().shown.height, want.height) << "frame " << i;
            EXPECT_EQ(memcmp(p().shown.pixels, want.pixels, (size_t)bytes), 0) << "frame " << i;
        } else {
            EXPECT_EQ(p().shown.pixels, nullptr);
        }
        if (i == 0)
            first = p().shown.pixels;
        if (i == 1) {
            EXPECT_EQ(p().shown.pixels, first) << "a frame of the same size was not decoded in place";
        }
        gfx_picture_release(&want);
    }
}

TEST_F(jpgplay_test, play_resumes_the_sequence_the_channel_showed_and_restarts_another)
{
    load("a one f%d.png 0 100 25\nb two f%d.png 0 100 25\n");
    engine_time = 1000;
    line(jpgplay_handler, "play,one");      // nothing shown yet: a fresh start
    EXPECT_EQ(p().start_time, 1000);
    line(jpgplay_handler, "frame_start,10");
    render_at(2000);
    EXPECT_EQ(p().frame, 35);
    reset(jpgplay_handler);
    engine_time = 2500;
    line(jpgplay_handler, "play,one");
    EXPECT_EQ(p().start_time, 1000);
    EXPECT_EQ(p().frame, 35);
    EXPECT_EQ(p().frame_start, 0);
    line(jpgplay_handler, "play,two");
    EXPECT_EQ(p().start_time, 2500);
    EXPECT_EQ(p().frame, -1);
    line(jpgplay_handler, "play,none");
    EXPECT_EQ(p().seq, 1);
    EXPECT_EQ(save(jpgplay_handler), std::vector<std::string>{"play,two"});
}

TEST_F(jpgplay_test, keys_start_sequences_and_ctrl_q_w_step_them)
{
    load("a one f%d.png 0 1 25\nb two f%d.png 0 1 25\n7 three f%d.png 0 1 25\n");
    struct row {
        uint8_t key;
        bool ctrl;
        int32_t seq;
    };
    const row cases[] = {{'Q', true, -1}, {'7', false, 2}, {'W', true, 0}, {'Q', true, 2},
                         {'E', true, 2},  {'B', false, 1}, {'Z', false, 1}};
    for (const row &c : cases) {
        key(c.key, c.ctrl);
        send(jpgplay_handler, msg_input);
        EXPECT_EQ(p().seq, c.seq) << c.key << (c.ctrl ? " with ctrl" : "");
    }
}

TEST_F(jpgplay_test, nothing_to_play_clears_the_frame)
{
    fill(mix_frame, 0x445566);
    render_at(0);
    EXPECT_EQ(pixel(3, 3), 0u);
}

TEST_F(jpgplay_test, log_unused_reports_sequences_not_played_to_their_end)
{
    config_add_line("log_unused");
    load("a seen f%d.png 0 3 10\nb whole f%d.png 0 1 10\nc never f%d.png 0 2 10\n");
    line(jpgplay_handler, "play,seen");
    render_at(150);
    line(jpgplay_handler, "play,whole");
    render_at(150);
    log_capture log;
    send(jpgplay_handler, msg_free);
    EXPECT_TRUE(log.contains("jpgplay unused: seen, frames used: 2"));
    EXPECT_TRUE(log.contains("jpgplay unused: never, frames used: -1"));
    EXPECT_FALSE(log.contains_text("jpgplay unused: whole"));
}

// CMYK and YCCK frames (Adobe exports) play: TurboJPEG cannot turn them
// into blue, green, red, so they take the picture reader's mix, pixel for
// pixel what a picture of the same file shows.
TEST(jpgplay_decode, cmyk_frames_decode_as_the_picture_reader_decodes_them)
{
    const std::vector<uint8_t> file = turbo_jpeg_file(48, 32, 4);
    picture frame{}, still{};
    ASSERT_TRUE(jpgplay_decode(file.data(), file.size(), frame));
    ASSERT_TRUE(gfx_jpeg_decode(file.data(), file.size(), &still));
    EXPECT_EQ(frame.kind, gfx_kind_32bit);
    EXPECT_EQ(frame.alpha, 2);
    ASSERT_EQ(frame.width, 48);
    ASSERT_EQ(frame.height, 32);
    ASSERT_EQ(still.kind, gfx_kind_32bit);
    EXPECT_EQ(0, memcmp(frame.pixels, still.pixels, (size_t)48 * 32 * 4));
    gfx_picture_release(&frame);
    gfx_picture_release(&still);
}

// Bad bytes give nothing, and the frame after them still decodes: a
// decompressor left where an error stopped it once read every later frame
// on its thread as a bad header.
TEST(jpgplay_decode, jpeg_frames_come_out_as_blue_green_red_alpha_and_bad_bytes_as_nothing)
{
    std::vector<uint8_t> rgb(16 * 8 * 3);
    for (size_t i = 0; i < rgb.size(); i += 3) {
        rgb[i] = 200;
        rgb[i + 1] = 100;
        rgb[i + 2] = 30;
    }
    for (int channels : {3, 1}) {
        std::vector<uint8_t> px = channels == 3 ? rgb : std::vector<uint8_t>(16 * 8, 90);
        std::vector<uint8_t> file = jpeg_file(16, 8, channels, px);
        picture p{};
        ASSERT_TRUE(jpgplay_decode(file.data(), file.size(), p)) << channels;
        EXPECT_EQ(p.kind, gfx_kind_32bit);
        EXPECT_EQ(p.width, 16);
        EXPECT_EQ(p.height, 8);
        const uint8_t *b = p.pixels + (3 * 16 + 5) * 4;
        int want_b = channels == 3 ? 30 : 90, want_r = channels == 3 ? 200 : 90;
        EXPECT_NEAR(b[0], want_b, 3);
        EXPECT_NEAR(b[2], want_r, 3);
        EXPECT_EQ(b[3], 255);
        gfx_picture_release(&p);
    }
    std::vector<uint8_t> file = jpeg_file(16, 8, 3, rgb);
    const std::vector<uint8_t> bad[] = {{0xFF, 0xD8, 0xFF}, {1, 2, 3, 4}, {file.begin(), file.begin() + 40}};
    for (const std::vector<uint8_t> &b : bad) {
        picture p{};
        EXPECT_FALSE(jpgplay_decode(b.data(), b.size(), p)) << b.size();
        EXPECT_EQ(p.pixels, nullptr);
        EXPECT_TRUE(jpgplay_decode(file.data(), file.size(), p)) << "after " << b.size() << " bad bytes";
        gfx_picture_release(&p);
    }
}

// Every decoder gives a frame the picture release takes back; a PNG
// frame's bytes come out blue, green, red, alpha. (Frames are malloc'd,
// not on a cache line: see jpgplay_decode_jpeg.)
TEST(jpgplay_decode, every_decoder_gives_frames_the_release_takes)
{
    const int w = 13, h = 5;
    const std::vector<uint8_t> files[] = {jpeg_file(w, h, 3, pattern_pixels(w, h, 3)),
                                          jpeg_file(w, h, 1, pattern_pixels(w, h, 1)), turbo_jpeg_file(w, h, 4),
                                          png_of(w, h), png_of(w, h, 1)};
    for (size_t k = 0; k < std::size(files); k++) {
        picture p{};
        ASSERT_TRUE(jpgplay_decode(files[k].data(), files[k].size(), p)) << k;
        ASSERT_NE(p.pixels, nullptr) << k;
        if (k == 3) {
            const uint8_t *px = p.pixels + (2 * w + 9) * 4;
            EXPECT_EQ(px[0], 7);
            EXPECT_EQ(px[1], 2);
            EXPECT_EQ(px[2], 9);
            EXPECT_EQ(px[3], 255);
        }
        gfx_picture_release(&p);
    }
}

namespace {
// How a test frame is written: its size, sampling and coding.
struct jpeg_coding {
    const char *name;
    int width, height;
    int components;         // 3 or 1
    int h_sampling, v_sampling;  // of the luma, the chroma at 1x1
    bool rgb;               // stored as RGB, no colour transform
    bool progressive;
    int restart_rows;       // restart markers every this many MCU rows, 0 none
    int restart_mcus = 0;   // or every this many MCUs
};

// A frame with detail everywhere (so every band's entropy data differs),
// written by libjpeg with full control of its coding.
std::vector<uint8_t> jpeg_coded(const jpeg_coding &c)
{
    std::vector<uint8_t> px((size_t)c.width * c.height * c.components);
    for (int y = 0; y < c.height; y++)
        for (int x = 0; x < c.width; x++)
            for (int k = 0; k < c.components; k++)
                px[((size_t)y * c.width + x) * c.components + k] =
                    (uint8_t)(x * (3 + k) + y * (5 - k) + ((x ^ y) & 31) * 4);
    jpeg_compress_struct ci;
    jpeg_error_mgr err;
    ci.err = jpeg_std_error(&err);
    jpeg_create_compress(&ci);
    unsigned char *buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&ci, &buffer, &size);
    ci.image_width = (JDIMENSION)c.width;
    ci.image_height = (JDIMENSION)c.height;
    ci.input_components = c.components;
    ci.in_color_space = c.components == 3 ? JCS_RGB : JCS_GRAYSCALE;
    jpeg_set_defaults(&ci);
    jpeg_set_quality(&ci, 90, TRUE);
    if (c.rgb)
        jpeg_set_colorspace(&ci, JCS_RGB);
    if (c.components == 3) {
        ci.comp_info[0].h_samp_factor = c.h_sampling;
        ci.comp_info[0].v_samp_factor = c.v_sampling;
    }
    if (c.progressive)
        jpeg_simple_progression(&ci);
    ci.restart_in_rows = c.restart_rows;
    ci.restart_interval = (unsigned)c.restart_mcus;
    jpeg_start_compress(&ci, TRUE);
    while (ci.next_scanline < ci.image_height) {
        JSAMPROW row = &px[(size_t)ci.next_scanline * c.width * c.components];
        jpeg_write_scanlines(&ci, &row, 1);
    }
    jpeg_finish_compress(&ci);
    jpeg_destroy_compress(&ci);
    std::vector<uint8_t> out(buffer, buffer + size);
    free(buffer);
    return out;
}

// The library's own decode of the whole frame, as the engine asks for it.
bool jpeg_whole(const std::vector<uint8_t> &file, int w, int h, std::vector<uint8_t> &out)
{
    tjhandle tj = tjInitDecompress();
    out.assign((size_t)w * h * 4, 0);
    bool ok = tjDecompress2(tj, file.data(), (unsigned long)file.size(), out.data(), w, 0, h, TJPF_BGRA,
                            TJFLAG_FASTDCT) == 0;
    tjDestroy(tj);
    return ok;
}

// Runs `body` with the calling thread's OpenMP team at `team`.
template <typename F> void with_team(int team, F body)
{
    const int was = omp_get_max_threads();
    omp_set_num_threads(team);
    body();
    omp_set_num_threads(was);
}

// Runs `body` with `team` threads to decode on: the calling thread's own
// OpenMP team, then a part of that size inside a running team, as the
// threaded render modes give a channel.
template <typename F> void with_team_and_part(int team, F body)
{
    with_team(team, body);
    rows_in_part(team, body);
}
}  // namespace

// Large frames decode in bands of rows at once: the calling thread reads
// from the top, the others take bands from the bottom, each skipping to its
// first row. Whatever the coding, team or render part, band edges (not on
// MCU rows) and whoever reads which band, the bytes must be the whole-frame
// decode's.
TEST(jpgplay_decode, frames_in_bands_match_the_whole_frame_decode)
{
    const jpeg_coding codings[] = {
        {"4:2:0", 160, 203, 3, 2, 2, false, false, 0},
        {"4:2:2", 97, 256, 3, 2, 1, false, false, 0},
        {"4:4:4", 64, 200, 3, 1, 1, false, false, 0},
        {"4:4:0", 80, 190, 3, 1, 2, false, false, 0},
        {"grey", 99, 257, 1, 1, 1, false, false, 0},
        {"rgb", 72, 150, 3, 1, 1, true, false, 0},
        {"restart markers", 160, 203, 3, 2, 2, false, false, 1},
        {"restart markers, 4:4:4", 64, 200, 3, 1, 1, false, false, 1},
        {"restart markers, 4:2:2", 97, 256, 3, 2, 1, false, false, 1},
        {"restart markers, 4:4:0", 80, 190, 3, 1, 2, false, false, 1},
        {"restart markers, grey", 99, 257, 1, 1, 1, false, false, 1},
        {"restart markers every 3 MCU rows", 160, 203, 3, 2, 2, false, false, 3},
        {"restart markers within an MCU row", 160, 203, 3, 2, 2, false, false, 0, 4},
        {"restart markers, tall", 48, 1080, 3, 2, 2, false, false, 1},
        {"progressive (decoded whole)", 160, 203, 3, 2, 2, false, true, 0},
        {"tall, many bands", 48, 1080, 3, 2, 2, false, false, 0},
        {nullptr, 0, 0, 0, 0, 0, false, false, 0},
    };
    for (const jpeg_coding *c = codings; c->name; c++) {
        const std::vector<uint8_t> file = jpeg_coded(*c);
        std::vector<uint8_t> want;
        ASSERT_TRUE(jpeg_whole(file, c->width, c->height, want)) << c->name;
        for (int team : {1, 2, 3, 4, 8}) {
            with_team_and_part(team, [&] {
                picture p{};
                ASSERT_TRUE(jpgplay_decode(file.data(), file.size(), p)) << c->name << " team " << team;
                ASSERT_EQ(p.width, c->width);
                ASSERT_EQ(p.height, c->height);
                EXPECT_EQ(memcmp(p.pixels, want.data(), want.size()), 0) << c->name << " team " << team;
                EXPECT_EQ(p.pixels[3], 255);
                gfx_picture_release(&p);
            });
        }
    }
}

// A damaged frame (cut short, or bytes of its entropy data overwritten)
// gets the verdict of the whole-frame decode: the same picture when that
// decode accepts it, none when it refuses it; never a band left unwritten.
namespace {
// The damaged frames of one coding (see below).
void damaged_frames_get_the_whole_frame_verdict(const jpeg_coding &c)
{
    SCOPED_TRACE(c.restart_rows ? "restart markers" : "no restart markers");
    const std::vector<uint8_t> file = jpeg_coded(c);
    std::vector<std::vector<uint8_t>> damaged;
    for (size_t keep : {(size_t)200, file.size() / 2, file.size() * 9 / 10, file.size() - 2})
        damaged.emplace_back(file.begin(), file.begin() + (ptrdiff_t)keep);
    std::vector<uint8_t> stomped = file;
    for (size_t i = file.size() * 6 / 10; i < file.size() * 6 / 10 + 40; i++)
        stomped[i] = 0xFF;
    damaged.push_back(stomped);
    // A frame header that claims more components than it holds.
    for (size_t i = 2; i + 9 < file.size(); i++)
        if (file[i] == 0xFF && file[i + 1] == 0xC0) {
            damaged.push_back(file);
            damaged.back()[i + 9] = 60;
            break;
        }
    // A restart marker out of turn (the decoder papers over it).
    for (size_t i = file.size() / 3; i + 1 < file.size(); i++)
        if (file[i] == 0xFF && file[i + 1] >= 0xD0 && file[i + 1] <= 0xD7) {
            damaged.push_back(file);
            damaged.back()[i + 1] = (uint8_t)(0xD0 + (file[i + 1] - 0xD0 + 3) % 8);
            break;
        }
    for (size_t k = 0; k < damaged.size(); k++) {
        std::vector<uint8_t> want;
        const bool whole_ok = jpeg_whole(damaged[k], c.width, c.height, want);
        with_team_and_part(4, [&] {
            picture p{};
            const bool ok = jpgplay_decode(damaged[k].data(), damaged[k].size(), p);
            EXPECT_EQ(ok, whole_ok) << k;
            if (ok && whole_ok) {
                EXPECT_EQ(memcmp(p.pixels, want.data(), want.size()), 0) << k;
            }
            if (!ok) {
                EXPECT_EQ(p.pixels, nullptr) << k;
            }
            gfx_picture_release(&p);
        });
    }
}
}  // namespace

TEST(jpgplay_decode, damaged_frames_get_the_whole_frame_verdict)
{
    for (int restart_rows : {0, 1})
        damaged_frames_get_the_whole_frame_verdict({"4:2:0", 160, 256, 3, 2, 2, false, false, restart_rows});
}

TEST_F(jpgplay_test, four_channels_at_once_give_the_frames_of_one_at_a_time)
{
    load("a one f%d.png 0 2 10\nb two f%d.png 0 2 10\n",
         {{"jpgplay\\one\\f0.png", png_of(40, 30)}, {"jpgplay\\one\\f1.png", png_of(70, 20)},
          {"jpgplay\\two\\f0.png", png_of(20, 60)}, {"jpgplay\\two\\f1.png", png_of(64, 48, 1)}});
    engine_time = 150;
    expect_four_channels_agree(
        jpgplay_handler,
        [](uint8_t *b, int k) {
            // Each run decodes afresh.
            source_ctx ctx;
            ctx.slot = (uint8_t)k;
            jpgplay_handler(msg_deactivate, &ctx);
            auto *p = reinterpret_cast<jpgplay_params *>(b);
            p->seq = k % 2;
            p->start_time = 100 * (k / 2);
        },
        2);
}
