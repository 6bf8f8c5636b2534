// One instance of the script language: a global object and the runs made
// against it. A run reads its text once and evaluates while it parses
// (recursive descent, every parser operation taking an execute flag by
// reference; with the flag false it reads the same tokens without effect).
// Whatever a run leaves in root stays for the next run.
//
// An instance has no lock: one thread at a time runs it. Instances share
// nothing, so different instances may run on different threads at once.
#pragma once

#include "script/script_scanner.h"
#include "script/script_value.h"

#include <memory>
#include <string>
#include <vector>

class CScriptInterpreter {
public:
    CScriptValue *root;                 // the global object; one count held
    CScriptScanner *scanner;            // what the parser reads now; null between runs
    std::vector<CScriptValue *> scopes; // innermost last; a run starts with [root]
    std::vector<std::string> callstack; // "name from (line: .., col: ..)", outermost first
    CScriptValue *string_class;         // also root's "String"; one count held
    CScriptValue *object_class;         // also root's "Object"
    CScriptValue *array_class;          // also root's "Array"

    // View scanners that loop statements make over their condition, body and
    // iteration. A loop pushes its views here and pops them when it ends;
    // when an error leaves a loop its views stay until the run around it has
    // taken the error position from the current one, then the run drops them.
    std::vector<std::unique_ptr<CScriptScanner>> view_scanners;

    // Parser recursion in progress (nested expressions, blocks and calls);
    // js_nesting_guard bounds it so that no script exhausts the native stack.
    int nesting;

    CScriptInterpreter();
    ~CScriptInterpreter();
    CScriptInterpreter(const CScriptInterpreter &) = delete;
    CScriptInterpreter &operator=(const CScriptInterpreter &) = delete;

    // Runs a text of statements. Errors: a new CScriptException whose text
    // is "Error " + message + call lines + " at " + position.
    void execute(const std::string &text);
    // The value of the last of a text of expressions separated by ";".
    CScriptValueRef evaluate_ref(const std::string &text);
    // Its plain text (CScriptValue::get_string).
    std::string evaluate(const std::string &text);
    // The first child of that name, searching scopes from the innermost out.
    CScriptValueRef *find_in_scopes(const std::string &name) const;

    // Registers a native under a declaration such as "function Math.sin(a)".
    void add_native(const std::string &declaration, js_native_fn callback, void *user_data);

    // The parser. Each level returns a reference: owned (a child somewhere;
    // never released by the parser), temporary (owned 0; released by its
    // user with js_release_temp), or null when the text ended where an
    // operand was expected. Called only from a run.
    void statement(bool &execute);
    void block(bool &execute);
    CScriptValueRef *parse_function_definition();
    void parse_parameter_list(CScriptValue *function);
    CScriptValueRef *parse_assignment(bool &execute);
    CScriptValueRef *parse_conditional(bool &execute);
    CScriptValueRef *parse_logic(bool &execute);
    CScriptValueRef *parse_comparison(bool &execute);
    CScriptValueRef *parse_shift(bool &execute);
    CScriptValueRef *parse_additive(bool &execute);
    CScriptValueRef *parse_multiplicative(bool &execute);
    CScriptValueRef *parse_unary(bool &execute);
    CScriptValueRef *parse_primary(bool &execute);
    CScriptValueRef *function_call(bool &execute, CScriptValueRef *function, CScriptValue *parent);
    CScriptValueRef *find_in_prototype(CScriptValue *object, const std::string &name);

    // The tail of an assignment whose left side has been read: "=", "+=" or
    // "-=" and the right side. Shared by parse_assignment and evaluate_ref.
    CScriptValueRef *assignment_rest(bool &execute, CScriptValueRef *left);
    // The result rule of the operator levels: a new value for the left
    // operand goes into it when it is a temporary, else into a new temporary.
    static CScriptValueRef *take_result(CScriptValueRef *left, CScriptValue *result);

private:
    struct run_state;
    void run_begin(run_state &state, const std::string &text);
    void run_end(run_state &state);
    [[noreturn]] void run_fail(run_state &state, CScriptException *error);
};

// Deeper parser recursion than this ends the run with a CScriptException.
// Sized for the native stack of a render worker with room to spare.
constexpr int js_nesting_limit = 500;

// Counts one level of parser recursion for as long as it lives; every
// recursive path of the parser (expressions, blocks, calls) passes one.
class js_nesting_guard {
public:
    explicit js_nesting_guard(CScriptInterpreter &interp);
    ~js_nesting_guard() { interp.nesting--; }
    js_nesting_guard(const js_nesting_guard &) = delete;
    js_nesting_guard &operator=(const js_nesting_guard &) = delete;

private:
    CScriptInterpreter &interp;
};

// Holds a parser result and releases it when it is a temporary, also when an
// exception passes; release() hands it on instead.
class js_temp_hold {
public:
    explicit js_temp_hold(CScriptValueRef *r = nullptr) : ref(r) {}
    ~js_temp_hold() { js_release_temp(ref); }
    js_temp_hold(const js_temp_hold &) = delete;
    js_temp_hold &operator=(const js_temp_hold &) = delete;
    CScriptValueRef *get() const { return ref; }
    CScriptValueRef *operator->() const { return ref; }
    void reset(CScriptValueRef *r) { if (r != ref) { js_release_temp(ref); ref = r; } }
    CScriptValueRef *release() { CScriptValueRef *r = ref; ref = nullptr; return r; }

private:
    CScriptValueRef *ref;
};
