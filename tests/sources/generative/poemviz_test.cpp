// poemviz: the list and its texts split into words, the layouts' random
// draws, the parameter lines and keys, the drift, and small frames painted
// from hand-made words whose pixels follow from the formulas.
#include "sources/generative/poemviz.h"

#include "core/core_state.h"
#include "core/crand.h"
#include "core/engine_clock.h"
#include "core/input_event.h"
#include "core/source.h"
#include "gfxlib/gfx_draw.h"
#include "gfxlib/gfx_picture.h"
#include "gfxlib/gfx_ttf.h"
#include "sources/generative/generative_sources.h"
#include "sources/generative/gfx_circle_aa.h"
#include "support/frame_size.h"
#include "support/test_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// Reads through raw stream iterators. If the font cannot be opened, the failed stream yields
// nothing and the result is an empty vector, so the words lose their font without an error being
// raised here.
std::vector<uint8_t> font_bytes()
{
    std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A UTF-16 little-endian file with its byte-order mark.
std::vector<uint8_t> utf16(const std::u16string &s, bool bom = true)
{
    std::vector<uint8_t> b;
    if (bom)
        b = {0xFF, 0xFE};
    for (char16_t u : s) {
        // Low byte first, to match the FF FE mark: u'a' becomes 0x61, 0x00.
        b.push_back((uint8_t)(u & 0xFF));
        b.push_back((uint8_t)(u >> 8));
    }
    return b;
}

pack_member bytes_member(const std::string &name, const std::vector<uint8_t> &bytes)
{
    return {name, bytes};
}

// A pack holding the list and the texts, loaded as msg_load loads it; the
// table is emptied again afterwards.
struct list_fixture {
    // The order matters: the pack must exist before the handler looks for its members, and
    // gfx_ttf_init comes before the load because loading renders words with their font. With
    // with_list false the list text is ignored and the pack holds no list at all, which is
    // different from an empty list.
    explicit list_fixture(const std::string &list, std::vector<pack_member> texts = {}, bool with_list = true,
                          bool with_font = false)
    {
        if (with_list)
            texts.push_back(text_member("poemviz\\list.txt", list));
        if (with_font)
            texts.push_back({"fonts\\default.ttf", font_bytes()});
        pack = std::make_unique<pack_fixture>(texts);
        gfx_ttf_init();
        // A fresh context, so load_error can only come from the load that follows.
        ctx = source_ctx{};
        poemviz_handler(msg_load, &ctx);
    }
    ~list_fixture() { poemviz_clear_texts(); }
    std::vector<poemviz_word *> words(int index) const
    {
        std::vector<poemviz_word *> out;
        for (poemviz_word *w = poemviz_words_of(index); w; w = w->next)
            out.push_back(w);
        return out;
    }
    // text_bytes counts bytes, so half of it is the number of UTF-16 units: 2048 bytes are 1024
    // units. The length is taken from the field and not from a terminator.
    std::u16string word_text(const poemviz_word *w) const { return std::u16string(w->text, (size_t)w->text_bytes / 2); }
    // Declared before the pack, and so built before the constructor body runs: the load already
    // sees a 64 x 48 frame, and its messages are captured.
    frame_size_guard size{64, 48};
    log_capture log;
    std::unique_ptr<pack_fixture> pack;
    source_ctx ctx;
};

TEST(poemviz_list, missing_list_is_a_load_error)
{
    list_fixture f("", {}, false);
    EXPECT_TRUE(f.ctx.load_error);
    EXPECT_TRUE(f.log.contains("Poemviz: error load dat\\poemviz\\list.txt"));
    EXPECT_EQ(poemviz_text_count, 0);
}

TEST(poemviz_list, lines_comments_and_limits)
{
    // The literal is broken after \x0F because a hex escape takes every hex digit that follows,
    // and the 'c' of "c three.txt" would be read as part of it. The two comment lines take no
    // slot, so the four entries are the empty line, one, two and three.
    std::string list = "; comment\n# also a comment\n\nA ONE.TXT\nb two.txt\x0F" "c three.txt\n";
    list_fixture f(list);
    // The empty line takes a slot; the 0x0F ends the "b" line only.
    ASSERT_EQ(poemviz_text_count, 4);
    EXPECT_EQ(poemviz_texts[0].path[0], 0);
    EXPECT_EQ(poemviz_texts[0].loaded, 0);
    // The path is lower-cased and put under "poemviz\", while the key is upper-cased: "A ONE.TXT"
    // gives one.txt and 'A', and "b" gives 'B'.
    EXPECT_STREQ(poemviz_texts[1].path, "poemviz\\one.txt");
    EXPECT_EQ(poemviz_texts[1].key, 'A');
    EXPECT_EQ(poemviz_texts[2].key, 'B');
    EXPECT_STREQ(poemviz_texts[3].path, "poemviz\\three.txt");
    // A missing file keeps its slot, unloaded.
    EXPECT_EQ(poemviz_texts[3].loaded, 0);
    // 1.1 and 1.6 are the values an entry holds when its line names neither option.
    EXPECT_EQ(poemviz_texts[3].spacing, 1.1f);
    EXPECT_EQ(poemviz_texts[3].shift, 1.6f);
}

TEST(poemviz_list, an_empty_line_after_0x0f_ends_the_list)
{
    // The second line is empty but closed by 0x0F, and that stops the reading before "b two.txt".
    // An empty line closed by a newline takes a slot instead, as the test above shows.
    list_fixture f("a one.txt\n\x0F" "b two.txt\n");
    EXPECT_EQ(poemviz_text_count, 1);
}

TEST(poemviz_list, at_most_128_entries)
{
    std::string list;
    for (int i = 0; i < 130; i++)
        list += "k t" + std::to_string(i) + ".txt\n";
    list_fixture f(list);
    EXPECT_EQ(poemviz_text_count, 128);
    EXPECT_STREQ(poemviz_texts[127].path, "poemviz\\t127.txt");
}

TEST(poemviz_list, options_in_their_order)
{
    // Each row states all six fields, so an option that spilled into a neighbouring field would
    // show. Without "name=" the name is the path itself. "size=spacing=3" hands "spacing" to the
    // size, which is no number and leaves 0, and the spacing keeps its 1.1 because that text has
    // already been used up.
    const struct {
        const char *option;
        const char *name, *font;
        int32_t size;
        float spacing, shift;
        uint8_t unicode;
    } rows[] = {
        {"name=poem", "poem", "", 0, 1.1f, 1.6f, 0},
        {"font=default.ttf", "poemviz\\a.txt", "fonts\\default.ttf", 0, 1.1f, 1.6f, 0},
        {"size=20", "poemviz\\a.txt", "", 20, 1.1f, 1.6f, 0},
        {"spacing=0.5", "poemviz\\a.txt", "", 0, 0.5f, 1.6f, 0},
        {"shift=2.25", "poemviz\\a.txt", "", 0, 1.1f, 2.25f, 0},
        {"unicode", "poemviz\\a.txt", "", 0, 1.1f, 1.6f, 1},
        // "name=" is tested first, and the value ends at the next '='.
        {"name=size=12", "size", "", 0, 1.1f, 1.6f, 0},
        {"size=spacing=3", "poemviz\\a.txt", "", 0, 1.1f, 1.6f, 0},
        {"unicodename=x", "x", "", 0, 1.1f, 1.6f, 0},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.option);
        list_fixture f(std::string("a a.txt ") + r.option + "\n");
        ASSERT_EQ(poemviz_text_count, 1);
        const poemviz_text &e = poemviz_texts[0];
        EXPECT_STREQ(e.name, r.name);
        EXPECT_STREQ(e.font, r.font);
        EXPECT_EQ(e.font_size, r.size);
        EXPECT_EQ(e.spacing, r.spacing);
        EXPECT_EQ(e.shift, r.shift);
        EXPECT_EQ(e.unicode, r.unicode);
    }
}

TEST(poemviz_list, unsafe_and_oversized_values_are_refused)
{
    // Each string is one character past its limit: 32 against 31, 120 against 119, 125 against
    // 124.
    const std::string long_name(32, 'n'), long_file(120, 'f'), long_font(125, 'g');
    const struct {
        std::string line, logged;
    } rows[] = {
        {"a a.txt size=100000", "size 100000 outside 1..512"},
        {"a a.txt size=0", "size 0 outside 1..512"},
        {"a a.txt name=" + long_name, "a name longer than 31"},
        {"a " + long_file, "a file name longer than 119"},
        {"a a.txt font=" + long_font, "a font name longer than 124"},
        {"a a.txt font=../../etc/x.ttf", "refused data path"},
        {"a ../secret.txt", "refused data path"},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.line);
        list_fixture f(r.line + "\n");
        // A refused value does not cost the entry its slot; the count stays 1 and the field keeps
        // its empty or zero state.
        ASSERT_EQ(poemviz_text_count, 1);
        EXPECT_TRUE(f.log.contains_text(r.logged));
        EXPECT_EQ(poemviz_texts[0].font_size, 0);
        EXPECT_EQ(poemviz_texts[0].font[0], 0);
        EXPECT_EQ(std::string(poemviz_texts[0].path).find(".."), std::string::npos);
    }
}

TEST(poemviz_text_split, words_separators_and_sentence_ends)
{
    // A run of separators makes one gap, so no empty words appear. A comma separates without
    // ending a sentence, while '.', '!' and '?' mark the word before them: in "a,, b!?c" only b
    // gets a 1, and the pair "!?" marks it once.
    const struct {
        std::u16string text;
        std::vector<std::u16string> words;
        std::vector<uint8_t> ends;
    } rows[] = {
        {u"a b.", {u"a", u"b"}, {0, 1}},
        {u"a b", {u"a", u"b"}, {0, 0}},
        {u"a,, b!?c", {u"a", u"b", u"c"}, {0, 1, 0}},
        {u"\r\nhi there?\n", {u"hi", u"there"}, {0, 1}},
        {u"x", {u"x"}, {0}},
        {u"", {}, {}},      // the mark alone: no words
    };
    for (const auto &r : rows) {
        list_fixture f("a t.txt\n", {bytes_member("poemviz\\t.txt", utf16(r.text))});
        // A file that holds nothing but the byte-order mark still counts as loaded, with an empty
        // word chain.
        ASSERT_EQ(poemviz_texts[0].loaded, 1);
        const auto w = f.words(0);
        ASSERT_EQ(w.size(), r.words.size());
        for (size_t i = 0; i < w.size(); i++) {
            EXPECT_EQ(f.word_text(w[i]), r.words[i]);
            EXPECT_EQ(w[i]->sentence_end, r.ends[i]);
        }
    }
}

TEST(poemviz_text_split, a_word_keeps_1024_units)
{
    // One unit over the limit. The surplus q is dropped and does not open a word of its own, so
    // the second word is z.
    std::u16string text(1025, u'q');
    text += u" z";
    list_fixture f("a t.txt\n", {bytes_member("poemviz\\t.txt", utf16(text))});
    const auto w = f.words(0);
    ASSERT_EQ(w.size(), 2u);
    EXPECT_EQ(w[0]->text_bytes, 2048);
    EXPECT_EQ(f.word_text(w[1]), u"z");
}

TEST(poemviz_text_split, unicode_drops_the_last_two_bytes)
{
    // The dropped pair of bytes is the last UTF-16 unit, the 'd', and "cd" is left as "c".
    list_fixture f("a t.txt unicode\n", {bytes_member("poemviz\\t.txt", utf16(u"ab cd"))});
    const auto w = f.words(0);
    ASSERT_EQ(w.size(), 2u);
    EXPECT_EQ(f.word_text(w[1]), u"c");
}

TEST(poemviz_text_split, malformed_files_are_logged_not_read_past)
{
    // Five units and one stray byte. The half unit is reported and left out, and the two whole
    // words before it survive; a missing or big-endian mark refuses the whole text instead.
    std::vector<uint8_t> odd = utf16(u"ab cd");
    odd.push_back('e');
    const struct {
        std::vector<uint8_t> bytes;
        const char *logged;
        size_t words;
    } rows[] = {
        {odd, "ends in half a UTF-16 unit", 2},
        {utf16(u"ab cd", false), "is not UTF-16", 0},
        {{0xFE, 0xFF, 0, 'a', 0, 'b'}, "big-endian", 0},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.logged);
        list_fixture f("a t.txt\n", {bytes_member("poemviz\\t.txt", r.bytes)});
        EXPECT_TRUE(f.log.contains_text(r.logged));
        EXPECT_EQ(f.words(0).size(), r.words);
    }
}

TEST(poemviz_text_split, words_are_rendered_with_margins_and_walk_from_the_start)
{
    // Seeded before the fixture, since loading already draws the start positions. Seeding with 7
    // again further down replays the same numbers, which holds only if loading draws nothing ahead
    // of the walk and then three numbers a word in the order x, y, z.
    csrand(7);
    list_fixture f("a t.txt font=default.ttf size=16\n", {bytes_member("poemviz\\t.txt", utf16(u"in a"))}, true,
                   true);
    const auto w = f.words(0);
    ASSERT_EQ(w.size(), 2u);
    // Height 1 + 2 x size + 2 x 8 margin rows; width at least the margins.
    EXPECT_EQ(w[0]->image.kind, gfx_kind_8bit);
    // With size 16 this is 1 + 2 x 16 + 2 x 8 = 49 rows.
    EXPECT_EQ(w[0]->image.height, 1 + 32 + 16);
    EXPECT_GE(w[0]->image.width, 16);
    // The start walk: steps of (rand mod 128) - 64 from the origin.
    csrand(7);
    float x = 0, y = 0, z = 0;
    for (poemviz_word *word : w) {
        x += (float)(crand() % 128 - 64);
        y += (float)(crand() % 128 - 64);
        z += (float)(crand() % 128 - 64);
        EXPECT_EQ(word->pos_x, x);
        EXPECT_EQ(word->pos_y, y);
        EXPECT_EQ(word->pos_z, z);
    }
}

// The sample production's list and texts as the build writes them, in a
// pack with DejaVu Sans as the production's "fonts\default.ttf".
TEST(poemviz_list, the_sample_texts_load_as_words)
{
    // The texts are looked up beside the program's own build output, so the build step that writes
    // them must have run before this test.
    const std::filesystem::path dir =
        std::filesystem::path(MORPHOTRACK_EXE).parent_path() / "generated" / "pack-poemviz" / "poemviz";
    std::vector<pack_member> texts;
    for (const char *name : {"fenwater.u16", "reeds.u16", "lantern.u16"})
        texts.push_back(bytes_member(std::string("poemviz\\") + name, read_file((dir / name).string())));
    const std::vector<uint8_t> list = read_file((dir / "list.txt").string());
    list_fixture f(std::string(list.begin(), list.end()), texts, true, true);
    ASSERT_EQ(poemviz_text_count, 3);
    EXPECT_EQ(poemviz_texts[0].unicode, 1);
    for (int i = 0; i < 3; i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(poemviz_texts[i].loaded, 1);
        EXPECT_GT(poemviz_texts[i].font_size, 0);
        const auto w = f.words(i);
        ASSERT_GE(w.size(), 10u);
        for (const poemviz_word *word : w)
            EXPECT_NE(word->image.pixels, nullptr);
    }
    EXPECT_STREQ(poemviz_texts[1].name, "reeds");
    // No message with the "Poemviz:" prefix at all, so a sample list that loads but draws a
    // complaint fails too.
    EXPECT_FALSE(f.log.contains_text("Poemviz:"));
}

// ---- hand-made words --------------------------------------------------------

// A text of hand-made words with flat w x h pictures of one grey value.
struct words_fixture {
    // The table is a global, so it is emptied first; a count of 1 then makes text 0 a valid
    // selection although no list was read. Its words are allocated in add, and the fixture's only
    // cleanup for them is poemviz_clear_texts.
    words_fixture() { poemviz_clear_texts(); poemviz_text_count = 1; }
    ~words_fixture() { poemviz_clear_texts(); }
    // Appends at the tail, so the order of the calls is the order of the chain, on which the
    // layouts and the connecting lines depend. A width or height of 0 leaves the word without a
    // picture, which is enough where only positions are checked.
    poemviz_word *add(float x, float y, float z, int32_t w = 8, int32_t h = 8, uint8_t grey = 255, bool end = false)
    {
        auto *word = new poemviz_word{};
        word->text = new char16_t[2]{u'w', 0};
        // One unit of two bytes; the closing zero in the buffer is not counted.
        word->text_bytes = 2;
        if (w > 0 && h > 0) {
            gfx_picture_alloc8(&word->image, w, h);
            std::fill(word->image.pixels, word->image.pixels + (size_t)w * h, grey);
        }
        word->pos_x = x, word->pos_y = y, word->pos_z = z;
        word->sentence_end = end ? 1 : 0;
        poemviz_word **tail = &poemviz_texts[0].words;
        while (*tail)
            tail = &(*tail)->next;
        *tail = word;
        return word;
    }
};

// A block with every wave off, no rotation and the text selected.
poemviz_params still_block()
{
    // The default block is filled in anew before it is copied, because its centre follows the
    // current frame size. Tests that paint therefore set the size before calling this.
    poemviz_defaults();
    poemviz_params p = poemviz_default_block;
    p.text = 0;
    p.alfa_freq = p.scale_time = p.mid_x_freq = p.mid_y_freq = p.font_scale_freq = 0;
    // At 256 the drawn size depends on depth alone, which is what lets the paint tests work out
    // sizes by hand.
    p.font_scale = 256;
    return p;
}

std::vector<uint32_t> paint(poemviz_params &p, int channel = 0, int32_t t = 0)
{
    // The frame starts in an odd colour and not in black, so a background pixel the painter failed
    // to clear would differ from the expected 0.
    std::vector<uint32_t> frame((size_t)x_res * y_res, 0x00123456u);
    poemviz_paint(p, frame.data(), channel, t);
    return frame;
}

TEST(poemviz_layouts, walk_random_rows_spread_draw_as_modelled)
{
    // Five words without pictures, the third closing a sentence, so that each layout has to
    // restart once in the middle of the chain.
    words_fixture f;
    for (int i = 0; i < 5; i++)
        f.add(0, 0, 0, 0, 0, 0, i == 2);
    auto pos = [] {
        std::vector<float> v;
        for (poemviz_word *w = poemviz_words_of(0); w; w = w->next)
            v.insert(v.end(), {w->pos_x, w->pos_y, w->pos_z});
        return v;
    };
    // Draws x, y and z in that order, each as rand mod 1024 - 512. The generator has to be used in
    // exactly the order the layout uses it, otherwise every later value is off.
    auto point = [](std::vector<float> &v) {
        for (int i = 0; i < 3; i++)
            v.push_back((float)(crand() % 1024 - 512));
    };
    // Walk with step 3 (range 8, back 4).
    csrand(11);
    poemviz_layout_walk(0, 3);
    const auto walk = pos();
    csrand(11);
    std::vector<float> want, start;
    point(start);
    for (int i = 0; i < 5; i++) {
        for (int c = 0; c < 3; c++) {
            // The clamped position is also where the next word starts from, so a walk that reaches
            // an edge goes on from the edge and not from the value beyond it.
            start[c] = std::clamp(start[c] + (float)(crand() % 8 - 4), -512.0f, 512.0f);
            want.push_back(start[c]);
        }
        // The new start is drawn after the closing word is placed: word 2 still belongs to the old
        // walk, and word 3 is the first to step from the new point.
        if (i == 2) {
            start.clear();
            point(start);
        }
    }
    EXPECT_EQ(walk, want);
    // Random: three dropped, a point per word, three more after the end.
    csrand(12);
    poemviz_layout_random(0);
    const auto random = pos();
    csrand(12);
    want.clear();
    // The layout draws a start point here that it does not use. Leaving these out would shift
    // every expected position by one point.
    crand(), crand(), crand();
    for (int i = 0; i < 5; i++) {
        point(want);
        if (i == 2)
            crand(), crand(), crand();
    }
    EXPECT_EQ(random, want);
    // Rows with z step 400, y step 8: z passes 512 at the third word.
    csrand(13);
    poemviz_layout_rows(0, 400, 8);
    const auto rows = pos();
    csrand(13);
    crand(), crand(), crand();
    std::vector<float> after;
    point(after);
    // The first three words step y by 8 and z by 400 from the corner: z runs -512, -112, 288. The
    // third closes the sentence, so the fourth sits on a freshly drawn point.
    want = {-512, -512, -512, -512, -504, -112, -512, -496, 288, after[0], after[1], after[2]};
    // Where the fifth word lands depends on the drawn z. If z + 400 passes 512, y and z go back to
    // -512 and x moves on by 64, losing 1024 if it passes 512 itself; otherwise y and z simply
    // take another step.
    if (after[2] + 400 > 512)
        want.insert(want.end(), {after[0] + 64 > 512 ? after[0] + 64 - 1024 : after[0] + 64, -512, -512});
    else
        want.insert(want.end(), {after[0], after[1] + 8, after[2] + 400});
    EXPECT_EQ(rows, want);
    // Spread: x from -(rand mod 2048) - 1024.
    csrand(14);
    poemviz_layout_spread(0);
    const auto spread = pos();
    csrand(14);
    want.clear();
    crand(), crand(), crand();
    for (int i = 0; i < 5; i++) {
        // A draw of 0 gives -1024 and one of 2047 gives -3071, so the words start well to the left
        // of the -512 edge; y and z stay in the usual range.
        want.push_back((float)(-(crand() % 2048) - 1024));
        want.push_back((float)(crand() % 1024 - 512));
        want.push_back((float)(crand() % 1024 - 512));
        if (i == 2)
            crand(), crand(), crand();
    }
    EXPECT_EQ(spread, want);
}

TEST(poemviz_layouts, text_minus_one_draws_three_numbers_and_moves_nothing)
{
    words_fixture f;
    f.add(5, 6, 7);
    for (int layout = 0; layout < 4; layout++) {
        csrand(21);
        poemviz_layout(layout, -1, 64, 8);
        // The next number shows how far the generator has moved: it matches the fourth number of
        // the same seed only if the layout drew exactly three. Text 0 holds a word so that a
        // layout touching it by mistake would be seen.
        const int32_t next = crand();
        csrand(21);
        crand(), crand(), crand();
        EXPECT_EQ(next, crand()) << layout;
        EXPECT_EQ(poemviz_words_of(0)->pos_x, 5);
    }
}

TEST(poemviz_layouts, a_negative_walk_step_walks_as_step_zero)
{
    words_fixture f;
    f.add(0, 0, 0);
    csrand(3);
    poemviz_layout_walk(0, -5);
    const poemviz_word *w = poemviz_words_of(0);
    csrand(3);
    std::vector<float> s;
    for (int i = 0; i < 3; i++)
        s.push_back((float)(crand() % 1024 - 512));
    // Step 0 has range 2 and back 1, so a word moves by -1 or 0. Together with range 8 and back 4
    // for step 3 this fits a range of 2 x (step + 1), which -5 would turn negative. The first
    // three draws are the start point, the next two the steps of x and y.
    EXPECT_EQ(w->pos_x, std::clamp(s[0] + (float)(crand() % 2 - 1), -512.0f, 512.0f));
    EXPECT_EQ(w->pos_y, std::clamp(s[1] + (float)(crand() % 2 - 1), -512.0f, 512.0f));
}

// ---- lines, keys, drift ------------------------------------------------------

struct named_fixture : words_fixture {
    // Text 0 has neither key nor loaded flag, while texts 1 and 2 share 'S' and are both loaded,
    // so a choice by key has to settle a tie.
    named_fixture()
    {
        poemviz_text_count = 3;
        std::strcpy(poemviz_texts[0].name, "first");
        std::strcpy(poemviz_texts[1].name, "second");
        std::strcpy(poemviz_texts[2].name, "third");
        poemviz_texts[1].key = 'S';
        poemviz_texts[1].loaded = 1;
        poemviz_texts[2].key = 'S';
        poemviz_texts[2].loaded = 1;
    }
    frame_size_guard size{64, 48};
};

TEST(poemviz_lines, the_cases_of_each_line)
{
    named_fixture f;
    poemviz_params p = still_block();
    p.text = 2;
    p.x = p.y = 5;
    // An unknown name leaves the whole selection alone. A known one also sets x and y to -1, which
    // is why the order of saved lines matters.
    poemviz_load_line(p, "banner,nobody");
    EXPECT_EQ(p.text, 2);
    EXPECT_EQ(p.x, 5);
    poemviz_load_line(p, "banner,second");
    EXPECT_EQ(p.text, 1);
    EXPECT_EQ(p.x, -1);
    EXPECT_EQ(p.y, -1);
    // The value is held within 0 to 9999999 at both ends.
    poemviz_load_line(p, "time_show,-5");
    EXPECT_EQ(p.time_show, 0);
    poemviz_load_line(p, "time_show,20000000");
    EXPECT_EQ(p.time_show, 9999999);
    poemviz_load_line(p, "col2,10,20,30");
    EXPECT_EQ(std::vector<int>(p.col2, p.col2 + 3), (std::vector<int>{10, 20, 30}));
    // Numbers missing from a colour line read as 0 and overwrite what was there; the earlier 20
    // and 30 do not survive.
    poemviz_load_line(p, "col2,10");
    EXPECT_EQ(std::vector<int>(p.col2, p.col2 + 3), (std::vector<int>{10, 0, 0}));
    poemviz_load_line(p, "line,257");
    EXPECT_EQ(p.line, 1);
    // Leading blanks are skipped and reading stops at the first character that is no digit, so "
    // -77x" gives -77, and "abc", with no digit at all, gives 0.
    poemviz_load_line(p, "hor_e, -77x");
    EXPECT_EQ(p.hor_e, -77);
    poemviz_load_line(p, "rot_x,abc");
    EXPECT_EQ(p.rot_x, 0);
    // "show" carries no number; the start time is taken from the engine clock at the moment the
    // line is read.
    engine_time = 4321;
    poemviz_load_line(p, "show");
    EXPECT_EQ(p.show, 1);
    EXPECT_EQ(p.show_start, 4321);
    engine_time = 0;
    const poemviz_params before = p;
    // "focal" is a field of the block but not a line that can be read, so it is ignored just like
    // a made-up name.
    poemviz_load_line(p, "focal,9");
    poemviz_load_line(p, "nothing,9");
    EXPECT_EQ(std::memcmp(&p, &before, sizeof p), 0);
}

std::vector<std::string> saved;
void keep_line(const char *line)
{
    // Copies the text, so the writer may reuse its buffer for the next line. The callback receives
    // nothing but the line, hence the vector at file level, which save empties before each run.
    saved.emplace_back(line);
}

std::vector<std::string> save(const poemviz_params &p)
{
    saved.clear();
    source_ctx ctx;
    ctx.line_writer = keep_line;
    poemviz_save(p, &ctx);
    return saved;
}

TEST(poemviz_lines, a_saved_block_reads_back_the_same)
{
    named_fixture f;
    poemviz_params p = still_block();
    p.text = 1;
    p.time_show = 77;
    p.x = 3;
    p.y = 4;
    p.alfa_max = 100;
    p.rot_zadd = -900;
    p.line = 1;
    p.grad_type = 2;
    p.col3[0] = 1, p.col3[1] = 2, p.col3[2] = 3;
    p.param2 = -6;
    p.show = 1;
    p.show_start = 250;
    const auto lines = save(p);
    EXPECT_EQ(lines.front(), "banner,second");
    EXPECT_EQ(lines.back(), "show");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "col3,1,2,3"), lines.end());
    // "banner" resets x and y: they come back from their own lines after it.
    poemviz_params q = still_block();
    q.text = -1;
    // "show" stamps the clock into show_start, so the clock has to read 250 for the block to come
    // back with the 250 it was saved with.
    engine_time = 250;
    for (const auto &l : lines)
        poemviz_load_line(q, l.c_str());
    engine_time = 0;
    EXPECT_EQ(std::memcmp(&p, &q, sizeof p), 0);
}

TEST(poemviz_lines, a_block_without_a_text_writes_no_banner)
{
    named_fixture f;
    // With three texts, 3 is the first index past the end. Writing a banner for it would mean
    // reading a name from a slot outside the list.
    for (int32_t text : {-1, 3, 100}) {
        poemviz_params p = still_block();
        p.text = text;
        const auto lines = save(p);
        // rfind with position 0 matches only at the very start, so this is a test for a prefix.
        EXPECT_EQ(lines.front().rfind("banner", 0), std::string::npos) << text;
        poemviz_params q = still_block();
        q.text = -1;
        for (const auto &l : lines)
            poemviz_load_line(q, l.c_str());
        EXPECT_EQ(q.text, -1);
    }
}

input_event key(uint8_t k, bool ctrl = false)
{
    input_event ev{};
    ev.type = input_key_down;
    ev.key = k;
    ev.ctrl = ctrl ? 1 : 0;
    return ev;
}

// The event is taken by value and the context points at that copy, which lives just as long as the
// call.
void send(poemviz_params &p, input_event ev)
{
    source_ctx ctx;
    ctx.input = &ev;
    poemviz_input(p, &ctx);
}

TEST(poemviz_keys, q_and_w_wrap_through_minus_one)
{
    named_fixture f;
    poemviz_params p = still_block();
    const struct {
        int32_t from;
        uint8_t key;
        // Q steps down and W steps up around the ring -1, 0, 1, 2, so "no text" is one of the
        // stops. X is no command and changes nothing.
        int32_t to;
    } rows[] = {{0, 'Q', -1}, {-1, 'Q', 2}, {2, 'W', -1}, {-1, 'W', 0}, {1, 'W', 2}, {1, 'X', 1}};
    for (const auto &r : rows) {
        p.text = r.from;
        send(p, key(r.key));
        EXPECT_EQ(p.text, r.to) << r.from << " " << r.key;
    }
    // With no texts the ring has -1 as its single stop, and Q must not step to -1 + 0 texts or
    // anywhere else.
    poemviz_text_count = 0;
    p.text = -1;
    send(p, key('Q'));
    EXPECT_EQ(p.text, -1);
}

TEST(poemviz_keys, ctrl_selects_the_first_loaded_text_with_the_key)
{
    named_fixture f;
    poemviz_params p = still_block();
    p.text = -1;
    // No text carries 'Z', so neither the selection nor the show flag changes.
    send(p, key('Z', true));
    EXPECT_EQ(p.text, -1);
    EXPECT_EQ(p.show, 0);
    send(p, key('S', true));
    // Texts 1 and 2 both answer to 'S'; the lower index wins.
    EXPECT_EQ(p.text, 1);
    EXPECT_EQ(p.show, 1);
    input_event m{};
    m.type = input_mouse_event;
    m.x = 17, m.y = 9;
    send(p, m);
    // Moving the mouse alone leaves the centre in the middle of the frame; it follows the pointer
    // only while button 1 is down.
    EXPECT_EQ(p.mid_x, x_res / 2);
    m.button1 = 1;
    send(p, m);
    EXPECT_EQ(p.mid_x, 17);
    EXPECT_EQ(p.mid_y, 9);
    // '3' lays the text out in rows and remembers the layout.
    words_fixture w;
    // Building the second fixture has just emptied the shared table, so the three named texts are
    // gone and this word belongs to a new text 0.
    w.add(100, 100, 100);
    p.text = 0;
    send(p, key('3'));
    // The layout number is the digit less one, and -512 is the corner where the rows layout puts
    // its first word.
    EXPECT_EQ(p.layout, 2);
    EXPECT_EQ(poemviz_words_of(0)->pos_z, -512);
}

TEST(poemviz_drift, any_shift_wraps_with_one_remainder)
{
    words_fixture f;
    poemviz_word *w = f.add(500, -500, 0);
    poemviz_params p = still_block();
    p.shift_x = 1024 * 20;          // +20 a step
    p.shift_y = -1024 * 30;         // -30 a step
    poemviz_tick(p, 1);
    // 500 + 20 = 520 passes 512 and loses 1024, giving -504; -500 - 30 = -530 falls below -512 and
    // gains 1024, giving 494.
    EXPECT_EQ(w->pos_x, -504);
    EXPECT_EQ(w->pos_y, 494);
    // 2^31 - 1 at 255 steps: half a billion a tick lands within range.
    p.shift_x = INT32_MAX;
    p.shift_y = INT32_MIN;
    p.shift_z = 1024 * 1024;        // exactly one turn: 512 stays 512
    // The upper edge belongs to the range: after whole turns 512 must come back as 512 and not as
    // its counterpart -512.
    w->pos_z = 512;
    poemviz_tick(p, 255);
    EXPECT_GE(w->pos_x, -512);
    EXPECT_LE(w->pos_x, 512);
    EXPECT_GE(w->pos_y, -512);
    EXPECT_LE(w->pos_y, 512);
    EXPECT_EQ(w->pos_z, 512);
}

// ---- paint ------------------------------------------------------------------

struct paint_fixture : words_fixture {
    frame_size_guard size{64, 48};
    // The scratch pictures are globals that outlive a paint. Releasing them keeps one test's sizes
    // from reaching the next.
    ~paint_fixture()
    {
        for (picture &s : poemviz_scratch)
            gfx_picture_release(&s);
    }
};

uint32_t grey(int v)
{
    return (uint32_t)(v << 16 | v << 8 | v);
}

TEST(poemviz_paint, text_minus_one_is_black)
{
    paint_fixture f;
    f.add(0, 0, 100);
    poemviz_params p = still_block();
    p.text = -1;
    for (uint32_t c : paint(p))
        ASSERT_EQ(c, 0u);
}

TEST(poemviz_paint, one_word_at_known_depth)
{
    paint_fixture f;
    f.add(0, 0, 205);
    poemviz_params p = still_block();
    const auto frame = paint(p);
    // m = 205 of span 1025: w = (3 - 205 / 512.5) = 2.6, so 8 x 8 becomes
    // 20 x 20; k = 205 x 255 / 1025 = 51, H = 255 x 204 / 255 = 204; the
    // blend adds (204 x 255) >> 8 = 203. Centred at (32, 24).
    for (int y = 0; y < 48; y++)
        for (int x = 0; x < 64; x++) {
            // Twenty pixels about the centre: 32 - 10 = 22 up to but not including 42, and 24 - 10
            // = 14 up to but not including 34.
            const bool in = x >= 22 && x < 42 && y >= 14 && y < 34;
            ASSERT_EQ(frame[(size_t)y * 64 + x], in ? grey(203) : 0u) << x << "," << y;
        }
}

TEST(poemviz_paint, gradient_colours_by_opacity_and_bad_type_reads_as_zero)
{
    paint_fixture f;
    f.add(0, 0, 205);
    for (uint8_t type : {0, 7}) {
        poemviz_params p = still_block();
        p.col_grad = 1;
        p.grad_type = type;
        p.col1[0] = p.col1[1] = p.col1[2] = 0;
        p.col2[0] = 255, p.col2[1] = 128, p.col2[2] = 0;
        const auto frame = paint(p);
        // e = H = 204: red 0 + floor(255 x 204 / 256) = 203, green 102; the
        // blend adds colour x 203 / 255.
        const int r = 203 * 203 / 255, g = 102 * 203 / 255;
        // Red is 203 x 203 / 255 = 161 and green 102 x 203 / 255 = 81, both rounded down. Type 7
        // must give the same pixel as type 0.
        EXPECT_EQ(frame[24 * 64 + 32], (uint32_t)(r << 16 | g << 8)) << (int)type;
    }
}

TEST(poemviz_paint, words_on_the_horizon_are_drawn_and_just_outside_not)
{
    paint_fixture f;
    f.add(0, 0, 1024, 4, 4);
    poemviz_params p = still_block();
    p.alfa_inv = 1;         // the far end at full opacity
    EXPECT_NE(paint(p)[24 * 64 + 32], 0u);
    // The far limit counts as inside: depth 1024 is drawn with hor_e 1024 and gone with 1023.
    p.hor_e = 1023;
    EXPECT_EQ(paint(p)[24 * 64 + 32], 0u);
    // A fresh block turns alfa_inv off again, so near words are the opaque ones. The word now sits
    // exactly on hor_s, which still counts as inside, while 301 puts it one unit short.
    p = still_block();
    poemviz_texts[0].words->pos_z = 300;
    p.hor_s = 300;
    EXPECT_NE(paint(p)[24 * 64 + 32], 0u);
    p.hor_s = 301;
    EXPECT_EQ(paint(p)[24 * 64 + 32], 0u);
}

// Two words whose line runs from (16, 24) to (48, 24).
struct line_fixture : paint_fixture {
    line_fixture()
    {
        // At depth 512, equal to the default focal length, an offset of 16 reaches the screen as
        // 16 pixels: 32 - 16 = 16 and 32 + 16 = 48.
        add(-16, 0, 512);
        add(16, 0, 512);
    }
    poemviz_params block() const
    {
        poemviz_params p = still_block();
        p.alfa_max = 0;         // words hidden, their line drawn
        p.line = 1;
        // With line_alfa_glob 0 the line is drawn at its own 200, although the words it joins are
        // at opacity 0.
        p.line_alfa_glob = 0;
        p.line_alfa = 200;
        p.col3[0] = 255, p.col3[1] = 0, p.col3[2] = 0;
        return p;
    }
    std::vector<uint32_t> expected(int x0, int y0, int x1, int y1) const
    {
        std::vector<uint32_t> want((size_t)x_res * y_res, 0);
        const uint8_t red[3] = {255, 0, 0};
        // Draws with the same line routine as the painter, so a comparison checks the end points,
        // colour and opacity, not how the line itself is rasterised.
        gfx_line_aa(want.data(), x0, y0, x1, y1, red, 200, 0);
        return want;
    }
};

TEST(poemviz_paint, lines_shorten_and_shift_by_line_scale)
{
    line_fixture f;
    // The line is 32 pixels long. A positive scale moves both ends inwards; a negative one moves
    // both the same way, here to 32 and 64, where the far end lies just past the 64-pixel frame.
    const struct {
        int32_t scale;
        int x0, x1;
    } rows[] = {
        {0, 16, 48},
        {64, 16 + 8, 48 - 8},     // (32 x 64) >> 8 = 8 off both ends
        {-64, 16 + 16, 48 + 16},  // (32 x -64) >> 7 = -16: both ends shift
    };
    for (const auto &r : rows) {
        poemviz_params p = f.block();
        p.line_scale = r.scale;
        EXPECT_EQ(paint(p), f.expected(r.x0, 24, r.x1, 24)) << r.scale;
    }
}

TEST(poemviz_paint, a_sentence_end_or_a_hidden_word_breaks_the_line)
{
    line_fixture f;
    poemviz_texts[0].words->sentence_end = 1;
    poemviz_params p = f.block();
    for (uint32_t c : paint(p))
        ASSERT_EQ(c, 0u);
    poemviz_texts[0].words->sentence_end = 0;
    // Depth 2000 is beyond hor_e, so the first word is skipped and the second has no partner to be
    // joined to.
    poemviz_texts[0].words->pos_z = 2000;
    for (uint32_t c : paint(p))
        ASSERT_EQ(c, 0u);
}

// With alfa_max 0 the word itself is not drawn, its circle is.
TEST(poemviz_paint, circles_outline_and_filled)
{
    paint_fixture f;
    f.add(0, 0, 512.5f, 8, 8);
    poemviz_params p = still_block();
    p.alfa_max = 0;
    p.circ = 1;
    p.circ_alfa_glob = 0;
    p.circ_alfa = 255;
    p.col4[0] = p.col4[1] = p.col4[2] = 255;
    // w = 3 - 512.5 / 512.5 = 2, A = 16, r = 8 at (32, 24 - 16).
    std::vector<uint32_t> want((size_t)64 * 48, 0);
    gfx_circle_aa(want.data(), 32, 8, 8, p.col4, 255);
    EXPECT_EQ(paint(p), want);
    // Filled: every row of the midpoint circle once, as a span.
    p.circ_full = 1;
    const auto filled = paint(p);
    std::fill(want.begin(), want.end(), 0u);
    // Several spans can fall on the same row, and blending one twice would brighten it. The first
    // span to claim a row keeps it, so the order of the four calls below decides the widths: rows
    // 0 and 16 are taken at y = 0 by a single pixel, and the wider spans of y = 1 and 2 are
    // ignored there.
    std::vector<int> seen(48, 0);
    auto span = [&](int row, int a, int b) {
        if (row >= 0 && row < 48 && !seen[row]++)
            gfx_line_aa(want.data(), a, row, b, row, p.col4, 255, 0);
    };
    // Starting values for radius 8: d = 1 - 8 and e1 = 2 - 2 x 8. x stays 8 for y = 0, 1 and 2,
    // and becomes 7 for y = 3.
    for (int x = 8, y = 0, d = -7, e1 = -14, e2 = 3; y <= x; y++) {
        span(8 + x, 32 - y, 32 + y);
        span(8 - x, 32 - y, 32 + y);
        span(8 + y, 32 - x, 32 + x);
        span(8 - y, 32 - x, 32 + x);
        if (d >= 0)
            d += e1, e1 += 2, x--;
        d += e2, e2 += 2;
    }
    EXPECT_EQ(filled, want);
    // The centre of the disc must be lit, since two empty frames would also compare equal.
    EXPECT_NE(filled[8 * 64 + 32], 0u);
}

TEST(poemviz_paint, extreme_settings_stay_in_range)
{
    paint_fixture f;
    f.add(0, 0, 205);
    f.add(400, 1, 300);     // off the frame, but in the line chain
    poemviz_params p = still_block();
    // An opacity wave of 100,000 at its peak: H is held at 0 (near to far)
    // or at 255 (far to near), so the word adds nothing or 254.
    p.alfa_amp = 100000;
    p.alfa_freq = 1000;
    auto frame = paint(p, 0, 250);
    EXPECT_EQ(frame[24 * 64 + 32], 0u);
    p.alfa_inv = 1;
    frame = paint(p, 0, 250);
    // Full opacity gives (255 x 255) >> 8 = 254, the brightest a white word gets over black.
    EXPECT_EQ(frame[24 * 64 + 32], grey(254));
    p.alfa_inv = 0;
    p.alfa_amp = 0;
    p.alfa_freq = 0;
    p.alfa_max = INT32_MAX;
    frame = paint(p);
    EXPECT_EQ(frame[24 * 64 + 32], grey(254));
    // Zero periods switch their waves off instead of dividing.
    p = still_block();
    p.pos_xs = p.pos_ys = p.pos_zs = p.rot_xs = p.rot_ys = p.rot_zs = 0;
    p.pos_xa = p.rot_xa = 300;
    EXPECT_EQ(paint(p), [&] {
        poemviz_params q = still_block();
        return paint(q);
    }());
    // Scales at the int32 ends: lines and circles computed in 64 bits.
    p = still_block();
    p.line = p.circ = 1;
    p.line_scale = INT32_MIN;
    p.circ_scale = INT32_MAX;
    p.mid_x_fmul = INT32_MAX;
    p.mid_x_freq = 7;
    p.mid_x_amp = INT32_MAX;
    // The frame is thrown away: with these values the check is that the paint runs to its end. The
    // second call repeats it with the opposite line scale, filled circles and the most negative
    // time.
    paint(p, 0, INT32_MAX);
    p.line_scale = INT32_MAX;
    p.circ_full = 1;
    paint(p, 0, INT32_MIN);
    // A frame two rows high leaves a scratch picture one row high: the
    // scaled height 0 draws no word instead of dividing by it.
    f.size.set(4, 2);
    // Built anew after the size change, because the centre in the old block belongs to the 64 x 48
    // frame.
    p = still_block();
    EXPECT_EQ(paint(p), std::vector<uint32_t>(8, 0u));
}

TEST(poemviz_paint, two_channels_at_once_give_what_each_gives_alone)
{
    paint_fixture f;
    // The remainders scatter the 40 words over the frame, and the depths run from 100 to 880, so
    // both rotated views have plenty to draw.
    for (int i = 0; i < 40; i++)
        f.add((float)(i * 13 % 300 - 150), (float)(i * 7 % 200 - 100), (float)(100 + i * 20), 6, 6, 200);
    poemviz_params a = still_block(), b = still_block();
    a.rot_yadd = 3000;
    b.rot_xadd = 2000;
    a.line = b.circ = 1;
    // Each channel is painted alone first as the reference. Both threads later read the same
    // words, so a paint that wrote to them, or to storage of the other channel, would show up as a
    // difference.
    const auto alone_a = paint(a, 0, 500);
    const auto alone_b = paint(b, 1, 500);
    std::vector<uint32_t> fa, fb;
    for (int turn = 0; turn < 20; turn++) {
        fa.assign(alone_a.size(), 0);
        fb.assign(alone_b.size(), 0);
        std::thread ta([&] { poemviz_paint(a, fa.data(), 0, 500); });
        std::thread tb([&] { poemviz_paint(b, fb.data(), 1, 500); });
        // Both threads are joined before anything is asserted: a failing ASSERT returns from the
        // test, and destroying a thread that is still joinable ends the whole program.
        ta.join();
        tb.join();
        ASSERT_EQ(fa, alone_a);
        ASSERT_EQ(fb, alone_b);
    }
}

TEST(poemviz_handler, answers_its_block_and_skips_without_a_list)
{
    frame_size_guard size(64, 48);
    pack_fixture pack;
    log_capture log;
    source_ctx ctx;
    poemviz_handler(msg_reset, &ctx);
    EXPECT_EQ(ctx.default_block, &poemviz_default_block);
    // The size is pinned as a number, so adding, removing or resizing a field of the block fails
    // here.
    EXPECT_EQ(ctx.default_size, 316);
    EXPECT_EQ(poemviz_default_block.text, -1);
    EXPECT_EQ(poemviz_default_block.hor_e, 1024);
    EXPECT_EQ(poemviz_default_block.mid_x, 32);
    EXPECT_EQ(poemviz_default_block.focal, 512.0f);
    // A second context, so the load error seen below cannot be left over from the reset. The pack
    // has no members, and so no list.
    source_ctx load;
    poemviz_handler(msg_load, &load);
    EXPECT_TRUE(load.load_error);
}

}  // namespace
