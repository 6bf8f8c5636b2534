/*
 * Stateless helpers that picture sources use when they render, take input and load or save their
 * parameters. A render asks for its target frame and clears it or copies into it; input events are
 * reduced to a key code, an encoder step or a controller value. A loaded line is split into
 * keyword and value, and the value then passes through the integer or float reader, which keeps it
 * in range; saving goes out through the formatted line writer.
 */
#include "sources/picture/picture_source.h"

#include "core/core_state.h"
#include "core/input_event.h"
#include "core/source.h"
#include "core/text.h"
#include "mixer/mixer.h"
#include "show/midi.h"
#include "show/records.h"

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

uint32_t *picture_source_frame(const source_ctx *ctx)
{
    // A context without a frame pointer and one whose pointer holds null both fall back to
    // mix_frame.
    void *frame = ctx->frame ? *ctx->frame : nullptr;
    return static_cast<uint32_t *>(frame ? frame : mix_frame);
}

void picture_source_clear(uint32_t *frame)
{
    frame_clear(frame);
}

void picture_source_copy(uint32_t *frame, const void *from)
{
    if (!from)
        picture_source_clear(frame);
    else
        frame_copy(frame, from);
}

uint8_t picture_source_key(const source_ctx *ctx)
{
    const input_event *ev = ctx->input;
    if (!ev || ev->type != 2 || ev->ctrl)
        return 0;
    return ev->key;
}

bool picture_source_encoder(const source_ctx *ctx, int n, int32_t &step)
{
    const input_event *ev = ctx->input;
    if (!ev || ev->type != 4 || ctx->slot > 3 || n < 0 || n > 7)
        return false;
    // Entries lie in banks of eight per slot, so slot 2 with encoder 3 reads entry 19. On a false
    // return step keeps the caller's value.
    int index = ctx->slot * 8 + n;
    if (!ev->encoder_changed[index])
        return false;
    step = ev->encoder_step[index];
    return true;
}

bool picture_source_touchpad(const input_event &ev, const char *name, int32_t &value)
{
    for (const midi_name *row = midi_names; row->name; row++)
        if (strcmp(row->name, name) == 0) {
            if (!row->mapped || !ev.controller_changed[row->controller])
                return false;
            value = ev.controller_value[row->controller];
            return true;
        }
    return false;
}

std::vector<std::string> picture_source_words(const std::string &line)
{
    std::vector<std::string> words;
    std::string word;
    // The appended blank ends the last word, which would otherwise be left unpushed.
    for (char c : line + ' ') {
        if (c == ' ' || c == '\t') {
            if (!word.empty())
                words.push_back(word);
            word.clear();
        } else {
            word += (char)(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        }
    }
    return words;
}

picture_source_line picture_source_split(const source_ctx *ctx)
{
    return {records_param_name(ctx->line), records_param_value(ctx->line)};
}

int32_t picture_source_int(const std::string &value, int32_t lo, int32_t hi)
{
    // std::clamp needs lo <= hi, so callers must pass the bounds in that order.
    return std::clamp(text_atoi(value), lo, hi);
}

float picture_source_float(const std::string &value)
{
    const char *p = value.c_str();
    while (*p == ' ' || *p == '\t')
        p++;
    bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        p++;
    // The longest prefix of digits, fraction and exponent; from_chars then
    // reads exactly that, whatever the locale.
    const char *start = p, *end = p;
    size_t digits = 0;
    while (isdigit((unsigned char)*end))
        end++, digits++;
    if (*end == '.') {
        end++;
        while (isdigit((unsigned char)*end))
            end++, digits++;
    }
    if (digits == 0)
        return 0.0f;
    // An exponent counts when at least one digit follows it: "5e-" ends before the e and reads as
    // 5, "5e-1" reads as 0.5.
    if (*end == 'e' || *end == 'E') {
        const char *e = end + 1;
        if (*e == '-' || *e == '+')
            e++;
        if (isdigit((unsigned char)*e)) {
            while (isdigit((unsigned char)*e))
                e++;
            end = e;
        }
    }
    double v = 0;
    auto [ptr, ec] = std::from_chars(start, end, v, std::chars_format::general);
    if (ec == std::errc::result_out_of_range) {
        // Too large or too small for a double: the exponent's sign tells which.
        const char *e = std::find_if(start, end, [](char c) { return c == 'e' || c == 'E'; });
        v = e + 1 < end && e[1] == '-' ? 0.0 : FLT_MAX;
    } else if (ec != std::errc()) {
        return 0.0f;
    }
    v = std::min(v, (double)FLT_MAX);
    return (float)(negative ? -v : v);
}

int32_t picture_source_wave(int64_t t, int32_t period, int32_t peak_to_peak, int32_t item, int32_t delay)
{
    const int32_t h = peak_to_peak / 2;
    if (period <= 0)
        return h;
    const int64_t r = (t - (int64_t)item * delay) % period;
    // With a period of 100 and a peak_to_peak of 200, t = 25 gives a quarter turn and 200, t = 75
    // gives 0. A negative remainder still lands on the right phase, as sine is periodic.
    const double angle = 6.283185306 * (double)(float)r / period;
    return (int32_t)(h + h * std::sin(angle));
}

void picture_source_write(const source_ctx *ctx, const char *format, ...)
{
    if (!ctx->line_writer)
        return;
    char line[512];
    va_list args;
    va_start(args, format);
    // Output longer than 511 characters is cut here, since the buffer also holds the terminator.
    vsnprintf(line, sizeof line, format, args);
    va_end(args);
    ctx->line_writer(line);
}

