// Fixture builders shared by every test program: temporary folders, packs
// written from member lists (and opened as the engine's pack), a run folder
// with its "dat" data folder, and a capture of engine_log lines.
#pragma once

#include "core/pack_writer.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// Polls `ready` every `poll_ms` until it holds: a test waits for the event
// it needs, however busy the machine. The two-minute limit only ends a hang
// (false then), it never measures anything.
bool wait_until(const std::function<bool()> &ready, int poll_ms = 5);

// A fresh folder under the temp folder, removed with everything in it.
class temp_dir {
public:
    temp_dir();
    ~temp_dir();
    temp_dir(const temp_dir &) = delete;
    temp_dir &operator=(const temp_dir &) = delete;
    const std::filesystem::path &path() const { return dir; }
    std::string file(const std::string &name) const { return (dir / name).string(); }

private:
    std::filesystem::path dir;
};

void write_file(const std::string &path, const std::vector<uint8_t> &bytes);
void write_text(const std::string &path, const std::string &text);
std::vector<uint8_t> read_file(const std::string &path);

// Writes a pack of these members to `path`, optionally broken.
void write_pack(const std::string &path, const std::vector<pack_member> &members,
                pack_fault fault = pack_fault::none);
pack_member text_member(const std::string &name, const std::string &text);
// Every file under a folder as members, named by their relative path.
std::vector<pack_member> members_of_dir(const std::string &dir);

// A pack of these members written to a temporary file and opened with
// pack_open as the engine's pack; the destructor closes it.
class pack_fixture {
public:
    explicit pack_fixture(const std::vector<pack_member> &members = {},
                          pack_fault fault = pack_fault::none);
    ~pack_fixture();
    pack_fixture(const pack_fixture &) = delete;
    pack_fixture &operator=(const pack_fixture &) = delete;
    const std::string &path() const { return pack_file; }
    bool opened() const { return is_open; }

private:
    temp_dir dir;
    std::string pack_file;
    bool is_open = false;
};

// A temporary folder made the current directory while it lives, with an
// empty "dat" folder: the engine's disk fallback for data names.
class run_dir_fixture {
public:
    run_dir_fixture();
    ~run_dir_fixture();
    run_dir_fixture(const run_dir_fixture &) = delete;
    run_dir_fixture &operator=(const run_dir_fixture &) = delete;
    const std::filesystem::path &path() const { return dir.path(); }
    // Writes a file under "dat" by its data name ("shifter\twirl.tga").
    void write_data(const std::string &data_name, const std::vector<uint8_t> &bytes) const;
    // Writes a file by a path relative to the folder.
    void write(const std::string &relative, const std::vector<uint8_t> &bytes) const;

private:
    temp_dir dir;
    std::filesystem::path previous;
};

// Collects every engine_log line while it lives.
class log_capture {
public:
    log_capture();
    ~log_capture();
    const std::vector<std::string> &lines() const { return captured; }
    bool contains(const std::string &line) const;
    // True when some line holds the text.
    bool contains_text(const std::string &text) const;

private:
    std::vector<std::string> captured;
};
