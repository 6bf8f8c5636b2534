// The posteffect language: the command lines that set a posteffect set,
// one keyword per line ("keyword,value,third,fourth"), case-blind, with the
// value rules below. posteffects_load_line (declared in posteffects.h)
// applies one line; the readers here are shared with the record commands.
//
// Threads: engine thread (presets, records, combo files).
#pragma once

#include <cstdint>
#include <string>

// Field limits: a keyword of more than 31 characters is no keyword; the
// value keeps at most 511 characters, the third and fourth field 15.
inline constexpr size_t posteffects_keyword_max = 31;
inline constexpr size_t posteffects_value_max = 511;
inline constexpr size_t posteffects_extra_max = 15;

// The number of the text in the atoi way, clamped to min..max (a range
// whose max lies below min gives min).
int32_t posteffects_parse_int(const char *text, int32_t min, int32_t max);
// A generator selector: "off" 0; 12, 34, 56, 75, 76, 77 as they are; else
// the number kept to 0..8.
uint8_t posteffects_parse_gen(const char *text);
// "off" 0, "on" 1, otherwise 1 when the number is not 0.
uint8_t posteffects_parse_on_off(const char *text);
// 0 for "off" and "0", 1 for "on" and "1", -1 for anything else.
int32_t posteffects_parse_on_off_strict(const char *text);
// An optional '-' followed only by digits ("" and "-" count).
bool posteffects_is_integer(const char *text);
// An entry of the '|'-separated list: a value of digits only (or empty)
// selects entry n when it exists; otherwise the first entry equal to the
// value. False (field unchanged) when nothing fits.
bool posteffects_parse_pick(uint8_t *field, const char *text, const char *list);
// The third and the fourth comma-separated field, trimmed and lower-cased,
// cut to 15 characters; empty when missing.
std::string posteffects_param_third(const char *line);
std::string posteffects_param_fourth(const char *line);
