// Runs scripts on an interpreter with the standard natives and gives back
// what a person would see: the error text, what went to standard output,
// and the values left behind.
#pragma once

#include "script/script_interp.h"
#include "script/script_natives.h"

#include <gtest/gtest.h>

#include <string>

struct script_outcome {
    std::string error;  // empty when the run ended normally
    std::string out;    // standard output of the run
};

class script_runner {
public:
    CScriptInterpreter in;

    // The standard natives, and boom(x), which throws "bang " + x.
    script_runner()
    {
        js_register_general_natives(&in);
        js_register_math_natives(&in);
        in.add_native("function boom(x)", [](CScriptValue *scope, void *) {
            throw new CScriptException("bang " + scope->get_parameter("x")->get_string());
        }, nullptr);
    }

    script_outcome run(const std::string &text)
    {
        script_outcome o;
        testing::internal::CaptureStdout();
        try {
            in.execute(text);
        } catch (CScriptException *e) {
            o.error = e->text;
            delete e;
        }
        o.out = testing::internal::GetCapturedStdout();
        return o;
    }

    // The text of an expression's value, or "!" and the error text.
    std::string value(const std::string &expression)
    {
        testing::internal::CaptureStdout();
        std::string text;
        try {
            text = in.evaluate(expression);
        } catch (CScriptException *e) {
            text = "!" + e->text;
            delete e;
        }
        testing::internal::GetCapturedStdout();
        return text;
    }
};
