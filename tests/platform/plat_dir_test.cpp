// Directory listings: wildcard matching and the byte order of the names.
#include "platform/plat_dir.h"

#include "support/test_fixtures.h"

#include <gtest/gtest.h>

namespace {

// Checks the wildcard matcher on plain strings, then a directory listing that applies such a
// pattern to files written for the test.
TEST(plat_dir, wildcards_match_runs_single_characters_and_ignore_letter_case)
{
    // A star may stand for nothing, as in "spot_.jpg", but a question mark takes exactly one
    // character, so "w10.tga" fails.
    struct row {
        const char *pattern, *name;
        bool match;
    } rows[] = {
        {"*.jpg", "a.jpg", true},     {"*.jpg", "A.JPG", true},    {"*.jpg", "a.jpeg", false},
        {"w?.tga", "w1.tga", true},   {"w?.tga", "w10.tga", false}, {"*", "", true},
        {"a*b*c", "axxbyyc", true},   {"a*b*c", "axxbyy", false},  {"**.png", "x.png", true},
        {"spot_*.jpg", "spot_.jpg", true}, {"", "x", false},
    };
    for (const row &r : rows)
        EXPECT_EQ(plat_wildcard_match(r.pattern, r.name), r.match) << r.pattern << " " << r.name;
}

TEST(plat_dir, a_listing_holds_the_matching_files_in_byte_order)
{
    run_dir_fixture run;
    for (const char *name : {"b.jpg", "a.jpg", "C.jpg", "note.txt"})
        run.write_data(std::string("pics\\") + name, {1});
    // This creates a directory whose own name fits the pattern; the listing must leave it out.
    run.write_data("pics\\sub.jpg\\inner.jpg", {1});
    // Capitals sort first because C is 0x43 and a is 0x61.
    EXPECT_EQ(plat_dir_list("dat\\pics\\*.jpg"), (std::vector<std::string>{"C.jpg", "a.jpg", "b.jpg"}));
    EXPECT_TRUE(plat_dir_list("dat\\missing\\*.jpg").empty());
}

}  // namespace
