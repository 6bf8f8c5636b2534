/*
 * Fills a source's picture table and turns names, numbers and key steps into choices within it.
 * Both ways in, the cache scan and the single add, pass the same test and only append, so an index
 * stays valid until the caller clears the table. A name goes from cache row to picture pointer to
 * position in the table, while a numeric value skips the cache and is only bounded.
 */
#include "sources/picture/picture_source_pictures.h"

#include "core/log.h"
#include "core/source.h"
#include "gfxlib/gfx_cache.h"
#include "gfxlib/gfx_picture.h"
#include "sources/picture/picture_source.h"

#include <algorithm>

// The null and kind tests come first, so a source's filter sees only an existing 32-bit picture,
// and only while there is room.
static bool collect_accepts(const collected_pictures &c, const picture *p)
{
    return p && p->kind == gfx_kind_32bit && c.pictures.size() < c.limit && (!c.accept || c.accept(*p));
}

// Nothing is cleared or checked for duplicates here: a second call appends the same pictures
// again, so a caller that wants a fresh table empties it first.
int picture_source_collect(collected_pictures &c, const char *own_name)
{
    int added = 0;
    for (int32_t i = 0; i < gfx_cache_count && c.pictures.size() < c.limit; i++) {
        const gfx_cache_entry *entry = gfx_cache[i];
        if (!entry || (own_name && entry->owner == own_name) || !collect_accepts(c, entry->pic))
            continue;
        c.pictures.push_back(entry->pic);
        added++;
    }
    return added;
}

bool picture_source_add_picture(collected_pictures &c, const source_ctx *ctx)
{
    if (!ctx || ctx->picture_taken || !collect_accepts(c, ctx->picture))
        return false;
    c.pictures.push_back(ctx->picture);
    return true;
}

int32_t picture_source_index_of(const collected_pictures &c, const picture *p)
{
    auto at = std::find(c.pictures.begin(), c.pictures.end(), p);
    return p && at != c.pictures.end() ? (int32_t)(at - c.pictures.begin()) : -1;
}

picture_source_name picture_source_find_name(const collected_pictures &c, const std::string &name, int32_t &index)
{
    const picture *p = gfx_cache_find(name.c_str());
    if (!p)
        return picture_source_name::not_found;
    int32_t at = picture_source_index_of(c, p);
    if (at < 0)
        return picture_source_name::not_collected;
    index = at;
    return picture_source_name::found;
}

// An optional '-' and nothing but digits; the empty value counts.
static bool is_number(const std::string &value)
{
    // A lone '-' passes too, since the range after it is empty.
    size_t start = !value.empty() && value[0] == '-' ? 1 : 0;
    return std::all_of(value.begin() + (std::ptrdiff_t)start, value.end(),
                       [](char ch) { return ch >= '0' && ch <= '9'; });
}

void picture_source_pick(const collected_pictures &c, const std::string &value, int32_t lowest,
                         const char *not_found, picture_choice &choice)
{
    if (is_number(value)) {
        const int32_t n = picture_source_int(value, INT32_MIN, INT32_MAX);
        // With ten pictures and lowest -4, -9 becomes -4 and 25 becomes 9; with an empty table 3
        // becomes -1, the frame of channel 0.
        choice = n < lowest ? lowest : std::min(n, c.count() - 1);
        return;
    }
    int32_t index = 0;
    if (picture_source_find_name(c, value, index) == picture_source_name::found)
        choice = index;
    else if (not_found)
        engine_log(not_found, value.c_str());
}

picture_choice picture_source_step(picture_choice choice, int32_t step, int32_t count)
{
    // Summed in 64 bits so that the addition cannot overflow. With ten pictures 9 + 1 gives -4 and
    // -4 - 1 gives 9; with none, -1 + 1 gives -4, so only the channel frames cycle.
    const int64_t next = (int64_t)choice + step;
    if (next < -4)
        return count - 1;
    if (next >= count)
        return -4;
    return (int32_t)next;
}

bool picture_source_step_keys(const source_ctx *ctx, int32_t count, picture_choice &first,
                              picture_choice &second)
{
    switch (picture_source_key(ctx)) {
    case 'Q': first = picture_source_step(first, -1, count); return true;
    case 'W': first = picture_source_step(first, 1, count); return true;
    case 'A': second = picture_source_step(second, -1, count); return true;
    case 'S': second = picture_source_step(second, 1, count); return true;
    case 'Z': second = first = picture_source_step(first, -1, count); return true;
    case 'X': second = first = picture_source_step(first, 1, count); return true;
    default: return false;
    }
}
