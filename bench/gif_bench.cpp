// The GIF reader against Debian's libgif, and the quantise-and-write of
// the GIF recording, at 1920 x 1080.
//
// bm_gif_decode_* decode one 60-frame 1920 x 1080 GIF that our writer made,
// held in memory: ours with gfx_gif_read_memory, libgif with DGifSlurp.
// Before timing, both decoders' index rows and tables are compared for that
// file and for every GIF in the folder GIF_BENCH_CHECK (the sample
// production's and the fuzzer's seeds); a difference ends the program.
// bm_gif_decode_copy copies the same number of index bytes.
//
// bm_gif_quantise_write is one frame of the recording: Wu's quantiser and
// the LZW writer; bm_gif_quantise_copy copies the frame's bytes. With
// GIF_BENCH_FRAMES set to a folder, the frames are written there as
// frames.bgra and our file of them as ours.gif, for bench/gif_ratio.sh.
//
// Threads: GIF_BENCH_THREADS (default 1) OpenMP threads; decoding is serial
// on both sides.
#include "gfxlib/gfx_gif.h"
#include "gfxlib/gfx_gif_write.h"
#include "gfxlib/gfx_gif_wu.h"

#include <benchmark/benchmark.h>
#include <gif_lib.h>
#include <omp.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int FW = 1920, FH = 1080, decode_frames = 60, ratio_frames = 30;

// A scene as the engine might output: soft rings about an orbiting centre,
// a gradient sky and some fine texture, which makes the colour tables and
// the LZW strings work.
void draw_frame(uint32_t *frame, int k)
{
    const double t = 2 * 3.14159265358979 * k / decode_frames;
    const double cx = FW * (0.5 + 0.3 * std::cos(t)), cy = FH * (0.5 + 0.3 * std::sin(t));
#pragma omp parallel for schedule(static)
    for (int y = 0; y < FH; y++) {
        for (int x = 0; x < FW; x++) {
            double d = std::hypot(x - cx, y - cy) * 0.02;
            double wave = 0.5 + 0.5 * std::cos(d - 3 * t);
            double sky = (double)y / FH;
            int grain = ((x * 7 + y * 13 + k * 5) % 11) - 5;
            int r = (int)(255 * wave * (1 - sky) + 40 * sky) + grain;
            int g = (int)(120 * wave + 80 * std::sin(x * 0.01 + t) + 60) + grain;
            int b = (int)(200 * (1 - wave) + 55 * sky) - grain;
            r = r < 0 ? 0 : r > 255 ? 255 : r;
            g = g < 0 ? 0 : g > 255 ? 255 : g;
            b = b < 0 ? 0 : b > 255 ? 255 : b;
            // Opaque: ffmpeg reads the fourth byte of bgra as alpha.
            frame[(size_t)y * FW + x] = 0xFF000000u | (uint32_t)r << 16 | (uint32_t)g << 8 | (uint32_t)b;
        }
    }
}

// The recording's image of one frame: quantised indices and table.
gfx_gif_image *frame_image(gfx_gif_file *model, const uint32_t *frame)
{
    gfx_gif_image *image = gfx_gif_append_image(model);
    image->width = FW;
    image->height = FH;
    image->local_map = 1;
    image->map_bits = 8;
    gfx_gif_map_set_count(image->map, 256);
    gfx_gif_image_alloc_rows(image);
    gfx_wu_quantize(frame, (int64_t)FW * FH, image->pixels, image->map->entries);
    return image;
}

gfx_gif_file *new_model()
{
    gfx_gif_file *model = gfx_gif_new();
    model->screen->width = FW;
    model->screen->height = FH;
    model->screen->colour_res = 8;
    model->screen->map_bits = 8;
    return model;
}

struct memory_source {
    const std::vector<uint8_t> *bytes;
    size_t pos;
};

int libgif_read(GifFileType *gif, GifByteType *out, int n)
{
    auto *src = static_cast<memory_source *>(gif->UserData);
    size_t take = std::min((size_t)n, src->bytes->size() - src->pos);
    memcpy(out, src->bytes->data() + src->pos, take);
    src->pos += take;
    return (int)take;
}

GifFileType *libgif_slurp(const std::vector<uint8_t> &bytes, memory_source &src)
{
    src = {&bytes, 0};
    int error = 0;
    GifFileType *gif = DGifOpen(&src, libgif_read, &error);
    if (gif && DGifSlurp(gif) != GIF_OK) {
        DGifCloseFile(gif, &error);
        return nullptr;
    }
    return gif;
}

// Our model against libgif's: the same images with the same index rows and
// the same colour tables. Empty text when they agree.
std::string compare_decoders(const std::vector<uint8_t> &bytes)
{
    memory_source src;
    GifFileType *gif = libgif_slurp(bytes, src);
    gfx_gif_file *model = gfx_gif_read_memory(bytes.data(), bytes.size());
    std::string diff;
    std::vector<const gfx_gif_image *> images;
    for (int i = 0; model && i < model->block_count; i++)
        if (model->blocks[i]->image)
            images.push_back(model->blocks[i]->image);
    if (!gif || !model)
        diff = "a decoder refused the file";
    else if ((int)images.size() != gif->ImageCount)
        diff = "image counts " + std::to_string(images.size()) + " and " + std::to_string(gif->ImageCount);
    for (size_t k = 0; diff.empty() && k < images.size(); k++) {
        const SavedImage &s = gif->SavedImages[k];
        const gfx_gif_image *im = images[k];
        if (s.ImageDesc.Width != im->width || s.ImageDesc.Height != im->height)
            diff = "image " + std::to_string(k) + " sizes differ";
        else if (memcmp(s.RasterBits, im->pixels, (size_t)im->width * im->height) != 0)
            diff = "image " + std::to_string(k) + " index rows differ";
        const ColorMapObject *map = s.ImageDesc.ColorMap ? s.ImageDesc.ColorMap : gif->SColorMap;
        const gfx_gif_colour_map *ours = im->map->count ? im->map : model->screen->map;
        for (int e = 0; diff.empty() && map && e < map->ColorCount; e++) {
            const GifColorType &c = map->Colors[e];
            const uint8_t *o = ours->entries + e * 4;
            if (e >= ours->count || c.Red != o[1] || c.Green != o[2] || c.Blue != o[3])
                diff = "image " + std::to_string(k) + " table entry " + std::to_string(e) + " differs";
        }
    }
    int error = 0;
    if (gif)
        DGifCloseFile(gif, &error);
    gfx_gif_file_free(model);
    return diff;
}

std::vector<uint8_t> read_bytes(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void check_or_die(const std::vector<uint8_t> &bytes, const std::string &name)
{
    std::string diff = compare_decoders(bytes);
    if (!diff.empty()) {
        fprintf(stderr, "gif_bench: %s: %s\n", name.c_str(), diff.c_str());
        exit(1);
    }
}

struct decode_setup {
    std::vector<uint8_t> bytes;
    int64_t index_bytes = (int64_t)FW * FH * decode_frames;

    decode_setup()
    {
        std::vector<uint32_t> frame((size_t)FW * FH);
        gfx_gif_file *model = new_model();
        for (int k = 0; k < decode_frames; k++) {
            draw_frame(frame.data(), k);
            frame_image(model, frame.data());
        }
        gfx_gif_encode(model, bytes);
        gfx_gif_file_free(model);
        check_or_die(bytes, "the 60-frame file");
        int checked = 1;
        if (const char *dir = getenv("GIF_BENCH_CHECK")) {
            std::error_code ec;
            for (const auto &entry : std::filesystem::recursive_directory_iterator(dir, ec)) {
                if (entry.path().extension() != ".gif")
                    continue;
                check_or_die(read_bytes(entry.path().string()), entry.path().string());
                checked++;
            }
        }
        fprintf(stderr, "gif_bench: our reader and DGifSlurp give the same index rows and tables for %d files\n",
                checked);
    }
};

decode_setup &decode_file()
{
    static decode_setup s;
    return s;
}

void set_threads()
{
    const char *t = getenv("GIF_BENCH_THREADS");
    omp_set_num_threads(t ? std::max(1, atoi(t)) : 1);
}

void bm_gif_decode_ours(benchmark::State &state)
{
    set_threads();
    decode_setup &s = decode_file();
    for (auto _ : state) {
        gfx_gif_file *model = gfx_gif_read_memory(s.bytes.data(), s.bytes.size());
        benchmark::DoNotOptimize(model);
        gfx_gif_file_free(model);
    }
    state.SetBytesProcessed((int64_t)state.iterations() * s.index_bytes);
}
BENCHMARK(bm_gif_decode_ours)->Unit(benchmark::kMillisecond);

void bm_gif_decode_libgif(benchmark::State &state)
{
    set_threads();
    decode_setup &s = decode_file();
    for (auto _ : state) {
        memory_source src;
        GifFileType *gif = libgif_slurp(s.bytes, src);
        benchmark::DoNotOptimize(gif);
        int error = 0;
        DGifCloseFile(gif, &error);
    }
    state.SetBytesProcessed((int64_t)state.iterations() * s.index_bytes);
}
BENCHMARK(bm_gif_decode_libgif)->Unit(benchmark::kMillisecond);

void bm_gif_decode_copy(benchmark::State &state)
{
    decode_setup &s = decode_file();
    std::vector<uint8_t> from((size_t)FW * FH, 1), to((size_t)FW * FH);
    for (auto _ : state) {
        for (int k = 0; k < decode_frames; k++) {
            memcpy(to.data(), from.data(), to.size());
            benchmark::ClobberMemory();
        }
    }
    state.SetBytesProcessed((int64_t)state.iterations() * s.index_bytes);
}
BENCHMARK(bm_gif_decode_copy)->Unit(benchmark::kMillisecond);

struct frames_setup {
    std::vector<std::vector<uint32_t>> frames;

    frames_setup()
    {
        frames.assign(ratio_frames, std::vector<uint32_t>((size_t)FW * FH));
        for (int k = 0; k < ratio_frames; k++)
            draw_frame(frames[k].data(), k * 2);
        const char *dir = getenv("GIF_BENCH_FRAMES");
        if (!dir)
            return;
        std::string folder(dir);
        if (FILE *f = fopen((folder + "/frames.bgra").c_str(), "wb")) {
            for (const auto &frame : frames)
                fwrite(frame.data(), 4, frame.size(), f);
            fclose(f);
        }
        gfx_gif_file *model = new_model();
        for (const auto &frame : frames)
            frame_image(model, frame.data());
        gfx_gif_write((folder + "/ours.gif").c_str(), model);
        gfx_gif_file_free(model);
    }
};

frames_setup &ratio_input()
{
    static frames_setup s;
    return s;
}

// One frame of the recording: quantise, then LZW-write the image.
void bm_gif_quantise_write(benchmark::State &state)
{
    set_threads();
    frames_setup &s = ratio_input();
    std::vector<uint8_t> out;
    out.reserve((size_t)FW * FH * 2);
    gfx_gif_file *model = new_model();
    gfx_gif_image *image = frame_image(model, s.frames[0].data());
    size_t k = 0;
    for (auto _ : state) {
        const std::vector<uint32_t> &frame = s.frames[k++ % s.frames.size()];
        gfx_wu_quantize(frame.data(), (int64_t)FW * FH, image->pixels, image->map->entries);
        out.clear();
        gfx_gif_write_image(out, image, model->screen);
        benchmark::DoNotOptimize(out.data());
    }
    gfx_gif_file_free(model);
    state.SetBytesProcessed((int64_t)state.iterations() * FW * FH * 4);
}
BENCHMARK(bm_gif_quantise_write)->Unit(benchmark::kMillisecond);

void bm_gif_quantise_copy(benchmark::State &state)
{
    frames_setup &s = ratio_input();
    std::vector<uint32_t> to((size_t)FW * FH);
    size_t k = 0;
    for (auto _ : state) {
        const std::vector<uint32_t> &frame = s.frames[k++ % s.frames.size()];
        memcpy(to.data(), frame.data(), to.size() * 4);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * FW * FH * 4);
}
BENCHMARK(bm_gif_quantise_copy)->Unit(benchmark::kMillisecond);

}  // namespace
