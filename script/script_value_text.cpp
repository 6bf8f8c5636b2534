// The texts of script values: plain text, source text, JSON, kind names and
// the diagnostic trace on standard output.
#include "script/script_value.h"

#include <cstdio>

// The constant lives in a static inside the function, so get_string can return a reference to it
// that stays valid, and the value's own text is left untouched.
static const std::string &value_text_null()
{
    static const std::string text = "null";
    return text;
}

static const std::string &value_text_undefined()
{
    static const std::string text = "undefined";
    return text;
}

// Numbers are formatted into the value's own text member and returned by reference, so a later
// call after the number changes rewrites what an earlier caller still refers to. Copy the result
// to keep it.
const std::string &CScriptValue::get_string()
{
    switch (kind()) {
    case jsv_integer:
        text = std::to_string(int_value);
        return text;
    case jsv_double: {
        // Sized to the number: "%f" of 1e300 needs over 300 characters.
        int length = std::snprintf(nullptr, 0, "%f", double_value);
        // The string is sized without the terminator. The second snprintf gets length + 1 and puts
        // its zero on the string's own terminator. A failed measurement leaves the text empty.
        text.assign(length > 0 ? (size_t)length : 0, '\0');
        if (length > 0)
            std::snprintf(text.data(), (size_t)length + 1, "%f", double_value);
        return text;
    }
    case jsv_null:
        return value_text_null();
    case jsv_undefined:
        return value_text_undefined();
    default:
        return text;
    }
}

// A function's children are its parameters and its text is the body, so children a and b give
// "function (a,b) " followed by the body.
std::string CScriptValue::get_parsable_string()
{
    if (kind() & jsv_numeric_mask)
        return get_string();
    if (is_function()) {
        std::string out = "function (";
        for (CScriptValueRef *r = first_child; r; r = r->next) {
            out += r->name;
            if (r->next)
                out += ",";
        }
        return out + ") " + text;
    }
    if (is_string())
        return js_escape_string(text);
    return "undefined";
}

std::string js_escape_string(const std::string &s)
{
    std::string out = "\"";
    // The unsigned type keeps bytes above 127 positive, so byte 233 is written as \xE9; a signed
    // char would reach the hex format as a negative int.
    for (unsigned char c : s) {
        switch (c) {
        case 7: out += "\\a"; break;
        case 10: out += "\\n"; break;
        case 13: out += "\\r"; break;
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        default:
            if (c >= 32 && c <= 127) {
                out += (char)c;
            } else {
                char hex[8];
                std::snprintf(hex, sizeof hex, "\\x%02X", c);
                out += hex;
            }
        }
    }
    return out + "\"";
}

CScriptException *js_string_too_long()
{
    return new CScriptException("String longer than " + std::to_string(js_string_limit) + " bytes");
}

// Appends to out and calls itself for children. The depth check also ends a value that contains
// itself. The size is tested on entry to each value, so out can pass the limit by one piece before
// the throw.
void CScriptValue::json_at(std::string &out, const std::string &indent, int depth)
{
    if (depth > js_value_depth_limit)
        throw too_deep();
    // Arrays that share one big array many times would write without end.
    if (out.size() > js_string_limit)
        throw js_string_too_long();
    std::string inner = indent + "  ";
    if (is_object()) {
        out += "{ \n";
        for (CScriptValueRef *r = first_child; r; r = r->next) {
            out += inner;
            out += js_escape_string(r->name);
            out += " : ";
            r->value->json_at(out, inner, depth + 1);
            if (r->next)
                out += ",\n";
        }
        out += "\n" + indent + "}";
    } else if (is_array()) {
        out += "[\n";
        int32_t length = array_length();
        // The length follows the largest index, so a single far element would otherwise print a
        // huge run of nulls; entries from index 10000 on are left out.
        if (length > 10000)
            length = 10000;
        auto elements = array_elements();
        // This merge relies on elements being in ascending index order. With elements 0 and 2 and
        // length 3, i = 1 finds 2 waiting and prints null, then i = 2 takes it.
        size_t next = 0;
        for (int32_t i = 0; i < length; i++) {
            // A missing index prints as null; no value is made for it.
            if (next < elements.size() && elements[next].first == i)
                elements[next++].second->value->json_at(out, inner, depth + 1);
            else
                out += "null";
            if (i + 1 < length)
                out += ",\n";
        }
        out += "\n" + indent + "]";
    } else {
        out += get_parsable_string();
    }
}

void CScriptValue::get_json(std::string &out, const std::string &indent)
{
    json_at(out, indent, 0);
}

std::string CScriptValue::flags_text() const
{
    std::string out;
    if (flags & jsv_function) out += "FUNCTION ";
    if (flags & jsv_object) out += "OBJECT ";
    if (flags & jsv_array) out += "ARRAY ";
    if (flags & jsv_native) out += "NATIVE ";
    if (flags & jsv_double) out += "DOUBLE ";
    if (flags & jsv_integer) out += "INTEGER ";
    if (flags & jsv_string) out += "STRING ";
    return out;
}

// Each line is written before the children are visited, so the upper levels are already printed
// when the depth limit is hit; bounded then chooses a quiet return over the exception.
void CScriptValue::trace_at(const std::string &indent, const std::string &name, int depth, bool bounded)
{
    if (depth > js_value_depth_limit) {
        if (bounded)
            return;
        throw too_deep();
    }
    // Built whole and written as bytes: names and texts come from scripts.
    std::string line = indent + "'" + name + "' = '" + get_string() + "' " + flags_text() + "\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
    for (CScriptValueRef *r = first_child; r; r = r->next)
        r->value->trace_at(indent + " ", r->name, depth + 1, bounded);
}

void CScriptValue::trace(const std::string &indent, const std::string &name)
{
    trace_at(indent, name, 0, false);
}

void CScriptValue::trace_to_limit(const std::string &indent, const std::string &name)
{
    trace_at(indent, name, 0, true);
}
