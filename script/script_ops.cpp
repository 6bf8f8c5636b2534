// Operators on script values: arithmetic, bitwise operators, concatenation
// and comparisons. Shifts are done by the expression parser itself.
#include "script/script_scanner.h"
#include "script/script_value.h"

#include <climits>
#include <memory>

static CScriptException *ops_unsupported(int op, const char *path)
{
    return new CScriptException("Operation " + CScriptScanner::token_text(op) + " not supported on the " +
                                path + " datatype");
}

static CScriptValue *ops_truth(bool t) { return new CScriptValue((int32_t)(t ? 1 : 0)); }

// The comparisons every path has; null when op is none of them. Doubles
// compare false with NaN, strings as unsigned bytes with a prefix first.
template <typename T> static CScriptValue *ops_compare(const T &x, const T &y, int op)
{
    switch (op) {
    case tok_eq: return ops_truth(x == y);
    case tok_neq: return ops_truth(x != y);
    case '<': return ops_truth(x < y);
    case tok_le: return ops_truth(x <= y);
    case '>': return ops_truth(x > y);
    case tok_ge: return ops_truth(x >= y);
    }
    return nullptr;
}

// Arithmetic gives a double (kind jsv_double), comparisons an integer
// (jsv_integer); 0 for an operator doubles do not have.
uint32_t js_double_op(double x, double y, int op, double &d, int32_t &i)
{
    switch (op) {
    case '+': d = x + y; return jsv_double;
    case '-': d = x - y; return jsv_double;
    case '*': d = x * y; return jsv_double;
    case '/': d = x / y; return jsv_double;
    case tok_eq: i = x == y; return jsv_integer;
    case tok_neq: i = x != y; return jsv_integer;
    case '<': i = x < y; return jsv_integer;
    case tok_le: i = x <= y; return jsv_integer;
    case '>': i = x > y; return jsv_integer;
    case tok_ge: i = x >= y; return jsv_integer;
    }
    return 0;
}

static_assert(js_op_eq == tok_eq && js_op_neq == tok_neq && js_op_le == tok_le && js_op_ge == tok_ge,
              "the integer operators use the scanner's comparison codes");

static CScriptValue *ops_int(int32_t x, int32_t y, int op)
{
    int32_t r;
    if (js_int_op(x, y, op, r))
        return new CScriptValue(r);
    throw ops_unsupported(op, "Int");
}

static CScriptValue *ops_double(double x, double y, int op)
{
    double d = 0.0;
    int32_t i = 0;
    uint32_t kind = js_double_op(x, y, op, d, i);
    if (kind == jsv_double)
        return new CScriptValue(d);
    if (kind == jsv_integer)
        return new CScriptValue(i);
    throw ops_unsupported(op, "Double");
}

static CScriptValue *ops_string(const std::string &x, const std::string &y, int op)
{
    if (op == '+') {
        if (x.size() + y.size() > js_string_limit)
            throw js_string_too_long();
        std::string joined;
        joined.reserve(x.size() + y.size());
        joined += x;
        joined += y;
        return new CScriptValue(std::move(joined));
    }
    if (CScriptValue *truth = ops_compare(x, y, op))
        return truth;
    throw ops_unsupported(op, "string");
}

CScriptValue *CScriptValue::binary_op(CScriptValue *a, CScriptValue *b, int op)
{
    uint32_t ka = a->kind(), kb = b->kind();
    // The common case first: two integers and an operator other than the
    // type-exact comparisons (which give the same answer there anyway).
    if (ka == jsv_integer && kb == jsv_integer && op != tok_type_eq && op != tok_type_neq)
        return ops_int(a->int_value, b->int_value, op);
    if (op == tok_type_eq || op == tok_type_neq) {
        bool same = false;
        if (ka == kb) {
            std::unique_ptr<CScriptValue> eq(binary_op(a, b, tok_eq));
            same = eq->get_bool();
        }
        return ops_truth(op == tok_type_eq ? same : !same);
    }
    if (ka == jsv_undefined && kb == jsv_undefined) {
        if (op == tok_eq)
            return ops_truth(true);
        if (op == tok_neq)
            return ops_truth(false);
        return new CScriptValue();
    }
    if ((ka | kb) & jsv_type_mask & ~jsv_numeric_mask) {
        if (ka == jsv_array || ka == jsv_object) {
            const char *path = ka == jsv_array ? "Array" : "Object";
            if (op == tok_eq)
                return ops_truth(a == b);
            if (op == tok_neq)
                return ops_truth(a != b);
            throw ops_unsupported(op, path);
        }
        // Read in place: each text lives as long as its value, and only the
        // value itself formats into its own (the same value twice is read
        // once, so that formatting it again cannot move the first text).
        const std::string &x = a->get_string();
        if (a == b)
            return ops_string(x, x, op);
        return ops_string(x, b->get_string(), op);
    }
    if (ka == jsv_double || kb == jsv_double)
        return ops_double(a->get_double(), b->get_double(), op);
    return ops_int(a->get_int(), b->get_int(), op);
}

bool CScriptValue::equals(CScriptValue *a, CScriptValue *b)
{
    std::unique_ptr<CScriptValue> eq(binary_op(a, b, tok_eq));
    return eq->get_int() != 0;
}
