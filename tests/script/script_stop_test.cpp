// Runs that never end inside the nesting and loop limits (work that doubles
// with every level) are stopped from outside: by the quit request, raised on
// another thread while the run goes on, and by the instance's budget. The
// stop leaves the instance fit for the next run.
#include "script_test_run.h"

#include "core/core_state.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

namespace {

// Each calls started() once its endless part is about to begin.
const char *const endless_texts[] = {
    // Two calls per level: 2^60 calls, 60 levels deep.
    "function f(d) { if (d > 0) { f(d - 1); f(d - 1); } } started(); f(60);",
    // Loops inside the loop limit, nested: 8000^3 passes.
    "started(); for (i = 0; i < 8000; i++) for (j = 0; j < 8000; j++) for (k = 0; k < 8000; k++) { x = k; }",
    // The same work through while loops and a nested run.
    "started(); exec(\"a = 0; while (a < 8000) { a++; b = 0; while (b < 8000) { b++; c = 0; "
    "while (c < 8000) { c++; } } }\");",
};

// The three ways of reading a text: compiled, read by the parser from kept
// tokens, and scanned afresh.
struct reading {
    bool cache, compile;
};
const reading readings[] = {{true, true}, {true, false}, {false, false}};

class script_stop : public testing::Test {
protected:
    script_runner run;
    std::atomic<bool> started{false};

    void SetUp() override
    {
        engine_state_restart();
        run.in.add_native("function started()", [](CScriptValue *, void *user) {
            static_cast<std::atomic<bool> *>(user)->store(true);
        }, &started);
    }
    void TearDown() override { engine_state_restart(); }

    // Runs text, and gives the stop's reason (0 for none) and text.
    int run_to_stop(const std::string &text, std::string &message)
    {
        try {
            run.in.execute(text);
        } catch (CScriptException *e) {
            message = e->text;
            delete e;
            return run.in.stopped();
        }
        return 0;
    }
    void expect_fit_for_more()
    {
        EXPECT_EQ(run.value("1 + 2"), "3");
        EXPECT_EQ(run.run("function g(n) { return n * 2; } y = g(21);").error, "");
        EXPECT_EQ(run.value("y"), "42");
    }
};

TEST_F(script_stop, a_quit_request_from_another_thread_stops_the_run)
{
    for (const reading &r : readings)
        for (const char *text : endless_texts) {
            SCOPED_TRACE(text);
            engine_state_restart();
            started = false;
            run.in.token_cache = r.cache;
            run.in.compile_expressions = r.compile;
            std::thread quitter([this] {
                while (!started)
                    std::this_thread::yield();
                engine_state_request(engine_quitting);
            });
            std::string message;
            int reason = run_to_stop(text, message);
            quitter.join();
            EXPECT_EQ(reason, js_stop_quit) << message;
            EXPECT_EQ(message, "stopped: the program is quitting");
            engine_state_restart();
            expect_fit_for_more();
        }
}

TEST_F(script_stop, the_budget_stops_the_run)
{
    run.in.budget_ms = 20;
    for (const reading &r : readings)
        for (const char *text : endless_texts) {
            SCOPED_TRACE(text);
            run.in.token_cache = r.cache;
            run.in.compile_expressions = r.compile;
            std::string message;
            EXPECT_EQ(run_to_stop(text, message), js_stop_budget) << message;
            EXPECT_EQ(message, "stopped: ran longer than 20 ms");
            expect_fit_for_more();
        }
}

TEST_F(script_stop, without_a_budget_or_a_quit_a_long_run_ends_normally)
{
    // 2^14 calls and a loop to its limit: well past the steps between two
    // looks, and nothing stops them.
    std::string message;
    EXPECT_EQ(run_to_stop("n = 0; function f(d) { n++; if (d > 0) { f(d - 1); f(d - 1); } } f(13);"
                          "for (i = 0; i < 8000; i++) { n++; }",
                          message),
              0)
        << message;
    EXPECT_EQ(run.value("n"), "24383");
}

}  // namespace
