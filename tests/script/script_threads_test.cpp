// Instances on different threads share nothing: eight run the same script at
// once and give the result one instance gives alone, and an instance handed
// from thread to thread (one at a time) goes on as if it had stayed.
#include "script_test_run.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

const char *const threads_script =
    "function cell(x, y) { var o = {x: x, y: y}; return (o.x * 31 + o.y * 17) & 255; }\n"
    "function row(y) { var s = 0; for (x = 0; x < 40; x++) { s = s + cell(x, y); } return s; }\n"
    "total = 0; text = \"\";\n"
    "for (y = 0; y < 30; y++) { total = (total + row(y)) % 100003; text = text + (total % 10); }\n"
    "result = total + \"|\" + text;";

// Without capturing standard output (one capture at a time): the script
// prints nothing.
std::string threads_run(CScriptInterpreter &in)
{
    try {
        in.execute(threads_script);
        return in.evaluate("result");
    } catch (CScriptException *e) {
        std::string text = e->text;
        delete e;
        return text;
    }
}

}  // namespace

TEST(ScriptThreads, EightInstancesAtOnce)
{
    std::string alone;
    {
        script_runner run;
        alone = threads_run(run.in);
    }
    ASSERT_EQ(alone.find("Error"), std::string::npos) << alone;
    std::vector<std::string> results(8);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < results.size(); t++)
        threads.emplace_back([&results, t] {
            CScriptInterpreter in;
            js_register_general_natives(&in);
            js_register_math_natives(&in);
            for (int pass = 0; pass < 2; pass++)
                results[t] = threads_run(in);
        });
    for (std::thread &t : threads)
        t.join();
    for (const std::string &r : results)
        EXPECT_EQ(r, alone);
}

TEST(ScriptThreads, AnInstanceHandedBetweenThreads)
{
    script_runner run;
    std::string first = threads_run(run.in);
    std::string second;
    std::thread([&] { second = threads_run(run.in); }).join();
    std::string third = threads_run(run.in);
    EXPECT_EQ(second, first);
    EXPECT_EQ(third, first);
}
