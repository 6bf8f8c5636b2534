// The standard natives of the script language. Every interpreter the engine
// makes registers the general set first, then its own natives and the Math
// set, before its first run.
#pragma once

class CScriptInterpreter;

// exec, eval, trace, Object.dump and clone, the random numbers, the String,
// Integer, JSON and Array members. exec, eval and trace keep the interpreter
// as their user data.
void js_register_general_natives(CScriptInterpreter *interp);
// Math.abs to Math.sqrt and the global int, sin and cos.
void js_register_math_natives(CScriptInterpreter *interp);
