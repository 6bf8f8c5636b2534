// The Math natives: integer and double paths, rounding, clamping, the
// single-precision functions and argument readings.
#include "script_test_run.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(ScriptMath, ResultsAndKinds)
{
    // The kind is compared as well as the text, because whether a result stays an integer or
    // becomes a double is part of what scripts can see.
    struct row {
        const char *expression;
        uint32_t kind;
        const char *text;
    };
    // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3. For min and max, one double
    // argument makes the result a double. Math.range takes its kind from the first argument and
    // cuts the bounds to match, so 5 within 0.5 and 3.7 gives 3. With crossed bounds the lower one
    // is tested first: 4 within 5 and 2 gives 5, while 6 gives 2.
    static const row rows[] = {
        {"Math.abs(-5)", jsv_integer, "5"},
        {"Math.abs(-2.5)", jsv_double, "2.500000"},
        {"Math.abs(\"-3\")", jsv_undefined, "undefined"},
        {"Math.abs(0 - 2147483647 - 1)", jsv_integer, "-2147483648"},
        {"Math.round(2.5)", jsv_double, "3.000000"},
        {"Math.round(-2.5)", jsv_double, "-3.000000"},
        {"Math.round(7)", jsv_integer, "7"},
        {"Math.floor(2.7)", jsv_double, "3.000000"},
        {"Math.floor(-2.2)", jsv_double, "-2.000000"},
        {"Math.round(1e20)", jsv_double, "-2147483648.000000"},
        {"Math.int(-2.9)", jsv_integer, "-2"},
        {"int(3.99)", jsv_integer, "3"},
        {"int(\"5\")", jsv_undefined, "undefined"},
        {"Math.min(3, 2)", jsv_integer, "2"},
        {"Math.min(3, 2.0)", jsv_double, "2.000000"},
        {"Math.max(3, 2)", jsv_integer, "3"},
        {"Math.max(1, 2.5)", jsv_double, "2.500000"},
        {"Math.range(15, 0, 10)", jsv_integer, "10"},
        {"Math.range(15.0, 0, 10)", jsv_double, "10.000000"},
        {"Math.range(5, 0.5, 3.7)", jsv_integer, "3"},
        {"Math.range(0 - 1, 0, 10)", jsv_integer, "0"},
        {"Math.range(4, 5, 2)", jsv_integer, "5"},
        {"Math.range(6, 5, 2)", jsv_integer, "2"},
        {"Math.sign(0.0)", jsv_double, "0.000000"},
        {"Math.sign(-9)", jsv_integer, "-1"},
        {"Math.sign(0.25)", jsv_double, "1.000000"},
        {"Math.PI()", jsv_double, "3.141593"},
        {"Math.E()", jsv_double, "2.718282"},
        {"Math.toDegrees(Math.PI())", jsv_double, "180.000000"},
        {"Math.toRadians(180)", jsv_double, "3.141593"},
        {"Math.sqr(3)", jsv_double, "9.000000"},
        {"Math.cos(\"1\")", jsv_double, "1.000000"},
        {"cos(0) + sin(0)", jsv_double, "1.000000"},
        {"Math.pow(2, 10)", jsv_double, "1024.000000"},
        {"Math.log(0)", jsv_double, "-inf"},
        {"Math.log10(1000)", jsv_double, "3.000000"},
        {"Math.exp(0)", jsv_double, "1.000000"},
        {"Math.tan(0) + Math.sinh(0) + Math.tanh(0) + Math.asin(0)", jsv_double, "0.000000"},
        {"Math.cosh(0) + Math.acos(1)", jsv_double, "1.000000"},
    };
    script_runner run;
    for (const row &r : rows) {
        SCOPED_TRACE(r.expression);
        // The reference is needed because evaluate returns text alone, which would lose the kind.
        CScriptValueRef v = run.in.evaluate_ref(r.expression);
        EXPECT_EQ(v.value->kind(), r.kind);
        EXPECT_EQ(v.value->get_string(), r.text);
    }
}

TEST(ScriptMath, PrecisionOfTheSingleAndDoubleBodies)
{
    script_runner run;
    // Numbers are read as doubles here, since the six decimals of the text form would hide the
    // difference between single and double precision.
    auto number = [&](const char *e) { return run.in.evaluate_ref(e).value->get_double(); };
    // This is the single-precision root widened to double. A double root would be
    // 1.4142135623730951.
    EXPECT_EQ(number("Math.sqrt(2)"), 1.4142135381698608);
    EXPECT_EQ(number("Math.sqrt(2)"), (double)std::sqrt(2.0f));
    EXPECT_EQ(number("Math.asinh(1)"), (double)std::asinh(1.0f));
    EXPECT_EQ(number("Math.acosh(2)"), (double)std::acosh(2.0f));
    EXPECT_EQ(number("Math.atanh(1)"), 0.7853981633974483);
    EXPECT_EQ(number("Math.atan(1)"), std::atan(1.0));
    EXPECT_EQ(number("Math.sin(1)"), std::sin(1.0));
    EXPECT_TRUE(std::isnan(number("Math.sqrt(0 - 1)")));
    // Comparisons with NaN come out false.
    EXPECT_TRUE(std::isnan(number("Math.min(Math.sqrt(0 - 1), 1.0)")));
    // With NaN as the first argument, the failed comparison leaves min with the first argument and
    // max with the second.
    EXPECT_EQ(number("Math.max(Math.sqrt(0 - 1), 1.0)"), 1.0);
}

TEST(ScriptMath, ArgumentCountsAreStrict)
{
    script_runner run;
    // Math.PI takes no parameters, so the parser wants the closing parenthesis at offset 12 and
    // finds the 1.
    EXPECT_EQ(run.run("x = Math.PI(1);").error,
              "Error Got INT expected ')' at (line: 1, col: 12) at (line: 1, col: 11)");
    // With one of two arguments missing, the parser goes on to read a second expression and meets
    // the closing parenthesis at offset 14, so the message speaks of an unexpected token and not
    // of a count.
    EXPECT_EQ(run.run("x = Math.min(1);").error,
              "Error Got ')' expected EOF at (line: 1, col: 14) at (line: 1, col: 13)");
}
