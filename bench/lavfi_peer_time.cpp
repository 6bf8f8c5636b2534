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
#include <libavutil/log.h>
}

#include <algorithm>
#include <cstdio>
#include <cstdlib>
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
    if (!lavfi_peer_read_inputs(std::vector<std::string>(argv + 4, argv + argc), files, inputs))
        return 1;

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
