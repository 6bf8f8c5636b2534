// Live video capture: a V4L2 device (/dev/video<index>, mmap streaming on a
// thread of its own) or a synthetic device that delivers a moving pattern
// in any of the formats below, for tests and machines without a camera.
//
// Every buffer handed to the frame callback holds the image top-down, rows
// of format.row_bytes bytes (I420: the Y plane, then U, then V, each chroma
// sample covering 2 x 2 pixels, at half the row length; see
// plat_capture_layout). The length is what the device filled:
// callers check it against the format before they read.
//
// Threads: open, format, start and close run on the engine thread; the
// callback runs on the device's own thread between start and close, and
// close returns only after the last callback has returned.
// plat_capture_synthetic is written only while no device is open.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Compression codes as four characters read little-endian; 0 is
// uncompressed RGB (5-5-5 at 16 bits, blue-green-red at 24 and 32 bits).
constexpr uint32_t plat_fourcc(char a, char b, char c, char d)
{
    return (uint32_t)(uint8_t)a | (uint32_t)(uint8_t)b << 8 | (uint32_t)(uint8_t)c << 16 | (uint32_t)(uint8_t)d << 24;
}
inline constexpr uint32_t plat_capture_yuy2 = plat_fourcc('Y', 'U', 'Y', '2');
inline constexpr uint32_t plat_capture_uyvy = plat_fourcc('U', 'Y', 'V', 'Y');
inline constexpr uint32_t plat_capture_i420 = plat_fourcc('I', '4', '2', '0');

struct plat_capture_format {
    int32_t width = 0, height = 0;
    int32_t bits = 0;           // bits per pixel (I420: 12)
    uint32_t compression = 0;   // 0 RGB, or a four-character code
    int32_t row_bytes = 0;      // bytes per delivered row (the Y row for I420)
};

using plat_capture_callback = void (*)(const uint8_t *data, size_t length);

// The synthetic device. While `enabled`, every open goes to it instead of
// /dev/video<index>. It fails the first `connect_failures` opens, refuses
// the set-up or the format when asked, and delivers a pattern frame every
// `interval_ms` on its own thread (0: only plat_capture_synthetic_deliver).
// `short_by` bytes are cut from every delivered buffer.
struct plat_capture_synthetic_setting {
    bool enabled = false;
    plat_capture_format format{};
    int32_t connect_failures = 0;
    bool refuse_setup = false;
    bool refuse_format = false;
    int32_t interval_ms = 40;
    size_t short_by = 0;
};
extern plat_capture_synthetic_setting plat_capture_synthetic;

// Where the rows of a delivered frame lie. `row` is the driver's row length
// (bytesperline) where it covers a row, else the packed length: a packed
// YUV row holds (width + 1) / 2 pixel pairs, the last one half used on an
// odd width. I420's chroma planes have half that row length (rounded up),
// (height + 1) / 2 rows of (width + 1) / 2 samples, U first, then V.
struct plat_capture_layout {
    size_t row = 0, chroma_row = 0, chroma_rows = 0;
    size_t u_at = 0, v_at = 0;
    size_t bytes = 0;  // the whole frame; 0 for a format with no pixels
};
plat_capture_layout plat_capture_layout_of(const plat_capture_format &f);
// The bytes of one whole frame of the format (0 when it has none).
size_t plat_capture_frame_bytes(const plat_capture_format &f);
// The synthetic pattern's frame number n, top-down, in the format.
void plat_capture_pattern(const plat_capture_format &f, uint32_t n, std::vector<uint8_t> &out);
// The synthetic pattern's byte values, so tests can compute what a frame
// converts to: the luma and the two chroma samples of pixel (x, y), and the
// bytes of an RGB pixel.
uint8_t plat_capture_pattern_y(int32_t x, int32_t y, uint32_t n);
uint8_t plat_capture_pattern_u(int32_t x, int32_t y, uint32_t n);
uint8_t plat_capture_pattern_v(int32_t x, int32_t y, uint32_t n);
uint8_t plat_capture_pattern_byte(int32_t x, int32_t y, int32_t k, uint32_t n);

struct plat_capture_device;
// Connects device `index` with its frame callback; null when there is none.
plat_capture_device *plat_capture_open(int32_t index, plat_capture_callback callback);
// Asks 25 frames a second and ten buffers; false when the device refuses.
bool plat_capture_setup(plat_capture_device *dev);
plat_capture_format plat_capture_get_format(plat_capture_device *dev);
bool plat_capture_set_format(plat_capture_device *dev, const plat_capture_format &f);
bool plat_capture_start(plat_capture_device *dev);
// The synthetic device's next frame through the callback on the caller's
// thread (tests); nothing for a V4L2 device.
void plat_capture_synthetic_deliver(plat_capture_device *dev);
// Stops streaming, waits for the thread, releases the device; null is fine.
void plat_capture_close(plat_capture_device *dev);
