// Process globals of the engine core.
//
// Threads: the main thread writes the start-up values (setup_mode,
// cmdline_*, program_path, x_res, y_res, display_size_index, gui_windowed)
// before any other thread exists; afterwards they are read-only. The flags
// shared between the main thread, the engine thread and the workers are
// atomics.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

enum engine_state_value : uint8_t {
    engine_running = 0,
    engine_quit_asked = 1,
    engine_quitting = 2,
    engine_quit_script = 3,
};

extern uint8_t setup_mode;              // 1 setup screen, 0 full-screen engine
extern int32_t cmdline_windowed;        // 1 after "0" or "win"
extern int32_t output_display_index;    // 0 primary, 1 secondary
extern uint8_t cmdline_fgpu;            // 1 after "fgpu", 0 after "sgpu"
extern std::string program_path;        // full path of the program file
extern std::string config_file_name;    // "morphotrack.ini"
extern int32_t desktop_width, desktop_height;
extern int32_t monitor_mode_width, monitor_mode_height;
extern int32_t x_res, y_res;            // frame size in pixels
extern int32_t display_size_index;      // see startup_frame_size
extern uint8_t gui_windowed;
extern uint8_t caps_lock_mode;
// A display has the GUI role (or the windowed setup GUI runs): the stages
// that change a picture the GUI shows refresh its thumbnail. Written at
// start-up on the engine thread.
extern uint8_t gui_active;

// The hand sensor: `on` is set at start-up when one is configured; nothing
// updates the values, so they read 0. The posteffects' generator selectors
// 75, 76 and 77 read it on every render thread.
struct hand_sensor_state {
    uint8_t on;
    float level[2];
    float pos[3];       // x, y, z
};
extern hand_sensor_state hand_sensor;

// Read anywhere; written only through engine_state_request. Once
// engine_quitting is reached it stands: a key answer, Esc or a window close
// in the same turn as a quit signal must not revive a loop whose main
// thread already waits in the join.
extern const std::atomic<uint8_t> &engine_state;
// Moves engine_state to `value` from any thread, never away from
// engine_quitting; with `only_from` >= 0 only while the state is still that
// value. True when the state changed.
bool engine_state_request(uint8_t value, int only_from = -1);
// Running again for a new run; the process start calls it before any other
// thread exists (tests between cases). Nothing else may leave quitting.
void engine_state_restart();

extern std::atomic<bool> main_pump_started;
extern std::atomic<bool> engine_thread_running;
extern std::atomic<bool> engine_loop_active;
extern std::atomic<bool> gui_not_foreground;
extern std::atomic<bool> launchpad_refresh_request;

// Requests that show control and the keys raise for the frame tick. Print
// Screen may come from the thread that pumps the events, so snap_request
// is an atomic; the others are engine thread only.
extern std::atomic<uint8_t> snap_request;
extern uint8_t screenshot_request;              // one-frame flags
extern uint8_t store_request;
extern std::string store_request_target;       // the launcher item to store into, "" none
extern int32_t saveavi_frame_count;

inline constexpr const char *engine_caption = "Quenda Morphotrack VJ/Demo Engine 0.8.78.1";
inline constexpr const char *engine_version = "0.8.78.1";
inline constexpr const char *engine_instance_name = "Quenda Morphotrack";
inline constexpr const char *engine_pack_name = "Pallux.dat";
inline constexpr const char *engine_fatal_pack = "FATAL: QUENDA DATAPACK CORRUPTED OR MISSING";
