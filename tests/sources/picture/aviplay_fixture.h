// Aviplay's tests: a run folder whose data folder holds lossless clips of
// known pixels and a clip list, the frame size of the test, the log, and
// the clip table emptied around every test.
#pragma once

#include "picture_source_fixture.h"

#include "core/config.h"
#include "core/engine_clock.h"
#include "core/engine_settings.h"
#include "platform/plat_clip.h"
#include "sources/picture/aviplay.h"
#include "support/test_fixtures.h"

#include <string>
#include <vector>

// Pixel (x, y) of frame t of the test clips: every frame and position
// differs, so a wrong index or row shows.
inline uint32_t aviplay_test_pixel(int x, int y, int t)
{
    return (uint32_t)((x * 37 + t * 11) & 255) << 16 | (uint32_t)((y * 53 + t * 7) & 255) << 8 |
           (uint32_t)((x * 5 + y * 3 + t * 29) & 255);
}

class aviplay_test : public picture_source_fixture {
protected:
    void SetUp() override
    {
        picture_source_fixture::SetUp();
        config_clear();
        aviplay_clear();
        saved_gui = engine_settings.gui_visible;
        engine_settings.gui_visible = 0;
        std::filesystem::create_directories(run.path() / "dat" / "aviplay");
    }
    void TearDown() override
    {
        drop();
        aviplay_clear();
        engine_settings.gui_visible = saved_gui;
        config_clear();
        picture_source_fixture::TearDown();
    }
    // A lossless clip of `frames` frames of the test pattern under
    // dat/aviplay.
    void make_clip(const std::string &name, int w, int h, int frames)
    {
        std::vector<std::vector<uint32_t>> all((size_t)frames);
        for (int t = 0; t < frames; t++)
            for (int y = 0; y < h; y++)
                for (int x = 0; x < w; x++)
                    all[t].push_back(aviplay_test_pixel(x, y, t));
        ASSERT_TRUE(plat_clip_write((run.path() / "dat" / "aviplay" / name).string(), "ffv1", w, h, 25, all));
    }
    void write_list(const std::string &text, const std::string &name = "list.txt")
    {
        write_text((run.path() / "dat" / "aviplay" / name).string(), text);
    }
    void load()
    {
        source_ctx ctx;
        aviplay_handler(msg_load, &ctx);
    }
    // The index of the clip with this name, -1 none.
    static int32_t clip_named(const char *name)
    {
        for (int32_t i = 0; i < aviplay_clip_count; i++)
            if (std::string(aviplay_clips[i].name) == name)
                return i;
        return -1;
    }

    // The frame pool again at another frame size.
    void resize(int w, int h)
    {
        frame_pool_release();
        size.set(w, h);
        frame_pool_alloc();
        mix_frame = frame_pool[121];
    }
    // A channel block on clip `name` (reset, then a "file" line).
    void channel(const char *name)
    {
        drop();
        has_channel = true;
        reset(aviplay_handler);
        line(aviplay_handler, (std::string("file,") + name).c_str());
    }
    // Gives up the channel's clip, when a channel was set up.
    void drop()
    {
        if (has_channel)
            send(aviplay_handler, msg_deactivate);
        has_channel = false;
    }
    aviplay_params &params() { return *reinterpret_cast<aviplay_params *>(block.data()); }
    void tick(int32_t now)
    {
        engine_time = now;
        send(aviplay_handler, msg_tick);
    }
    // One render into `out` (x_res x y_res), which the paint draws into.
    void render(std::vector<uint32_t> &out, uint8_t slot = 0)
    {
        void *f = out.data();
        source_ctx ctx;
        ctx.slot = slot;
        ctx.params = block.data();
        ctx.frame = &f;
        aviplay_handler(msg_render, &ctx);
    }
    // Image pixel (x, y) of frame t of the test clips, as the paint
    // draws it (the fourth byte aside).
    static uint32_t px(int x, int y, int t) { return aviplay_test_pixel(x, y, t); }

    run_dir_fixture run;
    log_capture log;
    uint8_t saved_gui = 0;
    bool has_channel = false;
};
