#include "platform/plat_waits.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

inline void plat_pause()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// One pause instruction, in nanoseconds: from a few cycles to over a
// hundred depending on the processor, so a spin count means nothing in
// time until it is measured. The least of a few short runs (a run the
// system interrupts is longer, never shorter).
double plat_pause_ns()
{
    using clock = std::chrono::steady_clock;
    constexpr int pauses = 512;
    double best = 1e9;
    for (int run = 0; run < 7; run++) {
        const auto start = clock::now();
        for (int i = 0; i < pauses; i++)
            plat_pause();
        const double ns = std::chrono::duration<double, std::nano>(clock::now() - start).count() / pauses;
        best = std::min(best, ns);
    }
    return std::max(best, 0.25);
}

// Set beside our OMP_WAIT_POLICY for the program started again, so that it
// tells our policy from the user's. It takes both off at once (libgomp has
// read them by then): the programs it starts find the user's environment
// and choose for themselves.
constexpr const char *plat_waits_mark = "MORPHOTRACK_WAITS_CHOSEN";

bool plat_waits_ours = false;

// The policy lent an entry of the program's first environment. libgomp
// reads its settings while the libraries start, after the functions of the
// program's pre-initialisation array and before its constructors. The C
// library takes its environment afresh from the array the system passed
// (so a setenv there is lost), but it keeps that array's entries: one of
// them, which nothing reads while the libraries start (the shell's "_",
// the command's path, or its OLDPWD or SHLVL), is lent to the policy in
// plat_waits_lend and given back in plat_waits_give_back, before any code
// of ours reads the environment. Without such an entry the program starts
// itself again (plat_waits_choose).
char plat_waits_passive[] = "OMP_WAIT_POLICY=passive";
char *plat_waits_lent = nullptr;

// Whether `entry` ("NAME=value") names `name` (given with its "="). The
// C library's string functions may not be ready this early.
bool plat_waits_names(const char *entry, const char *name)
{
    while (*name && *entry == *name) {
        entry++;
        name++;
    }
    return *name == 0;
}

void plat_waits_lend(int, char **, char **envp)
{
    static const char *const lendable[] = {"_=", "OLDPWD=", "SHLVL="};
    if (!envp)
        return;
    char **slot = nullptr;
    size_t slot_rank = sizeof lendable / sizeof *lendable;
    for (char **entry = envp; *entry; entry++) {
        if (plat_waits_names(*entry, "OMP_WAIT_POLICY=") || plat_waits_names(*entry, "GOMP_SPINCOUNT=") ||
            plat_waits_names(*entry, "MORPHOTRACK_WAITS_CHOSEN="))
            return;
        for (size_t rank = 0; rank < slot_rank; rank++)
            if (plat_waits_names(*entry, lendable[rank])) {
                slot = entry;
                slot_rank = rank;
                break;
            }
    }
    if (!slot)
        return;
    plat_waits_lent = *slot;
    *slot = plat_waits_passive;
}

[[gnu::section(".preinit_array"), gnu::used]] void (*plat_waits_lend_entry)(int, char **, char **) = plat_waits_lend;

// The first of the program's constructors: libgomp has read the policy.
[[gnu::constructor(101)]] void plat_waits_give_back()
{
    if (!plat_waits_lent)
        return;
    for (char **entry = environ; entry && *entry; entry++)
        if (*entry == plat_waits_passive) {
            *entry = plat_waits_lent;
            break;
        }
    plat_waits_ours = true;
}

} // namespace

void plat_waits_choose(char **argv)
{
    if (plat_waits_ours)
        return;
    if (getenv(plat_waits_mark)) {
        unsetenv(plat_waits_mark);
        unsetenv("OMP_WAIT_POLICY");
        plat_waits_ours = true;
        return;
    }
    if (getenv("OMP_WAIT_POLICY") || getenv("GOMP_SPINCOUNT"))
        return;
    if (setenv("OMP_WAIT_POLICY", "passive", 1) != 0 || setenv(plat_waits_mark, "1", 1) != 0)
        return;
    execv("/proc/self/exe", argv);
    // Not started again: the library's default waits, and ours as long as
    // this process lives say the same.
    std::fprintf(stderr, "morphotrack: could not restart with passive OpenMP waits; spinning as the library does\n");
    unsetenv("OMP_WAIT_POLICY");
    unsetenv(plat_waits_mark);
}

bool plat_waits_adaptive()
{
    return plat_waits_ours || !(getenv("OMP_WAIT_POLICY") || getenv("GOMP_SPINCOUNT"));
}

int64_t plat_waits_preemptions()
{
    struct rusage use {};
    if (getrusage(RUSAGE_THREAD, &use) != 0)
        return 0;
    return (int64_t)use.ru_nivcsw;
}

namespace {

// The calling thread's scheduler figures (time run, time waited for a
// processor, slices), opened once per thread and read afresh each time.
struct plat_sched_file {
    int fd = open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC);
    ~plat_sched_file()
    {
        if (fd >= 0)
            close(fd);
    }
};

} // namespace

int64_t plat_waits_run_delay()
{
    thread_local plat_sched_file file;
    if (file.fd < 0)
        return -1;
    char text[96];
    const ssize_t n = pread(file.fd, text, sizeof text - 1, 0);
    if (n <= 0)
        return -1;
    text[n] = 0;
    long long run = 0, waited = 0;
    if (std::sscanf(text, "%lld %lld", &run, &waited) != 2)
        return -1;
    return waited;
}

std::chrono::nanoseconds plat_waits_spin_time()
{
    static const std::chrono::nanoseconds time = [] {
        const char *policy = getenv("OMP_WAIT_POLICY");
        if (plat_waits_ours || (policy && strcasecmp(policy, "passive") == 0))
            return std::chrono::nanoseconds(0);
        const char *count = getenv("GOMP_SPINCOUNT");
        if (count && *count) {
            char *end = nullptr;
            double pauses = strtod(count, &end);
            // libgomp's own suffixes; "infinite" reads as inf and is capped.
            if (end != count && *end)
                pauses *= *end == 'k' ? 1e3 : *end == 'M' ? 1e6 : *end == 'G' ? 1e9 : *end == 'T' ? 1e12 : 1;
            if (end != count && pauses >= 0)
                return std::chrono::nanoseconds((long long)std::min(pauses * plat_pause_ns(), 1e9));
        }
        return std::chrono::nanoseconds(std::chrono::microseconds(500));
    }();
    return time;
}

int plat_waits_runnable()
{
    // "0.52 0.58 0.59 3/412 12345": the fourth field is running / all.
    static const int fd = open("/proc/loadavg", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    char text[128];
    const ssize_t n = pread(fd, text, sizeof text - 1, 0);
    if (n <= 0)
        return -1;
    text[n] = 0;
    int running = 0;
    if (std::sscanf(text, "%*f %*f %*f %d/", &running) != 1)
        return -1;
    return running;
}
