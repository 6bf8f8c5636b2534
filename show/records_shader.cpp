// The "shader" command: which shader the GL pass runs, where in the mix,
// how it mixes back, its mouse and four parameters.
//
// Threads: engine thread only, inside the interpreter.
#include "show/records_commands.h"

#include "core/core_state.h"
#include "core/gpu_pass.h"
#include "core/input_event.h"
#include "core/source.h"
#include "core/text.h"
#include "gui/gui_item.h"

#include <algorithm>
#include <cstring>
#include <string>

// A value as an index into a '|' list: all digits (or empty) name the
// field of that number when the list has it; otherwise the first equal
// name. Anything else leaves `setting` as it was.
static void records_pick_name(const std::string &value, const char *names, uint8_t &setting)
{
    bool digits = std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; });
    char name[64];
    if (digits) {
        int32_t n = records_number(value.c_str());
        str_field(names, name, n, '|', true);
        if (name[0])
            setting = (uint8_t)n;
        return;
    }
    for (int32_t i = 0; i < 256; i++) {
        str_field(names, name, i, '|', true);
        if (!name[0])
            return;
        if (value == name) {
            setting = (uint8_t)i;
            return;
        }
    }
}

// The shader a "name" value means: the row's key letter (the list stores
// it upper-case, the command's value arrives lower-cased, so the letters
// compare case-blind) or its file name.
static int32_t records_shader_by_name(const std::string &value)
{
    for (int32_t i = 0; i < gpu_shader_state.shader_count && i < gpu_shader_slots; i++) {
        const shader_slot &s = shader_slots[i];
        if (!s.active)
            continue;
        if ((value.size() == 1 && tolower((unsigned char)s.key) == value[0]) || text_lower(s.name) == value)
            return i;
    }
    return -1;
}

void records_shader_command(source_ctx *ctx)
{
    if (!ctx || !ctx->line)
        return;
    std::string key = records_param_name(ctx->line);
    std::string value = records_param_value(ctx->line);
    if (key.size() > 31 || value.size() > 127)
        return;
    gpu_shader_state_record &st = gpu_shader_state;
    int32_t n = records_number(value.c_str());
    if (key == "name") {
        int32_t row = records_shader_by_name(value);
        if (row < 0)
            return;
        st.gpu_on = 1;
        st.shader_index = row;
        st.param1 = shader_slots[row].params[0];
        st.param2 = shader_slots[row].params[1];
        st.param3 = shader_slots[row].params[2];
        st.param4 = shader_slots[row].params[3];
    } else if (key == "mix_point") {
        records_pick_name(value, gpu_mix_point_names, st.mix_point);
    } else if (key == "mix_level") {
        st.mix_level = std::clamp(n, 0, 255);
    } else if (key == "mix_fader") {
        records_pick_name(value, gpu_mix_fader_names, st.mix_fader);
    } else if (key == "mix_dir") {
        if (value == "up")
            st.mix_dir = 0;
        else if (value == "down")
            st.mix_dir = 1;
    } else if (key == "mouse_x") {
        st.mouse_x = std::clamp(n, 0, std::max(0, x_res - 1));
        input_current.target_x[3] = st.mouse_x;
    } else if (key == "mouse_y") {
        st.mouse_y = std::clamp(n, 0, std::max(0, y_res - 1));
        input_current.target_y[3] = st.mouse_y;
    } else if (key.size() == 6 && key.rfind("param", 0) == 0 && key[5] >= '1' && key[5] <= '4') {
        int32_t *params[4] = {&st.param1, &st.param2, &st.param3, &st.param4};
        *params[key[5] - '1'] = std::clamp(n, -512, 512);
    }
}
