// ffmpeg's side of the peer scripts in bench/: one filter graph timed in
// this process through libavfilter (bench/lavfi_peer.h) on raw frames read
// into memory first. Prints the mean milliseconds per output frame over
// at least SECONDS of timed frames (after two untimed ones), as the
// engine's Google Benchmark runs report a mean over their minimum time,
// and on standard error the libavfilter version, the threads the filters
// ran with and the conversions the graph added. SECONDS 0 prints only
// the latter, running no frame.
//
// Usage: lavfi_peer_time THREADS SECONDS GRAPH [FORMAT:FILE[:WxH]]...
//   GRAPH is ffmpeg's -filter_complex text over [0:v], [1:v] ...; each input
//   is a raw frame of ffmpeg's pixel format FORMAT, 1920 x 1080 unless WxH
//   says otherwise.
#include "lavfi_peer.h"

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
}

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

int main(int argc, char **argv)
{
    if (argc < 4) {
        fprintf(stderr, "usage: lavfi_peer_time THREADS SECONDS GRAPH [FORMAT:FILE[:WxH]]...\n");
        return 2;
    }
    const int threads = std::max(1, atoi(argv[1]));
    const double budget_ms = atof(argv[2]) * 1000;
    av_log_set_level(AV_LOG_ERROR);

    // The frames' bytes; moving the vectors as this grows keeps their data.
    std::vector<std::vector<uint8_t>> files;
    std::vector<lavfi_peer_input> inputs;
    for (int i = 4; i < argc; i++) {
        const std::string spec = argv[i];
        const size_t colon = spec.find(':');
        const size_t size_at = colon == std::string::npos ? colon : spec.find(':', colon + 1);
        lavfi_peer_input in{AV_PIX_FMT_NONE, 1920, 1080, nullptr};
        if (colon == std::string::npos ||
            (size_at != std::string::npos && sscanf(spec.c_str() + size_at + 1, "%dx%d", &in.width, &in.height) != 2)) {
            fprintf(stderr, "input %s: expected FORMAT:FILE[:WxH]\n", argv[i]);
            return 2;
        }
        in.format = lavfi_peer_format(spec.substr(0, colon).c_str());
        const std::string path = spec.substr(colon + 1, size_at == std::string::npos ? size_at : size_at - colon - 1);
        std::ifstream file(path, std::ios::binary);
        files.emplace_back(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        const int need = av_image_get_buffer_size(in.format, in.width, in.height, 1);
        if (!file || need < 0 || files.back().size() < (size_t)need) {
            fprintf(stderr, "input %s: %zu bytes read, a frame needs %d\n", argv[i], files.back().size(), need);
            return 1;
        }
        in.bytes = files.back().data();
        inputs.push_back(in);
    }

    lavfi_peer_graph graph(argv[3], inputs, threads);
    const std::string converted = graph.conversions();
    fprintf(stderr, "libavfilter %s (ffmpeg %s) in process, %s; converted on its own: %s\n", LIBAVFILTER_IDENT,
            av_version_info(), graph.threads().c_str(), converted.empty() ? "nothing" : converted.c_str());
    if (budget_ms <= 0)
        return 0;
    graph.run();
    graph.run();
    double total = 0;
    int frames = 0;
    while (total < budget_ms || frames < 3) {
        total += graph.run();
        frames++;
    }
    printf("%.4f\n", total / frames);
    return 0;
}
