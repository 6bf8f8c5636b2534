// The channel operations: a row gives up its source, resets it, is copied
// onto another row, or exchanges everything with another row. They run on
// the engine thread between render turns.
#include "mixer/mixer.h"

#include "core/log.h"
#include "mixer/mixer_ctx.h"
#include "posteffects/posteffects.h"

#include <algorithm>
#include <cstring>
#include <utility>

// The highest row the channel operations reach ("tool2").
static constexpr int32_t mixer_last_row = 5;
// A source that keeps asking to be deactivated while it is being
// deactivated gets this many more tries, then the row lets it go anyway.
static constexpr int mixer_deactivate_repeats = 8;

static bool mixer_row_valid(int32_t row)
{
    return row >= 0 && row <= mixer_last_row;
}

// The channels a row's source reads (mixer_input_used) go where the source
// goes: row `from`'s marks onto row `to`, cleared where `from` is not a
// channel (-1: the source left the row).
static void mixer_input_marks_move(int32_t from, int32_t to)
{
    if (to < 0 || to >= 4)
        return;
    for (int k = 0; k < 4; k++)
        mixer_input_used[to][k] = from >= 0 && from < 4 ? mixer_input_used[from][k] : 0;
}

void mixer_channel_deactivate(int32_t row)
{
    if (!mixer_row_valid(row))
        return;
    mixer_channel &ch = mixer_channels[row];
    if (ch.source >= 0) {
        mixer_call call;
        int tries = 0;
        do {
            mixer_call_for_row(call, row);
            source_send(ch.source, msg_deactivate, call.ctx);
        } while (call.ctx.want_deactivate && ++tries <= mixer_deactivate_repeats);
        if (call.ctx.want_deactivate)
            engine_log("> mixer < %s keeps asking to be deactivated", ch.name);
        if (call.ctx.want_overcontrol)
            ch.direct_out = 1;
    }
    ch.source = -1;
    ch.active = 0;
    ch.pending_source[0] = 0;
    mixer_input_marks_move(-1, row);
}

void mixer_channel_reset_params(int32_t row)
{
    if (!mixer_row_valid(row) || mixer_channels[row].source < 0)
        return;
    mixer_channel &ch = mixer_channels[row];
    mixer_call call;
    mixer_call_prepare(call, row + 3, row, nullptr);
    source_send(ch.source, msg_reset, call.ctx);
    // The block the reset reports: a row that had no stored block would
    // otherwise read the last source's bytes as its own parameters.
    const source_entry &entry = source_registry[ch.source];
    const void *block = call.ctx.default_block ? call.ctx.default_block : entry.default_block;
    int32_t size = call.ctx.default_block ? call.ctx.default_size : entry.default_size;
    // Every line and render of the source works on its whole block: one
    // larger than the channel's would be read and written past its end.
    if (size > ch.params_size) {
        engine_log("> mixer < %s needs a block of %d bytes, the channel has %d", entry.name ? entry.name : "?",
                   (int)size, (int)ch.params_size);
        // No deactivate message either: it would hand the source the same
        // short block.
        ch.source = -1;
        ch.active = 0;
        return;
    }
    ch.fine_speed = call.ctx.reset_result;
    ch.active = 1;
    int32_t n = std::min(size, ch.params_size);
    if (n > 0 && block && ch.params)
        memcpy(ch.params, block, (size_t)n);
}

// The bytes of a parameter block that belong to the row's source.
static int32_t mixer_block_bytes(int32_t source, const mixer_channel &a, const mixer_channel &b)
{
    if (source < 0 || !a.params || !b.params)
        return 0;
    return std::max(0, std::min({source_registry[source].default_size, a.params_size, b.params_size}));
}

void mixer_copy_channel(uint8_t from, uint8_t to, uint8_t with_fx)
{
    // A row copied onto itself would only lose its source.
    if (!mixer_row_valid(from) || !mixer_row_valid(to) || from == to)
        return;
    mixer_channel_deactivate(to);
    mixer_channel &src = mixer_channels[from];
    mixer_channel &dst = mixer_channels[to];
    dst.source = src.source;
    dst.active = dst.source >= 0 ? 1 : 0;
    mixer_input_marks_move(from, to);
    if (int32_t n = mixer_block_bytes(dst.source, src, dst))
        memcpy(dst.params, src.params, (size_t)n);
    if (dst.source >= 0) {
        mixer_call call;
        mixer_call_for_row(call, to);
        source_send_channel(to, msg_copy, call.ctx);
    }
    if (with_fx && from <= 3 && to <= 3 && posteffect_sets[from] && posteffect_sets[to]) {
        memcpy(posteffect_sets[to], posteffect_sets[from], posteffect_set_size);
        mixer_call call;
        call.ctx.from_slot = from;
        dst.pe_status = mixer_posteffects_send(msg_copy, to, call);
    }
}

static void mixer_swap_send(uint8_t row, uint8_t a, uint8_t b)
{
    if (mixer_channels[row].source < 0)
        return;
    mixer_call call;
    mixer_call_for_row(call, row);
    call.ctx.swap_a = a;
    call.ctx.swap_b = b;
    source_send_channel(row, msg_swap, call.ctx);
}

void mixer_swap_channels(uint8_t a, uint8_t b, uint8_t with_fx)
{
    if (!mixer_row_valid(a) || !mixer_row_valid(b))
        return;
    mixer_channel &ra = mixer_channels[a];
    mixer_channel &rb = mixer_channels[b];
    // A source running in both rows hears of the swap once.
    bool same = ra.source == rb.source;
    mixer_swap_send(a, a, b);
    if (!same)
        mixer_swap_send(b, a, b);
    if (ra.params && rb.params) {
        size_t n = (size_t)std::min(ra.params_size, rb.params_size);
        uint8_t *pa = static_cast<uint8_t *>(ra.params);
        std::swap_ranges(pa, pa + n, static_cast<uint8_t *>(rb.params));
    }
    std::swap(ra.source, rb.source);
    std::swap(ra.pending_source, rb.pending_source);
    std::swap(ra.active, rb.active);
    std::swap(ra.pe_status, rb.pe_status);
    std::swap(ra.direct_out, rb.direct_out);
    std::swap(ra.speed, rb.speed);
    std::swap(ra.fine_speed, rb.fine_speed);
    if (a != b) {
        uint8_t marks_a[4] = {};
        if (a < 4)
            memcpy(marks_a, mixer_input_used[a], sizeof marks_a);
        mixer_input_marks_move(b, a);
        if (b < 4)
            memcpy(mixer_input_used[b], marks_a, sizeof marks_a);
    }
    if (with_fx && a <= 3 && b <= 3) {
        mixer_call call;
        call.ctx.swap_a = a;
        call.ctx.swap_b = b;
        ra.pe_status = mixer_posteffects_send(msg_swap, a, call);
        std::swap(posteffect_sets[a], posteffect_sets[b]);
    }
}

void mixer_rotate_rows(int32_t count)
{
    count = std::clamp(count, 0, 4);
    if (count < 2)
        return;
    // The rows keep their names; what runs in them moves one row on.
    mixer_channel last = mixer_channels[count - 1];
    uint8_t last_marks[4];
    memcpy(last_marks, mixer_input_used[count - 1], sizeof last_marks);
    for (int32_t row = count - 1; row > 0; row--)
        memcpy(mixer_input_used[row], mixer_input_used[row - 1], sizeof last_marks);
    memcpy(mixer_input_used[0], last_marks, sizeof last_marks);
    for (int32_t row = count - 1; row >= 0; row--) {
        mixer_channel &to = mixer_channels[row];
        const mixer_channel &from = row > 0 ? mixer_channels[row - 1] : last;
        const char *name = to.name, *short_name = to.short_name;
        to = from;
        to.name = name;
        to.short_name = short_name;
    }
}

void source_send_channel(int32_t channel, uint8_t code, source_ctx &ctx)
{
    if (channel < 0 || channel >= mixer_channel_rows || mixer_channels[channel].source < 0)
        return;
    ctx.want_deactivate = 0;
    ctx.want_overcontrol = 0;
    source_send(mixer_channels[channel].source, code, ctx);
    if (ctx.want_deactivate) {
        ctx.want_deactivate = 0;
        mixer_channel_deactivate(channel);
    }
    if (ctx.want_overcontrol)
        mixer_channels[channel].direct_out = 1;
}
