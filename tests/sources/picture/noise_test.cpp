// The noise source: its list and size rule, picture lines, the tick, and
// the row blend of the paint.
#include "channel_fixture.h"

#include "core/engine_clock.h"
#include "gfxlib/gfx_cache.h"
#include "sources/picture/noise.h"
#include "support/isa_levels.h"
#include "support/picture_fixture.h"
#include "support/test_fixtures.h"

#include <deque>

namespace {
// Each test starts with an empty cache, an empty noise list, default parameters and show time 0.
// Pictures usually come in through add_picture and then collect; 8-bit ones are pushed into the
// list by hand, because collection takes only 32-bit pictures.
class noise_test : public channel_fixture {
protected:
    void SetUp() override
    {
        channel_fixture::SetUp();
        gfx_cache_clear();
        noise_pictures.pictures.clear();
        reset(noise_handler);
        engine_time = 0;
    }
    void TearDown() override
    {
        // The source is told to free its own things while the test's pictures still exist; these
        // are released only after the cache is empty too.
        send(noise_handler, msg_free);
        gfx_cache_clear();
        for (picture &pic : pictures)
            gfx_picture_release(&pic);
        channel_fixture::TearDown();
    }
    noise_params &p() { return *reinterpret_cast<noise_params *>(block.data()); }
    // A 32-bit picture of another module, every pixel different.
    picture &add_picture(int w, int h, const char *name, uint8_t kind = gfx_kind_32bit)
    {
        picture &pic = pictures.emplace_back();
        if (kind == gfx_kind_32bit) {
            gfx_picture_alloc32(&pic, w, h);
            // The fourth byte is masked to 0, so tests can compare whole words with the frame.
            // Pixel 0 is 0x203040 and pixel 1 is 0x213243.
            for (int i = 0; i < w * h; i++)
                reinterpret_cast<uint32_t *>(pic.pixels)[i] = (uint32_t)(i * 0x010203u + 0x203040u) & 0xFFFFFFu;
        } else {
            gfx_picture_alloc8(&pic, w, h);
            for (int i = 0; i < w * h; i++)
                pic.pixels[i] = (uint8_t)(i * 7 + 1);
        }
        // The owner has to be a module other than noise, or collection would pass the picture
        // over.
        gfx_cache_add(&pic, name, "picblur");
        return pic;
    }
    void collect() { send(noise_handler, msg_loaded); }
    void render() { send(noise_handler, msg_render); }
    static uint32_t px(const picture &pic, int64_t i) { return reinterpret_cast<const uint32_t *>(pic.pixels)[i]; }
    // A deque keeps its elements in place when it grows at the end, so the references from
    // add_picture and the pointers in the cache and the noise list stay valid. A vector would move
    // them.
    std::deque<picture> pictures;
};
}

namespace {
// Rows of 37 pixels: two steps of sixteen and a tail.
class noise_wide_test : public noise_test {
protected:
    // Set in the constructor because SetUp reads the width. 37 is 2 * 16 + 5, so the tail has five
    // pixels.
    noise_wide_test() { width = 37; }
};
}

// The row blend of 32-bit and grey pictures, three paints running on from
// each other, gives the portable build's bytes at every instruction set:
// blur type 1 past the rule's rows, type 1 and type 0 on rule rows (which
// AVX2 works out by multiplies where the table holds the rule), and the
// same with a byte of the table's row changed (looked up as it stands).
TEST_F(noise_wide_test, the_row_blend_is_the_same_at_every_instruction_set)
{
    add_picture(37, 40, "wide");
    add_picture(37, 40, "grey", gfx_kind_8bit);
    collect();
    // Collection has refused the grey picture, so it is added by hand and becomes picture 1 for
    // the "pic,1" line.
    noise_pictures.pictures.push_back(&pictures.back());
    ASSERT_EQ(noise_pictures.count(), 2);
    // Static reading starts at pixel 0 in every paint, so only the blending with the last output
    // changes the frame from turn to turn.
    line(noise_handler, "attr_static,1");
    // The changed row is one that the blend uses: type 1 looks both inputs up in the row of its
    // blur, 90, while type 0 at blur 40 also needs row 127 - 40 = 87. A row of -1 leaves the table
    // as it is.
    const struct {
        const char *type, *blur;
        int changed_row;
    } cases[] = {
        {"attr_blur_type,1", "attr_blur,200", -1}, {"attr_blur_type,1", "attr_blur,90", -1},
        {"attr_blur_type,0", "attr_blur,40", -1},  {"attr_blur_type,1", "attr_blur,90", 90},
        {"attr_blur_type,0", "attr_blur,40", 87},
    };
    isa_cap_guard guard;
    for (const auto &c : cases) {
        line(noise_handler, c.type);
        line(noise_handler, c.blur);
        const uint8_t kept = c.changed_row < 0 ? 0 : coltab[c.changed_row * 256 + 77];
        // One wrong byte breaks the rule for the whole row, so a path that still multiplied would
        // give a different frame from the portable lookup wherever a colour byte is 77.
        if (c.changed_row >= 0)
            coltab[c.changed_row * 256 + 77] ^= 0x55;
        for (const char *pic : {"pic,0", "pic,1"}) {
            line(noise_handler, pic);
            std::vector<uint32_t> want;
            for (int32_t isa : isa_cap_guard::levels()) {
                guard.cap(isa);
                // The work frame carries the last output from paint to paint. Clearing it gives
                // each instruction set the same start; without this the frames would differ
                // through their history alone.
                frame_clear(slot_work_a[0]);
                for (int turn = 0; turn < 3; turn++)
                    render();
                std::vector<uint32_t> shown(frame_of(), frame_of() + x_res * y_res);
                // The portable frame is the reference, so levels() has to list that level before
                // the others.
                if (isa == gfx_isa_portable)
                    want = shown;
                else
                    EXPECT_EQ(shown, want) << c.type << " " << c.blur << " changed " << c.changed_row << " " << pic
                                           << " isa " << isa;
            }
        }
        // The table is shared by the cases, so the saved byte goes back before the next one runs.
        if (c.changed_row >= 0)
            coltab[c.changed_row * 256 + 77] = kept;
    }
}

TEST_F(noise_test, collection_takes_other_modules_wide_and_tall_32_bit_pictures)
{
    add_picture(16, 40, "a");
    add_picture(8, 40, "narrow");
    add_picture(16, 8, "eight rows");
    add_picture(16, 40, "grey", gfx_kind_8bit);
    // Built by hand because add_picture files everything under another module. It is large enough,
    // so its owner is the reason it is refused.
    picture &own = pictures.emplace_back();
    gfx_picture_alloc32(&own, 16, 40);
    gfx_cache_add(&own, "mine", "noise");
    collect();
    ASSERT_EQ(noise_pictures.count(), 1);
    // The list holds the address of the test's picture, not a copy.
    EXPECT_EQ(noise_pictures.pictures[0], &pictures[0]);
    source_ctx ctx;
    // A picture that turns up after collection is announced by msg_add_picture, which adds it to
    // the list without a new msg_loaded.
    ctx.picture = &add_picture(20, 20, "later");
    noise_handler(msg_add_picture, &ctx);
    EXPECT_EQ(noise_pictures.count(), 2);
}

TEST_F(noise_test, blur_0_shows_the_picture_alone_and_127_freezes_the_last_output)
{
    const picture &pic = add_picture(16, 40, "a");
    collect();
    line(noise_handler, "attr_blur,0");
    line(noise_handler, "attr_pos,35");
    render();
    // Reading runs on through the picture from pixel 35, which is row 2, column 3. A frame row
    // therefore continues into the next picture row instead of wrapping within its own.
    for (int y = 0; y < y_res; y++)
        for (int x = 0; x < x_res; x++)
            ASSERT_EQ(at(x, y), px(pic, 35 + y * 16 + x)) << x << "," << y;
    std::vector<uint32_t> shown(frame_of(), frame_of() + x_res * y_res);
    // At 127 the picture has no weight left. The position moves to 100 as well, so any share of
    // the picture would show up as a change.
    line(noise_handler, "attr_blur,127");
    line(noise_handler, "attr_pos,100");
    render();
    EXPECT_EQ(std::vector<uint32_t>(frame_of(), frame_of() + x_res * y_res), shown);
    // Beyond the table's rows the weight is held at its end.
    line(noise_handler, "attr_blur,5000");
    render();
    EXPECT_EQ(std::vector<uint32_t>(frame_of(), frame_of() + x_res * y_res), shown);
}

TEST_F(noise_test, type_1_adds_both_at_one_row_with_wrapping_bytes)
{
    const picture &pic = add_picture(16, 40, "a");
    collect();
    // The first paint at blur 0 leaves the plain picture as the last output, which gives the type
    // 1 paint known values for both inputs.
    line(noise_handler, "attr_blur,0");
    line(noise_handler, "attr_static,1");
    render();
    std::vector<uint32_t> first(frame_of(), frame_of() + x_res * y_res);
    line(noise_handler, "attr_blur_type,1");
    line(noise_handler, "attr_blur,200");
    render();
    for (int i : {0, 17, 100, x_res * y_res - 1}) {
        uint32_t want = 0;
        for (int shift : {0, 8, 16}) {
            // Both inputs go through row 200 and are added in eight bits: a sum of 300 would be
            // kept as 44, with no carry into the next colour. The index expression is simply i, as
            // picture and frame are both 16 wide.
            uint8_t o = (uint8_t)(first[(size_t)i] >> shift), s = (uint8_t)(px(pic, i / 16 * 16 + i % 16) >> shift);
            want |= (uint32_t)(uint8_t)(T(200, o) + T(200, s)) << shift;
        }
        EXPECT_EQ(frame_of()[i], want) << i;
    }
    line(noise_handler, "attr_blur,9000");
    render();   // held at row 255, never past the table
}

TEST_F(noise_test, shear_256_moves_each_row_one_pixel_further_than_the_last)
{
    const picture &pic = add_picture(16, 40, "a");
    collect();
    line(noise_handler, "attr_blur,0");
    line(noise_handler, "attr_hadd_line,256");
    render();
    for (int y = 0; y < y_res; y++) {
        // Row y starts y pixels further along than plain reading from the row above would put it,
        // and these shifts add up: row 1 starts at 16 + 1 = 17, row 2 at 32 + 3 = 35, row 3 at 48
        // + 6 = 54.
        int64_t start = y * 16 + y * (y + 1) / 2;
        EXPECT_EQ(at(0, y), px(pic, start)) << y;
        EXPECT_EQ(at(x_res - 1, y), px(pic, start + x_res - 1)) << y;
    }
}

TEST_F(noise_test, static_and_solid_choose_where_reading_starts)
{
    const picture &pic = add_picture(16, 40, "a");
    collect();
    line(noise_handler, "attr_blur,0");
    struct row {
        const char *pos, *is_static, *solid;
        int64_t first;
    };
    // The limit is 39 rows of 16, or 624 pixels. With solid on, position 629 wraps to 629 - 624 =
    // 5; with solid off it starts at 0. Static reading and negative positions start at 0 too.
    const int64_t limit = 16 * 39;
    const row cases[] = {
        {"attr_pos,50", "attr_static,0", "attr_solid,1", 50},
        {"attr_pos,50", "attr_static,1", "attr_solid,1", 0},
        {"attr_pos,629", "attr_static,0", "attr_solid,1", 629 - limit},
        {"attr_pos,629", "attr_static,0", "attr_solid,0", 0},
        {"attr_pos,-20", "attr_static,0", "attr_solid,1", 0},
    };
    for (const row &c : cases) {
        for (const char *l : {c.pos, c.is_static, c.solid})
            line(noise_handler, l);
        render();
        EXPECT_EQ(at(0, 0), px(pic, c.first)) << c.pos << " " << c.is_static << " " << c.solid;
    }
}

TEST_F(noise_test, an_8_bit_picture_gives_grey)
{
    picture &grey = pictures.emplace_back();
    gfx_picture_alloc8(&grey, 16, 20);
    for (int i = 0; i < 16 * 20; i++)
        grey.pixels[i] = (uint8_t)(i + 3);
    noise_pictures.pictures.push_back(&grey);
    line(noise_handler, "attr_blur,0");
    render();
    // Pixel (2, 1) is byte 18 of the picture, with value 21, and the same value goes into all
    // three colours. The fourth byte is left out of the check.
    EXPECT_EQ(at(2, 1) & 0xFFFFFF, 0x010101u * (uint8_t)(16 + 2 + 3));
}

TEST_F(noise_test, pic_lines_clamp_numbers_and_look_names_up)
{
    add_picture(16, 40, "a");
    add_picture(16, 40, "b");
    collect();
    struct row {
        const char *text;
        int32_t pic;
    };
    // With two pictures the numbers run from -4 to 1: negative ones name channel frames, the
    // others index the list. A name gives its index, and an empty text gives 0.
    const row cases[] = {{"pic,-7", -4}, {"pic,3", 1}, {"pic,0", 0}, {"pic,b", 1}, {"pic,", 0}};
    for (const row &c : cases) {
        line(noise_handler, c.text);
        EXPECT_EQ(p().pic, c.pic) << c.text;
    }
    log_capture log;
    line(noise_handler, "pic,nothing");
    EXPECT_TRUE(log.contains("Noise: image nothing not found"));
    EXPECT_EQ(p().pic, 0);
    line(noise_handler, "seq,2,99");
    // Both parts of a seq line are clamped: slot 12 becomes 7, the last of eight, and picture -9
    // becomes -4.
    line(noise_handler, "seq,12,-9");
    EXPECT_EQ(p().seq[2], 1);
    EXPECT_EQ(p().seq[7], -4);
}

TEST_F(noise_test, a_sequence_entry_past_the_pictures_renders_nothing)
{
    add_picture(16, 40, "a");
    collect();
    p().pic_seq = 1;
    // The line reader would have clamped this 5 to 0, so render has to check the entry itself. It
    // leaves the frame untouched.
    p().seq[0] = 5;     // set behind the line reader's back
    fill(frame_of(), 0x777777);
    render();
    EXPECT_EQ(at(3, 3), 0x777777u);
}

TEST_F(noise_test, a_channel_frame_is_blended_and_the_own_channel_refused)
{
    add_picture(16, 40, "a");
    collect();
    std::vector<uint32_t> finished((size_t)x_res * y_res, 0x00406080);
    frame_pool[pool_prev_channel1] = finished.data();
    // Picture -2 stands for channel 1's finished frame and -1 for channel 0, the one being
    // rendered here. Taking -2 also marks channel 1 as used by channel 0.
    line(noise_handler, "pic,-2");
    line(noise_handler, "attr_blur,0");
    render();
    EXPECT_EQ(at(5, 5), 0x00406080u);
    EXPECT_EQ(mixer_input_used[0][1], 1);
    fill(frame_of(), 0x111111);
    line(noise_handler, "pic,-1");
    render();
    EXPECT_EQ(at(5, 5), 0x111111u);
    // The pool still points into a local vector, so the entry is cleared before that vector goes
    // away.
    frame_pool[pool_prev_channel1] = nullptr;
}

TEST_F(noise_test, the_tick_ends_for_huge_positions_and_keeps_inside_the_span)
{
    add_picture(16, 40, "a");
    collect();
    // Subtracting the span from 1e300 does not change the number, so wrapping by repeated
    // subtraction would never end. The steps are huge as well: 2000000000 * 255 does not fit in 32
    // bits.
    for (const char *pos : {"attr_pos,1e300", "attr_pos,-1e300", "attr_pos,123456789"}) {
        line(noise_handler, pos);
        line(noise_handler, "attr_add,2000000000");
        line(noise_handler, "attr_addw,2000000000");
        source_ctx ctx;
        ctx.params = block.data();
        ctx.step = 255;
        noise_handler(msg_tick, &ctx);
        EXPECT_GE(p().attr_pos, 0) << pos;
        // The span is the picture's height less the frame's 8 rows, times the width: 32 * 16 =
        // 512.
        EXPECT_LE(p().attr_pos, (40 - 8) * x_res) << pos;
    }
    // A channel frame of 8 rows leaves no span: the position rests at 0.
    size.set(16, 8);
    line(noise_handler, "pic,-2");
    line(noise_handler, "attr_pos,77");
    send(noise_handler, msg_tick);
    EXPECT_EQ(p().attr_pos, 0);
}

TEST_F(noise_test, a_drift_wave_of_period_0_or_less_is_left_out)
{
    const picture &pic = add_picture(16, 40, "a");
    collect();
    line(noise_handler, "attr_blur,0");
    line(noise_handler, "attr_hadd_amp,5000");
    line(noise_handler, "attr_hadd_rand,-3");
    line(noise_handler, "attr_hadd_rand_line,-7");
    for (const char *f : {"attr_hadd_freq,0", "attr_hadd_freq,-5"}) {
        line(noise_handler, f);
        // Both random shifts are set to 0 before the paint, so only the wave with its amplitude of
        // 5000 could move a row. Pixel 49 at (1, 3) shows that it did not.
        line(noise_handler, "attr_hadd_rand,0");
        line(noise_handler, "attr_hadd_rand_line,0");
        render();
        EXPECT_EQ(at(1, 3), px(pic, 3 * 16 + 1)) << f;
    }
}

TEST_F(noise_test, the_list_widens_small_32_bit_pictures_and_refuses_what_cannot_fill)
{
    size.set(640, 480);
    // Type 2 with 32 bits is a true-colour TGA; the grey file below uses type 3 with 8 bits.
    auto tga32 = [](int w, int h) { return tga_file(2, 32, w, h, pattern_pixels(w, h, 4)); };
    pack_fixture pack({text_member("noise\\list.txt", "# textures\r\nsmall.tga\n\n;x\nwide.tga\ngrey.tga\n"
                                                      "tiny.tga\nmissing.tga\n"),
                       {"noise\\small.tga", tga32(320, 200)},
                       {"noise\\wide.tga", tga32(320, 300)},
                       {"noise\\grey.tga", tga_file(3, 8, 320, 300, pattern_pixels(320, 300, 1))},
                       {"noise\\tiny.tga", tga32(640, 8)}});
    log_capture log;
    send(noise_handler, msg_load);
    // Doubled to the frame's width of 640, this picture would have only 400 of the 480 rows
    // needed. The 300 rows of wide.tga become 600 and fit.
    EXPECT_TRUE(log.contains("can't load noise\\small.tga to noise source"));
    EXPECT_TRUE(log.contains("can't load noise\\grey.tga to noise source"));
    EXPECT_TRUE(log.contains("can't load noise\\tiny.tga to noise source"));
    EXPECT_TRUE(log.contains("noise error load noise\\missing.tga"));
    ASSERT_EQ(noise_pictures.count(), 1);
    EXPECT_EQ(noise_pictures.pictures[0]->width, 640);
    EXPECT_EQ(noise_pictures.pictures[0]->height, 600);
    ASSERT_EQ(gfx_cache_count, 1);
    EXPECT_EQ(gfx_cache[0]->name, "noise\\wide.tga");
    EXPECT_EQ(gfx_cache[0]->owner, "noise");
    line(noise_handler, "pic,0");
    // A listed picture is saved by name, so the line does not depend on its place in the list.
    EXPECT_EQ(save(noise_handler)[0], "pic,noise\\wide.tga");
}

TEST_F(noise_test, keys_step_pictures_and_record_the_sequence)
{
    for (const char *n : {"a", "b", "c"})
        add_picture(16, 40, n);
    collect();
    struct row {
        uint8_t key;
        int32_t pic;
    };
    // Q and W step back and forward and wrap around the three pictures. Digit n picks picture n -
    // 1 and records it in the sequence, while 0 does neither; so only 3 and 1 are recorded, as 2
    // and 0.
    const row cases[] = {{'Q', 2}, {'W', 0}, {'W', 1}, {'3', 2}, {'0', 2}, {'1', 0}};
    for (const row &c : cases) {
        key(c.key);
        send(noise_handler, msg_input);
        EXPECT_EQ(p().pic, c.pic) << c.key;
    }
    EXPECT_EQ(p().seq[0], 2);
    EXPECT_EQ(p().seq[1], 0);
    EXPECT_EQ(p().seq_record_pos, 2);
    key('K');
    send(noise_handler, msg_input);
    EXPECT_EQ(p().attr_blur, 62);
}

TEST_F(noise_test, save_writes_every_field_in_order)
{
    line(noise_handler, "pic,-3");
    std::vector<std::string> saved = save(noise_handler);
    ASSERT_EQ(saved.size(), 25u);
    EXPECT_EQ(saved[0], "pic,-3");
    EXPECT_EQ(saved[3], "seq,0,0");
    EXPECT_EQ(saved[11], "attr_pos,0.000000");
    EXPECT_EQ(saved[12], "attr_add," + std::to_string(y_res - 10));
    EXPECT_EQ(saved[24], "attr_solid,1");
}

TEST_F(noise_test, four_channels_at_once_give_the_frames_of_one_at_a_time)
{
    add_picture(16, 40, "a");
    collect();
    // Random shifts and random blur are switched on because they would differ between the two runs
    // if channels drew from one shared sequence. Each channel also gets its own position, 13 * k,
    // to tell their frames apart.
    line(noise_handler, "attr_hadd_rand_line,9");
    line(noise_handler, "attr_blur_rand,20");
    line(noise_handler, "attr_hadd_line,-70");
    expect_four_channels_agree(
        noise_handler,
        [](uint8_t *b, int k) { reinterpret_cast<noise_params *>(b)->attr_pos = 13.0 * k; }, 3);
}
