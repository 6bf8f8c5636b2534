// Fader modes against ffmpeg's filters (libavfilter, in this process) on
// the very same bytes at 1920 x 1080: both sides get their inputs from
// memory, put back before every timed run outside the timing, and run
// with the same thread count (the engine's fader team, the filter graph's
// nb_threads). Each pair is timed several times, interleaved; the minimum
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

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using bench_clock = std::chrono::steady_clock;

double ms_since(bench_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(bench_clock::now() - start).count();
}

// One input of a filter graph: its pixel format and the bytes of its
// planes, one after the other (each plane width x height bytes).
struct peer_input {
    AVPixelFormat format;
    const uint8_t *bytes;
};

class peer_graph {
public:
    peer_graph(const std::string &filters, const std::vector<peer_input> &inputs, int threads) : inputs_(inputs)
    {
        graph_ = avfilter_graph_alloc();
        graph_->nb_threads = threads;
        AVFilterInOut *outputs = nullptr;
        for (size_t i = 0; i < inputs.size(); i++) {
            char args[160], name[16];
            snprintf(args, sizeof args, "video_size=%dx%d:pix_fmt=%d:time_base=1/25:pixel_aspect=1/1",
                     fader_workload::width, fader_workload::height, (int)inputs[i].format);
            snprintf(name, sizeof name, "in%zu", i);
            AVFilterContext *src = nullptr;
            check(avfilter_graph_create_filter(&src, avfilter_get_by_name("buffer"), name, args, nullptr, graph_));
            sources_.push_back(src);
            AVFilterInOut *io = avfilter_inout_alloc();
            io->name = av_strdup(name);
            io->filter_ctx = src;
            io->pad_idx = 0;
            io->next = outputs;
            outputs = io;
        }
        check(avfilter_graph_create_filter(&sink_, avfilter_get_by_name("buffersink"), "out", nullptr, nullptr,
                                           graph_));
        AVFilterInOut *in = avfilter_inout_alloc();
        in->name = av_strdup("out");
        in->filter_ctx = sink_;
        in->pad_idx = 0;
        in->next = nullptr;
        check(avfilter_graph_parse_ptr(graph_, filters.c_str(), &in, &outputs, nullptr));
        avfilter_inout_free(&in);
        avfilter_inout_free(&outputs);
        check(avfilter_graph_config(graph_, nullptr));
        out_ = av_frame_alloc();
    }

    // Conversions the graph put in on its own (they would be timed too).
    std::string conversions() const
    {
        std::string names;
        for (unsigned i = 0; i < graph_->nb_filters; i++)
            if (strncmp(graph_->filters[i]->name, "auto_", 5) == 0)
                names += std::string(names.empty() ? "" : ", ") + graph_->filters[i]->name;
        return names;
    }

    ~peer_graph()
    {
        av_frame_free(&out_);
        avfilter_graph_free(&graph_);
    }

    // One frame through the graph; the time from the first input handed in
    // to the output taken out.
    double run()
    {
        std::vector<AVFrame *> frames;
        for (const peer_input &in : inputs_) {
            AVFrame *f = av_frame_alloc();
            f->format = in.format;
            f->width = fader_workload::width;
            f->height = fader_workload::height;
            f->pts = pts_;
            check(av_frame_get_buffer(f, 0));
            const AVPixFmtDescriptor *d = av_pix_fmt_desc_get(in.format);
            const size_t plane = (size_t)fader_workload::width * fader_workload::height;
            for (int p = 0; p < d->nb_components; p++)
                for (int y = 0; y < fader_workload::height; y++)
                    memcpy(f->data[p] + (size_t)y * f->linesize[p],
                           in.bytes + p * plane + (size_t)y * fader_workload::width, fader_workload::width);
            frames.push_back(f);
        }
        pts_++;
        auto start = bench_clock::now();
        for (size_t i = 0; i < frames.size(); i++)
            check(av_buffersrc_add_frame_flags(sources_[i], frames[i], AV_BUFFERSRC_FLAG_KEEP_REF));
        check(av_buffersink_get_frame(sink_, out_));
        double ms = ms_since(start);
        av_frame_unref(out_);
        for (AVFrame *f : frames)
            av_frame_free(&f);
        return ms;
    }

private:
    static void check(int err)
    {
        if (err < 0) {
            char text[128];
            av_strerror(err, text, sizeof text);
            fprintf(stderr, "ffmpeg: %s\n", text);
            exit(1);
        }
    }

    std::vector<peer_input> inputs_;
    AVFilterGraph *graph_ = nullptr;
    std::vector<AVFilterContext *> sources_;
    AVFilterContext *sink_ = nullptr;
    AVFrame *out_ = nullptr;
    int64_t pts_ = 0;
};

struct peer_pair {
    const char *mode;       // the engine's mode, run at 128
    const char *label;      // the filter as printed
    const char *filters;    // ffmpeg's graph from [in0], [in1] (and [in2]) to [out]
    AVPixelFormat left_format, right_format;
    bool map_input;         // [in2] is the fader map, four planes of it
};

struct stats {
    double min, median;
};

stats summary(std::vector<double> t)
{
    std::sort(t.begin(), t.end());
    return {t.front(), t[t.size() / 2]};
}

}  // namespace

int main(int argc, char **argv)
{
    const int threads = argc > 1 ? std::max(1, atoi(argv[1])) : 4;
    const int repeats = argc > 2 ? std::max(3, atoi(argv[2])) : 15;
    av_log_set_level(AV_LOG_ERROR);
    fader_workload w(threads);
    const size_t plane = fader_workload::pixels;
    std::vector<uint8_t> map4(plane * 4);
    for (int p = 0; p < 4; p++)
        memcpy(map4.data() + p * plane, w.map.data(), plane);

    const std::string only = argc > 3 ? std::string(",") + argv[3] + "," : "";
    const peer_pair pairs[] = {
        {"cross", "blend=all_mode=normal:all_opacity=0.5", "[in0][in1]blend=all_mode=normal:all_opacity=0.5[out]", AV_PIX_FMT_GBRAP, AV_PIX_FMT_GBRAP, false},
        {"addsatur", "blend=all_mode=addition", "[in0][in1]blend=all_mode=addition[out]", AV_PIX_FMT_GBRAP, AV_PIX_FMT_GBRAP, false},
        {"add", "blend=all_mode=addition", "[in0][in1]blend=all_mode=addition[out]", AV_PIX_FMT_GBRAP, AV_PIX_FMT_GBRAP, false},
        {"dif", "blend=all_mode=difference", "[in0][in1]blend=all_mode=difference[out]", AV_PIX_FMT_GBRAP, AV_PIX_FMT_GBRAP, false},
        {"colorize", "blend=all_mode=multiply", "[in0][in1]blend=all_mode=multiply[out]", AV_PIX_FMT_GBRAP, AV_PIX_FMT_GBRAP, false},
        {"mapalfa", "maskedmerge", "[in0][in1][in2]maskedmerge[out]", AV_PIX_FMT_GBRAP, AV_PIX_FMT_GBRAP, true},
        {"lumakey", "lumakey=threshold=0.5:tolerance=0.1,overlay", "[in1]lumakey=threshold=0.5:tolerance=0.1[k];[in0][k]overlay=format=yuv444[out]",
         AV_PIX_FMT_YUV444P, AV_PIX_FMT_YUVA444P, false},
    };
    const char *wait = getenv("OMP_WAIT_POLICY");
    printf("fader modes against ffmpeg %s filters, 1920x1080, %d thread%s on both sides, %d runs each, "
           "OpenMP wait policy %s\n",
           av_version_info(), threads, threads == 1 ? "" : "s", repeats, wait ? wait : "(default)");
    printf("%-10s %-44s %8s %8s %8s %8s %9s %9s\n", "mode", "ffmpeg", "eng min", "eng med", "ff min", "ff med",
           "ratio min", "ratio med");
    for (const peer_pair &p : pairs) {
        if (only.empty() ? strcmp(p.mode, "cross") == 0 : only.find(std::string(",") + p.mode + ",") == std::string::npos)
            continue;
        std::vector<peer_input> inputs = {{p.left_format, reinterpret_cast<const uint8_t *>(w.pristine.data())},
                                          {p.right_format, reinterpret_cast<const uint8_t *>(w.right.data())}};
        if (p.map_input)
            inputs.push_back({AV_PIX_FMT_GBRAP, map4.data()});
        peer_graph graph(p.filters, inputs, threads);
        const fader_mode *mode = fader_mode_find(p.mode);
        std::vector<double> engine, peer;
        w.restore();
        fader_workload::run(mode, 128);     // warm both up
        graph.run();
        for (int i = 0; i < repeats; i++) {
            w.restore();
            auto start = bench_clock::now();
            fader_workload::run(mode, 128);
            engine.push_back(ms_since(start));
            peer.push_back(graph.run());
        }
        stats e = summary(engine), f = summary(peer);
        printf("%-10s %-44s %8.3f %8.3f %8.3f %8.3f %9.3g %9.3g\n", p.mode, p.label, e.min, e.median, f.min,
               f.median, e.min / f.min, e.median / f.median);
        if (!graph.conversions().empty())
            printf("           (ffmpeg converted formats on its own: %s)\n", graph.conversions().c_str());
    }
    return 0;
}
