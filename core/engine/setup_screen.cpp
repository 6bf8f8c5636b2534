// The setup road: a 960 x 304 window on the main thread running the text
// GUI's SETUP MAIN panel until the engine state is quitting. The engine
// thread, the loading screen and the display outputs never start.
#include "core/engine/setup_screen.h"

#include "core/config.h"
#include "core/engine/config_keys.h"
#include "core/core_state.h"
#include "core/engine_clock.h"
#include "core/engine_settings.h"
#include "core/engine/event_queue.h"
#include "core/engine/gui_surface.h"
#include "core/engine/input.h"
#include "core/log.h"
#include "core/engine/output.h"
#include "gui/gui.h"
#include "gui/gui_font.h"
#include "gui/gui_item.h"
#include "gui/gui_setup_screen.h"
#include "gui/gui_text.h"
#include "platform/plat_system.h"
#include "platform/plat_video.h"
#include "show/midi.h"

#include <algorithm>
#include <cstring>
#include <mutex>

inline constexpr const char *setup_title = "Pallux by Quenda / Fenwater 2025 /";
inline constexpr int32_t setup_width = 960, setup_height = 304;

// Main thread: the setup window, null outside the loop, and the loop's flag.
static plat_window *setup_window;
bool setup_screen_running;

void setup_window_away()
{
    plat_window_hide(setup_window);
}

// Copies the GUI bitmap's rectangles into the window's surface.
static void setup_present(bool whole)
{
    plat_surface s;
    if (!gui_bitmap || !plat_window_surface(setup_window, s))
        return;
    int32_t width = std::min(s.width, gui_width), height = std::min(s.height, gui_height);
    auto copy = [&](int32_t x, int32_t y, int32_t w, int32_t h) {
        int32_t x0 = std::max(x, 0), y0 = std::max(y, 0);
        int32_t x1 = std::min(x + w, width), y1 = std::min(y + h, height);
        for (int32_t row = y0; row < y1 && x0 < x1; row++)
            memcpy((uint8_t *)s.pixels + (int64_t)row * s.pitch + x0 * 4,
                   gui_bitmap + (int64_t)row * gui_width + x0, (size_t)(x1 - x0) * 4);
    };
    if (whole) {
        copy(0, 0, width, height);
    } else {
        for (int32_t i = 0; i < gui_dirty_list.count; i++) {
            const gui_dirty_rect &r = gui_dirty_list.rects[(size_t)i];
            copy(r.x, r.y, r.width, r.height);
        }
    }
    plat_window_update(setup_window);
}

static bool setup_open()
{
    engine_settings.display_primary = display_gui;
    engine_settings.display_secondary = display_none;
    engine_settings.interactive = config_has("interactive") ? 1 : 0;
    engine_settings.gui_visible = 1;
    gui_windowed = 1;
    if (!plat_video_init())
        return false;
    setup_window = plat_window_open(setup_title, setup_width, setup_height);
    if (!setup_window)
        return false;
    if (!gui_surface_init(setup_window)) {
        plat_message_box(setup_title, "Failed to start windowed GUI! Running full-screen..");
        plat_window_close(setup_window);
        setup_window = nullptr;
        return false;
    }
    gui_bitmap = gui_surface.pixels.data();
    engine_log("> gui windowed <");
    return true;
}

void setup_screen_gui_update()
{
    gui_dirty_list.count = 0;
    gui_update();
    // No panel places the status line, yet its callback is what acts on the
    // answered questions and steps the MIDI reconnect: it runs on every
    // update all the same, or Y after Ctrl+S, Ctrl+R or Esc would do nothing.
    // So do the MIDI page's reconnect steps, which the key M starts.
    config_setup_status_line();
    gui_setup_screen_midi_reconnect(2, &setup_midi_reconnect_callback);
}

static void setup_turn(bool &whole)
{
    engine_time = (int32_t)engine_clock_now();
    event_pump();
    if (plat_quit_signal_seen())
        engine_state_request(engine_quitting);
    {
        std::lock_guard<std::mutex> hold(event_queue_lock);
        event_queue_drain(engine_time);
        input_keys();
    }
    if (!gui_display_released)
        input_mouse();
    setup_screen_gui_update();
    setup_present(whole || gui_surface.full_present);
    whole = false;
    gui_surface.full_present = 0;
    midi_ring.read = midi_ring.write.load();
    plat_sleep_ms(5);
}

void engine_run_setup_gui()
{
    if (!setup_open())
        return;
    config_keys_reset_values();
    midi_devices_scan();
    plat_quit_signals_install();
    gui_setup();
    gui_display_resume();
    std::string caption = std::string(setup_title) + config_file_name;
    plat_window_set_title(setup_window, caption.c_str());

    bool whole = true;
    setup_screen_running = true;
    while (engine_state != engine_quitting)
        setup_turn(whole);
    setup_screen_running = false;

    event_queue_clear();
    gui_surface_release();
    gui_bitmap = nullptr;
    plat_window_close(setup_window);
    setup_window = nullptr;
    plat_video_quit();
}
