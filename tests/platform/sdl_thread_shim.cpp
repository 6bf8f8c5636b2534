// Preloaded into the real program (LD_PRELOAD): records the thread of every
// SDL video and event call the program makes and, at exit, writes to the
// file named by SDL_THREAD_SHIM_REPORT how many calls there were, from how
// many threads, how many began while another thread was inside one
// (overlaps), and how many times two threads took turns twice (A B A B:
// video held by two threads at once, whatever the timing).
#include <dlfcn.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace {

struct shim_state {
    std::mutex lock;
    std::vector<long> sequence;     // the thread of each call, in order
    std::vector<const char *> names;
    std::atomic<long> inside{0};    // thread inside a call, 0 none
    long overlaps = 0;
    ~shim_state();
};
shim_state state;

long thread_id()
{
    return (long)syscall(SYS_gettid);
}

struct shim_call {
    long self = thread_id();
    long before = 0;
    explicit shim_call(const char *name)
    {
        std::lock_guard<std::mutex> hold(state.lock);
        state.sequence.push_back(self);
        state.names.push_back(name);
        long expected = 0;
        if (!state.inside.compare_exchange_strong(expected, self) && expected != self)
            state.overlaps++;
        before = expected;
    }
    ~shim_call()
    {
        if (before == 0)
            state.inside = 0;
    }
};

// 1 when two threads A and B appear as A ... B ... A ... B.
long interleavings(const std::vector<long> &seq)
{
    std::vector<long> blocks;
    for (long t : seq)
        if (blocks.empty() || blocks.back() != t)
            blocks.push_back(t);
    size_t n = blocks.size();
    for (size_t i = 0; i < n; i++)
        for (size_t k = i + 1; k < n; k++)
            for (size_t j = k + 1; j < n; j++) {
                if (blocks[j] != blocks[i] || blocks[k] == blocks[i])
                    continue;
                for (size_t l = j + 1; l < n; l++)
                    if (blocks[l] == blocks[k])
                        return 1;
            }
    return 0;
}

shim_state::~shim_state()
{
    // Helpers started on the way (timeout, a shell) call no SDL and must not
    // overwrite the program's report.
    const char *path = getenv("SDL_THREAD_SHIM_REPORT");
    if (!path || sequence.empty())
        return;
    FILE *f = fopen(path, "w");
    if (!f)
        return;
    std::vector<long> threads;
    for (long t : sequence) {
        bool seen = false;
        for (long u : threads)
            seen = seen || u == t;
        if (!seen)
            threads.push_back(t);
    }
    fprintf(f, "calls %zu\nthreads %zu\noverlaps %ld\ninterleavings %ld\n", sequence.size(), threads.size(), overlaps,
            interleavings(sequence));
    long last = 0;
    for (size_t i = 0; i < sequence.size(); i++)
        if (sequence[i] != last) {
            fprintf(f, "thread %ld: %s\n", sequence[i], names[i]);
            last = sequence[i];
        }
    fclose(f);
}

template <typename F>
F real(const char *name)
{
    return (F)dlsym(RTLD_NEXT, name);
}

} // namespace

#define SHIM(ret, name, params, args)                                   \
    extern "C" ret name params                                           \
    {                                                                    \
        static auto next = real<ret(*) params>(#name);                  \
        shim_call call(#name);                                           \
        return next args;                                                \
    }

// SDL's own types stay opaque here: pointers and ints as the ABI passes them.
SHIM(int, SDL_InitSubSystem, (uint32_t flags), (flags))
SHIM(void, SDL_QuitSubSystem, (uint32_t flags), (flags))
SHIM(void, SDL_Quit, (), ())
SHIM(int, SDL_GetNumVideoDisplays, (), ())
SHIM(int, SDL_GetDisplayBounds, (int index, void *rect), (index, rect))
SHIM(void *, SDL_CreateWindow, (const char *t, int x, int y, int w, int h, uint32_t f), (t, x, y, w, h, f))
SHIM(void, SDL_DestroyWindow, (void *w), (w))
SHIM(void, SDL_HideWindow, (void *w), (w))
SHIM(void *, SDL_GetWindowSurface, (void *w), (w))
SHIM(int, SDL_UpdateWindowSurface, (void *w), (w))
SHIM(void, SDL_SetWindowTitle, (void *w, const char *t), (w, t))
SHIM(uint32_t, SDL_GetWindowID, (void *w), (w))
SHIM(int, SDL_GetWindowWMInfo, (void *w, void *info), (w, info))
SHIM(int, SDL_ShowCursor, (int toggle), (toggle))
SHIM(void, SDL_PumpEvents, (), ())
SHIM(void, SDL_FlushEvents, (uint32_t a, uint32_t b), (a, b))
SHIM(int, SDL_ShowSimpleMessageBox, (uint32_t f, const char *t, const char *m, void *w), (f, t, m, w))
