// FFmpeg behind the clip calls: libavformat finds the stream and its
// packets, libavcodec decodes them, libswscale turns every picture into
// bottom-up BGRA rows at the stream's size.
#include "platform/plat_clip.h"

#include "core/log.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>

struct plat_clip {
    AVFormatContext *format = nullptr;
    AVCodecContext *codec = nullptr;
    SwsContext *sws = nullptr;
    // What `sws` was made for: the decoded pictures' size and format and
    // its slice threads.
    int sws_width = 0, sws_height = 0, sws_format = -1, sws_threads = 0;
    AVPacket *packet = nullptr;
    AVFrame *decoded = nullptr;
    AVFrame *out = nullptr;     // `pixels` as libswscale's frame calls take it
    int stream = -1;
    AVRational time_base{1, 1};
    int64_t start_ts = 0;
    plat_clip_info info;
    int32_t current = -1;       // index of the frame in `pixels`, -1 none
    int32_t decoded_last = -1;  // index of the last frame the decoder gave, -1 unknown
    bool drained = false;       // the demuxer is at its end and the decoder was told
    std::vector<uint32_t> pixels;
};

void plat_clip_close(plat_clip *c)
{
    if (!c)
        return;
    sws_freeContext(c->sws);
    av_frame_free(&c->out);
    av_frame_free(&c->decoded);
    av_packet_free(&c->packet);
    avcodec_free_context(&c->codec);
    avformat_close_input(&c->format);
    delete c;
}

static double plat_clip_rate(const AVStream *st)
{
    AVRational r = st->avg_frame_rate.num > 0 && st->avg_frame_rate.den > 0 ? st->avg_frame_rate : st->r_frame_rate;
    return r.den > 0 ? av_q2d(r) : 0.0;
}

// libswscale writes into a frame it holds a reference to; `pixels` stays
// the clip's.
static void plat_clip_pixels_kept(void *, uint8_t *) {}

// `out`: the pixels as that frame, the last row first with a negative
// stride, so the image lands bottom-up. Made once: `pixels` keeps its
// place from the open to the close.
static bool plat_clip_wrap_pixels(plat_clip *c)
{
    const int w = c->info.width, h = c->info.height;
    c->out = av_frame_alloc();
    if (!c->out)
        return false;
    c->out->format = AV_PIX_FMT_BGRA;
    c->out->width = w;
    c->out->height = h;
    c->out->data[0] = reinterpret_cast<uint8_t *>(c->pixels.data() + (size_t)(h - 1) * w);
    c->out->linesize[0] = -4 * w;
    c->out->buf[0] = av_buffer_create(reinterpret_cast<uint8_t *>(c->pixels.data()), c->pixels.size() * 4,
                                      plat_clip_pixels_kept, nullptr, 0);
    return c->out->buf[0] != nullptr;
}

plat_clip *plat_clip_open(const std::string &path, plat_clip_info *info)
{
    av_log_set_level(AV_LOG_QUIET);
    auto *c = new plat_clip;
    if (avformat_open_input(&c->format, path.c_str(), nullptr, nullptr) < 0) {
        engine_log("error AVIFileOpen");
        delete c;
        return nullptr;
    }
    if (avformat_find_stream_info(c->format, nullptr) < 0) {
        engine_log("error AVIFileOpen");
        plat_clip_close(c);
        return nullptr;
    }
    for (unsigned i = 0; i < c->format->nb_streams; i++)
        if (c->format->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
            c->stream = (int)i;
            break;
        }
    if (c->stream < 0) {
        engine_log("error AVIFileGetStream");
        plat_clip_close(c);
        return nullptr;
    }
    AVStream *st = c->format->streams[c->stream];
    const AVCodecParameters *par = st->codecpar;
    c->time_base = st->time_base;
    c->start_ts = st->start_time == AV_NOPTS_VALUE ? 0 : st->start_time;
    plat_clip_info &in = c->info;
    in.width = par->width;
    in.height = par->height;
    in.fps = plat_clip_rate(st);
    in.handler = par->codec_tag;
    int64_t length = st->nb_frames;
    if (length <= 0 && st->duration != AV_NOPTS_VALUE && std::isfinite(in.fps))
        length = (int64_t)std::llround((double)st->duration * av_q2d(st->time_base) * in.fps);
    // A size or rate from the file that the stretch maps cannot work with
    // makes the clip unusable rather than a source of overflowing sums.
    if (in.width < 1 || in.height < 1 || in.width > plat_clip_max_side || in.height > plat_clip_max_side ||
        !std::isfinite(in.fps) || in.fps <= 0 || in.fps > plat_clip_max_fps || length < 1 || length > INT32_MAX ||
        c->time_base.num <= 0 || c->time_base.den <= 0) {
        engine_log("error AVIStreamInfo");
        plat_clip_close(c);
        return nullptr;
    }
    in.length = (int32_t)length;
    const AVCodec *dec = avcodec_find_decoder(par->codec_id);
    c->codec = dec ? avcodec_alloc_context3(dec) : nullptr;
    c->packet = av_packet_alloc();
    c->decoded = av_frame_alloc();
    if (c->codec) {
        avcodec_parameters_to_context(c->codec, par);
        c->codec->thread_count = 1;
    }
    if (!c->codec || !c->packet || !c->decoded || avcodec_open2(c->codec, dec, nullptr) < 0) {
        engine_log("error AVIStreamGetFrameOpen");
        plat_clip_close(c);
        return nullptr;
    }
    c->pixels.resize((size_t)in.width * in.height);
    if (!plat_clip_wrap_pixels(c)) {
        engine_log("error AVIStreamGetFrameOpen");
        plat_clip_close(c);
        return nullptr;
    }
    if (info)
        *info = in;
    return c;
}

// The frame index of a decoded picture from its time stamp; one on from
// the last without one.
static int32_t plat_clip_index_of(plat_clip *c, const AVFrame *f)
{
    int64_t ts = f->best_effort_timestamp;
    if (ts == AV_NOPTS_VALUE)
        return c->decoded_last >= 0 ? c->decoded_last + 1 : 0;
    double t = (double)(ts - c->start_ts) * av_q2d(c->time_base) * c->info.fps;
    return (int32_t)std::llround(std::fmax(-1.0, std::fmin(t, (double)INT32_MAX)));
}

// The next picture of the decoder: 1, 0 at the end, -1 on a decode error.
static int plat_clip_decode_next(plat_clip *c)
{
    for (;;) {
        int r = avcodec_receive_frame(c->codec, c->decoded);
        if (r == 0) {
            c->decoded_last = plat_clip_index_of(c, c->decoded);
            return 1;
        }
        if (r == AVERROR_EOF)
            return 0;
        if (r != AVERROR(EAGAIN))
            return -1;
        if (c->drained)
            return 0;
        r = av_read_frame(c->format, c->packet);
        if (r < 0) {
            c->drained = true;
            avcodec_send_packet(c->codec, nullptr);
            continue;
        }
        if (c->packet->stream_index != c->stream) {
            av_packet_unref(c->packet);
            continue;
        }
        r = avcodec_send_packet(c->codec, c->packet);
        av_packet_unref(c->packet);
        if (r < 0 && r != AVERROR(EAGAIN))
            return -1;
    }
}

// libswscale's converter for the decoded pictures, made again when their
// size or format or the thread count changes.
static bool plat_clip_converter(plat_clip *c, const AVFrame *f, int threads)
{
    if (c->sws && f->width == c->sws_width && f->height == c->sws_height && f->format == c->sws_format &&
        threads == c->sws_threads)
        return true;
    sws_freeContext(c->sws);
    c->sws = sws_alloc_context();
    if (!c->sws)
        return false;
    const std::pair<const char *, int64_t> options[] = {
        {"srcw", f->width},           {"srch", f->height},         {"src_format", f->format},
        {"dstw", c->info.width},      {"dsth", c->info.height},    {"dst_format", AV_PIX_FMT_BGRA},
        {"sws_flags", SWS_BICUBIC},   {"threads", threads},
    };
    bool ok = true;
    for (const auto &[name, value] : options)
        ok = ok && av_opt_set_int(c->sws, name, value, 0) >= 0;
    if (!ok || sws_init_context(c->sws, nullptr, nullptr) < 0) {
        sws_freeContext(c->sws);
        c->sws = nullptr;
        return false;
    }
    c->sws_width = f->width;
    c->sws_height = f->height;
    c->sws_format = f->format;
    c->sws_threads = threads;
    return true;
}

// The decoded picture into the bottom-up BGRA rows, on `threads` threads
// (libswscale's own slice threads beside this one; the same bytes for any
// count).
static bool plat_clip_convert(plat_clip *c, int threads)
{
    const AVFrame *f = c->decoded;
    if (f->width < 1 || f->height < 1 || !plat_clip_converter(c, f, threads))
        return false;
    return sws_scale_frame(c->sws, c->out, f) >= 0;
}

const uint32_t *plat_clip_frame(plat_clip *c, int32_t index, int32_t threads)
{
    if (!c || index < 0 || index >= c->info.length)
        return nullptr;
    if (index == c->current)
        return c->pixels.data();
    if (c->decoded_last < 0 || index <= c->decoded_last || index > c->decoded_last + 1) {
        // Seek: the key frame at or before the wanted one, then decode on.
        AVRational per_frame = av_d2q(1.0 / c->info.fps, 1 << 24);
        int64_t ts = c->start_ts + av_rescale_q(index, per_frame, c->time_base);
        if (av_seek_frame(c->format, c->stream, ts, AVSEEK_FLAG_BACKWARD) < 0 &&
            av_seek_frame(c->format, c->stream, c->start_ts, AVSEEK_FLAG_BACKWARD) < 0)
            return nullptr;
        avcodec_flush_buffers(c->codec);
        c->drained = false;
        c->decoded_last = -1;
    }
    c->current = -1;
    for (;;) {
        int r = plat_clip_decode_next(c);
        if (r <= 0) {
            c->decoded_last = -1;     // a broken run: the next fetch seeks
            return nullptr;
        }
        if (c->decoded_last >= index)
            break;
    }
    if (!plat_clip_convert(c, std::clamp(threads, 1, plat_clip_threads_most)))
        return nullptr;
    c->current = index;
    return c->pixels.data();
}

// ---- writer ----

bool plat_clip_write(const std::string &path, const char *codec_name, int32_t width, int32_t height, int32_t fps,
                     const std::vector<std::vector<uint32_t>> &frames, int32_t quality)
{
    av_log_set_level(AV_LOG_QUIET);
    const bool mjpeg = strcmp(codec_name, "mjpeg") == 0;
    const AVCodec *enc = avcodec_find_encoder_by_name(codec_name);
    if (!enc || width < 1 || height < 1 || fps < 1)
        return false;
    AVFormatContext *oc = nullptr;
    if (avformat_alloc_output_context2(&oc, nullptr, "avi", path.c_str()) < 0 || !oc)
        return false;
    AVCodecContext *cc = avcodec_alloc_context3(enc);
    AVStream *st = avformat_new_stream(oc, nullptr);
    AVFrame *frame = av_frame_alloc();
    AVPacket *pkt = av_packet_alloc();
    SwsContext *sws = nullptr;
    bool ok = cc && st && frame && pkt;
    if (ok) {
        cc->width = width;
        cc->height = height;
        cc->time_base = AVRational{1, fps};
        cc->framerate = AVRational{fps, 1};
        cc->pix_fmt = mjpeg ? AV_PIX_FMT_YUVJ420P : AV_PIX_FMT_0RGB32;
        cc->gop_size = 1;
        cc->thread_count = 1;
        if (mjpeg) {
            cc->flags |= AV_CODEC_FLAG_QSCALE;
            cc->global_quality = FF_QP2LAMBDA * quality;
            cc->color_range = AVCOL_RANGE_JPEG;
        }
        if (oc->oformat->flags & AVFMT_GLOBALHEADER)
            cc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        ok = avcodec_open2(cc, enc, nullptr) >= 0 && avcodec_parameters_from_context(st->codecpar, cc) >= 0;
    }
    if (ok) {
        st->time_base = cc->time_base;
        ok = avio_open(&oc->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0;
        if (ok)
            ok = avformat_write_header(oc, nullptr) >= 0;
        if (!ok && oc->pb)
            avio_closep(&oc->pb);
    }
    if (ok) {
        frame->format = cc->pix_fmt;
        frame->width = width;
        frame->height = height;
        ok = av_frame_get_buffer(frame, 0) >= 0;
        sws = sws_getContext(width, height, AV_PIX_FMT_BGR0, width, height, cc->pix_fmt, SWS_BICUBIC, nullptr,
                             nullptr, nullptr);
        ok = ok && sws;
    }
    auto drain = [&](AVFrame *f) {
        if (avcodec_send_frame(cc, f) < 0)
            return false;
        while (avcodec_receive_packet(cc, pkt) == 0) {
            av_packet_rescale_ts(pkt, cc->time_base, st->time_base);
            pkt->stream_index = st->index;
            if (av_interleaved_write_frame(oc, pkt) < 0)
                return false;
        }
        return true;
    };
    for (size_t i = 0; ok && i < frames.size(); i++) {
        if (frames[i].size() < (size_t)width * height || av_frame_make_writable(frame) < 0) {
            ok = false;
            break;
        }
        const uint8_t *src[4] = {reinterpret_cast<const uint8_t *>(frames[i].data()), nullptr, nullptr, nullptr};
        int src_stride[4] = {4 * width, 0, 0, 0};
        sws_scale(sws, src, src_stride, 0, height, frame->data, frame->linesize);
        frame->pts = (int64_t)i;
        frame->quality = cc->global_quality;
        ok = drain(frame);
    }
    if (ok)
        ok = drain(nullptr) && av_write_trailer(oc) >= 0;
    if (oc->pb)
        avio_closep(&oc->pb);
    sws_freeContext(sws);
    av_packet_free(&pkt);
    av_frame_free(&frame);
    avcodec_free_context(&cc);
    avformat_free_context(oc);
    return ok;
}
