// alfapic: its list reader (shared with rotozoom), the layer paths, the
// unrotated and rotated drawing, the blend of two frames, its lines, and
// four channels rendering at once.
#include "layer_fixture.h"

#include "core/config.h"
#include "core/engine/source_registry.h"
#include "core/engine_clock.h"
#include "core/pack.h"
#include "gfxlib/gfx_blit.h"
#include "sources/picture/alfapic_paint.h"
#include "support/picture_fixture.h"
#include "support/test_fixtures.h"

#include <climits>
#include <filesystem>
#include <cmath>
#include <thread>

namespace {

class alfapic_test : public two_layer_fixture {
protected:
    alfapic_test() : two_layer_fixture(16, 12, alfapic_handler, "alfapic") {}
    alfapic_params &params() { return *reinterpret_cast<alfapic_params *>(block.data()); }
};

}  // namespace

TEST_F(alfapic_test, list_lines_load_in_order_before_the_collected_pictures)
{
    const std::string long_line(510, 'a');
    pack_fixture pack({
        text_member("alfapic\\list.txt", "one.png\r\n\n#note\n  two.png  \n" + long_line + "three.png\n"
                                                                                       "four.png\x0f\x0f" "five.png"),
        {"alfapic\\one.png", png_file(2, 2, 4, pattern_pixels(2, 2, 4, 1))},
        {"alfapic\\two.png", png_file(3, 2, 3, pattern_pixels(3, 2, 3, 2))},
        {"alfapic\\three.png", png_file(1, 1, 1, {77})},
        {"alfapic\\four.png", png_file(2, 1, 4, pattern_pixels(2, 1, 4, 3))},
        {"alfapic\\five.png", png_file(2, 1, 4, pattern_pixels(2, 1, 4, 4))},
    });
    pics.add32(2, 2, 1, "other1", "picblur");
    pics.add8(2, 2, "grey", "picblur");
    pics.add32(2, 2, 2, "other2", "noise");
    log_capture log;
    collect();
    // Empty and comment lines are pictures that fail; the 510 bytes of a long
    // line are one name and its rest the next.
    EXPECT_TRUE(log.contains("error loading alfapic picture alfapic\\"));
    EXPECT_TRUE(log.contains("error loading alfapic picture alfapic\\#note"));
    EXPECT_TRUE(log.contains("error loading alfapic picture alfapic\\" + long_line));
    EXPECT_FALSE(log.contains_text("five"));
    ASSERT_EQ(alfapic_pictures.count(), 6);     // one, two, three, four, other1, other2
    const char *names[] = {"alfapic\\one.png", "alfapic\\two.png", "alfapic\\three.png", "alfapic\\four.png",
                           "other1", "other2"};
    reset(alfapic_handler);
    for (int i = 0; i < 6; i++) {
        EXPECT_EQ(save(alfapic_handler)[10], std::string("pic1,") + names[i]);
        key('W');
        send(alfapic_handler, msg_input);
    }
    EXPECT_EQ(gfx_cache[0]->owner, "picblur");
    EXPECT_EQ(gfx_cache[3]->owner, "alfapic");
    EXPECT_EQ(gfx_cache[3]->name, "alfapic\\one.png");
    // The listed pictures keep their names for picture lines.
    line(alfapic_handler, "pic2,alfapic\\two.png");
    EXPECT_EQ(params().pic[1], 1);
}

TEST_F(alfapic_test, path_positions)
{
    alfapic_params p{};
    p.int_lin[0] = p.int_lin[1] = 1;
    p.path[1] = {100, -40, 300, 60, -50, 7};
    p.time_start[1] = 1000;
    p.time_dur[1] = 1000;
    p.time_still[1] = 500;
    p.time_fade[1] = 200;
    const double k = 2.396844980621338e-05;
    struct {
        bool linear;
        int32_t t, x, y;
    } cases[] = {
        {true, 1000, 400, 20},                          // start: rest + start offset
        {true, 1500, 400 - 300 * 500 / 1001, 20 - 60 * 500 / 1001},
        {true, 2000, 100, -40},                         // end of the entry: rest
        {true, 2500, 100, -40},                         // the rest lasts 500 ms
        {true, 2600, 100 + (-50 * 100) / 201, -40 + (7 * 100) / 201},
        {true, 2700, 50, -33},                          // rest + end offset
        {false, 1500, (int32_t)(400 - std::sin((500 << 16) / 1001 * k) * 300),
         (int32_t)(20 - std::sin((500 << 16) / 1001 * k) * 60)},
        {false, 2000, 100, -40},
        {false, 2600, (int32_t)(50 - std::sin(((100 << 16) / 201) * k + 1.5707963265) * -50),
         (int32_t)(-33 - std::sin(((100 << 16) / 201) * k + 1.5707963265) * 7)},
        {false, 5000, 50, -33},
    };
    for (const auto &c : cases) {
        p.int_lin[1] = c.linear;
        const alfapic_place at = alfapic_path_at(p, 1, c.t);
        EXPECT_EQ(at.x, c.x) << c.t << (c.linear ? " linear" : " eased");
        EXPECT_EQ(at.y, c.y) << c.t << (c.linear ? " linear" : " eased");
    }
    // Zero durations: from the first millisecond after the start, the end.
    p.time_dur[1] = p.time_still[1] = p.time_fade[1] = 0;
    EXPECT_EQ(alfapic_path_at(p, 1, 1000).x, 400);
    EXPECT_EQ(alfapic_path_at(p, 1, 1001).x, 50);
    // Layer 1 keeps the fraction of its linear entry.
    p.path[0] = {0, 0, 10, 0, 0, 0};
    p.time_dur[0] = 3;
    EXPECT_FLOAT_EQ(alfapic_path_at(p, 0, 1).xf, 10.0f - 2.5f);
    EXPECT_EQ(alfapic_path_at(p, 0, 1).x, 8);
    // A long move whose 32-bit product would overflow.
    p.path[1] = {0, 0, 2000000, 0, 0, 0};
    p.int_lin[1] = 1;
    p.time_start[1] = 0;
    p.time_dur[1] = 2000000;
    EXPECT_EQ(alfapic_path_at(p, 1, 1500000).x, (int32_t)(2000000 - 2000000LL * 1500000 / 2000001));
    // A swing adds to the whole position.
    p.x_add[1] = 40;
    p.x_addt[1] = 1000;
    EXPECT_EQ(alfapic_path_at(p, 1, 2000250).x, (int32_t)(0 + 40 * std::sin((double)(float)250 * 6.283185306 / 1000)));
}

TEST_F(alfapic_test, smooth_on_a_linear_path_adds_one_full_blit)
{
    picture &pic = pics.add32(5, 3, 3, "p", "picblur", false);
    collect();
    reset(alfapic_handler);
    for (const char *l : {"on1,0", "smooth,1", "clear_bg,1", "xx2,3", "yy2,2", "xx2s,6", "time2_dur,1000"})
        line(alfapic_handler, l);
    engine_time = 400;
    const auto out = render();
    const int32_t x = 3 + 6 - 6 * 400 / 1001;
    std::vector<uint32_t> expected((size_t)x_res * y_res, 0);
    gfx_blit(expected.data(), x, 2, 5, 3, &pic, 0, 0, 1, 0, 255);
    gfx_blit(expected.data(), x, 2, 5, 3, &pic, 0, 0, 1, 0, 255);
    EXPECT_EQ(out, expected);
}

TEST_F(alfapic_test, blend_mode_at_level_zero_shows_layer_one_with_layer_two_in_the_spare)
{
    pics.add32(4, 4, 4, "a", "picblur");
    pics.add32(3, 3, 5, "b", "picblur");
    collect();
    reset(alfapic_handler);
    for (const char *l : {"blend_mode,1", "clear_bg,1", "pic2,b", "xx1,2", "yy2,5"})
        line(alfapic_handler, l);
    fill(mix_frame, 0x123456);
    fill(frame_pool[0], 0x654321);
    void *first = mix_frame;
    const auto out = render();
    EXPECT_EQ(frame_pool[0], first);
    std::vector<uint32_t> one((size_t)x_res * y_res, 0), two((size_t)x_res * y_res, 0);
    gfx_blit(one.data(), 2, 0, -1, -1, alfapic_pictures.pictures[0], 0, 0, 1, 0, 255);
    gfx_blit(two.data(), 0, 5, -1, -1, alfapic_pictures.pictures[1], 0, 0, 1, 0, 255);
    EXPECT_EQ(out, one);
    EXPECT_EQ(frame_of(frame_pool[0]), two);
    // Between the two ends the layers are crossed: layer 2 moves toward layer 1.
    line(alfapic_handler, "level,128");
    const auto crossed = render();
    EXPECT_NE(crossed, one);
}

TEST_F(alfapic_test, a_quarter_turn_puts_the_top_left_corner_at_the_top_right)
{
    size.set(64, 48);
    frame_pool_alloc();
    mix_frame = frame_pool[121];
    // Four quadrants of one colour each, so the turn is read from the frame.
    picture &pic = pics.add32(40, 20, 6, "q", "picblur");
    auto *px = reinterpret_cast<uint32_t *>(pic.pixels);
    for (int y = 0; y < 20; y++)
        for (int x = 0; x < 40; x++)
            px[y * 40 + x] = y < 10 ? (x < 20 ? 0xFF0000FF : 0xFF00FF00) : (x < 20 ? 0xFFFF0000 : 0xFFFFFFFF);
    collect();
    reset(alfapic_handler);
    for (const char *l : {"on2,0", "clear_bg,1", "roto1,1", "roto1_angle,256s", "x1,512", "y1,512"})
        line(alfapic_handler, l);
    const auto out = render();
    // Centre (32, 24): the picture turned clockwise covers about x 23..41,
    // y 5..43.
    auto at = [&](int x, int y) { return out[(size_t)y * x_res + x]; };
    EXPECT_EQ(at(37, 14), 0xFF0000FFu);     // top-left quadrant: upper right
    EXPECT_EQ(at(37, 34), 0xFF00FF00u);     // top-right quadrant: lower right
    EXPECT_EQ(at(27, 14), 0xFFFF0000u);     // bottom-left quadrant: upper left
    EXPECT_EQ(at(27, 34), 0xFFFFFFFFu);     // bottom-right quadrant: lower left
    for (auto [x, y] : {std::pair{5, 5}, std::pair{50, 24}, std::pair{32, 46}, std::pair{20, 24}})
        EXPECT_EQ(at(x, y), 0u) << x << "," << y;
}

TEST_F(alfapic_test, an_eight_bit_picture_is_not_drawn_rotated)
{
    pics.add8(4, 4, "grey", "picblur");
    collect();
    source_ctx ctx;
    ctx.name = "alfapic";
    ctx.picture = &pics.add8(4, 4, "grey2", "browser");
    alfapic_handler(msg_add_picture, &ctx);
    EXPECT_EQ(alfapic_pictures.count(), 0);     // only 32-bit pictures are collected
    pack_fixture pack({text_member("alfapic\\list.txt", "g.png"), {"alfapic\\g.png", png_file(4, 4, 1, std::vector<uint8_t>(16, 200))}});
    collect();
    ASSERT_EQ(alfapic_pictures.count(), 1);
    reset(alfapic_handler);
    line(alfapic_handler, "on2,0");
    line(alfapic_handler, "roto1,1");
    fill(mix_frame, 0x010203);
    EXPECT_EQ(render(), std::vector<uint32_t>((size_t)x_res * y_res, 0x010203));
    line(alfapic_handler, "roto1,0");
    EXPECT_EQ(render()[0], 0xC8C8C8u);          // unrotated it is drawn as grey
}

TEST_F(alfapic_test, lines_read_back_and_rotation_lines_carry_an_s)
{
    pics.add32(2, 2, 7, "a", "picblur");
    collect();
    reset(alfapic_handler);
    engine_time = 4321;
    for (const char *l : {"roto1_scale,102s", "time2_dur,50", "overlay,300", "smooth,7", "blend_mode,257", "pic,a",
                          "pic2,nothing", "ROTO2_ANGLE , -12 "})
        line(alfapic_handler, l);
    const alfapic_params &p = params();
    EXPECT_EQ(p.roto_scale[0], 102);
    EXPECT_EQ(p.time_start[1], 4321);
    EXPECT_EQ(p.time_start[0], 0);
    EXPECT_EQ(p.overlay, 255);
    EXPECT_EQ(p.smooth, 1);
    EXPECT_EQ(p.blend_mode, 1);
    EXPECT_EQ(p.roto_angle[1], -12);
    const auto lines = save(alfapic_handler);
    ASSERT_EQ(lines.size(), 56u);
    EXPECT_EQ(lines[0], "overlay,255");
    EXPECT_EQ(lines[10], "pic1,a");
    EXPECT_EQ(lines[27], "pic2,a");
    EXPECT_EQ(lines[50], "roto1_scale,102s");
    EXPECT_EQ(lines[52], "roto2_angle,-12s");
    // Saved lines read back to the same block.
    const auto before = block;
    reset(alfapic_handler);
    for (const std::string &l : lines)
        line(alfapic_handler, l.c_str());
    EXPECT_EQ(memcmp(block.data() + offsetof(alfapic_params, pic), before.data() + offsetof(alfapic_params, pic),
                     offsetof(alfapic_params, time_start) - offsetof(alfapic_params, pic)),
              0);
    // Keys: with an empty list only the blend keys act.
    gfx_cache_clear();
    source_ctx ctx;
    ctx.name = "alfapic";
    alfapic_handler(msg_load, &ctx);
    key('Z');
    send(alfapic_handler, msg_input);
    key('W');
    send(alfapic_handler, msg_input);
    EXPECT_EQ(params().blend, 9);
    EXPECT_EQ(params().pic[0], 0);
}

TEST_F(alfapic_test, extreme_values_and_bad_indexes_draw_safely)
{
    pics.add32(40, 30, 8, "big", "picblur");
    pics.add32(3, 2, 9, "small", "picblur");
    collect();
    const char *sets[][4] = {
        {"x1,2147483647", "y1,2147483647", "xx1,-2147483648", "yy1s,2147483647"},
        {"roto1,1", "roto1_scale,2147483647", "x1,2147483647", "roto1_angle_add,-1"},
        {"roto2,1", "roto2_scale,-2147483648", "y2,-2147483648", "roto2_time,3"},
        {"pic1,5", "pic2,-1", "time1_dur,2147483647", "xx1s,2147483647"},
        {"smooth,1", "xx1e,2147483647", "time1_fade,2147483647", "int1_lin,0"},
        {"x1addt,1", "x1add,2147483647", "alfa1,-1", "blend_mode,1"},
    };
    for (int32_t t : {0, 1, 70000, INT_MAX, INT_MIN})
        for (size_t k = 0; k < std::size(sets); k++) {
            const auto &set = sets[k];
            engine_time = t;
            reset(alfapic_handler);
            for (const char *l : set)
                line(alfapic_handler, l);
            params().pic[0] = k == 3 ? 5 : 0;
            params().pic[1] = k == 3 ? -1 : 1;
            for (int blend = 0; blend < 10; blend++) {
                params().blend = blend;
                params().level = 100;
                render();
            }
        }
}

TEST_F(alfapic_test, four_channels_at_once_give_the_frames_of_one_at_a_time)
{
    pics.add32(20, 14, 10, "a", "picblur", false);
    pics.add32(9, 7, 11, "b", "picblur", false);
    collect();
    const char *sets[4][6] = {
        {"blend_mode,1", "level,90", "blend,1", "roto1,1", "roto1_angle_add,900", "xx2s,30"},
        {"blend_mode,1", "level,200", "blend,7", "pic1,b", "x1add,5", "x1addt,300"},
        {"smooth,1", "xx1s,20", "time1_dur,900", "alfa2,128", "int1_lin,0", "clear_bg,1"},
        {"blend_mode,1", "level,60", "blend,4", "roto2,1", "roto2_time,700", "roto2_time_angle,200"},
    };
    alignas(16) std::array<decltype(block), 4> blocks{};
    for (int c = 0; c < 4; c++) {
        reset(alfapic_handler);
        for (const char *l : sets[c])
            line(alfapic_handler, l);
        blocks[(size_t)c] = block;
    }
    // Each channel's frame and spare frame; the results are the frames the
    // channels show, wherever the exchanges left them.
    std::array<std::vector<uint32_t>, 4> frames, spares, shown, sequential;
    void *saved_spares[4];
    for (int c = 0; c < 4; c++)
        saved_spares[c] = frame_pool[c];
    auto render_channel = [&](int c) {
        source_ctx ctx;
        ctx.slot = (uint8_t)c;
        ctx.params = blocks[(size_t)c].data();
        void *f = frames[(size_t)c].data();
        ctx.frame = &f;
        alfapic_handler(msg_render, &ctx);
        shown[(size_t)c] = frame_of(f);
    };
    auto prepare = [&] {
        for (int c = 0; c < 4; c++) {
            frames[(size_t)c].assign((size_t)x_res * y_res, 0x00808080u);
            spares[(size_t)c].assign((size_t)x_res * y_res, 0x00404040u);
            frame_pool[c] = spares[(size_t)c].data();
        }
    };
    for (int32_t t : {0, 450, 2000}) {
        engine_time = t;
        prepare();
        for (int c = 0; c < 4; c++)
            render_channel(c);
        sequential = shown;
        prepare();
        std::vector<std::thread> threads;
        for (int c = 0; c < 4; c++)
            threads.emplace_back(render_channel, c);
        for (auto &th : threads)
            th.join();
        for (int c = 0; c < 4; c++)
            EXPECT_EQ(shown[(size_t)c], sequential[(size_t)c]) << "channel " << c << " at " << t;
    }
    for (int c = 0; c < 4; c++)
        frame_pool[c] = saved_spares[c];
}

// The sample production's pictures: alfapic's three with alpha, rotozoom's
// two textures, and the picture lines of the layers preset find them.
TEST_F(alfapic_test, the_sample_production_lists_load_and_the_preset_finds_them)
{
    const auto generated = std::filesystem::path(MORPHOTRACK_GFXDATA_DIR).parent_path() / "pack-layers";
    auto members = members_of_dir(generated.string());
    // alfapic's list also names the overlay sprites of their own generator.
    const auto sprites = members_of_dir((generated.parent_path() / "pack-flock").string());
    members.insert(members.end(), sprites.begin(), sprites.end());
    const auto data = members_of_dir(MORPHOTRACK_SOURCE_DIR "/data/pack");
    members.insert(members.end(), data.begin(), data.end());
    pack_fixture pack(members);
    log_capture log;
    // The production's lines leave rotozoom off: its line switches it on.
    config_clear();
    config_add_line("source_rotozoom");
    config_add_line("source_alfapic");
    source_load_all();
    // Each source shows its own list first, then the other's pictures.
    ASSERT_EQ(alfapic_pictures.count(), 11);
    for (int i = 0; i < 9; i++) {
        EXPECT_EQ(alfapic_pictures.pictures[(size_t)i]->kind, gfx_kind_32bit);
        EXPECT_EQ(alfapic_pictures.pictures[(size_t)i]->alpha, 2);
    }
    EXPECT_EQ(gfx_cache_count, 11);
    EXPECT_EQ(gfx_cache[0]->name, "rotozoom\\weave.png");
    EXPECT_EQ(gfx_cache[0]->owner, "rotozoom");
    EXPECT_EQ(alfapic_pictures.pictures[9], gfx_cache[0]->pic);
    source_unload_all();
    source_free_channel_blocks();
    config_clear();
    char *text = nullptr;
    ASSERT_GT(pack_read_file("state.fenwater\\layers.crs", &text), 0);
    const std::string preset = text;
    pack_buffer_free(text);
    reset(alfapic_handler);
    size_t at = 0;
    int picture_lines = 0;
    while ((at = preset.find("down,pic", at)) != std::string::npos) {
        const size_t end = preset.find('\n', at);
        line(alfapic_handler, preset.substr(at + 5, end - at - 5).c_str());
        picture_lines++;
        at = end;
    }
    EXPECT_EQ(picture_lines, 3);
    EXPECT_FALSE(log.contains_text("not found"));
    EXPECT_FALSE(log.contains_text("error loading"));
    EXPECT_EQ(params().pic[0], 2);
    EXPECT_EQ(params().pic[1], 1);
}

// A picture larger than the frame shows the part the layer's x and y pick:
// ((picture - frame) x offset) >> 10 from its top-left, raised to 0 when
// negative, and 0 along a side where the picture is smaller than the frame.
TEST_F(alfapic_test, the_source_offset_picks_the_part_of_a_large_picture)
{
    picture &wide = pics.add32(40, 20, 11, "wide", "picblur");
    picture &narrow = pics.add32(10, 30, 12, "narrow", "picblur");
    collect();
    static const struct {
        int32_t pic, x, y, sx, sy;     // pic 1: the narrow picture
    } cases[] = {
        {0, 512, 700, 12, 5},    // (24 x 512) >> 10, (8 x 700) >> 10
        {0, 1024, 1024, 24, 8},  // the far corner: the picture's last columns and rows
        {0, 100, 130, 2, 1},     // (2400 >> 10), (1040 >> 10)
        {0, -300, -1, 0, 0},     // negative offsets are raised to 0
        {1, 900, 600, 0, 10},    // narrower than the frame: no offset across; (18 x 600) >> 10 down
    };
    for (const auto &c : cases) {
        const picture &pic = c.pic ? narrow : wide;
        reset(alfapic_handler);
        for (const std::string &l : {std::string("on1,0"), std::string("clear_bg,1"),
                                     std::string("pic2,") + (c.pic ? "narrow" : "wide"), "x2," + std::to_string(c.x),
                                     "y2," + std::to_string(c.y)})
            line(alfapic_handler, l.c_str());
        const auto out = render();
        std::vector<uint32_t> expected((size_t)x_res * y_res, 0);
        gfx_blit(expected.data(), 0, 0, pic.width - c.sx, pic.height - c.sy, &pic, c.sx, c.sy, 1, 0, 255);
        EXPECT_EQ(out, expected) << "x2 " << c.x << " y2 " << c.y;
    }
}
