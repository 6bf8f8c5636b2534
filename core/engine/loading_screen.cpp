/*
 * Composes a small picture box from splash, mask and text, and shows it from its own thread while
 * the caller goes on working. Starting loads and checks the pictures, sizes the buffers and resets
 * the flags before the thread exists; from then on that thread alone composes, flips each frame
 * into window order and presents it. Frames are built bottom row first by adding byte layers
 * through two lookup tables. Stopping raises a flag, waits for the answer, joins, and only then
 * frees what the thread was using.
 */
#include "core/engine/loading_screen.h"

#include "core/config.h"
#include "core/core_state.h"
#include "core/log.h"
#include "gfxlib/gfx_load.h"
#include "gui/gui_small_font.h"
#include "platform/plat_splash.h"
#include "platform/plat_system.h"
#include "platform/plat_video_thread.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

// Threads: the engine thread starts and stops the loading screen; the
// loader thread composes into the buffers below between the two, so the
// stop joins it before anything is released. The flags are atomics.
std::atomic<uint8_t> loader_running{0};
std::atomic<uint8_t> loader_stop{0};
std::atomic<uint8_t> loader_stopped{0};
std::atomic<uint8_t> loader_clear_background{0};
std::atomic<uint32_t> loader_frame_count{0};

static std::mutex loader_lock;          // start and stop against each other
static std::thread loader_thread;
static picture loader_splash, loader_mask;
static uint8_t *box_pixels;             // loader_box_bytes, bottom row first
static uint8_t *box_background;
static uint8_t *box_splash_rows;        // 64 rows of the splash, 3 bytes a pixel
static picture box_text;                // 8-bit, top-down
static int32_t box_x, box_y;
static std::vector<uint32_t> box_present;   // top-down 0x00RRGGBB for the window

static constexpr int32_t splash_rows = 64;
static constexpr const char *loading_text = "L O A D I N G ... ";

// Sums of two bytes (0..510) folded back from 255, or saturated at it.
static const std::array<uint8_t, 511> fold_table = [] {
    std::array<uint8_t, 511> t{};
    for (int s = 0; s < 511; s++)
        t[(size_t)s] = (uint8_t)(s <= 255 ? s : 511 - s);
    return t;
}();
static const std::array<uint8_t, 511> sat_table = [] {
    std::array<uint8_t, 511> t{};
    for (int s = 0; s < 511; s++)
        t[(size_t)s] = (uint8_t)std::min(s, 255);
    return t;
}();

// A view of the live buffer, not a copy: the next frame overwrites it and loader_release ends its
// life. Empty while no box is prepared.
std::span<const uint8_t> loader_box()
{
    if (!box_pixels)
        return {};
    return {box_pixels, (size_t)loader_box_bytes};
}

int32_t loader_frame_delay()
{
    if (!config_has("loader_priority"))
        return 25;
    // Out of range settings are pulled in, so 30 acts like 20 and gives 500 ms.
    return std::clamp(config_int("loader_priority"), 0, 20) * 25;
}

void loader_release()
{
    // The sizes handed back must match those requested in loader_prepare.
    mem_free(box_pixels, loader_box_bytes);
    mem_free(box_background, loader_box_bytes);
    mem_free(box_splash_rows, (size_t)splash_rows * loader_width * 3);
    // A null box_pixels is what makes loader_box and loader_compose treat the box as absent.
    box_pixels = box_background = box_splash_rows = nullptr;
    gfx_picture_release(&box_text);
    gfx_picture_release(&loader_splash);
    gfx_picture_release(&loader_mask);
    box_present.clear();
    box_present.shrink_to_fit();
}

// loader_compose indexes the pictures without bounds checks, so exact size and pixel kind are a
// precondition for it.
static bool picture_fits(const picture &p, uint8_t kind)
{
    return p.pixels && p.kind == kind && p.width == loader_width && p.height == loader_height;
}

// Takes the pictures over in every case: they are released on a mismatch, otherwise moved into the
// statics. The caller's copies need no release afterwards.
bool loader_prepare(picture *splash, picture *mask)
{
    // Drops whatever an earlier call left, so preparing twice does not leak.
    loader_release();
    if (!picture_fits(*splash, gfx_kind_32bit) || !picture_fits(*mask, gfx_kind_8bit)) {
        engine_log("> loader < %s and %s must be 384x256 (32-bit and 8-bit) - no loading screen",
                   loader_splash_name, loader_mask_name);
        gfx_picture_release(splash);
        gfx_picture_release(mask);
        return false;
    }
    loader_splash = *splash;
    loader_mask = *mask;
    *splash = {};
    *mask = {};
    box_pixels = static_cast<uint8_t *>(mem_alloc(loader_box_bytes));
    // No desktop snapshot exists here: the background is black, which the
    // mask leaves black.
    box_background = static_cast<uint8_t *>(mem_alloc(loader_box_bytes));
    box_splash_rows = static_cast<uint8_t *>(mem_alloc((size_t)splash_rows * loader_width * 3));
    gfx_picture_alloc8(&box_text, loader_width, loader_height);
    if (!box_pixels || !box_background || !box_splash_rows || !box_text.pixels) {
        engine_log("> loader < no memory for the loading box");
        // Some of the four allocations may have succeeded; this frees those along with the
        // pictures already taken over.
        loader_release();
        return false;
    }
    return true;
}

void loader_compose(std::span<const std::string> log_lines, uint32_t elapsed_ms)
{
    if (!box_pixels)
        return;
    // Reads and clears the request in one step, so one raised during this frame stays pending for
    // the next.
    if (loader_clear_background.exchange(0))
        memset(box_background, 0, loader_box_bytes);
    // The layers are added in place, so each frame has to begin from the plain background again.
    memcpy(box_pixels, box_background, loader_box_bytes);
    memset(box_text.pixels, 0, (size_t)loader_pixels);

    int y = 7;
    // Lines are 7 pixels apart, so the 36th and last starts at 252, still inside the 256 rows.
    for (size_t i = 0; i < log_lines.size() && i < 36; i++, y += 7)
        gui_bitmap_printf(&box_text, 255, 3, y, "%s", log_lines[i].c_str());
    // One more character every 100 ms, from 0 up to the full 18, then over again: 750 ms shows 7,
    // and 1900 ms is back at none.
    uint32_t shown = (elapsed_ms / 100) % 19;
    gui_picture_printf(&box_text, 128, 165, 214, "%.*s", (int)shown, loading_text);

    const uint8_t *splash = loader_splash.pixels;
    const uint8_t *mask = loader_mask.pixels;
    for (int32_t p = 0; p < loader_pixels; p++)
        for (int ch = 0; ch < 3; ch++) {
            uint8_t &v = box_pixels[p * 3 + ch];
            // The splash has 4 bytes a pixel and the box 3, so the fourth is skipped.
            v = fold_table[(size_t)splash[p * 4 + ch] + v];
        }
    // The lowest 64 lines take the splash a second time, through the mask.
    for (int32_t p = 0; p < splash_rows * loader_width; p++)
        for (int ch = 0; ch < 3; ch++)
            box_splash_rows[p * 3 + ch] = splash[p * 4 + ch];
    for (int32_t p = 0; p < splash_rows * loader_width; p++)
        for (int ch = 0; ch < 3; ch++) {
            uint8_t &v = box_pixels[p * 3 + ch];
            // The shift scales by mask / 256. Splash 200 over black is 200 after the first pass;
            // mask 128 adds 100, and the sum of 300 folds to 211.
            v = fold_table[(size_t)((box_splash_rows[p * 3 + ch] * mask[p]) >> 8) + v];
        }
    // Text: the lowest 65 lines saturate, the rest fold back toward dark.
    for (int32_t r = 0; r < loader_height; r++) {
        // On that 211, full text of 255 gives 255 where it saturates, but 466 folds to 45 higher
        // up, leaving dark letters on a bright picture.
        const std::array<uint8_t, 511> &table = r <= 64 ? sat_table : fold_table;
        // The text picture is top-down and the box bottom-up, so row 0 reads text row 255. The
        // loading text at y 214 starts in box row 41, within the saturating part.
        const uint8_t *text = box_text.pixels + (size_t)(loader_height - 1 - r) * loader_width;
        uint8_t *row = box_pixels + (size_t)r * loader_width * 3;
        for (int32_t x = 0; x < loader_width; x++)
            for (int ch = 0; ch < 3; ch++)
                row[x * 3 + ch] = table[(size_t)row[x * 3 + ch] + text[x]];
    }
}

static void loader_draw_frame(uint32_t elapsed_ms)
{
    std::vector<std::string> lines = log_recent(36);
    loader_compose(lines, elapsed_ms);
    for (int32_t r = 0; r < loader_height; r++) {
        // Flips the rows again for the window; the blue, green, red bytes 1, 2, 3 become 0x030201.
        const uint8_t *src = box_pixels + (size_t)(loader_height - 1 - r) * loader_width * 3;
        uint32_t *dst = box_present.data() + (size_t)r * loader_width;
        for (int32_t x = 0; x < loader_width; x++)
            dst[x] = (uint32_t)src[x * 3 + 2] << 16 | (uint32_t)src[x * 3 + 1] << 8 | src[x * 3];
    }
}

static void engine_loader_thread(int32_t delay)
{
    int64_t start = plat_ticks_ms();
    plat_splash *window = plat_splash_open(box_x, box_y, loader_width, loader_height);
    // Without a window the loop is skipped, but the thread still reaches loader_stopped, which
    // loading_screen_stop waits for.
    if (!window)
        engine_log("> loader < no video window - no loading screen");
    while (window && !loader_stop) {
        loader_draw_frame((uint32_t)(plat_ticks_ms() - start));
        plat_splash_present(window, box_present.data(), loader_width, loader_height);
        loader_frame_count++;
        // The extra millisecond keeps a delay of 0 from spinning without a pause.
        plat_sleep_ms(delay + 1);
    }
    plat_splash_close(window);
    plat_splash_thread_done();
    loader_stopped = 1;
}

void loading_screen_start()
{
    std::lock_guard<std::mutex> hold(loader_lock);
    if (loader_running)
        return;
    picture splash{}, mask{};
    gfx_picture_load_unscaled(loader_splash_name, &splash);
    gfx_picture_load_unscaled(loader_mask_name, &mask);
    // loader_running stays 0 here, so a later stop returns at once and a later start may try
    // again.
    if (!loader_prepare(&splash, &mask))
        return;
    box_present.assign((size_t)loader_pixels, 0);
    // Centres the box: a 1920 x 1080 mode gives (768, 412). An unknown size passes -1.
    box_x = monitor_mode_width > 0 ? (monitor_mode_width - loader_width) / 2 : -1;
    box_y = monitor_mode_height > 0 ? (monitor_mode_height - loader_height) / 2 : -1;
    // Reset before the thread is created, or a stop left from the previous run would end the new
    // loop at once.
    loader_stop = 0;
    loader_stopped = 0;
    loader_frame_count = 0;
    // The box's thread has video to itself until it closes its window.
    plat_video_let_go();
    loader_thread = std::thread(engine_loader_thread, loader_frame_delay());
    loader_running = 1;
}

void loading_screen_redraw_background()
{
    loader_clear_background++;
}

void loading_screen_stop()
{
    std::lock_guard<std::mutex> hold(loader_lock);
    if (!loader_running)
        return;
    // The order matters: the thread draws into the buffers until it has left its loop, so they are
    // freed only after the join. The wait can last a whole frame pause, about half a second at the
    // longest setting.
    loader_stop = 1;
    while (!loader_stopped)
        plat_sleep_ms(20);
    loader_thread.join();
    loader_running = 0;
    loader_release();
}
