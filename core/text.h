// Small text helpers the engine relies on everywhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// Lower-cases A to Z only, as the engine's names are compared.
std::string text_lower(std::string_view s);
// Trims the space character (only) at both ends.
std::string_view text_trim_blanks(std::string_view s);
// Decimal conversion in the atoi style: leading white space, an optional
// sign, digits; no digits give 0; the result saturates at the int32 range.
int32_t text_atoi(std::string_view s);
// Field n (0-based) of a text whose fields are split by `separator`;
// empty when the text has fewer fields.
std::string_view text_field(std::string_view s, int32_t n, char separator);
// The lines of a list file as the engine's list readers split them: CR is
// skipped, LF ends a line, a byte 0x0F ends the line and the text, and a
// line ends by itself after `max` characters (the rest goes on as the next
// line). Lines are handed over as read, untrimmed; a last line without LF
// is handed over too.
void text_each_line(std::string_view text, size_t max, const std::function<void(std::string_view)> &each);
// Copies `text` (null: empty) into a field of n bytes, cut to n - 1 bytes
// and ended by a zero; the text may lie anywhere, in the field too.
void text_copy_field(char *field, size_t n, const char *text);
template <size_t N> inline void text_copy_field(char (&field)[N], const char *text)
{
    text_copy_field(field, N, text);
}
