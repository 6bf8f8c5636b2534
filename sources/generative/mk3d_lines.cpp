// mk-3d's parameter lines: one table, in writing order, of every line a
// save writes (155) followed by the lines that are only read (22). Each row
// names its field, how the value is clamped and what else the line stamps.
//
// Threads: lines arrive on the engine thread while render workers paint
// other channels; a line touches only the context's block, the channel's
// row of mk3d_morph_store, the shared dot styles or a sequence's start.
#include "sources/generative/mk3d.h"

#include "core/engine_clock.h"
#include "core/log.h"
#include "core/source.h"
#include "core/text.h"
#include "gfxlib/gfx_cache.h"
#include "show/records.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// Turns text lines of the form name,value into fields of a channel's parameter block, and turns
// the block back into such lines. A table built once maps a name to a byte offset, a kind and a
// clamp, and loading and saving both walk it, so its order is also the order of the saved text.
// Loading finds the row by name, lets the kind choose how the value is resolved, then stamps the
// clock where the row asks for it. Dot styles are not part of the block: all channels share these
// three, so a dot line loaded for one channel changes them for the others.
mk3d_dot_style_record mk3d_dot_style[3] = {
    {0, 8, 0, 5000, 0, 0, 0, 5000, 0, 0},
    {0, 8, 0, 5000, 0, 0, 0, 5000, 0, 0},
    {0, 8, 0, 5000, 0, 0, 0, 5000, 0, 0},
};
// One row per channel, model 1's transform at [0] and model 2's at [1]. The master_morph_store
// line overwrites both together.
mk3d_transform mk3d_morph_store[mk3d_channel_count][2];

namespace {

// The kind selects both the handler and the width of the access. The i32 kinds copy four bytes and
// the u8 kinds one, so a kind that does not match its field would overwrite neighbouring fields or
// leave part of the value behind.
enum line_kind : uint8_t {
    line_i32,       // a field of the block
    line_u8,
    line_dot_i32,   // a field of a shared dot style (offset into mk3d_dot_style)
    line_dot_u8,
    line_model,
    line_model2,
    line_txt,       // offset: model_txt or model2_txt
    line_action,    // the value is ignored
};

using line_action_fn = void (*)(source_ctx *ctx, mk3d_params &p);

// One table row. What offset is measured from depends on kind: the parameter block for most rows,
// the start of mk3d_dot_style for the two dot kinds, and nothing at all for actions, which leave
// it 0.
struct mk3d_line {
    std::string name;
    line_kind kind;
    size_t offset;
    int32_t lo, hi;             // lo > hi: no clamp
    // Saved rows must form an unbroken run at the front of the table, because mk3d_save stops at
    // the first row where this is false.
    bool saved;
    long stamp;                 // offset of the field that takes the clock, or -1
    line_action_fn action;
};

// The no_clamp pair is deliberately reversed (1 > 0), which is how store() recognises a row whose
// value goes in as parsed.
constexpr int32_t r1 = 100000, r9 = 900000, no_clamp_lo = 1, no_clamp_hi = 0;

#define MK3D_AT(field) offsetof(mk3d_params, field)

// Restarts the master morph by stamping the current clock. The line's value plays no part, so
// sending the same line again restarts it again.
void master_morph(source_ctx *, mk3d_params &p)
{
    p.master_morph_start = engine_time;
}

// Copies both live transforms into the channel's row, replacing what an earlier store left there.
void master_morph_store(source_ctx *ctx, mk3d_params &p)
{
    // The store has mk3d_channel_count rows, so a context in a higher slot has nowhere to write
    // and the line does nothing.
    if (ctx->slot >= mk3d_channel_count)
        return;
    mk3d_morph_store[ctx->slot][0] = p.t1;
    mk3d_morph_store[ctx->slot][1] = p.t2;
}

// Resets the start of the sequence that belongs to model 1's current entry; model 2 is not
// consulted. Sequences are shared between channels, hence the atomic store: a worker loading the
// start atomically sees either the old value or -1.
void new_interpol(source_ctx *, mk3d_params &p)
{
    // The entry index is used to subscript mk3d_entry_sequence, so it has to be checked before
    // that read.
    if (p.model < 0 || p.model >= mk3d_model_count)
        return;
    const int32_t s = mk3d_entry_sequence[p.model];
    if (s >= 0 && s <= mk3d_sequence_count && s < mk3d_sequence_max)
        std::atomic_ref<int32_t>(mk3d_sequences[s].start).store(-1);
}

// The rows of one model's transform: positions, rotations, then the view
// and scale lines, with the model's suffix ("" or "2").
void add_transform(std::vector<mk3d_line> &rows, size_t base, const char *suffix)
{
    static const char *const axes[] = {"pos_x", "pos_xs", "pos_xa", "pos_y", "pos_ys", "pos_ya", "pos_z",
                                       "pos_zs", "pos_za", "rot_x", "rot_xs", "rot_xa", "rot_xadd", "rot_y",
                                       "rot_ys", "rot_ya", "rot_yadd", "rot_z", "rot_zs", "rot_za", "rot_zadd"};
    // Relies on mk3d_transform holding these 21 int32 fields back to back, in the order of the
    // names. For example rot_x is entry 9 and lands 36 bytes after pos_x. Reordering or inserting
    // a field in the struct without changing this list would send values to the wrong fields.
    for (int i = 0; i < 21; i++)
        rows.push_back({std::string(axes[i]) + suffix, line_i32,
                        base + offsetof(mk3d_transform, pos_x) + 4 * (size_t)i, -r1, r1, true, -1, nullptr});
    static const char *const view[] = {"hor_s", "hor_e", "scale", "scale_time", "scale_amp"};
    static const size_t view_at[] = {offsetof(mk3d_transform, hor_s), offsetof(mk3d_transform, hor_e),
                                     offsetof(mk3d_transform, scale), offsetof(mk3d_transform, scale_time),
                                     offsetof(mk3d_transform, scale_amp)};
    // These five take their offsets from offsetof, so their place in the struct is free; view and
    // view_at must stay in step with each other.
    for (int i = 0; i < 5; i++)
        rows.push_back({std::string(view[i]) + suffix, line_i32, base + view_at[i], -r1, r1, true, -1, nullptr});
}

// fft_distort ... obj_morph_speed of one model.
void add_effects(std::vector<mk3d_line> &rows, const char *fft, const char *d, const char *o, size_t fft_at,
                 size_t level_at, size_t component_at, size_t morph_at, size_t morph_type_at, size_t start_at)
{
    const std::string ds = d, os = o;
    rows.push_back({fft, line_u8, fft_at, -r1, r1, true, -1, nullptr});
    rows.push_back({ds + "_level", line_i32, level_at, -r1, r1, true, -1, nullptr});
    // Type and style are reached as level + 4 and level + 8, so the three int32 fields must stay
    // adjacent in the block. The same holds for dir, one byte after component, and for the morph's
    // type, level and speed.
    rows.push_back({ds + "_type", line_i32, level_at + 4, -r1, r1, true, -1, nullptr});
    rows.push_back({ds + "_style", line_i32, level_at + 8, -r1, r1, true, -1, nullptr});
    rows.push_back({ds + "_component", line_u8, component_at, -r1, r1, true, -1, nullptr});
    rows.push_back({ds + "_dir", line_u8, component_at + 1, -r1, r1, true, -1, nullptr});
    // The start field is stamped whatever the value, so a line that switches the morph off moves
    // it too. The T key differs: it stamps just when the morph turns on.
    rows.push_back({os, line_u8, morph_at, 0, 1, true, (long)start_at, nullptr});
    rows.push_back({os + "_type", line_i32, morph_type_at, 0, 255, true, -1, nullptr});
    rows.push_back({os + "_level", line_i32, morph_type_at + 4, -r1, r1, true, -1, nullptr});
    // At most 100000; 0 or less plays at 1.
    rows.push_back({os + "_speed", line_i32, morph_type_at + 8, 1, r1, true, -1, nullptr});
}

// Builds the rows in the order a save writes them. A new saved line belongs before saved_end, at
// the place it should have in the text; a line that is just read belongs after it.
std::vector<mk3d_line> build_lines()
{
    std::vector<mk3d_line> rows;
    auto i32 = [&](const char *name, size_t at, int32_t lo, int32_t hi) {
        rows.push_back({name, line_i32, at, lo, hi, true, -1, nullptr});
    };
    auto u8 = [&](const char *name, size_t at, int32_t lo, int32_t hi) {
        rows.push_back({name, line_u8, at, lo, hi, true, -1, nullptr});
    };
    u8("keep_bg", MK3D_AT(keep_bg), 0, 1);
    u8("clear_bg", MK3D_AT(clear_bg), 0, 1);
    i32("levels", MK3D_AT(levels), 0, 255);
    u8("overlay", MK3D_AT(overlay), 0, 255);
    // The 0, 0 limits on the model and texture rows are not used: those kinds go to pick_model and
    // pick_texture, which check the range themselves.
    rows.push_back({"model", line_model, MK3D_AT(model), 0, 0, true, -1, nullptr});
    i32("model_line", MK3D_AT(model_line), -r1, r1);
    i32("model_line_width", MK3D_AT(model_line_width), 0, 255);
    u8("model_on", MK3D_AT(model_on), -r1, r1);
    u8("model_flat", MK3D_AT(model_flat), -r1, r1);
    i32("model_flat_level", MK3D_AT(model_flat_level), 0, 255);
    u8("model_tmap", MK3D_AT(model_tmap), -r1, r1);
    rows.push_back({"model_txt", line_txt, MK3D_AT(model_txt), 0, 0, true, -1, nullptr});
    i32("model_alfa", MK3D_AT(model_alfa), -r1, r1);
    u8("model_dots", MK3D_AT(model_dots), -r1, r1);
    i32("model_dots_alfa", MK3D_AT(model_dots_alfa), -r1, r1);
    add_transform(rows, MK3D_AT(t1), "");
    rows.push_back({"model2", line_model2, MK3D_AT(model2), 0, 0, true, -1, nullptr});
    i32("model2_line", MK3D_AT(model2_line), -r9, r9);
    i32("model2_line_width", MK3D_AT(model2_line_width), 0, 255);
    u8("model2_on", MK3D_AT(model2_on), -r9, r9);
    u8("model2_flat", MK3D_AT(model2_flat), -r1, r1);
    i32("model2_flat_level", MK3D_AT(model2_flat_level), -r1, r1);
    u8("model2_tmap", MK3D_AT(model2_tmap), -r9, r9);
    rows.push_back({"model2_txt", line_txt, MK3D_AT(model2_txt), 0, 0, true, -1, nullptr});
    i32("model2_alfa", MK3D_AT(model2_alfa), -r1, r1);
    u8("model2_dots", MK3D_AT(model2_dots), -r1, r1);
    i32("model2_dots_alfa", MK3D_AT(model2_dots_alfa), -r1, r1);
    add_transform(rows, MK3D_AT(t2), "2");
    u8("merge_on", MK3D_AT(merge_on), -r1, r1);
    i32("merge_line", MK3D_AT(merge_line), -r1, r1);
    i32("merge_line_width", MK3D_AT(merge_line_width), 0, 255);
    u8("merge_dir", MK3D_AT(merge_dir), -r1, r1);
    i32("merge_alfa", MK3D_AT(merge_alfa), -r1, r1);
    i32("merge_skip", MK3D_AT(merge_skip), -r1, r1);
    u8("merge_dots", MK3D_AT(merge_dots), -r1, r1);
    i32("merge_dots_alfa", MK3D_AT(merge_dots_alfa), -r1, r1);
    // Five colours of three consecutive bytes. For i = 4 the name is col2_g (4 / 3 + 1 = 2, 4 % 3
    // = 1) and the offset is col + 4.
    for (int i = 0; i < 15; i++) {
        const std::string name = "col" + std::to_string(i / 3 + 1) + "_" + "rgb"[i % 3];
        rows.push_back({name, line_u8, MK3D_AT(col) + (size_t)i, 0, r1, true, -1, nullptr});
    }
    static const char *const dot_fields[] = {"col", "size", "size_wrap", "sin", "amp",
                                             "mul", "zsub", "size_sin", "size_amp", "size_mul"};
    static const size_t dot_at[] = {
        offsetof(mk3d_dot_style_record, col), offsetof(mk3d_dot_style_record, size),
        offsetof(mk3d_dot_style_record, size_wrap), offsetof(mk3d_dot_style_record, sin),
        offsetof(mk3d_dot_style_record, amp), offsetof(mk3d_dot_style_record, mul),
        offsetof(mk3d_dot_style_record, zsub), offsetof(mk3d_dot_style_record, size_sin),
        offsetof(mk3d_dot_style_record, size_amp), offsetof(mk3d_dot_style_record, size_mul)};
    // The offset counts from the start of the whole style array, so s = 1, f = 2 gives
    // dot2_size_wrap at one record plus the offset of size_wrap. That field is the single
    // byte-wide one, hence the test on f.
    for (int s = 0; s < 3; s++)
        for (int f = 0; f < 10; f++)
            rows.push_back({"dot" + std::to_string(s + 1) + "_" + dot_fields[f], f == 2 ? line_dot_u8 : line_dot_i32,
                            s * sizeof(mk3d_dot_style_record) + dot_at[f], -10000, 10000, true, -1, nullptr});
    add_effects(rows, "fft_distort", "distort", "obj_morph", MK3D_AT(fft_distort), MK3D_AT(distort_level),
                MK3D_AT(distort_component), MK3D_AT(obj_morph), MK3D_AT(obj_morph_type), MK3D_AT(obj_morph_start));
    add_effects(rows, "fft2_distort", "distort2", "obj2_morph", MK3D_AT(fft2_distort), MK3D_AT(distort2_level),
                MK3D_AT(distort2_component), MK3D_AT(obj2_morph), MK3D_AT(obj2_morph_type),
                MK3D_AT(obj2_morph_start));
    i32("render_effect", MK3D_AT(render_effect), no_clamp_lo, no_clamp_hi);
    i32("render2_effect", MK3D_AT(render2_effect), no_clamp_lo, no_clamp_hi);
    i32("render_effect_level", MK3D_AT(render_effect_level), no_clamp_lo, no_clamp_hi);
    i32("render2_effect_level", MK3D_AT(render2_effect_level), no_clamp_lo, no_clamp_hi);

    // Read, never written.
    const size_t saved_end = rows.size();
    rows.push_back({"pos_x_add", line_i32, MK3D_AT(pos_x_add), -r9, r9, false, (long)MK3D_AT(pos_x_add_start), nullptr});
    rows.push_back({"pos_y_add", line_i32, MK3D_AT(pos_y_add), -r9, r9, false, (long)MK3D_AT(pos_y_add_start), nullptr});
    rows.push_back({"pos_z_add", line_i32, MK3D_AT(pos_z_add), -r9, r9, false, (long)MK3D_AT(pos_z_add_start), nullptr});
    i32("master_rot_x", MK3D_AT(master_rot_x), -r1, r1);
    i32("master_rot_y", MK3D_AT(master_rot_y), -r1, r1);
    i32("master_rot_z", MK3D_AT(master_rot_z), -r1, r1);
    i32("master_pos_x", MK3D_AT(master_pos_x), -r1, r1);
    i32("master_pos_y", MK3D_AT(master_pos_y), -r1, r1);
    i32("master_pos_z", MK3D_AT(master_pos_z), -r1, r1);
    i32("master_scale", MK3D_AT(master_scale), -r1, r1);
    i32("master_hor_s", MK3D_AT(master_hor_s), -r1, r1);
    u8("master_on", MK3D_AT(master_on), 0, 1);
    u8("master_obj1_on", MK3D_AT(master_obj1_on), 0, 1);
    u8("master_obj2_on", MK3D_AT(master_obj2_on), 0, 1);
    rows.push_back({"master_morph", line_action, 0, 0, 0, false, -1, master_morph});
    i32("master_morph_time", MK3D_AT(master_morph_time), 0, r1);
    rows.push_back({"master_morph_store", line_action, 0, 0, 0, false, -1, master_morph_store});
    // Switches the effect and stamps its start but leaves its duration field alone, whereas the P
    // key also sets that to 1000. A different duration has to come from the show_effect_obj1_time
    // line.
    rows.push_back({"show_effect_obj1", line_u8, MK3D_AT(show_effect_obj1), no_clamp_lo, no_clamp_hi, false,
                    (long)MK3D_AT(show_effect_obj1_start), nullptr});
    rows.push_back({"show_effect_obj2", line_u8, MK3D_AT(show_effect_obj2), no_clamp_lo, no_clamp_hi, false,
                    (long)MK3D_AT(show_effect_obj2_start), nullptr});
    i32("show_effect_obj1_time", MK3D_AT(show_effect_obj1_time), 0, r1);
    i32("show_effect_obj2_time", MK3D_AT(show_effect_obj2_time), 0, r1);
    rows.push_back({"new_interpol", line_action, 0, 0, 0, false, -1, new_interpol});
    // The i32 and u8 helpers mark their rows as saved, so the flag is cleared here for everything
    // added after saved_end.
    for (size_t i = saved_end; i < rows.size(); i++)
        rows[i].saved = false;
    return rows;
}

#undef MK3D_AT

// The table is built on the first call and is constant from then on, so references to rows and
// their names stay valid. Initialisation of a local static is thread-safe.
const std::vector<mk3d_line> &mk3d_lines()
{
    static const std::vector<mk3d_line> rows = build_lines();
    return rows;
}

// An optional '-' and nothing but digits; the empty value counts.
bool is_number(const std::string &value)
{
    // A lone '-' also passes, since no characters are left to reject. "12a" and "+5" fail.
    size_t i = !value.empty() && value[0] == '-' ? 1 : 0;
    for (; i < value.size(); i++)
        if (value[i] < '0' || value[i] > '9')
            return false;
    return true;
}

// Resolves a model by name first and by index second, so a model whose name is all digits wins
// over the entry with that number. When nothing matches, the field keeps its old value.
void pick_model(int32_t *field, const std::string &value, bool log_out_of_range)
{
    for (int32_t i = 0; i < mk3d_model_count; i++)
        if (value == mk3d_models[0][i][0].name) {
            *field = i;
            return;
        }
    if (is_number(value)) {
        const int32_t n = text_atoi(value);
        if (n >= 0 && n < mk3d_model_count) {
            *field = n;
            return;
        }
        // A number outside the range is reported for model 1 and passed over silently for model 2.
        // A value that is not a number is reported for both.
        if (!log_out_of_range)
            return;
    }
    engine_log("3dview: model %s not found", value.c_str());
}

// Tries a negative channel frame, then a cached picture's name, then a plain index; the first that
// applies decides. The field stays as it was when none gives a usable texture.
void pick_texture(int32_t *field, const std::string &value)
{
    const int32_t n = text_atoi(value);
    // Negative values are stored without a lower limit and before any name lookup.
    if (n < 0) {
        *field = n;
        return;
    }
    if (picture *pic = gfx_cache_find(value.c_str())) {
        for (int32_t i = 0; i < mk3d_texture_count; i++)
            if (mk3d_textures[i] == pic) {
                *field = i;
                return;
            }
        // The picture is in the cache but is not one of mk3d's textures, so the selection stays
        // and nothing is logged.
        return;
    }
    if (is_number(value)) {
        if (n < mk3d_texture_count)
            *field = n;
        return;
    }
    engine_log("3dview: texture image %s not found", value.c_str());
}

uint8_t *dot_bytes()
{
    return reinterpret_cast<uint8_t *>(mk3d_dot_style);
}

// Handles the four plain field kinds; models, textures and actions are dispatched before this is
// reached.
void store(const mk3d_line &row, mk3d_params &p, const std::string &value)
{
    int32_t n = text_atoi(value);
    if (row.lo <= row.hi)
        n = std::clamp(n, row.lo, row.hi);
    uint8_t *block = reinterpret_cast<uint8_t *>(&p);
    switch (row.kind) {
    case line_i32:
        memcpy(block + row.offset, &n, 4);
        break;
    case line_u8:
        // The cast keeps the low byte after the clamp, so a row with limits of -100000 to 100000
        // turns -1 into 255 and 256 into 0.
        block[row.offset] = (uint8_t)n;
        break;
    case line_dot_i32:
        memcpy(dot_bytes() + row.offset, &n, 4);
        break;
    case line_dot_u8:
        dot_bytes()[row.offset] = (uint8_t)n;
        break;
    default:
        break;
    }
}

// Goes from index to picture to the first cache entry holding that picture, the reverse of
// pick_texture. The pointer belongs to the cache entry, so use it before the cache can change.
const char *texture_name(int32_t index)
{
    if (index >= 0 && index < mk3d_texture_count)
        for (int32_t i = 0; i < gfx_cache_count; i++)
            if (gfx_cache[i] && gfx_cache[i]->pic == mk3d_textures[index])
                return gfx_cache[i]->name.c_str();
    return "unknown";
}

const char *model_name(int32_t index)
{
    return index >= 0 && index < mk3d_model_count ? mk3d_models[0][index][0].name : "";
}

}  // namespace

// Applies one line to the context's block. The first row with the name ends the search, and a name
// that is not in the table is ignored without a message.
void mk3d_load_line(source_ctx *ctx)
{
    if (!ctx->params || !ctx->line)
        return;
    mk3d_params &p = *static_cast<mk3d_params *>(ctx->params);
    const std::string name = records_param_name(ctx->line);
    const std::string value = records_param_value(ctx->line);
    for (const mk3d_line &row : mk3d_lines()) {
        if (row.name != name)
            continue;
        // Meaningful for the model and texture rows, whose offset is that of an int32 index in the
        // block. The other kinds do not use this pointer.
        int32_t *field = reinterpret_cast<int32_t *>(reinterpret_cast<uint8_t *>(&p) + row.offset);
        if (row.kind == line_model || row.kind == line_model2)
            pick_model(field, value, row.kind == line_model);
        else if (row.kind == line_txt)
            pick_texture(field, value);
        else if (row.kind == line_action)
            row.action(ctx, p);
        else
            store(row, p, value);
        // Stamped after the value is in place, and even if the value did not change, so repeating
        // a line restarts its timing.
        if (row.stamp >= 0) {
            const int32_t now = engine_time;
            memcpy(reinterpret_cast<uint8_t *>(&p) + row.stamp, &now, 4);
        }
        return;
    }
}

// Writes the saved rows in table order, one call of line_writer per line. The buffer is reused, so
// a writer that keeps the text must copy it; snprintf cuts anything beyond 199 characters.
void mk3d_save(source_ctx *ctx)
{
    if (!ctx->params || !ctx->line_writer)
        return;
    const mk3d_params &p = *static_cast<const mk3d_params *>(ctx->params);
    const uint8_t *block = reinterpret_cast<const uint8_t *>(&p);
    char line[200];
    for (const mk3d_line &row : mk3d_lines()) {
        if (!row.saved)
            break;
        int32_t n = 0;
        switch (row.kind) {
        case line_model:
        case line_model2:
            memcpy(&n, block + row.offset, 4);
            // Models are saved by name, which lets them be found again if their index changes. An
            // index out of range gives an empty value.
            snprintf(line, sizeof line, "%s,%s", row.name.c_str(), model_name(n));
            ctx->line_writer(line);
            continue;
        case line_txt:
            memcpy(&n, block + row.offset, 4);
            // Frames below 0 have no picture name, so they are written as numbers, which
            // pick_texture takes back directly.
            if (n < 0)
                snprintf(line, sizeof line, "%s,%d", row.name.c_str(), (int)n);
            else
                snprintf(line, sizeof line, "%s,%s", row.name.c_str(), texture_name(n));
            ctx->line_writer(line);
            continue;
        case line_i32:
            memcpy(&n, block + row.offset, 4);
            break;
        case line_u8:
            n = block[row.offset];
            break;
        case line_dot_i32:
            memcpy(&n, dot_bytes() + row.offset, 4);
            break;
        case line_dot_u8:
            n = dot_bytes()[row.offset];
            break;
        default:
            break;
        }
        snprintf(line, sizeof line, "%s,%d", row.name.c_str(), (int)n);
        ctx->line_writer(line);
    }
}
