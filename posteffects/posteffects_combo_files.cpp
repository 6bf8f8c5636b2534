// The combo rows and their files: every ".cmb" of the data folder's combos
// folder is read at start-up through render slot 0's set, and the combo
// page's SAVE stores a slot's live set in the first free row and writes it
// as a combo file (four header lines, then the set's save lines, CR LF)
// beside a 64 x 24 TGA icon.
//
// Threads: engine thread.
#include "posteffects/posteffects_combos.h"

#include "core/core_state.h"
#include "core/log.h"
#include "core/pack.h"
#include "core/source.h"
#include "core/text.h"
#include "gfxlib/gfx_load.h"
#include "gui/gui_small_font.h"
#include "mixer/mixer.h"
#include "platform/plat_system.h"
#include "show/midi.h"
#include "show/records.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

combo_slot combo_slots[combo_slot_count + 1];
int32_t combo_count;

// The longest line of a combo file; the rest of a longer text goes on as
// the next line.
static constexpr size_t combo_line_max = 127;
// A combo file is a few kilobytes; anything far larger is not one.
static constexpr size_t combo_file_max = 16u << 20;

static void combo_row_release(combo_slot &row)
{
    gfx_picture_release(&row.name_picture);
    gfx_picture_release(&row.icon);
    if (row.set)
        mem_free(row.set, sizeof *row.set);
    row = combo_slot{};
}

void combo_free_all()
{
    for (combo_slot &row : combo_slots)
        combo_row_release(row);
    combo_count = 0;
}

bool combo_delete(int32_t row)
{
    if (row < 0 || row >= combo_slot_count || !combo_slots[row].used)
        return false;
    for (int32_t slot = 0; slot < 4; slot++) {
        combo_fade &f = combo_fades[slot];
        f.selected[row] = 0;
        f.marked[row] = 0;
        if (!f.active || f.combo != row)
            continue;
        f.active = 0;
        f.position = 0;
        if (posteffect_set *live = posteffects_set_of(slot))
            live->flag_xfade_level = 0;
    }
    combo_row_release(combo_slots[row]);
    combo_count = std::max(0, combo_count - 1);
    launchpad_combo_count = combo_count;
    return true;
}

static int32_t combo_first_free()
{
    for (int32_t row = 0; row < combo_slot_count; row++)
        if (!combo_slots[row].used)
            return row;
    return -1;
}

// A counted, cleared set holding a copy of `from`; null when the
// allocation failed (logged by the allocator).
static posteffect_set *combo_set_copy(const posteffect_set &from)
{
    auto *set = static_cast<posteffect_set *>(mem_alloc(sizeof(posteffect_set)));
    if (set)
        *set = from;
    return set;
}

static void combo_copy_text(char *field, size_t size, const std::string &text, bool upper)
{
    snprintf(field, size, "%s", text.c_str());
    if (upper)
        for (char *c = field; *c; c++)
            *c = (char)toupper((unsigned char)*c);
}

// ---- loading ----

namespace {

struct combo_header {
    std::string name, description, icon;
    int32_t pos = -1;
};

// An icon name from a file becomes a path under the data folder: it must
// stay a plain name inside the combos folder.
bool combo_icon_name_ok(const std::string &name)
{
    return name.find_first_of("/\\:") == std::string::npos && name.find("..") == std::string::npos;
}

// The combo page draws every icon as 64 x 24 pixels of 32 bits. A picture
// of another size is scaled to it (kept whole, a 4096 x 4096 icon would
// cost 64 MB a row); one of 8 bits would be read past its end: refused.
bool combo_load_icon_file(picture &icon, const std::string &name)
{
    if (gfx_picture_load_unscaled(name.c_str(), &icon) != 0)
        return false;
    if (icon.kind != gfx_kind_32bit) {
        engine_log("> combo < icon %s is not a 32-bit picture, refused", name.c_str());
        gfx_picture_release(&icon);
        return false;
    }
    if (icon.width == combo_icon_width && icon.height == combo_icon_height)
        return true;
    engine_log("> combo < icon %s is %dx%d, scaled to %dx%d", name.c_str(), icon.width, icon.height,
               combo_icon_width, combo_icon_height);
    if (gfx_picture_scale(&icon, combo_icon_width, combo_icon_height))
        return true;
    gfx_picture_release(&icon);
    return false;
}

void combo_load_icon(combo_slot &row, const std::string &icon)
{
    bool loaded = false;
    if (!icon.empty()) {
        if (combo_icon_name_ok(icon))
            loaded = combo_load_icon_file(row.icon, combo_folder + icon);
        else
            engine_log("> combo < refused icon name: %s", icon.c_str());
    }
    if (!loaded)
        combo_load_icon_file(row.icon, combo_default_icon);
}

void combo_load_line(const std::string &line, combo_header &header)
{
    if (line.empty() || line[0] == '#' || line[0] == ';')
        return;
    if (line[0] == '$') {
        std::string key = records_param_name(line.c_str());
        std::string value = records_param_value(line.c_str());
        if (key == "$combo_name") {
            header.name = value;
        } else if (key == "$combo_desc") {
            header.description = value;
        } else if (key == "$combo_pos") {
            header.pos = value == "<free>" ? -1 : records_number(value.c_str());
        } else if (key == "$combo_icon") {
            header.icon = value;
        }
        return;
    }
    source_ctx ctx;
    ctx.slot = 0;
    ctx.params = posteffect_sets[0];
    ctx.line = line.c_str();
    posteffects_handler(msg_load_line, &ctx);
    mixer_channels[0].pe_status = ctx.result;
}

// The file's bytes as lines (the list readers' rules, 127 characters),
// each trimmed and lower-cased.
std::vector<std::string> combo_split_lines(const std::string &bytes)
{
    std::vector<std::string> lines;
    text_each_line(bytes, combo_line_max,
                   [&](std::string_view line) { lines.push_back(text_lower(text_trim_blanks(line))); });
    return lines;
}

void combo_store(const combo_header &header)
{
    int32_t row = header.pos < 0 ? combo_first_free() : header.pos;
    if (row < 0 || row >= combo_slot_count || combo_slots[row].used)
        return;
    const posteffect_set *live = posteffects_set_of(0);
    if (!live)
        return;
    combo_slot &r = combo_slots[row];
    r.used = 1;
    combo_copy_text(r.name, sizeof r.name, header.name, true);
    combo_copy_text(r.description, sizeof r.description, header.description, false);
    gui_combo_name_picture(&r.name_picture, r.name);
    combo_load_icon(r, header.icon);
    // The set is stored as the file wrote it: ZOOM stays as the file left
    // it (it is not switched on for every stored combo).
    r.set = combo_set_copy(*live);
}

void combo_load_file(const std::string &file)
{
    std::string name = combo_folder + file;
    int fd = pack_open_file(name.c_str());
    std::string bytes;
    bool ok = fd >= 0 && plat_read_all(fd, bytes) && bytes.size() <= combo_file_max;
    if (fd >= 0)
        pack_close_file(fd);
    if (!ok) {
        engine_log("> error loading %s combo", name.c_str());
        return;
    }
    combo_header header;
    for (const std::string &line : combo_split_lines(bytes))
        combo_load_line(line, header);
    combo_store(header);
}

}  // namespace

void combo_load_all()
{
    for (const std::string &file : plat_list_files(std::string("dat\\") + combo_folder, "cmb")) {
        // A quit ends the loading; the shutdown frees the combos read.
        if (engine_state == engine_quitting)
            break;
        combo_load_file(text_lower(file));
    }
    source_ctx reset;
    reset.slot = 0;
    posteffects_reset(&reset);
    // Row 450 is the clean set: "apply,def" takes a channel back to it.
    combo_slot &clean = combo_slots[combo_row_default];
    if (clean.set)
        mem_free(clean.set, sizeof *clean.set);
    clean.set = combo_set_copy(posteffect_default_set);
    combo_count = (int32_t)std::count_if(std::begin(combo_slots), std::begin(combo_slots) + combo_slot_count,
                                         [](const combo_slot &r) { return r.used != 0; });
    launchpad_combo_count = combo_count;
}

// ---- saving ----

// The combo file being written, whole, before it goes to disk.
static std::string combo_file_text;

void combo_write_line(const char *text)
{
    combo_file_text += text ? text : "";
    combo_file_text += "\r\n";
}

// Reserves a free combo file name for the stamp: the stamp itself, else
// with "-2", "-3"... (two saves within one second must not overwrite each
// other). The stamp used; empty when no file could be made.
static std::string combo_reserve(const std::string &stamp)
{
    for (int n = 1; n < 1000; n++) {
        std::string s = n == 1 ? stamp : stamp + "-" + std::to_string(n);
        std::string path = std::string("dat\\") + combo_folder + "mrph-" + s + ".cmb";
        if (plat_create_exclusive(path))
            return s;
        if (!plat_path_exists(plat_path(path)))
            break;
    }
    return "";
}

// The icon as a 24-bit TGA, bottom row first, pixels B, G, R.
static std::vector<uint8_t> combo_icon_bytes(const picture &icon)
{
    std::vector<uint8_t> out(combo_icon_file_size, 0);
    const uint8_t header[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 64, 0, 24, 0, 24, 0};
    memcpy(out.data(), header, sizeof header);
    bool ok = icon.pixels && icon.kind == gfx_kind_32bit && icon.width == combo_icon_width &&
              icon.height == combo_icon_height;
    uint8_t *to = out.data() + sizeof header;
    for (int32_t y = combo_icon_height - 1; y >= 0; y--)
        for (int32_t x = 0; x < combo_icon_width; x++, to += 3)
            if (ok)
                memcpy(to, icon.pixels + ((size_t)y * combo_icon_width + x) * 4, 3);
    return out;
}

std::string combo_write_file(int32_t row, int32_t slot)
{
    if (row < 0 || row >= combo_slot_count || slot < 0 || slot > 3)
        return "";
    const combo_slot &r = combo_slots[row];
    std::string stamp = combo_reserve(records_format_datetime());
    std::string path = std::string("dat\\") + combo_folder + "mrph-" + stamp + ".cmb";
    if (stamp.empty()) {
        engine_log("ERROR (combo_save) >> can't create %s file", path.c_str());
        return "";
    }
    combo_file_text.clear();
    char line[160];
    snprintf(line, sizeof line, "$combo_name,%s", r.name);
    combo_write_line(line);
    snprintf(line, sizeof line, "$combo_desc,%s", r.description);
    combo_write_line(line);
    snprintf(line, sizeof line, "$combo_pos,%d", row);
    combo_write_line(line);
    snprintf(line, sizeof line, "$combo_icon,mrph-%s.tga", stamp.c_str());
    combo_write_line(line);
    source_ctx ctx;
    ctx.slot = (uint8_t)slot;
    ctx.params = posteffect_sets[slot];
    ctx.line_writer = combo_write_line;
    posteffects_handler(msg_save, &ctx);
    mixer_channels[slot].pe_status = ctx.result;
    bool written = plat_write_file_atomic(plat_path(path), combo_file_text.data(), combo_file_text.size());
    combo_file_text.clear();
    if (!written) {
        engine_log("ERROR (combo_save) >> can't create %s file", path.c_str());
        return "";
    }
    std::string icon_path = combo_folder + ("mrph-" + stamp + ".tga");
    std::vector<uint8_t> icon = combo_icon_bytes(r.icon);
    if (!plat_write_file_atomic(plat_path("dat\\" + icon_path), icon.data(), icon.size()))
        engine_log("error saving %s", icon_path.c_str());
    engine_log("> COMBO SAVE < %s", icon_path.c_str());
    return stamp;
}

// 64 x 24 pixels of the working frame from (x, y), the area kept inside
// the frame; what a frame smaller than the icon lacks stays black.
static void combo_grab_icon(picture &icon, int32_t x, int32_t y)
{
    gfx_picture_alloc32(&icon, combo_icon_width, combo_icon_height);
    const auto *frame = static_cast<const uint32_t *>(mix_frame);
    if (!icon.pixels || !frame || x_res <= 0 || y_res <= 0)
        return;
    x = std::clamp(x, 0, std::max(0, x_res - combo_icon_width));
    y = std::clamp(y, 0, std::max(0, y_res - combo_icon_height));
    int32_t w = std::min(combo_icon_width, x_res - x), h = std::min(combo_icon_height, y_res - y);
    for (int32_t row = 0; row < h; row++)
        memcpy(icon.pixels + (size_t)row * combo_icon_width * 4, frame + (size_t)(y + row) * x_res + x,
               (size_t)w * 4);
}

int32_t combo_save(const combo_save_request &request)
{
    if (request.name.empty())
        return -1;
    int32_t row = combo_first_free();
    if (row < 0) {
        engine_log("ERROR (combo_save) >> maximum %d combos", combo_slot_count);
        return -1;
    }
    int32_t slot = request.slot >= 0 && request.slot <= 3 ? request.slot : 0;
    const posteffect_set *live = posteffects_set_of(slot);
    if (!live)
        return -1;
    combo_slot &r = combo_slots[row];
    r.used = 1;
    combo_copy_text(r.name, sizeof r.name, request.name.substr(0, 13), true);
    combo_copy_text(r.description, sizeof r.description, request.description, true);
    gui_combo_name_picture(&r.name_picture, r.name);
    combo_fades[slot].page = (uint8_t)(row / 50);
    // The row holds the set its file receives, so the row and the file
    // agree now and after the next start.
    r.set = combo_set_copy(*live);
    combo_grab_icon(r.icon, request.grab_x, request.grab_y);
    combo_write_file(row, slot);
    combo_count++;
    launchpad_combo_count = combo_count;
    return row;
}
