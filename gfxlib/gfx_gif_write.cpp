// The GIF writer: a model into the bytes of a GIF87a file, each image's
// indices LZW-compressed with an 8,192-slot hashed string table.
#include "gfxlib/gfx_gif_write.h"

#include "platform/plat_system.h"

#include <cstring>
#include <memory>

// Everything is appended to one in-memory byte vector, which reaches the disk in a single atomic
// write at the end. Encoding goes from the signature and screen to each block in model order, and
// an image's descriptor and table come before its compressed indices. Compression keeps its state
// in an encoder made afresh for each image: pixels extend a current string, finished strings
// become codes, codes are packed into bytes, and bytes gather into sub-blocks. The encoder must be
// started before codes are put, and closed with the end code and then the flush value 4096.
static void put_u16(std::vector<uint8_t> &out, int32_t value)
{
    out.push_back((uint8_t)value);
    out.push_back((uint8_t)(value >> 8));
}

// A table of 1 << bits entries as red, green, blue; entries the map lacks
// are written black.
static void put_map(std::vector<uint8_t> &out, const gfx_gif_colour_map *map, int32_t bits)
{
    int32_t count = 1 << bits;
    for (int32_t i = 0; i < count; i++) {
        if (map && i < map->count)
            out.insert(out.end(), map->entries + i * 4 + 1, map->entries + i * 4 + 4);
        else
            out.insert(out.end(), 3, 0);
    }
}

void gfx_gif_write_screen(std::vector<uint8_t> &out, const gfx_gif_screen *screen)
{
    put_u16(out, screen->width);
    put_u16(out, screen->height);
    // Sizes are stored less one. A recorded screen, with no global table, 8 bits of colour
    // resolution and 8 map bits, gives 0x70 | 7 = 0x77.
    uint8_t packed = (uint8_t)((screen->global_map ? 0x80 : 0) | ((screen->colour_res - 1) & 7) << 4 |
                               (screen->sorted ? 8 : 0) | (screen->map_bits > 0 ? (screen->map_bits - 1) & 7 : 0));
    out.push_back(packed);
    out.push_back((uint8_t)screen->background);
    out.push_back((uint8_t)screen->aspect);
    if (screen->global_map)
        put_map(out, screen->map, ((screen->map_bits - 1) & 7) + 1);
}

void gfx_gif_write_image(std::vector<uint8_t> &out, const gfx_gif_image *image, const gfx_gif_screen *screen)
{
    put_u16(out, image->left);
    put_u16(out, image->top);
    put_u16(out, image->width);
    put_u16(out, image->height);
    // Wraps into 1 to 8. The packed size field, the table length and the code size of a local
    // table all come from this value, so they agree.
    const int32_t bits = ((image->map_bits - 1) & 7) + 1;
    uint8_t packed = (uint8_t)((image->local_map ? 0x80 : 0) | (image->interlaced ? 0x40 : 0) |
                               (image->sorted ? 0x20 : 0) | (image->reserved << 3 & 0x18) |
                               (image->local_map ? bits - 1 : 0));
    out.push_back(packed);
    if (image->local_map)
        put_map(out, image->map, bits);
    // The codes must cover the table the indices refer to: the global one
    // when the image has none of its own.
    int32_t code_size = image->local_map ? bits : screen && screen->global_map ? screen->map_bits : 8;
    gfx_gif_lzw_compress(out, image, code_size);
}

void gfx_gif_encode(const gfx_gif_file *model, std::vector<uint8_t> &out)
{
    if (!model)
        return;
    out.insert(out.end(), model->signature, model->signature + strnlen(model->signature, 6));
    gfx_gif_write_screen(out, model->screen);
    for (int32_t i = 0; i < model->block_count; i++) {
        const gfx_gif_block *block = model->blocks[i];
        out.push_back((uint8_t)block->kind);
        if (block->image) {
            gfx_gif_write_image(out, block->image, model->screen);
        } else if (block->ext) {
            const gfx_gif_ext *ext = block->ext;
            out.push_back((uint8_t)ext->label);
            // An empty sub-block cannot be written: its 0 length byte would
            // end the extension early.
            for (int32_t k = 0; k < ext->count; k++) {
                const gfx_gif_subblock *sub = ext->subblocks[k];
                if (!sub || sub->length <= 0)
                    continue;
                out.push_back((uint8_t)sub->length);
                out.insert(out.end(), sub->data, sub->data + sub->length);
            }
            out.push_back(0);
        }
    }
    // The reader stops at the first byte that is neither an image nor an extension introducer.
    out.push_back(';');
}

bool gfx_gif_write(const char *path, const gfx_gif_file *model)
{
    std::vector<uint8_t> bytes;
    gfx_gif_encode(model, bytes);
    // An empty file still hands the writer a valid address.
    static const uint8_t nothing = 0;
    return path && plat_write_file_atomic(path, bytes.empty() ? &nothing : bytes.data(), bytes.size());
}

// ---- the LZW encoder ----

static inline void lzw_emit(std::vector<uint8_t> &out, gfx_gif_lzw_encoder *e, uint8_t byte)
{
    if (e->done)
        return;
    // A full block is written only when another byte arrives, so a block of exactly 255 bytes
    // waits for the final flush and no empty block follows it.
    if (e->block_bytes == 255) {
        out.push_back(255);
        out.insert(out.end(), e->block, e->block + 255);
        e->block_bytes = 0;
    }
    e->block[e->block_bytes++] = byte;
}

// Codes are packed from the low bit up, with at most 7 bits left over between calls. At 9 bits,
// code 256 emits 0x00 and holds a single 1; code 5 then makes 1 | 5 << 1 = 11, emits 0x0B and
// holds two bits.
void gfx_gif_lzw_put_code(std::vector<uint8_t> &out, gfx_gif_lzw_encoder *e, int32_t code)
{
    if (code == 4096) {
        while (e->bits_held > 0) {
            lzw_emit(out, e, (uint8_t)e->bit_word);
            e->bit_word >>= 8;
            e->bits_held -= 8;
        }
        // The last partial byte takes the count below zero: 3 held bits end at -5.
        e->bits_held = 0;
        if (!e->done) {
            if (e->block_bytes) {
                out.push_back((uint8_t)e->block_bytes);
                out.insert(out.end(), e->block, e->block + e->block_bytes);
                e->block_bytes = 0;
            }
            out.push_back(0);
            e->done = 1;
        }
    } else {
        e->bit_word |= (uint32_t)code << e->bits_held;
        e->bits_held += e->running_bits;
        while (e->bits_held >= 8) {
            lzw_emit(out, e, (uint8_t)e->bit_word);
            e->bit_word >>= 8;
            e->bits_held -= 8;
        }
    }
    // The width grows after the code is packed and before the caller adds its new string, which
    // keeps step with a decoder that lags one entry behind. The flush value never widens.
    if (e->running_code >= e->max_code && code <= 4095) {
        e->running_bits++;
        e->max_code = 1 << e->running_bits;
    }
}

static void lzw_restart(gfx_gif_lzw_encoder *e)
{
    e->running_code = e->end_code + 1;
    e->running_bits = e->code_size + 1;
    e->max_code = 1 << e->running_bits;
    // Filling with 0xFF bytes makes every slot 0xFFFFFFFF, the empty mark.
    memset(e->hash, 0xFF, sizeof e->hash);
}

void gfx_gif_lzw_encode_start(std::vector<uint8_t> &out, gfx_gif_lzw_encoder *e, int32_t code_size)
{
    // GIF data has no code size below 2, so a two-colour image also uses 2: clear is 4, end is 5
    // and the first string is 6.
    if (code_size < 2)
        code_size = 2;
    e->code_size = code_size;
    e->clear_code = 1 << code_size;
    e->end_code = e->clear_code + 1;
    // This sets the code width, so it must come before the clear code is put.
    lzw_restart(e);
    e->current_code = 4097;
    e->bits_held = 0;
    e->bit_word = 0;
    e->done = 0;
    e->block_bytes = 0;
    out.push_back((uint8_t)code_size);
    gfx_gif_lzw_put_code(out, e, e->clear_code);
}

// One row of indices into the string the encoder holds.
static void lzw_row(std::vector<uint8_t> &out, gfx_gif_lzw_encoder *e, const uint8_t *row, int32_t width)
{
    int32_t x = 0;
    // The string carries over from row to row, so only the first pixel of the image starts one
    // here.
    if (e->current_code == 4097) {
        if (width <= 0)
            return;
        e->current_code = row[0];
        x = 1;
    }
    uint32_t *hash = e->hash;
    uint32_t current = (uint32_t)e->current_code;
    for (; x < width; x++) {
        const uint32_t p = row[x];
        const uint32_t key = current << 8 | p;
        // Current 300 and pixel 7 give key 0x12C07; folding in 0x12 gives 0x12C15, and the mask
        // leaves slot 0xC15.
        uint32_t h = (key ^ (key >> 12)) & 0x1FFF;
        uint32_t slot;
        // The probe ends because fewer than 4,096 of the 8,192 slots are filled before a restart.
        while ((slot = hash[h]) != 0xFFFFFFFFu && (slot >> 12) != key)
            h = (h + 1) & 0x1FFF;
        if (slot != 0xFFFFFFFFu) {
            current = slot & 0xFFF;
            continue;
        }
        gfx_gif_lzw_put_code(out, e, (int32_t)current);
        if (e->running_code < 4095) {
            // The probe stopped at this empty slot, so no second search is needed. Stored codes
            // stay at or below 4094, so no entry can equal the empty mark.
            hash[h] = key << 12 | (uint32_t)e->running_code;
            e->running_code++;
        } else {
            // The clear code goes out at the old width, so the restart must follow it.
            gfx_gif_lzw_put_code(out, e, e->clear_code);
            lzw_restart(e);
        }
        current = p;
    }
    e->current_code = (int32_t)current;
}

void gfx_gif_lzw_compress(std::vector<uint8_t> &out, const gfx_gif_image *image, int32_t code_size)
{
    std::unique_ptr<gfx_gif_lzw_encoder> e(new gfx_gif_lzw_encoder{});
    gfx_gif_lzw_encode_start(out, e.get(), code_size);
    if (image->rows)
        for (int32_t k = 0; k < image->height; k++)
            lzw_row(out, e.get(), image->rows[gfx_gif_file_row(k, image->height, image->interlaced)],
                    image->width);
    // An image without pixels has no string to end.
    if (e->current_code != 4097)
        gfx_gif_lzw_put_code(out, e.get(), e->current_code);
    // With no pixels at code size 8, codes 256 and 257 fill 18 bits, and the data is 8, 3, 0, 3,
    // 2, 0.
    gfx_gif_lzw_put_code(out, e.get(), e->end_code);
    gfx_gif_lzw_put_code(out, e.get(), 4096);
}
