// Composes a GIF model's images into 32-bit frames of the logical screen
// size. Disposal methods and delays are not used: every frame is the
// previous frame with the next image drawn over it. A small file may ask
// for many whole frames of a large screen; gfx_gif_limits.frame_bytes
// bounds what one file expands to.
#include "gfxlib/gfx_gif.h"

#include "core/log.h"
#include "core/mem.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

// The transparent index that the remembered graphic control extension
// gives, or -1: its first sub-block is 4 bytes long with bit 0 of its first
// byte set. An extension without sub-blocks gives none.
static int32_t transparent_index(const gfx_gif_ext *ext)
{
    if (!ext || ext->label != 249 || ext->count < 1)
        return -1;
    const gfx_gif_subblock *sub = ext->subblocks[0];
    if (!sub || sub->length != 4 || !(sub->data[0] & 1))
        return -1;
    return sub->data[3];
}

// Draws the image at its place, clipped to the screen. Indices at or above
// the table's count draw opaque black.
static void draw_image(uint32_t *frame, int32_t screen_w, int32_t screen_h, const gfx_gif_image *image,
                       const gfx_gif_colour_map *map, int32_t transparent)
{
    if (!image->rows)
        return;
    uint32_t colour[256];
    for (int32_t i = 0; i < 256; i++) {
        colour[i] = 0xFF000000u;
        if (i < map->count) {
            const uint8_t *e = map->entries + i * 4;
            colour[i] |= (uint32_t)e[1] << 16 | (uint32_t)e[2] << 8 | e[3];
        }
    }
    const int64_t x0 = std::max<int64_t>(0, image->left);
    const int64_t x1 = std::min<int64_t>((int64_t)image->left + image->width, screen_w);
    const int64_t y0 = std::max<int64_t>(0, image->top);
    const int64_t y1 = std::min<int64_t>((int64_t)image->top + image->height, screen_h);
    for (int64_t y = y0; y < y1; y++) {
        const uint8_t *src = image->rows[y - image->top] + (x0 - image->left);
        uint32_t *dst = frame + y * screen_w + x0;
        const int64_t n = x1 - x0;
        if (transparent < 0) {
            for (int64_t x = 0; x < n; x++)
                dst[x] = colour[src[x]];
        } else {
            for (int64_t x = 0; x < n; x++)
                if (src[x] != transparent)
                    dst[x] = colour[src[x]];
        }
    }
}

picture **gfx_gif_to_frames(int32_t *count, const gfx_gif_file *model)
{
    *count = 0;
    if (!model)
        return nullptr;
    int32_t images = 0;
    for (int32_t i = 0; i < model->block_count; i++)
        if (model->blocks[i]->image)
            images++;
    if (images == 0)
        return nullptr;
    picture **frames = static_cast<picture **>(calloc((size_t)images, sizeof(picture *)));
    if (!frames)
        return nullptr;

    const gfx_gif_screen *screen = model->screen;
    const int32_t w = std::max(screen->width, 0), h = std::max(screen->height, 0);
    const int64_t bytes = (int64_t)w * h * 4;
    int64_t total = 0;
    int32_t made = 0;
    // Only a graphic control extension says how an image is drawn: the
    // comment, application (the NETSCAPE loop) and plain-text blocks that
    // writers put between it and its image leave it in force.
    const gfx_gif_ext *remembered = nullptr;
    for (int32_t i = 0; i < model->block_count; i++) {
        const gfx_gif_block *block = model->blocks[i];
        if (block->ext) {
            if (block->ext->label == 249)
                remembered = block->ext;
            continue;
        }
        const gfx_gif_image *image = block->image;
        if (!image)
            continue;
        const gfx_gif_colour_map *map = image->map->count > 0 ? image->map : screen->map;
        if (map->count == 0) {
            engine_log("gif: an image without a colour table ends the frames at %d", made);
            break;
        }
        if (total + bytes > gfx_gif_limits.frame_bytes) {
            engine_log("gif: frames past %lld bytes end at %d of %d (a %dx%d screen)",
                       (long long)gfx_gif_limits.frame_bytes, made, images, w, h);
            break;
        }
        picture *frame = static_cast<picture *>(calloc(1, sizeof(picture)));
        if (!frame) {
            engine_log("gif alloc error");
            break;
        }
        // The first frame starts black and transparent, so what its image
        // leaves uncovered is defined.
        size_t size = (size_t)std::max<int64_t>(bytes, 1);
        frame->pixels = static_cast<uint8_t *>(mem_block_new(size, made == 0));
        if (!frame->pixels) {
            engine_log("gif alloc error %d %d", w, h);
            free(frame);
            break;
        }
        if (made)
            memcpy(frame->pixels, frames[made - 1]->pixels, (size_t)bytes);
        frame->kind = gfx_kind_32bit;
        frame->width = w;
        frame->height = h;
        alloc_mem_total += bytes;
        total += bytes;
        draw_image(reinterpret_cast<uint32_t *>(frame->pixels), w, h, image, map, transparent_index(remembered));
        frames[made++] = frame;
    }
    *count = made;
    if (made == 0) {
        free(frames);
        return nullptr;
    }
    return frames;
}

void gfx_gif_frames_free(picture **frames, int32_t count)
{
    if (!frames)
        return;
    for (int32_t i = 0; i < count; i++) {
        if (!frames[i])
            continue;
        alloc_mem_total -= gfx_picture_bytes(*frames[i]);
        gfx_pixels_free(frames[i]->pixels);
        free(frames[i]);
    }
    free(frames);
}
