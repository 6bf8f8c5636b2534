// The jscode source's static side: the 26 slots, the eight instances, the
// parameter block with its lines and the message handler.
#include "sources/jscode/jscode.h"

#include "sources/jscode/jscode_batch.h"
#include "sources/jscode/jscode_editor.h"
#include "sources/jscode/jscode_fill.h"
#include "sources/jscode/jscode_panel.h"
#include "sources/picture/source_panel.h"

#include "core/config.h"
#include "core/core_state.h"
#include "core/log.h"
#include "core/pack.h"
#include "core/source.h"
#include "script/script_interp.h"
#include "script/script_natives.h"
#include "show/records.h"
#include "sources/picture/picture_source.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

// Turns script files and saved lines into text for the interpreters, and dispatches the source's
// messages. Loading fills the slot table and creates the interpreters; choosing a slot copies its
// text into the channel's run text. Text passed to jscode_run_guarded then runs on one instance,
// and its shapes are flushed afterwards. Loading has to come first, because until then
// jscode_interpreter returns null and a run does nothing. The code here keeps its interpreters in
// entries 8 to 15 of jscode_instances, so instance 2 is entry 10.
void *jscode_instances[16];
jscode_pen jscode_pens[jscode_instance_count];
// Needs one value per instance: an entry left out of the list would start at 0 instead of 255.
int32_t jscode_alpha[jscode_instance_count] = {255, 255, 255, 255, 255, 255, 255, 255};
int32_t jscode_ready;
float jscode_smooth_spectrum[jscode_instance_count][jscode_buffer_len];
float jscode_smooth_wave[jscode_instance_count][jscode_buffer_len];
jscode_mouse_sample jscode_mouse_recording[jscode_channel_count][jscode_mouse_samples_max];
std::string jscode_run_text[jscode_channel_count];
jscode_params jscode_default_params;

// The slot texts and names, under jscode_slot_lock (renders on every thread
// read them; the engine thread and the render of a slot switch write them).
static std::mutex jscode_slot_lock;
static std::string jscode_slot_texts[jscode_slot_count];
static std::string jscode_slot_names[jscode_slot_count];

// Keeps room for a closing zero within bytes: with a limit of 8, seven characters pass whole and
// eight are cut to seven. The limit must be at least 1, since 0 - 1 wraps and nothing would be
// cut.
static std::string jscode_cut(const std::string &text, size_t bytes)
{
    return text.size() < bytes ? text : text.substr(0, bytes - 1);
}

// Returns a copy taken under the lock, so a later jscode_slot_set cannot change the text while the
// caller uses it. A slot out of range reads like an empty one.
std::string jscode_slot_text(int32_t slot)
{
    if (slot < 0 || slot >= jscode_slot_count)
        return std::string();
    std::lock_guard<std::mutex> hold(jscode_slot_lock);
    return jscode_slot_texts[slot];
}

std::string jscode_slot_name(int32_t slot)
{
    if (slot < 0 || slot >= jscode_slot_count)
        return std::string();
    std::lock_guard<std::mutex> hold(jscode_slot_lock);
    return jscode_slot_names[slot];
}

// The cutting is done before the lock is taken and only the swaps happen under it. The old strings
// end up in the locals, which are freed after the lock is released, so renders wait as briefly as
// possible.
void jscode_slot_set(int32_t slot, const std::string &text, const std::string &name)
{
    if (slot < 0 || slot >= jscode_slot_count)
        return;
    std::string cut = jscode_cut(text, jscode_slot_bytes);
    std::string cut_name = jscode_cut(name, jscode_slot_name_bytes);
    std::lock_guard<std::mutex> hold(jscode_slot_lock);
    jscode_slot_texts[slot].swap(cut);
    jscode_slot_names[slot].swap(cut_name);
}

// Leaves the name alone, so an edited slot is still found by jscode_slot_by_name and saved under
// the same name.
void jscode_slot_set_text(int32_t slot, const std::string &text)
{
    if (slot < 0 || slot >= jscode_slot_count)
        return;
    std::string cut = jscode_cut(text, jscode_slot_bytes);
    std::lock_guard<std::mutex> hold(jscode_slot_lock);
    jscode_slot_texts[slot].swap(cut);
}

// Falls back to the number when there is no name, as in "slot 3". An index out of range also gets
// a label this way.
std::string jscode_slot_label(int32_t slot)
{
    std::string name = jscode_slot_name(slot);
    return name.empty() ? "slot " + std::to_string(slot) : name;
}

// Compares the whole name, including the "js\" prefix that jscode_load_list stores. With
// duplicates the lowest slot wins, and an empty name finds nothing. It reads the array directly
// because jscode_slot_name would take the same non-recursive lock again.
int32_t jscode_slot_by_name(const std::string &name)
{
    std::lock_guard<std::mutex> hold(jscode_slot_lock);
    for (int32_t i = 0; i < jscode_slot_count; i++)
        if (!jscode_slot_names[i].empty() && jscode_slot_names[i] == name)
            return i;
    return -1;
}

CScriptInterpreter *jscode_interpreter(int32_t instance)
{
    if (instance < 0 || instance >= jscode_instance_count)
        return nullptr;
    return static_cast<CScriptInterpreter *>(jscode_instances[8 + instance]);
}

// dest must have room for 256 bytes: up to 255 characters and the closing zero. Longer text is cut
// without notice.
void jscode_copy_message(char *dest, const std::string &text)
{
    size_t n = std::min<size_t>(text.size(), 255);
    std::memcpy(dest, text.data(), n);
    dest[n] = 0;
}

// The text each instance was last stopped on (each entry belongs to the
// thread running its instance). A script that ran past its budget once
// would stall every turn after it, so it waits for a new text.
static std::string jscode_stopped_text[jscode_instance_count];

// Returns a message only for a script error. An empty result covers success, a missing
// interpreter, a text skipped because it was stopped before, and a run stopped just now, which is
// only logged. The value of an evaluated text is dropped.
std::string jscode_run_guarded(int32_t instance, const std::string &text, bool evaluate, const std::string &name)
{
    CScriptInterpreter *interp = jscode_interpreter(instance);
    if (!interp)
        return std::string();
    // The null check above also proves the index: jscode_interpreter returns null for an instance
    // out of range.
    std::string &stopped = jscode_stopped_text[instance];
    if (!stopped.empty() && text == stopped)
        return std::string();
    // The shapes the run kept are drawn however it ends: the frame keeps
    // what a failing script drew before its error.
    struct flush_at_end {
        int32_t instance;
        ~flush_at_end() { jscode_batch_flush(instance); }
    } flush{instance};
    try {
        if (evaluate)
            interp->evaluate(text);
        else
            interp->execute(text);
    } catch (CScriptException *e) {
        // The exception is thrown as a pointer and owned here, so its text has to be copied before
        // the delete.
        std::string message = e->text;
        bool was_stopped = interp->stopped() != js_stop_none;
        delete e;
        if (was_stopped) {
            engine_log("jscode script %s %s", name.c_str(), message.c_str());
            // Only one text is remembered. After A is stopped, B may run and A is still skipped;
            // if B is stopped too, it replaces A and A may run again. jscode_load clears the
            // memory.
            stopped = text;
            return std::string();
        }
        return message.empty() ? std::string("Error") : message;
    }
    return std::string();
}

// The placeholder is itself a script comment, so running an empty slot does nothing. The longest
// int still fits in the 32 bytes.
static std::string jscode_empty_text(int slot)
{
    char text[32];
    std::snprintf(text, sizeof text, "// empty slot %d", slot);
    return text;
}

// One line of the list file from *pos: CR skipped, LF or byte 15 or the end
// ends it, 510 stored characters end it. Returns false when nothing was
// stored and the read stopped at the end or at a byte 15.
static bool jscode_list_line(const char *data, int32_t size, int32_t *pos, std::string &line)
{
    line.clear();
    // Tells a blank line from the end of the list. For "a.js", a blank line and "b.js", the calls
    // give "a.js", an empty line with true, "b.js", then false. Without the flag the blank line
    // would end the list.
    bool hard_end = true;
    while (*pos < size) {
        char c = data[(*pos)++];
        if (c == '\r')
            continue;
        if (c == '\n') {
            hard_end = false;
            break;
        }
        if (c == 15)
            break;
        line += c;
        // The remainder is not skipped but read as the next line: 600 characters come back as 510
        // and then 90.
        if (line.size() >= 510) {
            hard_end = false;
            break;
        }
    }
    if (line.empty() && hard_end)
        return false;
    // Trims after the end test, so a line of blanks only comes back empty but true, and the caller
    // passes over it.
    size_t a = line.find_first_not_of(' ');
    size_t b = line.find_last_not_of(' ');
    line = a == std::string::npos ? std::string() : line.substr(a, b - a + 1);
    return true;
}

// Readable files take the slots in order and an unreadable one leaves no gap: with "a.js", a
// missing file and "b.js", the slots 0 and 1 hold a and b. Slots left over get the placeholder. If
// the list itself cannot be read, the slots stay as jscode_load cleared them.
static void jscode_load_list(const char *list_name)
{
    std::string path = std::string("js\\") + list_name;
    char *data = nullptr;
    int32_t size = pack_read_file(path.c_str(), &data);
    if (size < 0) {
        engine_log("jscode error loading list file %s", path.c_str());
        return;
    }
    int32_t pos = 0, next = 0;
    std::string line;
    // The slot count is tested first, so reading stops once the table is full and further lines
    // are ignored.
    while (next < jscode_slot_count && jscode_list_line(data, size, &pos, line)) {
        if (line.empty() || line[0] == '#' || line[0] == ';')
            continue;
        std::string member = "js\\" + line;
        char *text = nullptr;
        if (pack_read_file(member.c_str(), &text) < 0)
            continue;
        jscode_slot_set(next++, text, member);
        pack_buffer_free(text);
    }
    pack_buffer_free(data);
    for (int i = next; i < jscode_slot_count; i++)
        jscode_slot_set(i, jscode_empty_text(i));
}

// Without a configured list, slot i comes from its own numbered file, "js\code07.js" for slot 7,
// so a missing file affects that slot alone. Can run again: slots are reread, while existing
// interpreters are kept.
void jscode_load()
{
    // Needed for the case where the list cannot be read: the texts and names of an earlier load
    // would otherwise remain.
    for (int i = 0; i < jscode_slot_count; i++)
        jscode_slot_set(i, std::string());
    const char *list = config_value("jscode_list");
    if (list && *list) {
        jscode_load_list(list);
    } else {
        for (int i = 0; i < jscode_slot_count; i++) {
            char name[32];
            std::snprintf(name, sizeof name, "js\\code%02d.js", i);
            char *text = nullptr;
            if (pack_read_file(name, &text) >= 0) {
                jscode_slot_set(i, text);
                pack_buffer_free(text);
            } else {
                jscode_slot_set(i, jscode_empty_text(i));
            }
        }
    }
    for (int b = 0; b < jscode_instance_count; b++) {
        if (!jscode_instances[8 + b]) {
            auto *interp = new CScriptInterpreter();
            interp->budget_ms = js_turn_budget_ms;
            js_register_general_natives(interp);
            jscode_register_natives(interp, b);
            js_register_math_natives(interp);
            // Stored only after all natives are registered, so jscode_interpreter does not hand
            // out a half-prepared interpreter.
            jscode_instances[8 + b] = interp;
        }
        jscode_stopped_text[b].clear();
        std::fill(std::begin(jscode_smooth_spectrum[b]), std::end(jscode_smooth_spectrum[b]), 0.0f);
        std::fill(std::begin(jscode_smooth_wave[b]), std::end(jscode_smooth_wave[b]), 0.0f);
        jscode_fill_tables_size(b);
    }
    jscode_alloc_editor_grids();
    // Raised last, once slots, interpreters and editor grids are in place.
    jscode_ready = 1;
}

// Writes the defaults into the shared jscode_default_params, not into ctx->params; jscode_handler
// then passes that block to source_answer. The run text and pen are reset only for a slot that has
// a channel.
void jscode_reset(source_ctx *ctx)
{
    jscode_params &d = jscode_default_params;
    std::memset(&d, 0, sizeof d);
    // -1 matches no slot, whereas the 0 left by the memset would name the first one.
    d.shown_slot = -1;
    d.init = 1;
    // The cleared 0 would lie below the 1024 that jscode_load_line accepts as the minimum.
    d.fft_mul = 1024;
    d.fft_end = 127;
    d.col1[0] = d.col1[1] = d.col1[2] = 255;
    d.col2[0] = 0, d.col2[1] = 128, d.col2[2] = 255;           // blue, green, red
    d.editor_colour[0] = 48, d.editor_colour[1] = 255, d.editor_colour[2] = 48;
    d.mouse_x = x_res / 2;
    d.mouse_y = y_res / 2;
    int n = ctx->slot;
    if (n >= jscode_channel_count)
        return;
    jscode_run_text[n].clear();
    jscode_pen_reset(n);
    jscode_pens[n].x = x_res / 2;
    jscode_pens[n].y = y_res / 2;
}

// A slot value is a number when it is an optional '-' and digits only.
static bool jscode_is_number(const std::string &v)
{
    // "-3" and "12" are numbers, "js\a.js" is a name. An empty value and a lone '-' pass as
    // numbers too.
    size_t i = !v.empty() && v[0] == '-' ? 1 : 0;
    return v.find_first_not_of("0123456789", i) == std::string::npos;
}

static int32_t jscode_int(const std::string &v)
{
    return picture_source_int(v, INT32_MIN, INT32_MAX);
}

// Any number other than 0 counts as on, so "7" gives 1. The plain numbers written by jscode_save
// are read back through the last line.
static int32_t jscode_flag(const std::string &v)
{
    if (v == "off")
        return 0;
    if (v == "on")
        return 1;
    return jscode_int(v) != 0;
}

// Field n (0-based) of a comma-separated line, trimmed of blanks.
static std::string jscode_field(const char *line, int n)
{
    // Field 0 is the parameter name. In "col1,10,20,30" two commas are passed for n = 2, start
    // moves from 0 to 5 to 8, and "20" is returned. A line with too few commas gives an empty
    // string.
    std::string s(line);
    size_t start = 0;
    for (int i = 0; i < n; i++) {
        size_t c = s.find(',', start);
        if (c == std::string::npos)
            return std::string();
        start = c + 1;
    }
    size_t end = s.find(',', start);
    std::string f = s.substr(start, end == std::string::npos ? std::string::npos : end - start);
    size_t a = f.find_first_not_of(" \t");
    size_t b = f.find_last_not_of(" \t\r\n");
    return a == std::string::npos ? std::string() : f.substr(a, b - a + 1);
}

// Takes a copy of the slot's text as it is now; a later change to the slot does not reach the run
// text through this function until the slot is selected again.
static void jscode_select_slot(jscode_params &p, int n, int32_t slot)
{
    p.slot = slot;
    if (n < jscode_channel_count)
        jscode_run_text[n] = jscode_cut(jscode_slot_text(slot), jscode_run_text_bytes);
}

// Reads back what jscode_save writes, so names and field order must agree between the two. A name
// that matches nothing is ignored.
void jscode_load_line(source_ctx *ctx)
{
    if (!ctx->params || !ctx->line)
        return;
    jscode_params &p = *static_cast<jscode_params *>(ctx->params);
    int n = ctx->slot;
    std::string name = records_param_name(ctx->line);
    std::string value = records_param_value(ctx->line);
    int32_t v = jscode_int(value);
    struct int_row {
        const char *name;
        int32_t *field;
        int32_t lo, hi;
    };
    // Values are clamped to lo and hi, so "fft_mul,500" stores 1024. The row with the null name
    // ends the search and must stay last.
    const int_row rows[] = {
        {"slider1", &p.slider1, 0, 1024}, {"slider2", &p.slider2, 0, 1024}, {"slider3", &p.slider3, 0, 1024},
        {"value1", &p.value1, 0, 999},    {"value2", &p.value2, 0, 999},    {"fft_mul", &p.fft_mul, 1024, 131072},
        {"fft_blur", &p.fft_blur, 0, 1024}, {"fft_start", &p.fft_start, 0, 127}, {"fft_end", &p.fft_end, 0, 127},
        {"time_shift", &p.time_shift, 0, 1024}, {nullptr, nullptr, 0, 0},
    };
    if (name == "slot") {
        if (jscode_is_number(value)) {
            // With 26 slots, "slot,99" selects 25 and "slot,-3" selects 0.
            jscode_select_slot(p, n, std::clamp(v, 0, jscode_slot_count - 1));
            p.init = 1;
        } else if (int32_t s = jscode_slot_by_name(value); s >= 0) {
            jscode_select_slot(p, n, s);
        } else {
            // Slot and run text keep their previous values when the name is unknown.
            engine_log("Jscode file %s not found!", value.c_str());
        }
        return;
    }
    for (const int_row *r = rows; r->name; r++)
        if (name == r->name) {
            *r->field = std::clamp(v, r->lo, r->hi);
            return;
        }
    uint8_t *buttons[] = {&p.button1, &p.button2, &p.button3};
    for (int i = 0; i < 3; i++)
        if (name == "button" + std::to_string(i + 1)) {
            *buttons[i] = (uint8_t)jscode_flag(value);
            return;
        }
    if (name == "mouse_x") {
        p.mouse_x = v;
        p.mouse_in = 1;
    } else if (name == "mouse_y") {
        // The inner max keeps the upper bound from falling below 0, because std::clamp is
        // undefined when its bounds are reversed.
        p.mouse_y = std::clamp(v, 0, std::max(0, y_res - 1));
    } else if (name == "col1" || name == "col2") {
        // The line lists red, green, blue but the array holds blue first: "col1,255,128,0" stores
        // 0, 128, 255.
        int32_t *c = name == "col1" ? p.col1 : p.col2;
        c[2] = v;
        c[1] = jscode_int(jscode_field(ctx->line, 2));
        c[0] = jscode_int(jscode_field(ctx->line, 3));
    }
}

void jscode_save(source_ctx *ctx)
{
    if (!ctx->params)
        return;
    const jscode_params &p = *static_cast<const jscode_params *>(ctx->params);
    // A slot is saved by name where it has one, so it is found again after the list order changes:
    // "js\a.js" moved from slot 3 to 5 loads as 5.
    std::string name = jscode_slot_name(p.slot);
    if (!name.empty()) {
        // A file name may take up to 511 characters: beyond the shared
        // writer's line buffer.
        if (ctx->line_writer)
            ctx->line_writer(("slot," + name).c_str());
    } else
        picture_source_write(ctx, "slot,%d", p.slot);
    picture_source_write(ctx, "slider1,%d", p.slider1);
    picture_source_write(ctx, "slider2,%d", p.slider2);
    picture_source_write(ctx, "slider3,%d", p.slider3);
    picture_source_write(ctx, "button1,%d", p.button1);
    picture_source_write(ctx, "button2,%d", p.button2);
    picture_source_write(ctx, "button3,%d", p.button3);
    picture_source_write(ctx, "value1,%d", p.value1);
    picture_source_write(ctx, "value2,%d", p.value2);
    picture_source_write(ctx, "fft_start,%d", p.fft_start);
    picture_source_write(ctx, "fft_end,%d", p.fft_end);
    picture_source_write(ctx, "fft_mul,%d", p.fft_mul);
    picture_source_write(ctx, "fft_blur,%d", p.fft_blur);
    picture_source_write(ctx, "mouse_x,%d", p.mouse_x);
    picture_source_write(ctx, "mouse_y,%d", p.mouse_y);
    picture_source_write(ctx, "time_shift,%d", p.time_shift);
    // Written from index 2 down to 0, so that the line starts with red as jscode_load_line
    // expects.
    picture_source_write(ctx, "col1,%d,%d,%d", p.col1[2], p.col1[1], p.col1[0]);
    picture_source_write(ctx, "col2,%d,%d,%d", p.col2[2], p.col2[1], p.col2[0]);
}

// Load and reset work without a parameter block; cases that use one are guarded by has_block or
// check it in the function they call.
void jscode_handler(uint8_t code, source_ctx *ctx)
{
    bool has_block = ctx->params != nullptr;
    switch (code) {
    case msg_load: jscode_load(); break;
    case msg_reset: jscode_reset(ctx); break;
    case msg_tick:
        if (has_block)
            static_cast<jscode_params *>(ctx->params)->frames = ctx->step;
        break;
    case msg_input:
        if (has_block)
            jscode_input(ctx);
        break;
    case msg_render:
        if (has_block)
            jscode_render(ctx);
        break;
    case msg_save: jscode_save(ctx); break;
    case msg_load_line: jscode_load_line(ctx); break;
    case msg_deactivate:
        // Typed characters stop reaching this channel's editor; code_edit
        // keeps its value. Another channel's open editor keeps its keys.
        jscode_editor_hook_remove(ctx->slot);
        break;
    case msg_build_panels:
        jscode_panel_make_previews();
        source_panel_answer(ctx, jscode_panels, jscode_build_panel);
        break;
    case msg_overlay:
        // Draws only while overlay_through_fx is off; when it is on, this message leaves the frame
        // untouched.
        if (has_block && ctx->frame && !static_cast<jscode_params *>(ctx->params)->overlay_through_fx)
            jscode_draw_overlay(*static_cast<jscode_params *>(ctx->params), picture_source_frame(ctx), ctx->slot);
        break;
    default: break;
    }
    // Reached for every code, including unknown ones, because each case breaks out of the switch
    // instead of returning.
    source_answer(ctx, &jscode_default_params, (int32_t)sizeof(jscode_params));
}
