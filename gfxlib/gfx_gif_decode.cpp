// The GIF reader's LZW decoder: one row of colour indices per call, with
// fixed 4,096-entry tables and no allocation per code. A string longer
// than what is left of a row stays on the stack for the next row. A
// malformed code abandons only its row (its remaining pixels stay 0).
#include "gfxlib/gfx_gif_stream.h"

#include <algorithm>

void gfx_gif_lzw_decode_start(gfx_gif_stream *s, gfx_gif_lzw_decoder *d)
{
    d->code_size = gfx_gif_byte(s);
    // Sizes past 11 are never decoded (the tables end at 4,095); the shift
    // stays in range for any byte.
    d->clear_code = d->code_size <= 11 ? 1 << d->code_size : gfx_gif_lzw_codes;
    d->end_code = d->clear_code + 1;
    d->running_code = d->clear_code + 2;
    d->running_bits = d->code_size + 1;
    d->max_code = d->code_size <= 11 ? 1 << d->running_bits : gfx_gif_lzw_codes;
    d->end_of_data = 0;
    d->block_pos = 0;
    d->block_size = 0;
    d->bits_held = 0;
    d->bit_word = 0;
    d->last_code = gfx_gif_lzw_no_code;
    d->stack_pos = 0;
    std::fill(d->prefix, d->prefix + gfx_gif_lzw_codes, gfx_gif_lzw_no_code);
}

// The next byte of the image data, across its sub-blocks; 0 once the data
// ended (a 0 length byte, or the end of the file).
static inline uint32_t lzw_data_byte(gfx_gif_stream *s, gfx_gif_lzw_decoder *d)
{
    if (d->end_of_data)
        return 0;
    if (d->block_pos == d->block_size) {
        uint8_t length = gfx_gif_byte(s);
        if (length == 0) {
            d->end_of_data = 1;
            d->block_pos = d->block_size = 0;
            return 0;
        }
        gfx_gif_bytes(s, d->block, length);
        d->block_size = length;
        d->block_pos = 1;
        return d->block[0];
    }
    return d->block[d->block_pos++];
}

static inline int32_t lzw_read_code(gfx_gif_stream *s, gfx_gif_lzw_decoder *d)
{
    while (d->bits_held < d->running_bits) {
        d->bit_word |= lzw_data_byte(s, d) << d->bits_held;
        d->bits_held += 8;
    }
    int32_t code = (int32_t)(d->bit_word & ((1u << d->running_bits) - 1));
    d->bit_word >>= d->running_bits;
    d->bits_held -= d->running_bits;
    if (d->running_code + 1 > d->max_code && d->running_bits < 12) {
        d->max_code <<= 1;
        d->running_bits++;
    }
    return code;
}

uint8_t gfx_gif_lzw_prefix_char(const int32_t *prefix, int32_t code, int32_t clear)
{
    // Only defined links are followed: 4098 (no code) ends the walk.
    for (int steps = 0; code > clear && code < gfx_gif_lzw_codes && steps < gfx_gif_lzw_codes; steps++)
        code = prefix[code];
    return (uint8_t)code;
}

void gfx_gif_lzw_decode_line(gfx_gif_stream *s, gfx_gif_lzw_decoder *d, uint8_t *row, int32_t length)
{
    const int32_t clear = d->clear_code;
    int32_t *prefix = d->prefix;
    uint8_t *suffix = d->suffix;
    uint8_t *stack = d->stack;
    int32_t last = d->last_code;
    int32_t sp = d->stack_pos;
    int32_t i = 0;

    while (sp > 0 && i < length)
        row[i++] = stack[--sp];

    while (i < length) {
        int32_t code = lzw_read_code(s, d);
        if (code == d->end_code) {
            d->running_code++;
            if (length - i != 1)
                return;     // abandoned: the rest of the row stays 0
            i++;
            break;
        }
        if (code == clear) {
            std::fill(prefix, prefix + gfx_gif_lzw_codes, gfx_gif_lzw_no_code);
            d->running_bits = d->code_size + 1;
            d->running_code = d->end_code + 1;
            d->max_code = 1 << d->running_bits;
            last = gfx_gif_lzw_no_code;
            continue;
        }
        d->running_code++;
        // The first character of this code's string: the suffix of the
        // entry the code defines (the chains only ever point to older
        // codes, so it is what a walk of the prefixes would give).
        int32_t first;
        if (code < clear) {
            row[i++] = (uint8_t)code;
            first = code;
        } else {
            int32_t x = code;
            if (prefix[code] == gfx_gif_lzw_no_code) {
                // Only the code being defined may be unknown (KwKwK): the
                // last string plus its own first character.
                if (code != d->running_code - 2)
                    return;
                uint8_t c = gfx_gif_lzw_prefix_char(prefix, last, clear);
                stack[sp++] = c;
                suffix[code] = c;
                x = last;
            }
            int32_t links = 0;
            while (x > clear) {
                if (x >= gfx_gif_lzw_codes || links == gfx_gif_lzw_codes - 2)
                    return;
                stack[sp++] = suffix[x];
                x = prefix[x];
                links++;
            }
            stack[sp++] = (uint8_t)x;
            first = (uint8_t)x;
            while (sp > 0 && i < length)
                row[i++] = stack[--sp];
        }
        if (last != gfx_gif_lzw_no_code) {
            int32_t entry = d->running_code - 2;
            if (entry >= gfx_gif_lzw_codes)
                return;
            prefix[entry] = last;
            suffix[entry] = (uint8_t)first;
        }
        last = code;
    }
    d->last_code = last;
    d->stack_pos = sp;
}

void gfx_gif_lzw_skip_rest(gfx_gif_stream *s, gfx_gif_lzw_decoder *d)
{
    // An image whose decoding read nothing still has all its sub-blocks
    // ahead: they are skipped as well, so the block list stays in step.
    if (!d->end_of_data)
        gfx_gif_skip_subblocks(s);
    d->end_of_data = 1;
}
