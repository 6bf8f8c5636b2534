#include "gfxlib/gfx_load_ahead.h"

#include "core/core_state.h"
#include "core/log.h"
#include "gfxlib/gfx_load.h"
#include "support/picture_fixture.h"
#include "support/test_fixtures.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <tuple>

#include <cstring>
#include <string>
#include <vector>

namespace {

// What one load gave: the picture's record and bytes, the result, the log
// lines and what it added to the memory count.
struct load_outcome {
    int result = -1;
    uint8_t kind = 0, alpha = 0;
    int32_t width = 0, height = 0;
    std::vector<uint8_t> pixels, planes, rgb;
    std::vector<std::string> log;
    int64_t counted = 0;
};

load_outcome load_one(const std::string &name, int32_t width, int32_t height)
{
    load_outcome o;
    log_capture log;
    const int64_t before = alloc_mem_total;
    picture p{};
    o.result = height == -1 ? gfx_picture_load_unscaled(name.c_str(), &p)
                            : gfx_picture_load(name.c_str(), &p, width, height);
    o.counted = alloc_mem_total - before;
    o.kind = p.kind;
    o.alpha = p.alpha;
    o.width = p.width;
    o.height = p.height;
    if (p.pixels)
        o.pixels.assign(p.pixels, p.pixels + gfx_picture_bytes(p));
    if (p.palette_planes)
        o.planes.assign(p.palette_planes, p.palette_planes + 768);
    if (p.palette_rgb)
        o.rgb.assign(p.palette_rgb, p.palette_rgb + 768);
    o.log = log.lines();
    gfx_picture_release(&p);
    return o;
}

void expect_same(const load_outcome &a, const load_outcome &b)
{
    EXPECT_EQ(a.result, b.result);
    EXPECT_EQ(a.kind, b.kind);
    EXPECT_EQ(a.alpha, b.alpha);
    EXPECT_EQ(a.width, b.width);
    EXPECT_EQ(a.height, b.height);
    EXPECT_TRUE(a.pixels == b.pixels);
    EXPECT_TRUE(a.planes == b.planes);
    EXPECT_TRUE(a.rgb == b.rgb);
    EXPECT_EQ(a.log, b.log);
    EXPECT_EQ(a.counted, b.counted);
}

std::vector<uint8_t> cut(std::vector<uint8_t> file, size_t keep)
{
    file.resize(keep);
    return file;
}

}  // namespace

// Every kind of file the loaders read, and the failures: a load that takes
// a picture decoded ahead (on the team, side by side) gives what the same
// load gives alone, scaled or not, down to its log lines and its count;
// what no load took is freed by the drop.
TEST(gfx_load_ahead, loads_match_loads_without_it)
{
    const int w = 13, h = 9;
    std::vector<uint8_t> map(768);
    for (size_t i = 0; i < map.size(); i++)
        map[i] = (uint8_t)(i * 7);
    const std::vector<pack_member> members = {
        {"ahead\\rgba.tga", tga_file(2, 32, w, h, pattern_pixels(w, h, 4, 11))},
        {"ahead\\rgb.tga", tga_file(2, 24, w, h, pattern_pixels(w, h, 3, 23))},
        {"ahead\\grey.tga", tga_file(3, 8, w, h, pattern_pixels(w, h, 1, 37))},
        {"ahead\\mapped.tga", tga_file(1, 8, w, h, pattern_pixels(w, h, 1, 41), false, map)},
        {"ahead\\rgb.png", png_file(w, h, 3, pattern_pixels(w, h, 3, 53))},
        {"ahead\\photo.jpg", turbo_jpeg_file(w, h, 3)},
        {"ahead\\grey.jpg", turbo_jpeg_file(w, h, 1)},
        {"ahead\\cut.png", cut(png_file(w, h, 4, pattern_pixels(w, h, 4, 67)), 40)},
        {"ahead\\cut.tga", cut(tga_file(2, 32, w, h, pattern_pixels(w, h, 4, 71)), 30)},
        {"ahead\\unknown.xyz", pattern_pixels(w, h, 1, 3)},
    };
    pack_fixture pack(members);
    std::vector<std::string> names;
    for (const pack_member &m : members)
        names.push_back(m.name);
    names.push_back("ahead\\missing.tga");
    names.push_back("AHEAD\\RGB.PNG");  // any letter case names the same member

    struct size_case {
        int32_t width, height;
    };
    // Decoded before the loads, or queued and loaded at once: each load
    // then takes a picture that is ready, waits for one being decoded or
    // decodes one no thread has begun, and must not tell which it did.
    // Queued unscaled, scaled to the load's own size, or scaled to a size
    // the load does not ask for (which the load must not take).
    const size_case sizes[] = {{0, -1}, {w, h}, {31, 17}, {5, 22}};
    for (bool wait_first : {true, false})
        for (size_case size : sizes)
            for (size_case ahead : sizes) {
                SCOPED_TRACE(testing::Message() << "waited " << wait_first << " width " << size.width << " ahead "
                                                << ahead.width);
                std::vector<load_outcome> alone;
                for (const std::string &name : names)
                    alone.push_back(load_one(name, size.width, size.height));
                if (wait_first)
                    gfx_load_ahead(names, ahead.width, ahead.height);
                else
                    gfx_load_ahead_start(names, ahead.width, ahead.height);
                for (size_t i = 0; i < names.size(); i++) {
                    SCOPED_TRACE(names[i]);
                    expect_same(alone[i], load_one(names[i], size.width, size.height));
                }
                gfx_load_ahead_drop(names);
                EXPECT_EQ(gfx_load_ahead_held(), 0u);
            }
}

// A header read asks for the picture as decoded: one scaled ahead is not
// taken for it (its size is not the file's).
TEST(gfx_load_ahead, header_reads_pass_over_scaled_pictures)
{
    const int w = 7, h = 5;
    pack_fixture pack({{"hdr\\grey.png", png_file(w, h, 1, pattern_pixels(w, h, 1, 13))}});
    const std::vector<std::string> names = {"hdr\\grey.png"};
    gfx_load_ahead(names, 20, 30);
    picture p{};
    EXPECT_EQ(gfx_picture_read_header(names[0].c_str(), &p), 0);
    EXPECT_EQ(p.width, w);
    EXPECT_EQ(p.height, h);
    EXPECT_EQ(gfx_load_ahead_held(), 0u);
}

// A header read of a pack member decodes the whole picture: it takes one
// decoded ahead, and reads and reports exactly as it does without it.
TEST(gfx_load_ahead, header_reads_match_reads_without_it)
{
    const int w = 7, h = 5;
    const std::vector<pack_member> members = {
        {"hdr\\photo.jpg", turbo_jpeg_file(w, h, 3)},
        {"hdr\\grey.tga", tga_file(3, 8, w, h, pattern_pixels(w, h, 1, 13))},
        {"hdr\\cut.png", cut(png_file(w, h, 4, pattern_pixels(w, h, 4, 67)), 40)},
    };
    pack_fixture pack(members);
    std::vector<std::string> names;
    for (const pack_member &m : members)
        names.push_back(m.name);
    auto header = [](const std::string &name) {
        log_capture log;
        picture p{};
        const int result = gfx_picture_read_header(name.c_str(), &p);
        EXPECT_EQ(p.pixels, nullptr);
        return std::make_tuple(result, p.kind, p.width, p.height, p.alpha, log.lines());
    };
    std::vector<decltype(header(""))> alone;
    for (const std::string &name : names)
        alone.push_back(header(name));
    gfx_load_ahead(names);
    for (size_t i = 0; i < names.size(); i++) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(header(names[i]), alone[i]);
    }
    EXPECT_EQ(gfx_load_ahead_held(), 0u);
}

// A quit stops the decoding between pictures: a wait for the queue ends
// without every picture decoded, the stop joins the threads and frees
// what was held, and nothing more is queued until the next start.
TEST(gfx_load_ahead, a_quit_ends_the_decoding_and_the_stop_joins_it)
{
    const int w = 64, h = 48;
    std::vector<pack_member> members;
    std::vector<std::string> names;
    for (int i = 0; i < 40; i++) {
        members.push_back({"quit\\" + std::to_string(i) + ".png", png_file(w, h, 3, pattern_pixels(w, h, 3, i))});
        names.push_back(members.back().name);
    }
    pack_fixture pack(members);
    gfx_load_ahead_start(names);
    engine_state_request(engine_quitting);
    gfx_load_ahead(names);  // returns: no thread goes on to the next picture
    gfx_load_ahead_start(names);
    gfx_load_ahead_stop();
    EXPECT_EQ(gfx_load_ahead_held(), 0u);
    picture p{};
    for (const std::string &name : names)
        EXPECT_EQ(gfx_load_ahead_take(name, &p), gfx_ahead_got::none);
    engine_state_restart();
    gfx_load_ahead(names);
    EXPECT_EQ(gfx_load_ahead_held(), names.size());
    gfx_load_ahead_stop();
    EXPECT_EQ(gfx_load_ahead_held(), 0u);
}

// The decode threads: one fewer than the processors, at least one.
TEST(gfx_load_ahead, threads_leave_a_processor_to_the_loads)
{
    EXPECT_EQ(gfx_load_ahead_threads(), std::max(1, omp_get_num_procs() - 1));
}

// Every non-empty line of a plain list up to a byte 15, blanks and line
// ends trimmed, notes skipped; a missing list names nothing and says
// nothing, and reading a list counts no memory.
TEST(gfx_load_ahead, plain_lists_name_their_pictures_silently)
{
    pack_fixture pack({text_member("l\\list.txt", "  a.png \r\n# note\n;x\n\nb.tga\x0f" "c.tga\n")});
    log_capture log;
    const int64_t before = alloc_mem_total;
    std::vector<std::string> names;
    gfx_load_ahead_list_names("l\\list.txt", "l\\", names);
    gfx_load_ahead_list_names("l\\missing.txt", "l\\", names);
    EXPECT_EQ(names, (std::vector<std::string>{"l\\a.png", "l\\b.tga"}));
    EXPECT_EQ(alloc_mem_total, before);
    EXPECT_TRUE(log.lines().empty());
}

// Pictures no load asks for are held until dropped, and only the dropped
// names go.
TEST(gfx_load_ahead, drop_frees_only_what_it_names)
{
    const int w = 4, h = 3;
    pack_fixture pack({{"a.tga", tga_file(3, 8, w, h, pattern_pixels(w, h, 1, 5))},
                       {"b.tga", tga_file(3, 8, w, h, pattern_pixels(w, h, 1, 9))}});
    const std::vector<std::string> a = {"a.tga"}, b = {"b.tga"};
    gfx_load_ahead(a);
    gfx_load_ahead(b);
    gfx_load_ahead(b);  // held already: decoded once
    EXPECT_EQ(gfx_load_ahead_held(), 2u);
    gfx_load_ahead_drop(a);
    EXPECT_EQ(gfx_load_ahead_held(), 1u);
    picture p{};
    EXPECT_EQ(gfx_load_ahead_take("a.tga", &p), gfx_ahead_got::none);
    ASSERT_EQ(gfx_load_ahead_take("b.tga", &p), gfx_ahead_got::decoded);
    EXPECT_EQ(p.width, w);
    gfx_pixels_free(p.pixels);
    EXPECT_EQ(gfx_load_ahead_held(), 0u);
}
