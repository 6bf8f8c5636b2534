/*
 * Keeps the table of built-in sources and tools and takes its rows through their life by sending
 * messages to their handlers. source_load_all loads the rows the configuration names, then tells
 * the loaded ones that loading is over, and last gives the mixer channels parameter blocks big
 * enough for any of them. source_unload_all frees the loaded rows again. The loops go through
 * source_registry, not the table itself, so a table put in its place must also end with a row
 * whose handler is null. The posteffect slots are reset here too, from a default block of their
 * own.
 */
#include "core/engine/source_registry.h"

#include "core/config.h"
#include "core/engine_settings.h"
#include "core/crand.h"
#include "core/core_state.h"
#include "core/engine/input.h"
#include "core/load_steps.h"
#include "core/log.h"
#include "gfxlib/gfx_cache.h"
#include "gfxlib/gfx_picture.h"
#include "gui/pages/tools.h"
#include "mixer/mixer.h"
#include "platform/plat_system.h"
#include "posteffects/posteffects.h"
#include "show/records.h"
#include "sources/generative/generative_sources.h"
#include "sources/jscode/jscode.h"
#include "sources/picture/picture_sources.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

// Engine thread: the rows change only in source_load_all and
// source_unload_all, while no worker renders (see source_registry.h).
static source_entry source_rows[] = {
    {black_handler, "black", "black", 1, 0, "=BLK", nullptr, nullptr, nullptr, 0},
    {aviplay_handler, "aviplay", "aviplay", 1, 0, "=AVI", nullptr, nullptr, nullptr, 0},
    {picblur_handler, "picblur", "picblur", 1, 0, "=PIC", nullptr, nullptr, nullptr, 0},
    {slider_handler, "slider", "slider", 1, 0, "=SLD", nullptr, nullptr, nullptr, 0},
    {shifter_handler, "shifter", "shifter", 1, 0, "=SHF", nullptr, nullptr, nullptr, 0},
    {noise_handler, "noise", "noise", 1, 0, "=NOI", nullptr, nullptr, nullptr, 0},
    {render_handler, "render", "render", 1, 0, "=RND", nullptr, nullptr, nullptr, 0},
    {srcslot_handler, "source", "source", 1, 0, "=SRC", nullptr, nullptr, nullptr, 0},
    {mk3d_handler, "mk-3d", "mk-3d", 1, 0, "=M3D", nullptr, nullptr, nullptr, 0},
    {painter_handler, "painter", "painter", 1, 0, "=PAI", nullptr, nullptr, nullptr, 0},
    {poemviz_handler, "poemviz", "poemviz", 1, 0, "=POE", nullptr, nullptr, nullptr, 0},
    {capture_handler, "capture", "capture", 1, 0, "=CAP", nullptr, nullptr, nullptr, 0},
    {mtadist_handler, "mtadist", "mtadist", 1, 0, "=MTD", nullptr, nullptr, nullptr, 0},
    {genetron_handler, "genetron", "genetrn", 1, 0, "=GNT", nullptr, nullptr, nullptr, 0},
    {picwave_handler, "picwave", "picwave", 1, 0, "=PWV", nullptr, nullptr, nullptr, 0},
    {picmaze_handler, "picmaze", "picmaze", 1, 0, "=PMZ", nullptr, nullptr, nullptr, 0},
    {picblock_handler, "picblock", "picblck", 1, 0, "=PBL", nullptr, nullptr, nullptr, 0},
    {picliner_handler, "picliner", "picline", 1, 0, "=PLN", nullptr, nullptr, nullptr, 0},
    {picplasma_handler, "picplasma", "picplsm", 1, 0, "=PPL", nullptr, nullptr, nullptr, 0},
    {rotozoom_handler, "rotozoom", "rotozum", 1, 0, "=RZM", nullptr, nullptr, nullptr, 0},
    {alfapic_handler, "alfapic", "alfapic", 1, 0, "=ALP", nullptr, nullptr, nullptr, 0},
    {copper_handler, "copper", "copper", 1, 0, "=CPR", nullptr, nullptr, nullptr, 0},
    {curves_handler, "curves", "curves", 1, 0, "=CRV", nullptr, nullptr, nullptr, 0},
    {izocube_handler, "izocube", "izocube", 1, 0, "IZC", nullptr, nullptr, nullptr, 0},
    {db19_handler, "db19", "db19", 1, 0, "=DB9", nullptr, nullptr, nullptr, 0},
    {geneviz_handler, "geneviz", "geneviz", 1, 0, "=GVZ", nullptr, nullptr, nullptr, 0},
    {vecwrl_handler, "vecwrl", "vecwrl", 1, 0, "HELP", nullptr, nullptr, nullptr, 0},
    {jpgplay_handler, "jpgplay", "jpgplay", 1, 0, "=JPG", nullptr, nullptr, nullptr, 0},
    {shaders_handler, "shaders", "shaders", 2, 0, "=SHR", nullptr, nullptr, nullptr, 0},
    {colors_handler, "colors", "colors", 2, 0, "=CLR", nullptr, nullptr, nullptr, 0},
    {launchpad_handler, "launchpad", "launchp", 2, 0, "=LPD", nullptr, nullptr, nullptr, 0},
    {msdos_handler, "ms-dos", "ms-dos", 1, 0, "=DOS", nullptr, nullptr, nullptr, 0},
    {painter_handler, "painter", "painter", 2, 0, "=TPA", nullptr, nullptr, nullptr, 0},
    {gifmaker_handler, "gifmaker", "gifmake", 2, 0, "=GIF", nullptr, nullptr, nullptr, 0},
    {browser_handler, "browser", "browser", 2, 0, "=BRW", nullptr, nullptr, nullptr, 0},
    {clipboard_handler, "clipboard", "clipbrd", 2, 0, "=CLB", nullptr, nullptr, nullptr, 0},
    {generators_handler, "generators", "generat", 2, 0, "=GEN", nullptr, nullptr, nullptr, 0},
    {banner_handler, "banner", "banner", 1, 0, "=BAN", nullptr, nullptr, nullptr, 0},
    {picslicer_handler, "picslicer", "picslic", 1, 0, "=PSL", nullptr, nullptr, nullptr, 0},
    {mkschm_handler, "mk-schm", "mk-schm", 1, 0, "=SCH", nullptr, nullptr, nullptr, 0},
    {typer_handler, "typer", "typer", 1, 0, "=TYP", nullptr, nullptr, nullptr, 0},
    {lumatron_handler, "lumatron", "lumatrn", 1, 0, "=LTR", nullptr, nullptr, nullptr, 0},
    {jscode_handler, "jscode", "jscode", 1, 0, "=JSC", nullptr, nullptr, nullptr, 0},
    {swfplay_handler, "swfplay", "swfplay", 1, 0, "=SWF", nullptr, nullptr, nullptr, 0},
    {mapping_handler, "mapping", "mapping", 1, 0, "^desc^", nullptr, nullptr, nullptr, 0},
    {nullptr, nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr, nullptr, 0},
};

// The registry starts on the built-in rows.
static const bool source_rows_installed = [] {
    // This runs as a static initializer, so the pointer is set without any start-up call.
    // source_registry_builtin gives the same rows to a caller that wants to point the registry
    // back at them.
    source_registry = source_rows;
    return true;
}();
void *posteffect_default_block;
int32_t posteffect_default_size;

source_entry *source_registry_builtin()
{
    return source_rows;
}

static bool source_is_tool(const source_entry &row)
{
    // Only the low three bits tell the type; source_load_row adds source_kind_slotted to the same
    // field, so comparing the whole value would be wrong for slotted tools.
    return (row.kind & 7) == source_kind_tool;
}

static void source_load_row(int32_t index)
{
    source_entry &row = source_registry[index];
    const char *word = source_is_tool(row) ? "TOOL" : "SOURCE";
    engine_log("%s > %s < loading", word, row.name);
    // The state is set before the handler runs and taken back on a load error. A row that failed
    // therefore gets neither msg_loaded nor msg_free, and its handler has to clean up within
    // msg_load.
    row.state = 1;
    source_ctx ctx;
    ctx.name = row.name;
    int64_t before = alloc_mem_total;
    // The handler fills in ctx, which the lines below read, so the load must be finished when
    // load_step_run returns.
    load_step_run(row.name, [&] { row.handler(msg_load, &ctx); });
    // The division drops fractions, so the log line comes from 33 whole megabytes on: a load of
    // 32.9 MB counts as 32 and stays silent.
    int64_t used = (alloc_mem_total - before) / 1048576;
    if (used > 32)
        engine_log("%s > %s < use %d MB", word, row.name, (int)used);
    // The maximum is taken over the rows as they load and is what source_make_channel_blocks
    // allocates, so it must be up to date before that runs. A failed row may raise it too, which
    // only makes the blocks larger.
    source_block_max = std::max(source_block_max, ctx.default_size);
    if (ctx.load_error) {
        row.state = 0;
        engine_log("source > %s < skipping due to error", row.name);
        return;
    }
    // The row keeps the pointer the handler gave and makes no copy, so the block has to stay in
    // place until source_unload_all has sent msg_free and dropped it.
    row.default_block = ctx.default_block;
    row.default_size = ctx.default_size;
    // Only a tool that takes the tool slot is counted: the slot is ticked
    // and rendered while the count is not 0, and a tool whose work is its
    // panel has nothing to tick or draw there.
    if (source_is_tool(row) && ctx.tool_flag) {
        row.kind += source_kind_slotted;
        engine_settings.tool_count++;
    }
    char key[96];
    // The key starts with "source_" for tools as well. If several loaded rows have it set, the one
    // loaded last wins, as each overwrites the index.
    snprintf(key, sizeof key, "source_%s_overcontrol", row.name);
    if (config_has(key))
        engine_settings.overcontrol_row = index;
}

void source_free_channel_blocks()
{
    for (mixer_channel &channel : mixer_channels) {
        // The blocks are allocated as uint8_t arrays and must be deleted as such, hence the cast
        // from the untyped pointer. Clearing pointer and size makes a second call harmless, since
        // deleting null does nothing.
        delete[] static_cast<uint8_t *>(channel.params);
        channel.params = nullptr;
        channel.params_size = 0;
    }
}

// Every channel row gets a zeroed block of the largest default size, and
// remembers that size, so nothing reads stale bytes or copies past its end.
static void source_make_channel_blocks()
{
    // Old blocks go first, so loading again does not leak them. With no size known the channels
    // are then left with null and size 0.
    source_free_channel_blocks();
    if (source_block_max <= 0)
        return;
    for (mixer_channel &channel : mixer_channels) {
        // The empty parentheses zero the block. A failed allocation gives null instead of an
        // exception, so that channel keeps size 0 while the others still get theirs.
        channel.params = new (std::nothrow) uint8_t[(size_t)source_block_max]();
        if (channel.params)
            channel.params_size = source_block_max;
        else
            engine_log("ALLOC_MEM ERROR [size:%d]", (int)source_block_max);
    }
}

// With no picture registered by any source, the engine offers one of its
// own, so sources that collect pictures always find something.
static void source_register_generated()
{
    // The picture is static because its address is handed to the cache, and a local one would be
    // gone when this function returns.
    static picture generated;
    if (gfx_cache_count != 0)
        return;
    gfx_picture_alloc32(&generated, x_res, y_res);
    if (!generated.pixels)
        return;
    uint32_t *pixels = reinterpret_cast<uint32_t *>(generated.pixels);
    // The cast to unsigned comes before the modulo, so the result is 0 to 0xFFFFFE: the top byte
    // stays 0 and the low three bytes hold noise.
    for (size_t i = 0, n = (size_t)x_res * (size_t)y_res; i < n; i++)
        pixels[i] = (uint32_t)crand() % 0xFFFFFFu;
    gfx_cache_add(&generated, "<generated>", "<engine>");
}

void source_load_all()
{
    bool sources_off = config_has("sources_off");
    for (int32_t i = 0; source_registry[i].handler; i++) {
        const source_entry &row = source_registry[i];
        char key[96];
        // The prefix tells apart rows of the same name: "painter" is in the table twice, and
        // "source_painter" loads the one while "tool_painter" loads the other. The key only has to
        // be present; its value is not read here.
        snprintf(key, sizeof key, "%s_%s", source_is_tool(row) ? "tool" : "source", row.name);
        if (sources_off || !config_has(key))
            continue;
        // A quit ends the loading: the shutdown unloads the rows loaded.
        if (engine_state == engine_quitting)
            return;
        source_load_row(i);
        plat_sleep_ms(1);
    }
    load_step loaded("sources loaded");
    // This second pass starts when every chosen row has had its msg_load, so a handler can count
    // on the other rows being loaded when it gets msg_loaded. A quit during the first pass returns
    // before this, and then no channel blocks are made either.
    for (int32_t i = 0; source_registry[i].handler; i++) {
        if (source_registry[i].state != 1)
            continue;
        source_ctx ctx;
        ctx.name = source_registry[i].name;
        source_send(i, msg_loaded, ctx);
    }
    source_make_channel_blocks();
    // This must follow both passes, as it looks at whether any source has put a picture in the
    // cache by then.
    source_register_generated();
}

void source_unload_all()
{
    for (int32_t i = 0; source_registry[i].handler; i++) {
        source_entry &row = source_registry[i];
        // Rows never loaded, failed or already freed are at 0 and are skipped, so a second call
        // sends no msg_free twice.
        if (row.state == 0)
            continue;
        row.state = 0;
        source_ctx ctx;
        source_send(i, msg_free, ctx);
        // The default block belonged to the handler, which has just been told to free, so the row
        // must not keep pointing at it. The channels' own blocks are not touched here;
        // source_free_channel_blocks releases those.
        row.default_block = nullptr;
        row.default_size = 0;
    }
    posteffects_free();
    mem_release(frame_pool[pool_registry_buffer]);
    // Cleared so that nothing finds the released buffer through the pool.
    frame_pool[pool_registry_buffer] = nullptr;
}

void posteffects_reset_slot(int32_t channel)
{
    // Valid slots are 0 to 3, and one without a parameter set is passed over in silence.
    if (channel < 0 || channel > 3 || !posteffect_sets[channel])
        return;
    // The handler gets a copy filled in for this slot, so input_current keeps its own values. Slot
    // 0 is filled in as number 3 and slot 3 as number 6.
    input_event input = input_current;
    records_fill_input_event(input, channel + 3);
    source_ctx ctx;
    ctx.slot = (uint8_t)channel;
    ctx.reset_flag = 0;
    ctx.input = &input;
    ctx.params = posteffect_sets[channel];
    posteffects_handler(msg_reset, &ctx);
    mixer_channels[channel].pe_status = ctx.result;
    // The smaller of the two sizes bounds the copy, so it neither reads past the default block nor
    // writes past the slot's set. It comes after msg_reset on purpose: the defaults replace
    // whatever the handler wrote in those bytes, and bytes beyond n keep the handler's values.
    int32_t n = std::min(posteffect_default_size, posteffect_set_size);
    if (posteffect_default_block && n > 0)
        memcpy(posteffect_sets[channel], posteffect_default_block, (size_t)n);
}
