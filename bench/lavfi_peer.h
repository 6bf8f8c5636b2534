// ffmpeg's filters timed in this process through libavfilter, for the peer
// comparisons in bench/: the inputs are held in memory as raw frames (laid
// out as ffmpeg's rawvideo reads them: the planes of a frame one after the
// other, rows without padding), a filter graph is built once from the same
// text the ffmpeg command line takes, and each run hands one fresh copy of
// every input in and takes one frame out. Only the hand-in to the take-out
// is timed: no process start-up, no demuxing, no encoding, no copy in.
//
// Threads: the graph's nb_threads (what ffmpeg's -filter_threads sets) and
// the scaler's own threads (swscale in scale filters, explicit or put in by
// the graph) are both set to the count given; describe() reads them back
// from the filters, so what is printed is what ran.
//
// Graph text: the inputs are labelled [0:v], [1:v] ... as on ffmpeg's
// command line and the output [out]; a graph with one input that starts
// without a label is fed [0:v], and one whose last filter has no output
// label gets [out]. A graph without inputs (a source filter) is only pulled.
#pragma once

#include <chrono>
#include <cstdint>  // before libavutil, which wants UINT64_C from C++
#include <string>
#include <vector>

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavutil/frame.h>
}

using lavfi_peer_clock = std::chrono::steady_clock;

double lavfi_peer_ms_since(lavfi_peer_clock::time_point start);

// Ends the program with ffmpeg's message when `err` is a failure.
void lavfi_peer_check(int err, const char *what);

// One input of a graph; bytes stay the caller's and must outlive the graph.
struct lavfi_peer_input {
    AVPixelFormat format;
    int width, height;
    const uint8_t *bytes;
};

class lavfi_peer_graph {
public:
    lavfi_peer_graph(const std::string &filters, const std::vector<lavfi_peer_input> &inputs, int threads);
    ~lavfi_peer_graph();
    lavfi_peer_graph(const lavfi_peer_graph &) = delete;
    lavfi_peer_graph &operator=(const lavfi_peer_graph &) = delete;

    // One output frame, in milliseconds from the first input handed in to
    // the output taken out (filters that hold frames back get more inputs
    // inside that time).
    double run();
    // The processor time of the process over the same span of the last
    // run(), in milliseconds: with one thread on both sides, the time the
    // work took without the time the system gave the processor to others.
    double last_cpu_ms() const { return cpu_ms_; }

    // Hands `frames` in, one per input in the inputs' formats and sizes
    // (the graph takes new references; the caller keeps its own), and takes
    // one frame out into `out` (the caller unrefs it); false while the
    // graph holds its frames back. Nothing is timed here: for a caller that
    // makes its inputs inside its own timing (a decoder's frames).
    bool filter(AVFrame *const *frames, AVFrame *out);

    // The threads the filters run with, read back from them, e.g. "graph
    // nb_threads 2, filters' threads 2".
    std::string threads() const;
    // The format conversions the graph put in on its own (they are timed
    // too), e.g. "auto_scale_0 bgra->yuva444p"; empty when there are none.
    std::string conversions() const;

private:
    void push_inputs();

    std::vector<lavfi_peer_input> inputs_;
    AVFilterGraph *graph_ = nullptr;
    std::vector<AVFilterContext *> sources_;
    AVFilterContext *sink_ = nullptr;
    std::vector<AVFrame *> fresh_;
    AVFrame *out_ = nullptr;
    int64_t pts_ = 0;
    double cpu_ms_ = 0;
};

// The process's processor time in milliseconds, for last_cpu_ms's like.
double lavfi_peer_cpu_ms();

// The minimum and the median of a set of times.
struct lavfi_peer_stats {
    double min, median;
};
lavfi_peer_stats lavfi_peer_summary(std::vector<double> times);

// Gives `f` a buffer of its own and copies the raw frame `in` into it.
void lavfi_peer_fill(AVFrame *f, const lavfi_peer_input &in);

// Reads the raw frames named by specs ("FORMAT:FILE", or
// "FORMAT:FILE:WxH" for another size than 1920 x 1080) into files, one
// input each; false, with a message, when a spec or a file is wrong.
bool lavfi_peer_read_inputs(const std::vector<std::string> &specs, std::vector<std::vector<uint8_t>> &files,
                            std::vector<lavfi_peer_input> &inputs);

// A pixel format by ffmpeg's name ("bgra", "gbrap", "yuyv422" ...); exits
// with a message for a name ffmpeg does not know.
AVPixelFormat lavfi_peer_format(const char *name);
