// Stand-in for the statement and expression parser until it is built:
// expression statements, blocks, one flat left-to-right level of the binary
// operators over literals, names, members, indexes, parentheses and calls.
// It reads the language's tokens the same way, so runs, error texts and
// calls behave as they will; precedence, unary operators, literals of arrays
// and objects, "new", and the statements var, if, while, for, function and
// return are missing.
#include "script/script_interp.h"

// Reads one statement and runs it when execute is set. An expression must be followed by a
// semicolon, and a token that starts none of these forms is accepted only as the end of the text.
void CScriptInterpreter::statement(bool &execute)
{
    int t = scanner->token;
    if (t == tok_id || t == tok_int || t == tok_float || t == tok_string || t == '-') {
        js_temp_hold r(parse_assignment(execute));
        scanner->expect(';');
    } else if (t == '{') {
        block(execute);
    } else if (t == ';') {
        scanner->next_token();
    } else {
        scanner->expect(tok_eof);
    }
}

// Executing, it parses statement by statement. Skipping, it only counts braces, so nothing inside
// is looked up or created.
void CScriptInterpreter::block(bool &execute)
{
    js_nesting_guard guard(*this);
    scanner->expect('{');
    if (execute) {
        // execute is shared with the statements, so one that clears it leaves the rest of the
        // block to be read without effect up to the closing brace.
        while (scanner->token != '}' && scanner->token != tok_eof)
            statement(execute);
        scanner->expect('}');
        return;
    }
    // The opening brace is already read, hence 1. For "{ a; { b; } }" depth goes 1, 2, 1, 0, and
    // the last next_token steps past the outer brace before the loop ends.
    int depth = 1;
    while (scanner->token != tok_eof && depth) {
        if (scanner->token == '{')
            depth++;
        if (scanner->token == '}')
            depth--;
        scanner->next_token();
    }
}

static bool placeholder_is_binary(int t)
{
    switch (t) {
    case '+': case '-': case '*': case '/': case '%': case '&': case '|': case '^':
    case '<': case '>': case tok_eq: case tok_neq: case tok_le: case tok_ge:
    case tok_type_eq: case tok_type_neq:
        return true;
    }
    return false;
}

// Folds operands from the left as they are read: 2 + 3 * 4 first makes 5, then 20. Operands are
// parsed even when execute is false, so that the scanner still moves past them.
CScriptValueRef *CScriptInterpreter::parse_conditional(bool &execute)
{
    js_temp_hold left(parse_primary(execute));
    while (placeholder_is_binary(scanner->token)) {
        int op = scanner->token;
        scanner->next_token();
        js_temp_hold right(parse_primary(execute));
        // An operand is null when the text ended where it should have stood; the operator is then
        // read but not applied.
        if (execute && left.get() && right.get()) {
            CScriptValue *v = CScriptValue::binary_op(left->value, right->value, op);
            left.reset(take_result(left.release(), v));
        }
    }
    return left.release();
}

// Reads one operand and then its chain of calls, members and indexes. The result is null only
// where no operand starts, so callers check for it.
CScriptValueRef *CScriptInterpreter::parse_primary(bool &execute)
{
    CScriptScanner *s = scanner;
    CScriptValue *literal = nullptr;
    switch (s->token) {
    case '(': {
        s->next_token();
        js_temp_hold r(parse_assignment(execute));
        scanner->expect(')');
        return r.release();
    }
    // Booleans are plain integers, so true === 1 compares two values of the same kind and holds.
    case tok_kw_true: literal = new CScriptValue((int32_t)1); break;
    case tok_kw_false: literal = new CScriptValue((int32_t)0); break;
    case tok_kw_null: literal = new CScriptValue(std::string(), jsv_null); break;
    case tok_kw_undefined: literal = new CScriptValue(); break;
    case tok_int: literal = new CScriptValue(s->token_string, jsv_integer); break;
    case tok_float: literal = new CScriptValue(s->token_string, jsv_double); break;
    case tok_string: literal = new CScriptValue(s->token_string); break;
    case tok_id: break;
    default:
        s->expect(tok_eof);
        return nullptr;
    }
    if (literal) {
        s->next_token();
        return new CScriptValueRef(literal, std::string());
    }
    js_temp_hold r;
    // An unknown name gives an undefined temporary that keeps the name, which function_call needs
    // for its error text. Skipped code looks nothing up.
    if (execute) {
        r.reset(find_in_scopes(s->token_string));
        if (!r.get())
            r.reset(new CScriptValueRef(new CScriptValue(), s->token_string));
    } else {
        r.reset(new CScriptValueRef(new CScriptValue(), std::string()));
    }
    s->next_token();
    // A member of a temporary dies with it, so it is read through a new
    // temporary; spent temporaries stay held to the end of the chain, as
    // the parent of a call may be one of them.
    std::vector<std::unique_ptr<js_temp_hold>> spent;
    CScriptValue *parent = nullptr;
    // Moves r to a child and remembers the value it was read from, so in a.b.f() the call gets b
    // as its parent. A reference that is owned can simply be replaced, as its value has another
    // holder.
    auto step_into = [&](CScriptValueRef *child) {
        parent = r->value;
        if (r->owned) {
            r.reset(child);
            return;
        }
        CScriptValueRef *t = new CScriptValueRef(child->value, std::string());
        spent.push_back(std::make_unique<js_temp_hold>(r.release()));
        r.reset(t);
    };
    while (scanner->token == '(' || scanner->token == '.' || scanner->token == '[') {
        if (scanner->token == '(') {
            CScriptValueRef *called = function_call(execute, r.get(), parent);
            // A skipped call returns the reference it was given, and holding that a second time
            // would release it twice.
            if (called != r.get()) {
                spent.push_back(std::make_unique<js_temp_hold>(r.release()));
                r.reset(called);
            }
        } else if (scanner->token == '.') {
            scanner->next_token();
            if (execute) {
                // Only the object's own children are searched, and reading a missing member adds
                // it to the object as undefined.
                CScriptValueRef *member = r->value->find_child(scanner->token_string);
                step_into(member ? member : r->value->add_child(scanner->token_string, nullptr));
            }
            scanner->expect(tok_id);
        } else {
            scanner->next_token();
            js_temp_hold index(parse_assignment(execute));
            scanner->expect(']');
            // Elements are found by the text of the index, so a[1] and a["1"] reach the same
            // child.
            if (execute && index.get())
                step_into(r->value->find_or_create_child(index->value->get_string(), jsv_undefined));
        }
    }
    return r.release();
}

// Binds the arguments in a new scope, runs the native callback or the script text, and returns the
// scope's "return" child as a nameless temporary.
CScriptValueRef *CScriptInterpreter::function_call(bool &execute, CScriptValueRef *function, CScriptValue *parent)
{
    if (!execute) {
        scanner->expect('(');
        while (scanner->token != ')' && scanner->token != tok_eof) {
            js_temp_hold argument(parse_assignment(execute));
            if (scanner->token != ')')
                scanner->expect(',');
        }
        scanner->expect(')');
        return function;
    }
    if (!function->value->is_function())
        throw new CScriptException("Expecting '" + function->name + "' to be a function");
    scanner->expect('(');
    // Held so that an argument that reassigns the name cannot free it.
    CScriptValueRef callee(*function);
    CScriptValue *f = callee.value;
    CScriptValueRef scope_hold(new CScriptValue(std::string(), jsv_function), std::string());
    CScriptValue *scope = scope_hold.value;
    if (parent)
        scope->add_child_unique("this", parent);
    // The parameters drive the loop, so with one parameter f(1, 2) passes the comma and then fails
    // at 2, where the closing parenthesis is expected.
    for (CScriptValueRef *p = f->first_child; p; p = p->next) {
        js_temp_hold argument(parse_assignment(execute));
        CScriptValue *v = nullptr;
        if (argument.get())
            v = argument->value->first_child ? argument->value : argument->value->deep_copy();
        scope->add_child(p->name, v);
        if (scanner->token != ')')
            scanner->expect(',');
    }
    scanner->expect(')');
    scope->add_child("return", nullptr);
    // Pushed only after the arguments are read, so that their names resolve in the caller's scopes
    // and not among the parameters bound so far.
    scopes.push_back(scope);
    callstack.push_back(function->name + " from " + scanner->position_text(-1));
    if (f->is_native()) {
        f->native_callback(scope, f->native_user_data);
    } else {
        CScriptScanner *caller = scanner;
        std::unique_ptr<CScriptScanner> body(new CScriptScanner(f->text));
        scanner = body.get();
        // The scanner member points into body, which dies with this branch, so the caller's
        // scanner must be put back on both ways out.
        try {
            block(execute);
        } catch (...) {
            scanner = caller;
            throw;
        }
        // The call began with execute set; a body that cleared it must not stop the caller's code
        // as well.
        execute = true;
        scanner = caller;
    }
    if (!callstack.empty())
        callstack.pop_back();
    scopes.pop_back();
    CScriptValueRef *ret = scope->find_child("return");
    // The result takes its hold on the value before the scope gives up the "return" child.
    CScriptValueRef *result = new CScriptValueRef(ret ? ret->value : new CScriptValue(), std::string());
    scope->remove_ref(ret);
    return result;
}
