// The reader of posteffect command lines: splits a line into its fields,
// finds the keyword in the tables (in their order, the first equal one
// acts) and applies the row's value rules to the set. Unknown keywords and
// values that fit no rule leave the set as it was, without a message.
#include "posteffects/posteffects_keywords.h"
#include "posteffects/posteffects_lines.h"

#include "core/core_state.h"
#include "core/source.h"
#include "mixer/fader_maps.h"
#include "posteffects/posteffects_resources.h"

#include <cstring>

// Reads a field through its byte offset in the set. One-byte fields come back unsigned, 0..255,
// four-byte fields as signed numbers; a field of any other size, including 0, reads as 0.
int32_t pe_get(const posteffect_set &s, pe_field f)
{
    const uint8_t *at = reinterpret_cast<const uint8_t *>(&s) + f.offset;
    if (f.size == 1)
        return *at;
    int32_t v = 0;
    // Copied bytewise, so the offset needs no particular alignment.
    if (f.size == 4)
        memcpy(&v, at, 4);
    return v;
}

// Counterpart of pe_get: a field of another size than 1 or 4 is silently skipped. No range check
// happens here and a one-byte field keeps the low 8 bits, so 256 would be stored as 0; callers
// must bring the value into range first.
void pe_put(posteffect_set &s, pe_field f, int32_t v)
{
    uint8_t *at = reinterpret_cast<uint8_t *>(&s) + f.offset;
    if (f.size == 1)
        *at = (uint8_t)v;
    else if (f.size == 4)
        memcpy(at, &v, 4);
}

// Finds the inclusive upper bound of a rule at the moment of the call, so bounds follow the
// current frame size and list counts. With 3 fonts hi is 2; with none hi becomes -1 and the result
// is false, which callers take as "no value possible".
bool pe_upper(const pe_rule &rule, int32_t &hi)
{
    int32_t count = 0;
    switch (rule.limit) {
    case pe_fixed: hi = rule.hi; return true;
    case pe_x_last: hi = x_res - 1; return true;
    case pe_y_last: hi = y_res - 1; return true;
    case pe_x: hi = x_res; return true;
    case pe_y: hi = y_res; return true;
    case pe_fonts: count = posteffects_font_count; break;
    case pe_offsets: count = posteffects_offset_count; break;
    case pe_overlays: count = posteffects_overlay_count; break;
    case pe_fader_maps: count = mixer_fader_map_count; break;
    case pe_masks: count = posteffects_mask_count; break;
    }
    hi = count - 1;
    return count > 0;
}

// One value by one rule; false when the value fits no entry of the rule.
static bool pe_apply_rule(const pe_rule &rule, posteffect_set &s, const std::string &text)
{
    const char *t = text.c_str();
    int32_t hi = 0;
    switch (rule.form) {
    case pe_number:
        if (!pe_upper(rule, hi))
            return false;
        // Out-of-range numbers are clamped, not refused: 300 under a fixed 0..255 rule stores 255.
        // A number rule therefore fails only on an empty list.
        pe_put(s, rule.field, posteffects_parse_int(t, rule.lo, hi));
        return true;
    case pe_pick: {
        uint8_t v = 0;
        // The pick goes into a local first, so a refused value leaves the set's field alone.
        if (!posteffects_parse_pick(&v, t, rule.list))
            return false;
        pe_put(s, rule.field, v);
        return true;
    }
    case pe_words: {
        // The list is '|'-separated like a pick list, but only words count.
        if (text.empty() || strchr(t, '|'))
            return false;
        uint8_t v = 0;
        // The integer test has to come before the pick, which would otherwise take "1" as the
        // index of an entry.
        if (posteffects_is_integer(t) || !posteffects_parse_pick(&v, t, rule.list))
            return false;
        pe_put(s, rule.field, v);
        return true;
    }
    default:
        return false;
    }
}

static void pe_put_both(const pe_keyword &row, posteffect_set &s, int32_t v)
{
    pe_put(s, row.rule.field, v);
    if (row.also.size)
        pe_put(s, row.also, v);
}

// Handles three cases: off stores 0; on stores 1 and the row's on_value; any other text stores 1
// and is then offered to value_rule, and the third field to third_rule.
static void pe_apply_switch(const pe_keyword &row, posteffect_set &s, const pe_line &line)
{
    // "0" and "1" count as switch words here, so they end the work before value_rule; a value such
    // as "5" goes on to it.
    int32_t on = posteffects_parse_on_off_strict(line.value.c_str());
    // Anything but off switches on, even a value that value_rule refuses below; the value's own
    // field then keeps its old content.
    pe_put_both(row, s, on == 0 ? 0 : 1);
    if (on != 0 && row.on_field.size)
        pe_put(s, row.on_field, row.on_value);
    if (on != -1)
        return;
    // An empty value reaches the rule only for pe_also_empty rows; for the others a bare keyword
    // just switches on.
    if (row.value_rule.form != pe_none && (row.when == pe_also_empty || !line.value.empty()))
        pe_apply_rule(row.value_rule, s, line.value);
    // Independent of the value: the third field is applied even when value_rule refused or was
    // skipped.
    if (row.third_rule.form != pe_none && !line.third.empty())
        pe_apply_rule(row.third_rule, s, line.third);
}

void pe_apply(const pe_keyword &row, posteffect_set &s, const pe_line &line, source_ctx *ctx)
{
    const std::string &v = line.value;
    // A line whose value is an entry of a list does nothing while the list
    // is empty: there is no value it could take. A switch turned on or off
    // by its word names no entry, so "font,off" still switches FONT off.
    int32_t hi = 0;
    bool switch_word = row.form == pe_switch && posteffects_parse_on_off_strict(v.c_str()) != -1;
    // The comparison relies on enum order: the limits counted from lists must stay at pe_fonts or
    // above, the fixed and frame limits below it.
    if (row.rule.limit >= pe_fonts && !switch_word && !pe_upper(row.rule, hi))
        return;
    switch (row.form) {
    case pe_number:
    case pe_pick:
    case pe_words:
        // The second field gets what was stored, read back after clamping or picking, so both
        // always agree; a refused value touches neither.
        if (pe_apply_rule(row.rule, s, v) && row.also.size)
            pe_put(s, row.also, pe_get(s, row.rule.field));
        break;
    case pe_flag:
    case pe_flag_set:
        // Only the exact texts count, so "2" changes nothing. An empty value means on for pe_flag
        // but is ignored for pe_flag_set.
        if (v == "0" || v == "off")
            pe_put_both(row, s, 0);
        else if (v == "1" || v == "on" || (v.empty() && row.form == pe_flag))
            pe_put_both(row, s, 1);
        break;
    // Writes on every line, "5" giving 1, whereas pe_strict below leaves the field as it was for
    // "5".
    case pe_on_off: pe_put(s, row.rule.field, posteffects_parse_on_off(v.c_str())); break;
    case pe_strict: {
        int32_t on = posteffects_parse_on_off_strict(v.c_str());
        if (on >= 0)
            pe_put(s, row.rule.field, on);
        break;
    }
    case pe_gen: pe_put(s, row.rule.field, posteffects_parse_gen(v.c_str())); break;
    case pe_const: pe_put(s, row.rule.field, row.rule.lo); break;
    case pe_rgb: {
        const std::string *texts[3] = {&line.value, &line.third, &line.fourth};
        // A missing component is an empty text and parses as 0: a line with just the value 200
        // sets 200, 0, 0.
        for (int i = 0; i < 3; i++)
            pe_put(s, row.fields[i], posteffects_parse_int(texts[i]->c_str(), 0, 255));
        break;
    }
    case pe_all_three: {
        // Parsed once for three fields, so 128 gives 128, 128, 128.
        int32_t n = posteffects_parse_int(v.c_str(), 0, 255);
        for (const pe_field &f : row.fields)
            pe_put(s, f, n);
        break;
    }
    case pe_switch: pe_apply_switch(row, s, line); break;
    case pe_special:
        if (row.handler)
            row.handler(row, s, line, ctx);
        break;
    case pe_none: break;
    }
}

// ---- row builders ----

pe_rule pe_num_rule(pe_field f, int32_t lo, int32_t hi, pe_limit limit)
{
    // hi matters only with the limit pe_fixed; for the other limits pe_upper works out its own
    // bound and ignores it.
    pe_rule r;
    r.form = pe_number;
    r.field = f;
    r.lo = lo;
    r.hi = hi;
    r.limit = limit;
    return r;
}

pe_rule pe_pick_rule(pe_field f, const char *list)
{
    // The list is kept as a pointer, so the text must live as long as the row.
    pe_rule r;
    r.form = pe_pick;
    r.field = f;
    r.list = list;
    return r;
}

pe_rule pe_words_rule(pe_field f, const char *list)
{
    pe_rule r = pe_pick_rule(f, list);
    r.form = pe_words;
    return r;
}

static pe_keyword pe_row(const char *name, pe_form form, pe_rule rule = {})
{
    // Value-initialised, so that parts a builder leaves out stay at their defaults; pe_apply tests
    // also.size, for instance, to see whether there is a second field.
    pe_keyword k{};
    k.name = name;
    k.form = form;
    k.rule = rule;
    return k;
}

pe_keyword pe_num(const char *name, pe_field f, int32_t lo, int32_t hi, pe_limit limit)
{
    return pe_row(name, pe_number, pe_num_rule(f, lo, hi, limit));
}

pe_keyword pe_num2(const char *name, pe_field f, pe_field also, int32_t lo, int32_t hi)
{
    pe_keyword k = pe_num(name, f, lo, hi);
    k.also = also;
    return k;
}

pe_keyword pe_flag_row(const char *name, pe_field f, pe_field also)
{
    pe_keyword k = pe_row(name, pe_flag, pe_num_rule(f, 0, 1));
    k.also = also;
    return k;
}

pe_keyword pe_flag_set_row(const char *name, pe_field f, pe_field also)
{
    pe_keyword k = pe_flag_row(name, f, also);
    k.form = pe_flag_set;
    return k;
}

pe_keyword pe_on_off_row(const char *name, pe_field f)
{
    return pe_row(name, pe_on_off, pe_num_rule(f, 0, 1));
}

pe_keyword pe_strict_row(const char *name, pe_field f)
{
    return pe_row(name, pe_strict, pe_num_rule(f, 0, 1));
}

pe_keyword pe_pick_row(const char *name, pe_field f, const char *list)
{
    return pe_row(name, pe_pick, pe_pick_rule(f, list));
}

pe_keyword pe_words_row(const char *name, pe_field f, const char *list)
{
    return pe_row(name, pe_words, pe_words_rule(f, list));
}

pe_keyword pe_gen_row(const char *name, pe_field f)
{
    return pe_row(name, pe_gen, pe_num_rule(f, 0, 77));
}

pe_keyword pe_const_row(const char *name, pe_field f, int32_t value)
{
    // The constant travels in lo, and pe_apply stores it whatever value the line carries.
    return pe_row(name, pe_const, pe_num_rule(f, value, value));
}

pe_keyword pe_rgb_row(const char *name, pe_field r, pe_field g, pe_field b)
{
    pe_keyword k = pe_row(name, pe_rgb);
    k.fields[0] = r;
    k.fields[1] = g;
    k.fields[2] = b;
    return k;
}

pe_keyword pe_all_three_row(const char *name, pe_field r, pe_field g, pe_field b)
{
    pe_keyword k = pe_rgb_row(name, r, g, b);
    k.form = pe_all_three;
    return k;
}

pe_keyword pe_special_row(const char *name, pe_handler handler)
{
    pe_keyword k = pe_row(name, pe_special);
    k.handler = handler;
    return k;
}

pe_keyword pe_switch_row(const char *name, pe_field f, pe_when when, pe_rule value, pe_rule third)
{
    // The main rule covers just the on/off field; value and third name their own fields, and a
    // rule of form pe_none is skipped.
    pe_keyword k = pe_row(name, pe_switch, pe_num_rule(f, 0, 1));
    k.when = when;
    k.value_rule = value;
    k.third_rule = third;
    return k;
}

// ---- the reader ----

static const pe_keyword *const posteffects_keyword_tables[] = {
    posteffects_keywords_colour, posteffects_keywords_relief, posteffects_keywords_pattern,
    posteffects_keywords_block, posteffects_keywords_control,
};

// Each table must end with a row whose name is null, since that alone stops the inner loop.
static const pe_keyword *posteffects_keyword_find(const std::string &keyword)
{
    for (const pe_keyword *table : posteffects_keyword_tables)
        for (const pe_keyword *row = table; row->name; row++)
            if (keyword == row->name)
                return row;
    return nullptr;
}

void posteffects_load_line(source_ctx *ctx)
{
    // params must point to a posteffect_set: the cast below cannot check it.
    if (!ctx || !ctx->line || !ctx->params)
        return;
    pe_line line;
    line.keyword = posteffects_param_field(ctx->line, 0);
    // A keyword cut to fit could name another keyword: too long is unknown.
    if (line.keyword.empty() || line.keyword.size() > posteffects_keyword_max)
        return;
    const pe_keyword *row = posteffects_keyword_find(line.keyword);
    if (!row)
        return;
    line.value = posteffects_param_field(ctx->line, 1);
    // Unlike an overlong keyword, an overlong value is shortened and still applied.
    if (line.value.size() > posteffects_value_max)
        line.value.resize(posteffects_value_max);
    line.third = posteffects_param_third(ctx->line);
    line.fourth = posteffects_param_fourth(ctx->line);
    pe_apply(*row, *static_cast<posteffect_set *>(ctx->params), line, ctx);
}
