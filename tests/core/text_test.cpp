#include "core/text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

// A field takes what fits and always ends with a zero; nothing past the
// field is touched.
TEST(text_copy_field, cuts_to_the_field_and_ends_it)
{
    struct copy_case {
        const char *text;
        const char *want;
    };
    static const copy_case cases[] = {
        {"", ""},           {"abc", "abc"},     {"abcdefg", "abcdefg"}, // seven bytes and the zero fill eight
        {"abcdefgh", "abcdefg"}, {"a much longer preset text", "a much "}, {nullptr, ""},
    };
    for (const copy_case &c : cases) {
        char block[12];
        memset(block, '#', sizeof block);
        char(&field)[8] = *reinterpret_cast<char(*)[8]>(block + 2);
        text_copy_field(field, c.text);
        EXPECT_STREQ(field, c.want) << (c.text ? c.text : "(null)");
        EXPECT_EQ(std::string(block, 2), "##");
        EXPECT_EQ(std::string(block + 2 + strlen(c.want) + 1, block + sizeof block),
                  std::string(sizeof block - 3 - strlen(c.want), '#'));
    }
}

// The text may come from the field itself, or overlap it.
TEST(text_copy_field, copies_from_its_own_bytes)
{
    char field[8] = "abcdef";
    text_copy_field(field, field + 2);
    EXPECT_STREQ(field, "cdef");
    char row[16] = "0123456789";
    text_copy_field(row + 2, 6, row);
    EXPECT_STREQ(row + 2, "01234");
    char one[1] = {'x'};
    text_copy_field(one, "abc");
    EXPECT_EQ(one[0], 0);
}
