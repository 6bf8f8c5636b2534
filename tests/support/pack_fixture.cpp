/*
 * Puts test data on disk and removes it again when the fixture ends. One fixture writes a built
 * pack to a temporary file and opens it; the other makes a temporary folder the current directory.
 * Both take their paths from unique_temp_path and write through write_bytes, which creates parent
 * folders as needed.
 */
#include "support/pack_fixture.h"

#include "core/pack.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <random>

namespace fs = std::filesystem;

namespace {

// Test programs run in parallel: every fixture gets a name of its own.
std::string unique_temp_path(const char *stem)
{
    static std::atomic<int> serial{0};
    // The salt separates processes, the serial separates fixtures within one process.
    static const unsigned salt = std::random_device{}();
    fs::path p = fs::temp_directory_path() /
                 (std::string(stem) + "-" + std::to_string(salt) + "-" + std::to_string(serial++));
    return p.string();
}

void write_bytes(const fs::path &p, const std::vector<uint8_t> &bytes)
{
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()), (std::streamsize)bytes.size());
    ASSERT_TRUE(out.good()) << "cannot write " << p;
}

}  // namespace

pack_fixture::pack_fixture(const std::vector<pack_member> &members, pack_fault fault)
    : path_(unique_temp_path("morphotrack-pack") + ".dat")
{
    write_bytes(path_, pack_build(members, fault));
    opened_ = pack_open(nullptr, path_.c_str()) == 0;
}

pack_fixture::~pack_fixture()
{
    pack_close();
    // With an error code, a failed removal is ignored instead of throwing from the destructor.
    std::error_code ec;
    fs::remove(path_, ec);
}

std::vector<pack_member> pack_fixture::members_of(const std::string &dir)
{
    std::vector<pack_member> members;
    std::string error;
    EXPECT_TRUE(pack_collect_dir(dir, members, error)) << error;
    return members;
}

// The old directory is saved before the body changes it, for the destructor to restore.
run_dir_fixture::run_dir_fixture()
    : path_(unique_temp_path("morphotrack-run")), previous_(fs::current_path().string())
{
    fs::create_directories(fs::path(path_) / "dat");
    fs::current_path(path_);
}

run_dir_fixture::~run_dir_fixture()
{
    std::error_code ec;
    // Leave the folder first, since Windows won't remove a current directory.
    fs::current_path(previous_, ec);
    fs::remove_all(path_, ec);
}

void run_dir_fixture::write_data(const std::string &data_name, const std::vector<uint8_t> &bytes) const
{
    // "shifter\twirl.tga" becomes dat/shifter/twirl.tga.
    std::string rel = data_name;
    for (char &c : rel)
        if (c == '\\')
            c = '/';
    write_bytes(fs::path(path_) / "dat" / rel, bytes);
}

void run_dir_fixture::write(const std::string &relative, const std::vector<uint8_t> &bytes) const
{
    write_bytes(fs::path(path_) / relative, bytes);
}
