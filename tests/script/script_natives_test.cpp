// Native registration and the general natives: running text, dumps,
// copies, random numbers, strings, numbers, JSON and arrays.
#include "script_test_run.h"

#include "core/crand.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// Registers C++ functions on a script interpreter, runs short scripts against them and compares
// the resulting texts, flags and child lists. Most tests use a script_runner, which gives a
// script's error and output or the text of an expression; the registration test and the threads
// drive a bare CScriptInterpreter. Scripts sent to one runner share its global variables, so the
// order of calls and table rows matters. This counter is shared as well and has to be cleared
// before calls are counted.
int native_hits = 0;
void native_first(CScriptValue *scope, void *) { native_hits += 1; }
// Adds 100 instead of 1, so the total tells the callbacks apart: 1 means the first ran once, 101
// that both ran.
void native_second(CScriptValue *scope, void *) { native_hits += 100; }

// The names of a value's children, in order.
std::string child_names(CScriptValue *v)
{
    std::string names;
    for (CScriptValueRef *r = v->first_child; r; r = r->next)
        names += r->name + " ";
    return names;
}

}  // namespace

TEST(ScriptNatives, RegistrationBuildsPathsAndParameters)
{
    CScriptInterpreter in;
    in.add_native("function Math.randInt(min, max)", native_first, &in);
    in.add_native("function Math.PI()", native_first, nullptr);
    in.add_native("function a.b.c ( x,y ) ; trailing text", native_first, nullptr);
    CScriptValue *math = in.root->find_child("Math")->value;
    EXPECT_EQ(child_names(math), "randInt PI ");
    CScriptValue *rand_int = math->find_child("randInt")->value;
    EXPECT_EQ(rand_int->flags, jsv_function | jsv_native);
    EXPECT_EQ(child_names(rand_int), "min max ");
    EXPECT_EQ(rand_int->native_user_data, &in);
    EXPECT_EQ(child_names(in.root->find_child("a")->value->find_child("b")->value->find_child("c")->value), "x y ");

    // The first registration of a name stays in force.
    in.add_native("function twice()", native_first, nullptr);
    in.add_native("function twice()", native_second, nullptr);
    // Registration only stores the callbacks, so counting starts here; a result of 100 would mean
    // that the second registration had replaced the first.
    native_hits = 0;
    in.execute("twice();");
    EXPECT_EQ(native_hits, 1);

    // String members reach every string, with "this" set to it.
    in.add_native("function String.first()", [](CScriptValue *scope, void *) {
        scope->set_return_value(new CScriptValue(scope->get_parameter("this")->get_string().substr(0, 1)));
    }, nullptr);
    EXPECT_EQ(in.evaluate("s = \"xyz\"; s.first()"), "x");

    for (const char *bad : {"Math.abs(a)", "function (a)", "function f(a b)", "function f.(a)"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(
            try { in.add_native(bad, native_first, nullptr); } catch (CScriptException *e) {
                // The exception is thrown as a pointer that the catcher has to free. Throwing an
                // int in its place gives EXPECT_THROW a type to match without leaking the object.
                delete e;
                throw 1;
            },
            int);
        EXPECT_EQ(in.scanner, nullptr);
    }
    EXPECT_THROW(
        try { in.add_native("function x.y", native_first, nullptr); } catch (CScriptException *e) {
            EXPECT_EQ(e->text, "Got EOF expected '(' at (line: 1, col: 12)");
            delete e;
            throw 1;
        },
        int);
    EXPECT_NE(in.root->find_child("x"), nullptr);  // the path stays
}

// Pins names and order together: children stand in the order they were added, so adding, dropping
// or moving a registration changes one of these strings.
TEST(ScriptNatives, StandardLayout)
{
    script_runner run;
    CScriptValue *root = run.in.root;
    EXPECT_EQ(child_names(root), "String Array Object exec eval trace Math randf srand rand charToInt Integer JSON "
                                 "int sin cos boom ");
    EXPECT_EQ(child_names(run.in.object_class), "dump clone ");
    EXPECT_EQ(child_names(root->find_child("Math")->value),
              "rand randInt abs round floor int min max range sign PI toDegrees toRadians sin asin cos acos tan atan "
              "sinh asinh cosh acosh tanh atanh E log log10 exp pow sqr sqrt ");
    EXPECT_EQ(child_names(run.in.string_class), "indexOf substring charAt charCodeAt fromCharCode split ");
    EXPECT_EQ(child_names(root->find_child("Integer")->value), "parseInt valueOf ");
    EXPECT_EQ(child_names(run.in.array_class), "contains remove join ");
    EXPECT_EQ(root->find_child("exec")->value->native_user_data, &run.in);
    EXPECT_EQ(root->find_child("rand")->value->native_user_data, nullptr);
}

TEST(ScriptNatives, StringsNumbersJsonAndArrays)
{
    struct row {
        const char *expression;
        const char *text;
    };
    // Character codes come out as signed bytes: 233 is read back as 233 - 256 = -23. fromCharCode
    // keeps the low byte, so 65 + 256 gives A. charToInt(65) takes the first character of the text
    // "65", the digit 6, whose code is 54; Integer.valueOf("7") gives 55 in the same way, but a
    // text of two characters gives 0.
    static const row rows[] = {
        {"s = \"hello\"; s.substring(1, 3)", "el"},
        {"s.substring(3, 3) + \"|\" + s.substring(2, 99) + \"|\" + s.substring(0 - 1, 2) + \"|\" + s.charAt(5)", "|||"},
        {"s.charCodeAt(5) + \",\" + s.charCodeAt(0) + \",\" + s.indexOf(\"ll\") + \",\" + s.indexOf(\"\")", "0,104,2,0"},
        {"s.indexOf(\"z\") + \",\" + \"\".indexOf(\"\")", "!"},  // a literal has no members
        {"e = \"\"; e.indexOf(\"\") + \",\" + e.indexOf(\"a\")", "0,-1"},
        {"b = \"\\xe9\"; b.charCodeAt(0)", "120"},  // no \\x escape in double quotes
        {"b = '\\xe9'; b.charCodeAt(0) + \",\" + charToInt(b)", "-23,-23"},
        {"c = String.fromCharCode(233); c == b", "1"},
        {"String.fromCharCode(256) + \"|\" + String.fromCharCode(65 + 256)", "|A"},
        {"charToInt(65) + \",\" + charToInt(\"\")", "54,0"},
        {"t = \"a,b,,c\"; p = t.split(\",\"); p.length + p[0] + p[1] + \"-\" + p[2] + \"-\" + p[3]", "4ab--c"},
        {"t = \"a,b,\"; t.split(\",\").length", "2"},
        {"t = \"\"; t.split(\",\").length", "0"},
        {"t = \"a, b\"; q = t.split(\", \"); q.length + \"|\" + q[1]", "2| b"},
        {"t = \"abc\"; q = t.split(\"\"); q.length + q[0]", "1abc"},
        {"t = \"abc\"; q = t.split(\"x\"); q.length + q[0]", "1abc"},
        {"Integer.parseInt(\"0x10\") + \",\" + Integer.parseInt(\"010\") + \",\" + Integer.parseInt(\"12abc\") + \",\" + "
         "Integer.parseInt(\"abc\") + \",\" + Integer.parseInt(\"99999999999\") + \",\" + Integer.parseInt(\" -7\")",
         "16,8,12,0,2147483647,-7"},
        {"Integer.valueOf(\"7\") + \",\" + Integer.valueOf(\"12\")", "55,0"},
        {"o = {x: 1, s: \"a\\nb\"}; JSON.stringify(o, 0)", "{ \n  \"x\" : 1,\n  \"s\" : \"a\\nb\"\n}"},
        {"a = [1, 2, 3]; a.contains(2) + \",\" + a.contains(4) + \",\" + a.contains(\"3\")", "1,0,1"},
        {"a = [1, 2, 1, 3]; a.remove(1); a.length + \":\" + a[0] + a[1] + \":\" + JSON.stringify(a, 0)",
         "2:23:[\n2,\n3\n]"},
        {"a = [1, 2.5]; a.join(\",\")", "1,2.500000"},
        {"a = []; a[2] = \"z\"; a.join(\"-\") + \"|\" + [].join(\",\")", "!"},
        {"a = []; a[2] = \"z\"; e = []; a.join(\"-\") + \"|\" + e.join(\",\")", "null-null-z|"},
        {"o = {k: [1, {m: 2}]}; c = o.clone(); c.k[1].m = 5; o.k[1].m + \",\" + c.k[1].m", "2,5"},
        {"n = 7; n.clone()", "7"},
        {"x = eval(\"1; 2 + 3\"); x", "5"},
        {"eval(\"\")", "undefined"},
        {"exec(\"made = 4;\"); made", "4"},
        // eval hands back the very value, shared.
        {"g = {v: 1}; h = eval(\"g\"); h.v = 2; g.v", "2"},
    };
    script_runner run;
    // split cuts at the first character of its separator, so ", " leaves the blank in front of b.
    // An empty piece in the middle is kept and one at the end dropped: "a,b,,c" gives 4 pieces,
    // "a,b," gives 2. A separator that is empty or not found gives the whole text as one piece.
    for (const row &r : rows) {
        SCOPED_TRACE(r.expression);
        std::string got = run.value(r.expression);
        // A wanted text of "!" accepts any result that starts with that character and leaves the
        // wording after it open.
        if (std::string(r.text) == "!") {
            EXPECT_EQ(got.substr(0, 1), "!") << got;
        } else {
            EXPECT_EQ(got, r.text);
        }
    }
}

TEST(ScriptNatives, RemovingAnElementThatIsBeingAssigned)
{
    script_runner run;
    // The element on the left of "=" is taken out by the right side; the
    // assignment then goes nowhere instead of into freed memory.
    EXPECT_EQ(run.run("a = [1, 2, 3]; a[0] = a.remove(1); b = [1, 5]; b[1] += b.remove(5);").error, "");
    // remove works by value: [1, 2, 3] without 1 is [2, 3], so a[0] is 2, and [1, 5] without 5 has
    // length 1 and nothing at b[1].
    EXPECT_EQ(run.value("a.length + \",\" + a[0] + \",\" + b.length + \",\" + b[1]"), "2,2,1,undefined");
}

// The text given to exec does not see the variables of the calling function, so local reads as
// undefined there, while after shows that f carries on once exec returns.
TEST(ScriptNatives, ExecRunsAtGlobalScope)
{
    script_runner run;
    EXPECT_EQ(run.run("function f() { var local = 1; exec(\"seen = local; made = 2;\"); after = 3; } f();").error, "");
    EXPECT_EQ(run.value("seen + \",\" + made + \",\" + after"), "undefined,2,3");
}

TEST(ScriptNatives, DumpsGoToStandardOutput)
{
    script_runner run;
    // Lines from dump start with "> ", those from trace do not; both indent a child by one blank
    // per level.
    EXPECT_EQ(run.run("o = {x: 5}; o.dump();").out, "> '' = '' OBJECT \n>  'x' = '5' INTEGER \n");
    std::string all = run.run("trace();").out;
    EXPECT_EQ(all.rfind("'' = '' OBJECT \n 'String' = '' OBJECT \n", 0), 0u);
    EXPECT_NE(all.find(" 'o' = '' OBJECT \n  'x' = '5' INTEGER \n"), std::string::npos);
}

TEST(ScriptNatives, RandomNumbers)
{
    script_runner run;
    EXPECT_EQ(run.value("srand(1); a = rand(100); b = rand(100); a + \",\" + b"), "41,67");
    CScriptValueRef r = run.in.evaluate_ref("srand(1); Math.rand()");
    // Compared as a double because the text keeps six decimals: 41 / 32767 is 0.0012512..., shown
    // as 0.001251 in the next check.
    EXPECT_EQ(r.value->double_value, 41 / 32767.0);
    EXPECT_EQ(run.value("srand(1); randf()"), "0.001251");
    EXPECT_EQ(run.value("srand(1); rand(0 - 100)"), "41");
    // A zero divisor gives the lower end.
    EXPECT_EQ(run.value("rand(0)"), "0");
    EXPECT_EQ(run.value("Math.randInt(5, 4)"), "5");
    // The whole int range holds 2 to the power of 32 values, a count that does not fit in 32 bits.
    // Multiplying by 0 hides the random value, so the check is just that the call yields a number.
    EXPECT_EQ(run.value("Math.randInt(0 - 2147483647 - 1, 2147483647) * 0"), "0");
    for (int i = 0; i < 50; i++) {
        int32_t v = run.in.evaluate_ref("Math.randInt(1, 6)").value->get_int();
        ASSERT_TRUE(v >= 1 && v <= 6) << v;
        ASSERT_EQ(run.value("Math.randInt(5, 5)"), "5");
    }
    // Every thread draws its own sequence.
    std::string seen[2];
    std::thread threads[2];
    for (int t = 0; t < 2; t++) {
        // Each thread writes its own element of seen, and the elements are read after join, so no
        // lock is needed.
        threads[t] = std::thread([&seen, t] {
            CScriptInterpreter mine;
            js_register_general_natives(&mine);
            std::string v = mine.evaluate("srand(1); a = rand(100); b = rand(100); a + \",\" + b");
            // A draw made directly from C++ moves the sequence on; the second srand(1) still has
            // to restart it at 41.
            crand();
            seen[t] = v + "," + mine.evaluate("srand(1); rand(100)");
        });
    }
    for (std::thread &t : threads)
        t.join();
    EXPECT_EQ(seen[0], "41,67,41");
    EXPECT_EQ(seen[1], "41,67,41");
}
