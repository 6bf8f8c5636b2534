// The replaying reader (token cache on), with and without compiled
// expressions, against the plain one-pass reader (cache off): on the same
// scripts all three must leave the same error texts and positions, the same
// printed output and the same global state. The scripts
// are the script tests' own texts, the sample scripts, and generated ones:
// random expressions, loops near the pass limit and statements broken at
// every token.
#include "script_index_check.h"
#include "script_test_run.h"

#include "core/crand.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

// Values that scripts made hold themselves would outlive the instance: every
// value reachable from root is held, emptied, then let go.
void diff_break_cycles(CScriptValue *root)
{
    std::unordered_set<CScriptValue *> seen{root};
    std::vector<CScriptValue *> all{root}, open{root};
    while (!open.empty()) {
        CScriptValue *v = open.back();
        open.pop_back();
        for (CScriptValueRef *r = v->first_child; r; r = r->next)
            if (seen.insert(r->value).second) {
                all.push_back(r->value);
                open.push_back(r->value);
            }
    }
    for (CScriptValue *v : all)
        v->ref_count++;
    for (CScriptValue *v : all)
        v->remove_all_children();
    for (CScriptValue *v : all)
        v->unref();
}

// What one reader made of a list of texts run one after the other on one
// instance: per text its error, output and (for expressions) its value,
// then the trace of the whole global state.
enum diff_reader { diff_one_pass, diff_replay, diff_compiled };

std::string diff_record(const std::vector<std::string> &texts, diff_reader reader, bool expressions, int passes)
{
    csrand(1);
    script_runner run;
    // stack() prints the call stack as a native sees it, innermost last.
    run.in.add_native("function stack()", [](CScriptValue *scope, void *user) {
        auto *interp = static_cast<CScriptInterpreter *>(user);
        std::printf("[%zu scopes]", interp->scopes.size());
        for (size_t i = 0; i < interp->callstack.size(); i++)
            std::printf(" %zu: %s;", i, interp->callstack[i].c_str());
        scope->set_return_value(new CScriptValue((int32_t)interp->callstack.size()));
    }, &run.in);
    run.in.token_cache = reader != diff_one_pass;
    run.in.compile_expressions = reader == diff_compiled;
    std::string record;
    for (const std::string &text : texts) {
        for (int pass = 0; pass < passes; pass++) {
            if (expressions) {
                record += "= " + run.value(text) + "\n";
            } else {
                script_outcome o = run.run(text);
                record += "! " + o.error + "\n> " + o.out + "\n";
            }
        }
    }
    testing::internal::CaptureStdout();
    run.in.root->trace_to_limit(std::string(), std::string());
    record += testing::internal::GetCapturedStdout();
    diff_break_cycles(run.in.root);
    return record;
}

// Each text is run twice (the second run replays what the first read) unless
// passes says once: a text that leaves a value holding itself and is run
// again makes a cycle that nothing can reach to break.
void diff_expect_same(const std::vector<std::string> &texts, bool expressions = false, int passes = 2)
{
    std::string plain = diff_record(texts, diff_one_pass, expressions, passes);
    for (diff_reader reader : {diff_replay, diff_compiled}) {
        if (diff_record(texts, reader, expressions, passes) == plain)
            continue;
        // Narrow it down to the first text that differs on its own.
        const char *name = reader == diff_replay ? "replaying" : "compiled";
        for (const std::string &text : texts) {
            std::vector<std::string> one{text};
            std::string a = diff_record(one, diff_one_pass, expressions, passes);
            std::string b = diff_record(one, reader, expressions, passes);
            if (a != b) {
                ADD_FAILURE() << name << " reader differs on: " << text << "\n--- one pass:\n" << a
                              << "\n--- " << name << ":\n" << b;
                return;
            }
        }
        ADD_FAILURE() << name << " reader differs on the sequence ending with: " << texts.back();
    }
}

std::string diff_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every string literal of a test source (adjacent literals joined, common
// escapes read): the scripts, checks and even the expected texts, which
// make scripts of their own.
void diff_test_literals(const std::string &source, std::vector<std::string> &texts)
{
    size_t i = 0;
    while (i < source.size()) {
        char c = source[i];
        if (c == '/' && i + 1 < source.size() && source[i + 1] == '/') {
            i = source.find('\n', i);
            continue;
        }
        if (c == '\'') {  // a character literal, which may be a quote
            i = source.find('\'', i + (source[i + 1] == '\\' ? 3 : 2)) + 1;
            continue;
        }
        if (c != '"') {
            i++;
            continue;
        }
        std::string text;
        bool ok = true;
        while (i < source.size() && source[i] == '"') {
            for (i++; i < source.size() && source[i] != '"'; i++) {
                if (source[i] != '\\') {
                    text += source[i];
                    continue;
                }
                char e = source[++i];
                if (e == 'n') text += '\n';
                else if (e == 't') text += '\t';
                else if (e == '"' || e == '\\' || e == '\'') text += e;
                else ok = false;  // rarer escapes: leave the literal out
            }
            i++;
            while (i < source.size() && (source[i] == ' ' || source[i] == '\n'))
                i++;
        }
        if (ok)
            texts.push_back(text);
    }
}

// Random expressions over numbers, strings, variables and calls.
struct diff_expression_maker {
    std::mt19937 random{12345};

    int pick(int n) { return (int)(random() % (uint32_t)n); }

    std::string operand(int depth)
    {
        static const char *const leaves[] = {"0", "1", "7", "255", "0x1F", "017", "2147483647", "1.5", "0.25",
                                             "3e2", "\"ab\"", "'c\\x41'", "\"\"", "a", "b", "s", "o.p", "o.q",
                                             "arr[1]", "arr[k]", "true", "false", "null", "undefined",
                                             "Math.abs(-3)", "f(2)", "g(a, b)", "s.length", "arr.length",
                                             "a++", "b--", nullptr};
        int count = 0;
        while (leaves[count])
            count++;
        if (depth > 3 || pick(3) == 0)
            return leaves[pick(count)];
        switch (pick(4)) {
        case 0: return "(" + expression(depth + 1) + ")";
        case 1: return "!" + operand(depth + 1);
        case 2: return "(" + expression(depth + 1) + " ? " + operand(depth + 1) + " : " + operand(depth + 1) + ")";
        default: return "f(" + expression(depth + 1) + ")";
        }
    }

    std::string expression(int depth)
    {
        static const char *const ops[] = {" + ", " - ", " * ", " / ", " % ", " & ", " | ", " ^ ", " && ",
                                          " || ", " == ", " != ", " === ", " !== ", " < ", " <= ", " > ",
                                          " >= ", " << ", " >> ", " >>> ", nullptr};
        int count = 0;
        while (ops[count])
            count++;
        std::string e = (pick(6) == 0 ? "-" : "") + operand(depth);
        int terms = pick(4);
        for (int i = 0; i < terms; i++)
            e += ops[pick(count)] + operand(depth);
        return e;
    }
};

// Rows of up to four texts each run one after the other on one instance
// (a row ends at its first null, the table at a row whose first is null).
void diff_expect_rows(const char *const (*rows)[4], int passes = 2)
{
    for (int i = 0; rows[i][0]; i++) {
        std::vector<std::string> texts;
        for (int k = 0; k < 4 && rows[i][k]; k++)
            texts.push_back(rows[i][k]);
        diff_expect_same(texts, false, passes);
    }
}

const char *const diff_prelude =
    "a = 5; b = 2.5; s = \"text\"; k = 2; o = {p: 3, q: \"w\"}; arr = [4, 5, 6];\n"
    "function f(x) { return x * 2 + 1; }\nfunction g(x, y) { var t = x; return t + y; }\n";

// Statements that together use every kind of statement and expression.
const char *const diff_statements[] = {
    "var v = 1, w.x = 2, z;",
    "if (a > 2) { b = b + 1; } else { b = b - 1; }",
    "while (k < 10) { k++; s = s + k; }",
    "for (i = 0; i < 5; i++) { arr[i] = i * i; }",
    "function h(p, q) { if (p) return q; return p + q; }",
    "x = h(1, 2) + h(0, 3);",
    "y = new Object(); y.m = function (n) { return this.k + n; }; y.k = 4; r = y.m(5);",
    "t = (a << 2) >> 1;",
    "o.p += 2; o.q -= 1;",
    "c = a ? \"yes\" : \"no\";",
    "u = [1, [2, 3], {z: 1}];",
    "e = JSON.stringify(o, 0);",
    "n = s.substring(1, 3) + s.charAt(0) + s.indexOf(\"x\");",
    "q = exec(\"zz = 1;\") + eval(\"zz + 1\");",
    "boom(a);",
    "f() + ;",
    nullptr,
};

} // namespace

TEST(ScriptDiff, TheTestsOwnScripts)
{
    std::vector<std::string> texts;
    static const char *const files[] = {"script_interp_test.cpp", "script_math_test.cpp", "script_natives_test.cpp",
                                        "script_ops_test.cpp", "script_parse_test.cpp", "script_stmt_test.cpp",
                                        nullptr};
    for (int i = 0; files[i]; i++)
        diff_test_literals(diff_file(std::string(MORPHOTRACK_SOURCE_DIR "/tests/script/") + files[i]), texts);
    ASSERT_GT(texts.size(), 500u);
    // Each on an instance of its own, as a run and as expressions.
    for (const std::string &text : texts) {
        diff_expect_same({text}, false, 1);
        diff_expect_same({text}, true, 1);
    }
}

TEST(ScriptDiff, SampleScripts)
{
    diff_expect_same({diff_file(MORPHOTRACK_SOURCE_DIR "/data/pack/fenwater.js")});
    diff_expect_same({diff_file(MORPHOTRACK_SOURCE_DIR "/bench/script_drawing.js"), "r = result;"});
}

TEST(ScriptDiff, RandomExpressions)
{
    diff_expression_maker maker;
    std::vector<std::string> texts{diff_prelude};
    for (int i = 0; i < 300; i++)
        texts.push_back("x" + std::to_string(i % 7) + " = " + maker.expression(0) + ";");
    diff_expect_same(texts);
    std::vector<std::string> expressions;
    for (int i = 0; i < 200; i++)
        expressions.push_back(maker.expression(0) + "; " + maker.expression(1));
    diff_expect_same(expressions, true);
}

TEST(ScriptDiff, LoopsNearTheLimit)
{
    std::vector<std::string> texts;
    for (int n : {0, 1, 8190, 8191, 8192, 8193}) {
        std::string count = std::to_string(n);
        texts.push_back("m = 0; for (i = 0; i < " + count + "; i++) { m = m + i; }");
        texts.push_back("m = 0; while (m < " + count + ") { m++; }");
        texts.push_back("m = 0; for (i = 0; i < 3; i++) { j = 0; while (j < " + count + " / 3) { j++; m++; } }");
        texts.push_back("function loop(c) { var t = 0; while (t < c) { t++; if (t == 8000) return t; } return t; }\n"
                        "lr = loop(" + count + ");");
    }
    diff_expect_same(texts);
}

TEST(ScriptDiff, StatementsBrokenAtEveryToken)
{
    std::vector<std::string> texts;
    for (int i = 0; diff_statements[i]; i++) {
        const std::string statement = diff_statements[i];
        CScriptScanner s(statement);
        std::vector<std::pair<int32_t, int32_t>> tokens;
        for (; s.token != tok_eof; s.next_token())
            tokens.push_back({s.token_start, s.token_end});
        for (const auto &[start, end] : tokens) {
            std::string before = statement.substr(0, (size_t)start);
            std::string after = statement.substr((size_t)end + 1);
            std::string token = statement.substr((size_t)start, (size_t)(end - start + 1));
            texts.push_back(before);                          // cut before the token
            texts.push_back(before + after);                  // the token left out
            texts.push_back(before + token + " " + token + after);  // the token twice
            texts.push_back("for (ii = 0; ii < 2; ii++) { " + before + after + " }");  // in a loop
            texts.push_back("function bf() { " + before + after + " }\nbf();");  // in a function
        }
    }
    for (const std::string &text : texts)
        diff_expect_same({diff_prelude, text});
}

// Lookups that the replaying reader remembers per token must follow every
// change of the scopes and objects they searched: names made, shadowed,
// removed and objects made again, from the third pass on (the first pass of
// a loop reads other tokens than the later ones).
TEST(ScriptDiff, RememberedLookupsFollowChanges)
{
    diff_expect_same({
        "x = 1; function f() { var s = 0; for (i = 0; i < 5; i++) { s = s * 10 + x; if (i == 2) { var x = 7; } } "
        "return s; } r1 = f(); r1b = f();",
        "function g(n) { var t = 0; while (n > 0) { t = t * 10 + y; n = n - 1; if (n == 2) { var y = 5; } } "
        "return t; } y = 1; r2 = g(5);",
        "a = [1, 2, 3]; a.p = 9; s3 = 0; for (k = 0; k < 5; k++) { s3 = s3 * 10 + a.p; if (k == 2) a.remove(9); }",
        "s4 = \"\"; for (k = 0; k < 6; k++) { o = {v: k}; if (k % 2) o = {w: 1, v: k * 2}; s4 = s4 + o.v; }",
        "function h(d) { if (d == 0) return z; var z = d; return h(d - 1) + z; } z = 100; r5 = h(3);",
        "q = {}; for (k = 0; k < 4; k++) { q.m = k; var q.n = q.m + 1; r6 = q.n; q = {}; }",
        "w = 1; function m() { return w; } r7 = 0; for (k = 0; k < 4; k++) { r7 = r7 * 10 + m(); w = w + 1; }",
        "for (k = 0; k < 5; k++) { if (k == 3) { nw = 4; } r9 = nw; }",
        "b = {c: {d: 1}}; r10 = \"\"; for (k = 0; k < 5; k++) { r10 = r10 + b.c.d; if (k == 2) { b.c = {d: 2}; } }",
    });
}

// What compiled expressions must keep exactly, each run in a loop so that
// later passes evaluate the compiled tree: values shared by assignment and
// changed in place by shifts, the old value of a suffix increment, names no
// scope holds, calls with another number of arguments, errors raised inside
// calls and by operators, "this" along member chains, and nesting near the
// bound.
TEST(ScriptDiff, CompiledExpressionsKeepTheReadersEffects)
{
    std::vector<std::string> texts;
    static const char *const bodies[] = {
        "b << 1; r = a;",
        "zz + 1 = 7; r = zz;",
        "nn++; mm = nn2 + 1; r = nn;",
        "c = a++; c << 2; r = b;",
        "r = p(1);",
        "r = p(1, 2, 3);",
        "r = p(1, 2,);",
        "r = q(i,);",
        "r = i();",
        "o.m(1);",
        "r = 1 + bad();",
        "s = s + i + 1.5; r = s;",
        "r = 1.5 % 2;",
        "r = 2.5 & 1;",
        "r = s.length + [1, 2].length + \"xyz\".length;",
        "r = ob.m(i) + ob.n.m(i);",
        "r = (\"a\" && 1) + (0 || \"b\") + (\"\" && 2) + -true + !\"a\" + !0;",
        "f2().x = i; r = f2().x;",
        "r = a[a = 5];",
        "und += 1; un2 -= \"k\"; r = und + un2;",
        "(a + 1) = 3; 1 = 2; f2() = 1;",
        "r = i > 1 ? p(1, 2) : p(1);",
        "setp(ob); r = ob.p;",
        "r = ob.q.length + ob.m + ob.zz;",
        "r = (i << 40) + (-i >> 1) + (-i >>> 28) + (i << 1 << 2);",
        "r = 7 / 0 + 7 % 0 + -2147483647 - 2 + 2147483647 * 3 + 3.0 / 0;",
        "r = 1 === 1.0; r2 = 1 !== \"1\"; r3 = null == undefined; r4 = null + 1; r5 = undefined + 1;",
        "r = null; r = r + 1; r2 = un3; r2 = r2 * 2;",
        "r = ob.self.self.p + ob.self.n.k;",
        "d = 1e300 * 1e300; r = d - d; r2 = 0.1 + 0.2;",
        "k2 = i; r = k2++ + k2++ + k2-- + ++k2;",
        "r = sr(8); r2 = zr;",
        "if (i == 1) if (a > 2) x = 1; else x = 2; else { ; { x = 3; } ; }",
        "if (i == 2) return; r = i;",
        "r = (i == 1) ? sr(2) : q(sr(1));",
        "for (j = 0; j < 5; j++) { if (i == 2 && j == 3) r = {} + 1; }",
        "k3 = 0; while (k3 < 5) { k3++; if (i == 1 && k3 == 4) boom(k3); }",
        "for (j = 0; j < 5 && (j != 3 || i != 2 || bad()); j++) { r = j; }",
        "for (j = 0; j < 5; j = j + (j == 3 && i == 1 ? bad() : 1)) { r = j; }",
        "var v1 = i, v2, ob.vp = i * 2, v3 = v1 + 1,; r = v1 + v3 + ob.vp;",
        "for (j = 0; j < 3; j++) { k4 = 0; while (k4 < 2) { k4++; for (m = 0; m < 2; m++) r = j + k4 + m; } }",
        "j = 0; while (j < 9000) j++;",
        "for (j = 0; j < 9000; j++) ;",
        "for (j = 0; j < 8192 + i; j++) ;",
        nullptr,
    };
    const std::string prelude =
        "a = 5; b = a; s = \"\"; function p(x, y) { return x; } function q(x) { return x; }\n"
        "function bad() { return {} + 1; } ob = {k: 2, m: function (n) { return this.k + n; }, n: {k: 3}};\n"
        "ob.n.m = ob.m; ob.self = ob; function f2() { return ob; } function setp(o) { o.p = 9; }\n"
        "function sr(n) { if (n == 0) { return 0; zr = 1; } else { zr = n; } return n + sr(n - 1); zr = -1; }\n";
    for (int i = 0; bodies[i]; i++) {
        texts.push_back(prelude + "for (i = 0; i < 3; i++) { " + bodies[i] + " }");
        texts.push_back(prelude + "function w() { var i = 0; while (i < 3) { " + bodies[i] + " i++; } } w();");
    }
    for (const std::string &text : texts)
        diff_expect_same({text});
    // Parentheses near the nesting bound, at top level and under calls.
    std::vector<std::string> deep;
    for (int n : {390, 396, 397, 398, 399, 400, 401}) {
        std::string e = std::string((size_t)n, '(') + "1" + std::string((size_t)n, ')');
        deep.push_back("for (i = 0; i < 2; i++) { r = " + e + "; }");
        deep.push_back("function dn(k) { if (k == 0) return " + e + "; return dn(k - 1); } r = dn(2); r = dn(2);");
    }
    for (const std::string &text : deep)
        diff_expect_same({text}, false, 1);
    // Skipped blocks, nested, unbalanced and cut at the end of the text.
    for (const char *text : {"function sk(v) { if (v) { a { b } { } } else { r = 2; } return v; } r = sk(0) + sk(1);",
                             "for (i = 0; i < 3; i++) { if (i == 1) { { x = ; } } r = i; }",
                             "if (0) { { x = 1; }", "if (0) {", "if (0) { } } r = 1;", "r = 0; if (0) { if (1) { } r = 1;"})
        diff_expect_same({text});
}

// Random expressions broken at every token (cut there, the token left out,
// the token doubled), each evaluated in a loop: the compiled path must fail
// where the reader fails, after the same effects, or read what it reads.
TEST(ScriptDiff, RandomExpressionsBrokenAtEveryToken)
{
    diff_expression_maker maker;
    std::vector<std::string> texts;
    for (int i = 0; i < 8; i++) {
        const std::string expression = maker.expression(1);
        CScriptScanner s(expression);
        for (; s.token != tok_eof; s.next_token()) {
            std::string before = expression.substr(0, (size_t)s.token_start);
            std::string after = expression.substr((size_t)s.token_end + 1);
            std::string token = expression.substr((size_t)s.token_start, (size_t)(s.token_end - s.token_start + 1));
            for (const std::string &broken : {before, before + after, before + token + " " + token + after})
                texts.push_back("for (ii = 0; ii < 3; ii++) { x = " + broken + "; }");
        }
    }
    for (const std::string &text : texts)
        diff_expect_same({diff_prelude, text});
}

// Calls as all three readers must make them: recursion, errors raised deep
// inside called bodies (by natives, operators, syntax, the loop limit and
// the nesting bound), the call stack read by a native at depth, calls with
// another number of arguments, functions replaced while they run or while
// their arguments are read, arguments that change the function's parameter
// list, names shadowed by the scopes of the calls in between, results of
// bodies that return nothing, and return outside any function.
TEST(ScriptDiff, CallsKeepTheReadersEffects)
{
    static const char *const texts[] = {
        "function fib(n) { if (n < 2) return n; return fib(n - 1) + fib(n - 2); } r = fib(12);",
        "function sm(n) { if (n == 0) return 0; return n + sm(n - 1); } r = 0; for (k = 0; k < 3; k++) r = r + sm(30);",
        "function d(n) { if (n == 0) return boom(n); return d(n - 1) + 1; } r = d(5);",
        "function d(n) { if (n == 0) return {} + 1; return d(n - 1); } r = d(4);",
        "function d(n) { if (n == 0) { x = ; } return d(n - 1); } r = d(3);",
        "function d(n) { if (n > 0) return d(n - 1); x = ; } r = d(3);",
        "function d(n) { if (n > 0) return d(n - 1) + 1 return 0; } r = d(2);",
        "function d(n) { if (n == 0) return stack(); return d(n - 1); } r = d(4);",
        "function d(n) { if (n == 0) return stack(); return d(n - 1); }\n"
        "function e(n) { var t = 0; for (var k = 0; k < 3; k++) t = t + d(n + k); return t; } r = e(2);",
        "function two(a, b) { return a + b; } function d(n) { if (n == 0) return stack(); return d(n - 1); }\n"
        "r = two(stack(), d(2));",
        "ob = {m: function (n) { if (n) return this.m(n - 1); return stack(); }}; r = ob.m(3);",
        "function x1() { exec(\"y = stack();\"); return stack(); } r = x1() + y;",
        "function p2(a, b) { return a; } function d(n) { if (n == 0) return p2(1); return d(n - 1); } r = d(3);",
        "function p2(a, b) { return a; } function d(n) { if (n == 0) return p2(1, 2, 3); return d(n - 1); } r = d(3);",
        "function p2(a, b) { return a; } function d(n) { if (n == 0) return p2(1, 2,); return d(n - 1); } r = d(3);",
        "function f(n) { function f(n) { return n * 100; } return n + f(n); } r = f(1); r2 = f(2);",
        "function g(n) { return n; } function h(n) { return n * 10; } function f(n) { g = h; return g(n) + n; }\n"
        "r = f(1) + f(2);",
        "function f(a) { return a; } function g2(x, y) { return 7; } r = f(f = g2); r2 = f(1, 2);",
        "function f(a) { return a; } r = f(f.q = 1); r2 = f(1, 2); r3 = f(1);",
        "function f(a) { return a; } r = f(f.zz); r2 = f(3, 4);",
        "function fr(a) { return a; } fr[\"return\"] = 0; r = fr(1, 2); r2 = fr(5);",
        "function fr2(a) { return a + 1; } fr2[\"return\"] = 0; r = fr2(5, 9); r2 = fr2(5);",
        "x = 1; function s1(x) { return s2(); } function s2() { return x; } r = s1(5) + x;",
        "function s3(n) { var fib = 3; return s4(n); } function s4(n) { return fib; } fib = 9; r = s3(1) + fib;",
        "function dd(n) { if (n == 3) { var g = n; } if (n == 0) return g; return dd(n - 1); } g = 100; r = dd(5);",
        "function nv() { } function nr() { return; } function nu(a) { a; } r = nv() + \"|\" + nr() + nu(2);",
        "function ex() { exec(\"return 5;\"); return 1; } r = ex(); return 3; r = 4;",
        "function deep(n) { if (n == 0) return 0; return 1 + deep(n - 1); } r = deep(90); r2 = deep(200);",
        "fa = [7, 8, 0]; fa[2] = function (x) { return stack(); }; r = fa[2](fa.remove(7));",
        "fa = [7, 8, 0]; fa[2] = function () { fa.remove(7); return stack(); }; r = fa[1]();",
        "function lp(n) { if (n > 0) return lp(n - 1); var k = 0; while (k < 9000) k++; return k; } r = lp(3);",
        "function le(n) { if (n > 0) return le(n - 1); for (var j = 0; j < 5; j++) { if (j == 3) boom(j); } }\n"
        "r = le(2);",
        "function sh(n) { n << 2; return n; } v = 3; r = sh(v) + v; o = {k: 1}; function so(p) { p.k = 5; } so(o); r2 = o.k;",
        "function pv(n) { var n = n + 1; return n; } r = pv(1); function pr(n) { return ++n; } r2 = pr(1);",
        "function rr() { return rr; } r = rr()()()(); function cc(n) { return n ? cc : 0; } r2 = cc(1)(1)(0);",
        "function tt() { return this; } o = {tt: tt, k: 4}; r = o.tt().k; r2 = tt();",
        "function u1(a, b, c) { return a + b * c; } r = u1(1, u1(2, 3, 4), u1(u1(1, 1, 1), 2, 3));",
        "function nr(n) { return n * 2; } r = nr(3) << 1; r2 = nr(2)++; r3 = nr(1).x; nr(4) = 5; r4 = nr(0.5);",
        "function nr(n) { return n * 2; } r = nr(1)(); r2 = nr(2)[3];",
        "function nr(n) { return n * 2; } function ng() { return g; } g = 7; r = ng() << 1; r2 = g; r3 = ng()++;",
        nullptr,
    };
    for (int i = 0; texts[i]; i++)
        diff_expect_same({texts[i]});
    // The same calls run from loops and from later passes of loops inside
    // functions, so that trees made on the first pass are run again.
    diff_expect_same({"function fib(n) { if (n < 2) return n; return fib(n - 1) + fib(n - 2); }\n"
                      "function w() { var i = 0; var t = 0; while (i < 4) { t = t + fib(i + 3); i++; } return t; }\n"
                      "r = 0; for (k = 0; k < 3; k++) r = r + w() + stack();"});
}

// Calls of one function share what they can (a scope that keeps its integer
// arguments for the next call with the same names, parameters found by their
// place, an integer result handed back as a number): the cases where sharing
// would show. Each row is a sequence of texts run on one instance, so that
// scopes kept by one run meet the calls of the next.
TEST(ScriptDiff, CallsThatShareTheirScopes)
{
    static const char *const rows[][4] = {
        // The same body text with other parameters, and the same names at
        // other places: one token, found at different places by turns.
        {"a = 10; b = 20; function f(a) { return a * 2 + b; } r = f(1) + f(2);",
         "function f(b) { return a * 2 + b; } r2 = f(1) + f(2); r3 = f(3);", nullptr},
        {"function f(a, b) { return a - b; } function g(b, a) { return a - b; }\n"
         "r = f(5, 3) + \"|\" + g(5, 3) + \"|\" + f(9, 1) + \"|\" + g(9, 1);", nullptr},
        {"function f(a, b) { return a - b; } r = f(5, 3); r2 = f(7, 1);",
         "function f(b, a) { return a - b; } r3 = f(5, 3); r4 = f(7, 1);", nullptr},
        // As a method ("this" first) and as a plain function, by turns.
        {"function m(a) { return a * 3; } o = {k: 1}; o.m = m; r = o.m(1) + m(2) + o.m(3) + m(4);", nullptr},
        // Parameters named like globals, and read through dynamic scope.
        {"n = 100; function f(n) { return n + 1; } r = f(1) + n + f(2) + n;",
         "function s1(x) { return s2(5); } function s2(y) { return x + y; } x = 1; r = s1(10) + s1(20) + x;",
         nullptr},
        // A parameter's value kept by something else, changed in place, or
        // given children: the scope cannot keep it.
        {"function f(n) { g = n; return 0; } f(5); f(6); r = g; function f2(n) { return n; } h = f2(7); r2 = h + f2(8);",
         "function f3(n) { g3 = n; return n; } r = f3(3) << 1; r2 = g3; r3 = f3(4); r4 = g3;", nullptr},
        {"function f(n) { n.x = n; return n.x + 1; } r = f(1) + f(2) + f(3);",
         "function f4(n) { n++; n << 1; return n; } r = f4(1) + f4(2) + f4(3);", nullptr},
        {"function f(n) { r0 = n.x; n.x = n + 5; return n; } r = f(1) + f(2) + f(3); r2 = r0;",
         "function f7(n) { r0 = n.x; n.x = n + 5; return n.x; } r = f7(1) + f7(2) + f7(3); r2 = r0;", nullptr},
        // Names added to the scope while the call runs.
        {"m = 7; r0 = 0; function f(n) { r0 = r0 + m; var m = n + 1; return 0; } r = f(1) + f(2) + f(3); r2 = r0;",
         "function f(n) { var m = n + 1; return m; } r = f(1) + f(2);",
         "function f5(n) { exec(\"q = n;\"); return n; } r = f5(1) + f5(2) + q;", nullptr},
        // Other kinds of arguments into a scope that kept integers.
        {"function f(n) { return n; } r = f(1) + f(1.5) + f(2) + f(\"s\") + f(3) + f(null) + f(4);",
         "o = {v: 1}; function f6(n) { return n.v; } r = f(1) + f6(o) + f(2) + f6(o);", nullptr},
        // Argument counts changing between calls, and calls in arguments.
        {"function f(a, b) { return a + b; } r = f(1, 2); r2 = f(1); r3 = f(3, 4); r4 = f(1, 2, 3);",
         "r = f(f(1, 2), f(f(3, 4), 5)); r2 = f(6, 7);", nullptr},
        // Errors in the middle of the arguments of a call whose scope was
        // kept, then the next calls.
        {"function f(a, b) { return a + b; } r = f(1, 2) + f(3, 4);", "r = f(5, boom(6));",
         "r = f(7, 8) + f(9, 10);", "r = f(f(1, 1), f(2, boom(3)));"},
        {"function f(a, b) { return a + b; } r = f(1, 2);", "r = f(5, zz + );", "r = f(7, 8);", nullptr},
        // Recursion: the inner calls' arguments never show in the outer's.
        {"function g(n) { if (n > 0) g(n - 1); return n; } r = g(5) + g(3);",
         "function h(n, m) { if (n > 0) { m = h(n - 1, m + n); } return m + n; } r = h(6, 0) + h(2, 1);", nullptr},
        // The function's parameter list changing between calls.
        {"function f(a) { return a; } r = f(1); f.b = 2; r2 = f(3, 4); r3 = f(5, 6);", "r = f(7); r2 = f(8, 9);",
         nullptr},
        // The function's name changed by its own argument: the stack still
        // shows the name the call started with.
        {"function f(n) { if (n == 0) return stack(); return f(n - 1); } r = f(3); r2 = f(f = 1);", nullptr},
        // The first parameter read at its place: after "this" in a method
        // call, first in a plain one, and a name in the same body that is
        // no parameter, by turns on one token.
        {"function f(a, b) { return a * 10 + b; } o = {m: f}; r = f(1, 2) + o.m(3, 4) + f(5, 6) + o.m(7, 8);",
         "function f(b, a) { return a * 10 + b; } r2 = f(1, 2) + o.m(3, 4); a = 9; function f(c) { return a + c; }"
         " r3 = f(1) + o.m(2);",
         nullptr},
        // Calls inside for-in, methods of arrays, and a nested function
        // reading its caller's variables (lookup is dynamic).
        {"a = [3, 1, 2]; t = 0; function f(x) { return x * 2; } for (k in a) t = t + f(a[k]) + f(k); r = t;",
         "Array.twice = function (n) { return n * 2 + this.length; }; r = a.twice(4) + a.twice(a.twice(1));"
         " r2 = a.contains(f(1)) + a.join(f(0));",
         "function outer(n) { var k = n + 1; function inner(m) { return k + m + n; } return inner(2); }"
         " r = outer(1) + outer(5); r2 = outer(outer(0));"},
        {nullptr},
    };
    diff_expect_rows(rows);
}

// A call runs the body its function has now, even when a body of the same
// value ran before at the same depth: a function rewritten in place between
// calls and during its own recursion (clone writes into a "return"
// parameter, which a function with parameters is shared into), replaced by
// assignment or redefined inside its own call, and different values with
// the same text (closures made by every call, copies). The texts after the
// rewrite show what the rewritten function runs.
TEST(ScriptDiff, CallsRunTheBodyTheFunctionHasNow)
{
    static const char *const rewrite = "Object.clone[\"return\"] = 0;\n";
    static const char *const rows[][4] = {
        {rewrite, "function f(n) { return n + 1; } function g(n) { return n * 10; } r = f(2) + f(3);",
         "g.clone(f); r2 = f(2) + f(3); function g(n) { return n - 1; } g.clone(f); r3 = f(2);", nullptr},
        // Recursion that fills the kept bodies of several depths, then the
        // same depths with the rewritten text; and a rewrite halfway down.
        {rewrite,
         "function h(n) { if (n == 0) return 1000; return h(n - 1) + 10; }\n"
         "function f(n) { if (n == 0) { h.clone(f); return 0; } return f(n - 1) + 1; } r = f(4); r2 = f(4);",
         "function f(n) { if (n == 2) h.clone(f); if (n == 0) return 0; return f(n - 1) + 1; } r3 = f(4) + f(4);",
         nullptr},
        {rewrite,
         "function fib(n) { if (n < 2) return n; return fib(n - 1) + fib(n - 2); }\n"
         "function twice(n) { if (n < 2) return n * 2; return twice(n - 1) + twice(n - 2); }\n"
         "r = fib(8); twice.clone(fib); r2 = fib(8) + twice(8); fib.clone(twice); r3 = twice(3);",
         nullptr},
        // Replaced by assignment, and redefined inside its own call.
        {"function f(n) { return n + 1; } function g(n) { return n * 10; } r = f(1); f = g; r2 = f(1);",
         "f = function (n) { return n - 1; }; r3 = f(1) + g(1);",
         "function d(n) { if (n > 0) { exec(\"function d(n) { return n * 7; }\"); return d(n - 1) + d(0); } return n; }"
         " r4 = d(3) + d(3);",
         nullptr},
        // The same text in other values, and other texts at one depth by turns.
        {"function outer(n) { var q = function (m) { return m + n; }; return q(1) + q(2); } r = outer(1) + outer(5);",
         "function f(n) { return n + 1; } k = f.clone(); r2 = k(1) + f(1); k.x = 1; r3 = k(2) + f(2);",
         "function a(n) { return n + 1; } function b(n) { return a(n) * 2; } r4 = a(1) + b(1) + a(2) + b(2);",
         nullptr},
        {nullptr},
    };
    diff_expect_rows(rows, 1);
    // The rewrite really happens in place: the value f names runs g's body.
    script_runner run;
    run.in.token_cache = true;
    run.in.compile_expressions = true;
    EXPECT_EQ(run.run(std::string(rewrite) + rows[0][1] + rows[0][2]).error, "");
    EXPECT_EQ(run.value("r + \"|\" + r2 + \"|\" + r3"), "7|50|1");
    EXPECT_EQ(run.run(std::string(rows[1][1]) + rows[1][2]).error, "");
    EXPECT_EQ(run.value("r + \"|\" + r2 + \"|\" + r3"), "4|1040|2053");
}

// The call path's short steps: an operator with an integer literal on its
// right (the first parameter read in place when it holds an integer, any
// other operand the general way), a function called by its bare name (found
// in a call scope, in root, nowhere, or not a function), and the compiled
// body a kept scanner remembers, met by other bodies at the same depth and
// by a body the compiler leaves to the reader.
TEST(ScriptDiff, CallsByTheirShortSteps)
{
    static const char *const ops =
        "function ops(x) { return (x + 3) + \",\" + (x - 3) + \",\" + (x * 3) + \",\" + (x / 2) + \",\" +"
        " (x / 0) + \",\" + (x % 3) + \",\" + (x % 0) + \",\" + (x & 6) + \",\" + (x | 6) + \",\" +"
        " (x ^ 6) + \",\" + (x == 2) + \",\" + (x != 2) + \",\" + (x < 2) + \",\" + (x <= 2) + \",\" +"
        " (x > 2) + \",\" + (x >= 2) + \",\" + (x === 2) + \",\" + (x !== 2); }\n";
    static const char *const rows[][4] = {
        // Every operator on every kind of first parameter, by turns on one
        // token, and the same parameter second (after another, after "this").
        {ops,
         "r = ops(2) + \"|\" + ops(-7) + \"|\" + ops(2.5) + \"|\" + ops(\"s\") + \"|\" + ops(null) + \"|\" +"
         " ops(7);",
         "r2 = ops(undefined) + \"|\" + ops({}) + \"|\" + ops([4]) + \"|\" + ops(2147483647) + \"|\" + ops(3);",
         "function two(a, x) { return (x - 1) * 10 + (a < 2); } o = {m: two}; r3 = two(1, 5) + o.m(4, 2) + two(0, 1.5);"},
        // A literal on the right of names that are no parameter: globals,
        // locals, names no scope holds, and a parameter changed by the call.
        {"g = 5; function f(n) { var k = n * 2; return (k - 1) + (g + 1) + (zz - 1) + (n < 3); } r = f(1) + f(4);",
         "function h(n) { n = n + 0.5; return n - 1; } r2 = h(2) + h(3); r3 = (g - 1) + (nope + 1);",
         "function i(n) { n.q = 1; return (n - 1) + (n.q + 1); } r4 = i(3) + i(4); function j(n) { n++; return n < 3; }"
         " r5 = j(1) + j(2) + j(3);",
         nullptr},
        // Calls by a bare name: a global, a local function, a parameter
        // holding one, a name that holds no function, and one no scope holds.
        {"function sq(n) { return n * n; } function loc(n) { var f = function (m) { return m + 1; }; return f(n) + sq(n); }"
         " function par(g, n) { return g(n); } r = loc(2) + par(sq, 3) + par(loc, 1);",
         "nf = 3; function bad(n) { return nf(n); } r2 = bad(1);", "function bad2(n) { return nothere(n); } r3 = bad2(1);",
         "function bad3(n) { return n(1); } r4 = bad3(sq) + bad3(2);"},
        // Kept bodies: two functions taking turns at one depth, one with a
        // body the compiler leaves to the reader (for ... in), in recursion.
        {"o = {a: 1, b: 2}; function walk(n) { var t = 0; for (k in o) t = t + o[k]; if (n > 0) return t + step(n - 1);"
         " return t; } function step(n) { if (n < 1) return 0; return walk(n - 1) + n; } r = walk(5) + step(5);",
         "function fib(n) { if (n < 2) return n; return fib(n - 1) + fib(n - 2); } r2 = fib(10) + walk(3) + fib(9);",
         "function again(n) { if (n < 2) return walk(n) + fib(n); return again(n - 1) + again(n - 2); } r3 = again(8);",
         nullptr},
        {nullptr},
    };
    diff_expect_rows(rows);
    // The fast steps give the language's results, not only the reader's.
    script_runner run;
    run.in.token_cache = true;
    run.in.compile_expressions = true;
    EXPECT_EQ(run.run(std::string(ops) + "r = ops(2) + \"|\" + ops(7) + \"|\" + ops(2);").error, "");
    EXPECT_EQ(run.value("r"), "5,-1,6,1,0,2,0,2,6,4,1,0,0,1,0,1,1,0|10,4,21,3,0,1,0,6,7,1,0,1,0,0,1,1,0,1|"
                              "5,-1,6,1,0,2,0,2,6,4,1,0,0,1,0,1,1,0");
    EXPECT_EQ(run.run("function fib(n) { if (n < 2) return n; return fib(n - 1) + fib(n - 2); } r = fib(18);").error, "");
    EXPECT_EQ(run.value("r"), "2584");
}

// Concatenation and the string natives read their operands' texts in place:
// a value joined to itself, numbers formatted into their own text on either
// side, and methods on long texts, on numbers and without a "this".
TEST(ScriptDiff, TextsReadInPlace)
{
    diff_expect_same({"s = \"ab\"; r = s + s; n = 1.5; r2 = n + \"\" + n; r3 = n + n + \"|\" + (n + \"\") + n;",
                      "k = 7; r4 = k + \"\" + k + k; u = \"x\" + zz + null + o.q; t = \"\"; for (i = 0; i < 300; i++)"
                      " t = t + i + \";\"; r5 = t.length + t.charAt(500) + t.substring(10, 20) + t.indexOf(\"299\");",
                      "r6 = t.charCodeAt(7) + t.indexOf(t) + t.charAt(-1) + t.substring(5, 2) + charAt(1) + indexOf(\"x\");"
                      " function ff(a) { return a; } r7 = (\"\" + ff).length + (ff + ff).length;"});
}

// Arrays and objects long enough to be looked up through their tables
// (and short ones beside them): built, holed, emptied, reordered, cloned,
// written as JSON and read by odd keys. The readers must agree, and after
// every text each value's lookups must answer as a walk of its list.
TEST(ScriptDiff, ArraysAndTablesThroughTheirLookupTables)
{
    static const char *const texts[] = {
        // Built by index, by literal and by appending at the length.
        "a = []; for (i = 0; i < 40; i++) { a[i] = i * 2; } la = a.length; s = 0; "
        "for (i = 0; i < a.length; i++) { s = s + a[i]; }",
        "b = [0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19]; b[b.length] = 12; b[b.length] = 13; lb = b.length; "
        "jb = b.join(\",\"); cb = b.contains(21) + b.contains(22);",
        "p = []; for (i = 0; i < 30; i++) { p[p.length] = i % 7; } lp = p.length; jp = p.join(\"\");",
        // Holes: reading a missing element makes it, undefined.
        "h = []; h[3] = 1; for (i = 10; i < 30; i = i + 3) { h[i] = i; } lh = h.length; jh = h.join(\",\"); "
        "x = h[5]; lh2 = h.length; eh = JSON.stringify(h, 0);",
        // Removal closes up the indexes; the last element's going shortens.
        "r = []; for (i = 0; i < 30; i++) { r[i] = i % 4; } r.remove(2); lr = r.length; jr = r.join(\"-\"); "
        "r.remove(0); r.remove(1); lr2 = r.length; r.remove(3); lr3 = r.length; r[0] = 5; jr2 = r.join(\"-\");",
        "st = []; t = 0; for (k = 0; k < 3; k++) { for (i = 0; i < 20; i++) { st[t] = i; t = t + 1; } "
        "for (i = 0; i < 15; i++) { t = t - 1; st.remove(st[t]); } } lst = st.length; jst = st.join(\",\");",
        // Reordered by a sort written in the script, on small objects.
        "it = []; sd = 7; for (i = 0; i < 25; i++) { sd = (sd * 31 + 11) % 101; it[i] = {key: sd, id: i}; } "
        "for (i = 1; i < 25; i++) { c = it[i]; j = i - 1; while (j >= 0 && it[j].key > c.key) "
        "{ it[j + 1] = it[j]; j = j - 1; } it[j + 1] = c; } so = \"\"; "
        "for (i = 0; i < 25; i++) { so = so + it[i].id + \" \"; }",
        // Clone: the copy has its own table, the prototype is shared.
        "c = []; for (i = 0; i < 15; i++) { c[i] = {v: i}; } c.tag = 5; c.prototype = {q: 1}; d = c.clone(); "
        "d[3].v = 99; d[20] = 1; d.prototype.q = 2; cv = c[3].v + \"/\" + d[3].v + \"/\" + c.length + \"/\" + "
        "d.length + \"/\" + d.tag + \"/\" + c.prototype.q; ec = JSON.stringify(d, 0);",
        // String keys on arrays, numbers written oddly, negative and
        // non-integer indexes.
        "sa = []; for (i = 0; i < 20; i++) { sa[i] = i; } sa.name = \"n\"; sa[\"k\"] = 1; sa[\"5\"] = 55; "
        "sa[\"007\"] = 7; ls = sa.length; sa[\"25\"] = 1; ls2 = sa.length; sa[\"0100\"] = 3; ls3 = sa.length; "
        "v5 = sa[5]; v7 = sa[7]; es = JSON.stringify(sa, 0);",
        "ng = []; for (i = 0; i < 24; i++) { ng[i] = i; } ng[-1] = 5; ng[1.0] = 6; ng[2.5] = 7; ln = ng.length; "
        "v1 = ng[1]; v2 = ng[-1]; v3 = ng[1.0]; v4 = ng[\"1\"] + ng[0 - 1]; en = JSON.stringify(ng, 0);",
        // The length cannot be assigned.
        "lz = []; for (i = 0; i < 20; i++) { lz[i] = i; } lz.length = 0; l2 = lz.length;",
        // An index far past the others, then elements below it.
        "hu = []; hu[2000000000] = 1; lh = hu.length; for (i = 0; i < 20; i++) { hu[i] = i; } lh2 = hu.length; "
        "hu.remove(1); lh3 = hu.length; vh = hu[1999999999] + hu[5];",
        // Nested arrays.
        "g = []; for (y = 0; y < 20; y++) { g[y] = []; for (x = 0; x < 20; x++) { g[y][x] = x * y; } } "
        "gs = g[19][19] + g[3][4] + g.length + g[5].length; eg = JSON.stringify(g[2], 0);",
        // A table of string keys, read, replaced, and keys repeated in a literal.
        "tb = {}; for (i = 0; i < 300; i++) { tb[\"k\" + i] = i; } tb.k5 = -1; tk = tb.k5 + tb[\"k299\"]; "
        "tm = tb.missing; tc = tb.k0;",
        "dup = {a: 1, b: 2, c: 3, d: 4, e: 5, f: 6, g: 7, h: 8, i: 9, j: 10, k: 11, l: 12, m: 13, n: 14, "
        "o: 15, p: 16, q: 17, a: 18}; da = dup.a; ed = JSON.stringify(dup, 0);",
        "n9 = {}; for (i = 0; i < 24; i++) { n9[i] = i; } n9[\"x\"] = 1; l9 = n9.length; e9 = JSON.stringify(n9, 0); "
        "n9.dump();",
        // Arguments and scopes with many names.
        "function many(a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, a16, a17) "
        "{ var l1 = a0 + a17; var l2 = a5; return l1 + l2; } "
        "mr = many(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18) + many(18, 17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1);",
        nullptr,
    };
    std::vector<std::string> all;
    for (int i = 0; texts[i]; i++)
        all.push_back(texts[i]);
    diff_expect_same(all, false, 1);
    script_runner run;
    for (const std::string &text : all) {
        script_outcome o = run.run(text);
        EXPECT_EQ(o.error, "") << text;
        EXPECT_TRUE(index_check_tree(run.in.root, {"length", "prototype", "x", "0", "25", "-1"})) << text;
    }
    diff_break_cycles(run.in.root);
}
