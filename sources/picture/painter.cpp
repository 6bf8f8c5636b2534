// The painter: a soft brush stamped with the mouse into a frame that is kept
// from render to render, and the grab of the painting as a fader map.
#include "sources/picture/painter.h"
#include "sources/picture/rotozoom_typer_panels.h"
#include "sources/picture/picture_sources.h"

#include "core/core_state.h"
#include "core/frame_pool.h"
#include "core/input_event.h"
#include "core/log.h"
#include "core/pack.h"
#include "core/source.h"
#include "gfxlib/gfx_blit.h"
#include "gfxlib/gfx_load.h"
#include "gfxlib/gfx_tables.h"
#include "gfxlib/gfx_tga.h"
#include "gfxlib/gfx_thumb.h"
#include "mixer/fader_maps.h"
#include "platform/plat_system.h"
#include "sources/picture/picture_source.h"
#include "sources/picture/picture_source_pair.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

// One brush serves all slots and is only read while painting. The stamps differ per slot because
// each stroke rewrites its slot's stamp in full.
picture painter_brush;
picture painter_stamps[painter_slots];

static painter_params painter_default_block;

static constexpr const char *painter_brush_name = "morphotrack\\tools\\paintblob.tga";

painter_params &painter_default_params()
{
    return painter_default_block;
}

// Zeroing puts both the brush and the last stamp at (0, 0), so nothing is painted until the brush
// moves. It also leaves restore at 0, so the first render after a reset does not read the kept
// frame.
static void painter_defaults()
{
    painter_params &p = painter_default_block;
    memset(&p, 0, sizeof p);
    p.blue = p.green = p.red = 255;
    p.brush_size = 32;
    p.brush_level = 128;
    p.map_choice = -1;
    p.alpha_mode = 1;
    p.keep = 1;
}

// msg_load comes once for each enabled row (source and tool); the brush and
// the stamps are made once.
static void painter_load()
{
    // The test on pixels makes repeated loads harmless and lets a later msg_load try again after a
    // failed one.
    if (!painter_brush.pixels) {
        gfx_picture_load_unscaled(painter_brush_name, &painter_brush);
        // Every stamp reads 512 x 512 brush bytes: any other picture would be
        // read past its end.
        if (painter_brush.pixels && (painter_brush.kind != gfx_kind_8bit || painter_brush.width != painter_brush_side ||
                                     painter_brush.height != painter_brush_side)) {
            engine_log("> painter < brush %s is not an 8-bit %dx%d picture", painter_brush_name, painter_brush_side,
                       painter_brush_side);
            gfx_picture_release(&painter_brush);
        }
    }
    for (picture &stamp : painter_stamps)
        if (!stamp.pixels) {
            gfx_picture_alloc32(&stamp, painter_brush_side, painter_brush_side);
            stamp.alpha = 2;
        }
}

static void painter_free()
{
    gfx_picture_release(&painter_brush);
    for (picture &stamp : painter_stamps)
        gfx_picture_release(&stamp);
}

enum : uint8_t { painter_vk_plus = 0xBB, painter_vk_minus = 0xBD, painter_vk_add = 0x6B, painter_vk_subtract = 0x6D };

// Indexed by the digit key: 0 gives the full level 255, while 1 to 9 rise from 2 to 192.
static const int32_t painter_levels[10] = {255, 2, 4, 8, 16, 32, 64, 96, 128, 192};

static void painter_input(source_ctx *ctx)
{
    painter_params &p = *static_cast<painter_params *>(ctx->params);
    const input_event *ev = ctx->input;
    if (!ev)
        return;
    // Input only moves the brush. The stamp itself is made by the next render, which compares this
    // position with the last one painted, so several moves between two renders leave one stamp at
    // the newest position.
    if (ev->type == input_mouse_event && ev->button1) {
        p.brush_x = ev->x;
        p.brush_y = ev->y;
        return;
    }
    const uint8_t key = picture_source_key(ctx);
    if (key >= '0' && key <= '9')
        p.brush_level = painter_levels[key - '0'];
    switch (key) {
    // "+" and "-": the main keyboard's keys and the keypad's.
    case painter_vk_plus: case painter_vk_add: p.brush_size = std::min(p.brush_size + 5, 255); break;
    case painter_vk_minus: case painter_vk_subtract: p.brush_size = p.brush_size - 5 < 0 ? 1 : p.brush_size - 5; break;
    case 'A': p.alpha_mode = 1; break;
    case 'S': p.alpha_mode = 0; break;
    case 'B': p.blue = p.green = p.red = 0; break;
    case 'W': p.blue = p.green = p.red = 255; break;
    case 'C': p.clear_request = 1; break;
    case 'K': p.keep = !p.keep; break;
    default: break;
    }
}

// Brush values from 256 - size upwards get the ramp. With size 32, value 224 is j = 0 and value
// 255 is j = 31, whose alpha is 31 * 255 / 32 = 247. Size is held to 255, so brush value 0 always
// keeps the background entry, and at size 0 the loop does not run, which also avoids the division
// by zero.
void painter_brush_table(const painter_params &p, uint32_t tab[256])
{
    const int32_t size = std::clamp(p.brush_size, 0, 255);
    const int32_t red = std::clamp(p.red, 0, 255), green = std::clamp(p.green, 0, 255);
    const int32_t blue = std::clamp(p.blue, 0, 255);
    std::fill(tab, tab + 256, p.overlay ? 0x808080u : 0u);
    for (int32_t j = 0; j < size; j++) {
        uint32_t entry;
        if (p.alpha_mode && !p.overlay) {
            entry = (uint32_t)(j * 255 / size) << 24;
        } else if (!p.overlay) {
            entry = (uint32_t)(j * red / size) << 16 | (uint32_t)(j * green / size) << 8 | (uint32_t)(j * blue / size);
        } else {
            // Overlay entries are coltab rows, not colours: a stronger component gives a lower
            // row, and brush_level pushes it further from 128. For v = 247, h is 4; level 0 keeps
            // 4, while level 128 gives 4 - 62, clamped to 0.
            auto channel = [&](int32_t component) {
                const int32_t v = j * component / size;
                const int32_t h = (255 - v) >> 1;
                return (uint32_t)std::clamp(h + p.brush_level * (h - 128) / 255, 0, 255);
            };
            entry = channel(red) << 16 | channel(green) << 8 | channel(blue);
        }
        tab[256 - size + j] = entry;
    }
}

// The stamp's rectangle on the frame: false when it misses the frame.
struct painter_rect {
    int32_t x0, y0, x1, y1;     // frame coordinates, end exclusive
    int32_t sx, sy;             // stamp pixel of (x0, y0)
};
// A corner left of or above the frame is moved to 0 and the amount cut off becomes the stamp
// offset: x = -100 gives x0 = 0, sx = 100 and, on a wide enough frame, x1 = 412. The 64-bit sums
// keep the far edge from overflowing.
static bool painter_clip(int32_t x, int32_t y, painter_rect &r)
{
    r.x0 = std::max(x, 0);
    r.y0 = std::max(y, 0);
    r.x1 = (int32_t)std::min<int64_t>((int64_t)x + painter_brush_side, x_res);
    r.y1 = (int32_t)std::min<int64_t>((int64_t)y + painter_brush_side, y_res);
    r.sx = r.x0 - x;
    r.sy = r.y0 - y;
    return r.x0 < r.x1 && r.y0 < r.y1;
}

// Rebuilds the slot's stamp from the brush through the table, then puts it on the frame in one of
// three ways: alpha blend, coltab overlay or saturated addition. Without a brush or a stamp
// picture it paints nothing.
static void painter_stamp_at(source_ctx *ctx, painter_params &p, uint32_t *frame)
{
    picture &stamp = painter_stamps[std::min<int>(ctx->slot, painter_slots - 1)];
    if (!painter_brush.pixels || !stamp.pixels)
        return;
    uint32_t tab[256];
    painter_brush_table(p, tab);
    // In alpha mode the table holds only alpha in the top byte, so the plain colour is merged into
    // each pixel here. In the other modes the table already carries the colour and this stays 0.
    const uint32_t colour = p.alpha_mode && !p.overlay
                                ? (uint32_t)std::clamp(p.red, 0, 255) << 16 | (uint32_t)std::clamp(p.green, 0, 255) << 8 |
                                      (uint32_t)std::clamp(p.blue, 0, 255)
                                : 0u;
    uint32_t *s = reinterpret_cast<uint32_t *>(stamp.pixels);
    const uint8_t *b = painter_brush.pixels;
    for (int32_t i = 0; i < painter_brush_side * painter_brush_side; i++)
        s[i] = tab[b[i]] | colour;
    // Half the brush side is subtracted so that the stamp is centred on the mouse. Halving the
    // integer limits leaves room for the additions made later with the corner.
    const int32_t x = (int32_t)std::clamp<int64_t>((int64_t)p.brush_x - 256, INT32_MIN / 2, INT32_MAX / 2);
    const int32_t y = (int32_t)std::clamp<int64_t>((int64_t)p.brush_y - 256, INT32_MIN / 2, INT32_MAX / 2);
    const uint8_t level = (uint8_t)std::clamp(p.brush_level, 0, 255);
    // The blit gets the unclipped corner; only the two modes below need the rectangle from
    // painter_clip.
    if (p.alpha_mode && !p.overlay) {
        gfx_blit(frame, x, y, -1, -1, &stamp, 0, 0, 1, 0, level);
        return;
    }
    painter_rect r;
    if (!painter_clip(x, y, r))
        return;
    for (int32_t fy = r.y0; fy < r.y1; fy++) {
        uint8_t *d = reinterpret_cast<uint8_t *>(frame + (size_t)fy * x_res + r.x0);
        const uint8_t *src = reinterpret_cast<const uint8_t *>(s + (size_t)(r.sy + fy - r.y0) * painter_brush_side + r.sx);
        // Only the three colour bytes are changed; the frame's fourth byte stays as it was.
        for (int32_t n = 0; n < r.x1 - r.x0; n++)
            for (int c = 0; c < 3; c++) {
                uint8_t &dst = d[n * 4 + c];
                const uint32_t sv = src[n * 4 + c];
                // Overlay takes the stamp byte as the row and the frame byte as the column of
                // coltab. Addition scales first: 200 at level 128 adds 100, and the sum stops at
                // 255 instead of wrapping.
                dst = p.overlay ? coltab[sv * 256 + dst] : (uint8_t)std::min<uint32_t>(255, dst + ((sv * level) >> 8));
            }
    }
}

// The panel's map index, when it names a fader map of the frame's size.
static fader_map *painter_map()
{
    // The index comes from the default block, not from the params of the slot being rendered, so
    // each slot works on the map chosen in the panel.
    const int32_t i = painter_default_block.map_index;
    if (i < 0 || i >= mixer_fader_map_count || i >= fader_map_max)
        return nullptr;
    fader_map &m = fader_maps[i];
    // Callers walk x_res * y_res bytes of the map with no further checks, so a map of another size
    // or kind must be refused here.
    if (!m.map.pixels || m.map.kind != gfx_kind_8bit || m.map.width != x_res || m.map.height != y_res)
        return nullptr;
    return &m;
}

// Replaces the whole frame with the map tinted by the brush colour: grey 128 with red at 100
// becomes red 50. The table is built before the lock is taken, to hold it only for the copy.
static void painter_map_load(const painter_params &p, uint32_t *frame)
{
    fader_map *m = painter_map();
    if (!m)
        return;
    uint32_t t[256];
    const int32_t red = std::clamp(p.red, 0, 255), green = std::clamp(p.green, 0, 255);
    const int32_t blue = std::clamp(p.blue, 0, 255);
    for (int32_t j = 0; j < 256; j++)
        t[j] = (uint32_t)(j * red / 255) << 16 | (uint32_t)(j * green / 255) << 8 | (uint32_t)(j * blue / 255);
    std::lock_guard<std::mutex> hold(fader_map_locks[m - fader_maps]);
    const uint8_t *src = m->map.pixels;
    for (int64_t i = 0; i < (int64_t)x_res * y_res; i++)
        frame[i] = t[src[i]];
}

// Writes an uncompressed 8-bit grey TGA. The caller holds the map's lock, so the pixels do not
// change under the copy.
static void painter_map_save(const fader_map &m)
{
    // The name becomes part of a path below, so one that fails the check is logged and nothing is
    // written.
    if (!pack_name_is_safe(m.file.c_str())) {
        engine_log("error saving %s", m.file.c_str());
        return;
    }
    std::vector<uint8_t> file((size_t)gfx_tga_header_size + (size_t)x_res * y_res);
    file[2] = 3;
    // Sizes are stored low byte first: a width of 640 is written as 128, 2. Header bytes not set
    // here are zero from the vector.
    file[12] = (uint8_t)(x_res & 255);
    file[13] = (uint8_t)(x_res >> 8);
    file[14] = (uint8_t)(y_res & 255);
    file[15] = (uint8_t)(y_res >> 8);
    file[16] = 8;
    uint8_t *out = file.data() + gfx_tga_header_size;
    // A zero descriptor byte means the first stored row is the bottom one, hence the walk from the
    // last row up.
    for (int32_t y = y_res - 1; y >= 0; y--, out += x_res)
        memcpy(out, m.map.pixels + (size_t)y * x_res, (size_t)x_res);
    if (!plat_write_file_atomic("dat\\" + m.file, file.data(), file.size()))
        engine_log("error saving %s", m.file.c_str());
}

static void painter_map_grab(painter_params &p, const uint32_t *frame)
{
    fader_map *m = painter_map();
    if (m) {
        std::lock_guard<std::mutex> hold(fader_map_locks[m - fader_maps]);
        gfx_luma(m->map.pixels, frame);
        gfx_thumb_grey_32x24(&m->map, &m->thumbnail);
        for (std::atomic<int32_t> &marker : gui_fadermap_preview_index)
            marker = -1;
        // The map has just been overwritten from the frame, so a save stores the current painting
        // and not the map's earlier content.
        if (p.map_save)
            painter_map_save(*m);
    }
    // Cleared even when no map was usable, so such a request is dropped rather than left waiting.
    // map_grab_live is left set and grabs again on each render.
    p.map_grab = 0;
    p.map_save = 0;
}

// The order matters: clear or restore sets the base, a map load overwrites it, a grab reads it,
// and only then comes the new stamp. A grabbed map therefore lacks the stamp of the same render.
static void painter_paint(source_ctx *ctx)
{
    painter_params &p = *static_cast<painter_params *>(ctx->params);
    uint32_t *frame = picture_source_frame(ctx);
    void *kept = picture_source_keep_frame(ctx);
    // Clear takes precedence over restore. With keep on, the emptied frame is then stored below,
    // so the old painting does not come back.
    if (p.clear_request) {
        frame_clear(frame);
        p.clear_request = 0;
    } else if (p.restore && kept) {
        frame_copy(frame, kept);
    }
    if (p.map_load) {
        painter_map_load(p, frame);
        p.map_load = 0;
    }
    if (p.map_grab || p.map_save || p.map_grab_live)
        painter_map_grab(p, frame);
    // A brush that stays still adds nothing, so holding the button does not build up colour, and a
    // new size or colour shows only after the next move.
    if (p.brush_x != p.last_x || p.brush_y != p.last_y) {
        painter_stamp_at(ctx, p, frame);
        p.last_x = p.brush_x;
        p.last_y = p.brush_y;
    }
    if (p.keep && kept)
        frame_copy(kept, frame);
    // Restore follows keep one render late: the render that first sees keep on only stores its
    // frame, and the next one starts from it.
    p.restore = p.keep;
}

void painter_handler(uint8_t code, source_ctx *ctx)
{
    // Input and render dereference params, so without them only the four messages that do not need
    // a block get through; any other code becomes 0xFF and falls to default.
    switch (ctx->params || code == msg_reset || code == msg_load || code == msg_free || code == msg_build_panels
                ? code
                : 0xFF) {
    case msg_load: painter_load(); break;
    case msg_reset: painter_defaults(); break;
    case msg_input: painter_input(ctx); break;
    case msg_render: painter_paint(ctx); break;
    case msg_free:
        painter_free();
        source_panel_release_both(painter_panels);
        break;
    case msg_build_panels: source_panel_answer(ctx, painter_panels, painter_panel); break;
    default: break;
    }
    source_answer(ctx, &painter_default_block, sizeof painter_default_block);
}
