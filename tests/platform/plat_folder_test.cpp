// Walking a folder by hand: every entry in byte order with its folder
// flag, and containment in a root with links and ".." resolved.
#include "platform/plat_folder.h"

#include "support/test_fixtures.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Builds a small data tree through the fixture and questions it with relative, backslashed paths.
// The first test reads one folder and compares names and flags in order; the second asks of a
// table of paths whether each lies within dat. Both plant a link to /etc, which reading reports as
// a folder and containment has to refuse.
TEST(plat_folder, a_folder_reads_whole_in_byte_order_with_links_followed)
{
    run_dir_fixture run;
    for (const char *name : {"b.png", "A.png", "notes"})
        run.write_data(std::string("pics\\") + name, {1});
    run.write_data("pics\\sub\\inner.png", {1});
    fs::create_directory_symlink("/etc", run.path() / "dat" / "pics" / "outside");
    std::vector<plat_folder_entry> entries;
    ASSERT_TRUE(plat_folder_read("dat\\pics\\", entries));
    std::vector<std::pair<std::string, bool>> got;
    for (const plat_folder_entry &e : entries)
        got.emplace_back(e.name, e.folder);
    // 'A' (0x41) sorts before 'b' (0x62). The read does not descend, so inner.png is absent.
    EXPECT_EQ(got, (std::vector<std::pair<std::string, bool>>{
                       {"A.png", false}, {"b.png", false}, {"notes", false}, {"outside", true}, {"sub", true}}));
    EXPECT_FALSE(plat_folder_read("dat\\missing\\", entries));
    // Five entries were left from the read above, so a failed read has to clear them.
    EXPECT_TRUE(entries.empty());
}

TEST(plat_folder, paths_within_a_root_with_links_and_parents_resolved)
{
    run_dir_fixture run;
    run.write_data("pics\\a.png", {1});
    const fs::path dat = run.path() / "dat";
    fs::create_directory_symlink("/etc", dat / "etc_link");
    fs::create_symlink("pics", dat / "pics_link");
    // Taken from dat/pics, two steps up is the run folder, one level above the root.
    fs::create_symlink("../..", dat / "pics" / "up");
    // data_elsewhere begins with the root's letters, yet is a different name.
    struct row {
        const char *path;
        bool inside;
    } rows[] = {
        {"dat\\", true},
        {"dat\\pics\\", true},
        {"dat\\pics\\a.png", true},
        {"dat\\pics\\not_yet.png", true},
        {"dat\\pics_link\\a.png", true},
        {"dat\\pics\\..\\pics\\a.png", true},
        {"dat\\etc_link\\", false},
        {"dat\\etc_link\\passwd", false},
        {"dat\\pics\\up\\", false},
        {"dat\\..\\", false},
        {"/etc/passwd", false},
        {"data_elsewhere", false},
    };
    for (const row &r : rows)
        EXPECT_EQ(plat_path_within("dat\\", r.path), r.inside) << r.path;
    EXPECT_FALSE(plat_path_within("dat\\missing\\", "dat\\missing\\x")) << "a root that is not there holds nothing";
}

}  // namespace
