// The capture source on the synthetic device: conversions into the ring,
// the display paths, slot choice, keys, failures and four channels
// rendering while the device's thread stores.
#include "picture_source_fixture.h"

#include "core/config.h"
#include "core/engine/source_registry.h"
#include "core/log.h"
#include "gfxlib/gfx_cache.h"
#include "support/test_fixtures.h"
#include "platform/plat_capture.h"
#include "sources/picture/capture.h"
#include "sources/picture/rotozoom_typer_panels.h"
#include "core/engine_settings.h"
#include "gui/pages/source_panels.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace {

// What the converters must produce, written from the conversion rules
// rather than from the source's code.
uint32_t yuv_expect(int y, int u, int v)
{
    // Results may fall below 0 or above 255 and would spill into the neighbouring colour once
    // packed, so they are held to a byte first.
    auto clamp = [](int x) { return (uint32_t)std::clamp(x, 0, 255); };
    // The factors are fixed point with 16 fraction bits; 76309 is about 1.164. For Y 235 with U
    // and V at 128 the sum is 219 x 76309 = 16711671, which shifts down to 254, not 255, because
    // the fraction is cut off.
    int yy = (y - 16) * 76309;
    uint32_t b = clamp((yy + (u - 128) * 132201) >> 16);
    uint32_t g = clamp((yy - (u - 128) * 25675 - (v - 128) * 53279) >> 16);
    uint32_t r = clamp((yy + (v - 128) * 104597) >> 16);
    return r << 16 | g << 8 | b;
}

// Gives the colour that image position x, y of frame n must have, with y counted from the top. A
// format with a compression code is taken as YUV, whichever way its bytes are packed, since the
// pattern functions supply the samples by position.
uint32_t expect_pixel(const plat_capture_format &f, int x, int y, uint32_t n)
{
    if (f.compression != 0)
        return yuv_expect(plat_capture_pattern_y(x, y, n), plat_capture_pattern_u(x, y, n), plat_capture_pattern_v(x, y, n));
    uint32_t b0 = plat_capture_pattern_byte(x, y, 0, n), b1 = plat_capture_pattern_byte(x, y, 1, n);
    if (f.bits == 16) {
        // 16-bit pixels hold five bits a colour: blue in the low five, red in bits 10 to 14, green
        // across both bytes. They move to the top of their byte and the low three bits stay zero,
        // so FF 7F becomes F8F8F8.
        uint32_t blue = (uint8_t)(b0 << 3), green = (uint8_t)(b1 << 6 | (b0 & 0xE0) >> 2), red = (uint8_t)((b1 & 0x7C) << 1);
        return red << 16 | green << 8 | blue;
    }
    return plat_capture_pattern_byte(x, y, 2, n) << 16 | b1 << 8 | b0;
}

// Runs the source against the synthetic device. The device's settings, the configuration and the
// picture cache are global, so they are put to a known state both before and after a test.
class capture_test : public picture_source_fixture {
protected:
    void SetUp() override
    {
        picture_source_fixture::SetUp();
        config_clear();
        gfx_cache_clear();
        plat_capture_synthetic = plat_capture_synthetic_setting{};
        plat_capture_synthetic.enabled = true;
        // With interval 0 the tests hand over frames themselves through deliver(), so the write
        // index is predictable.
        plat_capture_synthetic.interval_ms = 0;
        // Width, height, bits, compression code and bytes per row; a row length of 0 means rows
        // without padding.
        plat_capture_synthetic.format = {8, 4, 32, 0, 0};
        // Messages can arrive from another thread than the test's, so writing and searching the
        // log take the same lock.
        log_set_sink([this](const std::string &l) {
            std::lock_guard<std::mutex> hold(log_mutex);
            log.push_back(l);
        });
    }
    void TearDown() override
    {
        source_ctx ctx;
        // The device is closed while the sink is still in place. The sink holds a pointer to this
        // fixture and has to be removed before the fixture is gone.
        capture_handler(msg_free, &ctx);
        log_set_sink({});
        config_clear();
        gfx_cache_clear();
        plat_capture_synthetic = plat_capture_synthetic_setting{};
        picture_source_fixture::TearDown();
    }
    // May be called repeatedly without a free in between; several tests reload this way with a
    // changed configuration.
    bool load()
    {
        source_ctx ctx;
        capture_handler(msg_load, &ctx);
        return !ctx.load_error;
    }
    bool logged(const std::string &text)
    {
        std::lock_guard<std::mutex> hold(log_mutex);
        return std::any_of(log.begin(), log.end(), [&](const std::string &l) { return l.find(text) != std::string::npos; });
    }
    // Passes the next frames of the pattern to the source through the open device. A device must
    // therefore be loaded, and for the frames to be stored a channel must be using it.
    void deliver(int frames = 1)
    {
        for (int i = 0; i < frames; i++)
            plat_capture_synthetic_deliver(capture_device());
    }
    void render() { send(capture_handler, msg_render); }
    // The channel block's fields: display, frame_delay, then the three
    // mode bytes and pan, held_index, mouse x and y.
    int32_t &field(int offset) { return *reinterpret_cast<int32_t *>(block.data() + offset); }
    // The offsets follow the block: display at 0, the delay at 4, three mode bytes from 8, pan at
    // 11 and the held index at 12.
    int32_t &delay() { return field(4); }
    int32_t &held() { return field(12); }
    uint8_t pan() { return block[11]; }
    std::mutex log_mutex;
    std::vector<std::string> log;
};

} // namespace


// The name is the text that the source logs for the format, not only a label for the test.
struct format_case {
    const char *name;
    plat_capture_format format;
};
static const format_case capture_formats[] = {
    {"YUY2", {8, 4, 16, plat_capture_yuy2, 0}}, {"UYVY", {8, 4, 16, plat_capture_uyvy, 0}},
    {"I420", {8, 4, 12, plat_capture_i420, 0}}, {"RGB", {8, 4, 16, 0, 0}},
    {"RGB", {8, 4, 24, 0, 0}},                   {"RGB", {8, 4, 32, 0, 0}},
    {nullptr, {}},
};

TEST_F(capture_test, every_format_lands_bottom_up_in_its_slot_and_shows_upright)
{
    for (const format_case *c = capture_formats; c->name; c++) {
        SCOPED_TRACE(std::string(c->name) + " " + std::to_string(c->format.bits));
        plat_capture_synthetic.format = c->format;
        log.clear();
        ASSERT_TRUE(load());
        EXPECT_TRUE(logged("capture format " + std::string(c->name) + " (" + std::to_string(c->format.bits) + " bits)"));
        reset(capture_handler);
        deliver(2);
        // The first frame goes to slot 1, as the index is advanced from 0 before it is published,
        // so frame 1 is in slot 2.
        ASSERT_EQ(capture_write_index(), 2);
        const uint32_t *slot = capture_slot(2);
        // Slots are stored with the lowest image row first, hence 3 - y. The frame drawn below has
        // its top row first, so the render must turn the picture over again.
        for (int y = 0; y < 4; y++)
            for (int x = 0; x < 8; x++)
                ASSERT_EQ(slot[(3 - y) * 8 + x] & 0xFFFFFF, expect_pixel(c->format, x, y, 1)) << x << "," << y;
        render();
        for (int y = 0; y < 4; y++)
            for (int x = 0; x < 8; x++)
                ASSERT_EQ(pixel(x, y) & 0xFFFFFF, expect_pixel(c->format, x, y, 1)) << x << "," << y;
        picture *live = gfx_cache_find("<live-capture>");
        ASSERT_NE(live, nullptr);
        // The live picture has its rows in the frame's order and its top byte filled with FF,
        // whatever the frame holds there.
        EXPECT_EQ(reinterpret_cast<uint32_t *>(live->pixels)[5], pixel(5, 0) | 0xFF000000u);
        source_ctx ctx;
        capture_handler(msg_free, &ctx);
        EXPECT_EQ(capture_device(), nullptr);
    }
}

TEST_F(capture_test, a_short_buffer_stores_nothing_and_24_bit_rows_follow_the_row_length)
{
    plat_capture_synthetic.format = {8, 4, 24, 0, 28};     // rows padded to 28 bytes
    ASSERT_TRUE(load());
    reset(capture_handler);
    deliver();
    EXPECT_EQ(capture_write_index(), 1);
    // The top and the bottom image row are both checked at their last pixel. With 24 bytes of
    // pixels and 28 a row, ignoring the padding would shift the reading by 4 more bytes on every
    // further row.
    EXPECT_EQ(capture_slot(1)[3 * 8 + 7] & 0xFFFFFF, expect_pixel(plat_capture_synthetic.format, 7, 0, 0));
    EXPECT_EQ(capture_slot(1)[0 * 8 + 7] & 0xFFFFFF, expect_pixel(plat_capture_synthetic.format, 7, 3, 0));
    // A buffer that is one byte short is dropped whole: the index stays where it was, so no
    // half-filled slot is shown. A null buffer is treated the same way.
    plat_capture_synthetic.short_by = 1;
    deliver();
    EXPECT_EQ(capture_write_index(), 1);
    capture_store_frame(nullptr, 0);
    EXPECT_EQ(capture_write_index(), 1);
}

// Drivers pad rows (I420's chroma rows take half the padded length) and
// deliver odd sizes: every pixel, the last column and row included, comes
// from its own samples.
TEST_F(capture_test, padded_rows_and_odd_sizes_convert_every_pixel)
{
    // Odd widths leave a last column that shares its chroma pair with no neighbour, and odd
    // heights a last row in the same position. With a row length of 5, I420's chroma rows are
    // rounded up to 3 bytes.
    const format_case cases[] = {
        {"I420", {8, 4, 12, plat_capture_i420, 12}},  {"I420", {7, 5, 12, plat_capture_i420, 16}},
        {"I420", {9, 3, 12, plat_capture_i420, 0}},   {"I420", {5, 3, 12, plat_capture_i420, 5}},
        {"YUY2", {7, 3, 16, plat_capture_yuy2, 0}},   {"YUY2", {7, 3, 16, plat_capture_yuy2, 24}},
        {"UYVY", {9, 4, 16, plat_capture_uyvy, 20}},  {"UYVY", {9, 4, 16, plat_capture_uyvy, 32}},
        {"YUY2", {64, 2, 16, plat_capture_yuy2, 160}}, {"UYVY", {33, 2, 16, plat_capture_uyvy, 0}},
    };
    for (const format_case &c : cases) {
        const plat_capture_format &f = c.format;
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(f.width) + "x" + std::to_string(f.height) + " row " +
                     std::to_string(f.row_bytes));
        plat_capture_synthetic.format = f;
        ASSERT_TRUE(load());
        reset(capture_handler);
        deliver(2);
        ASSERT_EQ(capture_write_index(), 2);
        const uint32_t *slot = capture_slot(2);
        for (int y = 0; y < f.height; y++)
            for (int x = 0; x < f.width; x++)
                ASSERT_EQ(slot[(size_t)(f.height - 1 - y) * f.width + x] & 0xFFFFFF, expect_pixel(f, x, y, 1))
                    << x << "," << y;
        // One byte short of the padded frame stores nothing.
        plat_capture_synthetic.short_by = 1;
        deliver();
        EXPECT_EQ(capture_write_index(), 2);
        // The setting outlives the pass and would make the next format's frames too short as well.
        plat_capture_synthetic.short_by = 0;
        source_ctx ctx;
        capture_handler(msg_free, &ctx);
    }
}

// The frame the layout describes: padded rows, chroma at half the padded
// row length, odd sizes rounded up.
TEST(plat_capture_layout, rows_planes_and_bytes)
{
    struct row {
        plat_capture_format f;
        size_t row, chroma_row, chroma_rows, bytes;
    };
    // The 7 x 5 I420 frame takes 35 bytes of Y and two planes of 4 x 3, 59 in all. Seven packed
    // YUV pixels need four pairs of 4 bytes, so a row is 16 bytes and three rows are 48. A width
    // of 0 gives zeros throughout.
    const row cases[] = {
        {{8, 4, 12, plat_capture_i420, 0}, 8, 4, 2, 32 + 2 * 8},
        {{8, 4, 12, plat_capture_i420, 12}, 12, 6, 2, 48 + 2 * 12},
        {{7, 5, 12, plat_capture_i420, 0}, 7, 4, 3, 35 + 2 * 12},
        {{7, 3, 16, plat_capture_yuy2, 0}, 16, 0, 0, 48},
        {{7, 3, 16, plat_capture_uyvy, 8}, 16, 0, 0, 48},  // shorter than a row: the row
        {{7, 3, 24, 0, 0}, 21, 0, 0, 63},
        {{0, 3, 24, 0, 0}, 0, 0, 0, 0},
    };
    for (const row &c : cases) {
        const plat_capture_layout l = plat_capture_layout_of(c.f);
        EXPECT_EQ(l.row, c.row) << c.f.width << " " << c.f.row_bytes;
        EXPECT_EQ(l.chroma_row, c.chroma_row) << c.f.width << " " << c.f.row_bytes;
        EXPECT_EQ(l.chroma_rows, c.chroma_rows) << c.f.width << " " << c.f.row_bytes;
        EXPECT_EQ(l.bytes, c.bytes) << c.f.width << " " << c.f.row_bytes;
        EXPECT_EQ(plat_capture_frame_bytes(c.f), c.bytes);
        // The planes lie one after another. In the padded 8 x 4 case U starts at 48 and V at 60,
        // and the frame ends at 72.
        if (c.f.compression == plat_capture_i420 && l.bytes) {
            EXPECT_EQ(l.u_at, c.row * (size_t)c.f.height);
            EXPECT_EQ(l.v_at, l.u_at + c.chroma_row * c.chroma_rows);
        }
    }
}

// Rows wide enough for the vectorised row converter, every U and V pair
// once, Y running through its range; the fourth byte is left as it was.
TEST_F(capture_test, packed_yuv_rows_match_the_formulas_for_every_u_and_v)
{
    // 512 pixels are 256 pairs, so the pair's number serves as U and the 256 rows supply V: one
    // frame holds each combination once.
    const int w = 512, h = 256;
    for (uint32_t code : {plat_capture_yuy2, plat_capture_uyvy}) {
        SCOPED_TRACE(code == plat_capture_yuy2 ? "YUY2" : "UYVY");
        plat_capture_synthetic.format = {w, h, 16, code, w * 2};
        ASSERT_TRUE(load());
        reset(capture_handler);
        const bool yuy2 = code == plat_capture_yuy2;
        std::vector<uint8_t> frame((size_t)w * h * 2);
        // Y wraps at 256 and differs between the two pixels of a pair, so swapping them would be
        // noticed.
        auto y_at = [](int x, int row) { return (x * 7 + row * 3) & 255; };
        for (int row = 0; row < h; row++)
            for (int i = 0; i < w / 2; i++) {
                // Points at the 4 bytes that two pixels share. YUY2 orders them Y, U, Y, V and
                // UYVY orders them U, Y, V, Y, which is what the index choices below express.
                uint8_t *q = &frame[((size_t)row * w + 2 * i) * 2];
                q[yuy2 ? 0 : 1] = (uint8_t)y_at(2 * i, row);
                q[yuy2 ? 2 : 3] = (uint8_t)y_at(2 * i + 1, row);
                q[yuy2 ? 1 : 0] = (uint8_t)i;
                q[yuy2 ? 3 : 2] = (uint8_t)row;
            }
        // The frame is stored directly, without the device, because its content is not the
        // device's pattern. The reset before it is needed, as nothing is stored without a user.
        capture_store_frame(frame.data(), frame.size());
        const uint32_t *slot = capture_slot(capture_write_index());
        // The value itself is not prescribed; it only has to be the same in the whole slot, so a
        // converter that writes the fourth byte in some pixels and skips it in others is caught.
        const uint32_t fourth = slot[0] & 0xFF000000u;
        for (int row = 0; row < h; row++)
            for (int x = 0; x < w; x++) {
                const uint32_t got = slot[(size_t)(h - 1 - row) * w + x];
                // Both pixels of a pair take the same U and V, hence x / 2.
                ASSERT_EQ(got & 0xFFFFFF, yuv_expect(y_at(x, row), x / 2, row)) << x << "," << row;
                ASSERT_EQ(got & 0xFF000000u, fourth);
            }
    }
}

TEST_F(capture_test, nothing_is_stored_without_a_user)
{
    // Loading opens the device but does not count as use. Resetting a channel's block adds a user
    // and deactivation takes it away, and the frames delivered outside that span are dropped.
    ASSERT_TRUE(load());
    deliver();
    EXPECT_EQ(capture_write_index(), 0);
    reset(capture_handler);
    EXPECT_EQ(capture_users(), 1);
    deliver();
    EXPECT_EQ(capture_write_index(), 1);
    send(capture_handler, msg_deactivate);
    EXPECT_EQ(capture_users(), 0);
    deliver();
    EXPECT_EQ(capture_write_index(), 1);
}

TEST_F(capture_test, load_failures_log_their_line_leave_the_row_unloaded_and_close_the_device)
{
    // Each row makes one step of the loading fail: connecting, the two format checks, the set-up
    // or the setting of the format. The message tells them apart; the outcome must be the same for
    // all of them.
    struct {
        const char *what;
        int failures;
        plat_capture_format format;
        bool refuse_setup, refuse_format;
        const char *line;
    } cases[] = {
        {"no device", 9, {8, 4, 32, 0, 0}, false, false, "error driver connect"},
        {"compressed", 0, {8, 4, 16, plat_fourcc('M', 'J', 'P', 'G'), 0}, false, false,
         "capture error: please use uncompressed 16,24,32 bit RGB, UYVY, YUY2 or I420 modes."},
        {"8-bit RGB", 0, {8, 4, 8, 0, 0}, false, false,
         "capture error: please use uncompressed 16,24,32 bit RGB, UYVY, YUY2 or I420 modes."},
        {"set-up refused", 0, {8, 4, 32, 0, 0}, true, false, "capture set setup error"},
        {"format refused", 0, {8, 4, 32, 0, 0}, false, true, "capture unsupported video format"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        plat_capture_synthetic.connect_failures = c.failures;
        plat_capture_synthetic.format = c.format;
        plat_capture_synthetic.refuse_setup = c.refuse_setup;
        plat_capture_synthetic.refuse_format = c.refuse_format;
        log.clear();
        EXPECT_FALSE(load());
        EXPECT_TRUE(logged(c.line));
        EXPECT_EQ(capture_device(), nullptr);
        // A channel can still hold this source after a failed load, so reset and render have to
        // work with no device; the filled frame must come out black.
        reset(capture_handler);
        fill(mix_frame, 0x123456);
        render();
        EXPECT_EQ(pixel(3, 2), 0u);
        // Only the MJPG row has a compression code. The code is printed as a number with the first
        // letter in the lowest byte: G, P, J, M are 47, 50, 4a, 4d.
        if (c.format.compression) {
            EXPECT_TRUE(logged("capture unknown format 47504a4d (16 bits)"));
        }
    }
    plat_capture_synthetic = plat_capture_synthetic_setting{};
    plat_capture_synthetic.enabled = true;
    plat_capture_synthetic.interval_ms = 0;
    plat_capture_synthetic.format = {8, 4, 32, 0, 0};
    // Nine attempts are made in total: nine failures in the table above refuse the load, eight let
    // the last attempt succeed.
    plat_capture_synthetic.connect_failures = 8;    // the ninth attempt connects
    EXPECT_TRUE(load());
}

TEST_F(capture_test, ring_count_from_the_configuration)
{
    // Without a setting the ring has 16 slots. Given counts are held between 1 and 128, so 0 and
    // -5 both give one slot and 200 gives 128.
    struct {
        const char *line;
        int32_t count;
    } cases[] = {{nullptr, 16}, {"capture_buffer_size=0", 1}, {"capture_buffer_size=-5", 1},
                 {"capture_buffer_size=200", 128}, {"capture_buffer_size=5", 5}};
    for (const auto &c : cases) {
        config_clear();
        if (c.line)
            config_add_line(c.line);
        ASSERT_TRUE(load());
        EXPECT_EQ(capture_ring_count(), c.count) << (c.line ? c.line : "absent");
    }
}

// The ring and the work frame are counted while they exist (beside the live
// picture and its cache entry, counted where they are made); loading again
// with another ring count leaves the count exact.
TEST_F(capture_test, memory_count_follows_the_ring_through_reloads)
{
    // One slot is 8 x 4 pixels at 4 bytes, 128 bytes.
    const int64_t frame = 8 * 4 * 4;
    ASSERT_TRUE(load());
    // The default ring of 16 is the reference: 5 slots must count 16 - 5 = 11 frames less, 128
    // slots 112 more. The last load returns to 16 and has to give the very same total, so nothing
    // of the rings in between is left in the count.
    const int64_t sixteen = alloc_mem_total;
    config_add_line("capture_buffer_size=5");
    ASSERT_TRUE(load());
    EXPECT_EQ(sixteen - alloc_mem_total, 11 * frame);
    config_clear();
    config_add_line("capture_buffer_size=128");
    ASSERT_TRUE(load());
    EXPECT_EQ(alloc_mem_total - sixteen, 112 * frame);
    config_clear();
    ASSERT_TRUE(load());
    EXPECT_EQ(alloc_mem_total, sixteen);
}

// Frame n of the 32-bit pattern has blue n * 3 at (0, 0).
static uint32_t frame_number_of(uint32_t px) { return (px & 255) * 171 & 255; }

TEST_F(capture_test, delays_select_slots_modulo_the_ring)
{
    config_add_line("capture_buffer_size=4");
    ASSERT_TRUE(load());
    reset(capture_handler);
    deliver(4);     // frames 0..3 into slots 1, 2, 3, 0
    ASSERT_EQ(capture_write_index(), 0);
    // A delay d shows slot (0 - d) modulo 4, also for negative values: -1 is slot 1 with frame 0,
    // and -2 is slot 2 with frame 1. INT32_MIN is a multiple of 4 and shows slot 0, while
    // INT32_MAX leaves 3 and shows slot 1.
    struct {
        int32_t delay;
        uint32_t frame;
    } cases[] = {{0, 3}, {1, 2}, {3, 0}, {4 + 3, 0}, {-1, 0}, {-2, 1}, {INT32_MIN, 3}, {INT32_MAX, 0}};
    for (const auto &c : cases) {
        delay() = c.delay;
        render();
        // The frame number is recovered from blue, since 171 undoes the factor 3 modulo 256. For
        // frame 2 blue is 6, and 6 x 171 = 1026, whose low byte is 2.
        EXPECT_EQ(frame_number_of(pixel(0, 0)), c.frame) << c.delay;
    }
}

TEST_F(capture_test, freeze_then_step_back_and_forward_wrap)
{
    config_add_line("capture_buffer_size=3");
    ASSERT_TRUE(load());
    reset(capture_handler);
    deliver(3);     // frames 0, 1, 2 in slots 1, 2, 0; write index 0
    // C holds the slot at the write index, here 0, and the frame delivered next must leave that
    // index alone.
    key('C');
    send(capture_handler, msg_input);
    EXPECT_EQ(held(), 0);
    deliver();
    EXPECT_EQ(capture_write_index(), 0);    // frozen
    key('B');
    send(capture_handler, msg_input);
    // Each render takes its step before drawing, so the first picture after B is slot 2 and not
    // the held slot 0. Past slot 0 the index wraps to the last slot.
    const uint32_t back[] = {1, 0, 2, 1};   // slots 2, 1, 0, 2
    for (uint32_t f : back) {
        render();
        EXPECT_EQ(frame_number_of(pixel(0, 0)), f);
    }
    key('F');
    send(capture_handler, msg_input);
    EXPECT_EQ(block[9], 0);                 // F switched B off
    // Going forward continues from slot 2, where the steps back ended, and wraps to 0 at once.
    const uint32_t forward[] = {2, 0, 1};   // slots 0, 1, 2
    for (uint32_t f : forward) {
        render();
        EXPECT_EQ(frame_number_of(pixel(0, 0)), f);
    }
}

TEST_F(capture_test, keys_wheel_and_lines)
{
    config_add_line("capture_buffer_size=5");
    ASSERT_TRUE(load());
    reset(capture_handler);
    EXPECT_EQ(field(0), 1);
    key('3');
    send(capture_handler, msg_input);
    // The digit keys choose the display one below their number, so 3 gives display 2; a reset
    // block starts at 1.
    EXPECT_EQ(field(0), 2);
    key('8', true);
    input.lctrl = 1;
    send(capture_handler, msg_input);
    EXPECT_EQ(delay(), 16);
    input = input_event{};
    input.type = input_mouse_event;
    // Turning the wheel down lengthens the delay. From 16 it would reach 19 but is held at 4, the
    // oldest slot of five; the turn up by 10 then stops at 0.
    input.wheel = -3;
    send(capture_handler, msg_input);
    EXPECT_EQ(delay(), 4);                  // held at ring count - 1
    input.wheel = 10;
    send(capture_handler, msg_input);
    EXPECT_EQ(delay(), 0);
    key('Z');                               // an 8 x 4 stream on an 8 x 4 frame may pan
    send(capture_handler, msg_input);
    EXPECT_EQ(pan(), 1);
    line(capture_handler, "320240_display_mesh4x4");
    line(capture_handler, "frame_delay,-7");
    // A delay given by a line is kept and saved as written, even when negative, unlike one set
    // with the wheel. The display is saved by name.
    EXPECT_EQ(save(capture_handler), (std::vector<std::string>{"320240_display_mesh4x4", "frame_delay,-7"}));
}

TEST_F(capture_test, z_is_refused_for_a_smaller_stream)
{
    // At 4 pixels the stream is narrower than the 8-pixel frame, so there is no full window to
    // move over it. The test before has the limiting case, where equal sizes may pan.
    plat_capture_synthetic.format = {4, 4, 32, 0, 0};
    ASSERT_TRUE(load());
    reset(capture_handler);
    key('Z');
    send(capture_handler, msg_input);
    EXPECT_EQ(pan(), 0);
}

TEST_F(capture_test, pan_reads_inside_the_slot_at_every_corner)
{
    // The stream is twice the frame in both directions, so the window's left edge can go from 0 to
    // 8 and its top from 0 to 4.
    plat_capture_synthetic.format = {16, 8, 32, 0, 0};
    ASSERT_TRUE(load());
    reset(capture_handler);
    deliver();
    key('Z');
    send(capture_handler, msg_input);
    // Mouse position and the window's expected corner. The frame's last pixel, 7 and 3, has to
    // reach the last possible window, and positions far outside are held to the edges; otherwise
    // the render would read beyond the slot.
    struct {
        int32_t x, y, left, top;
    } corners[] = {{0, 0, 0, 0}, {7, 0, 8, 0}, {0, 3, 0, 4}, {7, 3, 8, 4}, {-500, -500, 0, 0}, {99999, 99999, 8, 4}};
    for (const auto &c : corners) {
        input = input_event{};
        input.type = input_mouse_event;
        input.x = c.x, input.y = c.y;
        send(capture_handler, msg_input);
        render();
        for (int y = 0; y < 4; y++)
            for (int x = 0; x < 8; x++)
                ASSERT_EQ(pixel(x, y) & 0xFFFFFF, expect_pixel(plat_capture_synthetic.format, c.left + x, c.top + y, 0))
                    << c.x << "," << c.y;
    }
}

TEST_F(capture_test, no_scale_centres_and_a_320_stream_elsewhere_takes_the_scale_map)
{
    plat_capture_synthetic.format = {4, 2, 32, 0, 0};
    config_add_line("capture_no_scale");
    ASSERT_TRUE(load());
    // Path 3 is taken in both halves of this test: first because scaling is switched off, then
    // because a 320 x 240 stream meets a frame other than 640 x 480.
    EXPECT_EQ(capture_display_path(), 3);
    reset(capture_handler);
    deliver();
    // A colour is left in the frame so that the black border must be drawn by the render.
    fill(mix_frame, 0x777777);
    render();
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 8; x++) {
            // The 4 x 2 picture is centred on 8 x 4, which leaves (8 - 4) / 2 = 2 columns and (4 -
            // 2) / 2 = 1 row on either side.
            bool inside = x >= 2 && x < 6 && y >= 1 && y < 3;
            uint32_t want = inside ? expect_pixel(plat_capture_synthetic.format, x - 2, y - 1, 0) : 0;
            ASSERT_EQ(pixel(x, y) & 0xFFFFFF, want) << x << "," << y;
        }
    config_clear();
    plat_capture_synthetic.format = {320, 240, 32, 0, 0};
    ASSERT_TRUE(load());
    EXPECT_EQ(capture_display_path(), 3);
    reset(capture_handler);
    deliver();
    render();
    // Column u reads u * 319 / 7; row t counts (3 - t) * 239 / 3 rows up from the bottom.
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 8; x++)
            ASSERT_EQ(pixel(x, y) & 0xFFFFFF, expect_pixel(plat_capture_synthetic.format, x * 319 / 7, 239 - (3 - y) * 239 / 3, 0));
}

TEST_F(capture_test, four_channels_render_while_the_device_stores_and_no_slot_tears)
{
    // The device now stores from its own thread every millisecond, and the ring of three makes it
    // return to a slot quickly, so a render that read a slot during its rewriting would be likely
    // to show here.
    plat_capture_synthetic.interval_ms = 1;
    config_add_line("capture_buffer_size=3");
    ASSERT_TRUE(load());
    std::atomic<int> torn{0}, checked{0};
    std::vector<std::thread> channels;
    // The four resets register four users, which the last check of the test counts.
    for (uint8_t slot = 0; slot < 4; slot++)
        reset(capture_handler);
    // The device's first frame, so the renders below have slots to show.
    wait_until([] { return capture_write_index() != 0; }, 1);
    ASSERT_NE(capture_write_index(), 0);
    for (uint8_t slot = 0; slot < 4; slot++) {
        // Each channel works on its own copy of the block, as channels do in the engine, so only
        // the ring is shared between the threads. A vector of 32-bit values gives the copy the
        // alignment of its fields.
        std::vector<int32_t> copy(block.size() / 4);
        memcpy(copy.data(), block.data(), block.size());
        channels.emplace_back([this, slot, copy, &torn, &checked]() mutable {
            std::vector<uint32_t> own((size_t)x_res * y_res);
            // The handler receives the address of this pointer, so the picture is read back
            // through it after the render and not from own directly.
            void *frame_ptr = own.data();
            input_event none{};
            for (int turn = 0; turn < 300; turn++) {
                source_ctx ctx;
                ctx.slot = slot;
                ctx.params = copy.data();
                ctx.input = &none;
                ctx.frame = &frame_ptr;
                capture_handler(msg_render, &ctx);
                const auto *f = static_cast<const uint32_t *>(frame_ptr);
                // A slot the device has not reached yet is still all zero.
                if (std::all_of(f, f + 32, [](uint32_t px) { return px == 0; }))
                    continue;
                // The first pixel tells which frame this is; the remaining pixels must then belong
                // to the same one. A slot mixed from two frames fails for the pixels of the other.
                uint32_t n = frame_number_of(f[0]);
                checked++;
                for (int y = 0; y < 4; y++)
                    for (int x = 0; x < 8; x++)
                        if ((f[y * 8 + x] & 0xFFFFFF) != expect_pixel(plat_capture_synthetic.format, x, y, n))
                            torn++;
            }
        });
    }
    // The threads refer to the counters and the fixture, so they must have ended before the
    // counters are read and the test returns.
    for (auto &t : channels)
        t.join();
    EXPECT_EQ(torn.load(), 0);
    // Guards against a test that passes because all the renders were black and skipped.
    EXPECT_GT(checked.load(), 0);
    EXPECT_EQ(capture_users(), 4);
}

class capture_vga_test : public capture_test {
protected:
    void SetUp() override
    {
        // The frame size goes before the base class's set-up and the stream format after it,
        // because that set-up puts the format back to 8 x 4.
        size.set(640, 480);
        capture_test::SetUp();
        plat_capture_synthetic.format = {320, 240, 32, 0, 0};
    }
    // Adds the pattern's fourth byte, since the display modes are compared over all 32 bits here.
    uint32_t img(int x, int y) { return expect_pixel(plat_capture_synthetic.format, x, y, 0) | (uint32_t)plat_capture_pattern_byte(x, y, 3, 0) << 24; }
    // Averages four bytes at once. The mask removes the bit that the shift brings in from the byte
    // above. Halving before adding loses the low bits, so two bytes of 255 average to 254.
    static uint32_t mean(uint32_t a, uint32_t b) { return ((a >> 1) & 0x7F7F7F7F) + ((b >> 1) & 0x7F7F7F7F); }
};

TEST_F(capture_vga_test, the_four_display_modes_of_a_320_stream)
{
    ASSERT_TRUE(load());
    EXPECT_EQ(capture_display_path(), 0);
    reset(capture_handler);
    deliver();
    std::vector<uint32_t> want(640 * 480);
    for (int display = 0; display < 4; display++) {
        SCOPED_TRACE(display);
        // The display is written straight into the block, so the modes are tested apart from their
        // keys.
        field(0) = display;
        for (int t = 0; t < 480; t++)
            for (int u = 0; u < 640; u++) {
                // Every stream pixel covers 2 x 2 output pixels; the plain display 0 simply
                // repeats it.
                int r = t / 2, x = u / 2;
                uint32_t &w = want[t * 640 + u];
                if (display == 0) {
                    w = img(x, r);
                } else if (display == 2) {
                    // Display 2 mixes two neighbours over four output columns: W X X W on even
                    // rows and X W W X on odd ones.
                    uint32_t W = img(u / 4 * 2, r), X = img(u / 4 * 2 + 1, r);
                    bool first = ((u % 4 == 0 || u % 4 == 3) == (t % 2 == 0));
                    w = first ? W : X;
                } else if (display == 3) {
                    // Display 3 spreads 2 x 2 stream pixels over a 4 x 4 block. The table places
                    // each of the four once in every row and every column of the block.
                    int k = u / 4 * 2, m = t / 4 * 2;
                    uint32_t W = img(k, m), X = img(k + 1, m), Y = img(k, m + 1), Z = img(k + 1, m + 1);
                    const uint32_t rows[4][4] = {{W, Y, X, Z}, {X, Z, W, Y}, {Y, W, Z, X}, {Z, X, Y, W}};
                    w = rows[t % 4][u % 4];
                }
            }
        // Display 1 interpolates and needs passes of its own: the odd rows are averages of the
        // even rows above and below, so those must be complete first.
        if (display == 1) {
            for (int r = 0; r < 240; r++)
                for (int u = 0; u < 640; u++) {
                    int x = u / 2;
                    // Odd columns are the mean of the two stream pixels beside them. The last
                    // stream pixel, 319, has no right neighbour, so columns 638 and 639 both
                    // repeat it.
                    want[2 * r * 640 + u] = u >= 638 ? img(319, r) : u % 2 ? mean(img(x, r), img(x + 1, r)) : img(x, r);
                }
            for (int t = 1; t <= 477; t += 2)
                for (int u = 0; u < 640; u++)
                    want[t * 640 + u] = mean(want[(t - 1) * 640 + u], want[(t + 1) * 640 + u]);
            // Row 479 has no row below it to average with and copies row 478.
            for (int u = 0; u < 640; u++)
                want[479 * 640 + u] = want[478 * 640 + u];
        }
        render();
        for (int i = 0; i < 640 * 480; i++)
            ASSERT_EQ(pixel(i % 640, i / 640), want[i]) << i % 640 << "," << i / 640;
    }
}

TEST_F(capture_vga_test, the_16_9_bars_apply_only_at_640_by_480)
{
    config_add_line("capture_16:9");
    ASSERT_TRUE(load());
    reset(capture_handler);
    deliver();
    render();
    // Two points near the top and bottom edges must be black, while the centre still shows the
    // picture.
    EXPECT_EQ(pixel(5, 10), 0u);
    EXPECT_EQ(pixel(600, 470), 0u);
    EXPECT_NE(pixel(320, 240) & 0xFFFFFF, 0u);
}

TEST_F(capture_test, flip_flips_and_the_widescreen_steps_leave_other_frame_sizes_alone)
{
    // Both widescreen settings are switched on, yet on an 8 x 4 frame the picture must come out
    // unchanged.
    config_add_line("capture_16:9");
    config_add_line("capture_wide_full");
    ASSERT_TRUE(load());
    reset(capture_handler);
    deliver();
    render();
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 8; x++)
            ASSERT_EQ(pixel(x, y) & 0xFFFFFF, expect_pixel(plat_capture_synthetic.format, x, y, 0));
    // V turns the picture upside down: output row y now shows image row 3 - y. Pressing it again
    // at the end switches this off.
    key('V');
    send(capture_handler, msg_input);
    render();
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 8; x++)
            ASSERT_EQ(pixel(x, y) & 0xFFFFFF, expect_pixel(plat_capture_synthetic.format, x, 3 - y, 0));
    key('V');
    send(capture_handler, msg_input);
}

// What a production or a benchmark adds to run capture with no camera: the
// row's switch and capture_nodialogs, with the platform layer's synthetic
// device enabled. Without the switch the row stays off.
TEST_F(capture_test, the_rows_switch_loads_capture_on_the_synthetic_device)
{
    config_clear();
    source_load_all();
    EXPECT_EQ(capture_device(), nullptr);
    // The sources and their channel blocks are given up before the second pass, so that it loads
    // under the new configuration from the start.
    source_unload_all();
    source_free_channel_blocks();
    config_add_line("source_capture");
    config_add_line("capture_nodialogs");
    source_load_all();
    EXPECT_NE(capture_device(), nullptr);
    EXPECT_NE(gfx_cache_find("<live-capture>"), nullptr);
    EXPECT_TRUE(logged("capture format RGB (32 bits)"));
    source_unload_all();
    source_free_channel_blocks();
    EXPECT_EQ(capture_device(), nullptr);
}

// The panel's preview: while the GUI is visible and the shown side holds
// this channel, the render samples its frame into the channel's 80 x 60
// preview and marks it rendered; other channels' previews stay black.
TEST_F(capture_test, the_render_fills_the_shown_channels_preview)
{
    // The pool was allocated for the fixture's small frame, so it is rebuilt at 160 x 120.
    // mix_frame pointed into the old pool and has to be taken from the new one before the next
    // render.
    frame_pool_release();
    size.set(160, 120);
    frame_pool_alloc();
    mix_frame = frame_pool[121];
    plat_capture_synthetic.format = {160, 120, 32, 0, 0};
    ASSERT_TRUE(load());
    reset(capture_handler);
    deliver(1);
    source_ctx build;
    capture_handler(msg_build_panels, &build);
    // Building the panels also sets up the preview pictures that the render draws into; the checks
    // below need them.
    ASSERT_EQ(build.panel_a, &capture_panels[0]);
    // The GUI state is global; it is saved here and put back at the end, so that later tests do
    // not draw into the freed previews.
    const uint8_t visible = engine_settings.gui_visible;
    engine_settings.gui_visible = 1;
    // Side 1 is shown and holds channel 2, so of the two renders below only the one for slot 2 may
    // fill a preview.
    gui_side = 1;
    gui_side_slot[1] = 2;
    send(capture_handler, msg_render, 2);
    send(capture_handler, msg_render, 1);
    const auto *pre = reinterpret_cast<const uint32_t *>(capture_previews.pic[2].pixels);
    ASSERT_NE(pre, nullptr);
    // The frame is twice the preview's size, so preview pixel x, y takes frame pixel 2x, 2y. The
    // last one, 79, 59, reads 158, 118.
    for (int y : {0, 17, 59})
        for (int x : {0, 33, 79})
            EXPECT_EQ(pre[y * 80 + x], pixel(2 * x, 2 * y)) << x << "," << y;
    EXPECT_EQ(capture_previews.rendered[2].load(), 1);
    EXPECT_EQ(capture_previews.rendered[1].load(), 0);
    EXPECT_EQ(reinterpret_cast<const uint32_t *>(capture_previews.pic[1].pixels)[0], 0u);
    // A side showing a slot outside 0..3 draws into no preview.
    capture_previews.rendered[2] = 0;
    gui_side_slot[1] = 9;
    send(capture_handler, msg_render, 2);
    EXPECT_EQ(capture_previews.rendered[2].load(), 0);
    engine_settings.gui_visible = visible;
    gui_side = 0;
    gui_side_slot[1] = 0;
    source_panel_release(capture_panels[0]);
    source_panel_free_previews(capture_previews);
}
