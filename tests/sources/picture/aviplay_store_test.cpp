// Aviplay's clip library: the list grammar, the clip layer's frames, the
// thumbnail cache, the stretch maps, the provider and msg_copy.
#include "aviplay_fixture.h"

#include "core/log.h"

#include <algorithm>
#include <fstream>

namespace {

// Exercises the clip library on a run directory: most tests write clips or a list there, load, and
// compare the global table aviplay_clips and its count with the expected entries. The log serves
// as a second witness, since a refused line leaves no entry but does leave a message. Clip
// decoding is tested on generated clips whose pixels are computed again from position and frame
// number. Later tests cover what is built on the table: cached thumbnails, the offset maps for
// other frame sizes, the frame provider and the copying of a channel's block. Files must be in
// place before load(), because a line naming an absent file gives no clip.
TEST_F(aviplay_test, list_grammar)
{
    // The files hold a single byte and cannot be played, yet their lines still give entries. The
    // three files in clips are created as z1, a2, m3, so the sorted order expected further down
    // cannot come from the order of creation.
    for (const char *n : {"a.avi", "b.avi", "c.avi", "clips/z1.avi", "clips/a2.avi", "clips/m3.avi"}) {
        std::filesystem::create_directories((run.path() / "dat" / "aviplay" / n).parent_path());
        write_text((run.path() / "dat" / "aviplay" / n).string(), "x");
    }
    // 200 characters plus the extension are too many for a clip's path; the line must be refused
    // with a message, not cut short.
    std::string over(200, 'x');
    write_list("5 q a.avi name=first group=g1 next=second pingpong noloop start_time=00:01:30.500\n"
               "into_bank=3\n"
               "_ - b.avi\n"
               "_ - c.avi\n"
               "bank_free=7\n"
               "_ _ a.avi name=auto7\n"
               "200 q a.avi name=too_high\n"
               "4 w " + over + ".avi\n"
               "4 e ../a.avi\n"
               "4 r a.avi end_time=1:30 name=short_time\n"
               "4 t missing.avi\n"
               "# comment\n"
               "/*\n4 y a.avi name=hidden\n*/\n"
               "6 _ clips\\*.avi name=wild\n");
    load();
    // Eight of the lines' clips survive: the first, b and c from into_bank, auto7, short_time and
    // three from the wildcard. The lines for too_high, the long name, the parent path, missing.avi
    // and the commented block add nothing.
    ASSERT_EQ(aviplay_clip_count, 8);
    const aviplay_clip &f = aviplay_clips[0];
    EXPECT_STREQ(f.path, "dat\\aviplay\\a.avi");
    EXPECT_STREQ(f.thumb_path, "dat\\aviplay\\a.tga");
    EXPECT_EQ(f.bank, 5);
    // Keys are stored in upper case, although the list has a small q.
    EXPECT_EQ(f.key, 'Q');
    EXPECT_STREQ(f.name, "first");
    EXPECT_STREQ(f.group, "g1");
    EXPECT_STREQ(f.next, "second");
    EXPECT_EQ(f.pingpong, 1);
    EXPECT_EQ(f.loop, 0);
    // 1 minute 30.5 seconds is 90 x 1000 + 500 = 90500 ms.
    EXPECT_EQ(f.start_time, 90500);
    // With no end_time on the line the field holds -1, the same value that a malformed time
    // leaves.
    EXPECT_EQ(f.end_time, -1);
    // into_bank: automatic keys from A.
    EXPECT_EQ(aviplay_clips[1].bank, 3);
    EXPECT_EQ(aviplay_clips[1].key, 'A');
    EXPECT_EQ(aviplay_clips[2].key, 'S');
    // A line without name= takes the file's name without its extension.
    EXPECT_STREQ(aviplay_clips[2].name, "c");
    // bank_free: bank 7 from Q.
    EXPECT_EQ(aviplay_clips[3].bank, 7);
    EXPECT_EQ(aviplay_clips[3].key, 'Q');
    // A malformed time is ignored, the clip stays.
    EXPECT_STREQ(aviplay_clips[4].name, "short_time");
    EXPECT_EQ(aviplay_clips[4].end_time, -1);
    // The wildcard's files in byte order, each with the line's options.
    EXPECT_STREQ(aviplay_clips[5].path, "dat\\aviplay\\clips\\a2.avi");
    EXPECT_STREQ(aviplay_clips[6].path, "dat\\aviplay\\clips\\m3.avi");
    EXPECT_STREQ(aviplay_clips[7].path, "dat\\aviplay\\clips\\z1.avi");
    EXPECT_STREQ(aviplay_clips[7].name, "wild");
    EXPECT_EQ(aviplay_clips[7].bank, 6);
    // A search by name returns -1 when no clip has it, which shows that the refused and the
    // commented-out lines left no entry.
    EXPECT_EQ(clip_named("too_high"), -1);
    EXPECT_EQ(clip_named("hidden"), -1);
    EXPECT_TRUE(log.contains_text("bank 200 out of range"));
    EXPECT_TRUE(log.contains_text("too long"));
    EXPECT_TRUE(log.contains_text("refused data path"));
    EXPECT_TRUE(log.contains_text("not HH:MM:SS.mmm"));
    EXPECT_TRUE(log.contains("AVIPLAY: aviplay\\missing.avi does not exists!"));
}

TEST_F(aviplay_test, full_bank_gives_m_and_bank_free_moves_on)
{
    write_text((run.path() / "dat" / "aviplay" / "a.avi").string(), "x");
    std::string list = "into_bank=2\n";
    // The same file may be listed repeatedly; each line becomes an entry of its own.
    for (int i = 0; i < 28; i++)
        list += "_ _ a.avi\n";
    list += "bank_free=500\n_ _ a.avi\nbank_free=-4\n";
    for (int i = 0; i < 27; i++)
        list += "_ _ a.avi\n";
    write_list(list);
    load();
    ASSERT_EQ(aviplay_clip_count, 28 + 1 + 27);
    EXPECT_EQ(aviplay_clips[25].key, 'M');
    EXPECT_EQ(aviplay_clips[26].key, 'M');
    EXPECT_EQ(aviplay_clips[27].key, 'M');
    // A start outside the banks is held at the last bank.
    EXPECT_EQ(aviplay_clips[28].bank, 159);
    // From bank 0 again (clamped): bank 0 fills, then bank 1.
    EXPECT_EQ(aviplay_clips[29].bank, 0);
    // Under bank_free a full bank leads to the next: index 54 is the 26th clip of bank 0, and
    // index 55 opens bank 1 at Q again.
    EXPECT_EQ(aviplay_clips[29 + 25].bank, 0);
    EXPECT_EQ(aviplay_clips[29 + 26].bank, 1);
    EXPECT_EQ(aviplay_clips[29 + 26].key, 'Q');
}

TEST_F(aviplay_test, five_thousand_lines_stop_at_the_table_size)
{
    write_text((run.path() / "dat" / "aviplay" / "a.avi").string(), "x");
    std::string list;
    for (int i = 0; i < 5000; i++)
        list += "1 q a.avi\n";
    write_list(list);
    load();
    // The lines past the table's size are dropped, so the count stops exactly at the limit and
    // nothing is written behind the table.
    EXPECT_EQ(aviplay_clip_count, aviplay_max_clips);
}

TEST_F(aviplay_test, time_forms)
{
    // The row with a null text ends the loop. The accepted form needs hours, minutes, seconds and
    // milliseconds: 01:00:00.001 is 3600000 + 1, while a missing part or a letter among the digits
    // gives -1.
    const struct {
        const char *text;
        int32_t ms;
    } rows[] = {{"00:01:30.500", 90500}, {"01:00:00.001", 3600001}, {"1:30", -1}, {"00:01:30", -1},
                {"00:0a:30.500", -1}, {"", -1}, {nullptr, 0}};
    for (int i = 0; rows[i].text; i++)
        EXPECT_EQ(aviplay_parse_time(rows[i].text), rows[i].ms) << rows[i].text;
}

TEST_F(aviplay_test, clip_frames_by_index_pixel_exact)
{
    make_clip("ten.avi", 24, 16, 10);
    aviplay_avi a{};
    ASSERT_TRUE(aviplay_open_avi("dat\\aviplay\\ten.avi", &a));
    EXPECT_EQ(a.width, 24);
    EXPECT_EQ(a.height, 16);
    EXPECT_EQ(a.length, 10);
    EXPECT_DOUBLE_EQ(a.fps, 25.0);
    // The order mixes steps forward, jumps, steps back and a repeated index, because a frame must
    // depend on its index alone and not on what was decoded before it.
    for (int t : {0, 1, 2, 7, 3, 9, 9, 0, 5, 6}) {
        const uint32_t *f = aviplay_get_frame(&a, t);
        ASSERT_NE(f, nullptr) << t;
        // The flag ends both loops at the first wrong pixel, so a bad frame is reported once and
        // not up to 384 times.
        bool same = true;
        // Bottom-up rows: memory row 0 is the lowest image row.
        for (int y = 0; y < 16 && same; y++)
            for (int x = 0; x < 24 && same; x++)
                same = (f[(15 - y) * 24 + x] & 0xFFFFFF) == aviplay_test_pixel(x, y, t);
        EXPECT_TRUE(same) << "frame " << t;
    }
    // Valid indices are 0 to 9. A request outside them returns null and leaves last_index at -1,
    // so no frame counts as the current one afterwards.
    EXPECT_EQ(aviplay_get_frame(&a, 10), nullptr);
    EXPECT_EQ(aviplay_get_frame(&a, -1), nullptr);
    EXPECT_EQ(a.last_index, -1);
    aviplay_release_avi(&a);
}

// The conversion to pixels runs on libswscale's slice threads beside the
// caller: every count gives the bytes of one thread, for a JPEG clip (its
// planes at half height) of even and odd sizes.
TEST_F(aviplay_test, clip_frames_are_the_same_bytes_on_any_thread_count)
{
    for (const auto [w, h] : {std::pair{64, 48}, std::pair{37, 23}}) {
        // The test pixels are mixed with a 24-bit hash of x times y, which makes neighbours differ
        // strongly; a smooth picture could hide an error at the border between two threads'
        // slices. The multiplication wraps in unsigned arithmetic, and the shift by 8 keeps the
        // top byte untouched.
        std::vector<std::vector<uint32_t>> frames(4);
        for (int t = 0; t < 4; t++)
            for (int y = 0; y < h; y++)
                for (int x = 0; x < w; x++)
                    frames[t].push_back(aviplay_test_pixel(x, y, t) ^ (uint32_t)(x * y * 2654435761u >> 8));
        const std::string path = (run.path() / "dat" / "aviplay" / "grain.avi").string();
        ASSERT_TRUE(plat_clip_write(path, "mjpeg", w, h, 25, frames));
        plat_clip_info info;
        plat_clip *clip = plat_clip_open(path, &info);
        ASSERT_NE(clip, nullptr);
        for (int t = 0; t < 4; t++) {
            const uint32_t *one = plat_clip_frame(clip, t, 1);
            ASSERT_NE(one, nullptr);
            // The pixels are copied out, because further frames are requested from the same clip
            // before the comparison.
            const std::vector<uint32_t> want(one, one + (size_t)w * h);
            // 1000 threads is far more than the 48 or 23 rows there are to share out; the result
            // must still be the same.
            for (int threads : {2, 3, 8, 1000}) {
                // Another frame between, so that this one is decoded and
                // converted again.
                ASSERT_NE(plat_clip_frame(clip, (t + 1) % 4, threads), nullptr);
                const uint32_t *got = plat_clip_frame(clip, t, threads);
                ASSERT_NE(got, nullptr);
                EXPECT_TRUE(std::equal(want.begin(), want.end(), got))
                    << w << "x" << h << " frame " << t << " threads " << threads;
            }
        }
        plat_clip_close(clip);
    }
}

TEST_F(aviplay_test, short_and_damaged_clips_turn_bad)
{
    make_clip("one.avi", 8, 8, 1);
    make_clip("good.avi", 8, 8, 4);
    std::vector<uint8_t> bytes = read_file((run.path() / "dat" / "aviplay" / "good.avi").string());
    // The damage starts at the first byte, which is changed by 1, the next by 8, the next by 15,
    // so the file's header is broken along with its frames.
    for (size_t i = 0; i < bytes.size(); i++)
        bytes[i] ^= (uint8_t)(i * 7 + 1);
    write_file((run.path() / "dat" / "aviplay" / "damaged.avi").string(), bytes);
    write_list("0 q one.avi\n0 w damaged.avi\n");
    load();
    // Both clips enter the table; that one is too short and the other unreadable comes out only
    // when they are opened, which then sets bad.
    ASSERT_EQ(aviplay_clip_count, 2);
    aviplay_avi a{};
    aviplay_open_clip(aviplay_clips[0], &a);
    EXPECT_TRUE(log.contains("AVI AT LEAST 2 FRAMES LONG :-) (dat\\aviplay\\one.avi)"));
    EXPECT_EQ(aviplay_clips[0].bad, 1);
    // The same decoder block is used for the second clip, so the first is released before it is
    // opened again.
    aviplay_release_avi(&a);
    aviplay_open_clip(aviplay_clips[1], &a);
    EXPECT_TRUE(log.contains("AVI dat\\aviplay\\damaged.avi UNKNOWN CODEC"));
    EXPECT_EQ(aviplay_clips[1].bad, 1);
    EXPECT_EQ(a.ok, 0);
}

TEST_F(aviplay_test, thumbnail_cache_reused_and_rebuilt)
{
    make_clip("a.avi", 32, 24, 4);
    make_clip("b.avi", 16, 16, 4);
    engine_settings.gui_visible = 1;
    const std::string list = "# clips\n0 q a.avi\n0 w b.avi\n";
    write_list(list);
    load();
    ASSERT_EQ(aviplay_clip_count, 2);
    ASSERT_NE(aviplay_clips[0].thumbnail.pixels, nullptr);
    EXPECT_TRUE(log.contains("aviplay: thumb cache saving"));
    const auto cache = run.path() / "dat" / "aviplay" / "list.txt.thumbcache";
    std::vector<uint8_t> file = read_file(cache.string());
    // A TGA header of 18 bytes, then 55 rows of 36 pixels at 3 bytes: two thumbnails of 27 rows
    // each and one header row, 5958 bytes in all. The next check reads the height, 55, from the
    // TGA header with its low byte first.
    ASSERT_EQ(file.size(), 18u + 36 * 3 * (27 * 2 + 1));
    EXPECT_EQ(file[14] | file[15] << 8, 55);
    // The header row is the image's top row, stored last: hash and count.
    const uint8_t *header = file.data() + file.size() - 36 * 3;
    // The hash is spread over the first bytes of four pixels, hence the offsets 0, 3, 6 and 9, low
    // byte first. The count follows in the fifth pixel, at offset 12. The last byte is widened
    // before its shift by 24, so that a value above 127 does not run into the sign bit.
    EXPECT_EQ((uint32_t)(header[0] | header[3] << 8 | header[6] << 16 | (uint32_t)header[9] << 24),
              aviplay_list_hash);
    EXPECT_EQ(header[12], 2);
    // 36 x 27 pixels at 4 bytes are 3888 bytes, against 3 bytes a pixel in the cache file.
    std::vector<uint8_t> thumb(aviplay_clips[1].thumbnail.pixels, aviplay_clips[1].thumbnail.pixels + 3888);

    // Unchanged: the cache is read, the pictures come back the same.
    std::filesystem::remove(run.path() / "dat" / "aviplay" / "b.tga");
    // A fresh capture for each load keeps the messages of earlier loads out of the checks.
    log_capture second;
    load();
    EXPECT_TRUE(second.contains("aviplay: thumb cache loading"));
    EXPECT_FALSE(second.contains("aviplay: thumb cache saving"));
    ASSERT_NE(aviplay_clips[1].thumbnail.pixels, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(aviplay_clips[1].thumbnail.pixels, aviplay_clips[1].thumbnail.pixels + 3888), thumb);

    // One comment character changed: rebuilt.
    write_list("# clipz\n0 q a.avi\n0 w b.avi\n");
    log_capture third;
    load();
    EXPECT_FALSE(third.contains("aviplay: thumb cache loading"));
    EXPECT_TRUE(third.contains("aviplay: thumb cache saving"));

    // A stored count that differs from the table's: rebuilt, never read.
    file = read_file(cache.string());
    // The count byte goes from 2 to 1 while the hash stays right, so only the comparison of the
    // counts can reject this cache.
    file[file.size() - 36 * 3 + 12] = 1;
    write_file(cache.string(), file);
    log_capture fourth;
    load();
    EXPECT_FALSE(fourth.contains("aviplay: thumb cache loading"));
    EXPECT_TRUE(fourth.contains("aviplay: thumb cache saving"));
}

TEST_F(aviplay_test, large_thumbnails_have_five_strips)
{
    make_clip("wide.avi", 400, 2, 10);
    aviplay_clip &c = aviplay_clips[0];
    // The entry is filled by hand in place of a list, so it is reset first and the count set to
    // match.
    aviplay_clip_reset(c);
    snprintf(c.path, sizeof c.path, "dat\\aviplay\\wide.avi");
    snprintf(c.thumb_path, sizeof c.thumb_path, "dat\\aviplay\\wide.tga");
    aviplay_clip_count = 1;
    aviplay_make_thumb_large(c);
    // A clip wider than 128 times its height still gets one row a strip.
    EXPECT_EQ(c.large_thumbnail.width, 128);
    EXPECT_EQ(c.large_thumbnail.height, 5);
    EXPECT_TRUE(std::filesystem::exists(run.path() / "dat" / "aviplay" / "wide.tga.large"));
}

// Offsets of the map at a few output pixels: row index and column of the
// source, read back from the byte offset.
TEST_F(aviplay_test, stretch_maps)
{
    // Each row gives the frame size, the clip size, two options, whether a map is expected, and
    // one output pixel with the source column and memory row it must read. Memory rows run
    // bottom-up, so output row 0 reads the high ones. A 640 x 480 clip on a 640 x 360 frame loses
    // (480 - 360) / 2 = 60 rows at either end: the top reads row 419, the bottom row 61.
    const struct {
        int W, H, w, h;
        uint8_t zoom_all, nostretch;
        bool map;
        int x, y, src_col, src_mem_row;
    } rows[] = {
        {640, 480, 640, 480, 0, 0, false, 0, 0, 0, 0},
        {640, 480, 640, 480, 1, 0, true, 639, 0, 639, 479},
        {640, 480, 640, 480, 1, 0, true, 0, 479, 0, 1},
        {640, 480, 320, 240, 0, 0, false, 0, 0, 0, 0},
        {640, 480, 320, 200, 1, 0, true, 2, 0, 1, 199},
        {640, 360, 640, 480, 1, 0, true, 0, 0, 0, 479 - 60},
        {640, 360, 640, 480, 1, 0, true, 0, 359, 0, 61},
        {640, 360, 160, 120, 0, 1, false, 0, 0, 0, 0},
        {320, 240, 640, 480, 0, 1, true, 1, 0, 2, 479},
        {0, 0, 0, 0, 0, 0, false, 0, 0, 0, 0},
    };
    for (int i = 0; rows[i].W; i++) {
        const auto &r = rows[i];
        // The frame size is global and must be set before the map is built, since the builder is
        // given only the clip.
        size.set(r.W, r.H);
        aviplay_clip c;
        aviplay_clip_reset(c);
        c.width = r.w;
        c.height = r.h;
        c.zoom_all = r.zoom_all;
        c.nostretch = r.nostretch;
        aviplay_build_stretch_map(c);
        ASSERT_EQ(c.stretch_map != nullptr, r.map) << "row " << i;
        if (c.stretch_map) {
            // An entry is a byte offset into the clip's frame: divided by 4 it is a pixel index,
            // whose remainder by the clip's width is the column and whose quotient is the row.
            const int32_t off = c.stretch_map[r.y * r.W + r.x];
            EXPECT_EQ(off / 4 % r.w, r.src_col) << "row " << i;
            EXPECT_EQ(off / 4 / r.w, r.src_mem_row) << "row " << i;
            // Every entry stays inside one frame.
            int32_t hi = 0;
            for (int k = 0; k < r.W * r.H; k++)
                hi = std::max(hi, c.stretch_map[k]);
            EXPECT_LT(hi, r.w * r.h * 4) << "row " << i;
        }
        aviplay_free_clip_frames(c);
    }
}

TEST_F(aviplay_test, provider_and_copy)
{
    make_clip("a.avi", 8, 8, 4);
    engine_settings.gui_visible = 1;
    write_list("0 q a.avi\n");
    load();
    ASSERT_EQ(aviplay_clip_count, 1);
    int kind = 0;
    // A null first argument only asks for the number of pictures and their kind.
    EXPECT_EQ(aviplay_frame_provider(nullptr, 0, &kind), 1);
    EXPECT_EQ(kind, 5);
    // The pointer starts as neither null nor a picture, so the first result must have been written
    // by the provider. Indices outside the table then have to turn it to null.
    picture *out = reinterpret_cast<picture *>(1);
    aviplay_frame_provider(&out, 0, &kind);
    EXPECT_EQ(out, &aviplay_clips[0].large_thumbnail);
    aviplay_frame_provider(&out, 1, &kind);
    EXPECT_EQ(out, nullptr);
    aviplay_frame_provider(&out, -1, &kind);
    EXPECT_EQ(out, nullptr);

    // A block copied from another channel opens a decoder of its own.
    aviplay_params a{};
    a.clip = 0;
    aviplay_open_clip(aviplay_clips[0], &a.avi);
    ASSERT_EQ(a.avi.ok, 1);
    // The plain copy leaves both blocks pointing at one decoder. msg_copy has to give b its own
    // without closing a's, or releasing both would free one decoder twice.
    aviplay_params b = a;
    source_ctx ctx;
    ctx.params = &b;
    aviplay_handler(msg_copy, &ctx);
    EXPECT_EQ(b.avi.ok, 1);
    EXPECT_NE(b.avi.clip, a.avi.clip);
    EXPECT_EQ(aviplay_clips[0].use_count, 1);
    // a is released first, so that b's frame can only come from a decoder that does not depend on
    // a's.
    aviplay_release_avi(&a.avi);
    EXPECT_NE(aviplay_get_frame(&b.avi, 2), nullptr);
    aviplay_release_avi(&b.avi);
    aviplay_handler(msg_set_provider, &ctx);
    EXPECT_EQ(ctx.provider, reinterpret_cast<void *>(&aviplay_frame_provider));
    EXPECT_EQ(ctx.file_index, 0);
    EXPECT_EQ(ctx.default_size, 480);
}

} // namespace
