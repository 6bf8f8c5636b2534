// Small text helpers the engine relies on everywhere.
#pragma once

#include <cstdint>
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
