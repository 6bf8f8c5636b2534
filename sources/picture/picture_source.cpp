#include "sources/picture/picture_source.h"

#include "core/core_state.h"
#include "core/input_event.h"
#include "core/source.h"
#include "core/text.h"
#include "gfxlib/gfx_cache.h"
#include "mixer/mixer.h"
#include "show/records.h"

#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>

uint32_t *picture_source_frame(const source_ctx *ctx)
{
    void *frame = ctx->frame ? *ctx->frame : nullptr;
    return static_cast<uint32_t *>(frame ? frame : mix_frame);
}

void picture_source_clear(uint32_t *frame)
{
    frame_clear(frame);
}

void picture_source_copy(uint32_t *frame, const void *from)
{
    if (!from)
        picture_source_clear(frame);
    else
        frame_copy(frame, from);
}

uint8_t picture_source_key(const source_ctx *ctx)
{
    const input_event *ev = ctx->input;
    if (!ev || ev->type != 2 || ev->ctrl)
        return 0;
    return ev->key;
}

bool picture_source_encoder(const source_ctx *ctx, int n, int32_t &step)
{
    const input_event *ev = ctx->input;
    if (!ev || ev->type != 4 || ctx->slot > 3 || n < 0 || n > 7)
        return false;
    int index = ctx->slot * 8 + n;
    if (!ev->encoder_changed[index])
        return false;
    step = ev->encoder_step[index];
    return true;
}

picture_source_line picture_source_split(const source_ctx *ctx)
{
    return {records_param_name(ctx->line), records_param_value(ctx->line)};
}

int32_t picture_source_int(const std::string &value, int32_t lo, int32_t hi)
{
    return std::clamp(text_atoi(value), lo, hi);
}

void picture_source_write(const source_ctx *ctx, const char *format, ...)
{
    if (!ctx->line_writer)
        return;
    char line[512];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof line, format, args);
    va_end(args);
    ctx->line_writer(line);
}

int picture_source_collect(std::vector<picture *> &table, size_t limit, const char *own_name,
                           bool (*accept)(const picture &))
{
    int added = 0;
    for (int32_t i = 0; i < gfx_cache_count && table.size() < limit; i++) {
        const gfx_cache_entry *entry = gfx_cache[i];
        if (!entry || !entry->pic || entry->pic->kind != gfx_kind_32bit)
            continue;
        if (own_name && entry->owner == own_name)
            continue;
        if (accept && !accept(*entry->pic))
            continue;
        table.push_back(entry->pic);
        added++;
    }
    return added;
}
