// The ms-dos source's paint: text cells with their colours and the cursor
// bar, the monochrome graphics from their tables, clipping of a picture
// larger than the frame, and the way back to text.
#include "tests/sources/generative/msdos_fixture.h"

#include "core/source.h"
#include "sources/generative/generative_sources.h"
#include "sources/generative/msdos_host.h"
#include "support/frame_size.h"

using namespace msdos_test;

namespace {

class msdos_paint : public machine {
protected:
    void SetUp() override
    {
        machine::SetUp();
        std::memset(msdos_mem + linear(code_cs, 0), 0x90, 0x10000);
        msdos_screen = {};
    }
    uint32_t at(int x, int y) const { return frame[(size_t)y * 32 + x] & 0xFFFFFF; }
    void paint(int32_t budget = 0)
    {
        source_ctx ctx;
        void *f = frame.data();
        ctx.frame = &f;
        ctx.params = &budget;
        msdos_handler(msg_render, &ctx);
    }
    frame_size_guard size{32, 56};
    std::vector<uint32_t> frame = std::vector<uint32_t>(32 * 56, 0xFFFFFFFFu);
};

}  // namespace

TEST_F(msdos_paint, text_cells_take_their_colours_and_the_cursor_bar)
{
    // '_' (its bottom rows lit in the 8 x 14 font) yellow on blue in cell
    // (1, 0); a space on red at (0, 1); the cursor at (1, 1).
    msdos_mem[0xB8000 + 2] = '_';
    msdos_mem[0xB8000 + 3] = 0x1E;
    msdos_mem[0xB8000 + 160] = ' ';
    msdos_mem[0xB8000 + 161] = 0xC0;  // bit 7 is ignored: red, not grey
    msdos_screen.cursor_col = 1;
    msdos_screen.cursor_row = 1;
    paint();
    EXPECT_EQ(at(16, 0), 0x0000AAu);
    int lit = 0;
    for (int y = 0; y < 28; y++)
        for (int x = 16; x < 32; x++)
            lit += at(x, y) == 0xFFFF55u;
    EXPECT_GT(lit, 0) << "the glyph in yellow";
    EXPECT_EQ(lit % 4, 0) << "pixels doubled";
    EXPECT_EQ(at(5, 40), 0xAA0000u);
    EXPECT_EQ(at(18, 28 + 26), 0xC0C0C0u);
    EXPECT_EQ(at(30, 28 + 26), 0xC0C0C0u);
    EXPECT_EQ(at(17, 28 + 26), 0x000000u);
    EXPECT_EQ(at(18, 28 + 25), 0x000000u);
}

TEST_F(msdos_paint, monochrome_graphics_follow_the_tables_and_go_back_to_text)
{
    frame_size_guard small{32, 8};
    msdos_ports[0x3B8] = 2;
    msdos_gfx_width = 16;
    msdos_gfx_height = 4;
    msdos_mem[0xB0000] = 0xA0;  // group 0: the high nibble 1010
    msdos_mem[0xB0000 + 0x2000] = 0x09;  // row 1's first pair: group 5 takes the low nibble
    paint();
    ASSERT_TRUE(msdos_screen.graphics_active);
    // The picture is centred: it starts at (8, 2).
    const uint32_t lit = 0xE0E0C0u;
    EXPECT_EQ(at(8, 2), lit);
    EXPECT_EQ(at(9, 2), 0u);
    EXPECT_EQ(at(10, 2), lit);
    EXPECT_EQ(at(11, 2), 0u);
    EXPECT_EQ(at(7, 2), 0u);
    // Row 1 reads interleave 1 (0x2000): groups 4 and 5 share byte 0x2000.
    EXPECT_EQ(at(12, 3), lit);
    EXPECT_EQ(at(15, 3), lit);
    // Bit 1 off: text again on the next frame.
    msdos_ports[0x3B8] = 0;
    paint();
    EXPECT_FALSE(msdos_screen.graphics_active);
}

TEST_F(msdos_paint, a_picture_larger_than_the_frame_and_the_table_is_clipped)
{
    frame_size_guard small{32, 8};
    msdos_ports[0x3B8] = 2;
    msdos_mem[0x4AC] = 1;  // colour
    msdos_gfx_width = 255 * 16;
    msdos_gfx_height = 255 * 4;
    std::memset(msdos_mem + 0xB8000, 0xFF, 0x8000);
    paint();
    EXPECT_TRUE(msdos_screen.graphics_active);
    // Changing the size while graphics are active rebuilds the tables.
    msdos_gfx_width = 16;
    msdos_gfx_height = 4;
    std::fill(frame.begin(), frame.end(), 0);
    paint();
    EXPECT_EQ(at(8, 2), 0xE0E0C0u);
    EXPECT_EQ(at(7, 2), 0u);
}
