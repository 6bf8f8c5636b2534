// The process globals of core_state.h.
#include "core/core_state.h"

uint8_t setup_mode = 1;
int32_t cmdline_windowed;
int32_t output_display_index;
uint8_t cmdline_fgpu;
std::string program_path;
std::string config_file_name = "morphotrack.ini";
int32_t desktop_width, desktop_height;
int32_t monitor_mode_width, monitor_mode_height;
int32_t x_res = 640, y_res = 480;
int32_t display_size_index;
uint8_t gui_windowed;
uint8_t caps_lock_mode;
uint8_t gui_active;
hand_sensor_state hand_sensor;

// Outside this file the state is visible only through the const reference below, so other code has
// to go through engine_state_request or engine_state_restart to write it.
static std::atomic<uint8_t> engine_state_store{engine_running};
const std::atomic<uint8_t> &engine_state = engine_state_store;
std::atomic<bool> main_pump_started{false};
std::atomic<bool> engine_thread_running{false};
std::atomic<bool> engine_loop_active{false};
std::atomic<bool> gui_not_foreground{false};
std::atomic<bool> launchpad_refresh_request{false};

bool engine_state_request(uint8_t value, int only_from)
{
    uint8_t current = engine_state_store;
    for (;;) {
        // Asking for the value already held counts as no change, so a repeated request gets false.
        if (current == engine_quitting || current == value)
            return false;
        if (only_from >= 0 && current != only_from)
            return false;
        // A failed exchange, spurious or lost to another thread, reloads current, so both refusals
        // above are tested again on the fresh value before the next try.
        if (engine_state_store.compare_exchange_weak(current, value))
            return true;
    }
}

void engine_state_restart()
{
    engine_state_store = engine_running;
}

std::atomic<uint8_t> snap_request{0};
uint8_t screenshot_request;
uint8_t store_request;
std::string store_request_target;
int32_t saveavi_frame_count;
