#include "gfxlib/gfx_load_ahead.h"

#include "core/core_state.h"
#include "core/rows.h"
#include "core/text.h"
#include "gfxlib/gfx_load.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <mutex>
#include <vector>

// Engine thread and the team's threads while gfx_load_ahead runs; any
// loading thread afterwards: every access holds ahead_lock.
static std::mutex ahead_lock;
static std::map<std::string, picture> ahead_held;
constinit thread_local bool gfx_load_ahead_quiet = false;

static void ahead_free(picture &p)
{
    free(p.pixels);
    free(p.palette_planes);
    free(p.palette_rgb);
    p = picture{};
}

void gfx_load_ahead(std::span<const std::string> names)
{
    std::vector<std::string> wanted;
    {
        std::lock_guard<std::mutex> hold(ahead_lock);
        for (const std::string &name : names) {
            std::string lower = text_lower(name);
            if (!ahead_held.count(lower) && std::find(wanted.begin(), wanted.end(), lower) == wanted.end() &&
                gfx_picture_decodable(lower))
                wanted.push_back(std::move(lower));
        }
    }
    std::vector<picture> decoded(wanted.size());
    std::vector<uint8_t> ok(wanted.size(), 0);
    // One picture a block: the pictures differ in size, so the threads
    // take them as they come free.
    rows_for_dynamic(0, (int64_t)wanted.size(), 1, [&](int64_t i) {
        if (engine_state == engine_quitting)
            return;
        gfx_load_ahead_quiet = true;
        ok[(size_t)i] = gfx_picture_decode_member(wanted[(size_t)i], &decoded[(size_t)i]) ? 1 : 0;
        gfx_load_ahead_quiet = false;
    });
    std::lock_guard<std::mutex> hold(ahead_lock);
    for (size_t i = 0; i < wanted.size(); i++) {
        if (ok[i])
            ahead_held.emplace(wanted[i], decoded[i]);
        else
            ahead_free(decoded[i]);
    }
}

void gfx_load_ahead_drop(std::span<const std::string> names)
{
    std::lock_guard<std::mutex> hold(ahead_lock);
    for (const std::string &name : names) {
        auto it = ahead_held.find(text_lower(name));
        if (it == ahead_held.end())
            continue;
        ahead_free(it->second);
        ahead_held.erase(it);
    }
}

bool gfx_load_ahead_take(const std::string &lower, picture *p)
{
    std::lock_guard<std::mutex> hold(ahead_lock);
    auto it = ahead_held.find(lower);
    if (it == ahead_held.end())
        return false;
    *p = it->second;
    ahead_held.erase(it);
    return true;
}

size_t gfx_load_ahead_held()
{
    std::lock_guard<std::mutex> hold(ahead_lock);
    return ahead_held.size();
}
