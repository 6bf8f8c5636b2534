// The clipboard tool: "copy" takes the four channels' sources with their
// parameter blocks, their posteffect sets and the mixer state into the
// stores (store j holds channel j); "paste" hands the frame tick the parts
// the panel picked, each channel's from the copied channel its mapping
// names, so a channel can take another's source or set back.
//
// State: the tool's block, the stores and the filled flag. The panel and
// its buttons run on the thread that owns the screen, the restore in the
// frame tick on the engine thread: the same thread on the full-screen road.
#include "gui/pages/tools.h"

#include "core/engine/frame_tick.h"
#include "core/log.h"
#include "core/source.h"
#include "gui/pages/tool_panels.h"
#include "mixer/mixer.h"
#include "posteffects/posteffects.h"
#include "sources/picture/source_panel.h"

#include <algorithm>
#include <array>
#include <cstring>

clipboard_params clipboard_param_block = {0, {0, 1, 2, 3}, {0, 1, 2, 3}, 0, {}, {}};
clipboard_block_record clipboard_block;
clipboard_store_record clipboard_stores[clipboard_store_count];
void *clipboard_mixer_state;

namespace {

uint8_t clipboard_filled;
size_t clipboard_block_bytes;  // of each store's parameter block
gui_panel clipboard_panels[2];

// The stores' buffers, made by the first copy and kept for the run; the
// parameter blocks are made again when the channel block size changed.
// False when one could not be had: that copy is not taken.
bool clipboard_take_buffers()
{
    const size_t block = (size_t)std::max(source_block_max, 0);
    for (int j = 0; j < 4; j++) {
        clipboard_store_record &s = clipboard_stores[j];
        if (block != clipboard_block_bytes) {
            mem_free(s.params, clipboard_block_bytes);
            s.params = nullptr;
        }
        if (!s.params && block)
            s.params = static_cast<uint8_t *>(mem_alloc(block));
        if (!s.posteffects)
            s.posteffects = static_cast<uint8_t *>(mem_alloc((size_t)posteffect_set_size));
    }
    clipboard_block_bytes = block;
    if (!clipboard_mixer_state)
        clipboard_mixer_state = mem_alloc(sizeof mixer_state);
    bool whole = clipboard_mixer_state;
    for (int j = 0; j < 4; j++)
        whole = whole && clipboard_stores[j].posteffects && (clipboard_stores[j].params || !block);
    return whole;
}

void clipboard_copy()
{
    if (!clipboard_take_buffers())
        return;
    memcpy(clipboard_mixer_state, &mixer_state, sizeof mixer_state);
    for (int j = 0; j < 4; j++) {
        clipboard_store_record &s = clipboard_stores[j];
        const mixer_channel &ch = mixer_channels[j];
        s.source = ch.source;
        if (s.source != -1 && ch.params) {
            size_t n = std::min({(size_t)std::max(source_registry[s.source].default_size, 0),
                                 (size_t)std::max(ch.params_size, 0), clipboard_block_bytes});
            memcpy(s.params, ch.params, n);
        }
        if (posteffect_sets[j])
            memcpy(s.posteffects, posteffect_sets[j], (size_t)posteffect_set_size);
        else
            memset(s.posteffects, 0, (size_t)posteffect_set_size);
    }
    clipboard_filled = 1;
}

// A mapping names copied channel 0..3; any other byte names no store, and
// the frame tick restores nothing from it.
int32_t clipboard_store_of(uint8_t mapping)
{
    return mapping <= 3 ? mapping : -1;
}

void clipboard_paste()
{
    if (!clipboard_filled)
        return;
    const clipboard_params &p = clipboard_param_block;
    clipboard_block.mixer_state = p.mixer;
    for (int j = 0; j < 4; j++)
        clipboard_block.channels[j] = {p.source_flag[j], clipboard_store_of(p.source_map[j]), p.posteffect_flag[j],
                                       clipboard_store_of(p.posteffect_map[j])};
    clipboard_restore_request = 1;
}

void clipboard_clear_snapshot()
{
    clipboard_filled = 0;
    for (clipboard_store_record &s : clipboard_stores) {
        s.source = -1;
        if (s.params)
            memset(s.params, 0, clipboard_block_bytes);
        if (s.posteffects)
            memset(s.posteffects, 0, (size_t)posteffect_set_size);
    }
    if (clipboard_mixer_state)
        memset(clipboard_mixer_state, 0, sizeof mixer_state);
}

const gui_buttonrow_entry copy_paste[2] = {
    {0, 0, "#09#~133~copy~134~", ""},
    {10, 0, "#09#~133~paste~134~", ""},
};
gui_rec_buttonrow buttons = {2, clipboard_panel_update, copy_paste};
gui_rec_toggle mixer_toggle = SOURCE_PANEL_TOGGLE("mixer", &clipboard_param_block.mixer);
gui_rec_text paste_text = {"paste src"};
const gui_cycle_entry source_names[4] = {{"#00#src1", ""}, {"#00#src2", ""}, {"#00#src3", ""}, {"#00#src4", ""}};
const gui_cycle_entry posteffect_names[4] = {{"#00#pfx1", ""}, {"#00#pfx2", ""}, {"#00#pfx3", ""}, {"#00#pfx4", ""}};

// Channel j's four rows.
struct channel_records {
    gui_rec_cycle source_map;
    gui_rec_toggle source_flag;
    gui_rec_cycle posteffect_map;
    gui_rec_toggle posteffect_flag;
};
channel_records channel_rows(int j, const char *source_off, const char *source_on, const char *posteffect_off,
                             const char *posteffect_on)
{
    clipboard_params &p = clipboard_param_block;
    return {
        {4, &p.source_map[j], -1, source_names},
        source_panel_toggle(&p.source_flag[j], source_off, source_on),
        {4, &p.posteffect_map[j], -1, posteffect_names},
        source_panel_toggle(&p.posteffect_flag[j], posteffect_off, posteffect_on),
    };
}
#define CLIPBOARD_CHANNEL(j, n)                                                                      \
    channel_rows(j, "src" #n "~166~#05#~160~~161~", "src" #n "~166~#01#~162~~163~", "pfx" #n "~166~#05#~160~~161~", \
                 "pfx" #n "~166~#01#~162~~163~")
channel_records channels[4] = {CLIPBOARD_CHANNEL(0, 1), CLIPBOARD_CHANNEL(1, 2), CLIPBOARD_CHANNEL(2, 3),
                               CLIPBOARD_CHANNEL(3, 4)};

constexpr size_t clipboard_row_count = 4 + 4 * 4 + 1;
const std::array<gui_layout_entry, clipboard_row_count> clipboard_rows = [] {
    std::array<gui_layout_entry, clipboard_row_count> rows{};
    size_t k = 0;
    rows[k++] = {widget_canvas, 0, 0, 0, &source_panel_background};
    rows[k++] = {widget_buttonrow, 1, 1, 0, &buttons};
    rows[k++] = {widget_toggle, 11, 3, 0, &mixer_toggle};
    rows[k++] = {widget_text, 1, 3, 0, &paste_text};
    for (int32_t j = 0; j < 4; j++) {
        channel_records &c = channels[j];
        rows[k++] = {widget_cycle, 1, 5 + 3 * j, 0, &c.source_map};
        rows[k++] = {widget_toggle, 13, 5 + 3 * j, 0, &c.source_flag};
        rows[k++] = {widget_cycle, 1, 6 + 3 * j, 0, &c.posteffect_map};
        rows[k++] = {widget_toggle, 13, 6 + 3 * j, 0, &c.posteffect_flag};
    }
    rows[k] = {widget_end, 0, 0, 0, nullptr};
    return rows;
}();

}  // namespace

void clipboard_reset()
{
    clipboard_param_block = {};
    for (uint8_t j = 0; j < 4; j++)
        clipboard_param_block.source_map[j] = clipboard_param_block.posteffect_map[j] = j;
}

void clipboard_panel_update(int32_t index)
{
    if (index == 0)
        clipboard_copy();
    else if (index == 1)
        clipboard_paste();
}

void clipboard_handler(uint8_t code, source_ctx *ctx)
{
    switch (code) {
    case msg_load:
        clipboard_clear_snapshot();
        break;
    case msg_reset:
        clipboard_reset();
        break;
    case msg_build_panels:
        tool_panels_answer(ctx, clipboard_panels, "CLIPBOARD", clipboard_rows);
        break;
    case msg_free:
        source_panel_release_both(clipboard_panels);
        break;
    default:
        break;
    }
    source_answer(ctx, &clipboard_param_block, sizeof clipboard_param_block);
}
