#include "gfxlib/gfx_load_ahead.h"

#include "core/core_state.h"
#include "core/pack.h"
#include "core/text.h"
#include "gfxlib/gfx_load.h"
#include "gfxlib/gfx_tables.h"

#include <omp.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

constinit thread_local bool gfx_load_ahead_quiet = false;

namespace {

enum class ahead_state { queued, decoding, ready, failed };

struct ahead_row {
    ahead_state state = ahead_state::queued;
    picture pic{};
    int32_t width = 0, height = -1;  // the size its load will scale it to (-1: none)
    bool scaled = false;
};

// The loads' weights as they stand before any start-up: the engine thread
// writes the same values into gfx_bilinear again while decoders scale.
const gfx_weight_table ahead_weights = gfx_bilinear;

struct decode_thread {
    std::thread thread;
    bool done = false;  // set by the thread as the last thing it does
};

// Everything here is guarded by `lock`. A row being decoded stays in
// `rows` until its thread has finished with it: take, drop and stop wait
// for it rather than free what the thread still writes.
struct ahead_store {
    std::mutex lock;
    std::condition_variable changed;  // a decode ended, or a thread ended
    std::map<std::string, ahead_row> rows;
    std::deque<std::string> queue;  // names in the order given; a name no longer queued is passed over
    std::vector<decode_thread> threads;  // fixed size once made: a thread finds its slot by number
    int live = 0;
    bool stopping = false;
    ~ahead_store();
};

ahead_store &store()
{
    static ahead_store s;
    return s;
}

void picture_free(picture &p)
{
    gfx_pixels_free(p.pixels);
    free(p.palette_planes);
    free(p.palette_rgb);
    p = picture{};
}

bool decoding_or_waiting(const ahead_store &s, const ahead_row &row)
{
    return row.state == ahead_state::decoding || (row.state == ahead_state::queued && s.live > 0);
}

void decode_loop(size_t slot)
{
    gfx_load_ahead_quiet = true;
    // One thread a picture: a decoder's row loop must not raise a team of
    // its own beside the engine's.
    omp_set_num_threads(1);
    ahead_store &s = store();
    std::unique_lock<std::mutex> hold(s.lock);
    // A quit stops the decoding between pictures; what is still queued is
    // then decoded, if at all, by its own load.
    while (!s.stopping && engine_state != engine_quitting && !s.queue.empty()) {
        std::string name = std::move(s.queue.front());
        s.queue.pop_front();
        auto it = s.rows.find(name);
        if (it == s.rows.end() || it->second.state != ahead_state::queued)
            continue;
        ahead_row &row = it->second;  // map nodes stay put while others come and go
        row.state = ahead_state::decoding;
        const int32_t width = row.width, height = row.height;
        hold.unlock();
        picture p{};
        const bool ok = gfx_picture_decode_member(name, &p);
        // Scaled where the load would scale it; a scaling that cannot be
        // had leaves the picture for the load to scale (and report).
        const bool scaled = ok && width > 0 && height > 0 && (p.width != width || p.height != height) &&
                            gfx_picture_scale_uncounted(&p, width, height, ahead_weights);
        hold.lock();
        row.pic = p;
        row.scaled = scaled;
        row.state = ok ? ahead_state::ready : ahead_state::failed;
        s.changed.notify_all();
    }
    s.live--;
    s.threads[slot].done = true;
    s.changed.notify_all();
}

// Enough threads for what is queued, up to the bound. A thread that has
// ended is joined here before its slot is used again (it holds no lock
// once it has said it is done).
void threads_fill(ahead_store &s)
{
    if (s.threads.empty())
        s.threads.resize((size_t)gfx_load_ahead_threads());
    const int want = (int)std::min(s.queue.size(), s.threads.size());
    for (decode_thread &t : s.threads) {
        if (s.live >= want)
            return;
        if (t.thread.joinable() && !t.done)
            continue;
        if (t.thread.joinable())
            t.thread.join();
        t.done = false;
        try {
            t.thread = std::thread(decode_loop, (size_t)(&t - s.threads.data()));
        } catch (const std::system_error &) {
            return;  // no thread to be had: the loads decode for themselves
        }
        s.live++;
    }
}

void queue_names(ahead_store &s, std::span<const std::string> names, int32_t width, int32_t height)
{
    if (s.stopping || engine_state == engine_quitting)
        return;
    for (const std::string &name : names) {
        std::string lower = text_lower(name);
        if (s.rows.count(lower) || !gfx_picture_decodable(lower))
            continue;
        ahead_row row;
        row.width = width;
        row.height = height;
        s.rows.emplace(lower, row);
        s.queue.push_back(std::move(lower));
    }
    threads_fill(s);
}

// Forgets the queue, ends the threads (each finishes its picture) and
// frees what no load took.
void store_stop(ahead_store &s)
{
    std::vector<std::thread> ending;
    {
        std::lock_guard<std::mutex> hold(s.lock);
        s.stopping = true;
        s.queue.clear();
        for (decode_thread &t : s.threads)
            if (t.thread.joinable())
                ending.push_back(std::move(t.thread));
        s.changed.notify_all();
    }
    for (std::thread &t : ending)
        t.join();
    std::lock_guard<std::mutex> hold(s.lock);
    for (auto &[name, row] : s.rows)
        picture_free(row.pic);
    s.rows.clear();
    for (decode_thread &t : s.threads)
        t.done = false;
    s.stopping = false;
}

// A program that ends without the stop still joins its threads.
ahead_store::~ahead_store()
{
    store_stop(*this);
}

}  // namespace

int gfx_load_ahead_threads()
{
    static const int threads = std::max(1, omp_get_num_procs() - 1);
    return threads;
}

void gfx_load_ahead_start(std::span<const std::string> names, int32_t width, int32_t height)
{
    ahead_store &s = store();
    std::lock_guard<std::mutex> hold(s.lock);
    queue_names(s, names, width, height);
}

void gfx_load_ahead(std::span<const std::string> names, int32_t width, int32_t height)
{
    ahead_store &s = store();
    std::unique_lock<std::mutex> hold(s.lock);
    queue_names(s, names, width, height);
    for (const std::string &name : names) {
        const std::string lower = text_lower(name);
        s.changed.wait(hold, [&] {
            auto it = s.rows.find(lower);
            return it == s.rows.end() || !decoding_or_waiting(s, it->second);
        });
    }
}

void gfx_load_ahead_drop(std::span<const std::string> names)
{
    ahead_store &s = store();
    std::unique_lock<std::mutex> hold(s.lock);
    for (const std::string &name : names) {
        const std::string lower = text_lower(name);
        auto it = s.rows.find(lower);
        while (it != s.rows.end() && it->second.state == ahead_state::decoding) {
            s.changed.wait(hold);
            it = s.rows.find(lower);
        }
        if (it == s.rows.end())
            continue;
        picture_free(it->second.pic);
        s.rows.erase(it);
    }
}

gfx_ahead_got gfx_load_ahead_take(const std::string &lower, picture *p, int32_t width, int32_t height)
{
    ahead_store &s = store();
    std::unique_lock<std::mutex> hold(s.lock);
    auto it = s.rows.find(lower);
    while (it != s.rows.end() && it->second.state == ahead_state::decoding) {
        s.changed.wait(hold);
        it = s.rows.find(lower);
    }
    if (it == s.rows.end())
        return gfx_ahead_got::none;
    // Not begun: the load decodes it now rather than wait its turn. Scaled
    // to another size: the load decodes it again from the file.
    ahead_row &row = it->second;
    gfx_ahead_got got = gfx_ahead_got::none;
    if (row.state == ahead_state::ready && !row.scaled)
        got = gfx_ahead_got::decoded;
    else if (row.state == ahead_state::ready && height != -1 && row.pic.width == width && row.pic.height == height)
        got = gfx_ahead_got::scaled;
    if (got != gfx_ahead_got::none)
        *p = row.pic;
    else
        picture_free(row.pic);
    s.rows.erase(it);
    return got;
}

void gfx_load_ahead_stop()
{
    store_stop(store());
}

bool gfx_load_ahead_read_list(const std::string &name, std::string &text)
{
    text.clear();
    const pack_dir_entry *member = pack_find(name.c_str());
    if (!member)
        return false;
    int32_t length = 0;
    uint8_t *data = pack_read_entry(pack_path.c_str(), member->distance, member->size, &length);
    if (!data)
        return false;
    text.assign(reinterpret_cast<const char *>(data), (size_t)length);
    pack_buffer_free(data);
    return true;
}

void gfx_load_ahead_list_names(const std::string &list, const std::string &folder,
                               std::vector<std::string> &names)
{
    std::string text;
    if (!gfx_load_ahead_read_list(list, text))
        return;
    text.resize(std::min(text.find('\x0f'), text.size()));
    std::erase(text, '\r');
    for (size_t at = 0; at < text.size();) {
        const size_t end = std::min(text.find('\n', at), text.size());
        const std::string line(text_trim_blanks(std::string_view(text).substr(at, end - at)));
        at = end + 1;
        if (!line.empty() && line[0] != '#' && line[0] != ';')
            names.push_back(folder + line);
    }
}

size_t gfx_load_ahead_held()
{
    ahead_store &s = store();
    std::lock_guard<std::mutex> hold(s.lock);
    return (size_t)std::count_if(s.rows.begin(), s.rows.end(),
                                 [](const auto &row) { return row.second.state == ahead_state::ready; });
}
