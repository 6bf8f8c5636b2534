/*
 * Runs one libavcodec decoder or encoder in memory, so that a caller can time codec work without
 * file reads. The decoder's constructor reads all packets of the best video stream and closes the
 * file; decode() then feeds them round and round and returns one picture per call. The encoder
 * takes its size and pixel format from a sample frame, and encode() returns the packet size rather
 * than the data. Both keep a position between calls (next packet, next timestamp), so an object is
 * for one caller at a time.
 */
#include "lavc_peer.h"
#include "lavfi_peer.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

#include <cstdio>
#include <cstdlib>

namespace {

// The thread count is the context's own value, while the words after it list what the codec is
// able to do, not which method is in use. A codec with both flags reads "frame slice".
std::string lavc_peer_threading(const AVCodecContext *c)
{
    const int caps = c->codec->capabilities;
    std::string text = std::string(c->codec->name) + (av_codec_is_decoder(c->codec) ? " decoder" : " encoder");
    text += ", threads " + std::to_string(c->thread_count) + " (codec threading:";
    if (caps & AV_CODEC_CAP_FRAME_THREADS)
        text += " frame";
    if (caps & AV_CODEC_CAP_SLICE_THREADS)
        text += " slice";
    if (!(caps & (AV_CODEC_CAP_FRAME_THREADS | AV_CODEC_CAP_SLICE_THREADS | AV_CODEC_CAP_OTHER_THREADS)))
        text += " none";
    return text + ")";
}

}  // namespace

lavc_peer_decoder::lavc_peer_decoder(const std::string &path, int threads)
{
    AVFormatContext *format = nullptr;
    lavfi_peer_check(avformat_open_input(&format, path.c_str(), nullptr, nullptr), path.c_str());
    lavfi_peer_check(avformat_find_stream_info(format, nullptr), "stream info");
    const AVCodec *codec = nullptr;
    // The result is the stream's index, or a negative error, and the same call fills in the
    // matching decoder.
    const int stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    lavfi_peer_check(stream, "video stream");
    codec_ = avcodec_alloc_context3(codec);
    // The parameters are copied into the codec context, which is why the file can be closed
    // further down while decoding goes on.
    lavfi_peer_check(avcodec_parameters_to_context(codec_, format->streams[stream]->codecpar), "codec parameters");
    // Must be set before avcodec_open2, which sets up the threading.
    codec_->thread_count = threads;
    lavfi_peer_check(avcodec_open2(codec_, codec, nullptr), "decoder");
    AVPacket *p = av_packet_alloc();
    while (av_read_frame(format, p) >= 0) {
        if (p->stream_index != stream) {
            av_packet_unref(p);
            continue;
        }
        // The list now owns this packet, so the next read needs a new one; a packet of another
        // stream is only emptied and reused.
        packets_.push_back(p);
        p = av_packet_alloc();
    }
    // The last packet allocated was never filled or stored, so it is freed here.
    av_packet_free(&p);
    avformat_close_input(&format);
    // decode() indexes the list and takes a remainder by its size, so it must not be empty.
    if (packets_.empty()) {
        fprintf(stderr, "ffmpeg: no video packet in %s\n", path.c_str());
        exit(1);
    }
    frame_ = av_frame_alloc();
}

lavc_peer_decoder::~lavc_peer_decoder()
{
    for (AVPacket *&p : packets_)
        av_packet_free(&p);
    av_frame_free(&frame_);
    avcodec_free_context(&codec_);
}

// Intra-only codecs give each packet's picture back at once; one that holds
// pictures back is fed until it gives one.
AVFrame *lavc_peer_decoder::decode()
{
    av_frame_unref(frame_);
    for (;;) {
        lavfi_peer_check(avcodec_send_packet(codec_, packets_[next_]), "packet in");
        // Wraps to the first packet after the last: with three packets the order is 0, 1, 2, 0.
        // The decoder is not flushed at the wrap and sees one endless stream.
        next_ = (next_ + 1) % packets_.size();
        const int err = avcodec_receive_frame(codec_, frame_);
        if (err != AVERROR(EAGAIN)) {
            lavfi_peer_check(err, "picture out");
            // The frame stays the decoder's own; the next decode() call empties and refills it, so
            // a caller must not free it or keep it.
            return frame_;
        }
    }
}

std::string lavc_peer_decoder::describe() const
{
    return lavc_peer_threading(codec_) + ", " + std::to_string(packets_.size()) + " packets in memory";
}

lavc_peer_encoder::lavc_peer_encoder(const char *name, const std::string &options, int threads, const AVFrame *like)
{
    const AVCodec *codec = avcodec_find_encoder_by_name(name);
    if (!codec) {
        fprintf(stderr, "ffmpeg has no encoder %s\n", name);
        exit(1);
    }
    codec_ = avcodec_alloc_context3(codec);
    codec_->width = like->width;
    codec_->height = like->height;
    codec_->pix_fmt = (AVPixelFormat)like->format;
    // One timestamp step is 1/25 s, matching the step of one per frame in encode().
    codec_->time_base = {1, 25};
    codec_->thread_count = threads;
    // Options are written as "key=value:key=value" and go to the codec's private settings, before
    // it is opened.
    if (!options.empty())
        lavfi_peer_check(av_opt_set_from_string(codec_->priv_data, options.c_str(), nullptr, "=", ":"),
                        options.c_str());
    lavfi_peer_check(avcodec_open2(codec_, codec, nullptr), "encoder");
    packet_ = av_packet_alloc();
}

lavc_peer_encoder::~lavc_peer_encoder()
{
    av_packet_free(&packet_);
    avcodec_free_context(&codec_);
}

// Overwrites the caller's frame timestamp with a rising count, so the same picture can be sent
// repeatedly. A result of 0 means that the encoder took the frame but has no packet ready yet.
int lavc_peer_encoder::encode(AVFrame *frame)
{
    frame->pts = pts_++;
    lavfi_peer_check(avcodec_send_frame(codec_, frame), "frame in");
    const int err = avcodec_receive_packet(codec_, packet_);
    if (err == AVERROR(EAGAIN))
        return 0;
    lavfi_peer_check(err, "packet out");
    // The size is read before the unref, which resets the packet's fields.
    const int bytes = packet_->size;
    av_packet_unref(packet_);
    return bytes;
}

std::string lavc_peer_encoder::describe() const
{
    return lavc_peer_threading(codec_);
}
