// What picblur's tests share: a 16 x 12 frame with the blend table, an
// empty entry table, entries made straight from pictures in memory, and
// blocks for several channels.
#pragma once

#include "channel_fixture.h"

#include "core/config.h"
#include "core/engine_settings.h"
#include "core/log.h"
#include "gfxlib/gfx_cache.h"
#include "sources/picture/picblur.h"
#include "support/test_fixtures.h"

#include <cstring>

class picblur_fixture : public channel_fixture {
protected:
    void SetUp() override
    {
        channel_fixture::SetUp();
        config_clear();
        gfx_cache_clear();
        picblur_clear();
        engine_settings.gui_fullscreen_selector = 0;
        engine_settings.log_verbose = 0;
        reset(picblur_handler);
    }
    void TearDown() override
    {
        picblur_clear();
        gfx_cache_clear();
        config_clear();
        engine_settings.gui_fullscreen_selector = 0;
        channel_fixture::TearDown();
    }
    picblur_params &p() { return *reinterpret_cast<picblur_params *>(block.data()); }

    // A fresh block for channel `slot` from the defaults.
    static picblur_params fresh(uint8_t slot = 0)
    {
        source_ctx ctx;
        ctx.slot = slot;
        picblur_handler(msg_reset, &ctx);
        return *static_cast<picblur_params *>(ctx.default_block);
    }

    // An entry that owns a picture of w x h: 32-bit pixels from `colour`
    // (x, y) or 8-bit grey from it; bank 255.
    template <typename Colour>
    int32_t add_entry(int w, int h, Colour colour, uint8_t kind = gfx_kind_32bit, const char *name = "pic.tga")
    {
        picblur_entry &e = picblur_entries[picblur_entry_count];
        memset(&e, 0, sizeof e);
        if (kind == gfx_kind_32bit)
            gfx_picture_alloc32(&e.pic, w, h);
        else
            gfx_picture_alloc8(&e.pic, w, h);
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) {
                uint32_t c = colour(x, y);
                if (kind == gfx_kind_32bit)
                    reinterpret_cast<uint32_t *>(e.pic.pixels)[y * w + x] = c;
                else
                    e.pic.pixels[y * w + x] = (uint8_t)c;
            }
        e.bank = 255;
        e.key = 'A';
        snprintf(e.name, sizeof e.name, "%s", name);
        snprintf(e.path, sizeof e.path, "pictures\\%s", name);
        picblur_entry_count++;
        picblur_work_size();
        return picblur_entry_count - 1;
    }

    // Renders the block for channel `slot` into `out`.
    void paint(picblur_params &b, uint8_t slot, std::vector<uint32_t> &out)
    {
        out.assign((size_t)x_res * (y_res + 1), 0);
        void *f = out.data();
        source_ctx ctx;
        ctx.slot = slot;
        ctx.params = &b;
        ctx.frame = &f;
        picblur_handler(msg_render, &ctx);
    }
    void paint() { paint(p(), 0, frame_out); }
    uint32_t out(int x, int y) const { return frame_out[(size_t)y * x_res + x]; }
    uint32_t *trail(int slot = 0) { return static_cast<uint32_t *>(slot_work_a[slot]); }

    std::vector<uint32_t> frame_out;
};
