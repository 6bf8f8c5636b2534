// The Math natives. They keep integers as integers where the kind of the
// argument says so, and compute everything else in doubles; three bodies
// work in single precision (asinh, acosh, sqrt) as the engine always has.
#include "script/script_interp.h"
#include "script/script_natives.h"

#include <cmath>

// Arguments are found by parameter name, so the string a body passes must match the name in its
// declaration in math_natives; Math.range, for example, must keep x, a and b.
static CScriptValue *math_arg(CScriptValue *scope, const char *name) { return scope->get_parameter(name); }
static double math_double(CScriptValue *scope, const char *name) { return math_arg(scope, name)->get_double(); }
static void math_return_double(CScriptValue *scope, double v) { scope->get_return_value()->set_double(v); }

// Truncation toward zero with the integer reading's out-of-range rule.
static int32_t math_trunc(double v) { return CScriptValue(v).get_int(); }

// The kind of the argument becomes the kind of the result. An argument that is neither integer nor
// double sets no result at all.
static void js_math_abs(CScriptValue *scope, void *)
{
    CScriptValue *a = math_arg(scope, "a");
    if (a->kind() == jsv_integer) {
        int32_t v = a->int_value;
        // Negating in unsigned arithmetic avoids signed overflow: -2147483648 has no positive
        // 32-bit counterpart and comes back as itself.
        scope->get_return_value()->set_int(v < 0 ? (int32_t)(0u - (uint32_t)v) : v);
    } else if (a->kind() == jsv_double) {
        // NaN fails the comparison and is returned as it came.
        math_return_double(scope, a->double_value < 0 ? -a->double_value : a->double_value);
    }
}

// Halves round away from zero; Math.floor shares this body.
static void js_math_round(CScriptValue *scope, void *)
{
    CScriptValue *a = math_arg(scope, "a");
    if (a->kind() != jsv_integer && a->kind() != jsv_double)
        return;
    double v = a->get_double();
    // Moving half a unit away from zero before truncating does the rounding: 2.5 becomes 3.0 and
    // gives 3, -2.5 becomes -3.0 and gives -3. Zero takes the minus branch, and -0.5 truncates to
    // 0. An integer comes back unchanged, as 7 becomes 7.5 and then 7.
    int32_t rounded = math_trunc(v > 0 ? v + 0.5 : v - 0.5);
    // A double argument gets a double back, but the value has passed through int32_t, so it is
    // always whole and within the 32-bit range.
    if (a->kind() == jsv_integer)
        scope->get_return_value()->set_int(rounded);
    else
        math_return_double(scope, rounded);
}

// Unlike rounding, this gives an integer result for a double argument too. Other kinds set no
// result.
static void js_math_int(CScriptValue *scope, void *)
{
    CScriptValue *a = math_arg(scope, "a");
    if (a->kind() == jsv_integer || a->kind() == jsv_double)
        scope->get_return_value()->set_int(a->get_int());
}

// Both integers stay integers; anything else compares as doubles. The
// comparison order decides which argument a NaN gives.
static void math_pick(CScriptValue *scope, bool larger)
{
    CScriptValue *a = math_arg(scope, "a"), *b = math_arg(scope, "b");
    if (a->kind() == jsv_integer && b->kind() == jsv_integer) {
        bool b_less = b->int_value < a->int_value;
        // One test serves both directions. For 3 and 5, b_less is false: min (larger false)
        // matches and takes a, 3; max does not match and takes b, 5.
        scope->get_return_value()->set_int(b_less == larger ? a->int_value : b->int_value);
        return;
    }
    double x = a->get_double(), y = b->get_double();
    // A comparison with NaN is false, so min then returns its first argument and max its second:
    // min(NaN, 1) is NaN, but max(NaN, 1) is 1. A mixed pair gives a double even when the integer
    // wins.
    math_return_double(scope, (x > y) == larger ? x : y);
}

static void js_math_min(CScriptValue *scope, void *) { math_pick(scope, false); }
static void js_math_max(CScriptValue *scope, void *) { math_pick(scope, true); }

// Only the kind of x chooses between the integer and the double reading.
static void js_math_range(CScriptValue *scope, void *)
{
    CScriptValue *x = math_arg(scope, "x"), *a = math_arg(scope, "a"), *b = math_arg(scope, "b");
    if (x->kind() == jsv_integer) {
        // With an integer x, fractional bounds lose their fraction: range(5, 0, 3.7) clamps to 3.
        int32_t v = x->int_value, lo = a->get_int(), hi = b->get_int();
        // The lower bound is tested first, which matters when the bounds are reversed: range(1, 5,
        // 3) gives 5, while range(6, 5, 3) gives 3.
        scope->get_return_value()->set_int(v < lo ? lo : hi < v ? hi : v);
        return;
    }
    double v = x->get_double(), lo = a->get_double(), hi = b->get_double();
    // A NaN x fails both tests and is returned; a NaN bound never clamps.
    math_return_double(scope, lo > v ? lo : v > hi ? hi : v);
}

static void js_math_sign(CScriptValue *scope, void *)
{
    CScriptValue *a = math_arg(scope, "a");
    if (a->kind() == jsv_integer) {
        int32_t v = a->int_value;
        scope->get_return_value()->set_int(v > 0 ? 1 : v < 0 ? -1 : 0);
    } else if (a->kind() == jsv_double) {
        double v = a->double_value;
        // NaN and negative zero fail both comparisons and give 0.0.
        math_return_double(scope, v > 0 ? 1.0 : v < 0 ? -1.0 : 0.0);
    }
}

static void js_math_pi(CScriptValue *scope, void *) { math_return_double(scope, 3.141592653589793); }
static void js_math_e(CScriptValue *scope, void *) { math_return_double(scope, 2.718281828459045); }

static void js_math_to_degrees(CScriptValue *scope, void *)
{
    // The factor is 180 divided by pi. The kind is not checked, so an integer argument also gives
    // a double.
    math_return_double(scope, math_double(scope, "a") * 57.29577951308232);
}

static void js_math_to_radians(CScriptValue *scope, void *)
{
    math_return_double(scope, math_double(scope, "a") * 0.017453292519943295);
}

// The one-argument functions of the maths library, in double precision.
#define MATH_UNARY(name, expr)                                  \
    static void name(CScriptValue *scope, void *)               \
    {                                                           \
        double a = math_double(scope, "a");                     \
        math_return_double(scope, (expr));                      \
    }

// Each expansion defines one native whose expression reads the local a. Integers are widened and
// the result is always a double, so sqr of 3 is 9.0. Arguments outside a function's domain are not
// checked: asin of 2 gives NaN.
MATH_UNARY(js_math_sin, std::sin(a))
MATH_UNARY(js_math_asin, std::asin(a))
MATH_UNARY(js_math_cos, std::cos(a))
MATH_UNARY(js_math_acos, std::acos(a))
MATH_UNARY(js_math_tan, std::tan(a))
MATH_UNARY(js_math_atan, std::atan(a))
MATH_UNARY(js_math_sinh, std::sinh(a))
MATH_UNARY(js_math_cosh, std::cosh(a))
MATH_UNARY(js_math_tanh, std::tanh(a))
// Math.atanh has always been the arc tangent; scripts rely on it.
MATH_UNARY(js_math_atanh, std::atan(a))
MATH_UNARY(js_math_log, std::log(a))
MATH_UNARY(js_math_log10, std::log10(a))
MATH_UNARY(js_math_exp, std::exp(a))
MATH_UNARY(js_math_sqr, a * a)
// Single precision, as the drawing scripts' coordinates were tuned with.
MATH_UNARY(js_math_asinh, (double)std::asinh((float)a))
MATH_UNARY(js_math_acosh, (double)std::acosh((float)a))
MATH_UNARY(js_math_sqrt, (double)std::sqrt((float)a))

#undef MATH_UNARY

static void js_math_pow(CScriptValue *scope, void *)
{
    // Integer arguments give a double here too: pow(2, 3) is 8.0.
    math_return_double(scope, std::pow(math_double(scope, "a"), math_double(scope, "b")));
}

struct math_native {
    const char *declaration;
    js_native_fn body;
};

// One body may serve several script names, as with Math.sin and sin. New rows must go before the
// null row, which ends the table.
static const math_native math_natives[] = {
    {"function Math.abs(a)", js_math_abs},
    {"function Math.round(a)", js_math_round},
    {"function Math.floor(a)", js_math_round},
    {"function Math.int(a)", js_math_int},
    {"function int(a)", js_math_int},
    {"function Math.min(a,b)", js_math_min},
    {"function Math.max(a,b)", js_math_max},
    {"function Math.range(x,a,b)", js_math_range},
    {"function Math.sign(a)", js_math_sign},
    {"function Math.PI()", js_math_pi},
    {"function Math.toDegrees(a)", js_math_to_degrees},
    {"function Math.toRadians(a)", js_math_to_radians},
    {"function Math.sin(a)", js_math_sin},
    {"function sin(a)", js_math_sin},
    {"function Math.asin(a)", js_math_asin},
    {"function Math.cos(a)", js_math_cos},
    {"function cos(a)", js_math_cos},
    {"function Math.acos(a)", js_math_acos},
    {"function Math.tan(a)", js_math_tan},
    {"function Math.atan(a)", js_math_atan},
    {"function Math.sinh(a)", js_math_sinh},
    {"function Math.asinh(a)", js_math_asinh},
    {"function Math.cosh(a)", js_math_cosh},
    {"function Math.acosh(a)", js_math_acosh},
    {"function Math.tanh(a)", js_math_tanh},
    {"function Math.atanh(a)", js_math_atanh},
    {"function Math.E()", js_math_e},
    {"function Math.log(a)", js_math_log},
    {"function Math.log10(a)", js_math_log10},
    {"function Math.exp(a)", js_math_exp},
    {"function Math.pow(a,b)", js_math_pow},
    {"function Math.sqr(a)", js_math_sqr},
    {"function Math.sqrt(a)", js_math_sqrt},
    {nullptr, nullptr},
};

void js_register_math_natives(CScriptInterpreter *interp)
{
    // The loop stops at the null declaration, not at a count. The user pointer is null because the
    // bodies here ignore their second parameter.
    for (const math_native *n = math_natives; n->declaration; n++)
        interp->add_native(n->declaration, n->body, nullptr);
}
