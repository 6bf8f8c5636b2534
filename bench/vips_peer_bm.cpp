// libvips's rank filter as one more benchmark of a stage benchmark program,
// for the medians no ffmpeg filter has: vips_rank over a window of W x H
// pixels takes the median of each band (each byte of a pixel) on its own,
// a one-row or one-column window among them, as MEDIAN's. Both sides then
// run in one process and Google Benchmark's random interleaving mixes
// their samples. Registered as "bm_vips_rank" only when VIPS_PEER_RANK is
// set:
//   VIPS_PEER_RANK     the window, "WxH" (9x1 is a 1 x 9 median along rows)
//   VIPS_PEER_INPUT    a raw frame of 1920 x 1080 four-byte pixels
//   VIPS_PEER_THREADS  vips's worker threads (default 1)
// Each iteration is one whole output frame, from the image held in memory
// to a frame of the same size in memory (vips_image_write_to_memory);
// vips's operation cache is off, so every frame is computed afresh. The
// output's size is reported as counters, so a run shows it matches ours.
#include <benchmark/benchmark.h>
#include <vips/vips.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

constexpr int vips_peer_width = 1920, vips_peer_height = 1080;

struct vips_peer_setup {
    std::vector<uint8_t> bytes;
    VipsImage *in = nullptr;
    int window_w = 1, window_h = 1, threads = 1;

    vips_peer_setup()
    {
        if (VIPS_INIT("vips_peer"))
            vips_error_exit("vips start-up");
        if (sscanf(getenv("VIPS_PEER_RANK"), "%dx%d", &window_w, &window_h) != 2 || window_w < 1 || window_h < 1) {
            fprintf(stderr, "VIPS_PEER_RANK %s: expected WxH\n", getenv("VIPS_PEER_RANK"));
            exit(1);
        }
        if (const char *t = getenv("VIPS_PEER_THREADS"))
            threads = std::max(1, atoi(t));
        vips_concurrency_set(threads);
        vips_cache_set_max(0);
        std::ifstream file(getenv("VIPS_PEER_INPUT") ? getenv("VIPS_PEER_INPUT") : "", std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        const size_t need = (size_t)vips_peer_width * vips_peer_height * 4;
        if (bytes.size() < need) {
            fprintf(stderr, "VIPS_PEER_INPUT: %zu bytes read, a frame needs %zu\n", bytes.size(), need);
            exit(1);
        }
        in = vips_image_new_from_memory(bytes.data(), need, vips_peer_width, vips_peer_height, 4, VIPS_FORMAT_UCHAR);
        if (!in)
            vips_error_exit("image from memory");
    }

    // One output frame; its size in pixels goes to w and h.
    void run(int &w, int &h)
    {
        VipsImage *out = nullptr;
        if (vips_rank(in, &out, window_w, window_h, window_w * window_h / 2, nullptr))
            vips_error_exit("vips_rank");
        size_t size = 0;
        void *frame = vips_image_write_to_memory(out, &size);
        if (!frame)
            vips_error_exit("write to memory");
        w = vips_image_get_width(out);
        h = vips_image_get_height(out);
        benchmark::DoNotOptimize(frame);
        g_free(frame);
        g_object_unref(out);
    }
};

// Built on the benchmark's first run only; used from the benchmark thread.
vips_peer_setup &vips_peer()
{
    static vips_peer_setup s;
    return s;
}

void bm_vips_rank(benchmark::State &state)
{
    vips_peer_setup &s = vips_peer();
    int w = 0, h = 0;
    s.run(w, h);
    for (auto _ : state)
        s.run(w, h);
    state.counters["threads"] = s.threads;
    state.counters["out_w"] = w;
    state.counters["out_h"] = h;
}

const bool vips_peer_registered = [] {
    if (getenv("VIPS_PEER_RANK"))
        benchmark::RegisterBenchmark("bm_vips_rank", bm_vips_rank)->UseRealTime()->Unit(benchmark::kMillisecond);
    return true;
}();

}  // namespace
