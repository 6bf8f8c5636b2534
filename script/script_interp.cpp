// The interpreter instance: its global object and class objects, and the
// runs (execute, evaluate) with their error wrapping.
#include "script/script_interp.h"

#include <exception>

CScriptInterpreter::CScriptInterpreter()
    : root(nullptr), scanner(nullptr), string_class(nullptr), object_class(nullptr), array_class(nullptr),
      nesting(0)
{
    root = new CScriptValue(std::string(), jsv_object);
    root->ref_count++;
    string_class = new CScriptValue(std::string(), jsv_object);
    string_class->ref_count++;
    array_class = new CScriptValue(std::string(), jsv_object);
    array_class->ref_count++;
    object_class = new CScriptValue(std::string(), jsv_object);
    object_class->ref_count++;
    root->add_child("String", string_class);
    root->add_child("Array", array_class);
    root->add_child("Object", object_class);
}

// The engine keeps its instances for the whole process; tests and tools
// that make their own give everything back here. Values that hold
// themselves through their children are not collected.
CScriptInterpreter::~CScriptInterpreter()
{
    view_scanners.clear();
    object_class->unref();
    array_class->unref();
    string_class->unref();
    root->unref();
}

CScriptValueRef *CScriptInterpreter::find_in_scopes(const std::string &name) const
{
    for (size_t i = scopes.size(); i-- > 0;)
        if (CScriptValueRef *r = scopes[i]->find_child(name))
            return r;
    return nullptr;
}

js_nesting_guard::js_nesting_guard(CScriptInterpreter &owner) : interp(owner)
{
    if (interp.nesting >= js_nesting_limit)
        throw new CScriptException("Script nested deeper than " + std::to_string(js_nesting_limit) + " levels");
    interp.nesting++;
}

// What a run changes and gives back: runs nest (exec and eval natives start
// one inside another), so each keeps the state of the run around it.
struct CScriptInterpreter::run_state {
    CScriptScanner *old_scanner = nullptr;
    std::vector<CScriptValue *> old_scopes;
    size_t views_mark = 0;
    std::unique_ptr<CScriptScanner> run_scanner;
};

void CScriptInterpreter::run_begin(run_state &state, const std::string &text)
{
    state.old_scanner = scanner;
    state.old_scopes = scopes;
    state.views_mark = view_scanners.size();
    state.run_scanner = std::make_unique<CScriptScanner>(text);
    scanner = state.run_scanner.get();
    callstack.clear();
    scopes.assign(1, root);
}

void CScriptInterpreter::run_end(run_state &state)
{
    if (view_scanners.size() > state.views_mark)
        view_scanners.resize(state.views_mark);
    scanner = state.old_scanner;
    scopes = state.old_scopes;
}

// The wrapped text names the calls active when the error arose, innermost
// first, and the position in the run's own text. The scopes go back as well:
// the call scopes the error abandoned have been released on the way out.
void CScriptInterpreter::run_fail(run_state &state, CScriptException *error)
{
    std::string text = "Error " + error->text;
    delete error;
    for (size_t i = callstack.size(); i-- > 0;)
        text += "\n" + std::to_string(i) + ": " + callstack[i];
    text += " at " + scanner->position_text(-1);
    run_end(state);
    throw new CScriptException(text);
}

void CScriptInterpreter::execute(const std::string &text)
{
    run_state state;
    run_begin(state, text);
    try {
        // Never set back: after a top-level "return" the rest is only read.
        bool executing = true;
        while (scanner->token != tok_eof)
            statement(executing);
    } catch (CScriptException *error) {
        run_fail(state, error);
    } catch (...) {
        run_end(state);
        throw;
    }
    run_end(state);
}

CScriptValueRef CScriptInterpreter::evaluate_ref(const std::string &text)
{
    run_state state;
    run_begin(state, text);
    js_temp_hold result;
    try {
        bool executing = true;
        do {
            result.reset(nullptr);
            result.reset(assignment_rest(executing, parse_conditional(executing)));
            if (scanner->token == tok_eof)
                break;
            scanner->expect(';');
        } while (scanner->token != tok_eof);
    } catch (CScriptException *error) {
        result.reset(nullptr);
        run_fail(state, error);
    } catch (...) {
        result.reset(nullptr);
        run_end(state);
        throw;
    }
    run_end(state);
    if (!result.get())
        return CScriptValueRef(new CScriptValue(), std::string());
    return CScriptValueRef(*result.get());
}

std::string CScriptInterpreter::evaluate(const std::string &text)
{
    CScriptValueRef result = evaluate_ref(text);
    return result.value->get_string();
}
