/*
 * Runs an ffmpeg filter graph inside the process on raw frames and measures the time per output
 * frame. The constructor wires one buffer source per input and one sink around the parsed text;
 * run() then feeds copies of the stored inputs and times them, while filter() feeds the caller's
 * frames untimed. Both stamp frames from the same counter, so timestamps keep rising when the
 * calls are mixed. run() needs inputs that point at loaded bytes, which lavfi_peer_read_inputs
 * provides; filter() does not read those bytes.
 */
#include "lavfi_peer.h"

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>

// A failed libavfilter call ends the comparison: a missing figure is
// better than a figure timed on a graph that did not run.
void lavfi_peer_check(int err, const char *what)
{
    if (err < 0) {
        char text[128];
        av_strerror(err, text, sizeof text);
        fprintf(stderr, "ffmpeg (%s): %s\n", what, text);
        exit(1);
    }
}

namespace {

// The graph text with [0:v] in front when it starts unlabelled (one input
// only) and [out] behind when its last filter has no output label.
std::string lavfi_peer_labelled(std::string text, size_t inputs)
{
    size_t first = text.find_first_not_of(" \t");
    // With one input, "scale=640:360" becomes "[0:v]scale=640:360[out]", and "[0:v]null" only
    // gains "[out]". Blank text has no first character to test and passes through unchanged.
    if (inputs == 1 && first != std::string::npos && text[first] != '[')
        text = "[0:v]" + text;
    size_t last = text.find_last_not_of(" \t");
    if (last != std::string::npos && text[last] != ']')
        text += "[out]";
    return text;
}

}  // namespace

double lavfi_peer_ms_since(lavfi_peer_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(lavfi_peer_clock::now() - start).count();
}

lavfi_peer_graph::lavfi_peer_graph(const std::string &filters, const std::vector<lavfi_peer_input> &inputs,
                                   int threads)
    : inputs_(inputs), fresh_(inputs.size(), nullptr)
{
    graph_ = avfilter_graph_alloc();
    // Set before any filter is added, as libavfilter requires for the count to apply.
    graph_->nb_threads = threads;
    // The scale filters the graph puts in for conversions get these options
    // (their thread limit; the rest are set once the graph is configured).
    char sws[32];
    snprintf(sws, sizeof sws, "threads=%d", threads);
    // The graph frees this string along with itself, so it has to be an av_strdup copy and not the
    // local buffer.
    graph_->scale_sws_opts = av_strdup(sws);
    AVFilterInOut *outputs = nullptr;
    // Each entry is put at the head of the list, so counting down leaves it in the order 0:v, 1:v
    // and so on. The test decrements after comparing, which ends the unsigned count at zero and
    // skips the loop when there are no inputs.
    for (size_t i = inputs.size(); i-- > 0;) {
        char args[160], name[32];
        // One tick of the time base is one frame at 25 per second, so pts can simply count frames.
        snprintf(args, sizeof args, "video_size=%dx%d:pix_fmt=%d:time_base=1/25:pixel_aspect=1/1", inputs[i].width,
                 inputs[i].height, (int)inputs[i].format);
        snprintf(name, sizeof name, "%zu:v", i);
        AVFilterContext *src = nullptr;
        lavfi_peer_check(avfilter_graph_create_filter(&src, avfilter_get_by_name("buffer"), name, args, nullptr, graph_),
                         "buffer source");
        AVFilterInOut *io = avfilter_inout_alloc();
        io->name = av_strdup(name);
        io->filter_ctx = src;
        io->pad_idx = 0;
        io->next = outputs;
        outputs = io;
    }
    // The sources were created last to first; looking them up by name makes sources_[i] belong to
    // inputs[i].
    for (size_t i = 0; i < inputs.size(); i++)
        sources_.push_back(avfilter_graph_get_filter(graph_, (std::to_string(i) + ":v").c_str()));
    lavfi_peer_check(avfilter_graph_create_filter(&sink_, avfilter_get_by_name("buffersink"), "out", nullptr, nullptr,
                                                  graph_),
                     "buffer sink");
    // The lists are named from the outside of the text: this one holds the sink's open input,
    // which takes the text's [out], while outputs holds the sources' open outputs, which feed its
    // [0:v], [1:v] labels.
    AVFilterInOut *in = avfilter_inout_alloc();
    in->name = av_strdup("out");
    in->filter_ctx = sink_;
    in->pad_idx = 0;
    in->next = nullptr;
    // Parsing takes the matched ends off both lists and leaves the unmatched ones in them, hence
    // the two frees afterwards. The graph text itself serves as the label of the error message.
    lavfi_peer_check(avfilter_graph_parse_ptr(graph_, lavfi_peer_labelled(filters, inputs.size()).c_str(), &in,
                                              &outputs, nullptr),
                     filters.c_str());
    avfilter_inout_free(&in);
    avfilter_inout_free(&outputs);
    // Configuring settles the pixel formats and inserts the conversion filters, so loops over the
    // filters see those only from here on.
    lavfi_peer_check(avfilter_graph_config(graph_, nullptr), "graph set-up");
    // Each filter's own limit too (0 would mean the graph's), so no filter
    // runs with another count than the one printed.
    for (unsigned i = 0; i < graph_->nb_filters; i++)
        lavfi_peer_check(av_opt_set_int(graph_->filters[i], "threads", threads, 0), "filter threads");
    for (size_t i = 0; i < inputs.size(); i++) {
        fresh_[i] = av_frame_alloc();
    }
    out_ = av_frame_alloc();
}

lavfi_peer_graph::~lavfi_peer_graph()
{
    for (AVFrame *&f : fresh_)
        av_frame_free(&f);
    av_frame_free(&out_);
    avfilter_graph_free(&graph_);
}

void lavfi_peer_fill(AVFrame *f, const lavfi_peer_input &in)
{
    f->format = in.format;
    f->width = in.width;
    f->height = in.height;
    // Format and size must be set before this call, and the frame must not hold a buffer already.
    // Alignment 0 lets ffmpeg choose the row padding.
    lavfi_peer_check(av_frame_get_buffer(f, 0), "frame buffer");
    uint8_t *planes[4];
    int linesizes[4];
    // Only computes plane pointers into the raw bytes; alignment 1 means rows without padding. The
    // frame's rows may be wider, so the copy needs both sets of line sizes.
    lavfi_peer_check(av_image_fill_arrays(planes, linesizes, in.bytes, in.format, in.width, in.height, 1),
                     "input layout");
    av_image_copy(f->data, f->linesize, const_cast<const uint8_t **>(planes), linesizes, in.format, in.width,
                  in.height);
}

// A fresh frame of its own per input, as a decoder hands over: the graph
// may write into it in place, and the copy is not timed.
void lavfi_peer_graph::push_inputs()
{
    for (size_t i = 0; i < inputs_.size(); i++) {
        lavfi_peer_fill(fresh_[i], inputs_[i]);
        // All inputs of one round share a timestamp, so filters that pair their inputs by time
        // match them up.
        fresh_[i]->pts = pts_;
    }
    pts_++;
}

bool lavfi_peer_graph::filter(AVFrame *const *frames, AVFrame *out)
{
    for (size_t i = 0; i < sources_.size(); i++) {
        frames[i]->pts = pts_;
        // KEEP_REF leaves the caller's frame intact, though its pts has been overwritten above.
        lavfi_peer_check(av_buffersrc_add_frame_flags(sources_[i], frames[i], AV_BUFFERSRC_FLAG_KEEP_REF), "frame in");
    }
    pts_++;
    const int err = av_buffersink_get_frame(sink_, out);
    // EAGAIN means the graph wants more input; any other error, end of stream included, ends the
    // program.
    if (err == AVERROR(EAGAIN))
        return false;
    lavfi_peer_check(err, "frame out");
    return true;
}

double lavfi_peer_cpu_ms()
{
    return (double)std::clock() * 1000.0 / CLOCKS_PER_SEC;
}

// Repeats rounds until a frame comes out, summing only the hand-in and take-out spans. If the
// first round takes 2 ms without output and the second 3 ms with it, the result is 5 ms.
double lavfi_peer_graph::run()
{
    double ms = 0;
    cpu_ms_ = 0;
    for (;;) {
        push_inputs();
        const double cpu = lavfi_peer_cpu_ms();
        auto start = lavfi_peer_clock::now();
        // Without KEEP_REF the graph takes over the reference and the frame is left blank, ready
        // for push_inputs to fill again.
        for (size_t i = 0; i < inputs_.size(); i++)
            lavfi_peer_check(av_buffersrc_add_frame_flags(sources_[i], fresh_[i], 0), "frame in");
        int err = av_buffersink_get_frame(sink_, out_);
        ms += lavfi_peer_ms_since(start);
        cpu_ms_ += lavfi_peer_cpu_ms() - cpu;
        // A graph without inputs cannot be helped by another round, so EAGAIN there is treated as
        // a failure instead of looping.
        if (err == AVERROR(EAGAIN) && !inputs_.empty())
            continue;
        lavfi_peer_check(err, "frame out");
        av_frame_unref(out_);
        return ms;
    }
}

std::string lavfi_peer_graph::threads() const
{
    std::string counts;
    for (unsigned i = 0; i < graph_->nb_filters; i++) {
        int64_t n = 0;
        av_opt_get_int(graph_->filters[i], "threads", 0, &n);
        std::string count(1, ' ');
        count += std::to_string(n);
        if (counts.find(count) == std::string::npos)
            counts += count;
    }
    std::string text = "graph nb_threads ";
    text += std::to_string(graph_->nb_threads);
    text += ", filters' threads";
    return text + counts;
}

std::string lavfi_peer_graph::conversions() const
{
    std::string converted;
    for (unsigned i = 0; i < graph_->nb_filters; i++) {
        const AVFilterContext *f = graph_->filters[i];
        // libavfilter names the converters it inserts with this prefix. The link counts are
        // checked because the first link on each side is read below.
        if (strncmp(f->name, "auto_", 5) != 0 || f->nb_inputs == 0 || f->nb_outputs == 0)
            continue;
        const char *from = av_get_pix_fmt_name((AVPixelFormat)f->inputs[0]->format);
        const char *to = av_get_pix_fmt_name((AVPixelFormat)f->outputs[0]->format);
        if (!converted.empty())
            converted += ", ";
        converted += f->name;
        converted += ' ';
        converted += from ? from : "?";
        converted += "->";
        converted += to ? to : "?";
    }
    return converted;
}

lavfi_peer_stats lavfi_peer_summary(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    // The list must not be empty. For an even count this picks the upper of the two middle values:
    // index 2 of 4.
    return {times.front(), times[times.size() / 2]};
}

AVPixelFormat lavfi_peer_format(const char *name)
{
    AVPixelFormat format = av_get_pix_fmt(name);
    if (format == AV_PIX_FMT_NONE) {
        fprintf(stderr, "ffmpeg knows no pixel format %s\n", name);
        exit(1);
    }
    return format;
}

bool lavfi_peer_read_inputs(const std::vector<std::string> &specs, std::vector<std::vector<uint8_t>> &files,
                            std::vector<lavfi_peer_input> &inputs)
{
    for (const std::string &spec : specs) {
        const size_t colon = spec.find(':');
        // For "bgra:a.raw:640x360" the colons are at 4 and 10, so the path is the 5 characters
        // from 5. Without a second colon size_at is npos, the path runs to the end and the default
        // size stays.
        const size_t size_at = colon == std::string::npos ? colon : spec.find(':', colon + 1);
        lavfi_peer_input in{AV_PIX_FMT_NONE, 1920, 1080, nullptr};
        if (colon == std::string::npos ||
            (size_at != std::string::npos && sscanf(spec.c_str() + size_at + 1, "%dx%d", &in.width, &in.height) != 2)) {
            fprintf(stderr, "input %s: expected FORMAT:FILE[:WxH]\n", spec.c_str());
            return false;
        }
        in.format = lavfi_peer_format(spec.substr(0, colon).c_str());
        const std::string path = spec.substr(colon + 1, size_at == std::string::npos ? size_at : size_at - colon - 1);
        std::ifstream file(path, std::ios::binary);
        files.emplace_back(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        const int need = av_image_get_buffer_size(in.format, in.width, in.height, 1);
        // A file longer than one frame is accepted and kept whole; the input points at its first
        // frame. The sign of need is tested before the cast, which would turn a negative error
        // into a huge size.
        if (!file || need < 0 || files.back().size() < (size_t)need) {
            fprintf(stderr, "input %s: %zu bytes read, a frame needs %d\n", spec.c_str(), files.back().size(), need);
            return false;
        }
        in.bytes = files.back().data();
        inputs.push_back(in);
    }
    return true;
}
