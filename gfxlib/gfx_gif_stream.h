// The GIF reader's inner steps: the byte source it reads from and the LZW
// decoder's working state. Only the reader's own files include this.
//
// Threads: a stream and a decoder belong to the one reading call.
#pragma once

#include "gfxlib/gfx_gif.h"

#include <cstdint>
#include <cstdio>

// Bytes from a file, read in large pieces, or from memory. Past the end
// every byte reads as 0.
struct gfx_gif_stream {
    FILE *file;             // null when reading memory
    const uint8_t *data;    // the current window: memory, or `buffer`
    size_t size;
    size_t pos;
    uint8_t buffer[1 << 16];
};

void gfx_gif_stream_memory(gfx_gif_stream *s, const uint8_t *data, size_t size);
void gfx_gif_stream_file(gfx_gif_stream *s, FILE *file);
// Refills the window from the file; false at its end.
bool gfx_gif_stream_fill(gfx_gif_stream *s);

inline uint8_t gfx_gif_byte(gfx_gif_stream *s)
{
    if (s->pos < s->size || gfx_gif_stream_fill(s))
        return s->data[s->pos++];
    return 0;
}
// Reads up to n bytes; what the stream cannot give is filled with 0.
// Returns the number of bytes read.
size_t gfx_gif_bytes(gfx_gif_stream *s, uint8_t *out, size_t n);
// Skips data sub-blocks up to a 0 length byte (or the end of the stream).
void gfx_gif_skip_subblocks(gfx_gif_stream *s);

inline constexpr int32_t gfx_gif_lzw_codes = 4096;
inline constexpr int32_t gfx_gif_lzw_no_code = 4098;

struct gfx_gif_lzw_decoder {
    int32_t code_size;
    int32_t clear_code, end_code;
    int32_t running_code, running_bits, max_code;
    int32_t last_code;          // 4098: none
    int32_t stack_pos;
    int32_t bits_held;
    uint32_t bit_word;
    int32_t end_of_data;
    int32_t block_pos, block_size;
    uint8_t block[256];
    uint8_t stack[gfx_gif_lzw_codes];
    uint8_t suffix[gfx_gif_lzw_codes];
    int32_t prefix[gfx_gif_lzw_codes];  // 4098: code not defined
};

// The reader's steps, in the order a file holds them.
void gfx_gif_read_stream(gfx_gif_stream *s, gfx_gif_file *model);
void gfx_gif_read_screen(gfx_gif_stream *s, gfx_gif_screen *screen);

void gfx_gif_lzw_decode_start(gfx_gif_stream *s, gfx_gif_lzw_decoder *d);
void gfx_gif_lzw_decode_line(gfx_gif_stream *s, gfx_gif_lzw_decoder *d, uint8_t *row, int32_t length);
// Skips what is left of the image data, up to its 0 length byte.
void gfx_gif_lzw_skip_rest(gfx_gif_stream *s, gfx_gif_lzw_decoder *d);
// The first character of a code's string.
uint8_t gfx_gif_lzw_prefix_char(const int32_t *prefix, int32_t code, int32_t clear);
