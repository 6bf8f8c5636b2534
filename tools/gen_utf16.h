// The generators' UTF-16 text files: little-endian units behind a
// byte-order mark, as the banner and the text visualiser read them.
#pragma once

#include <string>

inline std::string gen_utf16(const std::u16string &text)
{
    std::string out = "\xFF\xFE";
    for (char16_t c : text) {
        out += (char)(c & 0xFF);
        out += (char)(c >> 8);
    }
    return out;
}
