// The mixer parameter table: every int32 setting of mixer_state that
// "mixer" lines, MIDI, keys and the GUI change, by name and range, and the
// recording of changed values as "mixer" events. Engine thread only.
#include "mixer/mixer.h"

#include "core/log.h"
#include "core/text.h"
#include "mixer/fader_maps.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

// Each row holds the name, the address of the setting, the value last recorded, the lowest and
// highest value, and optional functions that turn text into a value and back. The range also picks
// how text is read: mixer_param_apply treats 0..1 as a switch and -1..1 as a direction before it
// looks at a parse function, so changing a range to one of these changes the accepted words.
// Events are written in table order. The row with a null name ends every walk over the table and
// must stay last.
mixer_param mixer_params[] = {
    {"cross_fade", &mixer_state.cross_fade[0], -1, 0, 255, nullptr, nullptr},
    {"cross_fade2", &mixer_state.cross_fade[1], -1, 0, 255, nullptr, nullptr},
    {"cross_fade3", &mixer_state.cross_fade[2], -1, 0, 255, nullptr, nullptr},
    {"fader_map", &mixer_state.fader[0].map, -1, 0, 255, mixer_param_parse_fadermap, mixer_param_format_fadermap},
    {"fader_map_3rd", &mixer_state.fader_map_3rd, -1, 0, 1, nullptr, nullptr},
    {"fader2_map", &mixer_state.fader[1].map, -1, 0, 255, mixer_param_parse_fadermap, mixer_param_format_fadermap},
    {"fader3_map", &mixer_state.fader[2].map, -1, 0, 255, mixer_param_parse_fadermap, mixer_param_format_fadermap},
    {"blur", &mixer_state.blur, -1, 0, 127, nullptr, nullptr},
    {"contrast", &mixer_state.contrast, -1, 0, 127, nullptr, nullptr},
    {"brightness", &mixer_state.brightness, -1, 0, 127, nullptr, nullptr},
    {"colorize", &mixer_state.colorize, -1, 0, 127, nullptr, nullptr},
    {"colorize_color", &mixer_state.colorize_color, -1, 0, 255, nullptr, nullptr},
    {"key_down", &mixer_state.key_down, -1, 0, 255, nullptr, nullptr},
    {"key_up", &mixer_state.key_up, -1, 0, 255, nullptr, nullptr},
    {"key_color", &mixer_state.key_color, -1, 0, 255, nullptr, nullptr},
    {"blur_gen", &mixer_state.blur_gen, -1, 0, 1, nullptr, nullptr},
    {"time_distort_gen", &mixer_state.time_distort_gen, -1, 0, 1, nullptr, nullptr},
    {"contrast_gen", &mixer_state.contrast_gen, -1, 0, 1, nullptr, nullptr},
    {"brightness_gen", &mixer_state.brightness_gen, -1, 0, 1, nullptr, nullptr},
    {"colorize_gen", &mixer_state.colorize_gen, -1, 0, 1, nullptr, nullptr},
    {"colorize_color_gen", &mixer_state.colorize_color_gen, -1, 0, 1, nullptr, nullptr},
    {"cross_fade_gen", &mixer_state.fader_gen[0].on, -1, 0, 1, nullptr, nullptr},
    {"cross_fade_gen_wave", &mixer_state.fader_gen[0].wave, -1, 0, 7, nullptr, nullptr},
    {"cross_fade_gen_amp", &mixer_state.fader_gen[0].amp, -1, 0, 999, nullptr, nullptr},
    {"cross_fade_gen_rand", &mixer_state.fader_gen[0].rand, -1, 0, 127, nullptr, nullptr},
    {"cross_fade_gen_sin", &mixer_state.fader_gen[0].sin, -1, 0, 127, nullptr, nullptr},
    {"cross_fade_gen_freq", &mixer_state.fader_gen[0].freq, -1, 0, 128, nullptr, nullptr},
    {"cross_fade_gen_off", &mixer_state.fader_gen[0].off, -1, 0, 127, nullptr, nullptr},
    {"cross_fade_gen_len", &mixer_state.fader_gen[0].len, -1, 0, 127, nullptr, nullptr},
    {"cross_fade_gen_hold", &mixer_state.fader_gen[0].hold, -1, 0, 127, nullptr, nullptr},
    {"cross_fade2_gen", &mixer_state.fader_gen[1].on, -1, 0, 1, nullptr, nullptr},
    {"cross_fade2_gen_wave", &mixer_state.fader_gen[1].wave, -1, 0, 7, nullptr, nullptr},
    {"cross_fade2_gen_amp", &mixer_state.fader_gen[1].amp, -1, 0, 999, nullptr, nullptr},
    {"cross_fade2_gen_rand", &mixer_state.fader_gen[1].rand, -1, 0, 127, nullptr, nullptr},
    {"cross_fade2_gen_sin", &mixer_state.fader_gen[1].sin, -1, 0, 127, nullptr, nullptr},
    {"cross_fade2_gen_freq", &mixer_state.fader_gen[1].freq, -1, 0, 128, nullptr, nullptr},
    {"cross_fade2_gen_off", &mixer_state.fader_gen[1].off, -1, 0, 127, nullptr, nullptr},
    {"cross_fade2_gen_len", &mixer_state.fader_gen[1].len, -1, 0, 127, nullptr, nullptr},
    {"cross_fade2_gen_hold", &mixer_state.fader_gen[1].hold, -1, 0, 127, nullptr, nullptr},
    {"cross_fade3_gen", &mixer_state.fader_gen[2].on, -1, 0, 1, nullptr, nullptr},
    {"cross_fade3_gen_wave", &mixer_state.fader_gen[2].wave, -1, 0, 7, nullptr, nullptr},
    {"cross_fade3_gen_amp", &mixer_state.fader_gen[2].amp, -1, 0, 999, nullptr, nullptr},
    {"cross_fade3_gen_rand", &mixer_state.fader_gen[2].rand, -1, 0, 127, nullptr, nullptr},
    {"cross_fade3_gen_sin", &mixer_state.fader_gen[2].sin, -1, 0, 127, nullptr, nullptr},
    {"cross_fade3_gen_freq", &mixer_state.fader_gen[2].freq, -1, 0, 128, nullptr, nullptr},
    {"cross_fade3_gen_off", &mixer_state.fader_gen[2].off, -1, 0, 127, nullptr, nullptr},
    {"cross_fade3_gen_len", &mixer_state.fader_gen[2].len, -1, 0, 127, nullptr, nullptr},
    {"cross_fade3_gen_hold", &mixer_state.fader_gen[2].hold, -1, 0, 127, nullptr, nullptr},
    {"mouse_gen_wave", &mixer_state.mouse_gen.wave, -1, 0, 7, nullptr, nullptr},
    {"mouse_gen_amp", &mixer_state.mouse_gen.amp, -1, 0, 999, nullptr, nullptr},
    {"mouse_gen_rand", &mixer_state.mouse_gen.rand, -1, 0, 127, nullptr, nullptr},
    {"mouse_gen_sin", &mixer_state.mouse_gen.sin, -1, 0, 127, nullptr, nullptr},
    {"mouse_gen_freq", &mixer_state.mouse_gen.freq, -1, 0, 127, nullptr, nullptr},
    {"mouse_gen_off", &mixer_state.mouse_gen.off, -1, 0, 127, nullptr, nullptr},
    {"mouse_gen_len", &mixer_state.mouse_gen.len, -1, 0, 127, nullptr, nullptr},
    {"mouse_gen_hold", &mixer_state.mouse_gen.hold, -1, 0, 127, nullptr, nullptr},
    {"gen_wave", &mixer_state.gen.wave, -1, 0, 7, nullptr, nullptr},
    {"gen_amp", &mixer_state.gen.amp, -1, 0, 999, nullptr, nullptr},
    {"gen_rand", &mixer_state.gen.rand, -1, 0, 127, nullptr, nullptr},
    {"gen_sin", &mixer_state.gen.sin, -1, 0, 127, nullptr, nullptr},
    {"gen_freq", &mixer_state.gen.freq, -1, 0, 127, nullptr, nullptr},
    {"gen_off", &mixer_state.gen.off, -1, 0, 127, nullptr, nullptr},
    {"gen_len", &mixer_state.gen.len, -1, 0, 127, nullptr, nullptr},
    {"gen_hold", &mixer_state.gen.hold, -1, 0, 127, nullptr, nullptr},
    {"time_distort", &mixer_state.time_distort, -1, 0, 255, nullptr, nullptr},
    {"time_distort_map", &mixer_state.time_distort_map, -1, 0, 255, mixer_param_parse_fadermap,
     mixer_param_format_fadermap},
    {"fader_mix", &mixer_state.fader[0].mix, -1, 0, 1, nullptr, nullptr},
    {"fader_invert", &mixer_state.fader[0].invert, -1, 0, 1, nullptr, nullptr},
    {"fader_outline", &mixer_state.fader[0].outline, -1, 0, 1, nullptr, nullptr},
    {"fader_outline_fade", &mixer_state.fader[0].outline_fade, -1, 0, 1, nullptr, nullptr},
    {"fader_outline_fade_dir", &mixer_state.fader[0].outline_fade_dir, -1, 0, 1, nullptr, nullptr},
    {"fader_rotate", &mixer_state.fader[0].rotate, -1, 0, 1, nullptr, nullptr},
    {"fader_rotate_gen", &mixer_state.fader[0].rotate_gen, -1, 0, 1, nullptr, nullptr},
    {"fader_rotate_add", &mixer_state.fader[0].rotate_add, -1, 0, 511, nullptr, nullptr},
    {"fader_rotate_dir", &mixer_state.fader[0].rotate_dir, -1, -1, 1, nullptr, nullptr},
    {"fader_rotate_pos", &mixer_state.fader[0].rotate_pos, -1, 0, 255, mixer_param_parse_fader_rotate_pos, nullptr},
    {"fader_seq_play", &mixer_state.fader[0].seq_play, -1, 0, 1, nullptr, nullptr},
    {"fader_seq_delay", &mixer_state.fader[0].seq_delay, -1, 0, 127, nullptr, nullptr},
    {"fader2_mix", &mixer_state.fader[1].mix, -1, 0, 1, nullptr, nullptr},
    {"fader2_invert", &mixer_state.fader[1].invert, -1, 0, 1, nullptr, nullptr},
    {"fader2_outline", &mixer_state.fader[1].outline, -1, 0, 1, nullptr, nullptr},
    {"fader2_outline_fade", &mixer_state.fader[1].outline_fade, -1, 0, 1, nullptr, nullptr},
    {"fader2_outline_fade_dir", &mixer_state.fader[1].outline_fade_dir, -1, -1, 1, nullptr, nullptr},
    {"fader2_rotate", &mixer_state.fader[1].rotate, -1, 0, 1, nullptr, nullptr},
    {"fader2_rotate_gen", &mixer_state.fader[1].rotate_gen, -1, 0, 1, nullptr, nullptr},
    {"fader2_rotate_add", &mixer_state.fader[1].rotate_add, -1, 0, 511, nullptr, nullptr},
    {"fader2_rotate_dir", &mixer_state.fader[1].rotate_dir, -1, -1, 1, nullptr, nullptr},
    {"fader2_rotate_pos", &mixer_state.fader[1].rotate_pos, -1, 0, 255, mixer_param_parse_fader2_rotate_pos, nullptr},
    {"fader2_seq_play", &mixer_state.fader[1].seq_play, -1, 0, 1, nullptr, nullptr},
    {"fader2_seq_delay", &mixer_state.fader[1].seq_delay, -1, 0, 127, nullptr, nullptr},
    {"fader3_mix", &mixer_state.fader[2].mix, -1, 0, 1, nullptr, nullptr},
    {"fader3_invert", &mixer_state.fader[2].invert, -1, 0, 1, nullptr, nullptr},
    {"fader3_outline", &mixer_state.fader[2].outline, -1, 0, 1, nullptr, nullptr},
    {"fader3_outline_fade", &mixer_state.fader[2].outline_fade, -1, 0, 1, nullptr, nullptr},
    {"fader3_outline_fade_dir", &mixer_state.fader[2].outline_fade_dir, -1, -1, 1, nullptr, nullptr},
    {"fader3_rotate", &mixer_state.fader[2].rotate, -1, 0, 1, nullptr, nullptr},
    {"fader3_rotate_gen", &mixer_state.fader[2].rotate_gen, -1, 0, 1, nullptr, nullptr},
    {"fader3_rotate_add", &mixer_state.fader[2].rotate_add, -1, 0, 511, nullptr, nullptr},
    {"fader3_rotate_dir", &mixer_state.fader[2].rotate_dir, -1, -1, 1, nullptr, nullptr},
    {"fader3_rotate_pos", &mixer_state.fader[2].rotate_pos, -1, 0, 255, mixer_param_parse_fader3_rotate_pos, nullptr},
    {"fader3_seq_play", &mixer_state.fader[2].seq_play, -1, 0, 1, nullptr, nullptr},
    {"fader3_seq_delay", &mixer_state.fader[2].seq_delay, -1, 0, 127, nullptr, nullptr},
    {"fader_key_level", &mixer_state.fader[0].key_level, -1, 0, 127, nullptr, nullptr},
    {"fader2_key_level", &mixer_state.fader[1].key_level, -1, 0, 127, nullptr, nullptr},
    {"fader3_key_level", &mixer_state.fader[2].key_level, -1, 0, 127, nullptr, nullptr},
    {"blur_seq_play", &mixer_state.blur_seq_play, -1, 0, 1, nullptr, nullptr},
    {"fader_outline_r", &mixer_state.fader[0].outline_r, -1, 0, 255, nullptr, nullptr},
    {"fader_outline_g", &mixer_state.fader[0].outline_g, -1, 0, 255, nullptr, nullptr},
    {"fader_outline_b", &mixer_state.fader[0].outline_b, -1, 0, 255, nullptr, nullptr},
    {"fader2_outline_r", &mixer_state.fader[1].outline_r, -1, 0, 255, nullptr, nullptr},
    {"fader2_outline_g", &mixer_state.fader[1].outline_g, -1, 0, 255, nullptr, nullptr},
    {"fader2_outline_b", &mixer_state.fader[1].outline_b, -1, 0, 255, nullptr, nullptr},
    {"fader3_outline_r", &mixer_state.fader[2].outline_r, -1, 0, 255, nullptr, nullptr},
    {"fader3_outline_g", &mixer_state.fader[2].outline_g, -1, 0, 255, nullptr, nullptr},
    {"fader3_outline_b", &mixer_state.fader[2].outline_b, -1, 0, 255, nullptr, nullptr},
    {"time_distort_type", &mixer_state.time_distort_type, -1, 0, 3, nullptr, nullptr},
    {"gray", &mixer_state.gray, -1, 0, 1, nullptr, nullptr},
    {"key_level_clear", &mixer_state.key_level_clear, -1, 0, 1, nullptr, nullptr},
    {"effect_row_start", &mixer_state.effect_row_start, -1, 0, 255, nullptr, nullptr},
    {"effect_row_start_add", &mixer_state.effect_row_start_add, -1, 0, 255, nullptr, nullptr},
    {"effect_row_start_add_rand", &mixer_state.effect_row_start_add_rand, -1, 0, 255, nullptr, nullptr},
    {"effect_row_pos", &mixer_state.effect_row_pos, -1, 0, 255, nullptr, nullptr},
    {"effect_row_pos_add", &mixer_state.effect_row_pos_add, -1, 0, 255, nullptr, nullptr},
    {"effect_row_pos_add_rand", &mixer_state.effect_row_pos_add_rand, -1, 0, 255, nullptr, nullptr},
    {"effect_row_size", &mixer_state.effect_row_size, -1, 0, 255, nullptr, nullptr},
    {"effect_row_size_rand", &mixer_state.effect_row_size_rand, -1, 0, 255, nullptr, nullptr},
    {"midi_note", &mixer_state.midi_note, -1, 0, 255, nullptr, nullptr},
    {"master_levels", &mixer_state.master_levels, -1, 0, 255, nullptr, nullptr},
    {nullptr, nullptr, 0, 0, 0, nullptr, nullptr},
};

// Walks the rows until the null name. The match is exact, including case, and the first row with
// the name wins. The result points into the table itself, so a write to row->last through it is
// seen by mixer_params_record.
mixer_param *mixer_param_find(const char *name)
{
    if (!name)
        return nullptr;
    for (mixer_param *row = mixer_params; row->name; row++)
        if (strcmp(row->name, name) == 0)
            return row;
    return nullptr;
}

// An optional '-' followed only by digits; the empty text counts.
static bool mixer_param_is_number(std::string_view text)
{
    // Only one leading minus is taken off, so "-12" is a number while "--12" and "12a" are not. A
    // lone "-" leaves nothing behind and counts as a number too.
    if (!text.empty() && text[0] == '-')
        text.remove_prefix(1);
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Takes a map either by index or by name. The index is held to the maps that are loaded, not to
// the range of the table row, which is why the two range arguments have no names. With 10 maps
// "12" gives 9 and "-3" gives 0.
int32_t mixer_param_parse_fadermap(const char *text, int32_t, int32_t)
{
    std::string_view t = text ? text : "";
    // With no maps loaded the upper bound would be -1, below the lower one, which std::clamp does
    // not allow; the std::max keeps it at 0.
    if (mixer_param_is_number(t))
        return std::clamp(text_atoi(t), 0, std::max(mixer_fader_map_count - 1, 0));
    // The original pointer can be used here: a null text became the empty one above, counted as a
    // number and has already returned.
    int32_t index = fader_map_find(text);
    if (index >= 0)
        return index;
    // An unknown name does not keep the current map: it is logged and the first index is returned,
    // which mixer_param_apply then stores.
    engine_log("fadermap %s not found", text);
    return 0;
}

// The counterpart for recording: the event text carries the file of the map instead of its index.
// The result is cut to the size of the span and is terminated even when cut.
void mixer_param_format_fadermap(int32_t value, std::span<char> text)
{
    // An empty span has no room even for the terminator.
    if (text.empty())
        return;
    // The index is tested before the list is touched, so a value outside the loaded maps gives an
    // empty text instead of a read past the end.
    const char *file = value >= 0 && value < mixer_fader_map_count ? fader_maps[value].file.c_str() : "";
    snprintf(text.data(), text.size(), "%s", file);
}

// The float position is what the rotation advances; the integer alone
// would be overwritten at the next frame.
static int32_t mixer_param_rotate_pos(int fader, const char *text, int32_t min, int32_t max)
{
    int32_t v = std::clamp(text_atoi(text ? text : ""), min, max);
    // Both forms of the position are set together. mixer_fader_rotate_step works out rotate_pos
    // from rotate_posf at each step, so a text of "200" must leave 200.0 here for a fader that
    // stands still to remain at 200. The upper end 255 also stays as it is, since the step wraps
    // only what is above it.
    mixer_state.fader[fader].rotate_posf = (float)v;
    mixer_state.fader[fader].rotate_pos = v;
    // For a table row, mixer_param_apply writes this value to rotate_pos once more, which changes
    // nothing.
    return v;
}

// A parse function is handed only the text and the range, not the row or the fader, so each fader
// needs a function of its own with its index fixed. This one serves index 0, the two below serve 1
// and 2.
int32_t mixer_param_parse_fader_rotate_pos(const char *text, int32_t min, int32_t max)
{
    return mixer_param_rotate_pos(0, text, min, max);
}

int32_t mixer_param_parse_fader2_rotate_pos(const char *text, int32_t min, int32_t max)
{
    return mixer_param_rotate_pos(1, text, min, max);
}

int32_t mixer_param_parse_fader3_rotate_pos(const char *text, int32_t min, int32_t max)
{
    return mixer_param_rotate_pos(2, text, min, max);
}

// Sets one setting from text. The kind of row decides how the text is read, and the first matching
// branch wins: switch, direction, time distortion type, own parse function, plain number. A parse
// function on a row with a switch or direction range would therefore not be called. An unknown
// name changes nothing and is not logged here.
void mixer_param_apply(const char *name, const char *text)
{
    mixer_param *row = mixer_param_find(name);
    if (!row || !row->value)
        return;
    std::string_view t = text ? text : "";
    // Starting from the current value lets a switch ignore words it does not know: "yes" or "ON"
    // leaves it as it was.
    int32_t v = *row->value;
    if (row->min == 0 && row->max == 1) {
        if (t == "on" || t == "1")
            v = 1;
        else if (t == "off" || t == "0")
            v = 0;
    } else if (row->min == -1 && row->max == 1) {
        v = t == "down" ? -1 : 1;
    } else if (row->value == &mixer_state.time_distort_type) {
        // The words stand for 1 to 3, and 0 can be reached only through the number branch. That
        // branch also reads back what mixer_params_record writes, since this row has no format
        // function and is recorded as a number, such as "time_distort_type,2".
        if (t == "norm")
            v = 1;
        else if (t == "fast")
            v = 2;
        else if (t == "framemap")
            v = 3;
        else
            v = std::clamp(text_atoi(t), 0, 3);
    } else if (row->parse) {
        // The temporary string gives the function a terminated text that is not null, but it lives
        // only until the call returns, so a parse function must not keep the pointer. The result
        // is stored without another clamp, so keeping it in range is the job of the parse
        // function.
        v = row->parse(std::string(t).c_str(), row->min, row->max);
    } else {
        // Values outside the range are pulled to its nearest end, not refused: for "blur" with
        // 0..127, "200" gives 127 and "-5" gives 0.
        v = std::clamp(text_atoi(t), row->min, row->max);
    }
    *row->value = v;
    // Counts the value as recorded, so a setting that came in as text does not go out again as an
    // event from mixer_params_record. A change made directly to the variable and not yet recorded
    // is covered by this as well.
    row->last = v;
}

// Compares every setting with the value last recorded and hands on one event for each that
// differs. Changes between two calls fold into the latest value, and a setting that moved and came
// back gives no event. The crossfader rows read cross_fade, which holds the values moved by the
// generators after mixer_modulators_step; call this after mixer_crossfaders_exchange to record the
// values of the operator.
void mixer_params_record(int32_t time,
                         void (*add_event)(int32_t time, const char *command, const char *text, uint8_t done))
{
    for (mixer_param *row = mixer_params; row->name; row++) {
        // The table starts with -1 as the last value, so a first call without
        // mixer_params_mark_logged before it also reports settings that were never touched: a
        // crossfader at 0 differs from -1 and gives "cross_fade,0".
        if (!row->value || *row->value == row->last)
            continue;
        int32_t value = *row->value;
        // Has room for the longest formatted row: the 16 characters of "time_distort_map", the
        // comma, up to 255 characters of file text and the terminator make 273.
        char text[320];
        if (row->format) {
            // Starts out empty so that a format function that writes nothing still leaves a valid
            // text, and the event then ends right after the comma.
            char shown[256] = "";
            row->format(value, std::span<char>(shown));
            snprintf(text, sizeof text, "%s,%s", row->name, shown);
        } else {
            // The name and the value share one text with a comma between them, such as "blur,64".
            snprintf(text, sizeof text, "%s,%d", row->name, value);
        }
        // Updated before the callback and also when there is none. If add_event changes the same
        // row, that change is not overwritten here.
        row->last = value;
        // The text is a local buffer that is gone once this row is done, so a callback that needs
        // it later has to copy it. With a null callback the function only brings the last values
        // up to date.
        if (add_event)
            add_event(time, "mixer", text, 1);
    }
}

// Takes the present values as the starting point without making events. After this,
// mixer_params_record reports only what changes later: a crossfader that stands at 255 now gives
// nothing until it moves. Call it once the starting values are in place, because a value set
// directly after it counts as a change.
void mixer_params_mark_logged()
{
    for (mixer_param *row = mixer_params; row->name; row++)
        if (row->value)
            row->last = *row->value;
}
