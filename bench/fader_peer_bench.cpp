// Fader modes against ffmpeg's filters (libavfilter, in this process) on
// the very same bytes at 1920 x 1080: both sides get their inputs from
// memory, every input written afresh before every timed run outside the
// timing (ffmpeg's side copies them into new frames, the engine's rewrites
// its left and right frames and the map in place, row by row), and run
// with the same thread count (the engine's fader team, the filter graph's
// nb_threads). Each pair is timed several times, the two sides' samples
// interleaved in a random order; the minimum
// and the median are printed with the ratios engine / ffmpeg of both
// (below 1: the engine is faster).
//
// What differs: ffmpeg's filters work on planar frames, so the 8 MB of a
// frame go in as four planes (gbrap, yuva444p); per-byte operations see the
// same bytes either way. lumakey's overlay takes its main input as
// yuv444p (three planes) and writes three planes where the engine writes
// four bytes a pixel. maskedmerge reads a mask byte per plane byte (the
// map four times over); mapalfa reads one map byte per pixel and looks its
// weight up. blend's addition, difference and multiply are saturating
// sum, absolute difference and product; the engine's modes at 128 are
// their fader formulas (addsatur at 128 is R + L / 2, dif shows -d - 1,
// colorize at 128 is the product).
//
// Usage: fader_peer_bench [threads] [repeats] [mode,mode...]   (default
// every mode but cross; bench/fader_ratio.sh asks for cross)
#include "fader_workload.h"

#include "lavfi_peer.h"

extern "C" {
#include <libavutil/log.h>
}

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

struct peer_pair {
    const char *mode;       // the engine's mode, run at 128
    const char *label;      // the filter as printed
    const char *filters;    // ffmpeg's graph from [0:v], [1:v] (and [2:v]) to [out]
    AVPixelFormat left_format, right_format;
    bool map_input;         // [2:v] is the fader map, four planes of it
};

// Frames of frame_ms each that make a sample of about sample_ms.
constexpr double sample_ms = 25;
int frames_for(double frame_ms)
{
    return std::clamp((int)(sample_ms / std::max(frame_ms, 0.01) + 0.5), 1, 200);
}

}  // namespace

int main(int argc, char **argv)
{
    const int threads = argc > 1 ? std::max(1, atoi(argv[1])) : 4;
    const int repeats = argc > 2 ? std::max(3, atoi(argv[2])) : 15;
    av_log_set_level(AV_LOG_ERROR);
    fader_workload w(threads);
    std::mt19937 shuffler{std::random_device{}()};
    const size_t plane = fader_workload::pixels;
    std::vector<uint8_t> map4(plane * 4);
    for (int p = 0; p < 4; p++)
        memcpy(map4.data() + p * plane, w.map.data(), plane);

    const std::string only = argc > 3 ? std::string(",") + argv[3] + "," : "";
    const peer_pair pairs[] = {
        {"cross", "blend=all_mode=normal:all_opacity=0.5", "[0:v][1:v]blend=all_mode=normal:all_opacity=0.5[out]", AV_PIX_FMT_GBRAP, AV_PIX_FMT_GBRAP, false},
        {"addsatur", "blend=all_mode=addition", "[0:v][1:v]blend=all_mode=addition[out]", AV_PIX_FMT_GBRAP, AV_PIX_FMT_GBRAP, false},
        {"add", "blend=all_mode=addition", "[0:v][1:v]blend=all_mode=addition[out]", AV_PIX_FMT_GBRAP, AV_PIX_FMT_GBRAP, false},
        {"dif", "blend=all_mode=difference", "[0:v][1:v]blend=all_mode=difference[out]", AV_PIX_FMT_GBRAP, AV_PIX_FMT_GBRAP, false},
        {"colorize", "blend=all_mode=multiply", "[0:v][1:v]blend=all_mode=multiply[out]", AV_PIX_FMT_GBRAP, AV_PIX_FMT_GBRAP, false},
        {"mapalfa", "maskedmerge", "[0:v][1:v][2:v]maskedmerge[out]", AV_PIX_FMT_GBRAP, AV_PIX_FMT_GBRAP, true},
        {"lumakey", "lumakey=threshold=0.5:tolerance=0.1,overlay", "[1:v]lumakey=threshold=0.5:tolerance=0.1[k];[0:v][k]overlay=format=yuv444[out]",
         AV_PIX_FMT_YUV444P, AV_PIX_FMT_YUVA444P, false},
    };
    const char *wait = getenv("OMP_WAIT_POLICY");
    printf("fader modes against ffmpeg %s filters, 1920x1080, %d thread%s on both sides, %d samples each "
           "in a random order (a sample: the mean of frames lasting about %.0f ms), OpenMP wait policy %s\n",
           av_version_info(), threads, threads == 1 ? "" : "s", repeats, sample_ms,
           wait ? wait : "unset: the engine's own waits");
    printf("%-10s %-44s %8s %8s %8s %8s %9s %9s\n", "mode", "ffmpeg", "eng min", "eng med", "ff min", "ff med",
           "ratio min", "ratio med");
    for (const peer_pair &p : pairs) {
        if (only.empty() ? strcmp(p.mode, "cross") == 0 : only.find(std::string(",") + p.mode + ",") == std::string::npos)
            continue;
        const int wd = fader_workload::width, ht = fader_workload::height;
        std::vector<lavfi_peer_input> inputs = {
            {p.left_format, wd, ht, reinterpret_cast<const uint8_t *>(w.pristine.data())},
            {p.right_format, wd, ht, reinterpret_cast<const uint8_t *>(w.right.data())}};
        if (p.map_input)
            inputs.push_back({AV_PIX_FMT_GBRAP, wd, ht, map4.data()});
        lavfi_peer_graph graph(p.filters, inputs, threads);
        const fader_mode *mode = fader_mode_find(p.mode);
        std::vector<double> engine, peer, engine_cpu, peer_cpu;
        // Warm both up; the first times choose how many frames make one
        // sample on each side: a sample is the mean of enough frames to
        // last sample_ms, so one preempted frame moves it little and the
        // two sides' samples last about as long.
        w.fresh_inputs();
        auto start = lavfi_peer_clock::now();
        fader_workload::run(mode, 128);
        const int engine_frames = frames_for(lavfi_peer_ms_since(start));
        const int peer_frames = frames_for(graph.run());
        // Both sides' samples in a random order (as Google Benchmark's
        // random interleaving runs them), so neither side always follows
        // the other: a side whose sample always comes second would meet
        // the caches and the processors' clocks the first left behind.
        std::vector<bool> order(2 * (size_t)repeats);
        std::fill(order.begin(), order.begin() + repeats, true);
        std::shuffle(order.begin(), order.end(), shuffler);
        for (const bool engine_side : order) {
            double sum = 0, cpu = 0;
            if (engine_side) {
                for (int k = 0; k < engine_frames; k++) {
                    w.fresh_inputs();
                    const double cpu_start = lavfi_peer_cpu_ms();
                    start = lavfi_peer_clock::now();
                    fader_workload::run(mode, 128);
                    sum += lavfi_peer_ms_since(start);
                    cpu += lavfi_peer_cpu_ms() - cpu_start;
                }
                engine.push_back(sum / engine_frames);
                engine_cpu.push_back(cpu / engine_frames);
            } else {
                for (int k = 0; k < peer_frames; k++) {
                    sum += graph.run();
                    cpu += graph.last_cpu_ms();
                }
                peer.push_back(sum / peer_frames);
                peer_cpu.push_back(cpu / peer_frames);
            }
        }
        lavfi_peer_stats e = lavfi_peer_summary(engine), f = lavfi_peer_summary(peer);
        printf("%-10s %-44s %8.3f %8.3f %8.3f %8.3f %9.3g %9.3g\n", p.mode, p.label, e.min, e.median, f.min,
               f.median, e.min / f.min, e.median / f.median);
        // On one thread the process's processor time is the work's own,
        // whatever share of the processor the system gave it: on a busy
        // machine a steadier figure than the clock on the wall.
        if (threads == 1) {
            lavfi_peer_stats ec = lavfi_peer_summary(engine_cpu), fc = lavfi_peer_summary(peer_cpu);
            printf("%-10s %-44s %8.3f %8.3f %8.3f %8.3f %9.3g %9.3g\n", "", "(processor time, same samples)", ec.min,
                   ec.median, fc.min, fc.median, ec.min / fc.min, ec.median / fc.median);
        }
        if (!graph.conversions().empty())
            printf("           (ffmpeg converted formats on its own: %s)\n", graph.conversions().c_str());
    }
    return 0;
}
