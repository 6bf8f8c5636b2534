// The shaders tool: shows what the OpenGL shader pass drew and edits the
// pass's settings (mix point, fader, level, direction, generator, mouse,
// the four parameters) and which shader runs.
//
// The picture reaches the tool through a one-turn hand-over: the tool's
// render raises capture_request, the pass (later in the same turn) copies
// its output into the tool's result buffer and raises capture_done, and
// the next render shows it. Before the first hand-over the tool is black.
//
// State: the result buffer, the list selection and the panel records; the
// engine thread only (the render workers never render the tool slot).
#include "gui/pages/tools.h"

#include "core/core_state.h"
#include "core/engine_settings.h"
#include "core/frame_pool.h"
#include "core/gpu_pass.h"
#include "core/input_event.h"
#include "core/log.h"
#include "core/pack.h"
#include "core/source.h"
#include "gui/pages/tool_panels.h"
#include "mixer/mixer.h"
#include "sources/picture/source_panel.h"

#include <algorithm>
#include <array>
#include <cstring>

int32_t shaders_list_selection;

namespace {

uint8_t shaders_block[1];
uint8_t *shaders_result;
size_t shaders_result_bytes;
gui_panel shaders_panels[2];

// The current shader when it is a row of the table, else -1.
int32_t shaders_current()
{
    int32_t i = gpu_shader_state.shader_index;
    return i >= 0 && i < gpu_shader_slots ? i : -1;
}

void shaders_select(int32_t n)
{
    gpu_shader_state_record &st = gpu_shader_state;
    st.shader_index = n;
    shaders_list_selection = n;
    const int32_t *p = shader_slots[n].params;
    st.param1 = p[0], st.param2 = p[1], st.param3 = p[2], st.param4 = p[3];
}

int32_t shaders_list_get()
{
    return shaders_list_selection;
}

void shaders_list_set(int32_t n)
{
    shaders_list_selection = n;
}

const gui_cycle_entry mix_points[8] = {
    {"#00#OUTPUT", ""},          {" #01#MIX~1~ ", ""},        {" #05#MIX~2~ ", ""},        {" #00#MIX~3~ ", ""},
    {" #40#SRC~1~#00# ", ""},    {" #50#SRC~2~#00# ", ""},    {" #60#SRC~3~#00# ", ""},    {" #f7#SRC~4~#00# ", ""},
};
const gui_cycle_entry mix_faders[10] = {
    {"CRS", ""}, {"LUM", ""}, {"LSH", ""}, {"COL", ""}, {"ADD", ""},
    {"ADS", ""}, {"DIF", ""}, {"OFF", ""}, {"LMC", ""}, {"LCI", ""},
};

gpu_shader_state_record &st = gpu_shader_state;
gui_rec_cycle_named list_record = {0, nullptr, -1, shaders_panel_shader_name, shaders_list_get, shaders_list_set, ""};
gui_rec_button reload_record = {"#09#~133~reload~134~", shaders_panel_reload, ""};
gui_rec_text point_text = {"#02#point~166~"};
gui_rec_cycle point_record = {8, &st.mix_point, -1, mix_points};
gui_rec_toggle on_record = {&st.gpu_on, -1, "#05#shaders~166~#05#~160~~161~", "", "#0a#shaders~166~#01#~162~~163~", ""};
gui_rec_fader level_fader = [] {
    gui_rec_fader f = source_panel_fader("", 5, 8, 0, 255, &st.mix_level);
    f.help = "^HELP";
    return f;
}();
gui_rec_number level_number = source_panel_number("#02#~169~~167~~170~level", 0, 255, &st.mix_level);
gui_rec_cycle fader_record = {10, &st.mix_fader, -1, mix_faders};
gui_rec_toggle dir_record = {&st.mix_dir, -1, "#03#dir~166~#00#~24~", "", "#03#dir~166~#00#~25~", ""};
gui_rec_modsrc gen_record = {3, 4, &st.mix_gen, "", 0, 0, -1, -1};
gui_rec_xypad pad_record =
    source_panel_pad(65, -512, 512, -512, 512, 0, 0, &st.param1, &st.param2, source_panel_pad_cross);
std::array<gui_rec_fader, 4> param_faders = [] {
    static const char *const labels[4] = {"#02#p 1", "#02#p 2", "#02#p 3", "#02#p 4"};
    int32_t *values[4] = {&st.param1, &st.param2, &st.param3, &st.param4};
    std::array<gui_rec_fader, 4> f{};
    for (size_t i = 0; i < 4; i++) {
        f[i] = source_panel_fader(labels[i], 3, 8, -512, 512, values[i]);
        f[i].help = "^DESC^";
    }
    return f;
}();
gui_rec_button reset_record = {"#09#~133~r~134~", shaders_panel_reset_params, ""};

const gui_layout_entry shaders_rows[] = {
    {widget_canvas, 0, 0, 0, &source_panel_background},
    {widget_cycle_named, 1, 1, 0, &list_record},
    {widget_button, 38, 1, 0, &reload_record},
    {widget_text, 1, 3, 0, &point_text},
    {widget_cycle, 8, 3, 0, &point_record},
    {widget_toggle, 36, 3, 0, &on_record},
    {widget_fader, 1, 5, 0, &level_fader},
    {widget_number, 2, 13, 0, &level_number},
    {widget_cycle, 7, 5, 0, &fader_record},
    {widget_toggle, 7, 7, 0, &dir_record},
    {widget_modsrc, 7, 9, 0, &gen_record},
    {widget_pad, 21, 5, 0, &pad_record},
    {widget_fader, 30, 5, 0, &param_faders[0]},
    {widget_fader, 34, 5, 0, &param_faders[1]},
    {widget_fader, 39, 5, 0, &param_faders[2]},
    {widget_fader, 43, 5, 0, &param_faders[3]},
    {widget_button, 43, 15, 0, &reset_record},
    {widget_end, 0, 0, 0, nullptr},
};

void shaders_prepare()
{
    list_record.count = std::clamp(gpu_shader_state.shader_count, 0, gpu_shader_slots);
}

void shaders_release_result()
{
    if (gpu_shader_state.capture_buffer == shaders_result)
        gpu_shader_state.capture_buffer = nullptr;
    mem_free(shaders_result, shaders_result_bytes);
    shaders_result = nullptr;
    shaders_result_bytes = 0;
}

void shaders_load(source_ctx *ctx)
{
    if (!engine_settings.glgpu || !gpu_ready()) {
        engine_log("glgpu not initialized!");
        ctx->load_error = 1;
    }
    shaders_release_result();
    shaders_result_bytes = frame_bytes();
    shaders_result = static_cast<uint8_t *>(mem_alloc(shaders_result_bytes));
    if (!shaders_result)
        shaders_result_bytes = 0;
    gpu_shader_state.capture_buffer = shaders_result;
}

void shaders_input(const input_event *ev)
{
    if (!ev)
        return;
    if (ev->type == input_key_down && !ev->ctrl) {
        for (int32_t i = 0; i < gpu_shader_slots; i++)
            if (shader_slots[i].active && (uint8_t)shader_slots[i].key == ev->key) {
                shaders_select(i);
                break;
            }
    } else if (ev->type == input_mouse_event && ev->button1) {
        gpu_shader_state.mouse_x = ev->x;
        gpu_shader_state.mouse_y = ev->y;
    }
}

void shaders_render(source_ctx *ctx)
{
    gpu_shader_state_record &s = gpu_shader_state;
    // A buffer made for another frame size is never handed to the pass,
    // which copies a whole frame into it.
    const bool fits = shaders_result && shaders_result_bytes == frame_bytes();
    // The shader list's loading starts the pass state afresh: the buffer
    // is handed over again every turn.
    s.capture_buffer = fits ? shaders_result : nullptr;
    s.capture_request = 1;
    void *frame = ctx->frame && *ctx->frame ? *ctx->frame : mix_frame;
    if (fits && s.capture_done) {
        frame_copy(frame, shaders_result);
        s.capture_done = 0;
    } else {
        frame_clear(frame);
    }
}

}  // namespace

const char *shaders_panel_shader_name(int32_t n)
{
    static char name[33];
    memset(name, ' ', 32);
    name[32] = 0;
    if (n < 0 || n >= gpu_shader_slots || !shader_slots[n].active)
        return name;
    const std::string &text = shader_slots[n].name;
    memcpy(name, text.data(), std::min<size_t>(text.size(), 32));
    // The list switches the pass to whatever entry it shows.
    if (n != gpu_shader_state.shader_index)
        shaders_select(n);
    return name;
}

void shaders_panel_reload()
{
    int32_t i = shaders_current();
    if (i < 0)
        return;
    shader_slot &slot = shader_slots[i];
    char *text = nullptr;
    int32_t length = pack_read_file(slot.path.c_str(), &text);
    if (length < 0) {
        engine_log("error reloading shader: %s", slot.path.c_str());
        slot.active = 0;
        return;
    }
    slot.active = 1;
    output_gl_build_program(i, text, (size_t)length);
    pack_buffer_free(text);
}

void shaders_panel_reset_params()
{
    int32_t i = shaders_current();
    if (i < 0)
        return;
    shader_slot &slot = shader_slots[i];
    std::copy(std::begin(slot.default_params), std::end(slot.default_params), slot.params);
    shaders_select(i);
}

void shaders_handler(uint8_t code, source_ctx *ctx)
{
    switch (code) {
    case msg_load:
        shaders_load(ctx);
        break;
    case msg_input:
        shaders_input(ctx->input);
        break;
    case msg_render:
        shaders_render(ctx);
        break;
    case msg_build_panels:
        tool_panels_answer(ctx, shaders_panels, "SHADERS", shaders_rows, shaders_prepare);
        break;
    case msg_free:
        source_panel_release_both(shaders_panels);
        shaders_release_result();
        break;
    default:
        break;
    }
    source_answer(ctx, shaders_block, sizeof shaders_block);
}
