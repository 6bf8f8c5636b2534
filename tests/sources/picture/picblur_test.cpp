// Picblur's banks and block: the list files, on-demand uses, thumbnails,
// the parameter lines, the keys and the messages that choose pictures.
#include "picblur_fixture.h"

#include "core/engine_clock.h"
#include "core/input_event.h"
#include "gfxlib/gfx_gif_write.h"
#include "gfxlib/gfx_load_ahead.h"
#include "gfxlib/gfx_tga.h"
#include "gfxlib/gfx_thumb.h"
#include "show/midi.h"
#include "support/picture_fixture.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace {

// A small TGA of w x h, 32-bit.
std::vector<uint8_t> tga32(int w, int h, uint8_t seed = 0)
{
    // The type, bit depth and size go into the header and the pattern gives four bytes a pixel, so
    // a 2 x 2 picture carries 16 bytes of pixels. The seed is passed on to the pattern.
    return tga_file(2, 32, w, h, pattern_pixels(w, h, 4, seed));
}

// The members are destroyed in reverse order: first the pack, then the log capture, and the run
// folder last.
class picblur_banks : public picblur_fixture {
protected:
    // A run folder, a pack of these members and msg_load.
    void load(const std::vector<std::string> &config, const std::vector<pack_member> &members)
    {
        // The lines must stand before msg_load, because the load picks its folder and list from
        // them. They add to what is already configured, so a test that loads twice has to call
        // config_clear in between.
        for (const std::string &c : config)
            config_add_line(c.c_str());
        // Without the reset, make_unique would build the new pack while the old one still exists,
        // since the assignment drops the old object last.
        pack.reset();
        pack = std::make_unique<pack_fixture>(members);
        source_ctx ctx;
        picblur_handler(msg_load, &ctx);
    }
    std::vector<std::string> names() const
    {
        // Built in entry order, so a comparison with the wanted names checks the load order as
        // well as the set.
        std::vector<std::string> n;
        for (int32_t i = 0; i < picblur_entry_count; i++)
            n.push_back(picblur_entries[i].name);
        return n;
    }
    run_dir_fixture run;
    log_capture log;
    std::unique_ptr<pack_fixture> pack;
};

TEST_F(picblur_banks, list_fixtures)
{
    // 2 + 252 + 9 + 37 = 300 characters. The row expects both a refused name and the entry
    // one.tga, so the part of the line past the z's has to be read as a line of its own.
    const std::string long_line = "a " + std::string(252, 'z') + "b one.tga" + std::string(37, ' ');
    std::string many;
    // One line more than the 2048 entries that fit. The same file may be listed again and again,
    // each line making its own entry.
    for (int i = 0; i < 2049; i++)
        many += "m one.tga\n";
    // Each row packs its lists as members and writes its disk files beside them. In the 0x0F row
    // the string is split in two because b is a hex digit and would otherwise become part of the
    // escape before it.
    struct row {
        const char *what;
        std::vector<std::string> config;
        std::vector<std::pair<std::string, std::string>> lists;
        std::vector<std::string> disk;      // 2 x 2 pictures under dat\pictures\demo
        std::vector<std::string> want_names;
        // Null leaves the log unchecked for that row; it does not demand an empty log.
        const char *want_log;
    } rows[] = {
        {"top list by dir", {"picblur_dir=demo"}, {{"pictures\\demo\\list.txt", "a one.tga\n"}}, {}, {"one.tga"}, nullptr},
        {"picblur_list with dir", {"picblur_dir=demo", "picblur_list=set.txt"},
         {{"pictures\\demo\\set.txt", "a one.tga\r\n# note\n;x\n\nb two.tga"}}, {}, {"one.tga", "two.tga"}, nullptr},
        {"picblur_list without dir", {"picblur_list=set.txt"}, {{"pictures\\set.txt", "a demo\\one.tga"}}, {},
         {"demo\\one.tga"}, nullptr},
        {"300-character line", {"picblur_dir=demo"}, {{"pictures\\demo\\list.txt", long_line}}, {}, {"one.tga"},
         "Picblur: name too long"},
        {"0x0F ends the list at an empty line", {"picblur_dir=demo"},
         {{"pictures\\demo\\list.txt", "a one.tga\x0f\x0f" "b two.tga\n"}}, {}, {"one.tga"}, nullptr},
        {"noload bank", {"picblur_dir=demo"},
         {{"pictures\\demo\\list.txt", "bank,3,sea,noload\n"}, {"pictures\\demo\\sea\\list.txt", "s wave.tga\n"}},
         {"sea\\wave.tga"}, {"wave.tga"}, nullptr},
        {"wildcard without matches", {"picblur_dir=demo"}, {{"pictures\\demo\\list.txt", "x *.png\n"}}, {}, {},
         "Picblur: No files found with wildcard (pictures\\demo\\*.png)"},
        {"wildcard with three matches", {"picblur_dir=demo"}, {{"pictures\\demo\\list.txt", "x w*.tga\n"}},
         {"w2.tga", "w1.tga", "w3.tga", "other.tga"}, {"w1.tga", "w2.tga", "w3.tga"}, nullptr},
        {"a bank that names itself", {"picblur_dir=demo"},
         {{"pictures\\demo\\list.txt", "bank,1,loop\n"}, {"pictures\\demo\\loop\\list.txt", "a one.tga\nbank,2,loop\n"}},
         {"loop\\one.tga"}, {"one.tga"}, "Picblur: bank list pictures\\demo\\loop\\list.txt is already being read"},
        {"unsafe bank name", {"picblur_dir=demo"}, {{"pictures\\demo\\list.txt", "bank,1,..\n"}}, {}, {},
         "Picblur: bank name refused"},
        {"the 2,049th picture", {"picblur_dir=demo"},
         {{"pictures\\demo\\list.txt", "bank,1,many,noload\n"}, {"pictures\\demo\\many\\list.txt", many}},
         {"many\\one.tga"}, {}, "Picblur: max files reached (2048)"},
        {"no banks at all", {"picblur_dir=<none>"}, {{"pictures\\<none>\\list.txt", "a one.tga\n"}}, {}, {}, nullptr},
    };
    // All rows share one run folder, so the disk files of a row are still there for the rows after
    // it. A new wildcard row has to allow for them.
    for (const row &r : rows) {
        SCOPED_TRACE(r.what);
        // Entries and config lines outlive a load. Without both clears a row would also see the
        // pictures and the folder of the row before.
        picblur_clear();
        config_clear();
        std::vector<pack_member> members;
        for (const auto &[name, text] : r.lists)
            members.push_back(text_member(name, text));
        members.push_back({"pictures\\demo\\one.tga", tga32(2, 2)});
        members.push_back({"pictures\\demo\\two.tga", tga32(3, 2)});
        // Written before the load, since wildcards are matched against the folder while the list
        // is being read.
        for (const std::string &d : r.disk)
            run.write_data("pictures\\demo\\" + d, tga32(2, 2));
        load(r.config, members);
        // Checked by count alone: want_names is empty in this row, while the load leaves 2048
        // entries of the same name.
        if (std::string(r.what) == "the 2,049th picture") {
            EXPECT_EQ(picblur_entry_count, 2048);
        } else {
            EXPECT_EQ(names(), r.want_names);
        }
        if (r.want_log) {
            EXPECT_TRUE(log.contains_text(r.want_log)) << r.want_log;
        }
    }
}

// The start-up names every picture the banks will load, header-only
// banks and banks of banks included, and has them decoded ahead: the
// load then gives the same entries and bytes, the same picture cache in
// the same order, the same log lines and the same memory count as a load
// without it, a missing and a corrupt picture reported as ever.
TEST_F(picblur_banks, a_load_with_its_pictures_named_ahead_is_the_load_without)
{
    // A 5 x 4 picture has 18 header bytes and 80 pixel bytes. Cut to 30, it keeps a complete
    // header and 12 pixel bytes, so its size still reads well and only the decoding of the pixels
    // fails.
    std::vector<uint8_t> corrupt = tga32(5, 4);
    corrupt.resize(30);
    const std::vector<pack_member> members = {
        text_member("pictures\\demo\\list.txt",
                    "a one.tga\r\nb lost.tga\nc bad.tga\nd ../up.tga\nbank,1,sea,noload\nbank,2,deep\ne two.tga\n"),
        text_member("pictures\\demo\\sea\\list.txt", "s wave.tga\n"),
        text_member("pictures\\demo\\deep\\list.txt", "f three.tga\nbank,3,sea\n"),
        {"pictures\\demo\\one.tga", tga32(4, 3, 1)},
        {"pictures\\demo\\two.tga", tga32(3, 5, 2)},
        {"pictures\\demo\\bad.tga", corrupt},
        {"pictures\\demo\\sea\\wave.tga", tga32(6, 2, 3)},
        {"pictures\\demo\\deep\\three.tga", tga32(2, 7, 4)},
    };
    // What a load leaves behind, held by value so that it outlives the clears of the next run. The
    // defaulted comparison covers every field, so a field added here is compared without further
    // code.
    struct outcome {
        std::vector<std::string> entries, cache, log;
        std::vector<std::vector<uint8_t>> pixels;
        int64_t counted = 0;
        bool operator==(const outcome &) const = default;
    };
    // Both runs go through the same steps and differ only in the load-ahead, so any difference
    // between the outcomes comes from it.
    auto run_load = [&](bool ahead) {
        // The entries and the picture cache both have to go. A picture left from the first run
        // could spare the second one work and change its cache order, log or memory count.
        picblur_clear();
        gfx_cache_clear();
        config_clear();
        config_add_line("picblur_dir=demo");
        pack.reset();
        pack = std::make_unique<pack_fixture>(members);
        // Naming the pictures needs the config and the pack in place, as it reads the same list
        // files as the load. It has to come before msg_load to have any effect.
        if (ahead) {
            std::vector<std::string> named;
            picblur_ahead_names(named);
            // A list's own pictures come before those of its banks, so two.tga precedes wave.tga
            // though its line stands after the bank lines. wave.tga appears twice because both the
            // top list and the deep bank lead to sea. Missing and corrupt files are named too.
            EXPECT_EQ(named, (std::vector<std::string>{"pictures\\demo\\one.tga", "pictures\\demo\\lost.tga",
                                                       "pictures\\demo\\bad.tga", "pictures\\demo\\../up.tga",
                                                       "pictures\\demo\\two.tga", "pictures\\demo\\sea\\wave.tga",
                                                       "pictures\\demo\\deep\\three.tga",
                                                       "pictures\\demo\\sea\\wave.tga"}));
            gfx_load_ahead_start(named);
        }
        outcome o;
        log_capture lines;
        // Read after the load-ahead has started and just before the load, so the difference must
        // come out the same whether or not decoding began earlier.
        const int64_t before = alloc_mem_total;
        source_ctx ctx;
        picblur_handler(msg_load, &ctx);
        o.counted = alloc_mem_total - before;
        o.log = lines.lines();
        for (int32_t i = 0; i < picblur_entry_count; i++) {
            const picture &pic = picblur_entries[i].pic;
            o.entries.push_back(std::string(picblur_entries[i].path) + " " + std::to_string(pic.width) + "x" +
                                std::to_string(pic.height));
            // A header-only entry has no pixels. Both iterators are then null and give an empty
            // vector, with no offset added to a null pointer.
            o.pixels.emplace_back(pic.pixels, pic.pixels ? pic.pixels + gfx_picture_bytes(pic) : pic.pixels);
        }
        for (int32_t i = 0; i < gfx_cache_count; i++)
            o.cache.push_back(gfx_cache[i]->name);
        gfx_load_ahead_stop();
        return o;
    };
    const outcome serial = run_load(false);
    // Of the eight names, lost.tga, bad.tga and ../up.tga give no entry. That leaves one, two,
    // three and wave twice.
    EXPECT_EQ(serial.entries.size(), 5u);
    EXPECT_TRUE(std::find(serial.log.begin(), serial.log.end(), "FILEREAD ERROR: pictures\\demo\\bad.tga") !=
                serial.log.end());
    const outcome ahead = run_load(true);
    // This comparison decides. The two after it repeat parts of it so that a failure shows which
    // log line or cache name differs.
    EXPECT_TRUE(ahead == serial);
    EXPECT_EQ(ahead.log, serial.log);
    EXPECT_EQ(ahead.cache, serial.cache);
    // No picture decoded ahead may stay behind once the load has used them and the load-ahead has
    // stopped.
    EXPECT_EQ(gfx_load_ahead_held(), 0u);
}

TEST_F(picblur_banks, entries_carry_their_key_bank_path_and_load_mode)
{
    // The wildcard's file and the bank's file lie on disk, while two.tga comes from the pack, so
    // one load draws on both sources.
    run.write_data("pictures\\demo\\sea\\wave.tga", tga32(4, 2));
    run.write_data("pictures\\demo\\w1.tga", tga32(2, 2));
    load({"picblur_dir=demo"}, {text_member("pictures\\demo\\list.txt", "b Two.tga\nx w*.tga\nbank,3,sea,noload\n"),
                                text_member("pictures\\demo\\sea\\list.txt", "s wave.tga\n"),
                                {"pictures\\demo\\two.tga", tga32(3, 2)}});
    ASSERT_EQ(picblur_entry_count, 3);
    const picblur_entry &a = picblur_entries[0], &w = picblur_entries[1], &s = picblur_entries[2];
    // The list says \"b Two.tga\": the key is stored in upper case and the path in lower case.
    EXPECT_EQ(a.key, 'B');
    EXPECT_STREQ(a.path, "pictures\\demo\\two.tga");
    // 255 marks an entry that comes from the top list and not from a numbered bank.
    EXPECT_EQ(a.bank, 255);
    EXPECT_NE(a.pic.pixels, nullptr);
    // Pictures found by a wildcard get the key '_' and not the letter of their line, here x.
    EXPECT_EQ(w.key, '_');
    EXPECT_STREQ(w.path, "pictures\\demo\\w1.tga");
    EXPECT_EQ(s.bank, 3);
    // A noload bank reads the header only: the width is known while the pixels stay null until a
    // use asks for them.
    EXPECT_EQ(s.on_demand, 1);
    EXPECT_EQ(s.pic.pixels, nullptr);
    EXPECT_EQ(s.pic.width, 4);
    // The full loads are the picture cache's, owned by "picblur".
    ASSERT_EQ(gfx_cache_count, 2);
    EXPECT_EQ(gfx_cache[0]->owner, "picblur");
    // The cache holds the address of the picture inside the entry, not a copy, so an entry must
    // not move while the cache refers to it.
    EXPECT_EQ(gfx_cache[0]->pic, &picblur_entries[0].pic);
}

TEST_F(picblur_banks, pictures_below_two_pixels_or_names_that_do_not_fit_are_refused)
{
    // The widening mixes each sample from two rows and two columns, so a picture one row high has
    // no second row to read.
    run.write_data("pictures\\demo\\line.tga", tga32(30, 1));
    std::string long_name(130, 'q');
    load({"picblur_dir=demo"}, {text_member("pictures\\demo\\list.txt", "a line.tga\nb " + long_name + ".tga\n")});
    EXPECT_EQ(picblur_entry_count, 0);
    EXPECT_TRUE(log.contains_text("Picblur: pictures\\demo\\line.tga is 30x1"));
    EXPECT_TRUE(log.contains_text("Picblur: name too long"));
}

TEST_F(picblur_banks, on_demand_uses_count_per_channel_through_deactivate_select_and_copy)
{
    run.write_data("pictures\\demo\\sea\\a.tga", tga32(16, 12, 1));
    run.write_data("pictures\\demo\\sea\\b.tga", tga32(16, 12, 2));
    load({"picblur_dir=demo"}, {text_member("pictures\\demo\\list.txt", "bank,1,sea,noload\n"),
                                text_member("pictures\\demo\\sea\\list.txt", "a a.tga\nb b.tga\n")});
    ASSERT_EQ(picblur_entry_count, 2);
    picblur_entry &a = picblur_entries[0];
    picblur_params b0 = fresh(0), b1 = fresh(1);
    std::vector<uint32_t> f;
    // A block takes its use at its first paint with a picture. The count goes 0, 1, 2 here, and
    // the first of the two paints brings in the pixels.
    paint(b0, 0, f);
    paint(b1, 1, f);
    EXPECT_EQ(a.use_count, 2);
    EXPECT_NE(a.pic.pixels, nullptr);
    // Painting again counts nothing more.
    paint(b0, 0, f);
    EXPECT_EQ(a.use_count, 2);

    source_ctx ctx;
    ctx.params = &b0;
    // Gives up the use of this one block. Channel 1 still holds its own, so the pixels have to
    // stay.
    picblur_handler(msg_deactivate, &ctx);
    EXPECT_EQ(a.use_count, 1);
    EXPECT_NE(a.pic.pixels, nullptr);

    // Channel 1 picks the other picture: the count drops and stays down.
    ctx.params = &b1;
    // msg_select takes the number of the picture from file_index and applies it to the block in
    // params.
    ctx.file_index = 1;
    picblur_handler(msg_select, &ctx);
    paint(b1, 1, f);
    // Channel 1 held the last use of the first picture, so its pixels are freed. Its size stays,
    // and the entry can be loaded again later.
    EXPECT_EQ(a.use_count, 0);
    EXPECT_EQ(a.pic.pixels, nullptr);
    EXPECT_EQ(a.pic.width, 16);
    EXPECT_EQ(picblur_entries[1].use_count, 1);

    // A copied block holds a use of its own.
    picblur_params b2 = b1;
    ctx.params = &b2;
    // Copying the struct also copies its mark of holding a use, without the entry knowing.
    // msg_copy makes up for that by counting one more, and the paint after it must not count
    // again.
    picblur_handler(msg_copy, &ctx);
    EXPECT_EQ(b2.changed, 1);
    EXPECT_EQ(picblur_entries[1].use_count, 2);
    paint(b2, 2, f);
    EXPECT_EQ(picblur_entries[1].use_count, 2);

    // A negative or past-the-end index selects nothing.
    for (int32_t bad : {-1, 2}) {
        // 2 equals the entry count and so is the first index out of range. The block must keep
        // picture 1 in both cases.
        ctx.params = &b2;
        ctx.file_index = bad;
        picblur_handler(msg_select, &ctx);
        EXPECT_EQ(b2.pic, 1);
    }
    // Two blocks hold the second picture, so only the second of these messages brings the count to
    // 0 and frees the pixels.
    for (picblur_params *b : {&b1, &b2}) {
        ctx.params = b;
        picblur_handler(msg_deactivate, &ctx);
    }
    EXPECT_EQ(picblur_entries[1].use_count, 0);
    EXPECT_EQ(picblur_entries[1].pic.pixels, nullptr);
}

TEST_F(picblur_banks, many_threads_on_one_entry_load_it_once_and_free_it_once)
{
    run.write_data("pictures\\demo\\sea\\a.tga", tga32(16, 12, 1));
    load({"picblur_dir=demo"}, {text_member("pictures\\demo\\list.txt", "bank,1,sea,noload\n"),
                                text_member("pictures\\demo\\sea\\list.txt", "a a.tga\n")});
    ASSERT_EQ(picblur_entry_count, 1);
    // The entry is header-only at this point, so the count has to come back to this value once the
    // last use is gone.
    const int64_t before = alloc_mem_total;
    constexpr int n = 8;
    // All eight blocks are made for channel 0, yet eight uses are counted later: a use belongs to
    // the block, not to the channel number.
    std::vector<picblur_params> blocks(n, fresh(0));
    std::atomic<int> holding{0};
    std::vector<uint8_t *> seen(n);
    std::vector<std::thread> threads;
    for (int k = 0; k < n; k++)
        threads.emplace_back([&, k] {
            // The count can fall to 0 and rise again at any moment of these rounds, so loads and
            // frees by different threads meet. A successful acquire returns false.
            for (int r = 0; r < 50; r++) {
                EXPECT_FALSE(picblur_acquire(blocks[k]));
                picblur_release_block(blocks[k]);
            }
            // This use is kept beyond the end of the thread, and a thread of the second group
            // gives it back.
            picblur_acquire(blocks[k]);
            seen[k] = picblur_entries[0].pic.pixels;
            holding++;
            // Holds every thread here until all eight have a use. The pixels seen must still be
            // the same afterwards, because a load by a later thread may not replace a picture
            // already in use.
            while (holding < n)
                std::this_thread::yield();
            EXPECT_EQ(seen[k], picblur_entries[0].pic.pixels);
        });
    for (std::thread &t : threads)
        t.join();
    EXPECT_EQ(picblur_entries[0].use_count, n);
    // Destroying a std::thread that is still joinable ends the program, so the joins have to come
    // before this clear.
    threads.clear();
    for (int k = 0; k < n; k++)
        threads.emplace_back([&, k] { picblur_release_block(blocks[k]); });
    for (std::thread &t : threads)
        t.join();
    EXPECT_EQ(picblur_entries[0].use_count, 0);
    EXPECT_EQ(picblur_entries[0].resident, 0);
    EXPECT_EQ(picblur_entries[0].pic.pixels, nullptr);
    EXPECT_EQ(alloc_mem_total, before);
}

TEST_F(picblur_banks, thumbnails_are_written_read_and_made_again_when_stored_at_another_width)
{
    // Set before the load, because the thumbnails and their files are made during it.
    engine_settings.gui_fullscreen_selector = 1;
    run.write_data("pictures\\demo\\big.tga", tga32(512, 384, 3));
    std::vector<uint8_t> grey(64 * 48);
    // The product wraps at 256, so the greys run through many values and neighbouring samples
    // differ.
    for (size_t i = 0; i < grey.size(); i++)
        grey[i] = (uint8_t)(i * 5);
    run.write_data("pictures\\demo\\grey.tga", tga_file(3, 8, 64, 48, grey));
    // At 128 columns the height would be 4 x 128 / 1000, which is 0 in integers and has to be
    // raised to 1.
    run.write_data("pictures\\demo\\wide.tga", tga32(1000, 4));
    // A stored thumbnail 64 wide is refused and made again.
    run.write_data("pictures\\demo\\grey.tga.thumb", tga_file(2, 24, 64, 48, pattern_pixels(64, 48, 3)));
    load({"picblur_dir=demo"}, {text_member("pictures\\demo\\list.txt", "a big.tga\nb grey.tga\nc wide.tga\n")});
    ASSERT_EQ(picblur_entry_count, 3);

    std::vector<uint8_t> file = read_file((run.path() / "dat/pictures/demo/big.tga.thumb").string());
    // 512 x 384 shrinks to 128 x 96. A row of 128 pixels takes 384 bytes at three bytes each, and
    // the TGA header takes 18.
    ASSERT_EQ(file.size(), 18u + 96 * 384);
    // Uncompressed colour (2), width 128 and height 96 with the low byte first, 24 bits. The last
    // byte, 0, puts the origin at the bottom left, so the rows are stored from the bottom up.
    EXPECT_EQ(std::vector<uint8_t>(file.begin(), file.begin() + 18),
              (std::vector<uint8_t>{0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 128, 0, 96, 0, 24, 0}));
    const picture &t = picblur_entries[0].thumb;
    ASSERT_EQ(t.width, 128);
    ASSERT_EQ(t.height, 96);
    // The file's first row is the thumbnail's bottom row.
    const uint8_t *bottom = t.pixels + 95 * 128 * 4;
    // The file has three bytes a pixel and the picture in memory four, hence the two strides. The
    // fourth byte is not stored.
    for (int x = 0; x < 128; x++)
        for (int c = 0; c < 3; c++)
            ASSERT_EQ(file[18 + x * 3 + c], bottom[x * 4 + c]);
    // The same bytes as the library's 128-column thumbnail.
    std::vector<uint32_t> ref(128 * 96);
    gfx_thumb_128(ref.data(), 128, 96, reinterpret_cast<const uint32_t *>(picblur_entries[0].pic.pixels), 512, 384, 512);
    EXPECT_EQ(0, memcmp(ref.data(), t.pixels, ref.size() * 4));

    // Grey: four samples averaged into blue, green and red.
    const picture &g = picblur_entries[1].thumb;
    ASSERT_EQ(g.width, 128);
    ASSERT_EQ(g.height, 96);
    // Steps of half a thumbnail pixel in 16.16 fixed point: 63 x 65536 / (2 x 128) is 63 x 256.
    // Using 63 and 47 rather than 64 and 48 keeps the samples inside the picture.
    const uint32_t sx = 63 * 256, sy = (47 * 65536) / (2 * 96);
    for (uint32_t y : {0u, 50u, 95u})
        for (uint32_t x : {0u, 77u, 127u}) {
            // For x = 77 the two columns are 154 x 16128 >> 16 = 37 and 155 x 16128 >> 16 = 38.
            // For x = 127 both are 62.
            uint32_t c0 = (2 * x * sx) >> 16, c1 = ((2 * x + 1) * sx) >> 16;
            uint32_t r0 = (2 * y * sy) >> 16, r1 = ((2 * y + 1) * sy) >> 16;
            uint32_t v = ((uint32_t)grey[r0 * 64 + c0] + grey[r0 * 64 + c1] + grey[r1 * 64 + c0] + grey[r1 * 64 + c1]) >> 2;
            // The multiplication puts the same grey into the three colour bytes and leaves the
            // fourth at 0.
            EXPECT_EQ(reinterpret_cast<const uint32_t *>(g.pixels)[y * 128 + x], v * 0x010101u);
        }
    // The stored thumbnail, 64 x 48 at three bytes, would be 9234 bytes long; this size shows that
    // the file was written anew.
    EXPECT_EQ(read_file((run.path() / "dat/pictures/demo/grey.tga.thumb").string()).size(), 18u + 96 * 384);
    // A panorama still gets one row.
    EXPECT_EQ(picblur_entries[2].thumb.height, 1);

    // The provider hands out thumbnails of kind 1.
    int kind = 0;
    // With no place for a picture the provider still returns the number of entries and the kind,
    // so a caller can ask for these first.
    EXPECT_EQ(picblur_frame_provider(nullptr, 0, &kind), 3);
    EXPECT_EQ(kind, 1);
    picture *out = nullptr;
    picblur_frame_provider(&out, 0, nullptr);
    EXPECT_EQ(out, &picblur_entries[0].thumb);
    // The pointer still holds the first thumbnail here, so the null shows that an index past the
    // end overwrites it.
    picblur_frame_provider(&out, 5, nullptr);
    EXPECT_EQ(out, nullptr);
}

TEST_F(picblur_banks, browse_steps_go_round_the_folder_in_name_order)
{
    for (int i = 0; i < 5; i++)
        run.write_data("pictures\\demo\\shots\\s" + std::to_string(i) + ".jpg",
                       jpeg_file(4, 4, 3, pattern_pixels(4, 4, 3, (uint8_t)i)));
    load({"picblur_dir=demo"}, {text_member("pictures\\demo\\list.txt", "f <browse> shots\n")});
    ASSERT_EQ(picblur_entry_count, 1);
    picblur_entry &e = picblur_entries[0];
    EXPECT_EQ(e.browse, 1);
    EXPECT_STREQ(e.path, "pictures\\demo\\shots\\s0.jpg");
    EXPECT_NE(e.pic.pixels, nullptr);
    // A browse entry's picture stays out of the picture cache, unlike the other full loads.
    EXPECT_EQ(gfx_cache_count, 0);

    auto alt = [&](uint8_t key) {
        input = input_event{};
        input.type = input_key_down;
        input.key = key;
        input.alt = input.lalt = 1;
        send(picblur_handler, msg_input);
    };
    // The Alt keys step the browse entry that the block has chosen, so the choice comes first.
    p().pic = 0;
    // One step back from file 0 wraps round to 4, the last of the five.
    alt('Q');
    EXPECT_EQ(e.browse_pos, 4);
    EXPECT_STREQ(e.path, "pictures\\demo\\shots\\s4.jpg");
    // The picture was loaded in full at the start. After a step the entry turns to loading on
    // demand, with the old file's pixels dropped.
    EXPECT_EQ(e.on_demand, 1);
    EXPECT_EQ(e.pic.pixels, nullptr);
    alt('W');
    EXPECT_EQ(e.browse_pos, 0);
    // The next paint loads the new file.
    paint();
    EXPECT_NE(e.pic.pixels, nullptr);
    EXPECT_EQ(e.use_count, 1);
    // The step drops the use together with the old file's pixels. The next paint has to take a new
    // use, which brings the count back to 1 and not to 2.
    alt('W');
    EXPECT_EQ(e.use_count, 0);
    paint();
    EXPECT_EQ(e.use_count, 1);
    EXPECT_STREQ(e.path, "pictures\\demo\\shots\\s1.jpg");
}

TEST_F(picblur_banks, a_gif_plays_its_frames_through_the_spare_frame)
{
    gfx_gif_file *m = gfx_gif_new();
    m->screen->width = 4;
    m->screen->height = 2;
    m->screen->global_map = 1;
    m->screen->map_bits = 1;
    ASSERT_TRUE(gfx_gif_map_set_count(m->screen->map, 2));
    // Two map entries of four bytes: a leading byte, then red, green and blue. Index 0 is black,
    // and index 1 is 250, 120, 30.
    uint8_t colours[8] = {255, 0, 0, 0, 255, 250, 120, 30};
    memcpy(m->screen->map->entries, colours, 8);
    for (int k = 0; k < 2; k++) {
        gfx_gif_image *im = gfx_gif_append_image(m);
        im->width = 4;
        im->height = 2;
        ASSERT_TRUE(gfx_gif_image_alloc_rows(im));
        // One index byte a pixel, 4 x 2 = 8 of them. Frame 0 is all index 0 and frame 1 all index
        // 1, so the colour tells which frame is shown.
        memset(im->pixels, k, 8);
    }
    // gfx_gif_write gets a full path, so the folder has to exist before it opens the file.
    std::filesystem::create_directories(run.path() / "dat/pictures/demo");
    ASSERT_TRUE(gfx_gif_write((run.path() / "dat/pictures/demo/anim.gif").string().c_str(), m));
    gfx_gif_file_free(m);
    load({"picblur_dir=demo"}, {text_member("pictures\\demo\\list.txt", "g anim.gif\n")});
    ASSERT_EQ(picblur_entry_count, 1);
    EXPECT_EQ(picblur_entries[0].animated, 1);
    p() = fresh();
    EXPECT_EQ(p().gif, 1);
    p().blur = 0;
    p().pos_x = p().pos_y = 0.5f;
    paint();
    EXPECT_EQ(picblur_entries[0].frame_count, 2);
    // Frame 0 is black; centred at (8, 6): columns 6..9, rows 5..6.
    EXPECT_EQ(out(6, 5) & 0xFFFFFF, 0u);
    // Half a frame a step at speed 255: frame 1 after two steps.
    p().gif_speed = 255;
    source_ctx ctx;
    ctx.params = block.data();
    ctx.step = 33;
    input = input_event{};
    // The tick sets the position from the pointer. 8 of 16 and 6 of 12 are both 0.5, so the
    // picture stays centred for the second paint.
    input.x = 8;
    input.y = 6;
    ctx.input = &input;
    picblur_handler(msg_tick, &ctx);
    EXPECT_EQ(p().gif_frame, 1);
    // From a trail of 0 only the picture's share is left: 250, 120 and 30 become 248, 119 and 29.
    memset(trail(), 0, (size_t)x_res * y_res * 4);
    paint();
    // Blur 0 from a black trail: 254/256 of each byte.
    EXPECT_EQ(out(6, 5) & 0xFFFFFF, (uint32_t)(250 * 254 >> 8) << 16 | (uint32_t)(120 * 254 >> 8) << 8 | (30 * 254 >> 8));
    // Column 5 lies just left of the picture's columns 6 to 9 and has to stay black.
    EXPECT_EQ(out(5, 5), 0u);
}

class picblur_block : public picblur_fixture {};

TEST_F(picblur_block, lines_clamp_and_save_writes_every_field)
{
    // The entry's name is what the save writes in its pic line, so it has to be known here.
    add_entry(16, 12, [](int, int) { return 0u; }, gfx_kind_32bit, "one.tga");
    struct row {
        const char *line;
        // A pointer to member lets one loop read a different field for each row.
        int32_t picblur_params::*field;
        int32_t want;
    } ints[] = {
        {"rot_speed,5000", &picblur_params::rot_speed, 999},  {"scale_anim_time,1", &picblur_params::scale_anim_time, 2},
        {"blur,300", &picblur_params::blur, 127},             {"blur,-5", &picblur_params::blur, 0},
        {"color_cut,9", &picblur_params::color_cut, 7},        {"rand_chop,-1", &picblur_params::rand_chop, 0},
        {"gif_speed,256", &picblur_params::gif_speed, 255},   {"scale,-4", &picblur_params::scale, 0},
        {"rand_size,99999999", &picblur_params::rand_size, 1 << 20},
    };
    for (const row &r : ints) {
        line(picblur_handler, r.line);
        EXPECT_EQ(p().*(r.field), r.want) << r.line;
    }
    // The switch takes words as well as numbers, and any number but 0 is stored as 1.
    for (auto [text, want] : {std::pair{"scale_zoom,on", 1}, {"scale_zoom,off", 0}, {"scale_zoom,7", 1}, {"scale_zoom,0", 0}}) {
        line(picblur_handler, text);
        EXPECT_EQ(p().scale_zoom, want) << text;
    }
    line(picblur_handler, "pos_x,5");
    EXPECT_EQ(p().pos_x, 1.0f);
    line(picblur_handler, "pos_x,-2");
    EXPECT_EQ(p().pos_x, 0.0f);
    // With red off the save has a red_off line to write, and it comes last.
    p().red = 0;
    std::vector<std::string> lines = save(picblur_handler);
    ASSERT_GE(lines.size(), 20u);
    EXPECT_EQ(lines[0], "pic,one.tga");
    EXPECT_EQ(lines.back(), "red_off");
    line(picblur_handler, "red_off");
    EXPECT_EQ(p().red, 0);
    p().red = 1;
    line(picblur_handler, "red_off");
    EXPECT_EQ(p().red, 1);
}

TEST_F(picblur_block, pic_and_load_lines_choose_and_add_entries)
{
    run_dir_fixture run;
    log_capture log;
    run.write_data("extra\\more.tga", tga32(4, 4));
    add_entry(16, 12, [](int, int) { return 0u; }, gfx_kind_32bit, "one.tga");
    // The line gives key, path and an optional display name. The key is raised to upper case, and
    // the entry goes to bank 0.
    line(picblur_handler, "load,k extra\\more.tga name=shine");
    ASSERT_EQ(picblur_entry_count, 2);
    EXPECT_EQ(picblur_entries[1].key, 'K');
    EXPECT_EQ(picblur_entries[1].bank, 0);
    EXPECT_STREQ(picblur_entries[1].display_name, "shine");
    // The display name is enough to find the picture; its path need not be given.
    line(picblur_handler, "pic,shine");
    EXPECT_EQ(p().pic, 1);
    EXPECT_EQ(p().changed, 1);
    // A name that is not found is logged and leaves the chosen picture as it was.
    line(picblur_handler, "pic,nothing.tga");
    EXPECT_TRUE(log.contains("Picblur: image nothing.tga not found"));
    EXPECT_EQ(p().pic, 1);
    // A path that climbs out of the data folder adds no entry.
    line(picblur_handler, "load,k ..\\secret.tga");
    EXPECT_EQ(picblur_entry_count, 2);
}

TEST_F(picblur_block, keys_step_pictures_banks_and_effects)
{
    auto entry = [&](uint8_t bank, char key) {
        int32_t i = add_entry(16, 12, [](int, int) { return 0u; });
        picblur_entries[i].bank = bank;
        picblur_entries[i].key = key;
    };
    // Entries 0, 1 and 5 belong to the top list, and 2, 3 and 4 to banks 3, 13 and 23. Some keys
    // repeat across the banks, so a choice has to respect the bank.
    entry(255, 'A');
    entry(255, 'B');
    entry(3, 'A');
    entry(13, 'A');
    entry(23, 'A');
    entry(255, 'C');
    p() = fresh();
    auto press = [&](uint8_t k, bool lctrl = false, bool lalt = false, bool rctrl = false) {
        input = input_event{};
        input.type = input_key_down;
        input.key = k;
        input.lctrl = lctrl;
        // ctrl is set for either side, while lctrl and rctrl tell the sides apart.
        input.ctrl = lctrl || rctrl;
        input.rctrl = rctrl;
        input.lalt = input.alt = lalt;
        send(picblur_handler, msg_input);
    };
    press('B', false, false, true);
    EXPECT_EQ(p().color_cut_type, 0);
    // Left Ctrl with a letter picks the picture with that key, and the cut type must not move. The
    // same letter alone steps the cut type.
    press('B', true);
    EXPECT_EQ(p().pic, 1);
    EXPECT_EQ(p().color_cut_type, 0);
    press('B');
    EXPECT_EQ(p().color_cut_type, 1);
    // The step stays within the bank of the current picture: from 1 it passes over 2, 3 and 4 to
    // 5. At the last one it stops and does not wrap.
    press('W');
    EXPECT_EQ(p().pic, 5);
    press('W');
    EXPECT_EQ(p().pic, 5);
    press('Q');
    EXPECT_EQ(p().pic, 1);
    // The digit alone picks bank 3, with Ctrl bank 13 and with Alt bank 23.
    for (auto [k, ctrl, alt, pic] : {std::tuple{'3', false, false, 2}, {'3', true, false, 3}, {'3', false, true, 4}}) {
        press((uint8_t)k, ctrl, alt);
        EXPECT_EQ(p().pic, pic);
    }
    // Bank 7 has no pictures, so the choice stays.
    press('7');
    EXPECT_EQ(p().pic, 4);
    // The keys move the blur by 4 and leave out a step that goes too far instead of clamping it:
    // 122 becomes 126, but 123 stays, as does 4 on the way down.
    p().blur = 122;
    press('X');
    EXPECT_EQ(p().blur, 126);
    p().blur = 123;
    press('X');
    EXPECT_EQ(p().blur, 123);
    p().blur = 5;
    press('Z');
    EXPECT_EQ(p().blur, 1);
    p().blur = 4;
    press('Z');
    EXPECT_EQ(p().blur, 4);

    p().scale = 10;
    // The encoder, unlike the blur keys, clamps: from 10 down it ends at 0, and from 250 up at
    // 255.
    encoder(0, 2, -3);
    send(picblur_handler, msg_input);
    EXPECT_EQ(p().scale, 0);
    p().scale = 250;
    encoder(0, 2, 20);
    input.lctrl = 1;
    send(picblur_handler, msg_input);
    EXPECT_EQ(p().scale, 255);
}

TEST_F(picblur_block, swap_exchanges_channels_0_to_3_only_and_tick_follows_the_pointer)
{
    add_entry(16, 12, [](int, int) { return 0u; });
    scale_wid[0] = 11;
    scale_wid[1] = 22;
    void *spare0 = frame_pool[0], *spare1 = frame_pool[1];
    // Cleared first, so that the 1 checked later comes from a swap.
    p().changed = 0;
    source_ctx ctx;
    ctx.params = block.data();
    ctx.swap_a = 0;
    // Channel 5 has no spare frame of its own to exchange, so the swap must leave channel 0
    // untouched.
    ctx.swap_b = 5;
    picblur_handler(msg_swap, &ctx);
    EXPECT_EQ(frame_pool[0], spare0);
    EXPECT_EQ(scale_wid[0], 11);
    ctx.swap_b = 1;
    picblur_handler(msg_swap, &ctx);
    EXPECT_EQ(frame_pool[0], spare1);
    EXPECT_EQ(scale_wid[0], 22);
    EXPECT_EQ(p().changed, 1);
    // A second swap puts both spare frames back into their own slots.
    picblur_handler(msg_swap, &ctx);

    input = input_event{};
    input.x = 8;
    input.y = 3;
    p().rand_size = 10;
    p().rand_chop = 0;
    source_ctx tick;
    tick.params = block.data();
    tick.input = &input;
    tick.step = 1;
    picblur_handler(msg_tick, &tick);
    // The pointer's place over the frame size: 8 / 16 and 3 / 12.
    EXPECT_EQ(p().pos_x, 0.5f);
    EXPECT_EQ(p().pos_y, 0.25f);
    // A rand_size of 10 gives ten values around 0, from -5 to 4.
    EXPECT_GE(p().chop_x, -5);
    EXPECT_LE(p().chop_x, 4);
    // 128 x 7.8125e-5 is 0.01, so one step turns the picture by 0.0005.
    EXPECT_FLOAT_EQ(p().rot_pos, (float)(128 * 7.8125e-5 / 20));
}

}  // namespace

namespace {

TEST_F(picblur_block, an_added_picture_joins_bank_0_and_the_touch_pad_places_the_picture)
{
    add_entry(16, 12, [](int, int) { return 0u; });
    picture added{};
    gfx_picture_alloc32(&added, 40, 30);
    source_ctx ctx;
    ctx.picture = &added;
    // Marks the picture as already taken by another receiver, so no entry may be made for it.
    ctx.picture_taken = 1;
    picblur_handler(msg_add_picture, &ctx);
    EXPECT_EQ(picblur_entry_count, 1);
    ctx.picture_taken = 0;
    picblur_handler(msg_add_picture, &ctx);
    ASSERT_EQ(picblur_entry_count, 2);
    EXPECT_EQ(picblur_entries[1].bank, 0);
    // The entry shares the pixels of the added picture and makes no copy.
    EXPECT_EQ(picblur_entries[1].pic.pixels, added.pixels);
    // The work buffer has to grow with the new picture, here to at least 1200 pixels.
    EXPECT_GE(picblur_work_capacity, 40 * 30);
    // The entries go before the release, so that none still points at pixels that have been freed.
    picblur_clear();
    gfx_picture_release(&added);

    midi_name *rx = nullptr, *ry = nullptr;
    // The table ends at a row whose name is null.
    for (midi_name *row = midi_names; row->name; row++) {
        if (strcmp(row->name, "midi_touchpad_x") == 0)
            rx = row;
        if (strcmp(row->name, "midi_touchpad_y") == 0)
            ry = row;
    }
    ASSERT_TRUE(rx && ry);
    // The table is global, so both rows are copied here and put back at the end for the tests that
    // follow.
    const midi_name saved_x = *rx, saved_y = *ry;
    rx->controller = 20;
    ry->controller = 21;
    rx->mapped = ry->mapped = 1;
    midi_touchpad_active = 1;
    midi_touchpad_channel = 0;
    input = input_event{};
    input.type = input_midi_controller;
    input.controller_changed[20] = input.controller_changed[21] = 1;
    input.controller_value[20] = 127;
    input.controller_value[21] = 127;
    send(picblur_handler, msg_input);
    // The full value 127 gives 1 across, but 0 down: the pad counts upwards, while the picture's
    // position counts from the top.
    EXPECT_EQ(p().pos_x, 1.0f);
    EXPECT_EQ(p().pos_y, 0.0f);
    input.controller_value[21] = 0;
    send(picblur_handler, msg_input);
    EXPECT_EQ(p().pos_y, 1.0f);
    // An unmapped row moves nothing.
    ry->mapped = 0;
    input.controller_value[21] = 127;
    send(picblur_handler, msg_input);
    EXPECT_EQ(p().pos_y, 1.0f);
    *rx = saved_x;
    *ry = saved_y;
    midi_touchpad_active = 0;
    midi_touchpad_channel = -1;
}

}  // namespace

namespace {

// The scale animation runs from scale down to scale_anim_min + 1 and back
// within scale_anim_time: with d the time since its first tick (mirrored
// past half the period as T - 1 - d), the value is
// scale - (scale - min - 1) x d / (T / 2) in integers.
TEST_F(picblur_block, the_scale_animation_between_its_ends)
{
    add_entry(16, 12, [](int, int) { return 0u; });
    p().scale = 200;
    p().scale_anim_min = 40;
    p().scale_anim_time = 1000;
    p().scale_anim = 1;
    // Makes the next tick take its own time as the start of the animation.
    p().anim_running = 0;
    input = input_event{};
    source_ctx tick;
    tick.params = block.data();
    tick.input = &input;
    tick.step = 1;
    static const struct {
        int32_t t, scale;
    } cases[] = {
        {5000, 200},  // the first tick starts the clock
        {5250, 121},  // 200 - 159 x 250 / 500
        {5500, 41},   // half the period: the lower end plus one
        {5501, 42},   // mirrored: d = 1000 - 1 - 501 = 498
        {5750, 121},  // d = 249: 200 - 159 x 249 / 500
        {5993, 199},  // d = 6, not 7: 200 - 159 x 6 / 500
        {5999, 200},  // d = 0 again
        {6100, 169},  // the next period: 200 - 159 x 100 / 500
    };
    // The cases run in order on one block, since each of them counts from the start set by the
    // first. The division drops the fraction: 159 x 6 / 500 is 1, giving 199, where a d of 7 would
    // give 2 and so 198.
    for (const auto &c : cases) {
        engine_time = c.t;
        picblur_handler(msg_tick, &tick);
        EXPECT_EQ(p().anim_scale, c.scale) << "at " << c.t;
    }
    // The clock is global and was set by hand, so it goes back to 0 for the other tests.
    engine_time = 0;
}

}  // namespace
