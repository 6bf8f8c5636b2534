// Whole scripts through the parser: precedence and the operator levels,
// primary expressions, member lookup and calls, statements, loops and the
// error texts with their call lines and positions.
#include "script_test_run.h"

#include <gtest/gtest.h>

namespace {

// Runs whole scripts and compares the text of a follow-up expression, the error text and, where
// given, the printed output. The tests are tables of rows handed to check_rows, which gives each
// row a new script_runner, so nothing a script defines reaches the next row. Within a row the
// order is fixed: the script runs first, then check is evaluated in the same runner and sees the
// variables it left. After that the interpreter has to be back at rest.
struct conformance_row {
    const char *script;
    const char *check;      // expression evaluated after the script
    const char *value;      // its text
    const char *error;      // error text of the script's run, "" for none
    const char *out;        // its standard output, nullptr: not looked at
};

void check_rows(const conformance_row *rows, size_t count)
{
    for (size_t i = 0; i < count; i++) {
        const conformance_row &row = rows[i];
        SCOPED_TRACE(row.script);
        script_runner r;
        script_outcome o = r.run(row.script);
        // Syntax errors carry two positions: where the unexpected token starts, then where the
        // token before it ended. For "x = 1 +" the text ends at 7 and the plus sign stands at 6,
        // hence col 7 and then col 6. Other errors have just the second one.
        EXPECT_EQ(o.error, row.error);
        if (row.out) {
            EXPECT_EQ(o.out, row.out);
        }
        // Evaluated after a failed script too, which shows how far it got: "x = 1; break;" stops
        // at break and leaves x at 1.
        EXPECT_EQ(r.value(row.check), row.value) << "check: " << row.check;
        // An error thrown inside a call skips the normal way out, so the nesting depth and the
        // held values are checked after failing rows as well.
        EXPECT_EQ(r.in.nesting, 0);
        EXPECT_TRUE(r.in.held_values.empty());
    }
}

}  // namespace

// && and || share one level and group from the left: 1 || 0 && 0 is (1 || 0) && 0 and gives 0,
// while the bracketed form gives 1. When the right side is evaluated the result is 0 or 1, so 2 &&
// 3 is 1. "abc" counts as 0 for ||, yet !"abc" is 0 too.
TEST(ScriptParse, OperatorLevels)
{
    // Shifts in numbers: 1 << 2 + 1 shifts by 3 and gives 8; 1 << 1 << 2 shifts by 1 << 2 = 4 and
    // gives 16. A count of 33 acts as 1, so 7 >> 33 is 3. Comparisons chain from the left: 3 < 2 <
    // 1 is 0 < 1, which is 1.
    static const conformance_row rows[] = {
        {"x = 1 + 2 * 3;", "x", "7", "", ""},
        {"x = (1 + 2) * 3;", "x", "9", "", ""},
        {"x = 10 - 4 - 3;", "x", "3", "", ""},
        {"x = 7 % 3 * 2 + 10 / 4;", "x", "4", "", ""},
        {"a = 1; b = 0; d = 0; x = a || b && d; y = a || (b && d);", "x + \",\" + y", "0,1", "", ""},
        {"x = 2 && 3; y = 6 & 3 | 8 ^ 1;", "x + \",\" + y", "1,11", "", ""},
        // The deciding left operand is the result, and the right is not run.
        {"n = 0; function f() { n = n + 1; return 1; } x = 5 || f(); y = 0 && f(); z = 0 || f();",
         "x + \",\" + y + \",\" + z + \",\" + n", "5,0,1,1", "", ""},
        {"x = \"abc\" || 0; y = \"abc\" || 7;", "x + \",\" + y", "0,1", "", ""},
        {"x = 5; y = x++; a = 5; b = a--;", "x + \",\" + y + \",\" + a + \",\" + b", "6,5,4,5", "", ""},
        {"x = 1 << 2 + 1; y = -8 >> 1; z = -8 >>> 28; w = 7 >> 33;",
         "x + \",\" + y + \",\" + z + \",\" + w", "8,-4,15,3", "", ""},
        // The shift count is the rest of the expression, and the shift
        // writes into the shared left value.
        {"x = 3; y = x << 1; a = 1; b = a << 1 << 2;", "x + \",\" + y + \",\" + b", "6,6,16", "", ""},
        {"a = b = 3;", "a + b", "6", "", ""},
        {"a = 1 = 2;", "a", "2", "", "Trying to assign to an un-named type\n"},
        {"a = [1, 2, 3]; a.length = 0;", "a.length", "3", "", "Trying to assign to an un-named type\n"},
        {"function g() { made = 1; } g();", "made", "1", "", ""},
        {"x = 1; x <<= 1;", "x", "1", "Error Got <<= expected ';' at (line: 1, col: 9) at (line: 1, col: 7)", ""},
        {"t = 1; t ? x = 1 : x = 2; t = 0; t ? y = 1 : y = 2;", "x + \",\" + y", "1,2", "", ""},
        {"a = 2; b = 3; x = -a * b; y = a - (-1); z = a * (0 - 1);", "x + \",\" + y + \",\" + z", "-6,3,-2", "",
         ""},
        {"a = 2; x = a - -1;", "x", "undefined", "Error Got '-' expected EOF at (line: 1, col: 15) at (line: 1, col: 13)",
         ""},
        {"x = !0; y = !\"abc\"; z = !\"0\"; w = !(!7); u = !nothing;",
         "x + \",\" + y + \",\" + z + \",\" + w + \",\" + u", "1,0,1,1,1", "", ""},
        {"x = !!1;", "x", "undefined", "Error Got '!' expected EOF at (line: 1, col: 5) at (line: 1, col: 4)", ""},
        {"x = 3 < 2 < 1; y = 1 == 1.0; z = 1 === 1.0; w = \"10\" < \"9\";", "x + \",\" + y + \",\" + z + \",\" + w",
         "1,1,0,1", "", ""},
        {"x = 0.5; y = 0; if (x) y = 1;", "y", "0", "", ""},
        {"s = \"a\"; s += 1; n = 10; n -= 2.5;", "s + \",\" + n", "a1,7.500000", "", ""},
        // An operand missing where the text ends: the operator reports it.
        {"x = 1 +", "x", "undefined", "Error Got EOF expected ID at (line: 1, col: 7) at (line: 1, col: 6)", ""},
        {"x = 2; x += ", "x", "2", "Error Got EOF expected ID at (line: 1, col: 12) at (line: 1, col: 11)", ""},
        {"x = ", "x", "undefined", "Error Got EOF expected ';' at (line: 1, col: 4) at (line: 1, col: 3)", ""},
    };
    check_rows(rows, std::size(rows));
}

// A call has to pass as many arguments as the function declares. With f(a, b), f(1) fails at the
// closing bracket and f(1, 2, 3) at the 3.
TEST(ScriptParse, PrimaryExpressionsMembersAndCalls)
{
    // An index is looked up by its text, so a[1.0] asks for "1.000000" and finds nothing. Within a
    // method, this is the object directly before the last dot: o.get() * 10 + o.in.get() is 2 * 10
    // + 3 = 23.
    static const conformance_row rows[] = {
        {"x = nothing; y = nothing.member;", "x + \",\" + y", "undefined,undefined", "", ""},
        {"s = \"hello\"; a = [1, 2, 3]; e = []; n = s.length + a.length + e.length;", "n", "8", "", ""},
        {"a = [5, 6]; x = a[1]; y = a[1.0];", "x + \",\" + y + \",\" + a[\"1.000000\"]", "6,undefined,undefined", "",
         ""},
        {"o = {}; o[\"k\"] = 3; x = o.k;", "x", "3", "", ""},
        {"o = {a: 1, a: 2, \"b c\": 3};", "o.a + \",\" + o[\"b c\"]", "1,3", "", ""},
        {"a = [1, 2, ]; b = [[1, 2], {k: [3]}];", "a.length + \",\" + b[1].k[0]", "2,3", "", ""},
        {"a = [1, , 2];", "a", "undefined", "Error Got ',' expected EOF at (line: 1, col: 8) at (line: 1, col: 6)",
         ""},
        // Arguments without children are copies; with children, shared.
        {"function f(p) { p.x = 1; } o = {}; f(o); q = {y: 0}; f(q);", "JSON.stringify(o, 0) + q.x",
         "{ \n\n}1", "", ""},
        {"function f(p) { p = p + 1; return p; } k = 1; r = f(k);", "k + \",\" + r", "1,2", "", ""},
        {"function f(a, b) { return a; } x = f(1);", "x",
         "undefined", "Error Got ')' expected EOF at (line: 1, col: 38) at (line: 1, col: 37)", ""},
        {"function f(a, b) { return a; } x = f(1, 2, 3);", "x",
         "undefined", "Error Got INT expected ')' at (line: 1, col: 43) at (line: 1, col: 41)", ""},
        {"n = 4; n();", "n", "4", "Error Expecting 'n' to be a function at (line: 1, col: 7)", ""},
        {"K = {greet: function() { return 1; }}; o = new K(); x = o.greet();", "x", "1", "", ""},
        {"function P() { this.v = 7; return 3; } o = new P();", "o.v", "7", "", ""},
        {"A = {x: 1}; B = new A(); C = new B; B.y = 2;", "C.x + C.y", "3", "", ""},
        {"String.twice = function() { return this + this; }; s = \"ab\"; x = s.twice();", "x", "abab", "", ""},
        {"Array.first = function() { return this[0]; }; a = [4]; x = a.first(); n = 5; y = n.clone();",
         "x + \",\" + y", "4,5", "", ""},
        {"o = {v: 2, get: function() { return this.v; }, in: {v: 3, get: function() { return this.v; }}};"
         "x = o.get() * 10 + o.in.get();",
         "x", "23", "", ""},
        // Names are looked up through the callers' scopes.
        {"function inner() { return local; } function outer() { var local = 5; return inner(); } x = outer();",
         "x + \",\" + local", "5,undefined", "", ""},
        {"function f() { return g; } function mk() { return f; } x = mk()();", "x", "undefined", "", ""},
        {"o = {n: {}}; function get() { return o; } get().n.v = 9;", "o.n.v", "9", "", ""},
        {"function f() { return 1; } f() = 2;", "f()", "1", "", "Trying to assign to an un-named type\n"},
        {"x = 1; if (0) x = [1, 2]; if (0) x = {a: 1}; if (0) x = new K(); if (0) x = new P(1, 2);", "x", "1", "",
         ""},
        {"x = new Nothing(1, 2); y = 1;", "y", "1", "", "Nothing is not a valid class name"},
        {"x = function named() { return 4; }; y = x();", "y", "4", "",
         "Functions not defined at statement-level are not meant to have a name"},
        {"o = {}; x = o.5;", "x", "undefined", "Error Got INT expected ID at (line: 1, col: 14) at (line: 1, col: 13)",
         ""},
        {"o = {5: 1};", "o", "undefined", "Error Got INT expected ID at (line: 1, col: 5) at (line: 1, col: 4)", ""},
    };
    // new links to its class instead of copying it: C is made from B before B.y is set, and C.y
    // still reads 2. What a constructor function returns is dropped, so o.v is 7 although P
    // returns 3.
    check_rows(rows, std::size(rows));
}

// "expected EOF" is what the parser reports for a token that cannot begin an expression. That is
// how do, break, continue and a statement starting with new fail.
TEST(ScriptParse, Statements)
{
    // The string "1" and 0.5 both count as false in a condition, so both rows take the else
    // branch. var without a value leaves an existing variable alone: x stays 5. A return inside a
    // loop ends the whole function, so n stays at 3 and the line that sets it to 100 is not
    // reached.
    static const conformance_row rows[] = {
        {"function f() { x = 1; } function g(a, a) { return a; }", "x + \",\" + g(3)", "undefined,3", "", ""},
        {"if (\"1\") x = 1; else x = 2; if (0.5) y = 1; else y = 2;", "x + \",\" + y", "2,2", "", ""},
        {"if (1) if (0) x = 1; else x = 2;", "x", "2", "", ""},
        {"x = 5; var x; y = x; var x = 6;", "x + \",\" + y", "6,5", "", ""},
        {"var a = 1, b, o.p = 2; var;", "a + \",\" + b + \",\" + o.p", "1,undefined,2", "", ""},
        {"function f() { var y = 1; z = 2; } f();", "y + \",\" + z", "undefined,2", "", ""},
        {"function f() { } function g() { return; } a = f(); b = g();", "a + \",\" + b", "undefined,undefined", "", ""},
        {"n = 0; function h() { while (1) { n = n + 1; if (n == 3) { return n; } } n = 100; } x = h();",
         "x + \",\" + n", "3,3", "", ""},
        {"function h() { for (i = 0; i < 10; i++) { { return i; } } } x = h();", "x + \",\" + i", "0,0", "", ""},
        {"x = 1; return; x = 2;", "x", "1", "", "RETURN statement, but not in a function.\n"},
        {"function () { x = 1; } y = 2;", "y", "2", "", "Functions defined at statement-level are meant to have a name\n"},
        {"function f() { this is not script; } y = 1;", "y", "1", "", ""},
        {"function f() {\n  this is not script;\n}\nf();", "1", "1",
         "Error Got ID expected ';' at (line: 2, col: 9)\n0: f from (line: 4, col: 41) at (line: 4, col: 41)", ""},
        {"if (0) { ) junk ( [ } x = 1;", "x", "1", "", ""},
        {"x = 0; while (x < 5) x = x + 1; s = 0; for (i = 0; i < 4; i++) s += i;", "x + \",\" + s + \",\" + i",
         "5,6,4", "", ""},
        {"x = 0; for (var i = 0; i < 3; i++) { x += 2; }", "x", "6", "", ""},
        {"x = 0; while (0) { x = 1; } for (i = 0; i < 0; i++) { x = 2; }", "x", "0", "", ""},
        {"for (;;) { }", "1", "1", "Error Got ';' expected EOF at (line: 1, col: 6) at (line: 1, col: 5)", ""},
        {"do { } while (0);", "1", "1", "Error Got do expected EOF at (line: 1, col: 0) at (line: 1, col: 0)", ""},
        {"x = 1; break;", "x", "1", "Error Got break expected EOF at (line: 1, col: 7) at (line: 1, col: 5)", ""},
        {"x = 1; continue;", "x", "1", "Error Got continue expected EOF at (line: 1, col: 7) at (line: 1, col: 5)", ""},
        {"K = {}; new K();", "1", "1", "Error Got new expected EOF at (line: 1, col: 8) at (line: 1, col: 6)", ""},
        {"K = {}; x = new K(); x.y = 1;", "x.y", "1", "", ""},
        {"x = 1", "x", "1", "Error Got EOF expected ';' at (line: 1, col: 5) at (line: 1, col: 4)", ""},
        {"{ x = 1; ", "x", "1", "Error Got EOF expected '}' at (line: 1, col: 9) at (line: 1, col: 7)", ""},
        {"while (", "1", "1", "Error Got EOF expected ')' at (line: 1, col: 7) at (line: 1, col: 6)", ""},
    };
    // Statements take effect as they are read, with no check of the whole text first: "{ x = 1; "
    // fails for want of its closing brace, but x is already 1.
    check_rows(rows, std::size(rows));
}

TEST(ScriptParse, ErrorsNameTheCallsAndThePositions)
{
    static const conformance_row rows[] = {
        {"function f() {\n  boom(1);\n}\nf();", "1", "1",
         "Error bang 1\n1: boom from (line: 2, col: 10)\n0: f from (line: 4, col: 30) at (line: 4, col: 30)", ""},
        {"x = 1;\nboom(\"a\");", "x", "1", "Error bang a\n0: boom from (line: 2, col: 15) at (line: 2, col: 15)", ""},
        // A nested run wraps its own error, and the caller's run again. It
        // empties the call lines at its start and leaves its own behind.
        {"exec(\"bad bad;\");", "1", "1",
         "Error Error Got ID expected ';' at (line: 1, col: 4) at (line: 1, col: 2) at (line: 1, col: 15)",
         ""},
        {"x = eval(\"1 +\");", "x", "undefined",
         "Error Error Got EOF expected ID at (line: 1, col: 3) at (line: 1, col: 2) at (line: 1, col: 14)",
         ""},
        {"function f() { exec(\"g();\"); }\nfunction g() { boom(2); }\nf();", "1", "1",
         "Error Error bang 2\n1: boom from (line: 1, col: 8)\n0: g from (line: 1, col: 2) at (line: 1, col: 2)\n"
         "1: boom from (line: 1, col: 8)\n0: g from (line: 1, col: 2) at (line: 3, col: 59)",
         ""},
        {"x = 1 - \"a\";", "x", "undefined",
         "Error Operation '-' not supported on the string datatype at (line: 1, col: 10)", ""},
    };
    // In a nested run the inner positions refer to the text given to exec: the second bad starts
    // at 4 and the first ends at 2. The last position, 15, is the closing bracket of exec in the
    // outer script.
    check_rows(rows, std::size(rows));
}
