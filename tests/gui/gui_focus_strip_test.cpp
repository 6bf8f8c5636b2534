// The focus strip's help table as the pack's help lines fill it.
#include "gui/pages/gui_focus_strip.h"

#include "support/test_fixtures.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Gives the first row whose id matches. A missing row reads as "(none)", so a row with an empty
// text can still be told from no row.
std::string text_of(const char *id)
{
    for (const gui_help_row &row : gui_help_texts)
        if (row.id == gui_help_id(id))
            return row.text;
    return "(none)";
}

TEST(focus_help, lines_give_an_id_and_its_text_and_comments_are_skipped)
{
    // Comment, blank line and the two-character AB give no row, which leaves three. M>KK has an id
    // but nothing after it and still gets a row, with an empty text. Line ends come both as CR LF
    // and as LF, and no CR may stay in a text.
    pack_fixture pack({text_member("morphotrack\\help\\lines.txt",
                                   "// comment\r\nM1XF fader 1: position\r\n\nGNWF #02#wave\nAB\nM>KK\n")});
    ASSERT_TRUE(gui_focus_help_load());
    ASSERT_EQ(gui_help_texts.size(), 3u);
    EXPECT_EQ(text_of("M1XF"), "fader 1: position");
    EXPECT_EQ(text_of("GNWF"), "#02#wave");
    EXPECT_EQ(text_of("M>KK"), "");
    gui_focus_help_clear();
}

TEST(focus_help, a_pack_without_help_lines_leaves_the_table_empty)
{
    pack_fixture pack({text_member("morphotrack\\other.txt", "x")});
    // A stale row goes in first, so the empty table shows that the failed load cleared it.
    gui_help_texts = {{1, "old"}};
    EXPECT_FALSE(gui_focus_help_load());
    EXPECT_TRUE(gui_help_texts.empty());
}

TEST(focus_help, the_production_s_lines_cover_the_mixer_pages)
{
    const std::vector<uint8_t> bytes = read_file(std::string(MORPHOTRACK_SOURCE_DIR) +
                                                 "/data/pack/morphotrack/help/lines.txt");
    pack_fixture pack({text_member("morphotrack\\help\\lines.txt", std::string(bytes.begin(), bytes.end()))});
    ASSERT_TRUE(gui_focus_help_load());
    for (const char *id : {"M1XF", "M2FP", "M3FI", "GNSH", "MFfl", "M>ML", "M>Bf", "KEYS"})
        EXPECT_NE(text_of(id), "(none)") << id;
    gui_focus_help_clear();
}

}  // namespace
