// The jpgplay source: numbered picture sequences (exported video frames)
// played at a fixed frame rate on the engine clock. The list's frames are
// read into memory still compressed at start, so playback never touches the
// pack; a render decodes only the frame that is due, and only when it
// changes, and shows it centred.
//
// Threads: see jpgplay.h. Each channel's decoded frame lives in its own
// entry of jpgplay_decoded, written only by that channel's render and by
// msg_deactivate and msg_free on the engine thread.
#include "sources/picture/jpgplay.h"
#include "sources/picture/rotozoom_typer_panels.h"
#include "sources/picture/picture_sources.h"

#include "core/config.h"
#include "core/confman.h"
#include "core/core_state.h"
#include "core/engine_clock.h"
#include "core/input_event.h"
#include "core/log.h"
#include "core/pack.h"
#include "core/rows.h"
#include "core/source.h"
#include "gfxlib/gfx_jpeg.h"
#include "gfxlib/gfx_truncated.h"
#include "sources/picture/picture_source.h"

#include <jpeglib.h>
#include <stb/stb_image.h>
#include <turbojpeg.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <vector>

static_assert(sizeof(jpgplay_params) == 64);

jpgplay_sequence jpgplay_sequences[jpgplay_max_sequences];
int32_t jpgplay_sequence_count;

// Per channel 0..3: what its last render showed, so that a "play" line for
// the same sequence resumes. -1: no sequence yet.
static int32_t jpgplay_last_seq[4] = {-1, -1, -1, -1};
static int32_t jpgplay_last_start[4];
static int32_t jpgplay_last_frame[4] = {-1, -1, -1, -1};

// Per channel slot 0..4: the decoded frame and which one it is. Kept here
// rather than in the channel block, which the mixer copies between
// channels: two blocks must never own the same pixels.
struct jpgplay_decoded_frame {
    picture pic;
    int32_t seq = -1, frame = -1;
};
static jpgplay_decoded_frame jpgplay_decoded[5];

static jpgplay_params jpgplay_default_block;

static void jpgplay_defaults()
{
    jpgplay_default_block = jpgplay_params{};
    jpgplay_default_block.seq = -1;
}

bool jpgplay_frame_name(const std::string &folder, const std::string &filename, int32_t number, std::string &out)
{
    std::string name;
    int conversions = 0;
    for (size_t i = 0; i < filename.size(); i++) {
        if (filename[i] != '%') {
            name += filename[i];
            continue;
        }
        size_t j = i + 1;
        bool zero = j < filename.size() && filename[j] == '0';
        if (zero)
            j++;
        int width = 0, digits = 0;
        while (j < filename.size() && filename[j] >= '0' && filename[j] <= '9' && digits < 3) {
            width = width * 10 + (filename[j++] - '0');
            digits++;
        }
        if (digits > 2 || j >= filename.size() || !strchr("diu", filename[j]) || ++conversions > 1)
            return false;
        std::string digits_text = std::to_string(number);
        if ((int)digits_text.size() < width)
            digits_text.insert(number < 0 && zero ? 1 : 0, (size_t)width - digits_text.size(), zero ? '0' : ' ');
        name += digits_text;
        i = j;
    }
    if (conversions != 1)
        return false;
    out = "jpgplay\\" + folder + "\\" + name;
    return true;
}

int32_t jpgplay_frame_index(int64_t now, int64_t start_time, int32_t fps, int32_t duration, int32_t frame_start)
{
    if (fps < 1 || fps > 256 || duration < 1)
        return jpgplay_no_frame;
    // Offsets of any sign wrap into the sequence, so a negative start
    // names a frame like any other and never reads as a refusal.
    auto wrap = [duration](int64_t v) { return (v % duration + duration) % duration; };
    const int64_t elapsed = (now - start_time) / (1000 / fps);
    return (int32_t)wrap(wrap(elapsed) + wrap(frame_start));
}

// One decompressor per thread, made on first use: renders of several
// channels decode at once, and none allocates one per frame. A file it
// refuses leaves it unfit for the next (its header reader stays where the
// error left it, and every later frame on that thread reads as a bad
// header): it is made anew after each failure.
struct jpgplay_turbo {
    tjhandle handle = tjInitDecompress();
    ~jpgplay_turbo()
    {
        if (handle)
            tjDestroy(handle);
    }
    void renew()
    {
        if (handle)
            tjDestroy(handle);
        handle = tjInitDecompress();
    }
};

// Bands of rows of a JPEG frame, decoded at once. A band decoded on its own
// has a decompressor of its own and skips to its first row, which costs
// only the entropy decode of the rows above it, not their transform,
// upsampling and colour conversion (most of a frame's time). The bytes come
// out the same as the whole frame's.
//
// The calling thread's decode starts at the top and goes on down, band
// after band, until it meets a band another thread has taken; the other
// threads take bands from the bottom up. So a thread the system wakes late
// (a busy machine) costs nothing: its bands are read by a decode already
// under way, with nothing skipped twice, and with no other thread at all
// the frame is read once from top to bottom as a whole-frame decode reads
// it. Band edges are set so that every band, the rows it skips included,
// takes about as long (the lower bands skip more and are shorter), from
// the measured cost of a skipped row against a decoded one.
//
// libjpeg reports a fatal error through error_exit, which must not return:
// it jumps back here. A warning (damaged data the library papers over)
// fails the band too, so that for such files the whole-frame decode gives
// the verdict, as it does for every file the bands do not take.
struct jpgplay_band_error {
    jpeg_error_mgr mgr;
    jmp_buf jump;
    bool warned;
};

static void jpgplay_band_error_exit(j_common_ptr ci)
{
    longjmp(reinterpret_cast<jpgplay_band_error *>(ci->err)->jump, 1);
}

static void jpgplay_band_message(j_common_ptr ci, int level)
{
    if (level < 0)
        reinterpret_cast<jpgplay_band_error *>(ci->err)->warned = true;
}

static void jpgplay_band_quiet(j_common_ptr) {}

// A skipped row's time over a decoded row's, smoothed over the frames
// decoded in bands so far (any channel's: frames of one show are alike).
static std::atomic<float> jpgplay_skip_share{0.25f};

// The bands of one frame: their edges, who has taken each, and how far
// the calling thread's decode from the top has come.
struct jpgplay_band_plan {
    static constexpr int most = 64;
    int count = 0;
    int edge[most + 1] = {};
    float skip_share = 0;
    std::atomic<bool> taken[most] = {};
    std::atomic<int> top_row{0};
    std::atomic<int> failed{0};
    // Milliseconds spent skipping and decoding, and the rows of each.
    std::atomic<float> skip_ms{0}, decode_ms{0};
    std::atomic<int> skip_rows{0}, decode_rows{0};

    // The first band below `band` when no other thread has it, now taken;
    // -1 when it is another's or there is none.
    int take_next(int band)
    {
        return band + 1 < count && !taken[band + 1].exchange(true) ? band + 1 : -1;
    }
    // The lowest band nobody has taken, now taken; -1 when none is left or
    // the decode from the top would reach the end of it first: a band that
    // skips s rows and decodes n ends s q + n rows' time from now, the
    // decode from the top at row r after s + n - r.
    int take_lowest()
    {
        for (int b = count - 1; b > 0; b--) {
            if (taken[b].load(std::memory_order_relaxed))
                continue;
            if (top_row.load(std::memory_order_relaxed) >= edge[b] * (1.0f - skip_share))
                return -1;
            if (!taken[b].exchange(true))
                return b;
        }
        return -1;
    }
};

// Edges of `count` bands over h rows that cost alike when skipping a row
// costs q of decoding one: band b skips edge[b] rows and decodes
// edge[b + 1] - edge[b], so edge[b + 1] = edge[b] (1 - q) + c with
// c = h q / (1 - (1 - q)^count). No band is shorter than 16 rows (an MCU
// row of the tallest sampling): a frame too short for that gets fewer.
static void jpgplay_band_cut(int h, int count, float q, jpgplay_band_plan &plan)
{
    q = std::clamp(q, 0.01f, 0.95f);
    for (; count >= 2; count--) {
        const double keep = 1.0 - q, c = h * q / (1.0 - std::pow(keep, count));
        // The last band is the shortest.
        if (c * std::pow(keep, count - 1) >= 16)
            break;
    }
    plan.count = count;
    double x = 0;
    for (int b = 0; b < count; b++) {
        plan.edge[b] = (int)(x + 0.5);
        x = x * (1.0 - q) + h * q / (1.0 - std::pow(1.0 - q, count));
    }
    plan.edge[count] = h;
}

// The rows of band `band` and of every band take(band) hands on after it,
// from a started decompressor; a fatal error jumps out of here to
// jpgplay_decode_band's setjmp, so what changes lives in this frame.
template <class Take>
static bool jpgplay_band_read(jpeg_decompress_struct &ci, const bool &warned, uint8_t *data, int w,
                              jpgplay_band_plan &plan, int band, Take take)
{
    const int top = plan.edge[band];
    const auto start = std::chrono::steady_clock::now();
    if (top > 0)
        jpeg_skip_scanlines(&ci, (JDIMENSION)top);
    const auto skipped = std::chrono::steady_clock::now();
    int bottom = plan.edge[band + 1];
    for (;;) {
        while ((int)ci.output_scanline < bottom && !warned) {
            JSAMPROW row = data + (size_t)ci.output_scanline * w * 4;
            if (jpeg_read_scanlines(&ci, &row, 1) != 1)
                break;
            if (top == 0 && (ci.output_scanline & 15) == 0)
                plan.top_row.store((int)ci.output_scanline, std::memory_order_relaxed);
        }
        if ((int)ci.output_scanline < bottom || warned)
            return false;
        band = take(band);
        if (band < 0)
            break;
        bottom = plan.edge[band + 1];
    }
    using ms = std::chrono::duration<float, std::milli>;
    plan.skip_ms.fetch_add(ms(skipped - start).count(), std::memory_order_relaxed);
    plan.skip_rows.fetch_add(top, std::memory_order_relaxed);
    plan.decode_ms.fetch_add(ms(std::chrono::steady_clock::now() - skipped).count(), std::memory_order_relaxed);
    plan.decode_rows.fetch_add(bottom - top, std::memory_order_relaxed);
    return true;
}

// Opens the w by h frame in `bytes` on a decompressor of this call's own,
// started for blue, green, red, alpha and the fast transform, and returns
// read(ci, warned); false, with nothing read, for a frame the bands do not
// take (another size, progressive or arithmetic coding, a colour space
// libjpeg does not turn into blue, green, red). A fatal error inside read
// jumps back here.
template <class Read>
static bool jpgplay_band_decompress(const uint8_t *bytes, size_t size, int w, int h, Read read)
{
    jpeg_decompress_struct ci;
    jpgplay_band_error err;
    ci.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = jpgplay_band_error_exit;
    err.mgr.emit_message = jpgplay_band_message;
    err.mgr.output_message = jpgplay_band_quiet;
    err.warned = false;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&ci);
        return false;
    }
    jpeg_create_decompress(&ci);
    jpeg_mem_src(&ci, bytes, (unsigned long)size);
    if (jpeg_read_header(&ci, TRUE) != JPEG_HEADER_OK || ci.image_width != (JDIMENSION)w ||
        ci.image_height != (JDIMENSION)h || ci.progressive_mode || ci.arith_code ||
        (ci.jpeg_color_space != JCS_YCbCr && ci.jpeg_color_space != JCS_RGB && ci.jpeg_color_space != JCS_GRAYSCALE)) {
        jpeg_destroy_decompress(&ci);
        return false;
    }
    ci.out_color_space = JCS_EXT_BGRA;
    ci.dct_method = JDCT_IFAST;
    jpeg_start_decompress(&ci);
    const bool ok = read(ci, err.warned);
    jpeg_abort_decompress(&ci);
    jpeg_destroy_decompress(&ci);
    return ok;
}

// Decodes band `band` of the plan, and after it every band take(band) hands
// on (the next one down, for the calling thread's decode): rows only of
// bands this call has taken. Adds its times to the plan's.
template <class Take>
static bool jpgplay_decode_band(const uint8_t *bytes, size_t size, uint8_t *data, int w, int h,
                                jpgplay_band_plan &plan, int band, Take take)
{
    return jpgplay_band_decompress(bytes, size, w, h, [&](jpeg_decompress_struct &ci, const bool &warned) {
        return jpgplay_band_read(ci, warned, data, w, plan, band, take);
    });
}

// A frame whose entropy data has a restart marker every few whole MCU rows
// (written so by an encoder asked for it, or by `jpegtran -restart 1`)
// splits into intervals that decode on their own: the decoder starts
// afresh after each marker. So its bands need not skip the rows above
// them: each band is a small JPEG of its own, the frame's header with the
// band's height and the band's intervals, markers numbered from 0, and
// decodes in the time of its rows alone.
struct jpgplay_restart_layout {
    size_t sof_height = 0;  // where the frame header's height is
    size_t scan = 0;        // the first byte of the entropy data
    int mcu_h = 0;          // rows of an MCU row
    int interval_rows = 0;  // MCU rows of an interval
    bool context = false;   // rows of a band's edge need the MCU row beyond it
    // Interval i's entropy data: [start[i], end[i]).
    std::vector<uint32_t> start, end;
};

static int jpgplay_be16(const uint8_t *p)
{
    return p[0] << 8 | p[1];
}

// The layout of a w by h baseline frame with restart markers every few
// MCU rows; false for any other (no markers, markers within an MCU row,
// several scans, a marker out of turn: the skipping bands take those).
static bool jpgplay_restart_layout_of(const uint8_t *bytes, size_t size, int w, int h, jpgplay_restart_layout &out)
{
    if (size < 4 || size > UINT32_MAX || bytes[0] != 0xFF || bytes[1] != 0xD8)
        return false;
    size_t i = 2, sof = 0;
    int restart = 0;
    for (;;) {
        if (i >= size || bytes[i] != 0xFF)
            return false;
        while (i < size && bytes[i] == 0xFF)
            i++;
        if (i + 2 >= size)
            return false;
        const uint8_t marker = bytes[i++];
        const size_t length = (size_t)jpgplay_be16(bytes + i);
        if (length < 2 || i + length > size)
            return false;
        if (marker == 0xC0 || marker == 0xC1) {
            // Precision, height, width, components, and three bytes each.
            if (length < 8 || length < 8 + 3 * (size_t)bytes[i + 7])
                return false;
            sof = i;
        } else if (marker >= 0xC2 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
            return false;  // progressive, lossless or arithmetic coding
        } else if (marker == 0xDD && length >= 4) {
            restart = jpgplay_be16(bytes + i + 2);
        } else if (marker == 0xDA) {
            // A scan of some of the components: one of several scans.
            if (!sof || length < 3 || bytes[i + 2] != bytes[sof + 7])
                return false;
            out.scan = i + length;
            break;
        }
        i += length;
    }
    const int components = bytes[sof + 7];
    if (restart <= 0 || components < 1 ||
        jpgplay_be16(bytes + sof + 3) != h || jpgplay_be16(bytes + sof + 5) != w)
        return false;
    int hmax = 1, vmax = 1, vmin = 4;
    for (int c = 0; c < components; c++) {
        const uint8_t factors = bytes[sof + 9 + 3 * c];
        hmax = std::max(hmax, factors >> 4), vmax = std::max(vmax, factors & 15), vmin = std::min(vmin, factors & 15);
    }
    // One component: a scan of single blocks, whatever its factors.
    const int mcu_w = components == 1 ? 8 : 8 * hmax;
    out.mcu_h = components == 1 ? 8 : 8 * vmax;
    out.context = components > 1 && vmin < vmax;
    out.sof_height = sof + 3;
    const int row_mcus = (w + mcu_w - 1) / mcu_w, mcu_rows = (h + out.mcu_h - 1) / out.mcu_h;
    if (restart % row_mcus != 0)
        return false;
    out.interval_rows = restart / row_mcus;
    const size_t intervals = (size_t)((mcu_rows + out.interval_rows - 1) / out.interval_rows);
    out.start.assign(1, (uint32_t)out.scan);
    out.end.clear();
    for (size_t j = out.scan;;) {
        const auto *ff = static_cast<const uint8_t *>(memchr(bytes + j, 0xFF, size - j));
        if (!ff || ff + 1 >= bytes + size)
            return false;
        const size_t at = (size_t)(ff - bytes);
        const uint8_t next = bytes[at + 1];
        if (next == 0x00 || next == 0xFF) {
            j = at + 1 + (next == 0x00);
            continue;
        }
        out.end.push_back((uint32_t)at);
        if (next != 0xD0 + (out.end.size() - 1) % 8)
            return next == 0xD9 && out.end.size() == intervals;  // the end of the frame
        if (out.end.size() >= intervals)
            return false;
        out.start.push_back((uint32_t)(at + 2));
        j = at + 2;
    }
}

// Decodes the frame in bands of whole intervals, as many as the team has
// threads, over the team; false (rows maybe written) when a band fails, for
// the caller to decode the frame another way.
static bool jpgplay_decode_restart_bands(const uint8_t *bytes, uint8_t *data, int w, int h,
                                         const jpgplay_restart_layout &layout, int team)
{
    const int intervals = (int)layout.start.size();
    const int bands = std::min(team, intervals);
    if (bands < 2)
        return false;
    const int interval_px = layout.interval_rows * layout.mcu_h;
    std::atomic<int> failed{0};
    rows_for_dynamic(0, bands, 1, [&](int64_t b) {
        const int first = (int)(intervals * b / bands), last = (int)(intervals * (b + 1) / bands);
        // The rows of an MCU row at a band's edge are made from the colour
        // of the MCU row beyond it too: the band decodes that interval as
        // well and keeps it out of the frame.
        const int from = first - (layout.context && first > 0), to = last + (layout.context && last < intervals);
        const int top = from * interval_px, height = std::min(to * interval_px, h) - top;
        const int keep_top = first * interval_px, keep_end = std::min(last * interval_px, h);
        static thread_local std::vector<uint8_t> band;
        band.assign(bytes, bytes + layout.scan);
        band[layout.sof_height] = (uint8_t)(height >> 8);
        band[layout.sof_height + 1] = (uint8_t)height;
        for (int i = from; i < to; i++) {
            band.insert(band.end(), bytes + layout.start[i], bytes + layout.end[i]);
            const uint8_t marker[2] = {0xFF, (uint8_t)(i + 1 < to ? 0xD0 + (i - from) % 8 : 0xD9)};
            band.insert(band.end(), marker, marker + 2);
        }
        const bool ok = jpgplay_band_decompress(
            band.data(), band.size(), w, height, [&](jpeg_decompress_struct &ci, const bool &warned) {
                if (keep_top > top)
                    jpeg_skip_scanlines(&ci, (JDIMENSION)(keep_top - top));
                while ((int)ci.output_scanline + top < keep_end && !warned) {
                    JSAMPROW row = data + (size_t)(ci.output_scanline + top) * w * 4;
                    if (jpeg_read_scanlines(&ci, &row, 1) != 1)
                        return false;
                }
                return !warned;
            });
        if (!ok)
            failed.fetch_add(1, std::memory_order_relaxed);
    });
    return failed.load() == 0;
}

// A full-HD frame takes some 4 ms on one thread, the whole of a turn's
// budget on a busy scene; in bands over the team it takes about 1. False
// when the frame is too small to split or a band fails: the caller then
// decodes the frame whole.
static bool jpgplay_decode_bands(const uint8_t *bytes, size_t size, uint8_t *data, int w, int h)
{
    // A loop started inside a running team, outside a render part, gets one
    // thread: the whole-frame decode then does as well.
    const int team = rows_team_size();
    const int bands = std::min({team, h / jpgplay_band_rows, jpgplay_band_plan::most});
    if (bands < 2)
        return false;
    static thread_local jpgplay_restart_layout layout;
    if (jpgplay_restart_layout_of(bytes, size, w, h, layout) &&
        jpgplay_decode_restart_bands(bytes, data, w, h, layout, team))
        return true;
    jpgplay_band_plan plan;
    plan.skip_share = std::clamp(jpgplay_skip_share.load(std::memory_order_relaxed), 0.01f, 0.95f);
    jpgplay_band_cut(h, bands, plan.skip_share, plan);
    if (plan.count < 2)
        return false;
    plan.taken[0] = true;
    // Item 0, the first a team hands out, reads from the top; the others
    // take what is left from the bottom, as many bands as pay.
    rows_for_dynamic(0, plan.count, 1, [&](int64_t i) {
        bool ok = true;
        if (i == 0)
            ok = jpgplay_decode_band(bytes, size, data, w, h, plan, 0, [&](int b) { return plan.take_next(b); });
        else
            for (int b = plan.take_lowest(); b >= 0 && ok; b = plan.take_lowest())
                ok = jpgplay_decode_band(bytes, size, data, w, h, plan, b, [](int) { return -1; });
        if (!ok)
            plan.failed.fetch_add(1, std::memory_order_relaxed);
    });
    if (plan.failed.load() != 0)
        return false;
    // Renders of several channels may decode at once: a lost update of the
    // smoothed share only drops one frame's measure.
    const float decode_ms = plan.decode_ms.load(), skip_rows = (float)plan.skip_rows.load();
    if (skip_rows > 0 && decode_ms > 0) {
        const float share = plan.skip_ms.load() / skip_rows / (decode_ms / (float)plan.decode_rows.load());
        jpgplay_skip_share.store(0.75f * plan.skip_share + 0.25f * std::clamp(share, 0.01f, 0.95f),
                                 std::memory_order_relaxed);
    }
    return true;
}

// JPEG frames (the common case: exported video) go to libjpeg-turbo,
// several times faster than stb_image and straight into blue, green, red,
// alpha 255, with the fast integer transform (differences of a level or
// two that a frame shown for 40 ms never reveals); a file it refuses gets
// no second try.
static bool jpgplay_decode_jpeg(const uint8_t *bytes, size_t size, picture &out, picture *reuse)
{
    static thread_local jpgplay_turbo turbo;
    int w, h, subsampling, colourspace;
    if (!turbo.handle || size > ULONG_MAX)
        return false;
    if (tjDecompressHeader3(turbo.handle, bytes, (unsigned long)size, &w, &h, &subsampling, &colourspace) != 0) {
        turbo.renew();
        return false;
    }
    if (!gfx_picture_size_ok(w, h))
        return false;
    // TurboJPEG turns no CMYK or YCCK (Adobe) frame into blue, green, red:
    // the picture reader mixes those to colour, as for pictures.
    if (colourspace == TJCS_CMYK || colourspace == TJCS_YCCK) {
        picture p{};
        if (!gfx_jpeg_decode(bytes, size, &p))
            return false;
        out = p;
        alloc_mem_total += (int64_t)p.width * p.height * 4;
        return true;
    }
    // The last frame's pixels when they have the size: a frame freed and
    // the next one allocated in its place was, on some runs, given back to
    // the system and faulted in afresh at every change of frame (2,026
    // page faults; heavy-mixed then made half its turns a second). Otherwise
    // malloc, not a block on a cache line: a posix_memalign block of 8 MB
    // made on another thread than the last was faulted in afresh every
    // turn (about eight times the page faults, a third of heavy-mixed's
    // turn on two processors). gfx_pixels_free takes either.
    const bool reused = reuse && reuse->pixels && reuse->kind == gfx_kind_32bit && !reuse->palette_planes &&
                        !reuse->palette_rgb && reuse->width == w && reuse->height == h;
    auto *data = reused ? reuse->pixels : static_cast<uint8_t *>(malloc((size_t)w * h * 4));
    if (!data)
        return false;
    if (!jpgplay_decode_bands(bytes, size, data, w, h) &&
        tjDecompress2(turbo.handle, bytes, (unsigned long)size, data, w, 0, h, TJPF_BGRA, TJFLAG_FASTDCT) != 0) {
        turbo.renew();
        if (!reused)
            free(data);
        return false;
    }
    out.kind = gfx_kind_32bit;
    out.width = w;
    out.height = h;
    out.pixels = data;
    out.alpha = 2;
    if (reused)
        *reuse = picture{};  // its bytes, still counted, are the frame's now
    else
        alloc_mem_total += (int64_t)w * h * 4;
    return true;
}

// As jpgplay_decode; a JPEG frame of `reuse`'s size is decoded into its
// pixels, which `out` then owns (`reuse` emptied). `reuse` may be null.
static bool jpgplay_decode_over(const uint8_t *bytes, size_t size, picture &out, picture *reuse)
{
    out = picture{};
    // Whatever stb_image would read as a JPEG stays away from it (its JPEG
    // reader can stop the program on a damaged file); libjpeg-turbo refuses
    // the fill bytes before the start marker that stb_image skips.
    if (gfx_jpeg_signature(bytes, size))
        return jpgplay_decode_jpeg(bytes, size, out, reuse);
    int w, h, channels;
    if (!bytes || size == 0 || size > INT_MAX || !stbi_info_from_memory(bytes, (int)size, &w, &h, &channels) ||
        !gfx_picture_size_ok(w, h) || w == 0 || h == 0 || gfx_truncated_refuse(bytes, size))
        return false;
    // Four channels whatever the file holds: grey files would otherwise
    // come out one or two bytes a pixel, and the copy reads four.
    // Swapped to blue, green, red in stb_image's own buffer (malloc, as
    // the JPEG frames above).
    uint8_t *data = stbi_load_from_memory(bytes, (int)size, &w, &h, &channels, 4);
    if (!data)
        return false;
    const int64_t n = (int64_t)w * h;
    for (int64_t i = 0; i < n; i++)
        std::swap(data[i * 4], data[i * 4 + 2]);
    out.kind = gfx_kind_32bit;
    out.width = w;
    out.height = h;
    out.pixels = data;
    out.alpha = 2;
    alloc_mem_total += n * 4;
    return true;
}

bool jpgplay_decode(const uint8_t *bytes, size_t size, picture &out)
{
    return jpgplay_decode_over(bytes, size, out, nullptr);
}

static void jpgplay_read_frames(jpgplay_sequence &s)
{
    s.frames.assign((size_t)s.duration, {});
    s.sizes.assign((size_t)s.duration, -1);
    for (int32_t k = 0; k < s.duration; k++) {
        std::string name;
        jpgplay_frame_name(s.folder, s.filename, s.start + k, name);
        char *data = nullptr;
        int32_t size = pack_read_file(name.c_str(), &data);
        if (size < 0) {
            engine_log("Jpgplay: Can't load %s", name.c_str());
            continue;
        }
        s.frames[(size_t)k].assign(data, data + size);
        s.sizes[(size_t)k] = size;
        pack_buffer_free(data);
    }
}

// A row the player can use: its frame names expand and its timing divides.
static bool jpgplay_row_usable(const char *folder, const char *filename, int32_t duration, int32_t fps)
{
    std::string probe;
    if (!jpgplay_frame_name(folder, filename, 0, probe)) {
        engine_log("Jpgplay: sequence %s skipped: the file name %s needs exactly one number like %%04d", folder,
                   filename);
        return false;
    }
    if (fps < 1 || fps > 256 || duration < 1) {
        engine_log("Jpgplay: sequence %s skipped: fps %d and duration %d cannot play", folder, fps, duration);
        return false;
    }
    return true;
}

static void jpgplay_release_sequences()
{
    for (jpgplay_sequence &s : jpgplay_sequences) {
        s.frames = {};
        s.sizes = {};
    }
    jpgplay_sequence_count = 0;
}

static void jpgplay_load()
{
    jpgplay_release_sequences();
    if (confman_open(confman_jpgplay)) {
        struct {
            uint8_t key;
            char folder[129], filename[129];
            int32_t start, duration, fps;
        } row;
        void *dest[] = {&row.key, row.folder, row.filename, &row.start, &row.duration, &row.fps};
        for (int c = 0; c < 6; c++)
            confman_jpgplay.columns[c].dest = dest[c];
        while (jpgplay_sequence_count < jpgplay_max_sequences) {
            memset(&row, 0, sizeof row);
            if (!confman_read_row(confman_jpgplay))
                break;
            if (!jpgplay_row_usable(row.folder, row.filename, row.duration, row.fps))
                continue;
            jpgplay_sequence &s = jpgplay_sequences[jpgplay_sequence_count++];
            s.key = row.key;
            s.folder = row.folder;
            s.filename = row.filename;
            s.start = row.start;
            s.duration = row.duration;
            s.fps = row.fps;
            s.frames_used = -1;
        }
        confman_close(confman_jpgplay);
    }
    for (int32_t i = 0; i < jpgplay_sequence_count; i++)
        jpgplay_read_frames(jpgplay_sequences[i]);
    for (int c = 0; c < 4; c++) {
        jpgplay_last_seq[c] = -1;
        jpgplay_last_start[c] = 0;
        jpgplay_last_frame[c] = -1;
    }
}

static void jpgplay_release(int slot)
{
    if (slot < 0 || slot > 4)
        return;
    gfx_picture_release(&jpgplay_decoded[slot].pic);
    jpgplay_decoded[slot].seq = jpgplay_decoded[slot].frame = -1;
}

static void jpgplay_free()
{
    if (config_has("log_unused"))
        for (int32_t i = 0; i < jpgplay_sequence_count; i++) {
            const jpgplay_sequence &s = jpgplay_sequences[i];
            if (s.frames_used != s.duration)
                engine_log("jpgplay unused: %s, frames used: %d", s.folder.c_str(), s.frames_used.load());
        }
    for (int slot = 0; slot < 5; slot++)
        jpgplay_release(slot);
    jpgplay_release_sequences();
}

static void jpgplay_start(jpgplay_params &p, int32_t seq)
{
    p.seq = seq;
    p.frame = -1;
    p.start_time = engine_time;
    p.frame_start = 0;
}

static void jpgplay_input(source_ctx *ctx)
{
    jpgplay_params &p = *static_cast<jpgplay_params *>(ctx->params);
    const input_event *ev = ctx->input;
    if (!ev || ev->type != input_key_down)
        return;
    if (!ev->ctrl) {
        for (int32_t i = 0; i < jpgplay_sequence_count; i++)
            if (jpgplay_sequences[i].key == ev->key) {
                jpgplay_start(p, i);
                return;
            }
        return;
    }
    const int32_t n = jpgplay_sequence_count;
    if (n == 0 || p.seq < 0)
        return;
    if (ev->key == 'Q')
        jpgplay_start(p, p.seq - 1 < 0 ? n - 1 : p.seq - 1);
    else if (ev->key == 'W')
        jpgplay_start(p, (p.seq + 1) % n);
}

static void jpgplay_play(source_ctx *ctx, const std::string &folder)
{
    jpgplay_params &p = *static_cast<jpgplay_params *>(ctx->params);
    for (int32_t i = 0; i < jpgplay_sequence_count; i++) {
        if (jpgplay_sequences[i].folder != folder)
            continue;
        if (ctx->slot < 4 && jpgplay_last_seq[ctx->slot] == i) {
            p.seq = i;
            p.frame_start = 0;
            p.start_time = jpgplay_last_start[ctx->slot];
            p.frame = jpgplay_last_frame[ctx->slot];
        } else {
            jpgplay_start(p, i);
        }
        return;
    }
}

static void jpgplay_load_line(source_ctx *ctx)
{
    picture_source_line line = picture_source_split(ctx);
    if (line.name == "play")
        jpgplay_play(ctx, line.value);
    else if (line.name == "frame_start")
        static_cast<jpgplay_params *>(ctx->params)->frame_start = picture_source_int(line.value, INT32_MIN, INT32_MAX);
}

// The picture centred on the frame, clipped to it; the rest keeps its
// content.
static void jpgplay_copy_centred(uint32_t *frame, const picture &pic)
{
    const int32_t x0 = (x_res - pic.width) / 2, y0 = (y_res - pic.height) / 2;
    const int32_t left = std::max(x0, 0), right = std::min(x0 + pic.width, x_res);
    const int32_t top = std::max(y0, 0), bottom = std::min(y0 + pic.height, y_res);
    if (left >= right)
        return;
    const auto *src = reinterpret_cast<const uint32_t *>(pic.pixels);
    rows_for_dynamic(top, bottom, 16, [&](int64_t y) {
        memcpy(frame + (size_t)y * x_res + left, src + (size_t)(y - y0) * pic.width + (left - x0),
               (size_t)(right - left) * 4);
    });
}

static void jpgplay_raise_used(jpgplay_sequence &s, int32_t used)
{
    int32_t seen = s.frames_used;
    while (used > seen && !s.frames_used.compare_exchange_weak(seen, used)) {
    }
}

static void jpgplay_paint(source_ctx *ctx)
{
    jpgplay_params &p = *static_cast<jpgplay_params *>(ctx->params);
    uint32_t *frame = picture_source_frame(ctx);
    if (!frame)
        return;
    if (p.seq < 0 || p.seq >= jpgplay_sequence_count) {
        picture_source_clear(frame);
        return;
    }
    jpgplay_sequence &s = jpgplay_sequences[p.seq];
    p.start_time = std::min(p.start_time, engine_time);
    const int32_t i = jpgplay_frame_index(engine_time, p.start_time, s.fps, s.duration, p.frame_start);
    jpgplay_decoded_frame *held = ctx->slot < 5 ? &jpgplay_decoded[ctx->slot] : nullptr;
    if (i >= 0 && held && (held->seq != p.seq || held->frame != i)) {
        // The new frame goes into the last one's pixels where it can.
        picture last = held->pic;
        held->pic = picture{};
        if (s.sizes[(size_t)i] > 0)
            jpgplay_decode_over(s.frames[(size_t)i].data(), s.frames[(size_t)i].size(), held->pic, &last);
        gfx_picture_release(&last);
        held->seq = p.seq;
        held->frame = i;
    }
    if (i >= 0) {
        p.frame = i;
        jpgplay_raise_used(s, i + 1);
    }
    p.shown = held ? held->pic : picture{};
    if (held && held->pic.pixels)
        jpgplay_copy_centred(frame, held->pic);
    if (ctx->slot < 4) {
        jpgplay_last_start[ctx->slot] = p.start_time;
        jpgplay_last_frame[ctx->slot] = p.frame;
        jpgplay_last_seq[ctx->slot] = p.seq;
    }
}

void jpgplay_handler(uint8_t code, source_ctx *ctx)
{
    bool global = code == msg_load || code == msg_reset || code == msg_free || code == msg_deactivate ||
                  code == msg_build_panels;
    switch (ctx->params || global ? code : 0xFF) {
    case msg_load: jpgplay_load(); break;
    case msg_free:
        jpgplay_free();
        source_panel_release_both(jpgplay_panels);
        break;
    case msg_reset: jpgplay_defaults(); break;
    case msg_deactivate: jpgplay_release(ctx->slot); break;
    case msg_input: jpgplay_input(ctx); break;
    case msg_render: jpgplay_paint(ctx); break;
    case msg_save:
        if (const auto *p = static_cast<const jpgplay_params *>(ctx->params); p->seq >= 0 && p->seq < jpgplay_sequence_count)
            picture_source_write(ctx, "play,%s", jpgplay_sequences[p->seq].folder.c_str());
        break;
    case msg_load_line: jpgplay_load_line(ctx); break;
    case msg_build_panels: source_panel_answer(ctx, jpgplay_panels, jpgplay_panel); break;
    default: break;
    }
    source_answer(ctx, &jpgplay_default_block, sizeof jpgplay_default_block);
}
