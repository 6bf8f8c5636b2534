// Data fixtures: a data pack built in memory and opened as the engine's
// pack, and a temporary run folder whose "dat\" the engine reads from.
#pragma once

#include "core/pack_writer.h"

#include <cstdint>
#include <string>
#include <vector>

// Writes the members as a pack into a temporary file and opens it with
// pack_open; the destructor closes the pack and removes the file.
class pack_fixture {
public:
    explicit pack_fixture(const std::vector<pack_member> &members = {},
                          pack_fault fault = pack_fault::none);
    ~pack_fixture();
    pack_fixture(const pack_fixture &) = delete;
    pack_fixture &operator=(const pack_fixture &) = delete;

    const std::string &path() const { return path_; }
    bool opened() const { return opened_; }

    // Every file under a folder as members, named by their relative path.
    static std::vector<pack_member> members_of(const std::string &dir);

private:
    std::string path_;
    bool opened_ = false;
};

// A fresh temporary folder made the current directory for the fixture's
// lifetime, with an empty "dat" folder in it.
class run_dir_fixture {
public:
    run_dir_fixture();
    ~run_dir_fixture();
    run_dir_fixture(const run_dir_fixture &) = delete;
    run_dir_fixture &operator=(const run_dir_fixture &) = delete;

    const std::string &path() const { return path_; }
    // Writes a file under "dat\" by its data name ("shifter\twirl.tga").
    void write_data(const std::string &data_name, const std::vector<uint8_t> &bytes) const;
    // Writes a file by a path relative to the folder.
    void write(const std::string &relative, const std::vector<uint8_t> &bytes) const;

private:
    std::string path_;
    std::string previous_;
};
