/*
 * Reads whole files into strings and tests file name endings, both tolerant of letter case: a
 * failed open is tried again with the path in lower case, and a failed open, seek or read ends in
 * -1.
 */
#include "core/disk.h"

#include "core/log.h"
#include "core/text.h"

#include <cstdio>
#include <memory>

static FILE *open_either_case(const std::string &path)
{
    // Engine data names are lower case, but a path handed in from outside
    // (a dropped file) is taken as it is first.
    FILE *f = fopen(path.c_str(), "rb");
    if (!f)
        f = fopen(text_lower(path).c_str(), "rb");
    return f;
}

int64_t disk_read_file(const std::string &path, std::string &out)
{
    std::unique_ptr<FILE, int (*)(FILE *)> f(open_either_case(path), fclose);
    if (f && fseek(f.get(), 0, SEEK_END) == 0) {
        long size = ftell(f.get());
        if (size >= 0 && fseek(f.get(), 0, SEEK_SET) == 0) {
            std::string data((size_t)size, '\0');
            if (fread(data.data(), 1, data.size(), f.get()) == data.size()) {
                out = std::move(data);
                return size;
            }
        }
    }
    engine_log("FILEREAD ERROR: %s", path.c_str());
    return -1;
}

bool file_has_extension(const std::string &path, const std::string &extension)
{
    std::string tail = "." + text_lower(extension);
    // For a path shorter than the tail the subtraction below would wrap. "a.TXT" with "txt"
    // compares its last four characters, ".TXT".
    if (path.size() < tail.size())
        return false;
    return text_lower(std::string_view(path).substr(path.size() - tail.size())) == tail;
}
