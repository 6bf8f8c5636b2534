// Macro expansion: the first brace group of a due event's argument text is
// replaced by its value just before the interpreter runs the event ("rnd",
// "str"); the ramps ("for", "f0r", "smth") also schedule copies of the
// event at later times, each with the group replaced by a further value.
//
// Threads: engine thread only.
#include "show/records_commands.h"

#include "core/crand.h"
#include "core/log.h"
#include "core/text.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {
// The texts the macros were made for: what does not fit is logged and left
// as written, never cut into something else.
constexpr size_t argument_max = 127;
constexpr size_t field_max = 31;
constexpr size_t rewritten_max = 79;

struct macro_group {
    record_event *event;
    std::string prefix, suffix;
    std::string field[6];       // name and arguments, trimmed, lower case
};

bool fits(const macro_group &g, const std::string &result)
{
    if (g.prefix.size() + result.size() + g.suffix.size() <= rewritten_max)
        return true;
    engine_log("! records: %s with {%s} would pass %d characters; left as written", g.event->command,
               g.field[0].c_str(), (int)rewritten_max);
    return false;
}

std::string rewritten(const macro_group &g, const std::string &result)
{
    return g.prefix + result + g.suffix;
}

void replace_text(record_event *event, const std::string &text)
{
    char *copy = strdup(text.c_str());
    if (!copy)
        return;
    free(event->argument);
    event->argument = copy;
}

void add_copy(const macro_group &g, int64_t offset, int32_t value)
{
    std::string text = rewritten(g, std::to_string(value));
    records_add_event(records_time_add(g.event->time, offset), g.event->command, text.c_str(), 0);
}

int32_t value_of(const std::string &word, int32_t low, int32_t high)
{
    return std::clamp(records_value(word.c_str()), low, high);
}

void macro_rnd(const macro_group &g)
{
    int32_t lo = value_of(g.field[1], -512, 512), hi = value_of(g.field[2], -512, 512);
    if (lo > hi)
        return;
    std::string result = std::to_string(lo + crand() % (hi - lo + 1));
    if (fits(g, result))
        replace_text(g.event, rewritten(g, result));
}

void macro_str(const macro_group &g)
{
    const records_string_var *v = records_string_var_find(g.field[1]);
    std::string result = v ? v->text : std::string();
    if (fits(g, result))
        replace_text(g.event, rewritten(g, result));
}

// The smoothstep polynomial of order n at t, in the precisions the ramps
// were tuned with: coefficients as running single-precision products, the
// powers of t in double.
float smoothstep(int n, float t)
{
    float sum = 0;
    float c1 = 1;   // C(n + i, i)
    for (int i = 0; i <= n; i++) {
        if (i > 0)
            c1 = c1 * (float)(n + i) / (float)i;
        float c2 = 1;   // C(2n + 1, n - i)
        for (int j = 1; j <= n - i; j++)
            c2 = c2 * (float)(2 * n + 2 - j) / (float)j;
        sum += c1 * c2 * (float)std::pow(-(double)t, i);
    }
    return (float)std::pow((double)t, n + 1) * sum;
}

enum class ramp_kind { linear, random, smooth };

void macro_ramp(const macro_group &g, ramp_kind kind)
{
    int32_t a = value_of(g.field[1], -10240, 10240);
    int32_t b = value_of(g.field[2], -10240, 10240);
    int32_t s = value_of(g.field[3], 0, 512);
    int64_t d = value_of(g.field[4], 0, 65536);
    int order = 1;
    if (kind == ramp_kind::smooth) {
        order = std::min(records_number(g.field[5].c_str()), 16);
        if (order <= 0)
            order = 1;
        if (s == 0)
            return;
    }
    // Every text the ramp will write must fit, or none is written.
    if (!fits(g, std::to_string(std::min(a, b))) || !fits(g, std::to_string(std::max(a, b))) ||
        !fits(g, "-10240"))
        return;
    if (a != b && s == 0)
        return;
    if (a != b) {
        int64_t steps = (std::abs((int64_t)b - a) + s - 1) / s;     // v = a, then steps - 1 more
        int64_t added = 0, dropped = 0;
        int32_t dir = a < b ? 1 : -1;
        for (int64_t v = a; dir > 0 ? v < b : v > b; v += (int64_t)dir * s) {
            int32_t value = (int32_t)v;
            if (kind == ramp_kind::random)
                value = v == 0 ? 0 : (int32_t)(crand() % std::abs(v));
            else if (kind == ramp_kind::smooth) {
                float t = (float)(v - a) / (float)(b - a);
                value = (int32_t)((float)a + (float)(b - a) * smoothstep(order, t));
            }
            if (v == a) {
                replace_text(g.event, rewritten(g, std::to_string(value)));
            } else if (added < records_macro_event_limit) {
                add_copy(g, d * (v - a) / (b - a), value);
                added++;
            } else {
                dropped++;
            }
        }
        if (dropped)
            engine_log("! records: a ramp of %lld steps for %s added %lld and dropped %lld", (long long)steps,
                       g.event->command, (long long)added, (long long)dropped);
    }
    add_copy(g, d, b);
}
}

void records_expand_macros(record_event *event)
{
    if (!event || !event->argument || !event->command || strchr(event->argument, ';'))
        return;
    const std::string text = event->argument;
    size_t open = text.find('{'), close = text.find('}');
    if (open == std::string::npos || close == std::string::npos || close < open)
        return;
    if (text.size() > argument_max) {
        engine_log("! records: %s with a macro in %d characters (at most %d); left as written", event->command,
                   (int)text.size(), (int)argument_max);
        return;
    }
    macro_group g;
    g.event = event;
    g.prefix = text.substr(0, open);
    g.suffix = text.substr(close + 1);
    std::string inner = text.substr(open + 1, close - open - 1);
    for (int i = 0; i < 6; i++) {
        g.field[i] = records_field(inner.c_str(), i);
        if (g.field[i].size() > field_max) {
            engine_log("! records: macro field of %d characters (at most %d); left as written",
                       (int)g.field[i].size(), (int)field_max);
            return;
        }
    }
    const std::string &name = g.field[0];
    if (name == "rnd")
        macro_rnd(g);
    else if (name == "str")
        macro_str(g);
    else if (name == "for")
        macro_ramp(g, ramp_kind::linear);
    else if (name == "f0r")
        macro_ramp(g, ramp_kind::random);
    else if (name == "smth")
        macro_ramp(g, ramp_kind::smooth);
}
