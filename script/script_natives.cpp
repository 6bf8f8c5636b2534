// The general natives: running text as script, diagnostic dumps, copies,
// random numbers, characters and strings, number parsing, JSON and arrays.
// Texts are byte strings: positions and lengths count bytes, and a byte read
// as a character code is a signed 8-bit number.
#include "script/script_natives.h"

#include "core/crand.h"
#include "script/script_interp.h"

#include <algorithm>
#include <cstdio>
#include <vector>

static CScriptValue *native_arg(CScriptValue *scope, const char *name) { return scope->get_parameter(name); }
static std::string native_text(CScriptValue *scope, const char *name) { return native_arg(scope, name)->get_string(); }
// The text of "this" read in place, without a copy (a long text read a
// character at a time): it lives while the scope holds the value, and the
// natives that read it change only the scope's result.
static const std::string &native_this_text(CScriptValue *scope) { return native_arg(scope, "this")->get_string(); }
static int32_t native_int(CScriptValue *scope, const char *name) { return native_arg(scope, name)->get_int(); }
static CScriptValue *native_result(CScriptValue *scope) { return scope->get_return_value(); }
static CScriptInterpreter *native_interp(void *user) { return static_cast<CScriptInterpreter *>(user); }
static int32_t native_code(char c) { return (int8_t)c; }

// Text given to exec and eval runs at global scope on the calling instance;
// its errors pass on to the caller's run, which wraps them once more.
static void js_exec(CScriptValue *scope, void *user) { native_interp(user)->execute(native_text(scope, "jsCode")); }

static void js_eval(CScriptValue *scope, void *user)
{
    CScriptValueRef result = native_interp(user)->evaluate_ref(native_text(scope, "jsCode"));
    scope->set_return_value(result.value);
}

static void js_trace(CScriptValue *scope, void *user) { native_interp(user)->root->trace(std::string(), std::string()); }
static void js_object_dump(CScriptValue *scope, void *) { native_arg(scope, "this")->trace("> ", std::string()); }
static void js_object_clone(CScriptValue *scope, void *) { native_result(scope)->copy_value(native_arg(scope, "this")); }

static void js_math_rand(CScriptValue *scope, void *) { native_result(scope)->set_double(crand() / 32767.0); }
static void js_srand(CScriptValue *scope, void *) { csrand((uint32_t)native_int(scope, "seed")); }

// A zero divisor gives the lower end instead of trapping.
static void js_rand(CScriptValue *scope, void *)
{
    int32_t max = native_int(scope, "max");
    int32_t draw = crand();
    native_result(scope)->set_int(max ? draw % max : 0);
}

static void js_math_rand_int(CScriptValue *scope, void *)
{
    int32_t min = native_int(scope, "min"), max = native_int(scope, "max");
    int32_t span = (int32_t)((uint32_t)max - (uint32_t)min + 1u);
    int32_t draw = crand();
    int32_t offset = span ? draw % span : 0;
    native_result(scope)->set_int((int32_t)((uint32_t)min + (uint32_t)offset));
}

static void js_char_to_int(CScriptValue *scope, void *)
{
    std::string s = native_text(scope, "ch");
    native_result(scope)->set_int(s.empty() ? 0 : native_code(s[0]));
}

static void js_string_index_of(CScriptValue *scope, void *)
{
    const std::string &s = native_this_text(scope);
    size_t at = s.find(native_text(scope, "search"));
    native_result(scope)->set_int(at == std::string::npos ? -1 : (int32_t)at);
}

// Not clipped: any range outside the text gives the empty string.
static void js_string_substring(CScriptValue *scope, void *)
{
    const std::string &s = native_this_text(scope);
    int32_t lo = native_int(scope, "lo"), hi = native_int(scope, "hi");
    bool inside = lo >= 0 && lo < hi && (size_t)hi <= s.size();
    native_result(scope)->set_string(inside ? s.substr((size_t)lo, (size_t)(hi - lo)) : std::string());
}

static void js_string_char_at(CScriptValue *scope, void *)
{
    const std::string &s = native_this_text(scope);
    int32_t pos = native_int(scope, "pos");
    native_result(scope)->set_string(pos >= 0 && (size_t)pos < s.size() ? s.substr((size_t)pos, 1) : std::string());
}

static void js_string_char_code_at(CScriptValue *scope, void *)
{
    const std::string &s = native_this_text(scope);
    int32_t pos = native_int(scope, "pos");
    native_result(scope)->set_int(pos >= 0 && (size_t)pos < s.size() ? native_code(s[(size_t)pos]) : 0);
}

static void js_string_from_char_code(CScriptValue *scope, void *)
{
    char c = (char)(native_int(scope, "char") & 0xff);
    native_result(scope)->set_string(c ? std::string(1, c) : std::string());
}

// Only the first byte of a longer separator is dropped after each match, so
// its other bytes begin the next part. An empty separator would match at
// the same place for ever: the whole text is then the only part.
static void js_string_split(CScriptValue *scope, void *)
{
    CScriptValue *result = native_result(scope);
    result->set_array();
    std::string s = native_text(scope, "this");
    std::string sep = native_text(scope, "separator");
    size_t start = 0;
    int32_t n = 0;
    while (start < s.size()) {
        size_t at = sep.empty() ? std::string::npos : s.find(sep, start);
        if (at == std::string::npos) {
            result->add_child(js_int_to_text(n), new CScriptValue(s.substr(start)));
            return;
        }
        // The array is new and its indices only grow: no search for an
        // existing element is needed.
        result->add_child(js_int_to_text(n++), new CScriptValue(s.substr(start, at - start)));
        start = at + 1;
    }
}

// strtol with base 0, saturating: the reading of integer literals.
static void js_integer_parse_int(CScriptValue *scope, void *)
{
    CScriptValue number(native_text(scope, "str"), jsv_integer);
    native_result(scope)->set_int(number.int_value);
}

static void js_integer_value_of(CScriptValue *scope, void *)
{
    std::string s = native_text(scope, "str");
    native_result(scope)->set_int(s.size() == 1 ? native_code(s[0]) : 0);
}

// The replacer is accepted and not used.
static void js_json_stringify(CScriptValue *scope, void *)
{
    std::string out;
    native_arg(scope, "obj")->get_json(out, std::string());
    native_result(scope)->set_string(out);
}

// The array natives look at every child of "this", whatever its name.
static void js_array_contains(CScriptValue *scope, void *)
{
    CScriptValue *self = native_arg(scope, "this");
    CScriptValue *wanted = native_arg(scope, "obj");
    for (CScriptValueRef *r = self->first_child; r; r = r->next) {
        if (CScriptValue::equals(r->value, wanted)) {
            native_result(scope)->set_int(1);
            return;
        }
    }
    native_result(scope)->set_int(0);
}

// The elements after each removed one move down, keeping their order.
static void js_array_remove(CScriptValue *scope, void *)
{
    CScriptValue *self = native_arg(scope, "this");
    CScriptValue *unwanted = native_arg(scope, "obj");
    std::vector<int32_t> removed;
    for (CScriptValueRef *r = self->first_child; r;) {
        CScriptValueRef *next = r->next;
        if (CScriptValue::equals(r->value, unwanted)) {
            removed.push_back(js_string_to_int(r->name));
            js_park_removed(self, r);
        }
        r = next;
    }
    // Sorted, so that each remaining element counts the removed ones at or
    // below it by a search: removing many from a long array stays n log n.
    std::sort(removed.begin(), removed.end());
    for (CScriptValueRef *r = self->first_child; r; r = r->next) {
        int32_t n = js_string_to_int(r->name);
        const int32_t below = (int32_t)(std::upper_bound(removed.begin(), removed.end(), n) - removed.begin());
        if (below)
            r->name = js_int_to_text(n - below);
    }
    self->children_changed();
}

// Missing indices give "null", as get_array_index reads them.
static void js_array_join(CScriptValue *scope, void *)
{
    CScriptValue *self = native_arg(scope, "this");
    std::string sep = native_text(scope, "separator");
    std::string out;
    int32_t length = self->array_length();
    auto elements = self->array_elements();
    size_t next = 0;
    for (int32_t i = 0; i < length; i++) {
        if (next < elements.size() && elements[next].first == i)
            out += elements[next++].second->value->get_string();
        else
            out += "null";
        if (i + 1 < length)
            out += sep;
        if (out.size() > js_string_limit)
            throw js_string_too_long();
    }
    native_result(scope)->set_string(out);
}

struct general_native {
    const char *declaration;
    js_native_fn body;
    bool wants_interp;
};

static const general_native general_natives[] = {
    {"function exec(jsCode)", js_exec, true},
    {"function eval(jsCode)", js_eval, true},
    {"function trace()", js_trace, true},
    {"function Object.dump()", js_object_dump, false},
    {"function Object.clone()", js_object_clone, false},
    {"function Math.rand()", js_math_rand, false},
    {"function randf()", js_math_rand, false},
    {"function srand(seed)", js_srand, false},
    {"function rand(max)", js_rand, false},
    {"function Math.randInt(min, max)", js_math_rand_int, false},
    {"function charToInt(ch)", js_char_to_int, false},
    {"function String.indexOf(search)", js_string_index_of, false},
    {"function String.substring(lo,hi)", js_string_substring, false},
    {"function String.charAt(pos)", js_string_char_at, false},
    {"function String.charCodeAt(pos)", js_string_char_code_at, false},
    {"function String.fromCharCode(char)", js_string_from_char_code, false},
    {"function String.split(separator)", js_string_split, false},
    {"function Integer.parseInt(str)", js_integer_parse_int, false},
    {"function Integer.valueOf(str)", js_integer_value_of, false},
    {"function JSON.stringify(obj, replacer)", js_json_stringify, false},
    {"function Array.contains(obj)", js_array_contains, false},
    {"function Array.remove(obj)", js_array_remove, false},
    {"function Array.join(separator)", js_array_join, false},
    {nullptr, nullptr, false},
};

void js_register_general_natives(CScriptInterpreter *interp)
{
    for (const general_native *n = general_natives; n->declaration; n++)
        interp->add_native(n->declaration, n->body, n->wants_interp ? interp : nullptr);
}
