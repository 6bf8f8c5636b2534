// mk-3d's model list with its morph sequences, reset and the parameter
// lines.
#include "sources/generative/mk3d.h"

#include "core/core_state.h"
#include "core/engine_clock.h"
#include "core/frame_pool.h"
#include "core/source.h"
#include "gfxlib/gfx_cache.h"
#include "gfxlib/gfx_picture.h"
#include "support/frame_size.h"
#include "support/test_fixtures.h"
#include "tools/mk3d_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

// The smallest mesh the two file writers need here: three vertices and one face over them. Only
// its vertex count matters to the tests, not its shape.
mk3d_gen_mesh tiny()
{
    mk3d_gen_mesh m;
    m.vertices = {{0, 0, 0, 0, 0}, {1, 0, 0, 0, 0}, {0, 0, 1, 0, 0}};
    m.faces = {{0, 1, 2}};
    return m;
}

// The list in a pack beside a cube (.3ds) and a ring (.3d), loaded as the
// source loads it; the store is emptied again afterwards.
struct list_fixture {
    // The members are built in declaration order, so the pack exists and the capture is listening
    // before the body sends msg_load. The list is emptied first because the models live in globals
    // that outlast a fixture.
    explicit list_fixture(const std::string &list)
        : pack({{"3dview\\list.txt", std::vector<uint8_t>(list.begin(), list.end())},
                {"3dview\\cube.3ds", mk3d_file_3ds({tiny()})},
                {"3dview\\ring.3d", mk3d_file_3d({tiny()})}})
    {
        mk3d_clear_list();
        source_ctx ctx;
        mk3d_handler(msg_load, &ctx);
        // A copy taken right after the load, so later messages do not mix with the ones the list
        // itself caused.
        log = capture.lines();
    }
    ~list_fixture() { mk3d_clear_list(); }
    std::string name(int entry) const { return mk3d_models[0][entry][0].name; }
    pack_fixture pack;
    log_capture capture;
    std::vector<std::string> log;
};

// For example, lines(2, "a.x") gives "a.x\na.x\n": each line gets its LF, the last one too.
std::string lines(int n, const std::string &line)
{
    std::string s;
    for (int i = 0; i < n; i++)
        s += line + "\n";
    return s;
}

}  // namespace

// An empty name stands for an entry that is counted but has no model; sequence -1 means the entry
// belongs to no sequence.
struct list_case {
    const char *what;
    std::string list;
    std::vector<std::string> names;     // every entry's name
    std::vector<int32_t> sequence;      // every entry's sequence number
};

TEST(mk3d_list, line_rules)
{
    const std::string long_name(130, 'a');
    // The escape \x0F ends before the r of "ring", which is no hex digit, so the control byte and
    // the file name stay apart. The long name has 130 + 3 = 133 characters, two over the limit.
    const std::vector<list_case> cases = {
        {"two models", "cube.3ds\nring.3d\n", {"3dview\\cube.3ds", "3dview\\ring.3d"}, {-1, -1}},
        {"upper case, no LF at the end", "CUBE.3DS", {"3dview\\cube.3ds"}, {-1}},
        {"CR dropped, blanks trimmed", "  cube.3ds \r\nri\rng.3d\r\n", {"3dview\\cube.3ds", "3dview\\ring.3d"}, {-1, -1}},
        {"';' skipped, empty and #x lines numbered", ";cube.3ds\n\n#x\nring.3d\n", {"", "", "3dview\\ring.3d"},
         {-1, -1, -1}},
        {"0x0F at the start ends the list", "cube.3ds\n\x0Fring.3d\n", {"3dview\\cube.3ds"}, {-1}},
        {"0x0F in a line ends the line", "cu\x0Fring.3d\ncube.3ds", {"", "3dview\\ring.3d", "3dview\\cube.3ds"},
         {-1, -1, -1}},
        {"a path over 131 characters is refused", long_name + ".3d\nring.3d,\n", {"", "3dview\\ring.3d"}, {-1, -1}},
        {"a word over 15 characters is refused", "ring.3d,issssssssssssssss\ncube.3ds", {"", "3dview\\cube.3ds"},
         {-1, -1}},
        {"another word leaves sequence 0", "ring.3d,maybe\n", {"3dview\\ring.3d"}, {0}},
        {"'if' before 'is' is a plain entry", "ring.3d,if,300\ncube.3ds,is\n", {"3dview\\ring.3d", "3dview\\cube.3ds"},
         {-1, 0}},
    };
    for (const list_case &c : cases) {
        SCOPED_TRACE(c.what);
        list_fixture f(c.list);
        // An assert rather than an expect: the loop below indexes both the globals and the case's
        // vectors by entry, so a wrong count has to stop here.
        ASSERT_EQ(mk3d_model_count, (int32_t)c.names.size());
        for (size_t e = 0; e < c.names.size(); e++) {
            EXPECT_EQ(mk3d_entry_sequence[e], c.sequence[e]) << e;
            // A list line fills the same entry in every bank and channel, so the name, empty or
            // not, has to match in all the copies.
            for (int bank = 0; bank < mk3d_bank_count; bank++)
                for (int channel = 0; channel < mk3d_channel_count; channel++)
                    EXPECT_EQ(std::string(mk3d_models[bank][e][channel].name), c.names[e]);
        }
    }
}

TEST(mk3d_list, every_copy_holds_its_own_geometry)
{
    list_fixture f("cube.3ds\nring.3d\n");
    EXPECT_TRUE(f.log.empty());
    // Collects the vertex array addresses. A set drops duplicates, so two copies sharing one array
    // would make it smaller than the number of copies.
    std::set<const gfx_vertex *> arrays;
    for (int e = 0; e < 2; e++)
        for (int bank = 0; bank < mk3d_bank_count; bank++)
            for (int channel = 0; channel < mk3d_channel_count; channel++) {
                const mk3d_model &m = mk3d_models[bank][e][channel];
                ASSERT_EQ(m.mesh_count, 1);
                // tiny() writes three vertices, yet the loaded mesh counts four.
                EXPECT_EQ(m.meshes[0].vertex_count, 4);
                arrays.insert(m.meshes[0].vertices);
            }
    // Two entries with twelve copies each (banks times channels) make 24 different arrays.
    EXPECT_EQ(arrays.size(), 24u);
}

TEST(mk3d_list, long_paths_are_refused_with_a_line)
{
    list_fixture f(std::string(130, 'a') + ".3d\n");
    // Compares the whole log, so the refusal has to be the only message. List lines are numbered
    // from 0.
    EXPECT_EQ(f.log, std::vector<std::string>{"3dview: list line 0 refused: a field is too long"});
}

// The pack has none of the files named here: sequences are built from the words of the list,
// whether or not a model loads.
TEST(mk3d_list, sequences)
{
    {
        list_fixture f("a.3ds,is,500\nb.3ds,if,250\nc.3ds,if\n");
        // mk3d_sequence_count holds the index of the last sequence, not how many there are: one
        // sequence gives 0, two give 1.
        ASSERT_EQ(mk3d_sequence_count, 0);
        const mk3d_sequence &s = mk3d_sequences[0];
        EXPECT_EQ(s.start, -1);
        EXPECT_EQ(s.count, 3);
        EXPECT_EQ(s.loop, 1);
        // The third key frame names no duration and gets 1000. The fourth slot lies past count and
        // is still 0.
        EXPECT_EQ(std::vector<int32_t>(s.durations, s.durations + 4), (std::vector<int32_t>{500, 250, 1000, 0}));
        // The trailing 0 is an unused slot, not entry 0 again; only count tells the two apart.
        EXPECT_EQ(std::vector<int32_t>(s.entries, s.entries + 4), (std::vector<int32_t>{0, 1, 2, 0}));
    }
    {
        list_fixture f("a.3ds,is,500,once\nb.3ds,is,-20,twice\n");
        ASSERT_EQ(mk3d_sequence_count, 1);
        EXPECT_EQ(mk3d_sequences[0].loop, 0);
        // Only "once" turns looping off in these cases; the unknown word "twice" leaves it on.
        EXPECT_EQ(mk3d_sequences[1].loop, 1);
        // A negative duration plays for a second, as 0 does.
        EXPECT_EQ(mk3d_sequences[1].durations[0], 1000);
        EXPECT_EQ(mk3d_entry_sequence[1], 1);
    }
    {
        // The 21st "is" starts nothing; the 21st key frame adds nothing.
        list_fixture f(lines(21, "a.3d,is"));
        // Twenty sequences fit, with indexes 0 to 19. The refused 21st line still makes an entry,
        // whose sequence number reads 0 and not -1.
        EXPECT_EQ(mk3d_sequence_count, 19);
        EXPECT_EQ(mk3d_entry_sequence[19], 19);
        EXPECT_EQ(mk3d_entry_sequence[20], 0);
    }
    {
        list_fixture f("a.3d,is\n" + lines(20, "b.3d,if,5"));
        // The "is" line is the first key frame, so 19 of the 20 "if" lines fit. Entry 20 is left
        // out of the sequence but still counts as a model entry and reads sequence 0.
        EXPECT_EQ(mk3d_sequences[0].count, 20);
        EXPECT_EQ(mk3d_entry_sequence[19], 0);
        EXPECT_EQ(mk3d_entry_sequence[20], 0);
        EXPECT_EQ(mk3d_model_count, 21);
    }
}

TEST(mk3d_list, at_most_a_hundred_entries)
{
    list_fixture f(lines(101, "a.x"));
    EXPECT_EQ(mk3d_model_count, 100);
}

TEST(mk3d_list, a_missing_list_gives_no_entries)
{
    pack_fixture pack;
    source_ctx ctx;
    mk3d_clear_list();
    mk3d_handler(msg_load, &ctx);
    EXPECT_EQ(mk3d_model_count, 0);
    // default_size is filled in all the same: a missing list does not cut msg_load short.
    EXPECT_EQ(ctx.default_size, 560);
}

namespace {

// Drives one channel, slot 2, through the handler's messages. block plays the channel's parameter
// block: reset() fills it from the defaults, line() changes it through msg_load_line and save()
// reads it back as text.
class mk3d_channel : public ::testing::Test {
protected:
    void SetUp() override
    {
        mk3d_clear_list();
        reset(2);
    }
    void TearDown() override { mk3d_clear_list(); }
    void reset(uint8_t slot)
    {
        source_ctx ctx;
        ctx.slot = slot;
        mk3d_handler(msg_reset, &ctx);
        // Copies the defaults out byte by byte, so each test changes its own block and not the
        // source's.
        memcpy(&block, ctx.default_block, sizeof block);
    }
    void line(const std::string &text, uint8_t slot = 2)
    {
        source_ctx ctx;
        ctx.slot = slot;
        ctx.params = &block;
        ctx.line = text.c_str();
        mk3d_handler(msg_load_line, &ctx);
    }
    std::vector<std::string> save()
    {
        // The lambda captures nothing, so it reaches the result through a static pointer. It is
        // aimed at the local vector on each call and is valid only until save() returns.
        static std::vector<std::string> *out;
        std::vector<std::string> lines;
        out = &lines;
        source_ctx ctx;
        ctx.slot = 2;
        ctx.params = &block;
        ctx.line_writer = [](const char *l) { out->push_back(l); };
        mk3d_handler(msg_save, &ctx);
        return lines;
    }
    // 8 x 4 makes 32 pixels, the size of the frame buffers the tests below put in place.
    frame_size_guard size{8, 4};
    mk3d_params block{};
};

}  // namespace

TEST_F(mk3d_channel, reset_fills_the_defaults_and_clears_the_kept_frame)
{
    std::vector<uint32_t> kept(8 * 4, 0xFFFFFFFFu);
    void *was = frame_pool[pool_scratch + 2];
    frame_pool[pool_scratch + 2] = kept.data();
    reset(2);
    // The pool gets its old pointer back before the checks, since kept goes away with the test.
    frame_pool[pool_scratch + 2] = was;
    EXPECT_EQ(kept, std::vector<uint32_t>(8 * 4, 0));
    EXPECT_EQ(block.model_on, 1);
    EXPECT_EQ(block.model2_on, 0);
    EXPECT_EQ(block.clear_bg, 1);
    EXPECT_EQ(block.levels, 255);
    EXPECT_EQ(block.t1.scale, 2048);
    EXPECT_EQ(block.t2.hor_e, 1000);
    EXPECT_EQ(block.master_morph_start, -1);
    // Colours lie as r, g, b triples, so index 14 is the blue of the fifth: (5 - 1) * 3 + 2.
    EXPECT_EQ(block.col[14], 255);
    EXPECT_EQ(block.fft_threshold, 64);
}

struct line_case {
    const char *line;
    int32_t mk3d_params::*i32;
    size_t byte;            // offset of a byte field when i32 is null
    int32_t expected;
};

TEST_F(mk3d_channel, number_lines_clamp_and_keep_bytes)
{
    // Byte fields stop at 0 below but keep the low eight bits above: -5 gives 0, 300 gives 300 -
    // 256 = 44 and 258 gives 2. keep_bg turns 7 into 1 instead. The limits differ between the two
    // models: model_line stops at -100000, model2_line at -900000.
    const std::vector<line_case> cases = {
        {"col1_r,300", nullptr, offsetof(mk3d_params, col), 44},
        {"col1_r,-5", nullptr, offsetof(mk3d_params, col), 0},
        {"col5_b,17", nullptr, offsetof(mk3d_params, col) + 14, 17},
        {"keep_bg,7", nullptr, offsetof(mk3d_params, keep_bg), 1},
        {"model_on,258", nullptr, offsetof(mk3d_params, model_on), 2},
        {"levels,300", &mk3d_params::levels, 0, 255},
        {"obj_morph_speed,0", &mk3d_params::obj_morph_speed, 0, 1},
        {"obj2_morph_speed,200000", &mk3d_params::obj2_morph_speed, 0, 100000},
        {"render_effect,123456", &mk3d_params::render_effect, 0, 123456},
        {"render2_effect_level,-7777777", &mk3d_params::render2_effect_level, 0, -7777777},
        {"model2_line,-950000", &mk3d_params::model2_line, 0, -900000},
        {"model_line,-950000", &mk3d_params::model_line, 0, -100000},
        {"model2_flat_level,-300", &mk3d_params::model2_flat_level, 0, -300},
        {"model_flat_level,-300", &mk3d_params::model_flat_level, 0, 0},
        {"master_morph_time,-1", &mk3d_params::master_morph_time, 0, 0},
        {"pos_x_add,-2000000", &mk3d_params::pos_x_add, 0, -900000},
        {"merge_skip,abc", &mk3d_params::merge_skip, 0, 0},
        {"unknown_line,5", &mk3d_params::merge_skip, 0, 0},
        {"show_effect_obj2,300", nullptr, offsetof(mk3d_params, show_effect_obj2), 44},
    };
    for (const line_case &c : cases) {
        SCOPED_TRACE(c.line);
        // Each case starts from the defaults, so a value left by the case before cannot pass for
        // this one's result.
        reset(2);
        line(c.line);
        if (c.i32)
            EXPECT_EQ(block.*c.i32, c.expected);
        else
            EXPECT_EQ(reinterpret_cast<uint8_t *>(&block)[c.byte], c.expected);
    }
    reset(2);
    // Blanks around name and value are dropped, letter case does not count and the third field is
    // ignored.
    line(" Pos_X , 12 ,99");
    EXPECT_EQ(block.t1.pos_x, 12);
    // The trailing 2 picks the second transform, t2; without it the line goes to t1.
    line("rot_zadd2,-5");
    EXPECT_EQ(block.t2.rot_zadd, -5);
    line("scale_amp2,9");
    EXPECT_EQ(block.t2.scale_amp, 9);
}

TEST_F(mk3d_channel, lines_that_stamp_the_clock)
{
    engine_time = 1234;
    // The value 0 stamps the clock as well: the start time follows the line, not a change to 1.
    line("obj_morph,0");
    EXPECT_EQ(block.obj_morph, 0);
    EXPECT_EQ(block.obj_morph_start, 1234);
    line("obj2_morph,5");
    EXPECT_EQ(block.obj2_morph, 1);
    EXPECT_EQ(block.obj2_morph_start, 1234);
    line("pos_z_add,40");
    EXPECT_EQ(block.pos_z_add_start, 1234);
    line("show_effect_obj1,1");
    EXPECT_EQ(block.show_effect_obj1_start, 1234);
    // master_morph takes its stamp whatever its value says.
    line("master_morph,whatever");
    EXPECT_EQ(block.master_morph_start, 1234);
    // The clock is a global, so it goes back to 0 for the tests that follow.
    engine_time = 0;
}

TEST_F(mk3d_channel, master_morph_store_fills_only_the_channels_row)
{
    line("scale,100");
    line("rot_zadd2,7");
    mk3d_transform before[mk3d_channel_count][2];
    memcpy(before, mk3d_morph_store, sizeof before);
    // Sent from slot 9, the line leaves the whole store as it was.
    line("master_morph_store,0", 9);
    EXPECT_EQ(memcmp(before, mk3d_morph_store, sizeof before), 0);
    line("master_morph_store,0");
    EXPECT_EQ(mk3d_morph_store[2][0].scale, 100);
    EXPECT_EQ(mk3d_morph_store[2][1].rot_zadd, 7);
    // Two rows of two transforms: this compares channels 0 and 1, the rows before the one just
    // filled.
    EXPECT_EQ(memcmp(before, mk3d_morph_store, sizeof(mk3d_transform) * 2 * 2), 0);
    memset(mk3d_morph_store, 0, sizeof mk3d_morph_store);
}

TEST_F(mk3d_channel, dot_lines_set_the_shared_styles)
{
    line("dot2_size,20000");
    line("dot3_size_wrap,300");
    EXPECT_EQ(mk3d_dot_style[1].size, 10000);
    EXPECT_EQ(mk3d_dot_style[2].size_wrap, 44);
    // The styles live outside the block and would outlast this test, so size and wrap are set
    // back.
    line("dot2_size,8");
    line("dot3_size_wrap,0");
}

TEST_F(mk3d_channel, model_and_texture_lines)
{
    list_fixture f("cube.3ds,is\nring.3d,if\nx.3d\n");
    // Made after the list is loaded, so it holds only the messages of the parameter lines.
    log_capture capture;
    line("model,3dview\\ring.3d");
    EXPECT_EQ(block.model, 1);
    // A number selects an entry by its place alone: x.3d is not in the pack, yet entry 2 can be
    // chosen.
    line("model,2");
    EXPECT_EQ(block.model, 2);
    line("model,7");
    EXPECT_EQ(block.model, 2);
    line("model2,7");
    line("model2,-1");
    EXPECT_EQ(block.model2, 0);
    line("model2,nothing.3d");
    // The refused lines leave two messages in all: 7 is reported once although both models asked
    // for it, and -1 is not reported.
    EXPECT_EQ(capture.lines(), (std::vector<std::string>{"3dview: model 7 not found", "3dview: model nothing.3d not found"}));
    line("model_txt,-2");
    EXPECT_EQ(block.model_txt, -2);
    // -2 is accepted as a texture number while 99 is refused, and a refused line keeps the value
    // before it.
    line("model_txt,99");
    EXPECT_EQ(block.model_txt, -2);
    line("model2_txt,foo");
    EXPECT_TRUE(capture.contains("3dview: texture image foo not found"));
    // new_interpol starts the sequence of model 1's entry again.
    mk3d_sequences[0].start = 500;
    // Entry 0 opened sequence 0 with "is", so choosing it makes new_interpol act on that sequence
    // and put its start back to -1, the value it has after loading.
    line("model,0");
    line("new_interpol,1");
    EXPECT_EQ(mk3d_sequences[0].start, -1);
}

TEST_F(mk3d_channel, a_saved_reset_channel_reads_back_unchanged)
{
    const std::vector<std::string> saved = save();
    ASSERT_EQ(saved.size(), 155u);
    EXPECT_EQ(saved[0], "keep_bg,0");
    // The model list is empty here, so the model has no name to write.
    EXPECT_EQ(saved[4], "model,");
    EXPECT_EQ(saved[11], "model_txt,unknown");
    EXPECT_EQ(saved[15], "pos_x,0");
    EXPECT_EQ(saved[101], "dot1_col,0");
    EXPECT_EQ(saved[102], "dot1_size,8");
    EXPECT_EQ(saved[154], "render2_effect_level,0");
    const mk3d_params reset_block = block;
    // A clock other than 0 shows which of the replayed lines stamp it.
    engine_time = 777;
    for (const std::string &l : saved)
        line(l);
    engine_time = 0;
    EXPECT_EQ(block.obj_morph_start, 777);
    EXPECT_EQ(block.obj2_morph_start, 777);
    // Only these two stamps may differ after the replay. With them back at 0 the whole block has
    // to match byte for byte, so a saved line that stamped another start time would fail the test.
    block.obj_morph_start = block.obj2_morph_start = 0;
    EXPECT_EQ(memcmp(&block, &reset_block, sizeof block), 0);
}

TEST_F(mk3d_channel, render_keeps_clears_and_fades)
{
    std::vector<uint32_t> frame(8 * 4, 0xFF804020u), kept(8 * 4, 0xAA000000u);
    void *frame_ptr = frame.data();
    void *was = frame_pool[pool_scratch + 2];
    frame_pool[pool_scratch + 2] = kept.data();
    source_ctx ctx;
    ctx.slot = 2;
    ctx.params = &block;
    ctx.frame = &frame_ptr;
    // Reset turns clear_bg on, which would blacken the frame before the fade could be seen.
    block.clear_bg = 0;
    block.levels = 128;
    mk3d_handler(msg_render, &ctx);
    // Level 128 halves each colour: 0x80, 0x40, 0x20 become 0x40, 0x20, 0x10. The top byte comes
    // out 0.
    EXPECT_EQ(frame[0], 0x00402010u);
    // Kept: the kept frame comes in, is faded and kept again.
    block.keep_bg = 1;
    kept.assign(kept.size(), 0xAA804020u);
    mk3d_handler(msg_render, &ctx);
    EXPECT_EQ(frame[0], 0x00402010u);
    // The faded picture is what is kept, so a further frame would fade it again and a trail
    // darkens step by step.
    EXPECT_EQ(kept[0], 0x00402010u);
    // Cleared: black whatever came before.
    block.keep_bg = 0;
    block.clear_bg = 1;
    mk3d_handler(msg_render, &ctx);
    EXPECT_EQ(frame[5], 0u);
    frame_pool[pool_scratch + 2] = was;
}

// The texture table takes the 32-bit pictures of the cache; texture lines
// find them by name or number and a save writes the name back.
TEST_F(mk3d_channel, textures_come_from_the_picture_cache)
{
    // Room for 4 x 4 pixels of four bytes; the three pictures share it, as only their kind and
    // address matter here.
    std::vector<uint8_t> pixels(4 * 4 * 4, 0x80);
    picture grey{gfx_kind_8bit, 4, 4, pixels.data(), nullptr, nullptr, 0};
    picture first{gfx_kind_32bit, 4, 4, pixels.data(), nullptr, nullptr, 0};
    picture second = first;
    gfx_cache_clear();
    gfx_cache_add(&first, "pictures\\one.tga", "test");
    gfx_cache_add(&grey, "pictures\\grey.tga", "test");
    gfx_cache_add(&second, "pictures\\two.tga", "test");
    // Starts the table from nothing, so the count below comes from this msg_loaded alone.
    mk3d_texture_count = 0;
    source_ctx ctx;
    mk3d_handler(msg_loaded, &ctx);
    ASSERT_EQ(mk3d_texture_count, 2);
    // The 8-bit picture takes no number, so the third one added is texture 1. The table holds the
    // address of the picture itself.
    EXPECT_EQ(mk3d_textures[1], &second);
    log_capture capture;
    line("model2_txt,pictures\\two.tga");
    EXPECT_EQ(block.model2_txt, 1);
    line("model2_txt,pictures\\grey.tga");
    EXPECT_EQ(block.model2_txt, 1);
    line("model_txt,1");
    EXPECT_EQ(block.model_txt, 1);
    // With two textures the numbers end at 1; 2 is refused and the old choice stays.
    line("model_txt,2");
    EXPECT_EQ(block.model_txt, 1);
    EXPECT_TRUE(capture.lines().empty());
    const std::vector<std::string> saved = save();
    EXPECT_EQ(saved[11], "model_txt,pictures\\two.tga");
    gfx_cache_clear();
    mk3d_texture_count = 0;
    // The table points at pictures local to this test, so its entries are cleared before they go.
    std::fill(std::begin(mk3d_textures), std::end(mk3d_textures), nullptr);
}
