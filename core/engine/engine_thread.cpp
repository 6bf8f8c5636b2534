#include "core/engine/engine_thread.h"
#include "core/engine/startup_ahead.h"

#include "core/config.h"
#include "core/core_state.h"
#include "core/engine_clock.h"
#include "core/engine/engine_frames.h"
#include "core/engine/engine_loop.h"
#include "core/engine/engine_prelude.h"
#include "core/engine/engine_init.h"
#include "core/engine/event_queue.h"
#include "core/gpu_pass.h"
#include "core/engine/gui_surface.h"
#include "core/engine/gui_window.h"
#include "core/engine/input.h"
#include "core/engine/loading_screen.h"
#include "core/load_steps.h"
#include "core/log.h"
#include "core/engine/output.h"
#include "core/engine/render_workers.h"
#include "core/engine/source_registry.h"
#include "core/engine/startup.h"
#include "gfxlib/gfx_cache.h"
#include "gfxlib/gfx_tables.h"
#include "mixer/mixer.h"
#include "platform/plat_system.h"
#include "platform/plat_video.h"
#include "posteffects/posteffects.h"
#include "posteffects/posteffects_combos.h"
#include "script/script_interp.h"
#include "show/audio.h"
#include "show/midi.h"
#include "show/records.h"
#include "show/timeline.h"

#include <omp.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <thread>

// Engine thread: set when slot 0 holds the "music" file.
static bool music_loaded;

static bool engine_timeline_script(const char *text, std::string &error)
{
    if (!timeline_has_interpreter())
        return true;
    // The quit script runs inside a turn: it gets a turn's budget.
    return timeline_script_execute(text, error, config_value("quit_js"), js_turn_budget_ms);
}

bool (*engine_script_runner)(const char *text, std::string &error) = engine_timeline_script;

static void engine_banner()
{
    std::tm local = plat_local_time();
    char date[16], clock[16];
    std::strftime(date, sizeof date, "%m/%d/%y", &local);
    std::strftime(clock, sizeof clock, "%H:%M:%S", &local);
    std::string pad = config_file_name.size() < 33 ? std::string(33 - config_file_name.size(), ' ') : "";
    engine_log("************************************************");
    engine_log("*     build: %s%s*", engine_version, "                          ");
    engine_log("*    config: %s%s *", config_file_name.c_str(), pad.c_str());
    engine_log("* execution: %s * %s               *", date, clock);
    engine_log("************************************************");
}

static void engine_sound_init()
{
    engine_log("> sound < init");
    audio_sound_slots_init();
    if (config_has("music")) {
        if (!audio_sound_up())
            audio_sound_slots_init();
        if (audio_sound_up())
            audio_sound_slot_close(0);
        music_loaded = audio_sound_slot_open(0, config_value("music")) == 0;
        if (music_loaded)
            audio_sound_slot_set_active(0);
        else
            engine_log("> sound < error replay sound file: %s", config_value("music"));
    }
    if (config_has("sound_record_on")) {
        int ok = config_has("sound_record_device")
                     ? audio_capture_open_device(config_int("sound_record_device") - 1)
                     : audio_capture_open();
        if (!ok)
            engine_log("Can't init audio capture device. Audio wave & FFT won't be present!");
    }
}

void engine_core_init()
{
    music_loaded = false;
    if (!config_has("noloader"))
        load_step_run("loading screen", loading_screen_start);
    // Without the settings nothing later can run: a start-up that ran out
    // of memory here still gets them, with the loop's own defaults.
    if (alloc_mem_error)
        engine_log("> core < memory short at start-up");
    load_step_run("engine", engine_init);
    engine_settings.render_threads =
        engine_render_threads_resolve(engine_settings.render_threads, (unsigned)omp_get_num_procs());
    if (engine_settings.render_threads != 0)
        engine_log("> core < using %d render threats", engine_settings.render_threads);
    if (!config_has("nosound"))
        load_step_run("sound", engine_sound_init);
    if (engine_settings.leap_sensor) {
        engine_settings.leap_sensor = 0;
        engine_log("Error Leap sensor init");
    }
}

void posteffects_startup()
{
    engine_log("> posteffects < init");
    load_step_run("posteffects", posteffects_init);
    if (engine_state == engine_quitting)
        return;
    // posteffects_init has just made every channel's stores, all zero, and
    // nothing draws before the loop: the six resets below (one a channel,
    // then channel 0 again in the combos' load and at the end) would write
    // 24 full frames of zeros over zeros, every page of them faulted in.
    posteffects_frames_fresh = true;
    source_ctx defaults;
    load_step_run("posteffects sets", [&] {
        for (int ch = 0; ch < 4; ch++) {
            defaults = source_ctx{};
            defaults.slot = (uint8_t)ch;
            posteffects_reset(&defaults);
            if (!posteffect_sets[ch])
                posteffect_sets[ch] = new (std::nothrow) uint8_t[posteffect_set_size]();
            if (posteffect_sets[ch] && defaults.default_block)
                memcpy(posteffect_sets[ch], defaults.default_block, posteffect_set_size);
        }
    });
    posteffect_default_block = defaults.default_block;
    posteffect_default_size = defaults.default_size;
    engine_log(". loading combos");
    load_step_run("combos", combo_load_all);
    defaults = source_ctx{};
    posteffects_reset(&defaults);
    if (posteffect_sets[0] && defaults.default_block)
        memcpy(posteffect_sets[0], defaults.default_block, posteffect_set_size);
    posteffects_frames_fresh = false;
    engine_log("> 3dsystem < init");
    gfx_init_row_offsets();
}

void engine_call_quit_script()
{
    char text[160];
    snprintf(text, sizeof text, "%s(%d);", config_value("quit_js"), engine_time);
    std::string error;
    if (!engine_script_runner(text, error) && !error.empty())
        engine_log("ERROR: %s\n", error.c_str());
}

void records_save_on_exit()
{
    if (config_has("record") && !engine_settings.norecord)
        records_save(config_value("record"));
    source_unload_all();
}

// The GUI in a window of its own; when that cannot be had, a message says so
// and the full-screen GUI window comes back.
static void engine_windowed_gui_start()
{
    if (gui_window_open_windowed()) {
        engine_log("> gui windowed <");
        return;
    }
    plat_message_box(engine_caption, "Failed to start windowed GUI! Running full-screen..");
    engine_create_gui_window();
    gui_windowed = 0;
    engine_settings.gui_windowed = 0;
}

static void engine_startup()
{
    while (!main_pump_started && engine_state != engine_quitting)
        plat_sleep_ms(1);
    // The timeline's music decodes beside everything the start-up loads
    // before the timeline opens it.
    if (config_has("timeline_music"))
        audio_sound_decode_ahead(config_value("timeline_music"));
    // The pictures the loads below will read start decoding now, beside
    // everything up to the last of them.
    startup_ahead_begin();
    // SDL starts here, whole and with its hints, before the loading box's
    // thread exists; that thread then has video to itself until it has
    // closed its window, so everything else that touches video waits for
    // the loading screen's stop.
    bool video = plat_sdl_init(!config_has("nosound"));
    engine_banner();
    if (config_has("glgpu") && !gpu_context_create(x_res, y_res)) {
        engine_log("> glshaders < error - disabled");
        config_blank_key("glgpu");
    }
    gpu_hidden_windows_create(x_res, y_res);
    engine_core_init();
    // The timeline music is open now (the engine step opened it) and the
    // sound is up: its two silent seconds run beside the sources' and
    // posteffects' loads instead of after them, so they no longer add two
    // seconds to every start. The prelude step below waits only for what
    // is left of them.
    engine_prelude_begin();
    if (engine_state != engine_quitting)
        load_step_run("sources", source_load_all);
    if (engine_state != engine_quitting)
        posteffects_startup();
    startup_ahead_end();
    // A quit during loading ends the start here: nothing more opens, and
    // the shutdown frees what was loaded.
    if (engine_state == engine_quitting) {
        if (engine_prelude_running())
            engine_prelude_finish();
        loading_screen_stop();
        engine_log("> core < quit during loading");
        return;
    }
    if (!gui_windowed)
        loading_screen_redraw_background();
    if (!config_has("noloader"))
        loading_screen_stop();
    if (!video || !engine_window_create())
        engine_log("> windows < error CreateWindowEx");
    if (gui_windowed)
        engine_windowed_gui_start();
    system_mouse_open();
    if (!gui_windowed)
        gui_display_resume();
    load_step_run("displays", output_init_displays);

    engine_log(". memory usage: %d MB", (int)(alloc_mem_total >> 20));
    engine_log("> MORPHOTRACK < inner loop start");
    engine_loop_active = true;
    load_step_run("render workers", [] { render_workers_start(engine_settings.render_threads); });
    load_step_run("timeline prelude", engine_prelude_finish);
    timeline_start();

    engine_thread_running = true;
    engine_loop_started = true;
    event_queue_clear();
    if (config_has("music") && audio_sound_up() && music_loaded)
        audio_sound_slot_run(0, 0.0);
}

static void engine_shutdown()
{
    if (config_has("log_unused"))
        gfx_cache_log_unused();
    system_mouse_close();
    // The timeline's music opens the sound device even under "nosound": it
    // is closed whoever opened it, or its thread would still be mixing the
    // slots while the process takes them down at exit.
    audio_sound_slots_close_all();
    records_save_on_exit();
    midi_inputs_close();
    midi_launchpad_lights_off();
    engine_log("> core < average fps: %f", turn_count ? fps_sum / (float)turn_count.load() : 0.0);
    gpu_context_release();
    plat_sleep_ms(1);
    output_release_list();
    engine_close_windows();
    plat_video_quit();
    render_workers_stop();
    source_free_channel_blocks();
    frame_pool_release();
    engine_loop_active = false;
    engine_thread_running = false;
}

int engine_thread_main()
{
    engine_clock_clear();
    engine_loop_reset();
    engine_startup();
    engine_loop_run();
    engine_shutdown();
    return 0;
}

void engine_run_fullscreen()
{
    if (engine_turn_limit == 0) {
        if (const char *turns = getenv("MORPHOTRACK_TURNS"))
            engine_turn_limit = atoi(turns);
    }
    plat_quit_signals_install();
    bool quit_logged = false;
    auto quit_on_signal = [&quit_logged] {
        if (!plat_quit_signal_seen())
            return;
        if (plat_display_lost() && !quit_logged)
            engine_log("> core < display connection lost, shutting down");
        quit_logged = true;
        engine_state_request(engine_quitting);
    };
    main_pump_started = false;
    engine_thread_running = false;
    std::thread engine(engine_thread_main);
    // Start-up phase: the engine thread waits for this side to be pumping.
    do {
        main_pump_started = true;
        plat_sleep_ms(5);
        quit_on_signal();
    } while (engine_state != engine_quitting && !engine_thread_running);
    // Run phase; it also ends when the engine thread has ended by itself.
    while (engine_state != engine_quitting && engine_thread_running) {
        quit_on_signal();
        gui_not_foreground = !engine_window_is_foreground();
        plat_sleep_ms(5);
        if (launchpad_refresh_request.exchange(false))
            engine_launchpad_lights_resend();
    }
    engine.join();
}
