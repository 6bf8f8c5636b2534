// ffmpeg's side of a peer comparison as one more benchmark of an engine
// benchmark program, so both sides run in one process and Google
// Benchmark's random interleaving can mix their samples: a load that comes
// and goes then meets both alike, and both thread pools stay warm. Linked
// into the stage benchmark programs; it registers "bm_lavfi_peer" only when
// LAVFI_PEER_GRAPH is set:
//   LAVFI_PEER_GRAPH    ffmpeg's -filter_complex text over [0:v], [1:v] ...
//   LAVFI_PEER_INPUTS   the raw frames, "FORMAT:FILE[:WxH]" separated by spaces
//   LAVFI_PEER_THREADS  the graph's and every filter's threads (default 1)
// Each iteration is one output frame, timed from the hand-in to the
// take-out (bench/lavfi_peer.h); the fresh copy of the inputs is not timed.
// The graph, and so ffmpeg's slice threads, is built on the first run and
// kept for the life of the process; two untimed frames run first.
#include "lavfi_peer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct lavfi_peer_bm_setup {
    std::vector<std::vector<uint8_t>> files;
    std::vector<lavfi_peer_input> inputs;
    std::unique_ptr<lavfi_peer_graph> graph;
    int threads = 1;

    lavfi_peer_bm_setup()
    {
        if (const char *t = getenv("LAVFI_PEER_THREADS"))
            threads = std::max(1, atoi(t));
        std::vector<std::string> specs;
        std::istringstream words(getenv("LAVFI_PEER_INPUTS") ? getenv("LAVFI_PEER_INPUTS") : "");
        for (std::string spec; words >> spec;)
            specs.push_back(spec);
        if (!lavfi_peer_read_inputs(specs, files, inputs))
            exit(1);
        graph = std::make_unique<lavfi_peer_graph>(getenv("LAVFI_PEER_GRAPH"), inputs, threads);
        graph->run();
        graph->run();
    }
};

// Built on the benchmark's first run only (a program run for its own
// benchmarks never reads the frames); used from the benchmark thread only.
lavfi_peer_bm_setup &lavfi_peer_bm()
{
    static lavfi_peer_bm_setup s;
    return s;
}

void bm_lavfi_peer(benchmark::State &state)
{
    lavfi_peer_bm_setup &s = lavfi_peer_bm();
    for (auto _ : state)
        state.SetIterationTime(s.graph->run() / 1000);
    state.counters["threads"] = s.threads;
}

const bool lavfi_peer_bm_registered = [] {
    if (getenv("LAVFI_PEER_GRAPH"))
        benchmark::RegisterBenchmark("bm_lavfi_peer", bm_lavfi_peer)->UseManualTime()->Unit(benchmark::kMillisecond);
    return true;
}();

}  // namespace
