// morphotrack-gifgen: writes the sample production's animated GIFs, all
// made by the engine's own GIF writer, into the data folder.
//
//   morphotrack-gifgen --out DIR [--seeds DIR2]
//
//   DIR/pictures/demo/gifs/orbit.gif    a recording: frames of a drawn
//                          scene through the capture path, Wu's quantiser
//                          giving each frame its own table, endless loop
//   DIR/pictures/demo/gifs/ripple.gif   interlaced images over one global
//                          table of 256 colours
//   DIR/pictures/demo/gifs/sparks.gif   a background, then small images
//                          whose transparent index lets the frames build on
//                          each other
//   DIR/pictures/demo/gifs/tiles.gif    tiles placed over the screen, each
//                          with a small local table
//
// With --seeds the same four kinds are also written very small into DIR2:
// the starting files of the GIF fuzzer.
#include "core/core_state.h"
#include "core/frame_pool.h"
#include "gfxlib/gfx_gif_write.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr double pi = 3.14159265358979323846;

uint8_t channel(double v)
{
    return (uint8_t)std::lround(std::fmin(255.0, std::fmax(0.0, v)));
}

// A scene of soft rings around a point that orbits the middle, as the
// engine's output might look; drawn into a frame of 0x00RRGGBB pixels.
void draw_orbit(std::vector<uint32_t> &frame, int w, int h, int k, int frames)
{
    const double t = 2 * pi * k / frames;
    const double cx = w * (0.5 + 0.25 * std::cos(t)), cy = h * (0.5 + 0.25 * std::sin(t));
    for (int y = 0; y < h; y++) {
        for (int x = 0; x < w; x++) {
            double d = std::hypot(x - cx, y - cy) / (0.05 * w + 1);
            double wave = 0.5 + 0.5 * std::cos(d - 3 * t);
            double sky = (double)y / h;
            uint8_t r = channel(255 * wave * (1 - sky) + 40 * sky);
            uint8_t g = channel(120 * wave + 80 * std::sin(x * 0.05 + t) + 60);
            uint8_t b = channel(200 * (1 - wave) + 55 * sky);
            frame[(size_t)y * w + x] = (uint32_t)r << 16 | (uint32_t)g << 8 | b;
        }
    }
}

// Records `frames` frames through gfx_gif_add_frame, as the gifmaker does.
gfx_gif_file *orbit_gif(int w, int h, int frames)
{
    x_res = w;
    y_res = h;
    std::vector<uint32_t> frame((size_t)w * h), capture((size_t)w * (w + 1));
    void *saved = frame_pool[0];
    frame_pool[0] = capture.data();
    gfx_gif_capture c{};
    c.x1 = w - 1, c.y1 = h - 1;
    c.use_fps = 1, c.fps = 25;
    c.loop = 1, c.loop_forever = 1;
    gfx_gif_free();
    for (int k = 0; k < frames; k++) {
        draw_orbit(frame, w, h, k, frames);
        gfx_gif_add_frame(0, frame.data(), &c);
    }
    frame_pool[0] = saved;
    gfx_gif_file *model = gfx_gif_recording;
    gfx_gif_recording = nullptr;
    return model;
}

// A GIF89a model of a w x h screen with a global table of 1 << bits
// entries (bits 0: none) and an endless loop block.
gfx_gif_file *new_screen(int w, int h, int bits)
{
    gfx_gif_file *model = gfx_gif_new();
    memcpy(model->signature, "GIF89a", 7);
    model->screen->width = w;
    model->screen->height = h;
    model->screen->colour_res = 8;
    if (bits) {
        model->screen->global_map = 1;
        model->screen->map_bits = bits;
        gfx_gif_map_set_count(model->screen->map, 1 << bits);
    }
    gfx_gif_ext *app = gfx_gif_append_ext(model, 255);
    gfx_gif_ext_add(app, reinterpret_cast<const uint8_t *>("NETSCAPE2.0"), 11);
    const uint8_t forever[3] = {1, 0, 0};
    gfx_gif_ext_add(app, forever, 3);
    return model;
}

void add_control(gfx_gif_file *model, int delay, int transparent)
{
    const uint8_t control[4] = {(uint8_t)(transparent >= 0 ? 1 : 0), (uint8_t)delay, (uint8_t)(delay >> 8),
                                (uint8_t)(transparent >= 0 ? transparent : 0)};
    gfx_gif_ext_add(gfx_gif_append_ext(model, 249), control, 4);
}

void set_entry(gfx_gif_colour_map *map, int i, uint8_t r, uint8_t g, uint8_t b)
{
    uint8_t *e = map->entries + i * 4;
    e[0] = 255, e[1] = r, e[2] = g, e[3] = b;
}

gfx_gif_image *add_image(gfx_gif_file *model, int left, int top, int w, int h)
{
    gfx_gif_image *image = gfx_gif_append_image(model);
    image->left = left;
    image->top = top;
    image->width = w;
    image->height = h;
    if (!gfx_gif_image_alloc_rows(image))
        return nullptr;
    return image;
}

// Rings spreading from two centres, over a global table that runs through
// deep blue, teal and gold; every image interlaced.
gfx_gif_file *ripple_gif(int w, int h, int frames)
{
    gfx_gif_file *model = new_screen(w, h, 8);
    for (int i = 0; i < 256; i++) {
        double v = i / 255.0;
        set_entry(model->screen->map, i, channel(255 * v * v), channel(60 + 180 * std::sin(pi * v)),
                  channel(200 * (1 - v) + 40));
    }
    for (int k = 0; k < frames; k++) {
        add_control(model, 6, -1);
        gfx_gif_image *image = add_image(model, 0, 0, w, h);
        if (!image)
            break;
        image->interlaced = 1;
        const double t = 2 * pi * k / frames;
        for (int y = 0; y < h; y++) {
            for (int x = 0; x < w; x++) {
                double a = std::hypot(x - w * 0.3, y - h * 0.4) * 0.15, b = std::hypot(x - w * 0.75, y - h * 0.7) * 0.11;
                double v = 0.5 + 0.25 * std::sin(a - 2 * t) + 0.25 * std::sin(b - 3 * t);
                image->rows[y][x] = (uint8_t)(channel(255 * v) & 0xF8);     // bands compress well
            }
        }
    }
    return model;
}

// A dark background image, then per frame a small image around a moving
// spark: index 0 is transparent, so the sparks leave trails that build up.
gfx_gif_file *sparks_gif(int w, int h, int frames)
{
    gfx_gif_file *model = new_screen(w, h, 4);
    set_entry(model->screen->map, 0, 0, 0, 0);
    for (int i = 1; i < 16; i++)
        set_entry(model->screen->map, i, channel(40 + 14 * i), channel(8 * i), channel(120 - 6 * i));
    add_control(model, 8, -1);
    gfx_gif_image *back = add_image(model, 0, 0, w, h);
    for (int y = 0; back && y < h; y++)
        for (int x = 0; x < w; x++)
            back->rows[y][x] = (uint8_t)(1 + (y * 3 / h));
    const int size = std::max(4, h / 6);
    for (int k = 0; k < frames; k++) {
        const double t = 2 * pi * k / frames;
        int cx = (int)(w / 2 + (w / 2 - size) * std::sin(2 * t)), cy = (int)(h / 2 + (h / 2 - size) * std::sin(3 * t));
        int left = std::max(0, cx - size / 2), top = std::max(0, cy - size / 2);
        int iw = std::min(size, w - left), ih = std::min(size, h - top);
        add_control(model, 4, 0);
        gfx_gif_image *image = add_image(model, left, top, iw, ih);
        if (!image)
            break;
        for (int y = 0; y < ih; y++) {
            for (int x = 0; x < iw; x++) {
                double d = std::hypot(x - iw / 2.0, y - ih / 2.0) / (size / 2.0);
                image->rows[y][x] = d < 1 ? (uint8_t)(15 - (int)(d * 11)) : 0;
            }
        }
    }
    return model;
}

// Square tiles laid over the screen one by one, each image with a local
// table of 8 shades of its own hue; no global table at all.
gfx_gif_file *tiles_gif(int w, int h, int tile)
{
    gfx_gif_file *model = new_screen(w, h, 0);
    int k = 0;
    for (int ty = 0; ty + tile <= h; ty += tile) {
        for (int tx = 0; tx + tile <= w; tx += tile, k++) {
            add_control(model, 5, -1);
            gfx_gif_image *image = add_image(model, tx, ty, tile, tile);
            if (!image)
                return model;
            image->local_map = 1;
            image->map_bits = 3;
            gfx_gif_map_set_count(image->map, 8);
            const double hue = k * 0.61803398875 * 2 * pi;
            for (int i = 0; i < 8; i++) {
                double v = (i + 1) / 8.0;
                set_entry(image->map, i, channel(v * (128 + 127 * std::cos(hue))),
                          channel(v * (128 + 127 * std::cos(hue + 2.1))), channel(v * (128 + 127 * std::cos(hue + 4.2))));
            }
            for (int y = 0; y < tile; y++)
                for (int x = 0; x < tile; x++)
                    image->rows[y][x] = (uint8_t)((std::abs(x - tile / 2) + std::abs(y - tile / 2)) * 8 / tile % 8);
        }
    }
    return model;
}

bool write_gif(const std::filesystem::path &dir, const char *name, gfx_gif_file *model)
{
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    std::string path = (dir / name).string();
    bool ok = model && gfx_gif_write(path.c_str(), model);
    gfx_gif_file_free(model);
    if (!ok)
        fprintf(stderr, "morphotrack-gifgen: cannot write %s\n", path.c_str());
    return ok;
}

}  // namespace

int main(int argc, char **argv)
{
    std::string out, seeds;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (strcmp(argv[i], "--out") == 0)
            out = argv[i + 1];
        else if (strcmp(argv[i], "--seeds") == 0)
            seeds = argv[i + 1];
    }
    if (out.empty() && seeds.empty()) {
        fprintf(stderr, "usage: morphotrack-gifgen --out DIR [--seeds DIR]\n");
        return 2;
    }
    bool ok = true;
    if (!out.empty()) {
        std::filesystem::path dir = std::filesystem::path(out) / "pictures" / "demo" / "gifs";
        ok = write_gif(dir, "orbit.gif", orbit_gif(320, 180, 24)) && ok;
        ok = write_gif(dir, "ripple.gif", ripple_gif(240, 160, 16)) && ok;
        ok = write_gif(dir, "sparks.gif", sparks_gif(256, 144, 40)) && ok;
        ok = write_gif(dir, "tiles.gif", tiles_gif(320, 180, 20)) && ok;
    }
    if (!seeds.empty()) {
        std::filesystem::path dir(seeds);
        ok = write_gif(dir, "orbit.gif", orbit_gif(12, 8, 3)) && ok;
        ok = write_gif(dir, "ripple.gif", ripple_gif(11, 9, 2)) && ok;
        ok = write_gif(dir, "sparks.gif", sparks_gif(16, 12, 3)) && ok;
        ok = write_gif(dir, "tiles.gif", tiles_gif(12, 8, 4)) && ok;
    }
    return ok ? 0 : 1;
}
