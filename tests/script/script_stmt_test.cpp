// Loop statements: the pass limit with its trace and message, and where
// errors inside loops are reported.
#include "script_test_run.h"

#include <gtest/gtest.h>

TEST(ScriptLoops, TheLimitCountsBodyRuns)
{
    struct row {
        const char *script;
        const char *runs;   // the body's run count afterwards
        bool fails;
        const char *kind;
    };
    static const row rows[] = {
        {"n = 0; for (i = 0; i < 8191; i++) { n++; }", "8191", false, "FOR"},
        {"n = 0; for (i = 0; i < 8192; i++) { n++; }", "8192", true, "FOR"},
        {"n = 0; for (i = 0; 1; i++) { n++; }", "8193", true, "FOR"},
        {"n = 0; while (n < 8191) { n++; }", "8191", false, "WHILE"},
        {"n = 0; while (n < 8192) { n++; }", "8192", true, "WHILE"},
        {"n = 0; while (1) { n++; }", "8193", true, "WHILE"},
        // Each loop statement has its own count.
        {"n = 0; for (i = 0; i < 3; i++) { for (j = 0; j < 5000; j++) { n++; } }", "15000", false, "FOR"},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.script);
        script_runner run;
        script_outcome o = run.run(r.script);
        EXPECT_EQ(run.value("n"), r.runs);
        if (!r.fails) {
            EXPECT_EQ(o.error, "");
            EXPECT_EQ(o.out, "");
            continue;
        }
        std::string at = "(line: 1, col: " + std::to_string(std::string(r.script).size() - 1) + ")";
        EXPECT_EQ(o.error, "Error LOOP_ERROR at " + at);
        // The trace of root comes first, then the message.
        EXPECT_EQ(o.out.rfind("'' = '' OBJECT \n 'String' = '' OBJECT \n", 0), 0u);
        EXPECT_NE(o.out.find(" 'n' = '" + std::string(r.runs) + "' INTEGER \n"), std::string::npos);
        std::string message = std::string(r.kind) + " Loop exceeded 8192 iterations at " + at + "\n";
        ASSERT_GE(o.out.size(), message.size());
        EXPECT_EQ(o.out.substr(o.out.size() - message.size()), message);
        EXPECT_TRUE(run.in.view_scanners.empty());
    }
    script_runner run;
    run.run("n = 0; for (i = 0; i < 8192; i++) { n++; }");
    EXPECT_EQ(run.value("i"), "8192");
}

TEST(ScriptLoops, ErrorsInsideLoopsAndFunctions)
{
    script_runner run;
    // The position comes from the view the loop was reading.
    EXPECT_EQ(run.run("x = 0;\nwhile (x < 5) { x++; if (x == 3) boom(x); }").error,
              "Error bang 3\n0: boom from (line: 2, col: 46) at (line: 2, col: 46)");
    EXPECT_EQ(run.value("x"), "3");
    EXPECT_EQ(run.run("function spin() {\n  while (1) { }\n}\nspin();").error,
              "Error LOOP_ERROR\n0: spin from (line: 4, col: 41) at (line: 4, col: 41)");
    // The instance carries on with the next run.
    EXPECT_EQ(run.run("for (k = 0; k < 3; k++) { y = k; }").error, "");
    EXPECT_EQ(run.value("y"), "2");
    EXPECT_EQ(run.in.scanner, nullptr);
    EXPECT_TRUE(run.in.view_scanners.empty());
}

TEST(ScriptLoops, ReturnLeavesLoopsAndSkipsTheRest)
{
    script_runner run;
    EXPECT_EQ(run.run("function f() { for (i = 0; i < 100; i++) { while (1) { if (i == 4) return i * 10; i++; } } "
                      "after = 1; }\nr = f();")
                  .error,
              "");
    EXPECT_EQ(run.value("r"), "40");
    EXPECT_EQ(run.value("after"), "undefined");
}

// The dump before the loop error stops where values nest too deep: a global
// that holds itself must not turn the loop error into a depth error.
TEST(ScriptLoops, LimitWithASelfHoldingGlobal)
{
    struct row {
        const char *script;
        const char *kind;
    };
    static const row rows[] = {
        {"o = {}; o.o = o; while (1) { }", "WHILE"},
        {"o = {}; o.o = o; for (i = 0; 1; i++) { }", "FOR"},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.script);
        script_runner run;
        script_outcome o = run.run(r.script);
        std::string at = "(line: 1, col: " + std::to_string(std::string(r.script).size() - 1) + ")";
        EXPECT_EQ(o.error, "Error LOOP_ERROR at " + at);
        std::string message = std::string(r.kind) + " Loop exceeded 8192 iterations at " + at + "\n";
        ASSERT_GE(o.out.size(), message.size());
        EXPECT_EQ(o.out.substr(o.out.size() - message.size()), message);
        // root, o at depth 1, then o.o down to the limit and no further.
        std::string deepest = std::string(1000, ' ') + "'o' = '' OBJECT \n";
        EXPECT_NE(o.out.find(deepest), std::string::npos);
        EXPECT_EQ(o.out.find(" " + deepest), std::string::npos);
        run.in.root->find_child("o")->value->remove_all_children();  // lets the cycle go
    }
}
