// Fixture builders shared by every test program: temporary folders, packs
// written from member lists, and a capture of engine_log lines.
#pragma once

#include "core/pack_writer.h"

#include <filesystem>
#include <string>
#include <vector>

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

// Collects every engine_log line while it lives.
class log_capture {
public:
    log_capture();
    ~log_capture();
    const std::vector<std::string> &lines() const { return captured; }
    bool contains(const std::string &line) const;

private:
    std::vector<std::string> captured;
};
