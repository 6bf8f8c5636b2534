// Video clips through FFmpeg: a clip's first video stream opened for frames
// by index, and the writer the sample production and the tests make their
// own clips with.
//
// Frames come as width x height 32-bit pixels (bytes blue, green, red,
// fourth), rows bottom-up (the first row in memory is the lowest image row),
// always at the stream's own size: the aviplay stretch maps index them by
// byte offsets worked out from that size.
//
// Threads: a clip record is used by one thread at a time (aviplay holds its
// own lock around every fetch); different records decode at once.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct plat_clip;

// The bounds a clip must keep: the 16.16 arithmetic of the stretch maps
// needs width << 16 and height << 16 within 31 bits, and a frame of the
// largest size is 64 MiB.
inline constexpr int32_t plat_clip_max_side = 4096;
inline constexpr double plat_clip_max_fps = 1000.0;

struct plat_clip_info {
    int32_t width = 0, height = 0;
    double fps = 0;             // frames per second of the stream
    int32_t length = 0;         // frames
    int32_t start = 0;          // first frame number (always 0 here)
    uint32_t handler = 0;       // the codec's four-character tag
};

// Opens `path` (a Linux path). Null on failure, with one of the log lines
// "error AVIFileOpen" (no readable container), "error AVIFileGetStream" (no
// video stream), "error AVIStreamInfo" (a size or rate out of bounds, or no
// length), "error AVIStreamGetFrameOpen" (no decoder or converter).
plat_clip *plat_clip_open(const std::string &path, plat_clip_info *info);
void plat_clip_close(plat_clip *clip);
// Frame `index` (0 .. length - 1) as described above, owned by the clip
// until its next call; null for an index outside the stream or a frame
// the decoder cannot deliver. Reading on from the last frame decodes one
// frame; any other index seeks from the key frame before it. The decoder
// runs one thread; the picture's conversion to the pixels runs on
// `threads` (1 to plat_clip_threads_most; the calling thread and slice
// threads of libswscale's own, which wait asleep), with the same bytes
// for any count.
inline constexpr int32_t plat_clip_threads_most = 64;
const uint32_t *plat_clip_frame(plat_clip *clip, int32_t index, int32_t threads = 1);

// Writes a clip of `frames` (each width x height pixels, 0xXXRRGGBB, rows
// top-down) at `fps` frames per second into an AVI file. codec "mjpeg"
// (quality q 2..31) or "ffv1" (lossless). False on any failure.
bool plat_clip_write(const std::string &path, const char *codec, int32_t width, int32_t height,
                     int32_t fps, const std::vector<std::vector<uint32_t>> &frames, int32_t quality = 3);
