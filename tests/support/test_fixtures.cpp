#include "test_fixtures.h"

#include "core/log.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <mutex>

namespace fs = std::filesystem;

temp_dir::temp_dir()
{
    static std::atomic<int> counter{0};
    auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    dir = fs::temp_directory_path() /
          ("morphotrack-test-" + std::to_string(stamp) + "-" + std::to_string(counter++));
    fs::create_directories(dir);
}

temp_dir::~temp_dir()
{
    std::error_code ec;
    fs::remove_all(dir, ec);
}

void write_file(const std::string &path, const std::vector<uint8_t> &bytes)
{
    fs::path parent = fs::path(path).parent_path();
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
    log_set_sink({});
}

bool log_capture::contains(const std::string &line) const
{
    return std::find(captured.begin(), captured.end(), line) != captured.end();
}
