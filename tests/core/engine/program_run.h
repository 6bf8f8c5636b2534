// The program as a performer starts it, seen from outside: a run folder of
// its own with the sample pack and an empty data folder, a shell script
// written there and run headless (no display, SDL's offscreen and dummy
// drivers, a private runtime folder for the one-instance lock).
#pragma once

#include "support/test_fixtures.h"

#include <cstdlib>
#include <filesystem>
#include <string>

struct program_run {
    temp_dir dir, lock_dir;
    const std::string exe = MORPHOTRACK_EXE;

    program_run()
    {
        std::filesystem::copy_file(exe.substr(0, exe.rfind('/')) + "/run/Pallux.dat", dir.file("Pallux.dat"));
        std::filesystem::create_directory(dir.path() / "dat");
    }

    // Writes `script` as run.sh in the run folder and runs it there: the
    // shell's status.
    int run(const std::string &script) const
    {
        write_text(dir.file("run.sh"), script);
        const std::string cmd = "cd '" + dir.path().string() + "' && XDG_RUNTIME_DIR='" + lock_dir.path().string() +
                                "' SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy DISPLAY= WAYLAND_DISPLAY= sh run.sh";
        return std::system(cmd.c_str());
    }

    std::string text(const std::string &name) const
    {
        std::vector<uint8_t> bytes = read_file(dir.file(name));
        return std::string(bytes.begin(), bytes.end());
    }
};
