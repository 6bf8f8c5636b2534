// The interpreter instance: its objects, runs, error wrapping and recovery,
// and a table of hostile texts.
#include "script/script_interp.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Natives are hung under root by hand here: the declaration parser is not
// what these tests look at.
CScriptValue *add_test_native(CScriptInterpreter &in, const std::string &name,
                              const std::vector<std::string> &params, js_native_fn fn, void *user)
{
    CScriptValue *f = new CScriptValue(std::string(), jsv_function | jsv_native);
    f->native_callback = fn;
    f->native_user_data = user;
    for (const std::string &p : params)
        f->add_child(p, nullptr);
    in.root->add_child(name, f);
    return f;
}

void native_boom(CScriptValue *scope, void *)
{
    throw new CScriptException("bang " + scope->get_parameter("x")->get_string());
}

void native_exec(CScriptValue *scope, void *user)
{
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
    try {
        run();
    } catch (CScriptException *e) {
        std::string text = e->text;
        delete e;
        return text;
    }
    return "ok";
}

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
    CScriptValueRef *r = in.root->first_child;
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->name, "String");
    EXPECT_EQ(r->value, in.string_class);
    EXPECT_EQ(r->next->name, "Array");
    EXPECT_EQ(r->next->value, in.array_class);
    EXPECT_EQ(r->next->next->name, "Object");
    EXPECT_EQ(r->next->next->value, in.object_class);
    EXPECT_EQ(r->next->next->next, nullptr);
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
    CScriptInterpreter other;
    EXPECT_EQ(other.evaluate("v"), "undefined");
}

TEST_F(ScriptInterpRun, ErrorsNameTheCallsAndThePlace)
{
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
    EXPECT_EQ(exec_error("exec(\"bad bad;\");"),
              "Error Error Got ID expected ';' at (line: 1, col: 4) at (line: 1, col: 2) at (line: 1, col: 15)");
    in.execute("exec(\"y = 2;\"); z = y + 1;");
    EXPECT_EQ(in.evaluate("z"), "3");
}

struct run_probe {
    size_t scopes = 0, calls = 0;
    CScriptValue *innermost = nullptr;
};

TEST_F(ScriptInterpRun, ARunAfterAFailureStartsClean)
{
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
    in.root->add_child("g", new CScriptValue("{ boom(3); }", jsv_function));
    EXPECT_NE(exec_error("g();"), "ok");
    EXPECT_EQ(in.scanner, nullptr);
    EXPECT_TRUE(in.scopes.empty());
    EXPECT_EQ(in.evaluate("probe()"), "42");
    EXPECT_EQ(seen.scopes, 2u);
    EXPECT_EQ(seen.calls, 1u);
    EXPECT_NE(seen.innermost, in.root);
}

TEST_F(ScriptInterpRun, ArgumentsWithoutChildrenAreCopies)
{
    auto set_arg = [](CScriptValue *scope, void *) { scope->get_parameter("p")->set_int(99); };
    add_test_native(in, "poke", {"p"}, set_arg, nullptr);
    in.execute("k = 1; poke(k);");
    EXPECT_EQ(in.evaluate("k"), "1");
    CScriptValue *o = new CScriptValue(std::string(), jsv_object);
    o->add_child("m", new CScriptValue((int32_t)1));
    in.root->add_child("o", o);
    in.execute("poke(o);");
    EXPECT_EQ(o->kind(), jsv_integer);  // shared, so the native changed it
}

TEST_F(ScriptInterpRun, SelfReferenceFromAScriptFailsCleanly)
{
    CScriptValue *o = new CScriptValue(std::string(), jsv_object);
    in.root->add_child("o", o);
    in.execute("o.x = o;");
    ASSERT_EQ(o->find_child("x")->value, o);
    std::string error = exec_error("s = json(o);");
    EXPECT_EQ(error.rfind("Error Value nested deeper than 1000 levels", 0), 0u) << error;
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
    const std::string texts[] = {
        deep_parens, deep_blocks, many_members, long_chain + " = 1;", long_chain + ";",
        "x = 99999999999999999999;", "x = 1e999;", "x = 1e300 + 0.5;",
        "x = 0 - 2147483647 - 1 / (0 - 1);", "x = 0 - 2147483647 - 1 % (0 - 1);", "x = 7 / 0;", "x = 7 % 0;",
        "x = \"never closed", "x = 'never closed\\", "x = 1; /* never closed", "x = 1; // end",
        "\xff\xfe\x01", "f(", "((((", "x = ", "x = ;", "a.b.c.d = 1;", "boom(", "exec(\"exec(\\\"(\\\")\");",
        "{ x = 1; ", "}", "x = [1, 2];", "x = {a: 1};", "if (1) { x = 1; }", "'\\x", std::string("a\0b", 3),
    };
    for (const std::string &text : texts) {
        SCOPED_TRACE(text.substr(0, 60));
        testing::internal::CaptureStdout();
        run_error([&] { in.execute(text); });
        run_error([&] { in.evaluate(text); });
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(in.scanner, nullptr);
        EXPECT_EQ(in.nesting, 0);
    }
    EXPECT_EQ(in.evaluate("x = 99999999999999999999"), "2147483647");
    EXPECT_EQ(in.evaluate("x = 1e999"), "inf");
    EXPECT_EQ(in.evaluate("x = 0 - 2147483647 - 1 / (0 - 1)"), "-2147483648");
    EXPECT_EQ(in.evaluate("x = 7 / 0"), "0");
    EXPECT_EQ(in.evaluate("\"never closed"), "never closed");
    EXPECT_EQ(run_error([&] { in.evaluate(deep_parens); }),
              "Error Script nested deeper than 500 levels at (line: 1, col: 500)");
}
