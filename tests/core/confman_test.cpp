/*
 * Checks the reading and saving of the engine's list files under their column schemas. For
 * reading, a schema's columns are bound to local variables, a pack is made with the text as the
 * table's default file, and each row is turned into one string to compare. The binding comes
 * before the open, and the variables are not reset between rows, so the expected strings also show
 * which fields a row left alone. Other tests cover the row limit, the fallback to the default
 * file, and the exact bytes of a saved timeline.
 */
#include "core/confman.h"

#include "core/config.h"
#include "core/log.h"
#include "show/timeline.h"
#include "support/test_fixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Variables bound to every column of a schema: integers and bytes in
// their own arrays, texts in buffers of the column's size.
struct bound_row {
    // The start values mark columns that were never written: -7 for integers, 99 for bytes, which
    // a letter column shows as 'c', and "old" for texts.
    int32_t ints[8] = {-7, -7, -7, -7, -7, -7, -7, -7};
    uint8_t bytes[8] = {99, 99, 99, 99, 99, 99, 99, 99};
    char texts[8][300] = {};

    // Points each column's dest at the array element with the column's own index, so a schema may
    // have at most 8 columns before confman_end. The object must outlive the reading, as rows are
    // written through these pointers.
    explicit bound_row(confman_table &table)
    {
        for (int i = 0; table.columns[i].type != confman_end; i++) {
            confman_column &c = table.columns[i];
            strcpy(texts[i], "old");
            if (c.type == confman_int)
                c.dest = &ints[i];
            else if (c.type == confman_byte || c.type == confman_letter)
                c.dest = &bytes[i];
            else if (c.type == confman_text || c.type == confman_quoted)
                c.dest = texts[i];
            else
                c.dest = nullptr;
        }
    }
};

// Opens the table on a pack holding `text` under its file name and reads
// every row; each row is described as its bound values joined by '|'.
std::vector<std::string> read_rows(confman_table &table, const std::string &text)
{
    // The pack member needs exactly this name, as confman_open looks for the folder and default
    // file together.
    std::string name = std::string(table.folder) + table.default_file;
    pack_fixture pack({text_member(name, text)});
    std::vector<std::string> rows;
    // One object serves all rows, so a field that fails shows the previous row's value, or the
    // start value in the first row.
    bound_row row(table);
    if (!confman_open(table))
        return {"<no open>"};
    while (confman_read_row(table)) {
        std::string described;
        for (int i = 0; table.columns[i].type != confman_end; i++) {
            const confman_column &c = table.columns[i];
            if (i)
                described += '|';
            if (c.type == confman_int)
                described += std::to_string(row.ints[i]);
            else if (c.type == confman_byte)
                described += std::to_string(row.bytes[i]);
            else if (c.type == confman_letter)
                described += (char)row.bytes[i];
            else if (c.type == confman_skip)
                described += '-';
            else
                described += row.texts[i];
        }
        rows.push_back(described);
    }
    confman_close(table);
    return rows;
}

struct table_case {
    const char *what;
    confman_table *table;
    std::string file;
    std::vector<std::string> rows;
};

TEST(confman, rows_under_the_schemas)
{
    std::string long_name(300, 'n');
    std::string long_line(1030, 'x');
    // In the swfplay case 300 has the low byte 44 and is expected as 9, while 256 has the low byte
    // 0 and its row repeats the values before it. In the long line case 1030 characters give a
    // first row whose text is too long and stays "old", and the remaining 8 characters form the
    // second row, so a cut comes after 1022.
    const table_case cases[] = {
        {"a comment line ends the reading", &confman_jpgplay, "a f g 1 2 3\n# b f g 1 2 3\nc f g 1 2 3\n",
         {"A|f|g|1|2|3"}},
        {"a file that starts with a comment gives no rows", &confman_jpgplay, "#a f g 1 2 3\n", {}},
        {"a short row leaves the later columns as they were", &confman_jpgplay, "a 12 x\n",
         {"A|12|x|-7|-7|-7"}},
        {"integers are clamped, letters upper-cased", &confman_jpgplay, "z d F.TGA 70000 -1 0\n",
         {"Z|d|f.tga|65536|0|1"}},
        {"a bad integer ends the row's parse", &confman_shaders, "a s.glsl 5 abc 7 8\n",
         {"A|s.glsl|5|-7|-7|-7"}},
        {"shader parameters: 0, negative, clamped", &confman_shaders, "b s.glsl 0 -5 900 -900\n",
         {"B|s.glsl|0|-5|512|-512"}},
        {"a letter field of two characters fails", &confman_shaders, "ab s.glsl 1 2 3 4\n",
         {"c|old|-7|-7|-7|-7"}},
        {"a byte takes its low byte, 256 fails", &confman_swfplay, "300 a m.swf\n256 b n.swf\n",
         {"9|A|m.swf|-", "9|A|m.swf|-"}},
        {"a quoted second field keeps its blanks", &confman_posteffects_offset,
         "a.tga \"My File.tga\"\n", {"a.tga|my file.tga"}},
        {"a quoted first field ends at its first blank", &confman_posteffects_offset,
         "\"a b.tga\" c.tga\n", {"\"a|c.tga"}},
        {"an overlong text fails the field", &confman_posteffects_mask, long_name + "\nm.tga\n",
         {"old", "m.tga"}},
        {"CR LF line ends and empty lines", &confman_posteffects_mask,
         "one.tga\r\n\r\n\n   \ntwo.tga\r\n", {"one.tga", "two.tga"}},
        {"two blanks end the row", &confman_posteffects_offset, "a.tga  b.tga\n", {"a.tga|old"}},
        {"a long line is cut, its rest is the next row", &confman_posteffects_mask,
         long_line + "\n", {"old", "xxxxxxxx"}},
        {"text is lower-cased", &confman_posteffects_font, "Font.TTF 12\n", {"font.ttf|12"}},
    };
    for (const table_case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(read_rows(*c.table, c.file), c.rows);
    }
}

TEST(confman, row_limit)
{
    std::string text;
    // Writes 1100 well-formed rows, more than the 1024 that are expected to be read.
    for (int i = 0; i < 1100; i++)
        text += "p" + std::to_string(i) + " " + std::to_string(i * 10) + " 0 0 cross 1 0\n";
    EXPECT_EQ(read_rows(confman_timeline, text).size(), 1024u);
}

TEST(confman, missing_files)
{
    // Holds only swfplay's default list, so the configured other.txt is missing while the fallback
    // exists.
    pack_fixture pack({text_member("swfplay\\list.txt", "1 a x.swf\n")});
    log_capture log;
    config_clear();
    config_add_line("swfplay_list=other.txt");
    // Opening still succeeds through the default list, but the missing configured file is logged
    // with its key.
    ASSERT_TRUE(confman_open(confman_swfplay));
    EXPECT_TRUE(log.contains("SWFPLAY: can't open config: swfplay\\other.txt defined by 'swfplay_list'"));
    confman_close(confman_swfplay);
    confman_close(confman_swfplay);     // a second close does nothing
    config_clear();

    // jpgplay has no file in this pack, not even the default one, so the open fails and a later
    // read must give no row.
    EXPECT_FALSE(confman_open(confman_jpgplay));
    EXPECT_TRUE(log.contains("JPGPLAY: can't open default config: jpgplay\\list.txt"));
    EXPECT_FALSE(confman_read_row(confman_jpgplay));
}

TEST(confman, timeline_save_line)
{
    run_dir_fixture run;
    // The 2 is saved as the word blow. In the second entry 12 has no word, which leaves two blanks
    // in a row, and 300 is saved as its low byte, 300 - 256 = 44.
    timeline_entries[0] = {5000, 1, 1, 2000, 2, 0, nullptr, "intro.crs", 0, 0};
    timeline_entries[1] = {7000, 0, 0, 0, 12, 300, nullptr, "end.crs", 0, 0};
    confman_save(confman_timeline, 2);
    std::vector<uint8_t> bytes = read_file((run.path() / "dat/timeline.ctd").string());
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()),
              "intro.crs 5000 1 2000 blow 1 0\r\nend.crs 7000 0 0  0 44\r\n");
    // The entries are global, so they are emptied for the tests that follow.
    timeline_entries[0] = {};
    timeline_entries[1] = {};
}

TEST(confman, timeline_save_without_data_folder_logs)
{
    temp_dir dir;
    // Remembered because the current folder belongs to the whole process. The test moves to an
    // empty folder, where saving has no data folder to write into.
    auto previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    log_capture log;
    // With no rows to write, the logged error can only come from the file itself.
    confman_save(confman_timeline, 0);
    // Restored before the check and before dir goes out of scope, so the process is no longer
    // inside the temporary folder by then.
    std::filesystem::current_path(previous);
    EXPECT_TRUE(log.contains("confman: error saving config TIMELINE to file timeline.ctd"));
}

} // namespace
