// The setup screen's state at its start, the single-instance lock held in a
// lock folder of the test's own (as the running program holds it), and a
// recorder in place of the relaunch, which also notes whether the lock was
// free when the new program would have started.
#pragma once

#include "core/engine/config_keys.h"
#include "core/core_state.h"
#include "core/engine_clock.h"
#include "core/engine/setup_screen.h"
#include "platform/plat_system.h"
#include "support/test_fixtures.h"

#include <cstdlib>
#include <string>
#include <vector>

class setup_fixture {
public:
    static inline std::vector<std::vector<std::string>> spawned;
    static inline bool lock_was_free;

    explicit setup_fixture(int32_t now = 100000)
    {
        setenv("XDG_RUNTIME_DIR", lock_dir.path().c_str(), 1);
        lock_held = plat_instance_acquire(engine_instance_name);
        spawned.clear();
        lock_was_free = false;
        saved_spawner = setup_spawner;
        setup_spawner = record_spawn;
        engine_state_restart();
        setup_question = setup_no_question;
        setup_answer = setup_no_answer;
        setup_question_time = 0;
        midi_reconnect_step = 0;
        setup_fullscreen = 1;
        setup_display = 0;
        setup_page = 0;
        cmdline_fgpu = 0;
        engine_time = now;
        config_keys_reset_values();
    }
    ~setup_fixture()
    {
        plat_instance_release();
        setup_spawner = saved_spawner;
        engine_state_restart();
        setup_question = setup_no_question;
        setup_page = 0;
        config_keys_reset_values();
    }
    setup_fixture(const setup_fixture &) = delete;
    setup_fixture &operator=(const setup_fixture &) = delete;

    bool lock_held = false;

private:
    static bool record_spawn(const std::string &, const std::vector<std::string> &words)
    {
        lock_was_free = plat_instance_acquire(engine_instance_name);
        if (lock_was_free)
            plat_instance_release();
        spawned.push_back(words);
        return true;
    }
    temp_dir lock_dir;
    bool (*saved_spawner)(const std::string &, const std::vector<std::string> &);
};
