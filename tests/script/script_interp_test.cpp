// The interpreter instance: its objects, runs, error wrapping and recovery,
// and a table of hostile texts.
#include "script/script_interp.h"
#include "script/script_natives.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Natives are hung under root by hand here: the declaration parser is not
// what these tests look at.
CScriptValue *add_test_native(CScriptInterpreter &in, const std::string &name,
                              const std::vector<std::string> &params, js_native_fn fn, void *user)
{
    // The function value carries no script text, just the native flag, the callback and its user
    // pointer. Root's child list holds the value once it is added, so the returned pointer is
    // borrowed.
    CScriptValue *f = new CScriptValue(std::string(), jsv_function | jsv_native);
    f->native_callback = fn;
    f->native_user_data = user;
    // Parameters are the function's own children, in call order. Their names are what a native
    // later passes to get_parameter.
    for (const std::string &p : params)
        f->add_child(p, nullptr);
    in.root->add_child(name, f);
    return f;
}

void native_boom(CScriptValue *scope, void *)
{
    // Exceptions travel as pointers, so whoever catches one has to delete it, as run_error does.
    throw new CScriptException("bang " + scope->get_parameter("x")->get_string());
}

void native_exec(CScriptValue *scope, void *user)
{
    // This starts a second run on the interpreter that is still in the middle of the calling one.
    // The user pointer therefore has to be that interpreter, which SetUp passes in.
    static_cast<CScriptInterpreter *>(user)->execute(scope->get_parameter("code")->get_string());
}

void native_json(CScriptValue *scope, void *)
{
    std::string out;
    scope->get_parameter("v")->get_json(out, "");
    scope->set_return_value(new CScriptValue(out));
}

// The error text of a run, or "ok".
template <typename F> std::string run_error(F &&run)
{
    // The text is copied before the exception is deleted. Anything thrown other than a
    // CScriptException pointer passes through and fails the test.
    try {
        run();
    } catch (CScriptException *e) {
        std::string text = e->text;
        delete e;
        return text;
    }
    return "ok";
}

// The test framework builds a fresh fixture for each test, so variables and added natives do not
// leak from one test to the next. The exec native keeps the address of the member interpreter,
// which stays valid as long as the fixture does.
struct ScriptInterpRun : testing::Test {
    CScriptInterpreter in;
    void SetUp() override
    {
        add_test_native(in, "boom", {"x"}, native_boom, nullptr);
        add_test_native(in, "exec", {"code"}, native_exec, &in);
        add_test_native(in, "json", {"v"}, native_json, nullptr);
    }
    std::string exec_error(const std::string &text)
    {
        return run_error([&] { in.execute(text); });
    }
};

}  // namespace

TEST(ScriptInterp, NewInstanceHoldsRootAndTheClassObjects)
{
    CScriptInterpreter in;
    EXPECT_EQ(in.root->flags, jsv_object);
    EXPECT_EQ(in.scanner, nullptr);
    EXPECT_TRUE(in.scopes.empty());
    // The child list keeps the order of insertion, so the walk also pins the order of the three
    // class objects and that nothing follows them.
    CScriptValueRef *r = in.root->first_child;
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->name, "String");
    EXPECT_EQ(r->value, in.string_class);
    EXPECT_EQ(r->next->name, "Array");
    EXPECT_EQ(r->next->value, in.array_class);
    EXPECT_EQ(r->next->next->name, "Object");
    EXPECT_EQ(r->next->next->value, in.object_class);
    EXPECT_EQ(r->next->next->next, nullptr);
    // The link under root accounts for one of the two references.
    EXPECT_EQ(in.string_class->ref_count, 2);
    EXPECT_EQ(in.string_class->flags, jsv_object);
}

TEST_F(ScriptInterpRun, EmptyTexts)
{
    in.execute("");
    in.execute("  // only a comment");
    CScriptValueRef r = in.evaluate_ref("");
    EXPECT_TRUE(r.value->is_undefined());
    EXPECT_EQ(r.name, "");
    EXPECT_FALSE(r.owned);
    EXPECT_EQ(in.evaluate(""), "undefined");
}

TEST_F(ScriptInterpRun, EvaluateGivesTheLastExpressionAndKeepsVariables)
{
    // The last expression is an assignment, and its result shares the value stored in b instead of
    // copying it. The returned reference itself is still not marked as owned.
    CScriptValueRef r = in.evaluate_ref("a = 1; b = a + 1");
    EXPECT_EQ(r.value->kind(), jsv_integer);
    EXPECT_EQ(r.value->get_int(), 2);
    EXPECT_FALSE(r.owned);
    EXPECT_EQ(in.root->find_child("a")->value->get_int(), 1);
    EXPECT_EQ(in.root->find_child("b")->value, r.value);
    EXPECT_EQ(in.evaluate("a = 1; b = a + 1"), "2");
    EXPECT_EQ(in.evaluate("b;"), "2");  // one trailing semicolon is fine
    EXPECT_EQ(in.evaluate("\"x\" + 1.5"), "x1.500000");
    EXPECT_EQ(in.evaluate("nothing"), "undefined");
    EXPECT_EQ(in.evaluate("c = 3; c += 4"), "7");
    EXPECT_EQ(in.evaluate("c -= 10; c"), "-3");
    // The first semicolon is accepted, the second stands where the end is expected. The inner
    // place is the start of the offending token (offset 2), the outer one, added as the error
    // leaves the run, is the end of the last token consumed (offset 1).
    EXPECT_EQ(run_error([&] { in.evaluate("a;;"); }),
              "Error Got ';' expected EOF at (line: 1, col: 2) at (line: 1, col: 1)");
    EXPECT_EQ(in.scanner, nullptr);
}

TEST_F(ScriptInterpRun, VariablesStayInTheirInstance)
{
    in.execute("v = 5;");
    EXPECT_EQ(in.evaluate("v"), "5");
    in.execute("v = v * 2;");
    EXPECT_EQ(in.evaluate("v"), "10");
    // A second instance has its own root, so the name v is unknown there.
    CScriptInterpreter other;
    EXPECT_EQ(other.evaluate("v"), "undefined");
}

TEST_F(ScriptInterpRun, ErrorsNameTheCallsAndThePlace)
{
    // Columns are zero-based offsets from the start of the text. In "boom(1);" the closing
    // parenthesis is at offset 6, which is both the place of the call and the last token consumed.
    EXPECT_EQ(exec_error("boom(1);"), "Error bang 1\n0: boom from (line: 1, col: 6) at (line: 1, col: 6)");

    in.root->add_child("f", new CScriptValue("{ boom(2); }", jsv_function));
    EXPECT_EQ(exec_error("x = 1;\nf();"),
              "Error bang 2\n1: boom from (line: 1, col: 8)\n0: f from (line: 2, col: 9) at (line: 2, col: 9)");

    EXPECT_EQ(exec_error("n = 4; n();"), "Error Expecting 'n' to be a function at (line: 1, col: 7)");
    EXPECT_EQ(exec_error("x = 1 - \"a\";"),
              "Error Operation '-' not supported on the string datatype at (line: 1, col: 10)");
}

TEST_F(ScriptInterpRun, NestedRunsWrapTwice)
{
    // The inner run wraps the error with its own place, then the outer run wraps the result again,
    // hence the doubled "Error" and the extra place. Offset 15 is the closing parenthesis of exec
    // in the outer text.
    EXPECT_EQ(exec_error("exec(\"bad bad;\");"),
              "Error Error Got ID expected ';' at (line: 1, col: 4) at (line: 1, col: 2) at (line: 1, col: 15)");
    // After a nested run the outer text continues where it stood, and it sees the variable the
    // inner text assigned.
    in.execute("exec(\"y = 2;\"); z = y + 1;");
    EXPECT_EQ(in.evaluate("z"), "3");
}

// What the probe native saw during its call. The scope pointer is kept for comparison and is not
// followed, as the scope need not outlive the call.
struct run_probe {
    size_t scopes = 0, calls = 0;
    CScriptValue *innermost = nullptr;
};

TEST_F(ScriptInterpRun, ARunAfterAFailureStartsClean)
{
    // Static storage lets the lambda write here without a capture. A capturing lambda would not
    // convert to a plain function pointer, and the user pointer is already taken by the
    // interpreter.
    static run_probe seen;
    auto probe = [](CScriptValue *scope, void *user) {
        auto *interp = static_cast<CScriptInterpreter *>(user);
        seen.scopes = interp->scopes.size();
        seen.calls = interp->callstack.size();
        seen.innermost = interp->scopes.back();
        EXPECT_EQ(interp->scopes.front(), interp->root);
        EXPECT_EQ(interp->callstack.back().substr(0, 11), "probe from ");
        scope->set_return_value(new CScriptValue((int32_t)42));
    };
    add_test_native(in, "probe", {}, probe, &in);
    // The failure happens two calls deep, in boom called from g, so there are scopes and call
    // entries that have to be unwound.
    in.root->add_child("g", new CScriptValue("{ boom(3); }", jsv_function));
    EXPECT_NE(exec_error("g();"), "ok");
    EXPECT_EQ(in.scanner, nullptr);
    EXPECT_TRUE(in.scopes.empty());
    EXPECT_EQ(in.evaluate("probe()"), "42");
    // Two scopes are root and the probe's own, and one call is the probe itself. Entries left over
    // from g or boom would raise these numbers.
    EXPECT_EQ(seen.scopes, 2u);
    EXPECT_EQ(seen.calls, 1u);
    EXPECT_NE(seen.innermost, in.root);
}

// The call-stack entries a native reads, and those an error lists, at
// depth: each names the function by the name its reference had when the
// call began (after its arguments ran) and the place of the call's ")" in
// the caller's text (a body counts from its "{").
TEST_F(ScriptInterpRun, CallStackTextsAtDepth)
{
    static std::string seen;
    auto where = [](CScriptValue *, void *user) {
        auto *interp = static_cast<CScriptInterpreter *>(user);
        // Clearing at entry leaves the stack of the latest call alone in the string.
        seen.clear();
        for (size_t i = 0; i < interp->callstack.size(); i++)
            seen += (i ? "|" : "") + interp->callstack[i];
    };
    add_test_native(in, "where", {}, where, &in);
    js_register_general_natives(&in);  // Array.remove
    // In the second row the argument runs first: removing 7 from [7, 8, function] moves the
    // function from index 2 to index 1, so the stack names it "1" although the script wrote fa[2].
    struct {
        const char *script;
        const char *stack;
    } const rows[] = {
        {"function d(n) {\n  if (n == 0) return where();\n  return d(n - 1);\n}\nr = d(2);",
         "d from (line: 5, col: 74)|d from (line: 3, col: 48)|d from (line: 3, col: 48)|where from (line: 2, col: 29)"},
        {"fa = [7, 8, 0];\nfa[2] = function (x) { return where(); };\nr = fa[2](fa.remove(7));",
         "1 from (line: 3, col: 80)|where from (line: 1, col: 15)"},
        {nullptr, nullptr},
    };
    // Both passes expect identical texts, so turning the token cache on must not change a reported
    // line or column.
    for (int cached = 0; cached < 2; cached++) {
        in.token_cache = cached != 0;
        for (int i = 0; rows[i].script; i++) {
            // Without this a row whose native was not reached could pass on the stack left by an
            // earlier one.
            seen.clear();
            EXPECT_EQ(exec_error(rows[i].script), "ok");
            EXPECT_EQ(seen, rows[i].stack) << rows[i].script;
        }
        // The calls e(2), e(1) and e(0) followed by boom make four entries, numbered 3 down to 0.
        // The place at the end repeats that of the outermost call.
        EXPECT_EQ(exec_error("function e(n) {\n  if (n == 0) boom(7);\n  return e(n - 1);\n}\nr = e(2);"),
                  "Error bang 7\n3: boom from (line: 2, col: 22)\n2: e from (line: 3, col: 41)\n1: e from (line: 3, "
                  "col: 41)\n0: e from (line: 5, col: 67) at (line: 5, col: 67)");
    }
}

TEST_F(ScriptInterpRun, ArgumentsWithoutChildrenAreCopies)
{
    auto set_arg = [](CScriptValue *scope, void *) { scope->get_parameter("p")->set_int(99); };
    add_test_native(in, "poke", {"p"}, set_arg, nullptr);
    // k holds a plain integer with no children, so the native's 99 lands in a copy.
    in.execute("k = 1; poke(k);");
    EXPECT_EQ(in.evaluate("k"), "1");
    CScriptValue *o = new CScriptValue(std::string(), jsv_object);
    // The child m is what makes this argument shared instead of copied.
    o->add_child("m", new CScriptValue((int32_t)1));
    in.root->add_child("o", o);
    in.execute("poke(o);");
    EXPECT_EQ(o->kind(), jsv_integer);  // shared, so the native changed it
}

TEST_F(ScriptInterpRun, SelfReferenceFromAScriptFailsCleanly)
{
    CScriptValue *o = new CScriptValue(std::string(), jsv_object);
    in.root->add_child("o", o);
    // The object becomes its own child, a cycle that a recursive walk such as get_json would
    // follow without end if depth were not limited.
    in.execute("o.x = o;");
    ASSERT_EQ(o->find_child("x")->value, o);
    std::string error = exec_error("s = json(o);");
    // Searching backwards from position 0 can match at the start alone, so this is a prefix test.
    // The call list and places that follow are left open.
    EXPECT_EQ(error.rfind("Error Value nested deeper than 1000 levels", 0), 0u) << error;
    // The link from the object to itself counts as a reference, so it is removed by hand to let
    // the value be released.
    o->remove_ref(o->find_child("x"));
}

TEST_F(ScriptInterpRun, HostileTextsEndInAResultOrAnError)
{
    const std::string deep_parens = std::string(100000, '(') + "1" + std::string(100000, ')');
    const std::string deep_blocks = std::string(100000, '{');
    const std::string many_members = "q" + std::string(5000, '.');
    std::string long_chain = "r";
    for (int i = 0; i < 3000; i++)
        long_chain += ".m";
    // The last text is built with an explicit length of 3, since a plain literal would end at its
    // zero byte.
    const std::string texts[] = {
        deep_parens, deep_blocks, many_members, long_chain + " = 1;", long_chain + ";",
        "x = 99999999999999999999;", "x = 1e999;", "x = 1e300 + 0.5;",
        "x = (0 - 2147483647 - 1) / (0 - 1);", "x = (0 - 2147483647 - 1) % (0 - 1);", "x = 7 / 0;", "x = 7 % 0;",
        "x = \"never closed", "x = 'never closed\\", "x = 1; /* never closed", "x = 1; // end",
        "\xff\xfe\x01", "f(", "((((", "x = ", "x = ;", "a.b.c.d = 1;", "boom(", "exec(\"exec(\\\"(\\\")\");",
        "{ x = 1; ", "}", "x = [1, 2];", "x = {a: 1};", "if (1) { x = 1; }", "'\\x", std::string("a\0b", 3),
    };
    // All texts run on one interpreter, so state left behind by one would disturb the next.
    // Results and errors are both accepted; what is checked is that each run comes back with no
    // scanner set and the nesting count at 0.
    for (const std::string &text : texts) {
        SCOPED_TRACE(text.substr(0, 60));
        testing::internal::CaptureStdout();
        run_error([&] { in.execute(text); });
        run_error([&] { in.evaluate(text); });
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(in.scanner, nullptr);
        EXPECT_EQ(in.nesting, 0);
    }
    // An integer literal that is too large stops at the highest 32-bit value. The lowest value
    // divided by -1 has no 32-bit result and gives the lowest value again, and integer division by
    // zero gives 0.
    EXPECT_EQ(in.evaluate("x = 99999999999999999999"), "2147483647");
    EXPECT_EQ(in.evaluate("x = 1e999"), "inf");
    EXPECT_EQ(in.evaluate("x = (0 - 2147483647 - 1) / (0 - 1)"), "-2147483648");
    EXPECT_EQ(in.evaluate("x = 7 / 0"), "0");
    EXPECT_EQ(in.evaluate("\"never closed"), "never closed");
    // The error comes at offset 400, long before the 100000 parentheses have been read.
    EXPECT_EQ(run_error([&] { in.evaluate(deep_parens); }),
              "Error Script nested deeper than 400 levels at (line: 1, col: 400)");
}

#include "script_test_run.h"

TEST(ScriptInterp, HostileScriptsEndInAResultOrAnError)
{
    auto repeat = [](const std::string &s, int n) {
        std::string out;
        for (int i = 0; i < n; i++)
            out += s;
        return out;
    };
    struct row {
        std::string script;
        const char *error_start;  // "": no error
    };
    // Chains of +, .b, [0] and postfix ++ do not count as nesting and pass at 10000 repeats or
    // more, while chains of <<, = and ?: reach the limit of 400 within 1000. A string doubled from
    // one character has 16777216 after 24 rounds, so the length limit ends that loop early.
    const row rows[] = {
        {"function f() { f(); } f();", "Error Script nested deeper than 400 levels"},
        {"function f(n) { return f(n + 1) + 1; } x = f(0);", "Error Script nested deeper"},
        {"function f() { exec(\"f();\"); } f();", "Error Error"},
        {"function f() { return eval(\"f()\"); } f();", "Error Error"},
        {"e = \"exec(e);\"; exec(e);", "Error Error"},
        {"while (1) { }", "Error LOOP_ERROR"},
        {"for (i = 0; 1; i++) { }", "Error LOOP_ERROR"},
        {"while (1) { while (1) { } }", "Error LOOP_ERROR"},
        {"s = \"x\"; while (1) { s = s + s; }", "Error String longer than 16777216 bytes"},
        {"s = \"ab\"; while (1) { s += s; }", "Error String longer than"},
        {"a = []; a[99999999] = 1; s = a.join(\"abcdefgh\");", "Error String longer than"},
        {"e = []; for (i = 0; i < 4000; i++) { e[i] = \"\"; } e[99999999] = \"\"; s = e.join(\"\");",
         "Error String longer than"},
        {"a = []; a[2147483647] = 1; n = a.length; b = []; b[99999999999] = 1; m = b.length;", ""},
        {"s = \"abc\"; t = s.split(\"\"); u = s.split(s);", ""},
        {"p = {}; p.p = p; s = JSON.stringify(p, 0);", "Error Value nested deeper"},
        {"q = {}; q.q = q; c = q.clone();", "Error Value nested deeper"},
        {"A = {}; B = new A(); A.prototype = B; x = A.zz;", "Error Prototype chain longer than 1000 links"},
        {"x = " + repeat("[", 1000) + repeat("]", 1000) + ";", "Error Script nested deeper"},
        {repeat("if (1) ", 1000) + "x = 1;", "Error Script nested deeper"},
        {repeat("{", 1000) + repeat("}", 1000), "Error Script nested deeper"},
        {"x = " + repeat("!(", 1000) + "1" + repeat(")", 1000) + ";", "Error Script nested deeper"},
        {"x = " + repeat("a = ", 1000) + "1;", "Error Script nested deeper"},
        {"x = " + repeat("1 << ", 1000) + "1;", "Error Script nested deeper"},
        {"x = " + repeat("1 ? ", 1000) + "1" + repeat(" : 1", 1000) + ";", "Error Script nested deeper"},
        {"x = " + repeat("function() { return ", 300) + "1" + repeat("; }", 300) + ";", ""},
        {"x = " + repeat("{a: ", 1000) + "1" + repeat("}", 1000) + ";", "Error Script nested deeper"},
        {"x = a" + repeat(".b", 10000) + ";", ""},
        {"x = a" + repeat("[0]", 10000) + ";", ""},
        {"x = " + repeat("1 + ", 100000) + "1;", ""},
        {"x = 1" + repeat("++", 10000) + ";", ""},
        {"x = new 5;", "Error Got INT expected ID"},
        {"if (0) x = new K(1, ;", "Error Got ';' expected EOF"},
        {"if (0) x = [1, ;", "Error Got ';' expected EOF"},
    };
    // These texts break off or go wrong in the middle of a construct. Their outcome is not
    // compared, just the state of the interpreter afterwards.
    const char *malformed[] = {
        "function", "function f(", "function f(a,", "function f() {", "var", "var x =", "var x.", "if (", "if (1",
        "while (1", "for (", "for (i = 0;", "for (i = 0; i < 1;", "for (i = 0; i < 1; i++", "new", "x = new",
        "o = {a", "o = {a:", "x = [1,", "a[", "a.", "x = (", "return", "else", "x ? ", "x = 1 ?", "x = 1 ? 2",
        "x = 1 ? 2 :", "boom(1,", "x = \"\\", "x = '\\", "'\\0", "}", ")", "x = ]", "Math.sin(", "Math.",
        "x = String.split(", "exec(", "eval(\"(\");", "exec(\"while (1) {}\");", "x = 1 +", "x = !", "x = -",
        "x = 1 &&", "x = 1 ||", "x = 1 <", "x = 1 <<", "x = 1 *", "x = a++ +", "f(", "x = {", "x = [",
        "var a, ", "\xff\xfe", "x = @;", "x = #;",
    };
    script_runner run;
    // Besides the scanner and nesting count, a run must give back the values and view scanners it
    // held, also when an error cut it short.
    auto clean = [&] {
        EXPECT_EQ(run.in.scanner, nullptr);
        EXPECT_EQ(run.in.nesting, 0);
        EXPECT_TRUE(run.in.held_values.empty());
        EXPECT_TRUE(run.in.view_scanners.empty());
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.script.substr(0, 80));
        script_outcome o = run.run(r.script);
        if (r.error_start) {
            // An empty start compares the full error text, so it demands a run without error.
            // Otherwise as many characters as the start has are compared.
            std::string start = r.error_start;
            EXPECT_EQ(start.empty() ? o.error : o.error.substr(0, start.size()), start) << o.error.substr(0, 200);
        }
        clean();
    }
    for (const char *text : malformed) {
        SCOPED_TRACE(text);
        run.run(text);
        run.value(text);
        clean();
    }
    // Cycles the rows made are broken so the values can go.
    EXPECT_EQ(run.run("p.p = 0; q.q = 0; A.prototype = 0;").error, "");
    // The interpreter still works after all of the failures above.
    EXPECT_EQ(run.value("1 + 1"), "2");
}

// The source cache is bounded by what its sources hold, tokens included,
// not by their characters alone: a show that repeats itself replays the
// same turn texts (a few hundred short assignments each), and counted by
// their characters the kept tokens grew to tens of megabytes an instance.
TEST(ScriptSourceCache, KeptSourcesStayWithinTheirBoundTokensIncluded)
{
    CScriptInterpreter interp;
    // Each turn gives a different text of 129 assignments, so the 600 turns compete for room in
    // the cache. An assignment to an fft element alone makes seven tokens.
    auto turn_text = [](int turn) {
        std::string text = "time=" + std::to_string(turn) + "; ";
        for (int k = 0; k < 128; k++)
            text += "fft[" + std::to_string(k) + "]=" + std::to_string(k * turn % 997) + ".5; ";
        return text;
    };
    interp.execute("var fft = new Array();");
    for (int pass = 0; pass < 2; pass++)  // texts are kept from their second run
        for (int turn = 0; turn < 600; turn++)
            interp.execute(turn_text(turn));
    size_t held = 0;
    for (const auto &[text, source] : interp.sources)
        held += text.size() + source->text.size() + source->tokens.size() * sizeof(js_token);
    // An empty cache would meet the upper bound trivially, so something must have been kept.
    EXPECT_GT(interp.sources.size(), 0u);
    EXPECT_LE(held, (size_t)4 << 20);
    // The last turn is 599: 127 * 599 is 76073, which leaves 301 modulo 997, so the element holds
    // 301.5. Both sides print it with six decimals.
    EXPECT_EQ(interp.evaluate("fft[127]"), std::to_string(127 * 599 % 997 + 0.5));
}
