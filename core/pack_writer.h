// Writes data packs: the build's "Pallux.dat", packs appended to the
// program, and deliberately broken packs for the tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct pack_member {
    std::string name;               // data name, backslash form
    std::vector<uint8_t> bytes;
};

enum class pack_fault {
    none,
    bad_checksum,
    version_2,
    no_trailer,
    truncated_directory,
};

// The pack's bytes, to be written alone or after a program file's bytes.
// Names are lower-cased. The bytes are the same whether the pack stands
// alone or is appended to a program file: every position is counted from
// the end of the file.
std::vector<uint8_t> pack_build(const std::vector<pack_member> &members,
                                pack_fault fault = pack_fault::none);

// Collects every file under `dir` as members named by their relative path
// ('/' becomes '\', names lower-cased), in sorted order.
bool pack_collect_dir(const std::string &dir, std::vector<pack_member> &members,
                      std::string &error);
