// ffmpeg's side of a peer comparison whose work starts or ends in a coded
// picture, as one more benchmark of an engine benchmark program
// ("bm_lavc_peer"), so both sides run in one process and Google
// Benchmark's random interleaving mixes their samples. Registered only
// when LAVC_PEER_DECODE or LAVC_PEER_ENCODE is set:
//   LAVC_PEER_DECODE    a file (a JPEG, an MJPEG AVI ...): its packets are
//                       read into memory once; an iteration decodes the next
//                       one and runs LAVFI_PEER_GRAPH on the picture ([0:v])
//   LAVC_PEER_FEEDBACK  "FORMAT:WxH": the graph's [1:v] is its own previous
//                       output (black at first), as a cross-fade from the
//                       last frame shown needs
//   LAVC_PEER_ENCODE    an encoder: an iteration runs LAVFI_PEER_GRAPH on the
//                       next raw frame of LAVFI_PEER_INPUTS' first file (a
//                       file may hold several frames, taken round and round)
//                       and codes its output into a packet in memory
//   LAVC_PEER_OPTIONS   the encoder's options, "key=value:key=value"
//   LAVFI_PEER_THREADS  the codec's, the graph's and every filter's threads
// An iteration is timed from the packet in to the picture out (decode) or
// from the frame into the graph to the packet out (encode); the copy of a
// raw frame into a fresh frame is not timed. What ran (the codec's
// threading, the graph's threads and conversions) is printed once on
// standard error, prefixed "lavc_peer:".
#include "lavc_peer.h"
#include "lavfi_peer.h"

extern "C" {
#include <libavutil/imgutils.h>
}

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

const char *lavc_peer_env(const char *name)
{
    const char *v = getenv(name);
    return v ? v : "";
}

struct lavc_peer_bm_setup {
    int threads = std::max(1, atoi(lavc_peer_env("LAVFI_PEER_THREADS")));
    std::unique_ptr<lavc_peer_decoder> decoder;
    std::unique_ptr<lavc_peer_encoder> encoder;
    std::unique_ptr<lavfi_peer_graph> graph;
    std::vector<std::vector<uint8_t>> files;
    std::vector<lavfi_peer_input> raw;  // the encoder's frames, one per frame of the file
    size_t next_raw = 0;
    AVFrame *in[2] = {av_frame_alloc(), av_frame_alloc()};
    AVFrame *out = av_frame_alloc();
    bool feedback = false;

    lavc_peer_bm_setup()
    {
        const std::string graph_text = lavc_peer_env("LAVFI_PEER_GRAPH");
        std::vector<lavfi_peer_input> inputs;
        if (*lavc_peer_env("LAVC_PEER_DECODE")) {
            decoder = std::make_unique<lavc_peer_decoder>(lavc_peer_env("LAVC_PEER_DECODE"), threads);
            const AVFrame *first = decoder->decode();
            inputs.push_back({(AVPixelFormat)first->format, first->width, first->height, nullptr});
            feedback = *lavc_peer_env("LAVC_PEER_FEEDBACK") != '\0';
            if (feedback)
                add_feedback(lavc_peer_env("LAVC_PEER_FEEDBACK"), inputs);
        } else {
            read_raw();
            inputs.push_back(raw[0]);
        }
        graph = std::make_unique<lavfi_peer_graph>(graph_text.empty() ? "null" : graph_text, inputs, threads);
        std::string what = decoder ? decoder->describe() : "";
        if (!decoder) {
            next_frame();
            while (!graph->filter(in, out))
                next_frame();
            encoder = std::make_unique<lavc_peer_encoder>(lavc_peer_env("LAVC_PEER_ENCODE"),
                                                          lavc_peer_env("LAVC_PEER_OPTIONS"), threads, out);
            av_frame_unref(out);
            what = encoder->describe() + ", " + std::to_string(raw.size()) + " raw frames in memory";
        }
        const std::string converted = graph->conversions();
        fprintf(stderr, "lavc_peer: %s (ffmpeg %s); filters: %s; %s; converted on its own: %s\n", what.c_str(),
                av_version_info(), graph_text.empty() ? "none" : graph_text.c_str(), graph->threads().c_str(),
                converted.empty() ? "nothing" : converted.c_str());
        run();
        run();
    }

    // [1:v]: a black frame of FORMAT:WxH, then each output in turn.
    void add_feedback(const std::string &spec, std::vector<lavfi_peer_input> &inputs)
    {
        lavfi_peer_input last{AV_PIX_FMT_NONE, 0, 0, nullptr};
        const size_t colon = spec.find(':');
        last.format = lavfi_peer_format(spec.substr(0, colon).c_str());
        if (colon == std::string::npos || sscanf(spec.c_str() + colon + 1, "%dx%d", &last.width, &last.height) != 2) {
            fprintf(stderr, "LAVC_PEER_FEEDBACK %s: expected FORMAT:WxH\n", spec.c_str());
            exit(1);
        }
        files.emplace_back(1);
        const int bytes = av_image_get_buffer_size(last.format, last.width, last.height, 1);
        files.back().assign(bytes > 0 ? (size_t)bytes : 1, 0);
        last.bytes = files.back().data();
        lavfi_peer_fill(in[1], last);
        inputs.push_back(last);
    }

    void read_raw()
    {
        std::vector<lavfi_peer_input> inputs;
        std::istringstream words(lavc_peer_env("LAVFI_PEER_INPUTS"));
        std::string spec;
        words >> spec;
        if (!lavfi_peer_read_inputs({spec}, files, inputs))
            exit(1);
        const size_t frame = (size_t)av_image_get_buffer_size(inputs[0].format, inputs[0].width, inputs[0].height, 1);
        for (size_t at = 0; at + frame <= files.back().size(); at += frame) {
            raw.push_back(inputs[0]);
            raw.back().bytes = files.back().data() + at;
        }
    }

    // The encoder's next raw frame, copied into a fresh frame (not timed).
    void next_frame()
    {
        av_frame_unref(in[0]);
        lavfi_peer_fill(in[0], raw[next_raw]);
        next_raw = (next_raw + 1) % raw.size();
    }

    double run()
    {
        if (encoder)
            next_frame();
        const auto start = lavfi_peer_clock::now();
        if (decoder) {
            av_frame_unref(in[0]);
            av_frame_ref(in[0], decoder->decode());
        }
        double skipped = 0;
        while (!graph->filter(in, out)) {
            // A graph that holds frames back gets more; only an encoder's
            // next frame has an untimed copy to take out.
            const auto copy = lavfi_peer_clock::now();
            if (encoder)
                next_frame();
            skipped += encoder ? lavfi_peer_ms_since(copy) : 0;
            if (decoder) {
                av_frame_unref(in[0]);
                av_frame_ref(in[0], decoder->decode());
            }
        }
        if (encoder)
            benchmark::DoNotOptimize(encoder->encode(out));
        if (feedback) {
            av_frame_unref(in[1]);
            av_frame_move_ref(in[1], out);
        } else {
            av_frame_unref(out);
        }
        return lavfi_peer_ms_since(start) - skipped;
    }
};

// Built on the benchmark's first run only; used from the benchmark thread only.
lavc_peer_bm_setup &lavc_peer_bm()
{
    static lavc_peer_bm_setup s;
    return s;
}

void bm_lavc_peer(benchmark::State &state)
{
    lavc_peer_bm_setup &s = lavc_peer_bm();
    for (auto _ : state)
        state.SetIterationTime(s.run() / 1000);
    state.counters["threads"] = s.threads;
}

const bool lavc_peer_bm_registered = [] {
    if (getenv("LAVC_PEER_DECODE") || getenv("LAVC_PEER_ENCODE"))
        benchmark::RegisterBenchmark("bm_lavc_peer", bm_lavc_peer)->UseManualTime()->Unit(benchmark::kMillisecond);
    return true;
}();

}  // namespace
