// Directory listings through std::filesystem.
#include "platform/plat_dir.h"

#include "platform/plat_system.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

static char plat_dir_lower(char c)
{
    // The step of 32 is the ASCII distance from 'A' (65) to 'a' (97); bytes outside A to Z pass
    // unchanged.
    return c >= 'A' && c <= 'Z' ? (char)(c + 32) : c;
}

bool plat_wildcard_match(const char *pattern, const char *name)
{
    // The classic greedy match with one back-track point: linear in
    // practice, never recursive, so a pattern of many stars cannot blow up.
    const char *star = nullptr, *resume = nullptr;
    while (*name) {
        if (*pattern == '*') {
            star = pattern++;
            resume = name;
        } else if (*pattern == '?' || (*pattern && plat_dir_lower(*pattern) == plat_dir_lower(*name))) {
            pattern++;
            name++;
        } else if (star) {
            // After a mismatch the last star takes one more character: "*ab" against "aab" fails
            // at the second 'a', starts over from name position 1 and matches.
            pattern = star + 1;
            name = ++resume;
        } else {
            return false;
        }
    }
    // With the name used up only stars can still match, so "a*" takes "a" but "a?" does not.
    while (*pattern == '*')
        pattern++;
    return *pattern == 0;
}

std::vector<std::string> plat_dir_list(const std::string &pattern)
{
    std::vector<std::string> names;
    // "dat\pics\*.bmp" splits into the folder "dat\pics" and the wildcard "*.bmp".
    size_t cut = pattern.find_last_of('\\');
    std::string folder = cut == std::string::npos ? "." : pattern.substr(0, cut);
    std::string wild = cut == std::string::npos ? pattern : pattern.substr(cut + 1);
    std::error_code ec;
    std::filesystem::directory_iterator it(plat_path(folder), ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        // Kept apart from ec, so an entry whose type cannot be read is skipped without ending the
        // walk.
        std::error_code type_ec;
        if (!it->is_regular_file(type_ec))
            continue;
        std::string name = it->path().filename().string();
        if (plat_wildcard_match(wild.c_str(), name.c_str()))
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}
