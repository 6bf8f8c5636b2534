// V4L2 capture and the synthetic device behind plat_capture.h.
#include "platform/plat_capture.h"

#include <linux/videodev2.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>

// Delivers video frames to a callback from one of two sources behind the same calls: a V4L2 device
// streaming through mapped buffers, or a generated pattern. Opening picks the source from
// plat_capture_synthetic, and later calls branch on the device's own flag. For V4L2 the format is
// read before it is set, because setting reuses the pixel format that reading stored; starting
// then maps and queues the buffers and launches the thread. Closing undoes whatever starting
// managed to do, so it also cleans up after a failed start. One layout calculation gives both the
// pattern writer and callers their plane offsets.
plat_capture_synthetic_setting plat_capture_synthetic;

namespace {

constexpr int plat_capture_buffers = 10;

// One driver buffer mapped into this process. The length bounds what the callback is told it may
// read and is needed again to unmap.
struct plat_capture_mapping {
    void *start = MAP_FAILED;
    size_t length = 0;
};

} // namespace

struct plat_capture_device {
    bool synthetic = false;
    int fd = -1;
    plat_capture_callback callback = nullptr;
    plat_capture_format format{};
    // The driver's own code from the last format read, kept untranslated because several codes
    // share compression 0 and could not be recovered from it.
    uint32_t pixelformat = 0;
    plat_capture_mapping maps[plat_capture_buffers];
    // The first map_count entries of maps are mapped; closing unmaps exactly these.
    int map_count = 0;
    bool streaming = false;
    std::thread thread;
    // Atomic because the closing thread writes it while the device thread polls it.
    std::atomic<bool> stop{false};
    uint32_t frame_number = 0;
    std::vector<uint8_t> frame;     // synthetic: the buffer it delivers
};

plat_capture_layout plat_capture_layout_of(const plat_capture_format &f)
{
    plat_capture_layout l{};
    if (f.width <= 0 || f.height <= 0)
        return l;
    const size_t w = (size_t)f.width, h = (size_t)f.height;
    const bool i420 = f.compression == plat_capture_i420;
    const bool packed_yuv = f.compression == plat_capture_yuy2 || f.compression == plat_capture_uyvy;
    // Packed YUV stores two pixels in four bytes, so an odd width rounds up to a whole pair: width
    // 5 gives 3 pairs, 12 bytes.
    const size_t packed = i420 ? w : packed_yuv ? (w + 1) / 2 * 4 : w * (size_t)std::max(f.bits / 8, 0);
    // A row length shorter than a row would read each row into the next
    // and the last one past the buffer.
    l.row = f.row_bytes > 0 ? std::max((size_t)f.row_bytes, packed) : packed;
    l.bytes = l.row * h;
    // The planes follow each other without gaps. For 5 x 3 with row_bytes 8, Y takes 24 bytes,
    // each chroma plane 2 rows of 4, so U starts at 24, V at 32 and the frame is 40 bytes.
    if (i420) {
        l.chroma_row = std::max((l.row + 1) / 2, (w + 1) / 2);
        l.chroma_rows = (h + 1) / 2;
        l.u_at = l.bytes;
        l.v_at = l.u_at + l.chroma_row * l.chroma_rows;
        l.bytes = l.v_at + l.chroma_row * l.chroma_rows;
    }
    return l;
}

size_t plat_capture_frame_bytes(const plat_capture_format &f)
{
    return plat_capture_layout_of(f).bytes;
}

uint8_t plat_capture_pattern_y(int32_t x, int32_t y, uint32_t n)
{
    // The sum wraps modulo 256. Pixel (10, 20) of frame 2 gives 30 + 100 + 14 = 144.
    return (uint8_t)(x * 3 + y * 5 + n * 7);
}

uint8_t plat_capture_pattern_u(int32_t x, int32_t y, uint32_t n)
{
    // Halving x and y first gives all four pixels of a 2 x 2 block the same value: (4, 2) and (5,
    // 3) in frame 1 both give 26 + 29 + 3 = 58.
    return (uint8_t)((x / 2) * 13 + (y / 2) * 29 + n * 3);
}

uint8_t plat_capture_pattern_v(int32_t x, int32_t y, uint32_t n)
{
    return (uint8_t)((x / 2) * 7 + (y / 2) * 11 + n * 5 + 128);
}

uint8_t plat_capture_pattern_byte(int32_t x, int32_t y, int32_t k, uint32_t n)
{
    // Each byte k has its own x and y slopes and offset, so swapped colour channels show up: k = 0
    // steps by 1 per pixel, k = 2 by 5.
    return (uint8_t)(x * (2 * k + 1) + y * (7 - k) + (int32_t)n * 3 + k * 60);
}

void plat_capture_pattern(const plat_capture_format &f, uint32_t n, std::vector<uint8_t> &out)
{
    const plat_capture_layout l = plat_capture_layout_of(f);
    // Padding bytes hold a value of their own, so a reader that takes them
    // for pixels shows it.
    out.assign(l.bytes, 0xA5);
    if (out.empty())
        return;
    const int32_t w = f.width, h = f.height;
    if (f.compression == plat_capture_i420) {
        for (int32_t y = 0; y < h; y++)
            for (int32_t x = 0; x < w; x++)
                out[(size_t)y * l.row + x] = plat_capture_pattern_y(x, y, n);
        for (size_t cy = 0; cy < l.chroma_rows; cy++)
            for (int32_t cx = 0; cx < (w + 1) / 2; cx++) {
                // Chroma sample (cx, cy) is computed at the top left pixel of its block, which
                // matches what the packed YUV formats store for that pixel.
                const int32_t x = 2 * cx, y = 2 * (int32_t)cy;
                out[l.u_at + cy * l.chroma_row + cx] = plat_capture_pattern_u(x, y, n);
                out[l.v_at + cy * l.chroma_row + cx] = plat_capture_pattern_v(x, y, n);
            }
        return;
    }
    for (int32_t y = 0; y < h; y++) {
        uint8_t *r = out.data() + (size_t)y * l.row;
        if (f.compression == plat_capture_yuy2 || f.compression == plat_capture_uyvy) {
            const bool yuy2 = f.compression == plat_capture_yuy2;
            // An odd width ends on a pair whose second luma is padding.
            for (int32_t x = 0; x < w; x += 2) {
                // x advances by two and a pair takes four bytes, so the pair at x = 4 starts at
                // byte 8.
                uint8_t *q = r + (size_t)x * 2;
                uint8_t y0 = plat_capture_pattern_y(x, y, n), y1 = plat_capture_pattern_y(x + 1, y, n);
                uint8_t cu = plat_capture_pattern_u(x, y, n), cv = plat_capture_pattern_v(x, y, n);
                if (yuy2) {
                    q[0] = y0, q[1] = cu, q[2] = y1, q[3] = cv;
                } else {
                    q[0] = cu, q[1] = y0, q[2] = cv, q[3] = y1;
                }
            }
        } else {
            const int32_t bytes = f.bits / 8;
            for (int32_t x = 0; x < w; x++)
                for (int32_t k = 0; k < bytes; k++)
                    r[(size_t)x * bytes + k] = plat_capture_pattern_byte(x, y, k, n);
        }
    }
}

// The V4L2 pixel formats and what the engine calls them.
struct plat_capture_v4l2_row {
    // Zero ends the table.
    uint32_t pixelformat;
    uint32_t compression;
    // Needed for I420, where the driver's row length covers only the Y plane and would suggest 8
    // bits instead of 12.
    int32_t bits;
};
static const plat_capture_v4l2_row plat_capture_v4l2_rows[] = {
    {V4L2_PIX_FMT_YUYV, plat_capture_yuy2, 16},
    {V4L2_PIX_FMT_UYVY, plat_capture_uyvy, 16},
    {V4L2_PIX_FMT_YUV420, plat_capture_i420, 12},
    {V4L2_PIX_FMT_RGB555, 0, 16},
    {V4L2_PIX_FMT_BGR24, 0, 24},
    {V4L2_PIX_FMT_BGR32, 0, 32},
    {V4L2_PIX_FMT_XBGR32, 0, 32},
    {0, 0, 0},
};

// Repeats a call that a signal interrupted. On other failures errno is left for the caller, which
// the capture loop relies on to recognise EAGAIN.
static int plat_capture_ioctl(int fd, unsigned long request, void *arg)
{
    int r;
    do
        r = ioctl(fd, request, arg);
    while (r == -1 && errno == EINTR);
    return r;
}

plat_capture_device *plat_capture_open(int32_t index, plat_capture_callback callback)
{
    const plat_capture_synthetic_setting &s = plat_capture_synthetic;
    if (s.enabled) {
        // Counts refusals across opens and resets on success, so the failures repeat: with
        // connect_failures 2, two opens fail, the third succeeds and the fourth fails again.
        static int32_t refused = 0;
        if (refused < s.connect_failures) {
            refused++;
            return nullptr;
        }
        refused = 0;
        auto *dev = new plat_capture_device;
        dev->synthetic = true;
        dev->callback = callback;
        dev->format = s.format;
        return dev;
    }
    char path[32];
    snprintf(path, sizeof path, "/dev/video%d", index);
    // Non-blocking, so dequeuing an empty queue returns EAGAIN instead of holding the capture
    // thread where it cannot see the stop flag.
    int fd = open(path, O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    v4l2_capability cap{};
    if (plat_capture_ioctl(fd, VIDIOC_QUERYCAP, &cap) != 0 || !(cap.capabilities & V4L2_CAP_VIDEO_CAPTURE) ||
        !(cap.capabilities & V4L2_CAP_STREAMING)) {
        close(fd);
        return nullptr;
    }
    auto *dev = new plat_capture_device;
    dev->fd = fd;
    dev->callback = callback;
    return dev;
}

bool plat_capture_setup(plat_capture_device *dev)
{
    if (dev->synthetic)
        return !plat_capture_synthetic.refuse_setup;
    v4l2_streamparm parm{};
    parm.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    parm.parm.capture.timeperframe = {1, 25};
    // Drivers without a frame-rate control keep their own rate.
    plat_capture_ioctl(dev->fd, VIDIOC_S_PARM, &parm);
    return true;
}

plat_capture_format plat_capture_get_format(plat_capture_device *dev)
{
    if (dev->synthetic)
        return dev->format;
    v4l2_format fmt{};
    fmt.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    plat_capture_format f{};
    // On failure the caller gets an all-zero format, and the device keeps its earlier one.
    if (plat_capture_ioctl(dev->fd, VIDIOC_G_FMT, &fmt) != 0)
        return f;
    f.width = (int32_t)fmt.fmt.pix.width;
    f.height = (int32_t)fmt.fmt.pix.height;
    f.row_bytes = (int32_t)fmt.fmt.pix.bytesperline;
    dev->pixelformat = fmt.fmt.pix.pixelformat;
    f.compression = fmt.fmt.pix.pixelformat;
    // Fallback for codes outside the table: 1280 bytes per row at width 640 gives 16 bits. The raw
    // code then stands as the compression.
    f.bits = f.width > 0 ? f.row_bytes * 8 / f.width : 0;
    for (const plat_capture_v4l2_row *r = plat_capture_v4l2_rows; r->pixelformat; r++)
        if (r->pixelformat == fmt.fmt.pix.pixelformat) {
            f.compression = r->compression;
            f.bits = r->bits;
        }
    dev->format = f;
    return f;
}

bool plat_capture_set_format(plat_capture_device *dev, const plat_capture_format &f)
{
    if (dev->synthetic) {
        if (plat_capture_synthetic.refuse_format)
            return false;
        dev->format = f;
        return true;
    }
    v4l2_format fmt{};
    fmt.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    fmt.fmt.pix.width = (uint32_t)f.width;
    fmt.fmt.pix.height = (uint32_t)f.height;
    fmt.fmt.pix.pixelformat = dev->pixelformat;
    fmt.fmt.pix.field = V4L2_FIELD_ANY;
    if (plat_capture_ioctl(dev->fd, VIDIOC_S_FMT, &fmt) != 0)
        return false;
    // VIDIOC_S_FMT may succeed with values the driver adjusted, so anything but the exact size and
    // pixel format counts as a refusal.
    if ((int32_t)fmt.fmt.pix.width != f.width || (int32_t)fmt.fmt.pix.height != f.height ||
        fmt.fmt.pix.pixelformat != dev->pixelformat)
        return false;
    dev->format.row_bytes = (int32_t)fmt.fmt.pix.bytesperline;
    return true;
}

static void plat_capture_synthetic_loop(plat_capture_device *dev)
{
    while (!dev->stop.load()) {
        plat_capture_synthetic_deliver(dev);
        std::this_thread::sleep_for(std::chrono::milliseconds(plat_capture_synthetic.interval_ms));
    }
}

static void plat_capture_v4l2_loop(plat_capture_device *dev)
{
    while (!dev->stop.load()) {
        pollfd p{dev->fd, POLLIN, 0};
        // The 50 ms limit lets the loop recheck the stop flag when no frames arrive.
        if (poll(&p, 1, 50) <= 0)
            continue;
        v4l2_buffer buf{};
        buf.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        buf.memory = V4L2_MEMORY_MMAP;
        if (plat_capture_ioctl(dev->fd, VIDIOC_DQBUF, &buf) != 0) {
            // Pauses on lasting errors, which would otherwise make the loop spin.
            if (errno != EAGAIN)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        if (buf.index < (uint32_t)dev->map_count && !(buf.flags & V4L2_BUF_FLAG_ERROR)) {
            size_t used = std::min<size_t>(buf.bytesused, dev->maps[buf.index].length);
            dev->callback(static_cast<const uint8_t *>(dev->maps[buf.index].start), used);
        }
        // Damaged buffers go back too, or the driver would run out. Once queued, a buffer may be
        // overwritten, so the callback's data pointer is good only during the call.
        plat_capture_ioctl(dev->fd, VIDIOC_QBUF, &buf);
    }
}

// Call once per device, since assigning over a running std::thread ends the program. After a false
// return, closing the device releases the buffers mapped so far.
bool plat_capture_start(plat_capture_device *dev)
{
    if (dev->synthetic) {
        if (plat_capture_synthetic.interval_ms > 0)
            dev->thread = std::thread(plat_capture_synthetic_loop, dev);
        return true;
    }
    v4l2_requestbuffers req{};
    req.count = plat_capture_buffers;
    req.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    req.memory = V4L2_MEMORY_MMAP;
    if (plat_capture_ioctl(dev->fd, VIDIOC_REQBUFS, &req) != 0 || req.count == 0)
        return false;
    // The driver may grant more or fewer buffers than requested; the second bound keeps the index
    // inside maps.
    for (uint32_t i = 0; i < req.count && i < plat_capture_buffers; i++) {
        v4l2_buffer buf{};
        buf.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        buf.memory = V4L2_MEMORY_MMAP;
        buf.index = i;
        if (plat_capture_ioctl(dev->fd, VIDIOC_QUERYBUF, &buf) != 0)
            return false;
        void *at = mmap(nullptr, buf.length, PROT_READ | PROT_WRITE, MAP_SHARED, dev->fd, buf.m.offset);
        if (at == MAP_FAILED)
            return false;
        dev->maps[i] = {at, buf.length};
        // Recorded before queuing, so a buffer that fails to queue is still unmapped on close.
        dev->map_count = (int)i + 1;
        if (plat_capture_ioctl(dev->fd, VIDIOC_QBUF, &buf) != 0)
            return false;
    }
    int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (plat_capture_ioctl(dev->fd, VIDIOC_STREAMON, &type) != 0)
        return false;
    dev->streaming = true;
    dev->thread = std::thread(plat_capture_v4l2_loop, dev);
    return true;
}

void plat_capture_synthetic_deliver(plat_capture_device *dev)
{
    if (!dev || !dev->synthetic)
        return;
    plat_capture_pattern(dev->format, dev->frame_number++, dev->frame);
    // Capped at the frame size so the length cannot wrap below zero: cutting 150 from 100 bytes
    // delivers 0.
    size_t cut = std::min(plat_capture_synthetic.short_by, dev->frame.size());
    dev->callback(dev->frame.data(), dev->frame.size() - cut);
}

void plat_capture_close(plat_capture_device *dev)
{
    if (!dev)
        return;
    // The thread uses the descriptor and the mappings, so it has to finish before either is
    // released.
    dev->stop.store(true);
    if (dev->thread.joinable())
        dev->thread.join();
    if (dev->fd >= 0) {
        if (dev->streaming) {
            int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            plat_capture_ioctl(dev->fd, VIDIOC_STREAMOFF, &type);
        }
        for (int i = 0; i < dev->map_count; i++)
            munmap(dev->maps[i].start, dev->maps[i].length);
        close(dev->fd);
    }
    delete dev;
}
