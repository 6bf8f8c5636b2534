/*
 * Converts, trims, splits and copies text byte by byte, with no locale and no shared state.
 * Trimmed text and fields are views into the caller's characters, valid only as long as those are.
 */
#include "core/text.h"

#include <algorithm>
#include <cstring>

std::string text_lower(std::string_view s)
{
    std::string out(s);
    for (char &c : out)
        if (c >= 'A' && c <= 'Z')
            c = (char)(c - 'A' + 'a');
    return out;
}

std::string_view text_trim_blanks(std::string_view s)
{
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    return s;
}

int32_t text_atoi(std::string_view s)
{
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || (s[i] >= '\t' && s[i] <= '\r')))
        i++;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        negative = s[i++] == '-';
    int64_t value = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; i++) {
        value = value * 10 + (s[i] - '0');
        // Capping at 2147483648 after each digit keeps a long number from overflowing int64_t, yet
        // leaves room for INT32_MIN: "-2147483648" comes out exact, "2147483648" as INT32_MAX.
        if (value > (int64_t)INT32_MAX + 1)
            value = (int64_t)INT32_MAX + 1;
    }
    if (negative)
        value = -value;
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return (int32_t)value;
}

std::string_view text_field(std::string_view s, int32_t n, char separator)
{
    size_t pos = 0;
    for (int32_t i = 0; i < n; i++) {
        size_t found = s.find(separator, pos);
        if (found == std::string_view::npos)
            return {};
        pos = found + 1;
    }
    // With no further separator find gives npos, the largest size_t, so min picks the end of the
    // text.
    size_t end = std::min(s.find(separator, pos), s.size());
    return s.substr(pos, end - pos);
}

void text_each_line(std::string_view text, size_t max, const std::function<void(std::string_view)> &each)
{
    std::string line;
    auto flush = [&] {
        each(line);
        line.clear();
    };
    for (char c : text) {
        if (c == 0x0F)
            break;
        if (c == '\r')
            continue;
        if (c == '\n') {
            flush();
            continue;
        }
        line += c;
        // A line that fills up goes out before its newline is seen: with max 3, "abc" and a
        // newline give "abc" and then an empty line.
        if (line.size() == max)
            flush();
    }
    if (!line.empty())
        flush();
}

void text_copy_field(char *field, size_t n, const char *text)
{
    if (!field || n == 0)
        return;
    const size_t length = text ? strnlen(text, n - 1) : 0;
    // memmove lets text overlap field itself.
    if (length)
        memmove(field, text, length);
    field[length] = 0;
}
