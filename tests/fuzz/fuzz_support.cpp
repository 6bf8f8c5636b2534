/*
 * Keeps one run folder per process, created under /tmp by the first setup call; the data paths are
 * built on it, so setup must come before them.
 */
#include "fuzz_support.h"

#include "core/log.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

fs::path run_folder;

}  // namespace

void fuzz_setup()
{
    if (!run_folder.empty())
        return;
    // mkdtemp fills in the X's in place, so this must be a writable array.
    char pattern[] = "/tmp/morphotrack-fuzz-XXXXXX";
    if (!mkdtemp(pattern)) {
        perror("mkdtemp");
        abort();
    }
    run_folder = pattern;
    fs::create_directories(run_folder / "dat");
    fs::current_path(run_folder);
    log_set_stderr(false);
    if (!freopen("/dev/null", "w", stdout))
        perror("freopen");
    // The folder goes when the process ends normally; a crash keeps it for
    // a look at what the input wrote.
    atexit([] {
        std::error_code ec;
        fs::current_path("/", ec);
        fs::remove_all(run_folder, ec);
    });
}

std::string fuzz_data_path(const std::string &data_name)
{
    return (run_folder / "dat" / data_name).string();
}

bool fuzz_write(const std::string &path, const uint8_t *data, size_t size)
{
    FILE *f = fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = (size == 0 || fwrite(data, 1, size, f) == size);
    // fclose comes first so that the file is closed even after a short write, and a failed flush
    // also counts.
    return fclose(f) == 0 && ok;
}

void fuzz_done()
{
    log_list_drop();
}

void fuzz_each_line(const uint8_t *data, size_t size, const std::function<void(const std::string &)> &line)
{
    const char *text = reinterpret_cast<const char *>(data);
    size_t start = 0;
    // Running to i == size emits the last line: "a\nb" gives "a" and "b", "a\n" gives "a" and "",
    // and empty input one empty line.
    for (size_t i = 0; i <= size; i++) {
        if (i < size && text[i] != '\n')
            continue;
        line(std::string(text + start, i - start));
        start = i + 1;
    }
}
