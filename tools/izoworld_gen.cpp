// Makes the sample production's voxel world, tools/izoworld_sample.h:
//   morphotrack-izoworld --out DIR      (writes DIR/izoload.dat)
#include "tools/izoworld_sample.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

// Builds the whole voxel world as text in memory, then writes it to one file under the given
// directory.
int main(int argc, char **argv)
{
    std::string out_dir;
    // Stopping one short of argc keeps argv[++i] in range; a trailing --out leaves out_dir empty.
    for (int i = 1; i + 1 < argc; i++)
        if (std::string(argv[i]) == "--out")
            out_dir = argv[++i];
    if (out_dir.empty()) {
        fprintf(stderr, "usage: morphotrack-izoworld --out DIR\n");
        return 2;
    }
    std::error_code error;
    // Does not throw on failure; a directory still missing makes the stream below fail.
    std::filesystem::create_directories(out_dir, error);
    const std::filesystem::path path = std::filesystem::path(out_dir) / "izoload.dat";
    const std::string bytes = izoworld_sample::text();
    // Binary mode keeps CR LF from becoming CR CR LF on Windows.
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), (std::streamsize)bytes.size());
    if (!out) {
        fprintf(stderr, "morphotrack-izoworld: cannot write %s\n", path.string().c_str());
        return 1;
    }
    return 0;
}
