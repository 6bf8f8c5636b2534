// The posteffects' data lists, read once at start-up through the
// record-table reader: glyph sets for FONT, offset map pairs for OFFSET,
// masks for the mask pass, and the overlay list taken from the picture
// cache. Each list stops at 32 records, however long its file is.
//
// Threads: engine thread, during the unit's start-up.
#include "posteffects/posteffects_resources.h"

#include "core/config.h"
#include "core/confman.h"
#include "core/core_state.h"
#include "core/frame_pool.h"
#include "core/log.h"
#include "core/pack.h"
#include "gfxlib/gfx_cache.h"
#include "gfxlib/gfx_load.h"
#include "gfxlib/gfx_load_ahead.h"
#include "gfxlib/gfx_thumb.h"
#include "platform/plat_system.h"
#include "posteffects/posteffects.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <string>
#include <vector>

posteffects_font posteffects_fonts[posteffects_list_max];
posteffects_offset posteffects_offsets[posteffects_list_max];
posteffects_mask posteffects_masks[posteffects_list_max];
int32_t posteffects_font_count;
int32_t posteffects_offset_count;
int32_t posteffects_mask_count;
int32_t posteffects_overlay_count;
int32_t posteffects_overlay_list[posteffects_overlay_max];
bool posteffects_masks_loaded;

static const char posteffects_no_mask[] = "<none>";

// ---- fonts ----

bool posteffects_font_build(posteffects_font &font, const std::vector<uint8_t> &bytes,
                            const std::string &size_text)
{
    int32_t w = 0, h = 0;
    if (size_text == "8x8")
        w = 8, h = 8;
    else if (size_text == "16x16")
        w = 16, h = 16;
    else if (size_text == "8x16")
        w = 8, h = 16;
    else
        return false;
    size_t g = (size_t)(w / 8) * (size_t)h;
    int32_t n = (int32_t)std::min(bytes.size() / g, (size_t)INT32_MAX);
    if (n == 0)
        return false;
    // T[b] is the first glyph of brightness b (0 meaning none yet).
    uint8_t t[256] = {};
    int32_t max = 0, min = 255;
    for (int32_t j = 0; j < n; j++) {
        uint32_t sum = 0;
        for (size_t i = 0; i < g; i++)
            sum += bytes[(size_t)j * g + i];
        int32_t b = (int32_t)(sum / g);
        if (t[b] == 0)
            t[b] = (uint8_t)j;
        max = std::max(max, b);
        if (b != 0)
            min = std::min(min, b);
    }
    for (int32_t i = 0; i < max; i++)
        if (t[i] == 0)
            t[i] = i > 0 ? t[i - 1] : 0;
    // With no bright glyph at all min is 255 and max 0: the map then reads
    // T backwards, which stays inside it.
    for (int32_t i = 0; i < 256; i++)
        font.brightness[i] = t[min + i * (max - min) / 255];
    font.glyphs = bytes;
    font.width = w;
    font.height = h;
    font.glyph_count = n;
    return true;
}

// The next row of a list that holds count entries so far: false at its end,
// when it is full, or when the program is quitting (the loading stops, and
// the shutdown frees what was loaded).
static bool posteffects_next_row(confman_table &table, int32_t count)
{
    return count < posteffects_list_max && engine_state != engine_quitting && confman_read_row(table);
}

static std::string posteffects_font_name(const char *file)
{
    std::string name(file, strcspn(file, "."));
    return name.substr(0, 8);
}

void posteffects_load_fonts()
{
    for (posteffects_font &f : posteffects_fonts)
        f = posteffects_font{};
    posteffects_font_count = 0;
    char file[260], size[256];
    confman_table &table = confman_posteffects_font;
    table.columns[0].dest = file;
    table.columns[1].dest = size;
    if (!confman_open(table))
        return;
    for (;;) {
        file[0] = size[0] = 0;
        if (!posteffects_next_row(table, posteffects_font_count))
            break;
        std::string path = std::string("morphotrack\\posteffects\\font\\") + file;
        char *buffer = nullptr;
        int32_t length = pack_read_file(path.c_str(), &buffer);
        if (length < 0)
            continue;
        std::vector<uint8_t> bytes(buffer, buffer + length);
        pack_buffer_free(buffer);
        posteffects_font &font = posteffects_fonts[posteffects_font_count];
        if (!posteffects_font_build(font, bytes, size))
            continue;
        font.name = posteffects_font_name(file);
        posteffects_font_count++;
    }
    confman_close(table);
}

// ---- pictures shared by offsets and masks ----

// Every file column of every row the list's loader would read from an
// open table, after folder.
static void posteffects_table_maps(confman_table &table, std::span<char *const> files, const char *folder,
                                   std::vector<std::string> &names)
{
    for (int32_t count = 0;; count++) {
        for (char *file : files)
            file[0] = 0;
        if (!posteffects_next_row(table, count))
            break;
        for (char *file : files)
            names.push_back(std::string(folder) + file);
    }
}

// The maps an open list will load, queued for decoding before its rows
// are read again one by one (which take them in order).
static std::vector<std::string> posteffects_maps_ahead(confman_table &table, std::span<char *const> files,
                                                      const char *folder)
{
    std::vector<std::string> names;
    posteffects_table_maps(table, files, folder, names);
    confman_rewind(table);
    gfx_load_ahead_start(names, x_res, y_res);
    return names;
}

// The same names before the list is opened (the start-up names every
// picture it will load first): read from a copy of the table over the
// member's bytes, silently and uncounted, as the open would find it.
static void posteffects_list_maps(const confman_table &list, std::span<char *const> files,
                                  std::vector<std::string> &names)
{
    std::string text;
    const bool configured = list.key && config_has(list.key) && *config_value(list.key);
    if (!(configured && gfx_load_ahead_read_list(std::string(list.folder) + config_value(list.key), text)) &&
        !gfx_load_ahead_read_list(std::string(list.folder) + list.default_file, text))
        return;
    confman_table table = list;
    table.data = text.data();
    table.size = (int32_t)text.size();
    table.position = table.rows_read = 0;
    posteffects_table_maps(table, files, list.folder, names);
}

void posteffects_ahead_names(std::vector<std::string> &names)
{
    char file1[260], file2[260];
    // The tables' columns are the loaders' own: they point back where they
    // did once the names are read.
    auto read = [&](confman_table &list, std::span<char *const> files) {
        void *kept[2] = {list.columns[0].dest, files.size() > 1 ? list.columns[1].dest : nullptr};
        for (size_t i = 0; i < files.size(); i++)
            list.columns[i].dest = files[i];
        posteffects_list_maps(list, files, names);
        for (size_t i = 0; i < files.size(); i++)
            list.columns[i].dest = kept[i];
    };
    char *const pair[] = {file1, file2};
    read(confman_posteffects_offset, pair);
    char *const one[] = {file1};
    if (config_has("posteffects_masks_on"))
        read(confman_posteffects_mask, one);
}

// Loads a map scaled to the frame as grey; false (and nothing kept) when
// it cannot be read at that size.
static bool posteffects_load_map(const std::string &path, picture *p)
{
    *p = picture{};
    if (gfx_picture_load(path.c_str(), p, x_res, y_res) != 0) {
        gfx_picture_release(p);
        return false;
    }
    gfx_picture_to_grey(p);
    if (p->kind != gfx_kind_8bit || p->width != x_res || p->height != y_res) {
        gfx_picture_release(p);
        return false;
    }
    return true;
}

// ---- offset maps ----

// The sample grid of the offset thumbnail: every 20 pixels with a second
// sample 10 further on, or on a frame too small for that, the frame split
// into the thumbnail's cells.
static void posteffects_offset_grid(int32_t size, int32_t cells, int32_t needed, int32_t &step, int32_t &half)
{
    if (size >= needed) {
        step = 20;
        half = 10;
    } else {
        step = size / cells;
        half = step / 2;
    }
}

static void posteffects_offset_thumb(posteffects_offset &o)
{
    gfx_picture_alloc8(&o.thumbnail, 32, 24);
    if (!o.thumbnail.pixels)
        return;
    int32_t sx, hx, sy, hy;
    posteffects_offset_grid(x_res, 32, 631, sx, hx);
    posteffects_offset_grid(y_res, 24, 471, sy, hy);
    const uint8_t *hm = o.h.pixels, *vm = o.v.pixels;
    for (int32_t r = 0; r < 24; r++)
        for (int32_t k = 0; k < 32; k++) {
            size_t p = (size_t)(sy * r) * (size_t)x_res + (size_t)(sx * k);
            size_t q = p + (size_t)hy * (size_t)x_res + (size_t)hx;
            int32_t v = ((vm[p] * 23 / 255) + (vm[q] * 23 / 255)) / 2;
            if (v > 11)
                v = 23 - v;
            int32_t h = (((hm[p] * 31 / 255) + (hm[q] * 31 / 255)) / 2) % 16;
            if (h > 7)
                h = 15 - h;
            o.thumbnail.pixels[r * 32 + k] = (uint8_t)(h * 128 / 7 + v * 127 / 11);
        }
}

// The source pixel of every pixel at full strength: the maps' values
// spread over the frame, smoothed over 17 samples away from the border.
static void posteffects_offset_table(posteffects_offset &o)
{
    posteffects_offset_build(o.full_table, o.h.pixels, o.v.pixels, 255, true);
}

static void posteffects_offset_release(posteffects_offset &o)
{
    gfx_picture_release(&o.h);
    gfx_picture_release(&o.v);
    gfx_picture_release(&o.thumbnail);
    mem_free(o.full_table, o.full_bytes);
    o.full_bytes = 0;
    o.full_table = nullptr;
}

void posteffects_load_offsets()
{
    for (posteffects_offset &o : posteffects_offsets)
        posteffects_offset_release(o);
    posteffects_offset_count = 0;
    char file1[260], file2[260];
    confman_table &table = confman_posteffects_offset;
    table.columns[0].dest = file1;
    table.columns[1].dest = file2;
    const char *folder = "morphotrack\\posteffects\\offset\\";
    if (confman_open(table)) {
        char *const files[] = {file1, file2};
        std::vector<std::string> ahead = posteffects_maps_ahead(table, files, folder);
        for (;;) {
            file1[0] = file2[0] = 0;
            if (!posteffects_next_row(table, posteffects_offset_count))
                break;
            posteffects_offset &o = posteffects_offsets[posteffects_offset_count];
            if (!posteffects_load_map(folder + std::string(file1), &o.h))
                continue;
            if (!posteffects_load_map(folder + std::string(file2), &o.v)) {
                posteffects_offset_release(o);
                continue;
            }
            // Without its table the map is of no use to OFFSET: it is dropped.
            o.full_bytes = frame_bytes();
            o.full_table = static_cast<int32_t *>(mem_alloc(o.full_bytes));
            if (!o.full_table) {
                posteffects_offset_release(o);
                continue;
            }
            posteffects_offset_thumb(o);
            posteffects_offset_table(o);
            posteffects_offset_count++;
            plat_sleep_ms(1);
        }
        gfx_load_ahead_drop(ahead);
        confman_close(table);
    }
    if (posteffects_offset_count == 0)
        engine_log("Warning! Zero offsets defined for posteffects!");
}

// ---- overlay list ----

void posteffects_build_overlay_list()
{
    posteffects_overlay_count = 0;
    for (int32_t i = 0; i < gfx_cache_count && posteffects_overlay_count < posteffects_overlay_max; i++)
        posteffects_overlay_list[posteffects_overlay_count++] = i;
}

// ---- masks ----

static void posteffects_mask_release(posteffects_mask &m)
{
    gfx_picture_release(&m.pic);
    gfx_picture_release(&m.thumbnail);
    m.name = posteffects_no_mask;
}

// Every row holds its own number: a vertical ramp repeating every 256 rows.
static void posteffects_dummy_mask(posteffects_mask &m)
{
    gfx_picture_alloc8(&m.pic, x_res, y_res);
    if (!m.pic.pixels)
        return;
    for (int32_t r = 0; r < y_res; r++)
        memset(m.pic.pixels + (size_t)r * (size_t)x_res, r & 255, (size_t)x_res);
    gfx_thumb_grey_32x24(&m.pic, &m.thumbnail);
}

void posteffects_load_masks()
{
    for (posteffects_mask &m : posteffects_masks)
        posteffects_mask_release(m);
    posteffects_mask_count = 0;
    posteffects_masks_loaded = false;
    if (!config_has("posteffects_masks_on"))
        return;
    char file1[260];
    confman_table &table = confman_posteffects_mask;
    table.columns[0].dest = file1;
    if (confman_open(table)) {
        const char *folder = "morphotrack\\posteffects\\mask\\";
        char *const files[] = {file1};
        std::vector<std::string> ahead = posteffects_maps_ahead(table, files, folder);
        for (;;) {
            file1[0] = 0;
            if (!posteffects_next_row(table, posteffects_mask_count))
                break;
            posteffects_mask &m = posteffects_masks[posteffects_mask_count];
            m.name = std::string(folder) + file1;
            if (!posteffects_load_map(m.name, &m.pic)) {
                m.name = posteffects_no_mask;
                continue;
            }
            gfx_thumb_grey_32x24(&m.pic, &m.thumbnail);
            posteffects_mask_count++;
            plat_sleep_ms(1);
        }
        gfx_load_ahead_drop(ahead);
        confman_close(table);
    }
    if (posteffects_mask_count == 0) {
        engine_log("Warning! Zero masks defined for posteffects! Generating dummie...");
        posteffects_dummy_mask(posteffects_masks[0]);
        posteffects_mask_count = 1;
    }
    posteffects_masks_loaded = true;
}

void posteffects_free_lists()
{
    for (posteffects_font &f : posteffects_fonts)
        f = posteffects_font{};
    for (posteffects_offset &o : posteffects_offsets)
        posteffects_offset_release(o);
    for (posteffects_mask &m : posteffects_masks)
        posteffects_mask_release(m);
    gfx_picture_release(&posteffects_emboss_light);
    posteffects_font_count = posteffects_offset_count = posteffects_mask_count = 0;
    posteffects_overlay_count = 0;
    posteffects_masks_loaded = false;
}
