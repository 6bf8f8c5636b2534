// The maker-named effect's resources, made at start-up: the mesh (our own
// model "3dview\quenda.3d", read with the .3d reader), the trail and the
// paint's two frames, the texture source, the font strip cut from the
// built-in PC font, the overlay picture and the credit lines.
//
// Threads: the engine thread, before the record command can switch the
// effect on.
#include "sources/generative/quenda.h"

#include "core/core_state.h"
#include "core/log.h"
#include "gfxlib/gfx_text.h"

#include <cmath>
#include <cstring>
#include <iterator>
#include <vector>

mk3d_mesh *quenda_mesh;
uint32_t *quenda_trail;
size_t quenda_frame_pixels;
picture quenda_texture_source;
picture quenda_font;
picture quenda_overlay;
const char *const *quenda_credits;

namespace {

const char quenda_mesh_path[] = "3dview\\quenda.3d";

mk3d_model mesh_model;
std::vector<uint32_t> frame_store[3];

// The credit lines: a style character, then the text. The first names the
// engine and its version; the lines that hold only their style keep their
// 15-pixel slots empty, and 15 such lines close the table.
const char engine_line[] = "_MORPHOTRACK ";
std::vector<char> first_line;
const char *const credit_text[] = {
    "_",
    "_a real-time audio-visual engine",
    "_free software under the GPL",
    "_",
    "=code",
    "_the morphotrack developers",
    "_",
    "=sample show",
    "_fenwater at 94 bpm",
    "_",
    "!greetings",
    "-to everyone who plays it live",
    "-to every demo party screen",
    "-to the makers of free tools",
    "-to you",
    "_",
    "_",
    "_",
    "_",
    "_",
};
constexpr int closing_lines = 15;
std::vector<const char *> credit_lines;

// A 256-wide texture: soft colour rings and a diagonal weave, with 127
// rows more than the window so it holds the window at every offset.
void make_texture_source()
{
    picture &p = quenda_texture_source;
    gfx_picture_release(&p);
    gfx_picture_alloc32(&p, quenda_texture_size, quenda_texture_size + quenda_window_rows - 1);
    if (!p.pixels)
        return;
    auto *px = reinterpret_cast<uint32_t *>(p.pixels);
    for (int32_t y = 0; y < p.height; y++)
        for (int32_t x = 0; x < p.width; x++) {
            const float dx = (float)x - 128.0f, dy = (float)(y % 256) - 128.0f;
            const float ring = 0.5f + 0.5f * std::sin(std::sqrt(dx * dx + dy * dy) * 0.19f + (float)y * 0.024f);
            const uint32_t weave = (uint32_t)((x ^ y) & 63);
            const auto r = (uint32_t)(ring * 200.0f) + weave / 2, g = (uint32_t)(ring * 90.0f) + weave,
                       b = (uint32_t)((1.0f - ring) * 160.0f) + weave;
            px[(size_t)y * p.width + x] = (r > 255 ? 255 : r) << 16 | (g > 255 ? 255 : g) << 8 | (b > 255 ? 255 : b);
        }
}

// The printable ASCII glyphs of the 8 x 8 PC font side by side, each
// followed by a separator column (127 in row 0); the row under the glyphs
// starts with 127 to mark their height.
void make_font()
{
    const gfx_font &f = gfx_fonts[gfx_font_cp437];
    constexpr int32_t first = 0x20, last = 0x7E;
    const int32_t gw = f.width, gh = f.height, count = last - first + 1;
    picture &p = quenda_font;
    gfx_picture_release(&p);
    gfx_picture_alloc8(&p, count * (gw + 1), gh + 1);
    if (!p.pixels)
        return;
    std::memset(p.pixels, 0, (size_t)p.width * p.height);
    for (int32_t k = 0; k < count; k++) {
        const int32_t code = first + k, x0 = k * (gw + 1);
        if (code >= f.first_char && code <= f.last_char) {
            const uint8_t *rows = f.glyphs + (size_t)(code - f.first_char) * gh * f.row_bytes;
            for (int32_t y = 0; y < gh; y++)
                for (int32_t x = 0; x < gw; x++)
                    if (rows[(size_t)y * f.row_bytes + x / 8] & (0x80 >> (x % 8)))
                        p.pixels[(size_t)y * p.width + x0 + x] = 255;
        }
        p.pixels[x0 + gw] = 127;
    }
    p.pixels[(size_t)gh * p.width] = 127;
}

// A thin banner of blue dots fading to the right, added over the credits.
void make_overlay()
{
    picture &p = quenda_overlay;
    gfx_picture_release(&p);
    gfx_picture_alloc32(&p, 240, 6);
    if (!p.pixels)
        return;
    auto *px = reinterpret_cast<uint32_t *>(p.pixels);
    for (int32_t y = 0; y < p.height; y++)
        for (int32_t x = 0; x < p.width; x++) {
            const uint32_t fade = (uint32_t)(255 - x), on = (x + y) % 3 == 0 ? 1u : 0u;
            px[(size_t)y * p.width + x] = on * ((fade / 4) << 16 | (fade / 2) << 8 | fade);
        }
}

void make_credits()
{
    first_line.assign(engine_line, engine_line + sizeof engine_line - 1);
    first_line.insert(first_line.end(), engine_version, engine_version + std::strlen(engine_version));
    first_line.push_back('\0');
    credit_lines.assign(1, first_line.data());
    credit_lines.insert(credit_lines.end(), std::begin(credit_text), std::end(credit_text));
    credit_lines.insert(credit_lines.end(), closing_lines, "_");
    credit_lines.push_back(nullptr);
    quenda_credits = credit_lines.data();
}

void make_frames()
{
    const size_t pixels = x_res > 0 && y_res > 0 ? (size_t)x_res * (size_t)y_res : 0;
    for (std::vector<uint32_t> &f : frame_store)
        f.assign(pixels, 0);
    quenda_trail = pixels ? frame_store[0].data() : nullptr;
    quenda_frames[0] = pixels ? frame_store[1].data() : nullptr;
    quenda_frames[1] = pixels ? frame_store[2].data() : nullptr;
    quenda_frame_pixels = pixels;
}

}  // namespace

void quenda_release()
{
    mk3d_model_release(&mesh_model);
    quenda_mesh = nullptr;
    for (std::vector<uint32_t> &f : frame_store)
        std::vector<uint32_t>().swap(f);
    quenda_trail = quenda_frames[0] = quenda_frames[1] = nullptr;
    quenda_frame_pixels = 0;
    gfx_picture_release(&quenda_texture_source);
    gfx_picture_release(&quenda_font);
    gfx_picture_release(&quenda_overlay);
    quenda_font_index();
    quenda_credits = nullptr;
}

void quenda_init()
{
    quenda_release();
    mk3d_model_start(&mesh_model, quenda_mesh_path);
    mk3d_read_3d(quenda_mesh_path, &mesh_model);
    if (mesh_model.mesh_count > 0)
        quenda_mesh = &mesh_model.meshes[0];
    else
        engine_log("quenda: no mesh in %s; the effect draws no mesh", quenda_mesh_path);
    make_frames();
    make_texture_source();
    const int64_t window = (int64_t)quenda_texture_size * quenda_texture_size * 4 + 127 * 1024;
    if (quenda_texture_source.width != quenda_texture_size || gfx_picture_bytes(quenda_texture_source) < window) {
        engine_log("quenda: the texture source cannot hold the texture window; textured faces are left out");
        gfx_picture_release(&quenda_texture_source);
    }
    make_font();
    quenda_font_index();
    if (quenda_font_height <= 0)
        engine_log("quenda: no font strip; the credit lines are left out");
    make_overlay();
    make_credits();
    quenda_reset();
}
