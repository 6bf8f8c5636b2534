// The stand-in for libFuzzer's main in the sanitizer test build (g++ has no
// libFuzzer). It runs the target over every file and folder it is given:
// first each input as it stands (the seeds and the kept regression inputs),
// then mutations of them for a while, drawn from a fixed seed so that a
// failure in CI can be repeated. The mutations are the plain ones (flip,
// set, insert, erase, copy a run, splice two inputs); coverage-guided runs
// are tools/fuzz.sh's work, with clang.
//
// Options, in libFuzzer's spelling where there is one:
//   -max_total_time=S   mutate for S seconds (default 5; 0 replays only)
//   -max_len=N          longest mutated input (default 4096)
//   -seed=N             the mutation generator's seed (default 1)
//   -artifact_prefix=P  where a failing input is written (default
//                       "fuzz-finding" in the current folder)
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) __attribute__((weak));
extern "C" int __lsan_do_recoverable_leak_check() __attribute__((weak));
extern "C" void __sanitizer_set_death_callback(void (*callback)()) __attribute__((weak));

namespace {

using bytes = std::vector<uint8_t>;

bool read_file(const std::filesystem::path &path, bytes &out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

void collect(const std::filesystem::path &path, std::vector<bytes> &inputs)
{
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        std::vector<std::filesystem::path> files;
        for (const auto &entry : std::filesystem::recursive_directory_iterator(path, ec))
            if (entry.is_regular_file())
                files.push_back(entry.path());
        std::sort(files.begin(), files.end());
        for (const auto &f : files)
            collect(f, inputs);
        return;
    }
    if (path.filename() == "README")
        return;
    bytes b;
    if (read_file(path, b))
        inputs.push_back(std::move(b));
    else
        fprintf(stderr, "fuzz driver: cannot read %s\n", path.c_str());
}

// The input being run, written out when a sanitizer ends the process or a
// leak check after the input finds something, so that the finding can be
// run again and kept as a regression input.
const bytes *current;
std::string finding_path = "fuzz-finding";

void save_current()
{
    if (!current)
        return;
    if (FILE *f = fopen(finding_path.c_str(), "wb")) {
        fwrite(current->data(), 1, current->size(), f);
        fclose(f);
        fprintf(stderr, "fuzz driver: the input is in %s (%zu bytes)\n", finding_path.c_str(), current->size());
    }
}

// Leak checks cost a scan of the heap: the seeds are checked one by one,
// mutations in groups whose inputs are kept until the check passes; a leak
// in a group writes all of them (finding-0, finding-1, ...).
constexpr int leak_group = 32;
std::vector<bytes> recent;

void leak_check()
{
    if (!__lsan_do_recoverable_leak_check || !__lsan_do_recoverable_leak_check()) {
        recent.clear();
        return;
    }
    for (size_t i = 0; i < recent.size(); i++)
        if (FILE *f = fopen((finding_path + "-" + std::to_string(i)).c_str(), "wb")) {
            fwrite(recent[i].data(), 1, recent[i].size(), f);
            fclose(f);
        }
    fprintf(stderr, "fuzz driver: a leak in one of the %zu inputs in %s-0..%zu\n", recent.size(),
            finding_path.c_str(), recent.size() - 1);
    _exit(1);
}

void run(const bytes &b, bool check_alone)
{
    current = &b;
    // A copy of exactly the input's size, so that a read past its end is
    // seen by AddressSanitizer.
    std::unique_ptr<uint8_t[]> copy(new uint8_t[b.size() ? b.size() : 1]);
    if (!b.empty())
        memcpy(copy.get(), b.data(), b.size());
    LLVMFuzzerTestOneInput(copy.get(), b.size());
    current = nullptr;
    recent.push_back(b);
    if (check_alone || (int)recent.size() == leak_group)
        leak_check();
}

void mutate(bytes &b, const std::vector<bytes> &inputs, std::mt19937_64 &rng, size_t max_len)
{
    auto pick = [&](size_t n) { return n ? (size_t)(rng() % n) : 0; };
    static const uint8_t interesting[] = {0, 1, 0x7f, 0x80, 0xff, ',', ';', '\n', '\r', '$', '{', '}', '"', '%', '-', '9'};
    const int steps = 1 + (int)pick(4);
    for (int s = 0; s < steps; s++) {
        switch (pick(7)) {
        case 0:
            if (!b.empty())
                b[pick(b.size())] ^= (uint8_t)(1u << pick(8));
            break;
        case 1:
            if (!b.empty())
                b[pick(b.size())] = interesting[pick(sizeof interesting)];
            break;
        case 2:
            if (b.size() < max_len)
                b.insert(b.begin() + (ptrdiff_t)pick(b.size() + 1), (uint8_t)rng());
            break;
        case 3:
            if (!b.empty()) {
                size_t at = pick(b.size()), n = 1 + pick(std::min<size_t>(b.size() - at, 16));
                b.erase(b.begin() + (ptrdiff_t)at, b.begin() + (ptrdiff_t)(at + n));
            }
            break;
        case 4:
            if (!b.empty()) {
                size_t from = pick(b.size()), n = 1 + pick(std::min<size_t>(b.size() - from, 64));
                size_t to = pick(b.size());
                bytes run(b.begin() + (ptrdiff_t)from, b.begin() + (ptrdiff_t)(from + n));
                b.insert(b.begin() + (ptrdiff_t)to, run.begin(), run.end());
            }
            break;
        case 5: {
            const bytes &other = inputs[pick(inputs.size())];
            if (!other.empty()) {
                size_t cut = pick(b.size() + 1), from = pick(other.size());
                b.resize(cut);
                b.insert(b.end(), other.begin() + (ptrdiff_t)from, other.end());
            }
            break;
        }
        default:
            if (b.size() >= 4) {
                // A little-endian word set to an edge value: sizes and counts.
                static const uint32_t words[] = {0, 1, 0x7fffffff, 0x80000000u, 0xffffffffu, 0xffff, 0x10000};
                uint32_t w = words[pick(std::size(words))];
                memcpy(b.data() + pick(b.size() - 3), &w, 4);
            }
            break;
        }
    }
    if (b.size() > max_len)
        b.resize(max_len);
}

}  // namespace

int main(int argc, char **argv)
{
    if (LLVMFuzzerInitialize)
        LLVMFuzzerInitialize(&argc, &argv);
    if (__sanitizer_set_death_callback)
        __sanitizer_set_death_callback(save_current);
    double seconds = 5;
    size_t max_len = 4096;
    uint64_t seed = 1;
    std::vector<bytes> inputs;
    for (int i = 1; i < argc; i++) {
        const char *a = argv[i];
        if (!strncmp(a, "-max_total_time=", 16))
            seconds = atof(a + 16);
        else if (!strncmp(a, "-max_len=", 9))
            max_len = (size_t)strtoull(a + 9, nullptr, 10);
        else if (!strncmp(a, "-seed=", 6))
            seed = strtoull(a + 6, nullptr, 10);
        else if (!strncmp(a, "-artifact_prefix=", 17))
            finding_path = a + 17;
        else if (a[0] == '-')
            fprintf(stderr, "fuzz driver: option %s ignored\n", a);
        else
            collect(a, inputs);
    }
    // Targets change the current folder: the finding's path is fixed first.
    finding_path = std::filesystem::absolute(finding_path).string();
    if (inputs.empty())
        inputs.push_back({});
    for (const bytes &b : inputs)
        run(b, true);
    fprintf(stderr, "fuzz driver: %zu inputs replayed\n", inputs.size());

    std::mt19937_64 rng(seed);
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    long count = 0;
    while (seconds > 0 && std::chrono::steady_clock::now() < end) {
        bytes b = inputs[rng() % inputs.size()];
        mutate(b, inputs, rng, max_len);
        run(b, false);
        count++;
    }
    leak_check();
    fprintf(stderr, "fuzz driver: %ld mutated inputs run (seed %llu)\n", count, (unsigned long long)seed);
    return 0;
}
