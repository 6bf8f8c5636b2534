// The gifmaker tool through its handler on a fixed output frame: the
// recordings it writes, read back with the engine's GIF reader (frame
// count, box, delays, loop count), the rectangle's upkeep and drag, the
// animation's start, cap and save names; the golden pictures of its panel
// and of the outlines it draws over the output.
#include "gui/pages/tool_gifmaker.h"

#include "core/config.h"
#include "core/engine_clock.h"
#include "core/frame_pool.h"
#include "core/input_event.h"
#include "core/source.h"
#include "gfxlib/gfx_gif.h"
#include "gfxlib/gfx_gif_write.h"
#include "gfxlib/gfx_tables.h"
#include "gui/pages/tool_panels.h"
#include "gui/pages/tools.h"
#include "mixer/mixer.h"
#include "sources/picture/source_panel.h"
#include "support/frame_size.h"
#include "support/golden.h"
#include "support/page_screen.h"
#include "support/test_fixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int32_t W = 48, H = 32;
const char *const stamp = "121226-174500";

std::string fixed_stamp()
{
    return stamp;
}

// What a written file holds, as the engine's reader sees it.
struct gif_summary {
    int32_t images = 0;
    int32_t width = 0, height = 0;          // the logical screen
    std::vector<int32_t> image_sizes;       // width * 10000 + height of each image
    std::vector<int32_t> delays;
    int32_t loops = -1;                     // -1: no looping block
};

// Joins two bytes with the low one first: 255 and 255 give 255 | 255 << 8 = 65535. There is no
// length check, so the caller picks an offset whose next byte also exists.
int32_t little_endian(const gfx_gif_subblock *s, int32_t at)
{
    return s->data[at] | s->data[at + 1] << 8;
}

// A file that can't be read gives the summary's defaults, 0 images and loops of -1, so a test
// fails on its counts instead of on a null pointer. Any block that is not an image is taken to be
// an extension, told apart by its label.
gif_summary read_back(const std::string &data_name)
{
    gif_summary g;
    gfx_gif_file *model = gfx_gif_read(data_name.c_str());
    if (!model)
        return g;
    g.width = model->screen->width;
    g.height = model->screen->height;
    for (int32_t b = 0; b < model->block_count; b++) {
        const gfx_gif_block *block = model->blocks[b];
        if (block->kind == gfx_gif_block_image) {
            g.images++;
            // Packs both sides into one number so that a whole list compares at once: 18 x 10
            // becomes 180010. The packing stays unambiguous while heights are below 10000.
            g.image_sizes.push_back(block->image->width * 10000 + block->image->height);
        } else if (block->ext->label == 249 && block->ext->count > 0) {
            // Label 249 is the GIF graphic control extension. Its data starts with a byte of
            // flags, so the delay, in hundredths of a second, begins at byte 1.
            g.delays.push_back(little_endian(block->ext->subblocks[0], 1));
        } else if (block->ext->label == 255 && block->ext->count > 1) {
            // Label 255 is an application extension. Its first subblock names the application; the
            // second holds an id byte and then the loop count, hence two subblocks at least and
            // offset 1.
            g.loops = little_endian(block->ext->subblocks[1], 1);
        }
    }
    gfx_gif_file_free(model);
    return g;
}

// The tool in the tool slot on a W x H output, its render target and the
// scratch frame of render slot 4 that captures go through; snapshots land
// in a fresh run folder under a fixed stamp.
class gifmaker_tool : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Gives neighbouring pixels different colours without a channel overflowing its byte: the
        // peaks are 47 * 5 = 235, 31 * 7 = 217 and 63 * 3 = 189. The pixel at x 5, y 3 is red 25,
        // green 21, blue (5 ^ 3) * 3 = 18.
        for (int32_t y = 0; y < H; y++)
            for (int32_t x = 0; x < W; x++)
                output[(size_t)(y * W + x)] = (uint32_t)(x * 5) << 16 | (uint32_t)(y * 7) << 8 | (uint32_t)((x ^ y) * 3);
        saved_out = out_frame;
        saved_slot = frame_pool[4];
        out_frame = output.data();
        frame_pool[4] = scratch.data();
        gfxlib_calls.datetime_stamp = fixed_stamp;
        // Must come before the reset below, which takes its settings from the configuration; a
        // line left over from another test would change the rectangle the tests start from.
        config_clear();
        engine_run_time = 0;
        gfx_gif_free();
        source_ctx ctx = send(msg_load);
        EXPECT_EQ(ctx.tool_flag, 1);
        send(msg_reset);
    }
    void TearDown() override
    {
        // The tool is freed first, while the output and slot 4 still point at this fixture's
        // buffers; only then do the globals go back to their saved values.
        send(msg_free);
        out_frame = saved_out;
        frame_pool[4] = saved_slot;
        gfxlib_calls.datetime_stamp = nullptr;
        // One test lowers the pixel limit. Putting it back here, not in that test, also covers a
        // test that stops early on a failed assertion.
        gfx_gif_limits = gfx_gif_default_limits;
        config_clear();
        engine_run_time = 0;
    }

    // Each message gets a fresh context, so nothing carries over between messages except what the
    // tool keeps itself. The context is returned by value for callers that read the tool flag, the
    // block or the panels from it.
    source_ctx send(uint8_t code, input_event *input = nullptr)
    {
        source_ctx ctx;
        // Has to match the frame_pool entry that SetUp replaces with the scratch buffer.
        ctx.slot = 4;
        ctx.frame = &shown_frame;
        ctx.input = input;
        gifmaker_handler(code, &ctx);
        return ctx;
    }
    // One turn of the tool slot: the tick, then the render.
    void turn()
    {
        // The tick comes first because it pulls the rectangle inside the frame; the render that
        // follows captures from that rectangle.
        send(msg_tick);
        send(msg_render);
    }
    void add_frame()
    {
        gifmaker_panel_buttons(1);
        turn();
    }
    void save()
    {
        gifmaker_panel_buttons(2);
        turn();
    }
    void mouse(int32_t x, int32_t y, bool down)
    {
        input_event ev{};
        ev.type = input_mouse_event;
        ev.x = x;
        ev.y = y;
        ev.button1 = down;
        send(msg_input, &ev);
    }
    static std::string snap_name(const char *suffix = "")
    {
        // With the suffix "-2" this gives dat\snap\mrph-121226-174500-2.gif, the form a name takes
        // when the plain one is already in use.
        return std::string("dat\\snap\\mrph-") + stamp + suffix + ".gif";
    }
    std::vector<std::filesystem::path> snapshots() const
    {
        std::vector<std::filesystem::path> found;
        // With an error code the iterator of a missing directory is simply at its end. A run that
        // saved nothing therefore gives an empty list, not an exception.
        std::error_code ec;
        for (const auto &entry : std::filesystem::directory_iterator(run.path() / "dat" / "snap", ec))
            found.push_back(entry.path());
        return found;
    }

    // A reference to the tool's own static block, so what a test writes here is what the handler
    // reads at its next message.
    gifmaker_params &gm = gifmaker_param_block;
    // As a member it is constructed before SetUp runs, so the load and the reset already see a W x
    // H frame.
    frame_size_guard size{W, H};
    run_dir_fixture run;
    log_capture logs;
    std::vector<uint32_t> output = std::vector<uint32_t>((size_t)(W * H));
    std::vector<uint32_t> scratch = std::vector<uint32_t>((size_t)(W * (W + 1)));
    std::vector<uint32_t> shown = std::vector<uint32_t>((size_t)(W * H));
    // Must stay declared after shown, since members are initialised in order of declaration and
    // this one takes that vector's data pointer. The context gets the address of this pointer, not
    // the pixels themselves.
    void *shown_frame = shown.data();
    void *saved_out = nullptr, *saved_slot = nullptr;
};

TEST_F(gifmaker_tool, every_message_is_answered_with_the_static_block)
{
    // The codes go out in numeric order and without an input event, so the handler has to answer
    // each one whatever state the message before it left behind.
    for (uint8_t code = 0; code < source_msg_count; code++) {
        source_ctx ctx = send(code);
        EXPECT_EQ(ctx.default_block, &gifmaker_param_block) << (int)code;
        EXPECT_EQ(ctx.default_size, 80) << (int)code;
    }
}

// A recording: the settings, then renders at run times with or without
// an add request, then a save; what the file holds.
struct recording_case {
    const char *name;
    // Runs on top of the values the reset left, so a case only names the settings it changes.
    std::function<void(gifmaker_params &)> settings;
    std::vector<std::pair<int32_t, bool>> renders;
    std::vector<int32_t> delays;    // one per frame
    int32_t loops;
};

void PrintTo(const recording_case &c, std::ostream *os)
{
    *os << c.name;
}

class gifmaker_recording : public gifmaker_tool, public ::testing::WithParamInterface<recording_case> {};

TEST_P(gifmaker_recording, the_file_read_back)
{
    const recording_case &c = GetParam();
    // Both corners belong to the box: 20 - 3 + 1 = 18 wide and 11 - 2 + 1 = 10 high, the sizes
    // checked below.
    gm.sx = 3, gm.sy = 2, gm.ex = 20, gm.ey = 11;
    c.settings(gm);
    for (const auto &[time, request] : c.renders) {
        engine_run_time = time;
        gm.add_request = request;
        turn();
    }
    EXPECT_EQ(gm.frames, (int32_t)c.delays.size());
    save();
    const gif_summary g = read_back(snap_name());
    EXPECT_EQ(g.images, (int32_t)c.delays.size());
    EXPECT_EQ(g.width, 18);
    EXPECT_EQ(g.height, 10);
    EXPECT_EQ(g.image_sizes, std::vector<int32_t>(c.delays.size(), 18 * 10000 + 10));
    EXPECT_EQ(g.delays, c.delays);
    EXPECT_EQ(g.loops, c.loops);
}

// Auto snap waits 1000 / rate milliseconds from the last snap: at 25 a second that is 40, so 39 is
// too early, 40 snaps, 79 is one short and 80 snaps. Requests ignore the clock, and two at time 0
// give two frames. With snap_delay on, the delay is 100 / rate, 100 / 30 = 3, and frame_delay is
// passed over. Endless writes 65535 whatever repeat_count says, and with repeat off there is no
// looping block.
const recording_case recording_cases[] = {
    {"frames_on_request", [](gifmaker_params &p) { p.snap_delay = 0, p.frame_delay = 7; },
     {{0, true}, {0, true}, {5, false}, {6, true}}, {7, 7, 7}, 65535},
    {"auto_snap_25_fps_every_40_ms", [](gifmaker_params &p) { p.auto_snap = 1, p.snap_fps = 25; },
     {{39, false}, {40, false}, {79, false}, {80, false}, {119, false}}, {4, 4}, 65535},
    {"auto_snap_30_fps_every_33_ms", [](gifmaker_params &p) { p.auto_snap = 1, p.snap_fps = 30; },
     {{32, false}, {33, false}, {65, false}, {66, false}}, {3, 3}, 65535},
    {"snap_delay_3_at_30_fps", [](gifmaker_params &p) { p.snap_fps = 30, p.frame_delay = 50; },
     {{0, true}, {500, true}}, {3, 3}, 65535},
    {"endless", [](gifmaker_params &p) { p.repeat_count = 5; }, {{0, true}}, {4}, 65535},
    {"repeat_5", [](gifmaker_params &p) { p.endless = 0, p.repeat_count = 5; }, {{0, true}}, {4}, 5},
    {"no_repeat", [](gifmaker_params &p) { p.repeat = 0, p.repeat_count = 5; }, {{0, true}}, {4}, -1},
};
// The case names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(table, gifmaker_recording, ::testing::ValuesIn(recording_cases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(gifmaker_tool, the_capture_box_is_fixed_by_the_first_frame)
{
    gm.sx = 3, gm.sy = 2, gm.ex = 20, gm.ey = 11;
    add_frame();
    // Widens the rectangle to the whole 48 x 32 frame between two frames of one animation; the
    // second capture must still be 18 x 10, or the images in the file would differ in size.
    gm.sx = 0, gm.sy = 0, gm.ex = W - 1, gm.ey = H - 1;
    add_frame();
    EXPECT_EQ(gm.width, 18);
    EXPECT_EQ(gm.height, 10);
    save();
    const gif_summary g = read_back(snap_name());
    EXPECT_EQ(g.images, 2);
    EXPECT_EQ(g.image_sizes, std::vector<int32_t>(2, 18 * 10000 + 10));
}

// The rectangle after one tick.
struct upkeep_case {
    const char *name;
    int32_t width, height;              // the frame
    uint8_t fix_dim;
    int32_t sx, sy, ex, ey, fix_width, fix_height;
    int32_t want_sx, want_sy, want_ex, want_ey, want_fix_width, want_fix_height;
};

TEST_F(gifmaker_tool, the_rectangle_stays_inside_the_frame_at_every_tick)
{
    // With fix_dim on, the size is first held between 1 and the frame, and a box that would then
    // pass the edge goes back to 0: 1700 + 512 is beyond 1920, so sx becomes 0, not 1408. With
    // fix_dim off, each corner is clamped by itself and the size follows from them, the wrong way
    // round too: |10 - 50| + 1 = 41.
    const upkeep_case cases[] = {
        {"fix dim 512 from sx 1700 on 1920", 1920, 1080, 1, 1700, 0, 0, 0, 512, 512, 0, 0, 511, 511, 512, 512},
        {"fixed size fits", 1920, 1080, 1, 100, 50, 0, 0, 512, 512, 100, 50, 611, 561, 512, 512},
        {"fixed height 512 on 480 rows", 640, 480, 1, 64, -16, 0, 0, 512, 512, 64, 0, 575, 479, 512, 480},
        {"fixed width 0 is one pixel", 64, 48, 1, 10, 5, 0, 0, 0, 3, 10, 5, 10, 7, 1, 3},
        {"negative fixed size", 64, 48, 1, 10, 5, 0, 0, -40, -1, 10, 5, 10, 5, 1, 1},
        {"corners dragged past the frame", 640, 480, 0, -10, 500, 700, -3, 0, 0, 0, 479, 639, 0, 640, 480},
        {"reversed box keeps a positive fixed size", 64, 48, 0, 50, 40, 10, 5, 0, 0, 50, 40, 10, 5, 41, 36},
    };
    for (const upkeep_case &c : cases) {
        // The buffers hold only W x H pixels, so nothing but ticks is sent while the frame is set
        // larger than that; a render would need larger buffers.
        size.set(c.width, c.height);
        gm.fix_dim = c.fix_dim;
        gm.sx = c.sx, gm.sy = c.sy, gm.ex = c.ex, gm.ey = c.ey;
        gm.fix_width = c.fix_width, gm.fix_height = c.fix_height;
        send(msg_tick);
        EXPECT_EQ((std::vector<int32_t>{gm.sx, gm.sy, gm.ex, gm.ey, gm.fix_width, gm.fix_height}),
                  (std::vector<int32_t>{c.want_sx, c.want_sy, c.want_ex, c.want_ey, c.want_fix_width,
                                        c.want_fix_height}))
            << c.name;
    }
}

TEST_F(gifmaker_tool, a_drag_from_lower_right_to_upper_left_captures_both_corners)
{
    // The press anchors the start corner, and the moves with the button held only shift the end
    // corner. The corners keep this reversed order after the release; sorting them is left to the
    // capture.
    mouse(40, 28, true);
    mouse(30, 20, true);
    mouse(5, 3, true);
    EXPECT_EQ(gm.dragging, 1);
    mouse(5, 3, false);
    EXPECT_EQ(gm.dragging, 0);
    EXPECT_EQ((std::vector<int32_t>{gm.sx, gm.sy, gm.ex, gm.ey}), (std::vector<int32_t>{40, 28, 5, 3}));
    add_frame();
    // The capture takes the smaller coordinate of each pair as its origin and counts both ends: 40
    // - 5 + 1 = 36 and 28 - 3 + 1 = 26.
    EXPECT_EQ((std::vector<int32_t>{gm.left, gm.top, gm.width, gm.height}), (std::vector<int32_t>{5, 3, 36, 26}));
    EXPECT_EQ(gm.fix_width, 36) << "the fixed size follows the dragged box";
    // The capture holds the output's pixels of the box, top-left first.
    save();
    gfx_gif_file *model = gfx_gif_read(snap_name().c_str());
    ASSERT_NE(model, nullptr);
    int32_t count = 0;
    picture **frames = gfx_gif_to_frames(&count, model);
    ASSERT_EQ(count, 1);
    const auto *pixels = reinterpret_cast<const uint32_t *>(frames[0]->pixels);
    // Pixel 0 of the frame must be the output's pixel at x 5, y 3. A GIF image has at most 256
    // colours, so each channel may be off by up to 24. The opposite corner, with red 200 against
    // 25, is far outside that.
    const uint32_t want = output[3 * W + 5], got = pixels[0];
    for (int shift : {0, 8, 16})
        EXPECT_NEAR((int)(got >> shift & 255), (int)(want >> shift & 255), 24) << shift;
    gfx_gif_frames_free(frames, count);
    gfx_gif_file_free(model);
}

TEST_F(gifmaker_tool, the_fixed_size_from_the_configuration_on_640_by_480)
{
    size.set(640, 480);
    config_add_line("gifmaker_fixdim");
    send(msg_reset);
    EXPECT_EQ(gm.fix_dim, 1);
    EXPECT_EQ((std::vector<int32_t>{gm.fix_width, gm.fix_height}), (std::vector<int32_t>{512, 480}));
    // The reset centres the fixed box: (640 - 512) / 2 = 64 across, and 0 down because the height
    // was cut to the frame's 480 rows.
    EXPECT_EQ((std::vector<int32_t>{gm.sx, gm.sy}), (std::vector<int32_t>{64, 0}));
    send(msg_tick);
    EXPECT_EQ((std::vector<int32_t>{gm.sx, gm.sy, gm.ex, gm.ey}), (std::vector<int32_t>{64, 0, 575, 479}));

    // The gifmaker_fixdim line is still in the configuration, so these two add to it. A width of
    // -5 is raised to 1 and a height of 99999 cut to 480, which puts sx at (640 - 1) / 2 = 319.
    config_add_line("gifmaker_wid=-5");
    config_add_line("gifmaker_hei=99999");
    send(msg_reset);
    EXPECT_EQ((std::vector<int32_t>{gm.fix_width, gm.fix_height, gm.sx, gm.sy}),
              (std::vector<int32_t>{1, 480, 319, 0}));

    config_clear();
    send(msg_reset);
    EXPECT_EQ(gm.fix_dim, 0);
    EXPECT_EQ((std::vector<int32_t>{gm.sx, gm.sy, gm.ex, gm.ey}), (std::vector<int32_t>{0, 0, 639, 479}));
    send(msg_tick);
    EXPECT_EQ((std::vector<int32_t>{gm.fix_width, gm.fix_height}), (std::vector<int32_t>{640, 480}));
}

TEST_F(gifmaker_tool, create_and_erase_both_start_a_new_animation)
{
    for (int32_t button : {0, 3}) {
        add_frame();
        add_frame();
        ASSERT_EQ(gm.frames, 2);
        gifmaker_panel_buttons(button);
        // Raised together with the clear, so that one render finds both requests; the clear has to
        // win, and neither round may leave a file behind.
        gm.save_request = 1;
        turn();
        EXPECT_EQ(gm.frames, 0) << button;
        EXPECT_EQ(gfx_gif_recording, nullptr) << button;
        EXPECT_EQ((std::vector<uint8_t>{gm.add_request, gm.save_request, gm.clear_request}),
                  (std::vector<uint8_t>{0, 0, 0}))
            << "the clear drops the requests with it";
    }
    EXPECT_TRUE(snapshots().empty());
    // The new animation takes its box from its own first frame, 10 x 10 here, and not from the one
    // that was cleared.
    gm.sx = 0, gm.sy = 0, gm.ex = 9, gm.ey = 9;
    add_frame();
    save();
    const gif_summary g = read_back(snap_name());
    EXPECT_EQ(g.images, 1);
    EXPECT_EQ(g.width, 10);
}

TEST_F(gifmaker_tool, an_auto_snap_frame_after_a_clear_in_the_same_render_starts_the_new_animation)
{
    add_frame();
    gm.auto_snap = 1;
    // The frame already recorded and the clear meet the snap that is due at 1000 ms. A count of 1
    // shows the clear ran first: the other order would leave 0, and no clear at all would leave 2.
    gifmaker_panel_buttons(3);
    engine_run_time = 1000;
    turn();
    EXPECT_EQ(gm.frames, 1);
    EXPECT_EQ(gm.last_snap, 1000);
}

TEST_F(gifmaker_tool, a_snap_rate_of_0_adds_one_frame_a_second)
{
    gm.auto_snap = 1;
    gm.snap_fps = 0;
    engine_run_time = 999;
    // Sent without a tick, because the tick would raise the rate to 1 first. The render has to
    // cope with a rate of 0 by itself, where 1000 / rate has no value.
    send(msg_render);
    EXPECT_EQ(gm.frames, 0);
    engine_run_time = 1000;
    send(msg_render);
    EXPECT_EQ(gm.frames, 1);
    send(msg_tick);
    EXPECT_EQ(gm.snap_fps, 1);
}

// The count is the panel's to edit, which spares the test 999 captures.
TEST_F(gifmaker_tool, the_animation_stops_at_999_frames_with_one_log_line)
{
    gm.sx = 0, gm.sy = 0, gm.ex = 1, gm.ey = 1;
    add_frame();
    // From 997 the four adds go to 998 and 999 and are then refused twice. The one log line must
    // cover both refusals, and the file holds the first real frame plus two, so 3 images.
    gm.frames = gifmaker_frame_cap - 2;
    for (int32_t i = 0; i < 4; i++)
        add_frame();
    EXPECT_EQ(gm.frames, gifmaker_frame_cap);
    int32_t full = 0;
    for (const std::string &line : logs.lines())
        full += line == "gifmaker: animation full at 999 frames, no more frames added";
    EXPECT_EQ(full, 1);
    save();
    EXPECT_EQ(read_back(snap_name()).images, 3);
}

TEST_F(gifmaker_tool, the_animation_stops_before_the_readers_byte_limit)
{
    gm.sx = 3, gm.sy = 2, gm.ex = 20, gm.ey = 11;
    // Room for three 18 x 10 frames, 540 pixels in all. The loop offers six, and the fourth, which
    // would make 720, has to be turned away before it is written.
    gfx_gif_limits.model_pixels = 3 * 18 * 10;
    gm.auto_snap = 1;
    for (int32_t t = 1000; t <= 6000; t += 1000) {
        engine_run_time = t;
        turn();
    }
    EXPECT_EQ(gm.frames, 3);
    EXPECT_TRUE(logs.contains("gifmaker: animation full at 3 frames, no more frames added"));
    save();
    EXPECT_EQ(read_back(snap_name()).images, 3) << "what was written reads back whole";
    // A new animation may grow again, and says so again when full.
    gifmaker_panel_buttons(0);
    engine_run_time = 7000;
    turn();
    EXPECT_EQ(gm.frames, 1);
}

TEST_F(gifmaker_tool, a_second_save_in_the_same_second_takes_a_free_name)
{
    add_frame();
    save();
    // A save leaves the animation in place, so the next frame is added to it; that is why the
    // three files hold 1, 2 and 3 images.
    add_frame();
    save();
    add_frame();
    save();
    EXPECT_EQ(snapshots().size(), 3u);
    EXPECT_EQ(read_back(snap_name()).images, 1) << "the first file is kept as it was";
    EXPECT_EQ(read_back(snap_name("-2")).images, 2);
    EXPECT_EQ(read_back(snap_name("-3")).images, 3);
}

TEST_F(gifmaker_tool, a_save_without_frames_writes_nothing)
{
    save();
    EXPECT_TRUE(snapshots().empty());
    EXPECT_TRUE(logs.contains("gifmaker: no frames to save"));
    // A count typed into the panel with no animation behind it starts one.
    gm.frames = 12;
    add_frame();
    // The count restarts at 1 instead of going on to 13, because it is the missing recording that
    // decides and not the number typed in.
    EXPECT_EQ(gm.frames, 1);
}

TEST_F(gifmaker_tool, the_panels_carry_the_title_and_the_frames_ranges)
{
    source_ctx ctx = send(msg_build_panels);
    auto *a = static_cast<gui_panel *>(ctx.panel_a);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(ctx.panel_b, nullptr);
    EXPECT_EQ(a->name, "GIFMAKER");
    int32_t items = 0;
    std::vector<int32_t> maxima;
    // Counts all the items but takes the maximum only from the number fields. Corners may reach
    // the last pixel, 47 and 31, while the sizes may equal the whole frame, 48 and 32.
    for (const gui_item *it = a->first; it; it = it->next, items++)
        if (it->kind == widget_number_fmt)
            maxima.push_back(static_cast<const gui_rec_number_fmt *>(it->record)->maximum);
    EXPECT_EQ(items, 17);
    EXPECT_EQ(maxima, (std::vector<int32_t>{W - 1, H - 1, W - 1, H - 1, W, H}));
}

// The outlines over the output: the black one outside the rectangle, the
// orange one on it and the corner marks, the rectangle either way round.
TEST_F(gifmaker_tool, golden_outlines)
{
    gm.sx = 6, gm.sy = 5, gm.ex = 30, gm.ey = 20;
    turn();
    EXPECT_EQ(golden_compare("gui", "gifmaker_outline.ppm", shown.data(), W, H), "");
    // Here the start is the lower right corner and the end the upper left one, with a pixel to
    // spare on each side for the outer outline.
    gm.sx = 44, gm.sy = 28, gm.ex = 20, gm.ey = 9;
    turn();
    EXPECT_EQ(golden_compare("gui", "gifmaker_outline_reversed.ppm", shown.data(), W, H), "");
}

// The panel as it stands after a reset on a 640 x 480 output.
TEST_F(gifmaker_tool, golden_panel)
{
    size.set(640, 480);
    send(msg_reset);
    // Lets the tool settle the rectangle and the fixed size before the panel is built and drawn.
    send(msg_tick);
    page_screen screen;
    ASSERT_TRUE(screen.setup_ok);
    auto *panel = static_cast<gui_panel *>(send(msg_build_panels).panel_a);
    ASSERT_NE(panel, nullptr);
    screen.link(*panel, 1, 1, 40, 14);
    gui_panel_show(panel);
    page_screen::update();
    EXPECT_EQ(screen.golden("gui", "tool_gifmaker.ppm", 8, 8, 40 * 8, 14 * 8), "");
    // TearDown sends this message again, so the handler has to accept a second free.
    send(msg_free);     // while the screen still stands
}

}  // namespace
