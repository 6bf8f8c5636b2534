/*
 * Checks how the config key tables become config file text: one row at a time, as whole tables and
 * as a saved file, and how a key name is looked up. The tables are globals shared by the tests. A
 * row is found by name, copied and written through config_write_table, and the result is compared
 * as exact text with CR LF line ends. One test changes table values in place, so the fixture
 * resets the values around each test. The save tests work in a run folder and compare the file on
 * disk with config_file_text.
 */
#include "core/engine/config_keys.h"

#include "support/test_fixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>

namespace {

// Walks up to the row whose key is null, so the table must end with such a row. The first match
// wins if a key occurs twice. The result points into the table itself, so a write through it
// changes shared state.
config_key *row_of(config_key *table, const char *key)
{
    for (config_key *row = table; row->key; row++)
        if (strcmp(row->key, key) == 0)
            return row;
    return nullptr;
}

// The end row is not counted, so the returned number is also the index of the end row.
int row_count(const config_key *table)
{
    int n = 0;
    while (table[n].key)
        n++;
    return n;
}

// The lines one row writes, with the given value, and without its banner.
std::string written(config_key *table, const char *key, int32_t value, char *text = nullptr)
{
    config_key *row = row_of(table, key);
    // A key that is not in the table comes back as this text, so the case fails on a comparison
    // instead of reading through a null pointer.
    if (!row)
        return "<no row>";
    // The second, empty row has a null key and ends the small table. Working on a copy leaves the
    // shared row as it was.
    config_key copy[2] = {*row, {}};
    copy[0].section = nullptr;
    copy[0].value = value;
    copy[0].text_value = text;
    std::string out;
    config_write_table(out, copy);
    return out;
}

// A file that cannot be opened gives an empty string, not an error, so a missing file shows up as
// a text mismatch.
std::string read_text(const std::string &path)
{
    // Binary mode keeps the CR LF pairs as they are on disk; the expected texts contain them.
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class config_keys : public testing::Test {
protected:
    void SetUp() override { config_keys_reset_values(); }
    void TearDown() override { config_keys_reset_values(); }
};

TEST_F(config_keys, tables_hold_every_row)
{
    EXPECT_EQ(row_count(config_keys_main), 78);
    EXPECT_EQ(row_count(config_keys_sources), 59);
    EXPECT_EQ(row_count(config_keys_midi_mixer), 66);
    EXPECT_EQ(row_count(config_keys_midi_other), 33);
    // Index 66 is the end row behind the 66 counted ones. Its key is null, yet it still carries a
    // section name.
    EXPECT_STREQ(config_keys_midi_mixer[66].section, "Midi Monitor");
    EXPECT_EQ(config_keys_midi_other[33].type, config_not_written);
}

TEST_F(config_keys, value_texts)
{
    // The row's text pointer is a plain char pointer, so this has to be a writable array and not a
    // string literal.
    char edited[] = "my_states";
    // The number is not always what is written. render_cores stores one less than its text, so 3
    // gives 4, while 0 gives auto. A role number with a name gives that name, and 7 leaves the
    // bare key. state_dir writes its default when the text is null, and the edited text otherwise.
    struct {
        config_key *table;
        const char *key;
        int32_t value;
        char *text;
        const char *line;
    } cases[] = {
        {config_keys_main, "fps25", 0, nullptr, ";fps25\r\n"},
        {config_keys_main, "loader_priority", 3, nullptr, ";loader_priority=3\r\n"},
        {config_keys_main, "fps_max", 60, nullptr, "fps_max=60\r\n"},
        {config_keys_sources, "source_shifter", 11, nullptr, "source_shifter\r\ncf1=shifter\r\n"},
        {config_keys_sources, "source_black", 10, nullptr, "source_black\r\nf10=black\r\n"},
        {config_keys_sources, "source_render", 21, nullptr, "source_render\r\n"},
        {config_keys_main, "display_primary", 2, nullptr, "display_primary=output\r\n"},
        {config_keys_main, "display_primary", 0, nullptr, "display_primary=<none>\r\n"},
        {config_keys_main, "display_secondary", 1, nullptr, "display_secondary=gui\r\n"},
        {config_keys_main, "display_secondary", 7, nullptr, "display_secondary\r\n"},
        {config_keys_main, "render_cores", 3, nullptr, "render_cores=4\r\n"},
        {config_keys_main, "render_cores", 0, nullptr, "render_cores=auto\r\n"},
        {config_keys_main, "resolution", 4, nullptr, "resolution=1920x1080\r\n"},
        {config_keys_main, "resolution", 9, nullptr, "resolution=\r\n"},
        {config_keys_main, "output_mode", 28, nullptr, ";output_mode=3840x2160\r\n"},
        {config_keys_main, "gui_mode", 16, nullptr, ";gui_mode=1920x1080\r\n"},
        {config_keys_main, "gui_windowed_type", 0x102, nullptr, ";gui_windowed_type=wide\r\n"},
        {config_keys_main, "bpm_sync", 1, nullptr, ";bpm_sync=ext\r\n"},
        {config_keys_main, "bpm_sync", 2, nullptr, ";bpm_sync\r\n"},
        {config_keys_main, "state_dir", 0, nullptr, "state_dir=states\r\n"},
        {config_keys_main, "state_dir", 0, edited, "state_dir=my_states\r\n"},
        {config_keys_main, "record_key", 0, nullptr, ";record_key=\r\n"},
        {config_keys_main, "midi_control_device", 0, nullptr, ";midi_control_device=none\r\n"},
        {config_keys_main, "midi_launch_device_out", 500, nullptr, ";midi_launch_device_out=\r\n"},
        {config_keys_midi_mixer, "midi_mixer_blur", 74, nullptr, ";midi_mixer_blur=74\r\n"},
        {config_keys_sources, "tool_gifmaker", 3, nullptr, ";tool_gifmaker\r\n"},
        {config_keys_main, "###########################", 0, nullptr, "###########################\r\n"},
    };
    for (const auto &c : cases) {
        // Adds the key to a failure message, as the comparison below is one line shared by the
        // cases.
        SCOPED_TRACE(c.key);
        EXPECT_EQ(written(c.table, c.key, c.value, c.text), c.line);
    }
}

TEST_F(config_keys, banners_and_order)
{
    // With the values at 0 the expected opening does not hang on the defaults: resolution 0 is
    // written as 640x480 and render_cores 0 as auto. TearDown puts the values back.
    for (config_key *table : {config_keys_main, config_keys_sources})
        for (config_key *row = table; row->key; row++)
            row->value = 0;
    std::string out;
    config_write_table(out, config_keys_main);
    EXPECT_TRUE(out.starts_with("###########################\r\n# Morphotrack config file #\r\n"
                                "###########################\r\n"
                                "# ----------------------------------\r\n# Startup & Engine\r\n"
                                "# ----------------------------------\r\n"
                                "resolution=640x480\r\nrender_cores=auto\r\n;master_last\r\n"))
        << out.substr(0, 300);
    size_t first = out.find("# Audio Options\r\n");
    // Must stop the test here: with npos, first + 1 would wrap to 0 and the second search would
    // start from the beginning.
    ASSERT_NE(first, std::string::npos);
    EXPECT_NE(out.find("# Audio Options\r\n", first + 1), std::string::npos);

    std::string midi;
    config_write_table(midi, config_keys_midi_other);
    EXPECT_NE(midi.find(";midi_touchpad_on\r\n# ----------------------------------\r\n# \r\n"
                        "# ----------------------------------\r\n;midi_touchpad_x=0\r\n"),
              std::string::npos);
    EXPECT_EQ(midi.find("Midi Monitor"), std::string::npos);
}

TEST_F(config_keys, golden_file)
{
    std::string golden = read_text(MORPHOTRACK_SOURCE_DIR "/tests/core/golden/morphotrack.ini");
    std::string text = config_file_text();
    if (text != golden) {
        // On a mismatch the actual text is kept in the test's temp folder, ready to be compared
        // with the golden file, and the failure message gives its path.
        std::ofstream(testing::TempDir() + "morphotrack.ini", std::ios::binary) << text;
        ADD_FAILURE() << "written to " << testing::TempDir() << "morphotrack.ini";
    }
}

TEST_F(config_keys, find)
{
    // Compares pointers, so the lookup has to return the table's own row and not a copy.
    EXPECT_EQ(config_key_find("snap_dir"), row_of(config_keys_main, "snap_dir"));
    EXPECT_EQ(config_key_find("source_black"), row_of(config_keys_sources, "source_black"));
    EXPECT_EQ(config_key_find("saveavi"), nullptr);
    EXPECT_EQ(config_key_find("source_noise"), nullptr);
    EXPECT_EQ(config_key_find("no_such_key"), nullptr);
    // The first main row decides, even a disabled one: "music" is disabled.
    EXPECT_EQ(config_key_find("music"), nullptr);
}

TEST_F(config_keys, save_keeps_the_old_file)
{
    // Must exist before the first save: the relative name passed to config_save has to land in
    // run.path(), where the checks look.
    run_dir_fixture run;
    write_text((run.path() / "morphotrack.ini").string(), "old lines\r\n");
    ASSERT_TRUE(config_save("morphotrack.ini"));
    EXPECT_EQ(read_text((run.path() / "morphotrack.ini.bak").string()), "old lines\r\n");
    EXPECT_EQ(read_text((run.path() / "morphotrack.ini").string()), config_file_text());

    std::filesystem::remove(run.path() / "morphotrack.ini");
    // The backup from the first save has to go too, or it would still be there and fail the last
    // check, which wants no backup when there was no old file.
    std::filesystem::remove(run.path() / "morphotrack.ini.bak");
    ASSERT_TRUE(config_save("morphotrack.ini"));
    EXPECT_FALSE(std::filesystem::exists(run.path() / "morphotrack.ini.bak"));
}

TEST_F(config_keys, save_into_a_missing_folder_fails)
{
    run_dir_fixture run;
    // The missing folder makes the save report false.
    EXPECT_FALSE(config_save("nowhere/morphotrack.ini"));
}

} // namespace
