// The browser tool's handler, keys, folder walk and picture: the list of
// the current folder, moved through by keys, buttons and clicks, and the
// picture of the last file opened, painted into the tool slot's frame.
//
// The data folder is the only root: every path the tool builds is checked,
// links resolved, to stay inside it before it is listed or opened, and a
// path that would not fit the block's 2,048 bytes is refused.
//
// State: the default block and the list, on the engine thread and the
// thread that owns the screen (one thread on the full-screen road).
#include "gui/pages/tool_browser.h"

#include "core/core_state.h"
#include "core/input_event.h"
#include "core/log.h"
#include "core/rows.h"
#include "core/source.h"
#include "gfxlib/gfx_blit.h"
#include "gfxlib/gfx_cache.h"
#include "gfxlib/gfx_file.h"
#include "gfxlib/gfx_truncated.h"
#include "gui/gui_item.h"
#include "gui/pages/tool_panels.h"
#include "gui/pages/tools.h"
#include "platform/plat_folder.h"
#include "sources/picture/source_panel.h"

#include <stb/stb_image.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

browser_params browser_block;
std::vector<browser_entry> browser_entries;
bool browser_list_ready;
int32_t browser_scroll;
uint8_t browser_repaint;
int32_t gui_cache_index[gui_cache_index_max];
int32_t gui_cache_index_count;

namespace {

// The data folder, as a data path; the tool's paths are relative to it.
const char browser_root[] = "dat\\";
// A picture file is read whole; past this many bytes it is no picture the
// engine could hold anyway.
constexpr int64_t browser_file_limit = 512LL << 20;

int32_t browser_cursor_at = -1;     // mirrors the one cursor bit
bool browser_enter_down;            // the Enter press already acted

void browser_drop_list()
{
    browser_entries.clear();
    browser_list_ready = false;
    browser_cursor_at = -1;
}

// A path the block can hold and that stays inside the data folder; the
// refusal is logged.
bool browser_path_allowed(const std::string &path)
{
    if (path.size() >= (size_t)browser_path_max) {
        engine_log("browser: a path over %d bytes is refused: %s", browser_path_max - 1, path.c_str());
        return false;
    }
    if (!plat_path_within(browser_root, browser_root + path)) {
        engine_log("browser: %s leaves the data folder", path.c_str());
        return false;
    }
    return true;
}

void browser_set_text(char (&field)[browser_path_max], const std::string &text)
{
    const size_t n = std::min(text.size(), sizeof field - 1);
    memcpy(field, text.data(), n);
    field[n] = 0;
}

// The parent of a folder path: cut after the '\' before the final one;
// the data folder is its own parent.
std::string browser_parent_of(const std::string &folder)
{
    if (folder.size() < 2)
        return "";
    const size_t cut = folder.find_last_of('\\', folder.size() - 2);
    return cut == std::string::npos ? "" : folder.substr(0, cut + 1);
}

// stb_image's decode into blue, green, red, alpha; the header is asked
// first, so the engine's picture size limit holds before anything is
// allocated. False with the picture untouched on any failure.
bool browser_decode(const std::vector<uint8_t> &bytes, picture &out)
{
    if (bytes.empty() || bytes.size() > INT_MAX)
        return false;
    int w, h, channels;
    const int len = (int)bytes.size();
    if (!stbi_info_from_memory(bytes.data(), len, &w, &h, &channels) || w <= 0 || h <= 0 ||
        !gfx_picture_size_ok(w, h) || gfx_truncated_refuse(bytes.data(), bytes.size()))
        return false;
    // Pictures saved with premultiplied colour come back straight.
    stbi_set_unpremultiply_on_load(1);
    int dw, dh, dc;
    uint8_t *data = stbi_load_from_memory(bytes.data(), len, &dw, &dh, &dc, 4);
    if (!data)
        return false;
    if (dw != w || dh != h) {
        stbi_image_free(data);
        return false;
    }
    const int64_t n = (int64_t)dw * dh;
    for (int64_t i = 0; i < n; i++)
        std::swap(data[i * 4], data[i * 4 + 2]);
    out = {};
    out.kind = gfx_kind_32bit;
    out.width = dw;
    out.height = dh;
    out.pixels = data;
    out.alpha = dc == 4 ? 2 : 0;
    alloc_mem_total += gfx_picture_bytes(out);
    return true;
}

void browser_open_file(const std::string &path)
{
    std::vector<uint8_t> bytes;
    picture pic{};
    if (!gfx_file_read(browser_root + path, 0, bytes, browser_file_limit) || !browser_decode(bytes, pic)) {
        engine_log("browser: no pic file %s", path.c_str());
        return;
    }
    browser_set_text(browser_block.picture_path, path);
    if (browser_block.loaded)
        gfx_picture_release(&browser_block.pic);
    browser_block.pic = pic;
    browser_block.loaded = 1;
}

// The cache index list follows the cache: entry i is row i.
void browser_index_cache()
{
    gui_cache_index_count = std::min(gfx_cache_count, gui_cache_index_max);
    for (int32_t i = 0; i < gui_cache_index_count; i++)
        gui_cache_index[i] = i;
}

// "add": the picture goes to the cache under its path and is offered to
// every loaded row; from then on the cache holds the pixels.
void browser_add_picture()
{
    if (!browser_block.loaded)
        return;
    if (gfx_cache_count >= gfx_cache_max) {
        engine_log("browser: the picture cache is full, %s stays in the browser", browser_block.picture_path);
        return;
    }
    picture *kept = new (std::nothrow) picture(browser_block.pic);
    if (!kept) {
        alloc_mem_error = 1;
        engine_log("ALLOC_MEM ERROR [size:%d]", (int)sizeof(picture));
        return;
    }
    const int32_t rows_before = gfx_cache_count;
    gfx_cache_add(kept, browser_block.picture_path, "browser");
    if (gfx_cache_count == rows_before) {
        delete kept;
        return;
    }
    uint8_t taken = 0;
    for (int32_t row = 0; source_registry && source_registry[row].handler; row++) {
        if (source_registry[row].state != 1)
            continue;
        source_ctx ctx;
        ctx.name = source_registry[row].name;
        ctx.picture = kept;
        ctx.picture_taken = taken;
        source_send(row, msg_add_picture, ctx);
        taken = ctx.picture_taken;
    }
    browser_index_cache();
    if (gui_active)
        gui_fit_item_ranges();
    browser_block.loaded = 0;
}

}  // namespace

// The cursor to entry `index`, clamped to the list, scrolled into view.
void browser_cursor_to(int64_t index)
{
    const int64_t count = (int64_t)browser_entries.size();
    if (count == 0)
        return;
    if (browser_cursor_at >= 0 && browser_cursor_at < count)
        browser_entries[(size_t)browser_cursor_at].flags &= (uint8_t)~browser_cursor;
    const int32_t i = (int32_t)std::clamp<int64_t>(index, 0, count - 1);
    browser_entries[(size_t)i].flags |= browser_cursor;
    browser_cursor_at = i;
    browser_scroll = std::min(browser_scroll, i);
    if (i >= browser_scroll + browser_visible)
        browser_scroll = i - (browser_visible - 1);
    browser_repaint = 1;
}

void browser_move(int32_t delta)
{
    if (browser_cursor_at >= 0)
        browser_cursor_to((int64_t)browser_cursor_at + delta);
}

void browser_flip_mark()
{
    if (browser_cursor_at < 0)
        return;
    browser_entry &e = browser_entries[(size_t)browser_cursor_at];
    if (!(e.flags & browser_folder))
        e.flags ^= browser_marked;
}

int32_t browser_cursor_index()
{
    return browser_cursor_at;
}

void browser_read_folder()
{
    browser_drop_list();
    // The folder may have been swapped for a link since it was entered.
    if (browser_block.folder[0] && !plat_path_within(browser_root, browser_root + std::string(browser_block.folder))) {
        engine_log("browser: %s leaves the data folder", browser_block.folder);
        browser_block.folder[0] = 0;
    }
    const std::string folder = browser_block.folder;
    std::vector<plat_folder_entry> found;
    if (!plat_folder_read(browser_root + folder, found))
        engine_log("browser: folder %s%s cannot be read", browser_root, folder.c_str());
    browser_entries.reserve(found.size() + 2);
    browser_entries.push_back({"[dat]", browser_drive});
    browser_entries.push_back({"..", browser_parent});
    for (plat_folder_entry &e : found)
        // A name holding a backslash cannot be said in the engine's paths.
        if (e.name.find('\\') == std::string::npos)
            browser_entries.push_back({std::move(e.name), (uint8_t)(e.folder ? browser_folder : 0)});
    browser_list_ready = true;
    browser_scroll = 0;
    browser_cursor_to(1);
}

void browser_load_picture()
{
    if (!browser_list_ready || browser_cursor_at < 0)
        return;
    const browser_entry &e = browser_entries[(size_t)browser_cursor_at];
    const std::string folder = browser_block.folder;
    if (e.flags & browser_drive) {
        browser_block.folder[0] = 0;
        browser_drop_list();
    } else if (e.flags & browser_parent) {
        browser_set_text(browser_block.folder, browser_parent_of(folder));
        browser_drop_list();
    } else if (e.flags & browser_folder) {
        const std::string next = folder + e.name + "\\";
        if (browser_path_allowed(next)) {
            browser_set_text(browser_block.folder, next);
            browser_drop_list();
        }
    } else {
        const std::string path = folder + e.name;
        if (browser_path_allowed(path))
            browser_open_file(path);
    }
    browser_repaint = 1;
}

void browser_input(const input_event *ev)
{
    if (!ev)
        return;
    if (ev->type == input_key_down && !ev->ctrl) {
        switch (ev->key) {
        case vk_space:
            browser_flip_mark();
            browser_move(1);
            break;
        case 'A': browser_move(1); break;
        case 'Q': browser_move(-1); break;
        case 'P': browser_move(browser_column_rows); break;
        case 'O': browser_move(-browser_column_rows); break;
        case 'R': browser_drop_list(); break;
        default: break;
        }
    }
    // Once per press: the events that come while Enter stays down would
    // act again on whatever list the first one left.
    if (ev->enter) {
        if (!browser_enter_down)
            browser_load_picture();
        browser_enter_down = true;
    } else {
        browser_enter_down = false;
    }
    if (ev->type == input_mouse_event && ev->button1) {
        browser_block.pan_x = ev->x;
        browser_block.pan_y = ev->y;
    }
}

void browser_paint(uint32_t *frame)
{
    if (!frame || x_res <= 0 || y_res <= 0)
        return;
    const int64_t frame_pixels = (int64_t)x_res * y_res;
    std::fill(frame, frame + frame_pixels, 0u);
    const browser_params &b = browser_block;
    const picture &pic = b.pic;
    if (!b.loaded || !pic.pixels)
        return;
    // The pointer's place over the frame is the same place over the picture.
    auto offset = [](int32_t pan, int32_t side, int32_t res) -> int32_t {
        if (side <= res || res <= 1)
            return 0;
        return (int32_t)((int64_t)std::clamp(pan, 0, res - 1) * (side - res) / (res - 1));
    };
    const int32_t ox = offset(b.pan_x, pic.width, x_res);
    const int32_t oy = offset(b.pan_y, pic.height, y_res);
    if (pic.alpha) {
        std::fill(frame, frame + frame_pixels, 0x00FFC000u);
        gfx_blit(frame, 0, 0, -1, -1, &pic, ox, oy, 1, 0, 255);
        return;
    }
    const int32_t w = std::min(pic.width - ox, x_res);
    const int32_t h = std::min(pic.height - oy, y_res);
    const auto *src = reinterpret_cast<const uint32_t *>(pic.pixels);
    rows_for(0, h, [&](int64_t y) {
        memcpy(frame + y * x_res, src + (y + oy) * pic.width + ox, (size_t)w * 4);
    });
}

void browser_panel_buttons(int32_t index)
{
    switch (index) {
    case 0: browser_move(-1); break;
    case 1: browser_move(1); break;
    case 2: browser_move(-browser_column_rows); break;
    case 3: browser_move(browser_column_rows); break;
    case 4: browser_drop_list(); break;
    case 5: browser_add_picture(); return;
    default: return;
    }
    browser_repaint = 1;
}

void browser_handler(uint8_t code, source_ctx *ctx)
{
    switch (code) {
    case msg_load:
        if (browser_block.loaded)
            gfx_picture_release(&browser_block.pic);
        browser_block = {};
        browser_drop_list();
        browser_enter_down = false;
        break;
    case msg_input:
        browser_input(ctx->input);
        break;
    case msg_render:
        browser_paint(ctx->frame ? static_cast<uint32_t *>(*ctx->frame) : nullptr);
        break;
    case msg_build_panels:
        browser_panels_answer(ctx);
        break;
    case msg_free:
        browser_panels_release();
        if (browser_block.loaded)
            gfx_picture_release(&browser_block.pic);
        browser_block.loaded = 0;
        browser_drop_list();
        break;
    default:
        break;
    }
    source_answer(ctx, &browser_block, sizeof browser_block);
}
