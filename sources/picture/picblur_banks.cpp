// Picblur's picture banks: the entry table read from list files under
// "pictures\", GIF animations and pictures loaded only while a channel
// shows them, the thumbnails under "dat\", the four work pictures, and the
// choice of a channel's picture.
//
// Threads: see picblur.h. Loading, browsing and msg_add_picture run on
// the engine thread outside renders. A use of an on-demand entry belongs
// to a parameter block (its `held`), and the entry's lock covers the
// count, the loading and the release, so renders of several channels can
// acquire at once.
#include "sources/picture/picblur.h"

#include "core/config.h"
#include "core/core_state.h"
#include "core/engine_settings.h"
#include "core/log.h"
#include "core/pack.h"
#include "core/source.h"
#include "core/text.h"
#include "gfxlib/gfx_cache.h"
#include "gfxlib/gfx_load.h"
#include "gfxlib/gfx_load_ahead.h"
#include "gfxlib/gfx_tga.h"
#include "gfxlib/gfx_thumb.h"
#include "platform/plat_dir.h"
#include "platform/plat_system.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

picblur_entry picblur_entries[picblur_max_entries];
int32_t picblur_entry_count;
picture picblur_work[picblur_channels];
int64_t picblur_work_capacity;
int32_t scale_wid[picblur_channels];
int32_t scale_hei[picblur_channels];

// One lock per entry: the use count, the loading and the release of its
// pixels or frames.
static std::mutex picblur_entry_locks[picblur_max_entries];
// The list files being read, outermost first: a bank that names a list
// already open would read it again without end.
static std::vector<std::string> picblur_open_lists;
// "max files reached" for load lines is said once a run.
static bool picblur_full_logged;

bool picblur_size_ok(int64_t width, int64_t height)
{
    return width >= 2 && height >= 2 && width <= gfx_picture_max_side && height <= gfx_picture_max_side &&
           width * height <= picblur_max_pixels;
}

static bool picblur_fits(const std::string &text)
{
    return text.size() < picblur_text;
}

static void picblur_copy_text(char *to, const std::string &text, size_t size)
{
    size_t n = std::min(text.size(), size - 1);
    memcpy(to, text.data(), n);
    to[n] = 0;
}

// The pixels go, the record keeps its kind and size: an on-demand entry
// still tells the work size rule and the paint what it will show.
static void picblur_drop_pixels(picture &p)
{
    picture keep = p;
    gfx_picture_release(&p);
    p.kind = keep.kind;
    p.width = keep.width;
    p.height = keep.height;
    p.alpha = keep.alpha;
}

static void picblur_drop_frames(picblur_entry &e)
{
    if (e.frames)
        gfx_gif_frames_free(e.frames, e.frame_count);
    e.frames = nullptr;
    e.frame_count = 0;
}

static void picblur_entry_reset(picblur_entry &e)
{
    picblur_drop_frames(e);
    if (e.gif)
        gfx_gif_file_free(e.gif);
    if (!e.borrowed)
        gfx_picture_release(&e.pic);
    gfx_picture_release(&e.thumb);
    memset(&e, 0, sizeof e);
}

void picblur_clear()
{
    for (int32_t i = 0; i < picblur_entry_count; i++)
        picblur_entry_reset(picblur_entries[i]);
    picblur_entry_count = 0;
    for (picture &w : picblur_work) {
        if (w.pixels)
            mem_free(w.pixels, (size_t)picblur_work_capacity * 4);
        w = picture{};
    }
    picblur_work_capacity = 0;
    picblur_open_lists.clear();
    picblur_full_logged = false;
}

// ---- thumbnails ----

std::string picblur_thumb_name(const picblur_entry &e)
{
    std::string base = e.path;
    size_t dot = base.find_last_of('.');
    if (dot != std::string::npos && dot > 0)
        base.erase(dot);
    return "dat\\" + base + ".tga.thumb";
}

// The grey thumbnail of an 8-bit picture: four samples per pixel on
// 16.16 steps.
static void picblur_thumb_grey(const picture &p, uint32_t *dst, int32_t rows)
{
    const uint32_t sx = (uint32_t)(p.width - 1) * 256;
    const uint32_t sy = (uint32_t)(((int64_t)(p.height - 1) * 65536) / (2 * (int64_t)rows));
    for (uint32_t y = 0; y < (uint32_t)rows; y++) {
        const uint8_t *r0 = p.pixels + (size_t)((2 * y * sy) >> 16) * p.width;
        const uint8_t *r1 = p.pixels + (size_t)(((2 * y + 1) * sy) >> 16) * p.width;
        for (uint32_t x = 0; x < 128; x++) {
            uint32_t c0 = (2 * x * sx) >> 16, c1 = ((2 * x + 1) * sx) >> 16;
            uint32_t g = ((uint32_t)r0[c0] + r0[c1] + r1[c0] + r1[c1]) >> 2;
            dst[y * 128 + x] = g * 0x010101u;
        }
    }
}

void picblur_thumb_save(int32_t index)
{
    if (index < 0 || index >= picblur_max_entries)
        return;
    picblur_entry &e = picblur_entries[index];
    const picture &p = e.pic;
    if (!p.pixels || (p.kind != gfx_kind_32bit && p.kind != gfx_kind_8bit) || p.width < 2 || p.height < 2)
        return;
    // A panorama still gets one row.
    int32_t rows = (int32_t)std::max<int64_t>(1, (int64_t)p.height * 128 / p.width);
    gfx_picture_alloc32(&e.thumb, 128, rows);
    if (!e.thumb.pixels)
        return;
    uint32_t *dst = reinterpret_cast<uint32_t *>(e.thumb.pixels);
    if (p.kind == gfx_kind_32bit)
        gfx_thumb_128(dst, 128, rows, reinterpret_cast<const uint32_t *>(p.pixels), p.width, p.height, p.width);
    else
        picblur_thumb_grey(p, dst, rows);

    std::vector<uint8_t> file((size_t)gfx_tga_header_size + (size_t)rows * 384, 0);
    file[2] = 2;
    file[12] = 128;
    file[14] = (uint8_t)(rows & 255);
    file[15] = (uint8_t)(rows >> 8);
    file[16] = 24;
    uint8_t *out = file.data() + gfx_tga_header_size;
    for (int32_t y = rows - 1; y >= 0; y--)
        for (int32_t x = 0; x < 128; x++) {
            uint32_t c = dst[y * 128 + x];
            *out++ = (uint8_t)c;
            *out++ = (uint8_t)(c >> 8);
            *out++ = (uint8_t)(c >> 16);
        }
    std::string name = picblur_thumb_name(e);
    if (!plat_write_file_atomic(name, file.data(), file.size()))
        engine_log("error saving %s", name.c_str());
}

int picblur_thumb_load(int32_t index)
{
    if (index < 0 || index >= picblur_max_entries)
        return 0;
    picblur_entry &e = picblur_entries[index];
    gfx_picture_release(&e.thumb);
    std::string name = picblur_thumb_name(e);
    if (!plat_path_exists(name) || gfx_tga_read(name.c_str(), 0, &e.thumb, 1) != 0)
        return 0;
    if (e.thumb.kind == gfx_kind_32bit && e.thumb.width == 128 && e.thumb.height >= 1)
        return 1;
    gfx_picture_release(&e.thumb);
    return 0;
}

// ---- loading ----

static std::string picblur_dir()
{
    return config_has("picblur_dir") ? text_lower(config_value("picblur_dir")) : std::string();
}

// "pictures\<dir>\" (or "pictures\" without a dir).
static std::string picblur_base()
{
    std::string dir = picblur_dir();
    return dir.empty() ? std::string("pictures\\") : "pictures\\" + dir + "\\";
}

static bool picblur_is_gif(const std::string &path)
{
    return path.find(".gif") != std::string::npos;
}

static bool picblur_read_gif(picblur_entry &e)
{
    e.gif = gfx_gif_read(("dat\\" + std::string(e.path)).c_str());
    if (!e.gif)
        return false;
    e.pic = picture{};
    e.pic.kind = gfx_kind_32bit;
    e.pic.width = e.gif->screen->width;
    e.pic.height = e.gif->screen->height;
    e.animated = 1;
    e.on_demand = 1;
    if (e.pic.width <= 0 || e.pic.height <= 0) {
        gfx_gif_file_free(e.gif);
        e.gif = nullptr;
        return false;
    }
    return true;
}

static bool picblur_refuse_size(picblur_entry &e)
{
    if (picblur_size_ok(e.pic.width, e.pic.height))
        return false;
    engine_log("Picblur: %s is %dx%d, a picture needs 2x2 to %lld pixels", e.path, e.pic.width, e.pic.height,
               (long long)picblur_max_pixels);
    gfx_picture_release(&e.pic);
    return true;
}

// Loads the picture of the next entry (its path set); false when the line
// adds nothing.
static bool picblur_load_picture(int32_t index, uint8_t noload, bool register_in_cache)
{
    picblur_entry &e = picblur_entries[index];
    if (picblur_is_gif(e.path))
        return picblur_read_gif(e);
    if (noload) {
        if (gfx_picture_read_header(e.path, &e.pic) != 0)
            return false;
        e.on_demand = 1;
        e.pic.pixels = nullptr;
    } else if (gfx_picture_load_unscaled(e.path, &e.pic) != 0) {
        return false;
    }
    if (picblur_refuse_size(e))
        return false;
    if (!noload && register_in_cache) {
        gfx_cache_add(&e.pic, e.path, "picblur");
        e.cache_owned = 1;
    }
    if (engine_settings.gui_fullscreen_selector && !picblur_thumb_load(index) && e.pic.pixels)
        picblur_thumb_save(index);
    return true;
}

// The next free entry, cleared; null when the table is full.
static picblur_entry *picblur_next_entry()
{
    if (picblur_entry_count >= picblur_max_entries)
        return nullptr;
    picblur_entry &e = picblur_entries[picblur_entry_count];
    picblur_entry_reset(e);
    return &e;
}

static void picblur_commit(picblur_entry &e, uint8_t bank)
{
    e.bank = bank;
    picblur_entry_count++;
}

static void picblur_add_file(char key, const std::string &name, const std::string &path, uint8_t bank,
                             uint8_t noload)
{
    if (!picblur_fits(name) || !picblur_fits(path)) {
        engine_log("Picblur: name too long (%s)", path.c_str());
        return;
    }
    picblur_entry *e = picblur_next_entry();
    if (!e)
        return;
    e->key = key;
    picblur_copy_text(e->name, name, sizeof e->name);
    picblur_copy_text(e->path, path, sizeof e->path);
    if (picblur_load_picture(picblur_entry_count, noload, true))
        picblur_commit(*e, bank);
    else
        picblur_entry_reset(*e);
}

static void picblur_add_browse(char key, const std::string &folder_name, uint8_t bank)
{
    std::string folder = picblur_base() + folder_name;
    if (folder_name.empty() || !pack_name_is_safe(folder_name.c_str()) || !picblur_fits(folder)) {
        engine_log("Picblur: browse folder refused (%s)", folder_name.c_str());
        return;
    }
    picblur_entry *e = picblur_next_entry();
    if (!e)
        return;
    e->key = key;
    e->browse = 1;
    picblur_copy_text(e->folder, folder, sizeof e->folder);
    std::vector<std::string> files = plat_dir_list("dat\\" + folder + "\\*.jpg");
    if (!files.empty()) {
        std::string path = folder + "\\" + text_lower(files[0]);
        if (picblur_fits(path)) {
            picblur_copy_text(e->path, path, sizeof e->path);
            picblur_copy_text(e->name, text_lower(files[0]), sizeof e->name);
            // The browse step replaces this picture, so the picture cache,
            // whose other readers keep its record, never gets it.
            if (!picblur_load_picture(picblur_entry_count, 0, false))
                e->pic = picture{};
        }
    }
    picblur_commit(*e, bank);
}

static void picblur_add_wildcard(const std::string &prefix, const std::string &word, uint8_t bank, uint8_t noload)
{
    std::string pattern = picblur_base() + prefix + word;
    std::vector<std::string> files = plat_dir_list("dat\\" + pattern);
    if (files.empty()) {
        engine_log("Picblur: No files found with wildcard (%s)", pattern.c_str());
        return;
    }
    for (const std::string &file : files) {
        if (picblur_entry_count >= picblur_max_entries || engine_state == engine_quitting)
            break;
        std::string name = text_lower(file);
        picblur_add_file('_', name, picblur_base() + prefix + name, bank, noload);
    }
}

static void picblur_entry_line(const std::string &line, const std::string &prefix, uint8_t bank, uint8_t noload)
{
    char key = (char)(line[0] >= 'a' && line[0] <= 'z' ? line[0] - 32 : line[0]);
    std::string word(text_field(line, 1, ' '));
    if (word.empty())
        return;
    if (word == "<browse>") {
        picblur_add_browse(key, std::string(text_field(line, 2, ' ')), bank);
        return;
    }
    if (!pack_name_is_safe(word.c_str()))
        return;
    if (word.find('*') != std::string::npos)
        picblur_add_wildcard(prefix, word, bank, noload);
    else
        picblur_add_file(key, word, picblur_base() + prefix + word, bank, noload);
}

static std::string picblur_list_name(const std::string &prefix, uint8_t bank)
{
    std::string list = "list.txt";
    if (bank == 255 && config_has("picblur_list"))
        list = text_lower(config_value("picblur_list"));
    return picblur_base() + prefix + list;
}

// One line of a list: a bank, or entries.
static void picblur_list_line(const std::string &line, const std::string &prefix, uint8_t bank, uint8_t noload)
{
    std::string field0 = text_lower(text_trim_blanks(text_field(line, 0, ',')));
    if (field0 != "bank") {
        picblur_entry_line(line, prefix, bank, noload);
        return;
    }
    uint8_t number = (uint8_t)text_atoi(text_trim_blanks(text_field(line, 1, ',')));
    std::string name = text_lower(text_trim_blanks(text_field(line, 2, ',')));
    std::string flag = text_lower(text_trim_blanks(text_field(line, 3, ',')));
    if (name.empty() || !pack_name_is_safe(name.c_str())) {
        engine_log("Picblur: bank name refused (%s)", name.c_str());
        return;
    }
    picblur_load_bank(name + "\\", number, flag == "noload" ? 1 : 0);
}

// The pictures a list's plain file lines will load or read the header of
// (banks, folders, wildcards and GIFs aside), for the ahead decoding: a
// name missed here is only decoded at its load, one too many is dropped.
// A header read of a pack member decodes the whole picture, so a
// header-only list gains as much from it as any.
static std::vector<std::string> picblur_list_pictures(const char *data, int32_t size, const std::string &prefix)
{
    std::vector<std::string> names;
    std::string line;
    auto take = [&] {
        std::string t = text_lower(text_trim_blanks(line));
        line.clear();
        if (t.empty() || t[0] == '#' || t[0] == ';' || text_lower(text_trim_blanks(text_field(t, 0, ','))) == "bank")
            return;
        // No safety check here: these names only ever look up pack
        // members, and the load's own check logs a refusal once.
        std::string word(text_field(t, 1, ' '));
        if (word.empty() || word == "<browse>" || word.find('*') != std::string::npos)
            return;
        std::string path = picblur_base() + prefix + word;
        if (!picblur_is_gif(path))
            names.push_back(std::move(path));
    };
    for (int32_t i = 0; i < size && data[i] != 15; i++) {
        if (data[i] == '\n')
            take();
        else if (data[i] != '\r')
            line += data[i];
    }
    take();
    return names;
}

// The pictures of a bank list and of the banks it names, in the order
// their loads come, for naming them before the loading starts. Read
// silently: the load reports what is missing.
static void picblur_bank_pictures(const std::string &prefix, uint8_t bank, std::vector<std::string> &names,
                                  std::vector<std::string> &open)
{
    const std::string list = picblur_list_name(prefix, bank);
    std::string text;
    if (std::find(open.begin(), open.end(), list) != open.end() || !gfx_load_ahead_read_list(list, text))
        return;
    std::erase(text, '\r');
    open.push_back(list);
    const std::vector<std::string> own = picblur_list_pictures(text.data(), (int32_t)text.size(), prefix);
    names.insert(names.end(), own.begin(), own.end());
    size_t at = 0;
    while (at < text.size() && text[at] != 15) {
        const size_t end = std::min(text.find_first_of("\n\x0f", at), text.size());
        const std::string line = text_lower(text_trim_blanks(text.substr(at, end - at)));
        at = end < text.size() && text[end] == '\n' ? end + 1 : end;
        if (text_lower(text_trim_blanks(text_field(line, 0, ','))) != "bank")
            continue;
        const std::string name = text_lower(text_trim_blanks(text_field(line, 2, ',')));
        if (!name.empty())
            picblur_bank_pictures(name + "\\", (uint8_t)text_atoi(text_trim_blanks(text_field(line, 1, ','))), names,
                                  open);
    }
    open.pop_back();
}

void picblur_ahead_names(std::vector<std::string> &names)
{
    std::vector<std::string> open;
    if (picblur_dir() == "<none>")
        return;
    picblur_bank_pictures("", 255, names, open);
}

void picblur_load_bank(const std::string &prefix, uint8_t bank, uint8_t noload)
{
    if (engine_settings.log_verbose)
        engine_log("PICBLUR: %s (bank %d %s) - p#: %d", prefix.c_str(), bank, noload ? "- no ld" : "",
                   picblur_entry_count);
    std::string list = picblur_list_name(prefix, bank);
    if (std::find(picblur_open_lists.begin(), picblur_open_lists.end(), list) != picblur_open_lists.end()) {
        engine_log("Picblur: bank list %s is already being read", list.c_str());
        return;
    }
    char *data = nullptr;
    int32_t size = pack_read_file(list.c_str(), &data);
    if (size < 0) {
        engine_log("picblur access error: %s", list.c_str());
        return;
    }
    picblur_open_lists.push_back(list);
    // Decoded side by side now; the lines below take them in their order.
    std::vector<std::string> ahead = picblur_list_pictures(data, size, prefix);
    gfx_load_ahead_start(ahead);
    std::string line;
    bool stop = false;
    // ender: '\n', 15 or 0 (the end of the data or a full line).
    auto take = [&](char ender, bool at_end) {
        std::string t = text_lower(text_trim_blanks(line));
        line.clear();
        if (t.empty() && (ender == 15 || at_end)) {
            stop = true;
            return;
        }
        if (t.empty() || t[0] == '#' || t[0] == ';')
            return;
        // A quit ends the bank here; the shutdown frees what it loaded.
        if (picblur_entry_count >= picblur_max_entries || engine_state == engine_quitting) {
            stop = true;
            return;
        }
        picblur_list_line(t, prefix, bank, noload);
    };
    for (int32_t i = 0; i < size && !stop; i++) {
        char c = data[i];
        if (c == '\r')
            continue;
        if (c == '\n' || c == 15) {
            take(c, false);
            continue;
        }
        line += c;
        if (line.size() == 254)
            take(0, false);
    }
    if (!stop)
        take(0, true);
    gfx_load_ahead_drop(ahead);
    pack_buffer_free(data);
    picblur_open_lists.pop_back();
    if (picblur_entry_count == picblur_max_entries)
        engine_log("Picblur: max files reached (%d)", picblur_max_entries);
}

void picblur_load()
{
    picblur_clear();
    std::string dir = picblur_dir();
    if (dir == "<none>")
        dir.clear();
    else if (!dir.empty() && !pack_name_is_safe(dir.c_str()))
        engine_log("Picblur: picture folder refused (%s)", dir.c_str());
    else
        picblur_load_bank("", 255, 0);
    picblur_work_size();
}

void picblur_load_entry(char key, const std::string &name, const std::string &display_name)
{
    if (picblur_entry_count >= picblur_max_entries) {
        if (!picblur_full_logged)
            engine_log("Picblur: max files reached (%d)", picblur_max_entries);
        picblur_full_logged = true;
        return;
    }
    if (name.empty() || !picblur_fits(name) || !pack_name_is_safe(name.c_str())) {
        engine_log("Picblur: load refused (%s)", name.c_str());
        return;
    }
    picblur_entry &e = *picblur_next_entry();
    e.key = key;
    picblur_copy_text(e.name, name, sizeof e.name);
    picblur_copy_text(e.path, name, sizeof e.path);
    picblur_copy_text(e.display_name, display_name, sizeof e.display_name);
    if (!picblur_load_picture(picblur_entry_count, 0, true)) {
        picblur_entry_reset(e);
        return;
    }
    picblur_commit(e, 0);
    picblur_work_size();
}

// ---- work pictures ----

// What showing the entry asks of a work picture, in pixels: a large
// picture downscaled never needs more than itself, a small one widened to
// the frame needs x_res by its widened height (at least y_res).
static int64_t picblur_work_need(const picblur_entry &e)
{
    const int64_t w = e.pic.width, h = e.pic.height;
    if (e.animated || w < 2 || h < 2)
        return 0;
    if (w >= x_res && h >= y_res)
        return w * h;
    return (int64_t)x_res * std::max<int64_t>(h * x_res / w, y_res);
}

void picblur_work_size()
{
    int64_t need = 32 * 32;
    for (int32_t i = 0; i < picblur_entry_count; i++)
        need = std::max(need, picblur_work_need(picblur_entries[i]));
    // Work pictures only grow, and keep what they hold: a channel that
    // built its picture before a new entry came keeps showing it.
    if (need <= picblur_work_capacity && picblur_work[0].pixels)
        return;
    need = std::max(need, picblur_work_capacity);
    for (picture &w : picblur_work) {
        uint8_t *pixels = static_cast<uint8_t *>(mem_alloc((size_t)need * 4));
        if (w.pixels) {
            if (pixels)
                memcpy(pixels, w.pixels, (size_t)picblur_work_capacity * 4);
            mem_free(w.pixels, (size_t)picblur_work_capacity * 4);
        }
        w.pixels = pixels;
        w.kind = gfx_kind_32bit;
    }
    picblur_work_capacity = need;
    for (picture &w : picblur_work)
        if (!w.pixels) {
            // A failed allocation leaves every channel without: the paint
            // then clears the frame, and the sizes stay one rule.
            for (picture &o : picblur_work) {
                if (o.pixels)
                    mem_free(o.pixels, (size_t)need * 4);
                o.pixels = nullptr;
            }
            picblur_work_capacity = 0;
            break;
        }
}

// ---- uses ----

static void picblur_unload(picblur_entry &e)
{
    if (e.animated)
        picblur_drop_frames(e);
    else
        picblur_drop_pixels(e.pic);
    e.resident = 0;
}

void picblur_release_block(picblur_params &p)
{
    int32_t i = p.held;
    p.held = -1;
    if (i < 0 || i >= picblur_entry_count)
        return;
    picblur_entry &e = picblur_entries[i];
    std::lock_guard<std::mutex> lock(picblur_entry_locks[i]);
    if (!e.on_demand || p.held_generation != e.generation || e.use_count <= 0)
        return;
    if (--e.use_count == 0)
        picblur_unload(e);
}

bool picblur_acquire(picblur_params &p)
{
    if (p.pic < 0 || p.pic >= picblur_entry_count)
        return false;
    picblur_entry &e = picblur_entries[p.pic];
    if (!e.on_demand)
        return false;
    if (p.load_failed)
        return true;
    if (p.held == p.pic && p.held_generation == e.generation)
        return false;
    if (p.held >= 0)
        picblur_release_block(p);
    std::lock_guard<std::mutex> lock(picblur_entry_locks[p.pic]);
    if (!e.resident) {
        if (e.animated) {
            int32_t n = 0;
            e.frames = e.gif ? gfx_gif_to_frames(&n, e.gif) : nullptr;
            e.frame_count = n;
            if (n <= 0) {
                picblur_drop_frames(e);
                p.load_failed = 1;
                return true;
            }
        } else {
            picture loaded{};
            if (e.path[0] == 0 || gfx_picture_load_unscaled(e.path, &loaded) != 0) {
                engine_log("picblur: load error %s", e.path);
                p.load_failed = 1;
                return true;
            }
            // The file must still be the picture the work size rule saw.
            if (loaded.width != e.pic.width || loaded.height != e.pic.height ||
                !picblur_size_ok(loaded.width, loaded.height)) {
                engine_log("picblur: load error %s", e.path);
                gfx_picture_release(&loaded);
                p.load_failed = 1;
                return true;
            }
            e.pic = loaded;
        }
        e.resident = 1;
        if (!e.thumb.pixels && engine_settings.gui_fullscreen_selector && !e.animated)
            picblur_thumb_save(p.pic);
    }
    e.use_count++;
    p.held = p.pic;
    p.held_generation = e.generation;
    return false;
}

void picblur_copy(picblur_params &p)
{
    p.changed = 1;
    int32_t i = p.held;
    if (i < 0 || i >= picblur_entry_count)
        return;
    picblur_entry &e = picblur_entries[i];
    std::lock_guard<std::mutex> lock(picblur_entry_locks[i]);
    if (e.on_demand && p.held_generation == e.generation && e.use_count > 0)
        e.use_count++;
    else
        p.held = -1;
}

void picblur_select(picblur_params &p, int32_t index)
{
    if (index < 0 || index >= picblur_entry_count)
        return;
    picblur_release_block(p);
    const picblur_entry &e = picblur_entries[index];
    p.pic = index;
    p.bank = e.bank;
    p.gif = e.animated;
    if (e.animated) {
        p.gif_pos = 0;
        p.gif_frame = 0;
    }
    p.changed = 1;
    p.load_failed = 0;
}

// ---- messages ----

void picblur_add_picture(const source_ctx *ctx)
{
    if (ctx->picture_taken || !ctx->picture || picblur_entry_count >= picblur_max_entries)
        return;
    const picture &p = *ctx->picture;
    if (!picblur_size_ok(p.width, p.height) || (p.kind != gfx_kind_32bit && p.kind != gfx_kind_8bit)) {
        engine_log("Picblur: added picture of %dx%d refused", p.width, p.height);
        return;
    }
    picblur_entry &e = *picblur_next_entry();
    e.pic = p;
    e.borrowed = 1;
    picblur_commit(e, 0);
    picblur_work_size();
}

int picblur_frame_provider(picture **out, int index, int *kind)
{
    if (kind)
        *kind = 1;
    if (!out)
        return picblur_entry_count;
    *out = nullptr;
    if (index >= 0 && index < picblur_entry_count) {
        picblur_entry &e = picblur_entries[index];
        if (!e.browse && e.thumb.pixels)
            *out = &e.thumb;
    }
    return 0;
}

void picblur_browse_step(int32_t index, int32_t step)
{
    if (index < 0 || index >= picblur_entry_count || !picblur_entries[index].browse)
        return;
    picblur_entry &e = picblur_entries[index];
    std::vector<std::string> files = plat_dir_list("dat\\" + std::string(e.folder) + "\\*.jpg");
    const int32_t n = (int32_t)files.size();
    if (n == 0)
        return;
    int32_t pos = e.browse_pos + step;
    if (pos >= n)
        pos = 0;
    if (pos < 0)
        pos = n - 1;
    std::string path = std::string(e.folder) + "\\" + text_lower(files[(size_t)pos]);
    if (!picblur_fits(path)) {
        engine_log("Picblur: name too long (%s)", path.c_str());
        return;
    }
    {
        std::lock_guard<std::mutex> lock(picblur_entry_locks[index]);
        picblur_drop_frames(e);
        if (e.gif)
            gfx_gif_file_free(e.gif);
        e.gif = nullptr;
        gfx_picture_release(&e.pic);
        gfx_picture_release(&e.thumb);
        // Every block's use ends here; the new generation makes each
        // channel showing the entry count its use again at its next paint.
        e.use_count = 0;
        e.resident = 0;
        e.generation++;
        e.animated = 0;
        e.on_demand = 1;
        e.browse_pos = pos;
        picblur_copy_text(e.path, path, sizeof e.path);
        picblur_copy_text(e.name, text_lower(files[(size_t)pos]), sizeof e.name);
        if (picblur_is_gif(path)) {
            if (!picblur_read_gif(e))
                e.pic = picture{};
        } else if (gfx_picture_read_header(e.path, &e.pic) != 0 || !picblur_size_ok(e.pic.width, e.pic.height)) {
            e.pic = picture{};
        } else {
            e.pic.pixels = nullptr;
            if (engine_settings.gui_fullscreen_selector)
                picblur_thumb_load(index);
        }
    }
    picblur_work_size();
}
