// The GIF reader: a file (or bytes in memory) into a GIF model. Every byte
// the file lacks reads as 0, so a cut-off file gives the model of what it
// held; the limits of gfx_gif_limits bound what a file may ask of memory.
#include "gfxlib/gfx_gif.h"
#include "gfxlib/gfx_gif_stream.h"

#include "core/log.h"
#include "platform/plat_system.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

// ---- the byte source ----

void gfx_gif_stream_memory(gfx_gif_stream *s, const uint8_t *data, size_t size)
{
    s->file = nullptr;
    s->data = data;
    s->size = data ? size : 0;
    s->pos = 0;
}

void gfx_gif_stream_file(gfx_gif_stream *s, FILE *file)
{
    s->file = file;
    s->data = s->buffer;
    s->size = 0;
    s->pos = 0;
}

bool gfx_gif_stream_fill(gfx_gif_stream *s)
{
    if (!s->file)
        return false;
    s->data = s->buffer;
    s->size = fread(s->buffer, 1, sizeof s->buffer, s->file);
    s->pos = 0;
    return s->size > 0;
}

size_t gfx_gif_bytes(gfx_gif_stream *s, uint8_t *out, size_t n)
{
    size_t got = 0;
    while (got < n) {
        if (s->pos == s->size && !gfx_gif_stream_fill(s))
            break;
        size_t take = std::min(n - got, s->size - s->pos);
        memcpy(out + got, s->data + s->pos, take);
        s->pos += take;
        got += take;
    }
    memset(out + got, 0, n - got);
    return got;
}

void gfx_gif_skip_subblocks(gfx_gif_stream *s)
{
    uint8_t skip[255];
    while (uint8_t length = gfx_gif_byte(s))
        gfx_gif_bytes(s, skip, length);
}

// A two-byte field that cannot be read whole reads as 0.
static int32_t read_u16(gfx_gif_stream *s)
{
    uint8_t b[2];
    if (gfx_gif_bytes(s, b, 2) < 2)
        return 0;
    return b[0] | b[1] << 8;
}

// A table of 1 << bits entries read as red, green, blue and kept as 255,
// red, green, blue.
static void read_map(gfx_gif_stream *s, gfx_gif_colour_map *map, int32_t bits)
{
    int32_t count = 1 << bits;
    uint8_t rgb[256 * 3];
    gfx_gif_bytes(s, rgb, (size_t)count * 3);
    if (!gfx_gif_map_set_count(map, count))
        return;
    for (int32_t i = 0; i < count; i++) {
        map->entries[i * 4] = 255;
        memcpy(map->entries + i * 4 + 1, rgb + i * 3, 3);
    }
}

void gfx_gif_read_screen(gfx_gif_stream *s, gfx_gif_screen *screen)
{
    screen->width = read_u16(s);
    screen->height = read_u16(s);
    uint8_t p = gfx_gif_byte(s);
    screen->global_map = p >> 7;
    screen->colour_res = ((p & 0x70) >> 4) + 1;
    screen->sorted = (p >> 3) & 1;
    screen->map_bits = (p & 7) + 1;
    screen->background = gfx_gif_byte(s);
    screen->aspect = gfx_gif_byte(s);
    if (screen->global_map)
        read_map(s, screen->map, screen->map_bits);
}

// An extension's data sub-blocks, up to a 0 length byte.
static void read_subblocks(gfx_gif_stream *s, gfx_gif_ext *ext)
{
    while (uint8_t length = gfx_gif_byte(s)) {
        gfx_gif_ext_add(ext, nullptr, length);
        gfx_gif_subblock *sub = ext->subblocks[ext->count - 1];
        if (sub->length == length) {
            gfx_gif_bytes(s, sub->data, length);
        } else {
            uint8_t skip[255];
            gfx_gif_bytes(s, skip, length);
        }
    }
}

// The index rows of an image, decoded in the order the file holds them.
static void decode_rows(gfx_gif_stream *s, gfx_gif_lzw_decoder *d, gfx_gif_image *image)
{
    for (int32_t k = 0; k < image->height; k++)
        gfx_gif_lzw_decode_line(s, d, image->rows[gfx_gif_file_row(k, image->height, image->interlaced)],
                                image->width);
}

// Takes the image data off the stream without keeping it: the minimum code
// size byte and the sub-blocks up to their 0 length byte.
static void skip_image_data(gfx_gif_stream *s)
{
    gfx_gif_byte(s);
    gfx_gif_skip_subblocks(s);
}

enum read_result { read_next, read_dropped, read_end };

// An image block: its descriptor and local table, then the pixel data.
// The image must lie inside the logical screen and fit the model's limit;
// otherwise the block list ends here.
static read_result read_image(gfx_gif_stream *s, gfx_gif_image *image, gfx_gif_file *model)
{
    image->left = read_u16(s);
    image->top = read_u16(s);
    image->width = read_u16(s);
    image->height = read_u16(s);
    uint8_t p = gfx_gif_byte(s);
    image->local_map = p >> 7;
    image->interlaced = (p >> 6) & 1;
    image->sorted = (p >> 5) & 1;
    image->reserved = (p >> 3) & 3;
    if (image->local_map) {
        image->map_bits = (p & 7) + 1;
        read_map(s, image->map, image->map_bits);
    }

    const gfx_gif_screen *screen = model->screen;
    if (image->left + image->width > screen->width || image->top + image->height > screen->height) {
        engine_log("gif: image %d,%d %dx%d outside the %dx%d screen", image->left, image->top, image->width,
                   image->height, screen->width, screen->height);
        return read_end;
    }
    int64_t pixels = (int64_t)image->width * image->height;
    if (model->decoded_pixels + pixels > gfx_gif_limits.model_pixels) {
        engine_log("gif: images past %lld index bytes", (long long)gfx_gif_limits.model_pixels);
        return read_end;
    }
    // The decoder's tables are 24 KB: one per image, on the heap.
    std::unique_ptr<gfx_gif_lzw_decoder> d(new (std::nothrow) gfx_gif_lzw_decoder{});
    if (!d || !gfx_gif_image_alloc_rows(image)) {
        engine_log("gif: no memory for a %dx%d image", image->width, image->height);
        skip_image_data(s);
        return read_dropped;
    }
    model->decoded_pixels += pixels;

    gfx_gif_lzw_decode_start(s, d.get());
    // Code sizes past 11 would need tables past 4,096 codes: the rows stay 0.
    if (d->code_size <= 11)
        decode_rows(s, d.get(), image);
    gfx_gif_lzw_skip_rest(s, d.get());
    return read_next;
}

void gfx_gif_read_stream(gfx_gif_stream *s, gfx_gif_file *model)
{
    gfx_gif_bytes(s, reinterpret_cast<uint8_t *>(model->signature), 6);
    model->signature[6] = 0;
    if (memcmp(model->signature, "GIF", 3) != 0)
        return;
    gfx_gif_screen *screen = model->screen;
    gfx_gif_read_screen(s, screen);
    if ((int64_t)screen->width * screen->height > gfx_gif_limits.screen_pixels) {
        engine_log("gif: screen %dx%d past %lld pixels", screen->width, screen->height,
                   (long long)gfx_gif_limits.screen_pixels);
        return;
    }
    for (;;) {
        uint8_t introducer = gfx_gif_byte(s);
        if (introducer == gfx_gif_block_image) {
            read_result r = read_image(s, gfx_gif_append_image(model), model);
            if (r != read_next)
                gfx_gif_drop_last(model);
            if (r == read_end)
                return;
        } else if (introducer == gfx_gif_block_ext) {
            gfx_gif_ext *ext = gfx_gif_append_ext(model, 0);
            ext->label = gfx_gif_byte(s);
            read_subblocks(s, ext);
        } else {
            return;
        }
    }
}

static gfx_gif_file *read_checked(gfx_gif_stream *s)
{
    gfx_gif_file *model = gfx_gif_new();
    gfx_gif_read_stream(s, model);
    if (memcmp(model->signature, "GIF", 3) != 0) {
        gfx_gif_file_free(model);
        return nullptr;
    }
    return model;
}

gfx_gif_file *gfx_gif_read(const char *path)
{
    if (!path)
        return nullptr;
    FILE *file = fopen(plat_path(path).c_str(), "rb");
    if (!file)
        return nullptr;
    std::unique_ptr<gfx_gif_stream> s(new gfx_gif_stream);
    gfx_gif_stream_file(s.get(), file);
    gfx_gif_file *model = read_checked(s.get());
    fclose(file);
    return model;
}

gfx_gif_file *gfx_gif_read_memory(const uint8_t *data, size_t size)
{
    gfx_gif_stream s;
    gfx_gif_stream_memory(&s, data, size);
    return read_checked(&s);
}
