// The value rules of the posteffect command lines.
#include "posteffects/posteffects_lines.h"

#include "core/text.h"
#include "posteffects/posteffects_keywords.h"

#include <cstdint>
#include <cstring>
#include <string_view>

// Turns the text of command lines into field values: clamped integers, generator numbers, switches
// and picks from a word list. A null pointer is read as empty text throughout. The integer,
// generator and loose switch readers give a value for whatever they get, while the strict switch
// answers -1 and the pick answers false for text they do not know. The field functions cut one
// comma-separated piece out of a whole line, trimmed and in lower case.
int32_t posteffects_parse_int(const char *text, int32_t min, int32_t max)
{
    int32_t v = text_atoi(text ? text : "");
    if (v > max)
        v = max;
    // Tested after the maximum, so the minimum wins if the two limits cross.
    if (v < min)
        v = min;
    return v;
}

uint8_t posteffects_parse_gen(const char *text)
{
    std::string_view t = text ? text : "";
    if (t == "off")
        return 0;
    int32_t n = text_atoi(t);
    // These numbers pass unchanged; other numbers above 8 end as 8, so 9 and 40 both give 8.
    if (n == 12 || n == 34 || n == 56 || n == 75 || n == 76 || n == 77)
        return (uint8_t)n;
    if (n <= 0)
        return 0;
    return (uint8_t)(n > 8 ? 8 : n);
}

uint8_t posteffects_parse_on_off(const char *text)
{
    std::string_view t = text ? text : "";
    if (t == "off")
        return 0;
    if (t == "on")
        return 1;
    return text_atoi(t) != 0 ? 1 : 0;
}

int32_t posteffects_parse_on_off_strict(const char *text)
{
    std::string_view t = text ? text : "";
    if (t == "off" || t == "0")
        return 0;
    if (t == "on" || t == "1")
        return 1;
    // Lets the caller tell unknown text from off, where the loose reader would fall back on the
    // number.
    return -1;
}

// Empty text passes, as there is no character to reject.
static bool posteffects_all_digits(std::string_view t)
{
    for (char c : t)
        if (c < '0' || c > '9')
            return false;
    return true;
}

bool posteffects_is_integer(const char *text)
{
    std::string_view t = text ? text : "";
    if (!t.empty() && t[0] == '-')
        t.remove_prefix(1);
    return posteffects_all_digits(t);
}

bool posteffects_parse_pick(uint8_t *field, const char *text, const char *list)
{
    std::string_view t = text ? text : "";
    std::string_view entries = list ? list : "";
    // Digits only: the entry of that number. A number that names no entry
    // is still compared as a word, so the lists whose words are numbers
    // ("8|8_interpol|..|16|..") read back what the save lines write.
    int64_t wanted = -1;
    // Ten digits or more might not fit an int32_t, so they become an index that no list reaches
    // and are left to the word pass.
    if (posteffects_all_digits(t))
        wanted = t.size() > 9 ? INT64_MAX : text_atoi(t);
    // Pass 0 matches by position and pass 1 by word. With the list "8|16|32", "1" picks entry 1 by
    // position, while "16" names no position and is found as a word, also giving 1.
    for (int pass = wanted >= 0 ? 0 : 1; pass < 2; pass++) {
        int64_t index = 0;
        for (size_t start = 0;; index++) {
            size_t bar = entries.find('|', start);
            std::string_view entry = entries.substr(start, bar == std::string_view::npos ? bar : bar - start);
            if (pass == 0 ? index == wanted : entry == t) {
                *field = (uint8_t)index;
                return true;
            }
            if (bar == std::string_view::npos)
                break;
            start = bar + 1;
        }
    }
    // The field keeps its old value when nothing matched.
    return false;
}

// Counts fields from 0: for "a, B,c" and n = 1 the result is "b". A line with too few commas gives
// an empty string.
std::string posteffects_param_field(const char *line, int n)
{
    std::string_view s = line ? line : "";
    for (int i = 0; i < n; i++) {
        size_t comma = s.find(',');
        if (comma == std::string_view::npos)
            return std::string();
        s.remove_prefix(comma + 1);
    }
    return text_lower(text_trim_blanks(s.substr(0, s.find(','))));
}

static std::string posteffects_param_cut(std::string field)
{
    if (field.size() > posteffects_extra_max)
        field.resize(posteffects_extra_max);
    return field;
}

std::string posteffects_param_third(const char *line)
{
    return posteffects_param_cut(posteffects_param_field(line, 2));
}

std::string posteffects_param_fourth(const char *line)
{
    return posteffects_param_cut(posteffects_param_field(line, 3));
}
