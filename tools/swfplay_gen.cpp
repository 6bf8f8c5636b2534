// The sample production's Flash movies for the swfplay source, all our
// own: curved and straight shapes moving over a few hundred frames on
// different backgrounds, as FWS and CWS files in the data folder's
// "swfplay\", and their list "swfplay\list.txt" for the pack (banks 1 and
// 2, with a web address row and a missing file, which the source refuses
// or logs).
//
//   morphotrack-swfplay --out PACK_DIR --dat DATA_DIR
#include "tools/swfplay_movies.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

bool write(const std::filesystem::path &path, const void *data, size_t size)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream f(path, std::ios::binary);
    f.write(static_cast<const char *>(data), (std::streamsize)size);
    return (bool)f;
}

}  // namespace

int main(int argc, char **argv)
{
    std::string out, dat;
    for (int i = 1; i + 1 < argc; i++) {
        if (!std::strcmp(argv[i], "--out"))
            out = argv[++i];
        else if (!std::strcmp(argv[i], "--dat"))
            dat = argv[++i];
    }
    if (out.empty() || dat.empty()) {
        std::fprintf(stderr, "usage: morphotrack-swfplay --out PACK_DIR --dat DATA_DIR\n");
        return 2;
    }
    const std::filesystem::path movies = std::filesystem::path(dat) / "swfplay";
    const std::pair<const char *, swf_bytes> files[] = {
        {"orbit.swf", swfplay_sample::orbit()}, {"bloom.swf", swfplay_sample::bloom()},
        {"bars.swf", swfplay_sample::bars()}};
    for (const auto &[name, bytes] : files)
        if (!write(movies / name, bytes.data(), bytes.size()))
            return 1;
    const std::string list =
        "1 a orbit.swf\n"
        "1 b bloom.swf\n"
        "1 c bars.swf\n"
        "2 a bars.swf\n"
        "2 b bloom.swf\n"
        "2 h \"http://localhost/remote.swf\"\n"
        "2 m missing.swf\n";
    return write(std::filesystem::path(out) / "swfplay" / "list.txt", list.data(), list.size()) ? 0 : 1;
}
