/*
 * Builds the disk state that tests need and undoes it when the fixture goes. The pack and run
 * folder fixtures each own a temp_dir member. A destructor's body runs before its members are
 * destroyed, so the pack is closed, or the old current directory restored, before the folder is
 * deleted. Pack, text and run folder writes all end in write_file, which makes missing parent
 * folders.
 */
#include "test_fixtures.h"

#include "core/log.h"
#include "core/pack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>

namespace fs = std::filesystem;

temp_dir::temp_dir()
{
    static std::atomic<int> counter{0};
    auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    // The clock stamp separates test programs running at once; the counter separates folders made
    // within one program, even on the same tick.
    dir = fs::temp_directory_path() /
          ("morphotrack-test-" + std::to_string(stamp) + "-" + std::to_string(counter++));
    fs::create_directories(dir);
}

temp_dir::~temp_dir()
{
    // With an error code, a failed removal is ignored instead of throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(dir, ec);
}

void write_file(const std::string &path, const std::vector<uint8_t> &bytes)
{
    fs::path parent = fs::path(path).parent_path();
    // A bare file name such as "a.bin" has an empty parent, and there is no folder to create.
    if (!parent.empty())
        fs::create_directories(parent);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()), (std::streamsize)bytes.size());
}

void write_text(const std::string &path, const std::string &text)
{
    write_file(path, std::vector<uint8_t>(text.begin(), text.end()));
}

std::vector<uint8_t> read_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives an empty vector, the same as an empty file.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_pack(const std::string &path, const std::vector<pack_member> &members, pack_fault fault)
{
    write_file(path, pack_build(members, fault));
}

pack_member text_member(const std::string &name, const std::string &text)
{
    return pack_member{name, std::vector<uint8_t>(text.begin(), text.end())};
}

std::vector<pack_member> members_of_dir(const std::string &dir)
{
    std::vector<pack_member> members;
    std::string error;
    // A failure is recorded but does not stop the test; the caller still gets the members
    // collected so far.
    EXPECT_TRUE(pack_collect_dir(dir, members, error)) << error;
    return members;
}

pack_fixture::pack_fixture(const std::vector<pack_member> &members, pack_fault fault)
    : pack_file(dir.file("pack.dat"))
{
    write_pack(pack_file, members, fault);
    is_open = pack_open(nullptr, pack_file.c_str()) == 0;
}

pack_fixture::~pack_fixture()
{
    pack_close();
}

run_dir_fixture::run_dir_fixture() : previous(fs::current_path())
{
    fs::create_directories(dir.path() / "dat");
    fs::current_path(dir.path());
}

run_dir_fixture::~run_dir_fixture()
{
    std::error_code ec;
    fs::current_path(previous, ec);
}

void run_dir_fixture::write_data(const std::string &data_name, const std::vector<uint8_t> &bytes) const
{
    std::string rel = data_name;
    // Data names use backslashes: "shifter\twirl.tga" lands in dat/shifter/twirl.tga.
    std::replace(rel.begin(), rel.end(), '\\', '/');
    write_file((dir.path() / "dat" / rel).string(), bytes);
}

void run_dir_fixture::write(const std::string &relative, const std::vector<uint8_t> &bytes) const
{
    write_file((dir.path() / relative).string(), bytes);
}

static std::mutex capture_lock;

log_capture::log_capture()
{
    log_set_sink([this](const std::string &line) {
        std::lock_guard<std::mutex> hold(capture_lock);
        captured.push_back(line);
    });
}

log_capture::~log_capture()
{
    // The sink holds this object's address, so it must be replaced before the captured lines are
    // destroyed.
    log_set_sink({});
}

bool log_capture::contains(const std::string &line) const
{
    return std::find(captured.begin(), captured.end(), line) != captured.end();
}

bool log_capture::contains_text(const std::string &text) const
{
    return std::any_of(captured.begin(), captured.end(),
                       [&](const std::string &l) { return l.find(text) != std::string::npos; });
}

bool wait_until(const std::function<bool()> &ready, int poll_ms)
{
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (!ready()) {
        // The deadline is checked only after a failed poll, so a condition that already holds
        // returns true without sleeping.
        if (std::chrono::steady_clock::now() > give_up)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(poll_ms));
    }
    return true;
}
