// Aviplay's channel: the tick's position rules with a test clock, the
// parameter lines, and the paint's paths pixel for pixel.
#include "aviplay_fixture.h"
#include "support/rows_part.h"

#include <thread>

namespace {

// Ticks are given as absolute clock times, and a clip at its normal rate advances one frame per 40
// ms, which is why the tests write times as frames * 40. The clips share three files but differ in
// list options, so each test picks its end-of-clip rule by the clip's name.
class aviplay_play : public aviplay_test {
protected:
    void SetUp() override
    {
        aviplay_test::SetUp();
        // With the clock at 0 when a channel takes its clip, the tick time equals the time played.
        engine_time = 0;
        make_clip("hundred.avi", 8, 6, 100);
        make_clip("short.avi", 8, 6, 10);
        make_clip("pong.avi", 8, 6, 100);
        write_list("0 q hundred.avi name=loop\n"
                   "0 w pong.avi name=pong pingpong\n"
                   "0 e short.avi name=member group=g\n"
                   "0 r short.avi name=last noloop\n"
                   "0 t hundred.avi name=clock timeline\n"
                   "0 y short.avi name=lost next=nowhere\n");
        load();
    }
};

TEST_F(aviplay_play, speed_by_fps_scale)
{
    // The rate works out as 25 * (1 + scale / 128) frames a second, cut to a whole frame: scale 64
    // gives 37.5, so frame 37, and -128 stands still. The INT32_MIN row ends the loop and is not
    // played.
    const struct {
        int32_t scale;
        int32_t frame_after_second;
    } rows[] = {{0, 25}, {128, 50}, {-128, 0}, {64, 37}, {INT32_MIN, 0}};
    for (int i = 0; rows[i].scale != INT32_MIN; i++) {
        engine_time = 0;
        channel("loop");
        line(aviplay_handler, ("fps_scale," + std::to_string(rows[i].scale)).c_str());
        // The new scale is taken on the second tick, re-anchored there.
        tick(0);
        tick(0);
        tick(1000);
        EXPECT_EQ(params().frame, rows[i].frame_after_second) << rows[i].scale;
    }
}

TEST_F(aviplay_play, loop_past_the_end_continues)
{
    channel("loop");
    // 104 frames of time on a 100-frame clip leave 104 - 100 = 4. The anchor moves along:
    // base_time becomes the time of this tick and base_frame the start of the range.
    tick(104 * 40);
    EXPECT_EQ(params().frame, 4);
    EXPECT_EQ(params().base_frame, 0);
    EXPECT_EQ(params().base_time, 104 * 40);
}

TEST_F(aviplay_play, pingpong_turns_at_both_ends)
{
    channel("pong");
    // A hundred frames from 0 run past the last index, 99, so the tick holds 99 and turns the
    // direction. A hundred more going back pass 0, and the clip comes out on frame 1 playing
    // forward.
    tick(100 * 40);
    EXPECT_EQ(params().frame, 99);
    EXPECT_EQ(params().backward, 1);
    tick(100 * 40 + 100 * 40);
    EXPECT_EQ(params().frame, 1);
    EXPECT_EQ(params().backward, 0);
}

TEST_F(aviplay_play, no_loop_with_group_play_picks_a_member)
{
    // "member" is the one clip in group g, so the pick has a single possible result. 20 frames of
    // time run well past the 10-frame clip, and the use count of the clip left behind must drop to
    // 0.
    channel("last");
    strcpy(params().group_name, "g");
    params().group_countdown = 5000;
    tick(20 * 40);
    EXPECT_EQ(params().clip, clip_named("member"));
    EXPECT_EQ(aviplay_clips[clip_named("last")].use_count, 0);
    // Without group play the channel just stops.
    channel("last");
    // The clock is not back at 0 here, so the 20 frames are counted from its present value.
    tick(engine_time + 20 * 40);
    EXPECT_EQ(params().clip, -1);
}

TEST_F(aviplay_play, timeline_clip_follows_the_clock)
{
    channel("clock");
    // For a timeline clip the scale acts as an offset in frames, not as a speed: 1000 ms is frame
    // 25, plus 3 gives 28. At 100 s the position is held at 98 instead of wrapping as a looping
    // clip does.
    line(aviplay_handler, "fps_scale,3");
    tick(1000);
    EXPECT_EQ(params().frame, 28);
    tick(100000);
    EXPECT_EQ(params().frame, 98);
}

TEST_F(aviplay_play, missing_next_is_logged)
{
    channel("lost");
    // Twelve frames of time pass the end of the 10-frame clip, which makes the tick look up the
    // next name. When that fails the channel keeps its clip.
    tick(12 * 40);
    EXPECT_TRUE(log.contains("AVIPLAY: next file nowhere not found"));
    EXPECT_EQ(params().clip, clip_named("lost"));
}

TEST_F(aviplay_play, lines_round_trip)
{
    // No other clip in the list uses pong.avi, so the saved file line, which holds a path and no
    // clip name, leads back to the same index.
    channel("pong");
    line(aviplay_handler, "frame,7");
    line(aviplay_handler, "frame_end,50");
    line(aviplay_handler, "dir_backward");
    line(aviplay_handler, "xfd,on");
    line(aviplay_handler, "xfd_time,9000");
    line(aviplay_handler, "rand_frame");
    line(aviplay_handler, "fps_scale,-300");
    line(aviplay_handler, "bank,3");
    tick(0);
    // Values out of range are pulled to the nearest limit: 9000 becomes 5000 and -300 becomes
    // -128. The saved lines carry the limited values.
    EXPECT_EQ(params().xfd_time, 5000);
    EXPECT_EQ(params().fps_scale, -128);
    const std::vector<std::string> saved = save(aviplay_handler);
    const std::vector<std::string> expected = {
        "file,dat\\aviplay\\pong.avi", "frame,7", "frame_start,0", "frame_end,50", "dir_backward", "loop",
        "pingpong", "xfd,1", "xfd_time,5000", "rand_frame", "fps_scale,-128", "bank,3"};
    EXPECT_EQ(saved, expected);
    aviplay_params before = params();
    send(aviplay_handler, msg_deactivate);
    reset(aviplay_handler);
    // The file line comes first in the saved order. Range lines are held inside the channel's
    // clip, so the clip has to be known before they are replayed.
    for (const std::string &l : saved)
        line(aviplay_handler, l.c_str());
    line(aviplay_handler, "deinterlace");
    EXPECT_EQ(params().clip, before.clip);
    EXPECT_EQ(params().base_frame, 7);
    EXPECT_EQ(params().frame_end, 50);
    EXPECT_EQ(params().backward, 1);
    EXPECT_EQ(params().xfd_time, 5000);
    EXPECT_EQ(params().fps_scale, -128);
    EXPECT_EQ(params().bank, 3);
    EXPECT_EQ(aviplay_clips[params().clip].deinterlace, 0);
}

TEST_F(aviplay_play, load_line_appends_and_ranges_are_held)
{
    const int32_t before = aviplay_clip_count;
    channel("loop");
    // The new clip goes at the end of the table, so its index equals the old count and the indexes
    // already held by channels stay valid.
    line(aviplay_handler, "load,_ _ short.avi name=added");
    EXPECT_EQ(aviplay_clip_count, before + 1);
    EXPECT_EQ(clip_named("added"), before);
    // Range lines stay inside the clip; an empty range shows its start.
    line(aviplay_handler, "frame_start,-20");
    line(aviplay_handler, "frame_end,500");
    EXPECT_EQ(params().frame_start, 0);
    EXPECT_EQ(params().frame_end, 99);
    line(aviplay_handler, "frame_start,30");
    line(aviplay_handler, "frame_end,30");
    tick(5000);
    EXPECT_EQ(params().frame, 30);
    std::vector<uint32_t> out((size_t)x_res * y_res, 0);
    render(out);
    EXPECT_EQ(aviplay_clips[params().clip].shown_frame, 30);
}

// ---- paint ----

class aviplay_paint_test : public aviplay_test {
protected:
    // Loads a one-clip list of a w x h clip with options, at frame size W x H,
    // and plays it from frame 0 in the channel.
    void play(int W, int H, int w, int h, const std::string &options = "", int frames = 4)
    {
        drop();
        resize(W, H);
        make_clip("c.avi", w, h, frames);
        write_list("0 q c.avi " + options + "\n");
        load();
        channel("c");
        ASSERT_EQ(params().clip, 0);
        // The fill colour differs from black, so a pixel the paint leaves unwritten fails the
        // tests that expect black bars.
        out.assign((size_t)W * H, 0x00ABCDEFu);
        render(out);
    }
    uint32_t at(int x, int y) const { return out[(size_t)y * x_res + x] & 0xFFFFFF; }
    // The 12 x 9 clip stretched over a w x h frame, row by row from the
    // bottom of the clip.
    void expect_stretched(int w, int h) const
    {
        // Steps are 16.16 fixed point. For a 32 x 24 frame dx is 786432 / 32 = 24576, or 0.375
        // clip pixels, so x = 31 reads column 11. The row step is negative because clip rows lie
        // bottom-up: y = 0 gives memory row 8, which is image row 0, and y = 23 gives image row 8.
        const int32_t dx = (12 << 16) / w, dy = -(((9 << 16) - 65536) / h);
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) {
                const int row = 8 - (((9 << 16) + y * dy - 65536) >> 16);
                ASSERT_EQ(at(x, y), px((x * dx) >> 16, row, 0)) << x << "," << y;
            }
    }
    std::vector<uint32_t> out;
};

TEST_F(aviplay_paint_test, stretch_map)
{
    play(32, 24, 12, 9, "zoom_all");
    expect_stretched(32, 24);
}

// A frame large enough that the stretch map's rows split into bands, each
// copying a row from the one above it inside the band only: the same
// picture on one thread, over the team and on a render part.
TEST_F(aviplay_paint_test, stretch_map_bands_on_any_threads_give_one_picture)
{
    play(320, 240, 12, 9, "zoom_all");
    expect_stretched(320, 240);
    // A fatal assertion inside expect_stretched returns from that helper alone, so the test has to
    // stop itself before using a wrong picture as the reference.
    if (HasFatalFailure())
        return;
    const std::vector<uint32_t> team = out;
    for (int threads : {1, 3}) {
        std::vector<uint32_t> again((size_t)x_res * y_res, 0x00ABCDEFu);
        rows_in_part(threads, [&] { render(again); });
        EXPECT_EQ(again, team) << "part of " << threads;
    }
}

TEST_F(aviplay_paint_test, nostretch_centred_on_black)
{
    play(16, 12, 8, 6, "nostretch");
    for (int y = 0; y < 12; y++)
        for (int x = 0; x < 16; x++) {
            // The margins are half the spare size: (16 - 8) / 2 = 4 columns and (12 - 6) / 2 = 3
            // rows.
            const bool in = x >= 4 && x < 12 && y >= 3 && y < 9;
            ASSERT_EQ(at(x, y), in ? px(x - 4, y - 3, 0) : 0u) << x << "," << y;
        }
}

TEST_F(aviplay_paint_test, enlargement_of_320_by_240)
{
    play(640, 480, 320, 240);
    // Each byte is halved before the sum, so no carry reaches the next colour. The low bits are
    // lost: two bytes of 255 average to 254.
    auto avg = [](uint32_t a, uint32_t b) { return ((a >> 1) & 0x7F7F7F) + ((b >> 1) & 0x7F7F7F); };
    for (int y : {0, 2, 100, 478}) {
        EXPECT_EQ(at(10, y), px(5, y / 2, 0));
        EXPECT_EQ(at(11, y), avg(px(5, y / 2, 0), px(6, y / 2, 0)));
        // The last column and the last row have no neighbour to average with, so they repeat the
        // pixel before them.
        EXPECT_EQ(at(639, y), px(319, y / 2, 0));
    }
    EXPECT_EQ(at(10, 1), avg(at(10, 0), at(10, 2)));
    EXPECT_EQ(at(7, 479), at(7, 478));
}

TEST_F(aviplay_paint_test, half_width_with_bands)
{
    play(16, 12, 8, 4);
    for (int y = 0; y < 12; y++)
        for (int x = 0; x < 16; x++) {
            // Doubling 8 x 4 gives 16 x 8, which leaves (12 - 8) / 2 = 2 black rows above and
            // below.
            const bool in = y >= 2 && y < 10;
            ASSERT_EQ(at(x, y), in ? px(x / 2, (y - 2) / 2, 0) : 0u) << x << "," << y;
        }
}

TEST_F(aviplay_paint_test, full_width_with_bars)
{
    play(16, 12, 16, 6);
    for (int y = 0; y < 12; y++)
        for (int x = 0; x < 16; x++) {
            const bool in = y >= 3 && y < 9;
            ASSERT_EQ(at(x, y), in ? px(x, y - 3, 0) : 0u) << x << "," << y;
        }
}

// The frame vector is exactly the frame: ASan catches any row written
// past it.
TEST_F(aviplay_paint_test, copies_stay_inside_the_frame)
{
    // Doubled, the clip would need 480 rows where the frame has 360. The copy starts at clip row 0
    // and is cut at the bottom, so frame row 358 shows clip row 179.
    play(640, 360, 320, 240);
    EXPECT_EQ(at(10, 358), px(5, 179, 0));
    // A clip taller than the frame whose map could not be made takes the
    // full-width copy, cut at both ends.
    play(16, 12, 16, 20);
    aviplay_free_clip_frames(aviplay_clips[0]);
    render(out);
    // Of 20 clip rows 12 fit, so (20 - 12) / 2 = 4 are dropped at each end and rows 4 to 15
    // remain.
    EXPECT_EQ(at(3, 0), px(3, 4, 0));
    EXPECT_EQ(at(3, 11), px(3, 15, 0));
}

TEST_F(aviplay_paint_test, a_channel_without_clip_renders_black)
{
    resize(8, 4);
    reset(aviplay_handler);
    out.assign(32, 0x00ABCDEFu);
    render(out);
    EXPECT_EQ(out, std::vector<uint32_t>(32, 0));
}

TEST_F(aviplay_paint_test, deinterlace_alternates_fields)
{
    play(16, 12, 16, 12, "deinterlace odd_field", 4);
    auto avg = [](uint32_t a, uint32_t b) { return ((a >> 1) & 0x7F7F7F) + ((b >> 1) & 0x7F7F7F); };
    // Memory rows bottom-up: image row y is memory row 11 - y. Field frame
    // 0 (parity 0 = frame & 1) keeps memory rows 1, 3, ...; frame 1 keeps
    // rows 0, 2, ...
    const auto mem = [](int r) { return 11 - r; };
    EXPECT_EQ(at(5, mem(1)), px(5, mem(1), 0));
    EXPECT_EQ(at(5, mem(2)), avg(px(5, mem(1), 0), px(5, mem(3), 0)));
    // Field frames 0 and 1 both come from clip frame 0, so the expected pixels keep index 0 and
    // just the kept rows change places.
    params().frame = params().base_frame = 1;
    render(out);
    EXPECT_EQ(at(5, mem(2)), px(5, mem(2), 0));
    EXPECT_EQ(at(5, mem(1)), avg(px(5, mem(0), 0), px(5, mem(2), 0)));
}

TEST_F(aviplay_paint_test, rand_frame_jitters_back)
{
    play(16, 12, 16, 12, "", 100);
    line(aviplay_handler, "rand_frame");
    // The shown frame lies 16 to 47 frames behind the position. Starting from 90 keeps the result
    // at 43 or above, clear of the clip's start.
    params().frame = 90;
    for (int i = 0; i < 40; i++) {
        render(out);
        const int32_t shown = aviplay_clips[0].shown_frame;
        EXPECT_GE(shown, 90 - 47);
        EXPECT_LE(shown, 90 - 16);
    }
}

TEST_F(aviplay_paint_test, cross_fade_over_xfd_time)
{
    play(16, 12, 16, 12, "", 4);
    std::vector<uint32_t> old((size_t)16 * 12, 0x00FFFFFFu);
    const struct {
        int32_t at;
        int32_t a;
    } rows[] = {{0, 255}, {500, 128}, {1000, -1}, {0, -2}};
    for (int i = 0; rows[i].a != -2; i++) {
        // The fade reads the old picture from the slot's work buffer, so each row puts the white
        // frame back before rendering.
        frame_copy(slot_work_a[0], old.data());
        params().xfd = 1;
        params().xfd_time = 1000;
        params().xfd_start = 10000;
        engine_time = 10000 + rows[i].at;
        render(out);
        const uint8_t n = (uint8_t)px(3, 3, 0);
        // For a new byte of 55 halfway through, 55 + (200 * 128 >> 8) = 155. At or past xfd_time
        // the new picture stands alone and xfd_start becomes -1.
        const uint8_t expect = rows[i].a < 0 ? n : (uint8_t)(n + (uint16_t)((uint16_t)(255 - n) * rows[i].a >> 8));
        EXPECT_EQ((uint8_t)at(3, 3), expect) << rows[i].at;
        EXPECT_EQ(params().xfd_start, rows[i].a < 0 ? -1 : 10000);
    }
    // The blend rule on every byte pair, a darker old frame included: the
    // difference and product kept to 16 bits, the sum to 8.
    for (int n : {0, 1, 77, 128, 254, 255})
        for (int o : {0, 3, 128, 200, 255})
            for (int a : {0, 1, 128, 254, 255}) {
                uint32_t f = (uint32_t)n * 0x01010101u, old_px = (uint32_t)o * 0x01010101u;
                aviplay_xfd_blend(&f, &old_px, 1, a);
                // A darker old byte relies on the wrap. With n = 254, o = 3 and a = 128 the
                // difference is 65285, the product keeps 33408, its high byte is 130, and 254 +
                // 130 wraps to 128, about the middle.
                const uint8_t want = (uint8_t)(n + ((uint16_t)((uint16_t)(o - n) * a) >> 8));
                ASSERT_EQ(f, want * 0x01010101u) << n << " " << o << " " << a;
                if (a == 0) {
                    ASSERT_EQ(want, n);
                }
                // Dividing by 256 while the weight stops at 255 means the old byte may be missed
                // by one.
                if (a == 255) {
                    ASSERT_LE(std::abs((int)want - o), 1) << n << " " << o;
                }
            }
    // A clock that went back ends the fade.
    params().xfd_start = 10000;
    engine_time = 5000;
    render(out);
    EXPECT_EQ(params().xfd_start, -1);
}

TEST_F(aviplay_paint_test, two_channels_on_one_deinterlaced_clip)
{
    play(16, 12, 16, 12, "deinterlace", 8);
    aviplay_params a = params();
    std::array<uint8_t, 16520> second = block;
    source_ctx copy;
    copy.params = second.data();
    // The second block starts as a plain byte copy, so the handler gets msg_copy before its first
    // render, and msg_deactivate gives it up at the end.
    aviplay_handler(msg_copy, &copy);
    // Frame 3 against frame 0 differs in both field parity and clip frame, so a mix-up between the
    // channels would show in the pictures.
    reinterpret_cast<aviplay_params *>(second.data())->frame = 3;
    std::vector<uint32_t> alone[2], together[2];
    for (int run = 0; run < 2; run++) {
        std::vector<uint32_t> f[2] = {std::vector<uint32_t>(192, 0), std::vector<uint32_t>(192, 0)};
        uint8_t *blocks[2] = {block.data(), second.data()};
        // Each channel has its own slot, block, frame and context, which leaves the clip and the
        // handler's own state as what the threads share.
        auto one = [&](int k) {
            for (int t = 0; t < 20; t++) {
                void *fp = f[k].data();
                source_ctx ctx;
                ctx.slot = (uint8_t)k;
                ctx.params = blocks[k];
                ctx.frame = &fp;
                aviplay_handler(msg_render, &ctx);
            }
        };
        // The run one after the other gives the reference pictures, and the threaded run must
        // match them.
        if (run == 0) {
            one(0);
            one(1);
        } else {
            std::thread t0(one, 0), t1(one, 1);
            t0.join();
            t1.join();
        }
        (run == 0 ? alone : together)[0] = f[0];
        (run == 0 ? alone : together)[1] = f[1];
    }
    EXPECT_EQ(alone[0], together[0]);
    EXPECT_EQ(alone[1], together[1]);
    // If the two pictures were equal, the comparisons above could not reveal one channel drawing
    // the other's field.
    EXPECT_NE(alone[0], alone[1]);
    source_ctx drop;
    drop.params = second.data();
    aviplay_handler(msg_deactivate, &drop);
    (void)a;
}

} // namespace
