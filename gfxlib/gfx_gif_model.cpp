// The GIF model's records: making, appending and releasing them.
#include "gfxlib/gfx_gif.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

gfx_gif_limits_record gfx_gif_limits = gfx_gif_default_limits;

static void map_free(gfx_gif_colour_map *map)
{
    if (!map)
        return;
    free(map->entries);
    delete map;
}

// The old entries go first and the count is set only once the new ones exist, so a failed
// allocation leaves a valid empty map.
bool gfx_gif_map_set_count(gfx_gif_colour_map *map, int32_t count)
{
    free(map->entries);
    map->entries = nullptr;
    map->count = 0;
    if (count <= 0)
        return true;
    map->entries = static_cast<uint8_t *>(calloc((size_t)count, 4));
    if (!map->entries)
        return false;
    map->count = count;
    return true;
}

// Returns a map even when its entries could not be allocated; the count is then 0, which is how a
// caller can tell.
gfx_gif_colour_map *gfx_gif_map_new(int32_t count)
{
    gfx_gif_colour_map *map = new gfx_gif_colour_map{};
    gfx_gif_map_set_count(map, count);
    return map;
}

gfx_gif_file *gfx_gif_new()
{
    gfx_gif_file *model = new gfx_gif_file{};
    // Seven bytes, so the terminating null is copied too.
    memcpy(model->signature, "GIF87a", 7);
    model->screen = new gfx_gif_screen{};
    model->screen->map = gfx_gif_map_new(0);
    return model;
}

// Buffers from calloc or malloc go to free, records from new to delete; the row pointers lead into
// the pixel buffer, so they are not released one by one.
void gfx_gif_block_free(gfx_gif_block *block)
{
    if (!block)
        return;
    if (gfx_gif_image *image = block->image) {
        map_free(image->map);
        free(image->pixels);
        free(image->rows);
        delete image;
    }
    if (gfx_gif_ext *ext = block->ext) {
        for (int32_t i = 0; i < ext->count; i++) {
            if (ext->subblocks[i])
                free(ext->subblocks[i]->data);
            delete ext->subblocks[i];
        }
        delete[] ext->subblocks;
        delete ext;
    }
    delete block;
}

void gfx_gif_file_free(gfx_gif_file *model)
{
    if (!model)
        return;
    if (model->screen)
        map_free(model->screen->map);
    delete model->screen;
    for (int32_t i = 0; i < model->block_count; i++)
        gfx_gif_block_free(model->blocks[i]);
    delete[] model->blocks;
    delete model;
}

// Grows a pointer array by doubling, so a long animation does not copy its
// block list once per frame.
template <typename T> static void array_push(T **&items, int32_t &count, int32_t &capacity, T *item)
{
    // Capacity runs 0, 8, 16, 32. Growth moves only the pointers, so records already handed to
    // callers stay where they are.
    if (count == capacity) {
        int32_t grown = std::max<int32_t>(8, capacity * 2);
        T **bigger = new T *[(size_t)grown];
        if (count)
            memcpy(bigger, items, sizeof(T *) * (size_t)count);
        delete[] items;
        items = bigger;
        capacity = grown;
    }
    items[count++] = item;
}

// The model owns the block from here on; the pointers the append functions return are borrowed.
static gfx_gif_block *append_block(gfx_gif_file *model, int32_t kind)
{
    gfx_gif_block *block = new gfx_gif_block{};
    block->kind = kind;
    array_push(model->blocks, model->block_count, model->block_capacity, block);
    return block;
}

gfx_gif_image *gfx_gif_append_image(gfx_gif_file *model)
{
    gfx_gif_block *block = append_block(model, gfx_gif_block_image);
    block->image = new gfx_gif_image{};
    block->image->map = gfx_gif_map_new(0);
    return block->image;
}

gfx_gif_ext *gfx_gif_append_ext(gfx_gif_file *model, int32_t label)
{
    gfx_gif_block *block = append_block(model, gfx_gif_block_ext);
    block->ext = new gfx_gif_ext{};
    block->ext->label = label;
    return block->ext;
}

void gfx_gif_ext_add(gfx_gif_ext *ext, const uint8_t *data, int32_t length)
{
    gfx_gif_subblock *sub = new gfx_gif_subblock{};
    // Longer data is cut: 300 bytes are stored as their first 255.
    length = std::clamp(length, 0, 255);
    // At least one byte is requested, even for length 0. If that fails, the sub-block is still
    // appended, with null data and length 0.
    sub->data = static_cast<uint8_t *>(calloc((size_t)std::max(length, 1), 1));
    if (sub->data) {
        sub->length = length;
        if (data && length)
            memcpy(sub->data, data, (size_t)length);
    }
    array_push(ext->subblocks, ext->count, ext->capacity, sub);
}

// The array keeps its capacity, and the next append reuses the freed slot.
void gfx_gif_drop_last(gfx_gif_file *model)
{
    if (model && model->block_count > 0)
        gfx_gif_block_free(model->blocks[--model->block_count]);
}

bool gfx_gif_image_alloc_rows(gfx_gif_image *image)
{
    if (image->width < 0 || image->height < 0)
        return false;
    size_t w = (size_t)image->width, h = (size_t)image->height;
    uint8_t *pixels = static_cast<uint8_t *>(calloc(std::max<size_t>(w * h, 1), 1));
    uint8_t **rows = static_cast<uint8_t **>(malloc(sizeof(uint8_t *) * std::max<size_t>(h, 1)));
    if (!pixels || !rows) {
        free(pixels);
        free(rows);
        return false;
    }
    for (size_t y = 0; y < h; y++)
        rows[y] = pixels + y * w;
    // The old buffers are released only after both new ones exist, so a failure leaves the image's
    // previous rows in place.
    free(image->pixels);
    free(image->rows);
    image->pixels = pixels;
    image->rows = rows;
    return true;
}

int32_t gfx_gif_file_row(int32_t k, int32_t height, int32_t interlaced)
{
    if (!interlaced)
        return k;
    static const int32_t start[4] = {0, 4, 2, 1};
    static const int32_t step[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; pass++) {
        // Rows in this pass, rounded up. Height 10 gives 2, 1, 2 and 5 rows; k = 4 drops to 2,
        // then to 1, and lands in the third pass at row 2 + 1 * 4 = 6.
        int32_t n = height > start[pass] ? (height - start[pass] + step[pass] - 1) / step[pass] : 0;
        if (k < n)
            return start[pass] + k * step[pass];
        k -= n;
    }
    // Reached when k is at or past the height of an interlaced image; without interlacing k is
    // returned unchecked.
    return -1;
}
