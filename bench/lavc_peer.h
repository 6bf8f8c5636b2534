// ffmpeg's codecs timed in this process through libavcodec, for the peer
// comparisons whose work starts or ends in a coded picture (a JPEG or an
// MJPEG clip decoded, a GIF written): the coded side is held in memory
// before anything is timed, as the engine's benchmarks hold theirs.
//
// lavc_peer_decoder reads every video packet of a file (through libavformat,
// so a JPEG, an AVI ...) into memory once; each decode() hands the next
// packet (round and round) to the decoder and returns its picture.
// lavc_peer_encoder codes one frame into a packet kept in memory. Both are
// opened with the thread count given and describe() reads back what the
// codec can do with it (mjpeg and gif have no threads of their own).
#pragma once

#include <cstdint>  // before libavutil, which wants UINT64_C from C++
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
}

class lavc_peer_decoder {
public:
    lavc_peer_decoder(const std::string &path, int threads);
    ~lavc_peer_decoder();
    lavc_peer_decoder(const lavc_peer_decoder &) = delete;
    lavc_peer_decoder &operator=(const lavc_peer_decoder &) = delete;

    // The next packet's picture, the decoder's until the next call.
    AVFrame *decode();
    // e.g. "mjpeg decoder, 100 packets in memory, threads 1 (codec threading: none)"
    std::string describe() const;

private:
    std::vector<AVPacket *> packets_;
    size_t next_ = 0;
    AVCodecContext *codec_ = nullptr;
    AVFrame *frame_ = nullptr;
};

class lavc_peer_encoder {
public:
    // `options` is "key=value:key=value" for the codec (may be empty); the
    // frames it takes are `like`'s format and size.
    lavc_peer_encoder(const char *name, const std::string &options, int threads, const AVFrame *like);
    ~lavc_peer_encoder();
    lavc_peer_encoder(const lavc_peer_encoder &) = delete;
    lavc_peer_encoder &operator=(const lavc_peer_encoder &) = delete;

    // Codes `frame`; returns the bytes of the packet it gave back.
    int encode(AVFrame *frame);
    std::string describe() const;

private:
    AVCodecContext *codec_ = nullptr;
    AVPacket *packet_ = nullptr;
    int64_t pts_ = 0;
};
