// morphotrack-pack: builds data packs.
//
//   morphotrack-pack --out Pallux.dat DIR...        a pack of every file under DIR
//   morphotrack-pack --out PROG --append-to EXE DIR...
//                                                   a copy of EXE with the pack appended
//   --fault crc|version2|no-trailer|truncated-directory
//                                                   a deliberately broken pack, for tests
#include "core/pack_writer.h"
#include "platform/plat_system.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// Turns directory trees into one pack, written alone or behind a copy of an executable. The
// command line is parsed in full before any directory is read. Members from the directories then
// gather in one list, the pack is built from it in memory, and the output is written in a single
// call at the end. A bad command line exits with 2, a failed read or write with 1.
static int usage()
{
    fprintf(stderr, "usage: morphotrack-pack --out FILE [--append-to EXE] "
                    "[--fault crc|version2|no-trailer|truncated-directory] DIR...\n");
    return 2;
}

int main(int argc, char **argv)
{
    std::string out, append_to;
    pack_fault fault = pack_fault::none;
    std::vector<std::string> dirs;
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        // An option given last without its value fails the i + 1 test, falls through to the dash
        // check and ends in usage. A repeated option keeps its last value.
        if (a == "--out" && i + 1 < argc) {
            out = argv[++i];
        } else if (a == "--append-to" && i + 1 < argc) {
            append_to = argv[++i];
        } else if (a == "--fault" && i + 1 < argc) {
            std::string f = argv[++i];
            if (f == "crc")
                fault = pack_fault::bad_checksum;
            else if (f == "version2")
                fault = pack_fault::version_2;
            else if (f == "no-trailer")
                fault = pack_fault::no_trailer;
            else if (f == "truncated-directory")
                fault = pack_fault::truncated_directory;
            else
                return usage();
        } else if (!a.empty() && a[0] == '-') {
            return usage();
        } else {
            dirs.push_back(a);
        }
    }
    if (out.empty())
        return usage();

    std::vector<pack_member> members;
    for (const std::string &d : dirs) {
        std::string error;
        if (!pack_collect_dir(d, members, error)) {
            fprintf(stderr, "morphotrack-pack: %s\n", error.c_str());
            return 1;
        }
    }

    std::vector<uint8_t> bytes;
    if (!append_to.empty()) {
        std::ifstream in(append_to, std::ios::binary);
        if (!in) {
            fprintf(stderr, "morphotrack-pack: cannot read %s\n", append_to.c_str());
            return 1;
        }
        // The whole executable is in memory and its stream closed before the output is written, so
        // both may name the same file.
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::vector<uint8_t> pack = pack_build(members, fault);
    // Without --append-to, bytes is still empty here and the output is the pack alone.
    bytes.insert(bytes.end(), pack.begin(), pack.end());
    if (!plat_write_file_atomic(out, bytes.data(), bytes.size())) {
        fprintf(stderr, "morphotrack-pack: cannot write %s\n", out.c_str());
        return 1;
    }
    // This has to follow the write, since the mode goes onto the finished output file.
    if (!append_to.empty())
        plat_copy_mode(append_to, out);
    // The size counts the pack only: 1000 bytes of executable plus a 200-byte pack prints 200.
    printf("morphotrack-pack: %zu members, %zu bytes -> %s\n", members.size(), pack.size(), out.c_str());
    return 0;
}
