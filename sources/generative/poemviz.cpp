// poemviz's handler: the parameter block with its defaults and lines, the
// word drift of every tick, the keys and the mouse.
//
// Threads: see poemviz.h. msg_load, msg_reset, msg_tick, msg_input,
// msg_load_line and msg_save come on the engine thread; msg_render on the
// channel's render thread.
#include "sources/generative/poemviz.h"

#include "core/core_state.h"
#include "core/engine_clock.h"
#include "core/input_event.h"
#include "core/source.h"
#include "core/text.h"
#include "show/records.h"
#include "sources/generative/generative_sources.h"
#include "sources/picture/picture_source.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <string>

// Holds the default parameter block and answers the engine's messages for it. Loading and saving
// walk the same field table, so a saved line finds its field again by name. A tick moves the words
// of the chosen text, which are reached through the text's index and not stored in the block.
// Painting, text loading and the panels are handed on to other functions, and each message ends by
// answering with the default block.
poemviz_params poemviz_default_block;

namespace {

// The block's named fields in the order they are written: int32 fields and
// bytes (written unsigned, read as their low byte).
struct poemviz_field {
    const char *name;
    size_t offset;
    // Nonzero means the field is one byte wide. A wrong value here would make loading and saving
    // touch the three bytes after it, or only a quarter of an int32.
    uint8_t byte;
};

// The member's own name becomes the name in saved lines, so renaming a member stops older lines
// from finding it.
#define PI32(f) {#f, offsetof(poemviz_params, f), 0}
#define PU8(f) {#f, offsetof(poemviz_params, f), 1}
const poemviz_field poemviz_fields[] = {
    PI32(time_show), PI32(x), PI32(y), PI32(alfa_max), PI32(alfa_freq), PI32(alfa_fmul), PI32(alfa_amp),
    PI32(scale), PI32(scale_time), PI32(scale_fmul), PI32(scale_amp), PI32(hor_s), PI32(hor_e),
    PI32(pos_x), PI32(pos_xs), PI32(pos_xa), PI32(pos_y), PI32(pos_ys), PI32(pos_ya),
    PI32(pos_z), PI32(pos_zs), PI32(pos_za),
    PI32(rot_x), PI32(rot_xs), PI32(rot_xa), PI32(rot_xadd), PI32(rot_y), PI32(rot_ys), PI32(rot_ya), PI32(rot_yadd),
    PI32(rot_z), PI32(rot_zs), PI32(rot_za), PI32(rot_zadd),
    PI32(shift_x), PI32(shift_y), PI32(shift_z),
    PU8(global_z), PU8(line), PU8(circ), PU8(circ_full), PU8(alfa_inv), PU8(alfa_mid), PU8(line_alfa_glob),
    PU8(circ_alfa_glob),
    PI32(line_alfa), PI32(circ_alfa), PI32(line_n), PI32(line_scale), PI32(circ_scale),
    PI32(mid_x), PI32(mid_y), PI32(mid_x_freq), PI32(mid_x_fmul), PI32(mid_x_amp),
    PI32(mid_y_freq), PI32(mid_y_fmul), PI32(mid_y_amp),
    PI32(font_scale), PI32(font_scale_freq), PI32(font_scale_fmul), PI32(font_scale_amp),
    PU8(col_grad), PU8(grad_type), PU8(grad_swap),
    PI32(param1), PI32(param2),
    {nullptr, 0, 0},
};
#undef PI32
#undef PU8

// Returns a pointer into p to three colour bytes. n must be 0 to 3, as nothing here checks it.
uint8_t *colour_of(poemviz_params &p, int n)
{
    uint8_t *colours[4] = {p.col1, p.col2, p.col3, p.col4};
    return colours[n];
}

// Moves a coordinate and brings it back into -512..512 as subtracting (or
// adding) 1,024 until it fits would, but with one remainder, so a drift of
// any size costs the same.
float drift(float v, float by)
{
    // For example, 500 moved by 30 gives 530. That is 18 past the edge, and 18 - 512 = -494, the
    // same as 530 - 1024.
    v += by;
    if (v > 512.0f) {
        const double r = std::fmod((double)v - 512.0, 1024.0);
        // A remainder of 0 means repeated subtraction would stop exactly on the edge: 1536 - 1024
        // = 512, which still fits, so it must not become -512.
        return r > 0 ? (float)(r - 512.0) : 512.0f;
    }
    if (v < -512.0f) {
        const double r = std::fmod(-512.0 - (double)v, 1024.0);
        return r > 0 ? (float)(512.0 - r) : -512.0f;
    }
    return v;
}

bool valid_text(int32_t index)
{
    return index >= 0 && index < poemviz_text_count;
}

}  // namespace

void poemviz_defaults()
{
    poemviz_params &p = poemviz_default_block;
    // Every field not set below starts at 0, so a new field needs a line here only if 0 is a bad
    // start.
    memset(&p, 0, sizeof p);
    p.text = -1;
    p.x = p.y = -1;
    p.focal = 512.0f;
    p.alfa_max = 255;
    p.alfa_freq = 10000;
    p.scale = 512;
    p.scale_time = 10000;
    p.hor_e = 1024;
    p.pos_xs = p.pos_ys = p.pos_zs = 1;
    p.rot_xs = p.rot_ys = p.rot_zs = 1;
    p.global_z = 1;
    p.line_alfa_glob = p.circ_alfa_glob = 1;
    p.line_alfa = p.circ_alfa = 128;
    // The centre is taken from the frame size at the time of this call, and a later change of size
    // does not move it until the defaults are set again.
    p.mid_x = x_res / 2;
    p.mid_y = y_res / 2;
    p.mid_x_freq = p.mid_y_freq = 10000;
    p.font_scale = 64;
    p.font_scale_freq = 10000;
    for (int n = 0; n < 4; n++)
        std::fill(colour_of(p, n), colour_of(p, n) + 3, 255);
    p.param1 = 64;
    p.param2 = 8;
}

void poemviz_tick(poemviz_params &p, int32_t steps)
{
    // Shifts are in 1/1024 units per step: a shift of 512 over 2 steps moves a word by 1.
    const float k = (float)steps * (1.0f / 1024.0f);
    for (poemviz_word *w = poemviz_words_of(p.text); w; w = w->next) {
        w->pos_x = drift(w->pos_x, k * (float)p.shift_x);
        w->pos_y = drift(w->pos_y, k * (float)p.shift_y);
        w->pos_z = drift(w->pos_z, k * (float)p.shift_z);
    }
}

void poemviz_input(poemviz_params &p, const source_ctx *ctx)
{
    const input_event *ev = ctx->input;
    if (!ev)
        return;
    if (ev->type == input_mouse_event) {
        if (ev->button1) {
            p.mid_x = ev->x;
            p.mid_y = ev->y;
        }
        return;
    }
    if (ev->type != input_key_down)
        return;
    // With Ctrl held the key only picks a loaded text, the first whose key matches. It returns
    // even without a match, so Ctrl+1 or Ctrl+Q never reaches the layout and stepping keys below.
    if (ev->ctrl || ev->lctrl || ev->rctrl || (ev->mods & mod_ctrl)) {
        for (int32_t i = 0; i < poemviz_text_count; i++)
            if (poemviz_texts[i].loaded && poemviz_texts[i].key == (char)ev->key) {
                p.text = i;
                p.show = 1;
                return;
            }
        return;
    }
    const uint8_t key = ev->key;
    if (key >= '1' && key <= '4') {
        p.layout = key - '1';
        poemviz_layout(p.layout, p.text, p.param1, p.param2);
    } else if (key == 'Q') {
        // No text, -1, is one stop in the cycle: Q goes from 0 to -1 and then to the last slot,
        // and W runs the other way.
        p.text = p.text - 1 < -1 ? poemviz_text_count - 1 : p.text - 1;
    } else if (key == 'W') {
        p.text = p.text + 1 >= poemviz_text_count ? -1 : p.text + 1;
    }
}

void poemviz_load_line(poemviz_params &p, const char *line)
{
    if (!line)
        return;
    const std::string name = records_param_name(line);
    const std::string value = records_param_value(line);
    if (name == "load") {
        poemviz_load_text(value.c_str());
    } else if (name == "banner") {
        // An unknown name leaves the choice as it was. The text is matched by name because its
        // slot number depends on what has been loaded.
        for (int32_t i = 0; i < poemviz_text_count; i++)
            if (value == poemviz_texts[i].name) {
                p.text = i;
                p.x = p.y = -1;
                return;
            }
    } else if (name == "time_show") {
        // This must come before the table search, which also lists time_show and would store it
        // without the limits.
        p.time_show = std::clamp(text_atoi(value), 0, 9999999);
    } else if (name == "show") {
        p.show = 1;
        // Showing starts from the moment the line is read, not from a saved time.
        p.show_start = engine_time;
    } else if (name.size() == 4 && name.compare(0, 3, "col") == 0 && name[3] >= '1' && name[3] <= '4') {
        // The length test keeps col_grad out of this branch. The line col2,10,20,30 selects index
        // 1 and takes 10 from the value and 20 and 30 from fields 2 and 3.
        uint8_t *c = colour_of(p, name[3] - '1');
        const std::string_view rest(line);
        c[0] = (uint8_t)text_atoi(value);
        c[1] = (uint8_t)text_atoi(text_trim_blanks(text_field(rest, 2, ',')));
        c[2] = (uint8_t)text_atoi(text_trim_blanks(text_field(rest, 3, ',')));
    } else {
        for (const poemviz_field *f = poemviz_fields; f->name; f++)
            if (name == f->name) {
                auto *at = reinterpret_cast<uint8_t *>(&p) + f->offset;
                const int32_t v = text_atoi(value);
                // A byte field keeps only the low byte, so 300 is stored as 44.
                if (f->byte)
                    *at = (uint8_t)v;
                else
                    memcpy(at, &v, sizeof v);
                return;
            }
    }
}

void poemviz_save(const poemviz_params &p, source_ctx *ctx)
{
    // A block showing no text has no name to write: its text stays -1 when
    // the lines are read back.
    if (valid_text(p.text))
        picture_source_write(ctx, "banner,%s", poemviz_texts[p.text].name);
    for (const poemviz_field *f = poemviz_fields; f->name; f++) {
        const auto *at = reinterpret_cast<const uint8_t *>(&p) + f->offset;
        int32_t v;
        if (f->byte)
            v = *at;
        else
            memcpy(&v, at, sizeof v);
        picture_source_write(ctx, "%s,%d", f->name, (int)v);
        // The colours are not in the table, so their four lines hang on this name. Renaming or
        // removing param2 there would silently drop them from the save.
        if (std::strcmp(f->name, "param2") == 0) {
            const uint8_t *c[4] = {p.col1, p.col2, p.col3, p.col4};
            for (int n = 0; n < 4; n++)
                picture_source_write(ctx, "col%d,%d,%d,%d", n + 1, c[n][0], c[n][1], c[n][2]);
        }
    }
    // Written last, so a block read back has all its fields set before it starts showing.
    picture_source_write(ctx, "show");
}

void poemviz_handler(uint8_t code, source_ctx *ctx)
{
    // This can be null, so each case that uses the block tests it first, while loading, defaults
    // and panels work without it.
    auto *p = static_cast<poemviz_params *>(ctx->params);
    switch (code) {
    case msg_load:
        poemviz_load(ctx);
        break;
    case msg_reset:
    // Deactivating restores the default block too, not the block in ctx->params.
    case msg_deactivate:
        poemviz_defaults();
        break;
    case msg_tick:
        if (p)
            poemviz_tick(*p, ctx->step);
        break;
    case msg_input:
        if (p)
            poemviz_input(*p, ctx);
        break;
    case msg_render:
        if (p) {
            uint32_t *frame = picture_source_frame(ctx);
            if (frame)
                poemviz_paint(*p, frame, ctx->slot, engine_time);
        }
        break;
    case msg_save:
        if (p)
            poemviz_save(*p, ctx);
        break;
    case msg_load_line:
        if (p)
            poemviz_load_line(*p, ctx->line);
        break;
    case msg_build_panels:
        poemviz_panel_answer(ctx);
        break;
    case msg_free:
        poemviz_panel_release();
        break;
    default:
        break;
    }
    // Runs for every code, even those the switch ignores, and after it, so a reset has filled the
    // default block before it is passed on.
    source_answer(ctx, &poemviz_default_block, poemviz_block_size);
}
