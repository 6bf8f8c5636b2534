// The voxel world's text files: "izoload.dat" read line by line into a
// cleared world, and the world saved as "izosave.dat" or the first free
// numbered name in the data folder (see izocube_world.h).
//
// A file line is a letter and comma-separated decimal fields: "c" a colour
// entry (number, then red, green, blue of three colours), "o" the object
// the following "i" lines belong to, "i" a cell (x, y, z, three values,
// col, id), ";" a comment. Lines end with LF (CR is skipped), or with the
// byte 0x0F, which stops the reading when it meets an empty line.
#include "sources/generative/izocube_world.h"

#include "core/log.h"
#include "core/pack.h"
#include "core/text.h"
#include "platform/plat_system.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

namespace {

constexpr const char *load_name = "izoload.dat";
constexpr int32_t line_max = 1023;
// A hostile file could give millions of bad lines: the first few are
// logged one by one, the rest only counted.
constexpr int32_t logged_max = 16;

struct load_pass {
    int32_t object = 0;         // the object "i" lines belong to; 0 skips them
    int32_t line_number = 0;
    int32_t refused = 0;

    void refuse(const char *why)
    {
        if (++refused <= logged_max)
            engine_log("izocube world: %s line %d ignored (%s)", load_name, line_number, why);
    }
};

// The decimal fields after the first comma; a missing one reads 0.
template <size_t n> std::array<int32_t, n> fields(std::string_view line)
{
    std::array<int32_t, n> out{};
    for (size_t k = 0; k < n; k++)
        out[k] = text_atoi(text_field(line, (int32_t)k + 1, ','));
    return out;
}

void colour_line(load_pass &pass, std::string_view line)
{
    const auto f = fields<10>(line);
    const int32_t n = f[0];
    if (n < 0 || n >= izocube_colour_entries) {
        pass.refuse("colour entry outside 0..31");
        return;
    }
    for (int plane = 0; plane < 3; plane++)
        for (int c = 0; c < 3; c++)
            izocube_colour_table[plane][n][c] = (uint8_t)f[1 + plane * 3 + c];
    if (n == izocube_editor.colour_selected)
        izocube_editor_colour_select(n);
}

void object_line(load_pass &pass, std::string_view line)
{
    const int32_t id = fields<1>(line)[0];
    pass.object = id;
    if (id < 1 || id > izocube_objects) {
        // Cells of such an object could be neither selected nor saved.
        if (id != 0)
            pass.refuse("object outside 1..33, its cells are skipped");
        pass.object = 0;
    }
}

void cell_line(load_pass &pass, std::string_view line)
{
    if (pass.object == 0)
        return;
    const auto f = fields<8>(line);
    for (int k = 0; k < 3; k++)
        if (f[k] < 0 || f[k] > 255) {
            pass.refuse("cell outside the world");
            return;
        }
    izocube_cell &c = izocube_world[izocube_index(f[0], f[1], f[2])];
    c = {};
    c.value_x = (uint8_t)std::clamp(f[3], 0, 255);
    c.value_y = (uint8_t)std::clamp(f[4], 0, 255);
    c.value_z = (uint8_t)std::clamp(f[5], 0, 255);
    c.col = (uint8_t)std::clamp(f[6], 0, izocube_colour_entries - 1);
    c.id = (uint8_t)std::clamp(f[7], 0, 255);
    c.object = (uint8_t)pass.object;
}

void one_line(load_pass &pass, std::string_view line)
{
    pass.line_number++;
    if (line.empty())
        return;
    switch (line[0]) {
    case 'c': colour_line(pass, line); break;
    case 'o': object_line(pass, line); break;
    case 'i': cell_line(pass, line); break;
    default: break;     // ";" comments and anything else
    }
}

// The byte-wise line reader over the whole file's bytes.
void read_lines(load_pass &pass, std::string_view bytes)
{
    char line[line_max];
    size_t length = 0;
    for (const char ch : bytes) {
        if (ch == '\r')
            continue;
        if (ch == '\n' || ch == 0x0F) {
            if (ch == 0x0F && length == 0)
                return;
            one_line(pass, {line, length});
            length = 0;
            continue;
        }
        line[length++] = ch;
        if (length == (size_t)line_max) {
            one_line(pass, {line, length});
            length = 0;
        }
    }
    if (length > 0)
        one_line(pass, {line, length});
}

bool can_open(const std::string &name)
{
    const int fd = pack_open_file(name.c_str());
    if (fd < 0)
        return false;
    pack_close_file(fd);
    return true;
}

template <class... A> void append(std::string &out, const char *format, A... args)
{
    char text[96];
    const int n = snprintf(text, sizeof text, format, args...);
    out.append(text, (size_t)std::clamp(n, 0, (int)sizeof text - 1));
}

}  // namespace

void izocube_editor_load()
{
    if (!izocube_world_ready())
        return;
    memset(static_cast<void *>(izocube_world), 0, sizeof(izocube_cell) * (size_t)izocube_world_cells);
    load_pass pass;
    const int fd = pack_open_file(load_name);
    if (fd < 0) {
        engine_log("izocube world: cannot open %s", load_name);
        return;
    }
    // A failed read ends the lines where the bytes end, as the end of the
    // file would.
    std::string bytes;
    if (!plat_read_all(fd, bytes))
        engine_log("izocube world: %s could not be read to its end", load_name);
    pack_close_file(fd);
    read_lines(pass, bytes);
    if (pass.refused > logged_max)
        engine_log("izocube world: %s had %d lines ignored", load_name, pass.refused);
}

std::string izocube_world_save_name()
{
    const std::string name = "izosave.dat";
    if (!can_open(name))
        return name;
    const size_t dot = name.rfind('.');
    const std::string stem = name.substr(0, dot), extension = name.substr(dot + 1);
    for (int32_t n = 1; n <= 99999; n++) {
        char numbered[64];
        snprintf(numbered, sizeof numbered, "%s%03d.%s", stem.c_str(), (int)n, extension.c_str());
        if (!can_open(numbered))
            return numbered;
    }
    return {};
}

void izocube_editor_save()
{
    if (!izocube_world_ready())
        return;
    const std::string name = izocube_world_save_name();
    if (name.empty()) {
        engine_log("izocube world: no free name to save to");
        return;
    }
    // The colour lines, then one text per object filled in a single pass
    // over the world: index order is z, then y, then x, the order of the
    // cells within an object.
    std::array<std::string, izocube_objects + 1> parts;
    for (int32_t n = 0; n < izocube_colour_entries; n++) {
        const auto &t = izocube_colour_table;
        append(parts[0], "c,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d\r\n", n, t[0][n][0], t[0][n][1], t[0][n][2],
               t[1][n][0], t[1][n][1], t[1][n][2], t[2][n][0], t[2][n][1], t[2][n][2]);
    }
    for (int32_t i = 0; i < izocube_world_cells; i++) {
        const izocube_cell &c = izocube_world[i];
        if (c.object == 0 || c.object > izocube_objects)
            continue;
        std::string &out = parts[c.object];
        if (out.empty()) {
            append(out, "; ---------------- obj %d\r\n", c.object);
            append(out, "o,%d\r\n", c.object);
        }
        append(out, "i,%d,%d,%d,%d,%d,%d,%d,%d\r\n", i & 255, i >> 8 & 255, i >> 16, c.value_x, c.value_y,
               c.value_z, c.col, c.id);
    }
    // The name is new: taking it exclusively keeps another writer's file
    // safe, and a failed write leaves no older file damaged.
    const std::string path = "dat\\" + name;
    if (!plat_create_exclusive(path)) {
        engine_log("izocube world: cannot create %s", path.c_str());
        return;
    }
    const int fd = plat_open_update(path.c_str());
    bool ok = fd >= 0;
    for (const std::string &part : parts)
        ok = ok && plat_write_all(fd, part.data(), part.size());
    plat_close(fd);
    if (!ok)
        engine_log("izocube world: writing %s failed", path.c_str());
}
