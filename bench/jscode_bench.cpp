// The sample drawing scripts at 1920x1080: each script runs on the four
// channels at once, one thread per channel as the render workers do, for
// 600 frames (or the count given as the first argument), and the frames per
// second of one channel are printed (min and median of three repeats).
#include "core/config.h"
#include "core/core_state.h"
#include "core/engine_clock.h"
#include "core/frame_pool.h"
#include "core/pack.h"
#include "core/source.h"
#include "gfxlib/gfx_tables.h"
#include "sources/jscode/jscode.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

int main(int argc, char **argv)
{
    // Text that is not a number makes atoi give 0, so a bad or negative count still runs one
    // frame.
    int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 600;
    x_res = 1920;
    y_res = 1080;
    if (pack_open(nullptr, MORPHOTRACK_PACK_FILE) != 0) {
        std::printf("no Pallux.dat: build the run_dir target first\n");
        return 1;
    }
    config_add_line("jscode_list=list.txt");
    gfxlib_init(false);
    jscode_load();
    // The pool is handed raw pointers into these buffers, so they must stay alive and unresized
    // until the slots are cleared at the end.
    std::vector<std::vector<uint32_t>> sources(4, std::vector<uint32_t>((size_t)x_res * y_res));
    const int map_slots[4] = {pool_prev_channel0, pool_prev_channel1, pool_prev_channel2, pool_prev_channel3};
    for (int k = 0; k < 4; k++) {
        // The shift differs by channel, 4 bits for channel 0 up to 7 for channel 3, so the four
        // sources hold different pixels.
        for (size_t i = 0; i < sources[k].size(); i++)
            sources[k][i] = (uint32_t)(i * 2654435761u) >> (k + 4);
        frame_pool[map_slots[k]] = sources[k].data();
    }
    std::printf("threads: 4 (one per channel), %d frames of %dx%d per repeat\n", frames, x_res, y_res);
    std::printf("%-20s %12s %12s\n", "script", "min fps", "median fps");
    for (int slot = 0; slot < 6; slot++) {
        std::string name = jscode_slot_name(slot);
        std::vector<double> fps;
        for (int rep = 0; rep < 3; rep++) {
            jscode_params blocks[4];
            // Output frames and parameter blocks are made anew for each repeat, before the clock
            // starts, so allocation and script setup stay out of the measured time.
            std::vector<std::vector<uint32_t>> out(4, std::vector<uint32_t>((size_t)x_res * y_res));
            for (int n = 0; n < 4; n++) {
                source_ctx ctx;
                ctx.slot = (uint8_t)n;
                // The block gets its defaults after the reset and before the load message, which
                // is handed both the block and a line such as "slot,2". The line's text lives only
                // for this turn of the loop.
                jscode_handler(msg_reset, &ctx);
                blocks[n] = jscode_default_params;
                std::string line = "slot," + std::to_string(slot);
                ctx.params = &blocks[n];
                ctx.line = line.c_str();
                jscode_handler(msg_load_line, &ctx);
            }
            auto start = std::chrono::steady_clock::now();
            std::vector<std::thread> workers;
            // n is captured by value because the loop changes it while earlier workers run. The
            // rest is captured by reference, which holds because all workers are joined before it
            // goes out of scope.
            for (int n = 0; n < 4; n++)
                workers.emplace_back([&, n] {
                    for (int f = 0; f < frames; f++) {
                        source_ctx ctx;
                        ctx.slot = (uint8_t)n;
                        ctx.params = &blocks[n];
                        void *frame = out[n].data();
                        ctx.frame = &frame;
                        jscode_handler(msg_render, &ctx);
                    }
                });
            for (std::thread &w : workers)
                w.join();
            // The time runs until the slowest channel is done. Each worker draws the full count,
            // so 600 frames in 5 s is 120 fps for one channel, not 480 for four.
            double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            fps.push_back(frames / s);
            // The clock moves only between repeats, after the join, so this loop never writes it
            // while a worker is rendering.
            engine_time += 1000;
            for (int n = 0; n < 4; n++)
                if (blocks[n].error_text[0])
                    std::printf("  error: %s\n", blocks[n].error_text);
        }
        std::sort(fps.begin(), fps.end());
        // With three sorted values, index 0 is the minimum and 1 the median; another repeat count
        // needs another median index.
        std::printf("%-20s %12.1f %12.1f\n", name.c_str(), fps[0], fps[1]);
    }
    for (int k = 0; k < 4; k++)
        frame_pool[map_slots[k]] = nullptr;
    return 0;
}
