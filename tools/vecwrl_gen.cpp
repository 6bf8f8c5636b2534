// Makes the vector world of the sample production, the invented planet of
// tools/vecwrl_planet.h:
//   morphotrack-vecwrl --out DIR      (writes DIR/vectorworld/...)
#include "tools/vecwrl_planet.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Binary mode keeps the TGA bytes and the bare newlines of the text files unchanged on Windows. A
// failed open also makes the final stream test false.
bool write(const std::filesystem::path &path, const std::string &bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), (std::streamsize)bytes.size());
    return (bool)out;
}

}  // namespace

int main(int argc, char **argv)
{
    std::string out_dir;
    // Stopping one short of argc keeps argv[++i] in range, so a trailing --out without a value
    // ends in the usage message.
    for (int i = 1; i + 1 < argc; i++)
        if (std::string(argv[i]) == "--out")
            out_dir = argv[++i];
    if (out_dir.empty()) {
        fprintf(stderr, "usage: morphotrack-vecwrl --out DIR\n");
        return 2;
    }
    const std::filesystem::path dir = std::filesystem::path(out_dir) / "vectorworld";
    std::error_code error;
    // With an error_code this doesn't throw; a directory that couldn't be made shows up as a
    // failed write below.
    std::filesystem::create_directories(dir, error);
    // All the contents are built in memory before the first write; a failure leaves the files
    // already written in place.
    for (const auto &[name, bytes] : vecwrl_planet::files())
        if (!write(dir / name, bytes)) {
            fprintf(stderr, "morphotrack-vecwrl: cannot write %s\n", (dir / name).string().c_str());
            return 1;
        }
    return 0;
}
