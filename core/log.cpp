/*
 * Keeps the log as a linked list of spinner frames, not of messages. engine_log formats its text
 * only when stderr or a sink wants it; then, under log_lock, it takes the next frame, shows it
 * through the title hook while the main loop is not active, stores it in the empty tail and links
 * a new empty tail. Readers start at the tail and walk back through prev. One failed node
 * allocation stops logging for good.
 */
#include "core/log.h"

#include "core/core_state.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

// Threads: every thread logs; log_lock guards the spinner, the list and the
// sink. alloc_mem_* are touched from any thread without a lock.
std::atomic<int64_t> alloc_mem_total{0};
std::atomic<uint8_t> alloc_mem_error{0};

// Not recursive: the title hook and the sink run while it is held, so neither may call engine_log
// or another function here that takes it.
static std::mutex log_lock;
static char spinner_table[10][64];
static bool spinner_built;
static int spinner_index;
static log_node log_head{nullptr, nullptr, nullptr};
// The list starts with the static head as its empty tail, so the head must never be passed to
// free.
static log_node *log_tail_node = &log_head;
static std::atomic<bool> log_stopped{false};
static std::atomic<bool> log_to_stderr{false};
static std::function<void(const std::string &)> log_sink;
static void (*log_title_hook)(const char *title);

// Frame k (0..5): k dashes, '*', blanks, '*', k dashes, 63 characters;
// frames 6..9 run back through 4..1.
static void spinner_build()
{
    for (int f = 0; f < 10; f++) {
        int k = f <= 5 ? f : 10 - f;
        char *s = spinner_table[f];
        memset(s, ' ', 63);
        memset(s, '-', k);
        s[k] = '*';
        // For k = 2 the stars stand at 2 and 60, with dashes at 0, 1, 61 and 62.
        s[62 - k] = '*';
        memset(s + 63 - k, '-', k);
        s[63] = 0;
    }
    spinner_built = true;
}

const char *log_spinner_frame(int index)
{
    std::lock_guard<std::mutex> hold(log_lock);
    if (!spinner_built)
        spinner_build();
    // The table does not change once built, so the pointer stays good after the lock is gone. The
    // index must not be negative, as % keeps the sign.
    return spinner_table[index % 10];
}

int log_spinner_index()
{
    std::lock_guard<std::mutex> hold(log_lock);
    return spinner_index;
}

void log_list_drop()
{
    std::lock_guard<std::mutex> hold(log_lock);
    log_node *n = log_tail_node->prev;
    // With nothing logged the tail is the head and its prev is null, so the loop does not run.
    while (n && n != &log_head) {
        log_node *earlier = n->prev;
        free(n->text);
        free(n);
        n = earlier;
    }
    free(log_head.text);
    log_head.text = nullptr;
    log_head.next = nullptr;
    log_tail_node->prev = nullptr;
    log_tail_node->text = nullptr;
    if (log_tail_node != &log_head) {
        free(log_tail_node);
        log_tail_node = &log_head;
    }
}

log_node *log_tail()
{
    std::lock_guard<std::mutex> hold(log_lock);
    return log_tail_node;
}

std::vector<std::string> log_recent(int max)
{
    std::vector<std::string> texts;
    std::lock_guard<std::mutex> hold(log_lock);
    // A max of 0 or less gives an empty result.
    for (log_node *n = log_tail_node->prev; n && (int)texts.size() < max; n = n->prev)
        texts.emplace_back(n->text ? n->text : "");
    return texts;
}

void log_set_stderr(bool on)
{
    log_to_stderr = on;
}

void log_set_sink(std::function<void(const std::string &)> sink)
{
    std::lock_guard<std::mutex> hold(log_lock);
    log_sink = std::move(sink);
}

void log_set_title_hook(void (*hook)(const char *title))
{
    std::lock_guard<std::mutex> hold(log_lock);
    log_title_hook = hook;
}

void engine_log(const char *format, ...)
{
    if (log_stopped)
        return;

    // Formatting happens outside the lock; the text is only for stderr and
    // the sink, the list keeps spinner frames.
    std::string text;
    bool want_text;
    {
        std::lock_guard<std::mutex> hold(log_lock);
        want_text = log_to_stderr || log_sink;
    }
    if (want_text && format) {
        va_list ap;
        va_start(ap, format);
        char small[512];
        va_list copy;
        // A va_list can be walked only once, and a long message needs a second pass: 600
        // characters grow text to 601 for the terminator, then cut it back to 600.
        va_copy(copy, ap);
        int n = vsnprintf(small, sizeof small, format, copy);
        va_end(copy);
        if (n >= (int)sizeof small) {
            text.resize((size_t)n + 1);
            vsnprintf(text.data(), text.size(), format, ap);
            text.resize((size_t)n);
        } else if (n >= 0) {
            text = small;
        }
        va_end(ap);
    }

    std::lock_guard<std::mutex> hold(log_lock);
    if (!spinner_built)
        spinner_build();
    char line[64];
    memcpy(line, spinner_table[spinner_index], sizeof line);
    spinner_index = (spinner_index + 1) % 10;

    if (!engine_loop_active && log_title_hook)
        log_title_hook(line);

    // Both allocations come before any link changes, so a failure leaves the list whole.
    char *copy = strdup(line);
    log_node *node = copy ? static_cast<log_node *>(calloc(1, sizeof(log_node))) : nullptr;
    if (!node) {
        free(copy);
        log_stopped = true;
        return;
    }
    log_tail_node->text = copy;
    node->prev = log_tail_node;
    log_tail_node->next = node;
    log_tail_node = node;

    if (log_to_stderr && format) {
        fputs(text.c_str(), stderr);
        fputc('\n', stderr);
    }
    if (log_sink && format)
        log_sink(text);
}
