/*
 * Checks the configuration store by feeding it lines and reading back its rows and lookups.
 * config_add_line appends to the global config_store and raises config_count, so the tests find a
 * new row at the count taken before the call. The lookups search the same rows by key. Since the
 * store is shared by the whole program, the fixture empties it around each test.
 */
#include "core/config.h"

#include "support/test_fixtures.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Clearing before the test removes rows left by other code, and clearing after it keeps this
// test's rows from the next one.
class config_test : public testing::Test {
protected:
    void SetUp() override { config_clear(); }
    void TearDown() override { config_clear(); }
};

// key and value are compared only when stored is true, so refused lines carry nullptr.
struct line_case {
    const char *line;
    bool stored;
    const char *key;
    const char *value;
};

TEST_F(config_test, lines_become_rows_by_the_key_value_rules)
{
    // The first '=' splits the line, so "a=b==c" survives as a value. Blanks around key and value
    // go, those inside stay. A '#' marks a comment only as the very first character, which is why
    // " #counted" is stored.
    const line_case cases[] = {
        {"Res_X = 1920", true, "res_x", "1920"},
        {"useSDL", true, "usesdl", ""},
        {"timeline_music=Pallux.mp3", true, "timeline_music", "pallux.mp3"},
        {"quit_js=a=b==c", true, "quit_js", "a=b==c"},
        {"=orphan", true, "", "orphan"},
        {"#comment=1", false, nullptr, nullptr},
        {";comment", false, nullptr, nullptr},
        {" #counted", true, "#counted", ""},
        {"", false, nullptr, nullptr},
        {"  spaced key  =  Value With Blanks  ", true, "spaced key", "value with blanks"},
        {"tab\tkey=x", true, "tab\tkey", "x"},
    };
    for (const line_case &c : cases) {
        SCOPED_TRACE(c.line);
        int before = config_count;
        config_add_line(c.line);
        if (!c.stored) {
            EXPECT_EQ(config_count, before);
            continue;
        }
        // Stops the test here on failure, because the next lines read the row at index before.
        ASSERT_EQ(config_count, before + 1);
        EXPECT_STREQ(config_store[before].key, c.key);
        EXPECT_STREQ(config_store[before].value, c.value);
    }
}

TEST_F(config_test, first_row_of_a_key_wins_and_lookups_are_exact)
{
    // Both lines are stored under the key bpm, as keys are lower-cased on entry, and the lookup
    // takes the earlier row. The lookup does not lower-case its argument, so "BPM" finds nothing.
    config_add_line("bpm=94");
    config_add_line("BPM=120");
    config_add_line("=empty key");
    EXPECT_STREQ(config_value("bpm"), "94");
    EXPECT_EQ(config_int("bpm"), 94);
    EXPECT_FALSE(config_has("BPM"));            // keys are looked up as given
    EXPECT_STREQ(config_value("missing"), "");
    EXPECT_EQ(config_int("missing"), 0);
    EXPECT_TRUE(config_has(""));
    EXPECT_STREQ(config_value(""), "empty key");
}

TEST_F(config_test, numbers_read_like_atoi)
{
    config_add_line("a=  -42xyz");
    config_add_line("b=abc");
    // Too large for 32 bits, so the expected result is the largest int32_t and not a wrapped
    // number.
    config_add_line("c=99999999999");
    EXPECT_EQ(config_int("a"), -42);
    EXPECT_EQ(config_int("b"), 0);
    EXPECT_EQ(config_int("c"), INT32_MAX);
}

TEST_F(config_test, start_without_words_holds_48_rows)
{
    // Rows 0 to 45 are common to all starts, row 46 is the display line, and the line added below
    // becomes row 47, which makes 48.
    config_add_defaults(0, 0);
    config_add_line("%config=morphotrack.ini");
    ASSERT_EQ(config_count, 48);
    EXPECT_STREQ(config_store[0].key, "fastquit");
    EXPECT_STREQ(config_store[8].key, "usesdl");
    EXPECT_STREQ(config_store[44].key, "state_dir");
    EXPECT_STREQ(config_store[44].value, "state.fenwater\\");
    EXPECT_STREQ(config_store[45].key, "posteffects_masks_on");
    EXPECT_STREQ(config_store[46].key, "display_primary");
    EXPECT_STREQ(config_store[46].value, "output");
    EXPECT_STREQ(config_value("%config"), "morphotrack.ini");
    EXPECT_STREQ(config_value("timeline_music"), "pallux.mp3");
    EXPECT_EQ(config_int("res_x"), 1920);
}

TEST_F(config_test, display_lines_follow_the_command_line)
{
    struct {
        int windowed, display;
        std::vector<std::string> lines;
    } cases[] = {
        {1, 1, {"display_primary", "gui_windowed"}},    // windowed wins over "2"
        {0, 0, {"display_primary"}},
        {0, 1, {"display_secondary"}},
    };
    for (auto &c : cases) {
        // The defaults are appended, so without this the second case would start after the first
        // one's rows.
        config_clear();
        config_add_defaults(c.windowed, c.display);
        // One display line gives 47 rows, two give 48.
        ASSERT_EQ(config_count, 46 + (int)c.lines.size());
        for (size_t i = 0; i < c.lines.size(); i++)
            EXPECT_EQ(config_store[46 + i].key, c.lines[i]);
    }
}

TEST_F(config_test, overlong_text_is_cut_and_a_full_store_refuses_lines)
{
    // Key and value are both longer than the 63 characters a row keeps of each.
    std::string longkey(100, 'k');
    config_add_line((longkey + "=" + std::string(80, 'v')).c_str());
    EXPECT_EQ(std::string(config_store[0].key), std::string(63, 'k'));
    EXPECT_EQ(std::string(config_store[0].value), std::string(63, 'v'));

    log_capture log;
    // Ends because each line adds a row even though the key repeats. The capture is already in
    // place when the line after the loop is refused.
    while (config_count < config_max_rows)
        config_add_line("filler");
    config_add_line("one_too_many");
    EXPECT_EQ(config_count, config_max_rows);
    EXPECT_FALSE(config_has("one_too_many"));
    EXPECT_FALSE(log.lines().empty());
}

TEST_F(config_test, blanking_a_key_hides_only_its_first_row)
{
    config_add_line("glgpu");
    config_add_line("other");
    // Lookups of the blanked key must fail while the row added after it is still found.
    config_blank_key("glgpu");
    EXPECT_FALSE(config_has("glgpu"));
    EXPECT_TRUE(config_has("other"));
}

}  // namespace
