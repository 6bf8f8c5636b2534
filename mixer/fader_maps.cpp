// The fader start-up: the fader maps from their list, the channel frames
// and the blend tables the fader modes share (threads: see fader_maps.h).
#include "mixer/fader_maps.h"

#include "core/gpu_pass.h"

#include "core/config.h"
#include "core/core_state.h"
#include "core/log.h"
#include "core/pack.h"
#include "core/text.h"
#include "gfxlib/gfx_load.h"
#include "gfxlib/gfx_load_ahead.h"
#include "gfxlib/gfx_thumb.h"
#include "gui/gui_item.h"
#include "mixer/mixer.h"
#include "mixer/effects/mixer_effects.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

// Fills a packed array of grey pictures from a text list, and prepares the lookup tables and frame
// slots used for fading. mixer_faders_init drives it all: maps first, then frames, then tables.
// Each usable list line goes into the slot at mixer_fader_map_count, and that count rises only
// after the slot is filled, so a failed line leaves no gap. The name lister walks the list with
// the same line parser, so pictures can be decoded ahead.
fader_map fader_maps[fader_map_max];
int32_t mixer_fader_map_count;
std::mutex fader_map_locks[fader_map_max];
std::atomic<int32_t> gui_fadermap_preview_index[3] = {-1, -1, -1};
fader_weight_table fader_weight_tables[4];
fader_byte_table fader_byte_tables[4];

static const char fader_map_folder[] = "morphotrack\\fadermaps\\";

int32_t fader_map_find(const char *file)
{
    if (!file)
        return -1;
    for (int32_t i = 0; i < mixer_fader_map_count; i++)
        if (fader_maps[i].file == file)
            return i;
    return -1;
}

void fader_maps_free()
{
    for (int32_t i = 0; i < mixer_fader_map_count; i++) {
        fader_map &m = fader_maps[i];
        gfx_picture_release(&m.map);
        gfx_picture_release(&m.thumbnail);
        gfx_picture_release(&m.preview);
        // Clears the key, names and picture records together, so a later load starts from an empty
        // slot.
        m = fader_map{};
    }
    mixer_fader_map_count = 0;
}

// 128 columns, each pixel the mean of a 4 x 4 grid of samples over its
// cell.
static void fader_map_preview(fader_map &m)
{
    // Keeps the frame's shape: 1920 by 1080 gives 1080 * 128 / 1920 = 72 rows. A very wide frame
    // still gets one row.
    int32_t rows = std::max(1, (int32_t)((int64_t)y_res * 128 / std::max(x_res, 1)));
    gfx_picture_alloc8(&m.preview, 128, rows);
    if (!m.preview.pixels || !m.map.pixels)
        return;
    const int64_t w = m.map.width, h = m.map.height;
    for (int32_t py = 0; py < rows; py++)
        for (int32_t px = 0; px < 128; px++) {
            int32_t sum = 0;
            for (int32_t gy = 0; gy < 4; gy++)
                for (int32_t gx = 0; gx < 4; gx++) {
                    // Sample columns run from 0 to 511 across the map; for a width of 1920, px 1
                    // and gx 2 read column 6 * 1920 / 512 = 22.
                    int64_t sx = std::min((int64_t)(px * 4 + gx) * w / 512, w - 1);
                    int64_t sy = std::min((int64_t)(py * 4 + gy) * h / (rows * 4), h - 1);
                    sum += m.map.pixels[sy * w + sx];
                }
            // Sixteen samples sum to at most 4080, so the shift by four gives their mean, rounded
            // down, within a byte.
            m.preview.pixels[py * 128 + px] = (uint8_t)(sum >> 4);
        }
}

// Needs m to be the slot at the current count with its map in place, since both small pictures are
// drawn from it.
static void fader_map_finish(fader_map &m)
{
    gfx_thumb_grey_32x24(&m.map, &m.thumbnail);
    fader_map_preview(m);
    mixer_fader_map_count++;
}

// The black stand-in, so that map 0 always exists.
static void fader_map_fallback()
{
    fader_map &m = fader_maps[0];
    m.key = 'q';
    gfx_picture_alloc8(&m.map, x_res, y_res);
    m.path = m.file = "missing-fader";
    fader_map_finish(m);
}

static void fader_map_add(const char *line)
{
    // Lines are cut at 127 characters, so a field and its terminator fit.
    char key_field[128], file_field[128];
    str_field(line, key_field, 0, ' ', true);
    str_field(line, file_field, 1, ' ', true);
    fader_map &m = fader_maps[mixer_fader_map_count];
    std::string path = std::string(fader_map_folder) + file_field;
    // A local record keeps a failed load out of the slot, which the next line then reuses.
    picture p{};
    if (gfx_picture_load(path.c_str(), &p, x_res, y_res) != 0)
        return;
    if (p.width != x_res)
        gfx_picture_fit_width(&p);
    gfx_picture_to_grey(&p);
    if (!p.pixels)
        return;
    m.key = (uint8_t)(key_field[0] >= 'a' && key_field[0] <= 'z' ? key_field[0] - 'a' + 'A' : key_field[0]);
    // The slot owns the pixels from here; fader_maps_free releases them.
    m.map = p;
    m.path = path;
    m.file = file_field;
    fader_map_finish(m);
}

// Lines end at LF (CR ignored) and the input at a byte 15; a line longer
// than 127 characters is cut and the rest read as the next line. Each
// line that names a map goes to `map` while `more` says there is room.
template <class More, class Map> static void fader_maps_each_line(std::string_view text, More more, Map map)
{
    text_each_line(text, 127, [&](std::string_view line) {
        // Blanks go first, so an indented # or ; still marks a line to skip.
        std::string_view t = text_trim_blanks(line);
        if (!t.empty() && t[0] != '#' && t[0] != ';' && more())
            map(std::string(t).c_str());
    });
}

static std::string fader_maps_list_name()
{
    // The configured value replaces only the file name; the folder is still put in front.
    return std::string(fader_map_folder) + (config_has("fader_list") ? config_value("fader_list") : "list.txt");
}

void fader_maps_ahead_names(std::vector<std::string> &names)
{
    std::string text;
    if (!gfx_load_ahead_read_list(fader_maps_list_name(), text))
        return;
    // Counts listed names, not loaded pictures. The loader's count passes over failed lines, so it
    // may read further down the list.
    size_t listed = 0;
    fader_maps_each_line(
        text, [&] { return listed < fader_map_max; },
        [&](const char *line) {
            char file_field[128];
            str_field(line, file_field, 1, ' ', true);
            names.push_back(std::string(fader_map_folder) + file_field);
            listed++;
        });
}

void fader_maps_load()
{
    fader_maps_free();
    const std::string name = fader_maps_list_name();
    char *list = nullptr;
    int32_t length = pack_read_file(name.c_str(), &list);
    if (length < 0 || !list) {
        engine_log("faders: load error");
    } else {
        fader_maps_each_line(
            std::string_view(list, (size_t)length), [] { return mixer_fader_map_count < fader_map_max; },
            fader_map_add);
        // The lines are views into this buffer, so it is freed only after the walk.
        pack_buffer_free(list);
    }
    // A list from which nothing loads would leave every map index pointing
    // at nothing.
    if (mixer_fader_map_count == 0)
        fader_map_fallback();
}

// Turns each byte v into 255 - v (200 becomes 55), so a second call restores the picture. It takes
// no lock itself; the caller holds the map's lock where others may read.
void mixer_fader_map_invert(int32_t map)
{
    if (map < 0 || map >= mixer_fader_map_count)
        return;
    fader_map &m = fader_maps[map];
    for (picture *p : {&m.map, &m.thumbnail})
        if (p->pixels)
            for (int64_t i = 0, n = gfx_picture_bytes(*p); i < n; i++)
                p->pixels[i] = (uint8_t)~p->pixels[i];
}

void fader_tables_build()
{
    for (int copy = 0; copy < 4; copy++) {
        fader_weight_table &w = fader_weight_tables[copy];
        fader_byte_table &b = fader_byte_tables[copy];
        // Index i stands for weight i - 256: negative weights give 0 and those from 256 up give
        // the maximum.
        for (int i = 0; i < 768; i++) {
            uint32_t weight = 0, pair = 0;
            if (i >= 512) {
                weight = 127 * 256;
                pair = 255 + 255 * 65536;
            } else if (i >= 256) {
                uint32_t k = (uint32_t)(i - 256);
                uint32_t v = k * 255 / 256;
                // Dividing before multiplying leaves the low byte zero: k = 128 gives 63 * 256 =
                // 16128, while v is 127.
                weight = k * 127 / 256 * 256;
                pair = v + v * 65536;
            }
            for (int r = 0; r < 3; r++) {
                w.weight3[i][r] = weight;
                w.pair3[i][r] = pair;
            }
            w.weight[i] = weight;
        }
        for (int k = 0; k < 256; k++) {
            b.mirror[k] = (uint8_t)k;
            // A sum of 300 (k = 44) gives 211 here and 255 in satur; diff falls to 0 at 255 and
            // 256, then rises, giving 44.
            b.mirror[256 + k] = (uint8_t)(255 - k);
            b.satur[k] = (uint8_t)k;
            b.satur[256 + k] = 255;
            b.diff[k] = (uint8_t)(255 - k);
            b.diff[256 + k] = (uint8_t)k;
        }
    }
}

static void *fader_no_input()
{
    return nullptr;
}

// x_res and y_res must already be final, since maps and frames are sized from them.
void mixer_faders_init()
{
    engine_log("> faders < init");
    mixer_input_hook none = fader_no_input;
    // These two slots hold a hook's address, not pixels; this one answers null.
    frame_pool[pool_fader_left] = frame_pool[pool_fader_right] = reinterpret_cast<void *>(none);
    fader_maps_load();
    // Four bytes per pixel plus one spare row, widened to size_t before multiplying.
    size_t frame = (size_t)x_res * (size_t)(y_res + 1) * 4;
    for (int slot : {44, 45, 46, 47, 11, 10, 8, 9, 74})
        frame_pool_take(&frame_pool[slot], frame);
    fader_tables_build();
    // The luma key and shade tables are built here once, before any render
    // worker runs, and only read afterwards.
    gpu_luma_tables_build();
    frame_pool_take(&frame_pool[pool_work], 262144);
}
