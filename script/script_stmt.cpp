// Statements of the parser (expression statements, blocks, var, if, while,
// for, function and return) and the reading of function definitions.
// Loops re-read their condition, body and iteration through view scanners
// over the same text and stop after js_loop_limit passes.
#include "script/script_interp.h"

#include <cstdio>

void CScriptInterpreter::statement(bool &execute)
{
    if (compile_expressions && compiled_statement(execute))
        return;
    js_nesting_guard guard(*this);
    js_hold_mark mark(*this);
    switch (scanner->token) {
    case tok_id: case tok_int: case tok_float: case tok_string: case '-':
        if (!compile_expressions || !compiled_discard(execute))
            js_release_temp(parse_assignment(execute));
        scanner->expect(';');
        break;
    case '{':
        block(execute);
        break;
    case ';':
        scanner->next_token();
        break;
    case tok_kw_var: statement_var(execute); break;
    case tok_kw_if: statement_if(execute); break;
    case tok_kw_while: statement_while(execute); break;
    case tok_kw_for: statement_for(execute); break;
    case tok_kw_return: statement_return(execute); break;
    case tok_kw_function: {
        js_temp_hold definition(parse_function_definition());
        if (!execute)
            break;
        if (definition->name.empty())
            std::fputs("Functions defined at statement-level are meant to have a name\n", stdout);
        else
            scopes.back()->add_child_unique(definition->name, definition->value);
        break;
    }
    default:
        // else without if, do, break, continue and whatever cannot start a
        // statement: an error unless the text has ended.
        scanner->expect(tok_eof);
    }
}

// A skipped block is not parsed: only its braces are counted, so it may
// hold text that would fail if it ran.
void CScriptInterpreter::block(bool &execute)
{
    js_nesting_guard guard(*this);
    scanner->expect('{');
    if (execute) {
        while (scanner->token != '}' && scanner->token != tok_eof)
            statement(execute);
        scanner->expect('}');
        return;
    }
    // Replayed: the brace is matched once, later skips jump past it.
    if (compile_expressions && scanner->replay_tokens()) {
        const js_token *tokens = scanner->replay_tokens();
        const js_token &open = tokens[scanner->replay_current() - 1];
        if (!open.block_end) {
            int32_t i = scanner->replay_current(), last = scanner->replay_token_count() - 1;
            for (int depth = 1; i < last && depth; i++)
                depth += tokens[i].code == '{' ? 1 : tokens[i].code == '}' ? -1 : 0;
            open.block_end = i;
        }
        scanner->replay_seek(open.block_end);
        return;
    }
    int depth = 1;
    while (scanner->token != tok_eof && depth) {
        if (scanner->token == '{')
            depth++;
        if (scanner->token == '}')
            depth--;
        scanner->next_token();
    }
}

// var a = 1, b, o.p = 2; makes the names in the innermost scope.
void CScriptInterpreter::statement_var(bool &execute)
{
    scanner->next_token();
    while (scanner->token != ';') {
        CScriptValueRef *target = nullptr;
        if (execute)
            target = scopes.back()->find_or_create_child(scanner->token_chars(), jsv_undefined);
        scanner->expect(tok_id);
        while (scanner->token == '.') {
            scanner->next_token();
            if (execute) {
                hold_value(target->value);
                target = target->value->find_or_create_child(scanner->token_chars(), jsv_undefined);
            }
            scanner->expect(tok_id);
        }
        if (scanner->token == '=') {
            scanner->next_token();
            js_temp_hold value(parse_assignment(execute));
            if (execute)
                target->replace_with(value.get());
        }
        if (scanner->token != ';')
            scanner->expect(',');
    }
    scanner->expect(';');
}

// A condition of if, while or for: true when its integer value is not 0.
// A condition missing at the end of the text counts as false; the token
// check that follows it reports the text.
bool CScriptInterpreter::parse_condition(bool &execute)
{
    js_hold_mark mark(*this);
    bool truth = false;
    if (compile_expressions && compiled_truth(execute, truth))
        return execute && truth;
    js_temp_hold q(parse_assignment(execute));
    return execute && q.get() && q->value->get_bool();
}

// An expression read for its effects only (the iteration of a for).
void CScriptInterpreter::parse_discard(bool &execute)
{
    js_hold_mark mark(*this);
    if (!compile_expressions || !compiled_discard(execute))
        js_release_temp(parse_assignment(execute));
}

void CScriptInterpreter::statement_if(bool &execute)
{
    scanner->next_token();
    scanner->expect('(');
    bool taken = parse_condition(execute);
    scanner->expect(')');
    bool skip = false;
    statement(taken ? execute : skip);
    if (scanner->token == tok_kw_else) {
        scanner->next_token();
        skip = false;
        statement(taken ? skip : execute);
    }
}

// The first pass reads the condition and body in the enclosing scanner;
// later passes re-read them through views. When an error leaves the loop its
// views stay current for the run's error position; the run drops them.
void CScriptInterpreter::statement_while(bool &execute)
{
    scanner->next_token();
    scanner->expect('(');
    int32_t condition_start = scanner->token_start;
    bool looping = parse_condition(execute);
    const size_t views = view_scanners.size();
    CScriptScanner *condition = loop_view(condition_start);
    scanner->expect(')');
    int32_t body_start = scanner->token_start;
    bool skip = false;
    statement(looping ? execute : skip);
    CScriptScanner *body = loop_view(body_start);

    CScriptScanner *outer = scanner;
    int counter = js_loop_limit;
    while (looping && counter-- > 0) {
        step();
        read_again(condition);
        looping = parse_condition(execute);
        if (looping) {
            read_again(body);
            statement(execute);
        }
    }
    loop_end(outer, views, counter, "WHILE");
}

void CScriptInterpreter::statement_for(bool &execute)
{
    scanner->next_token();
    scanner->expect('(');
    statement(execute);
    int32_t condition_start = scanner->token_start;
    bool looping = parse_condition(execute);
    const size_t views = view_scanners.size();
    CScriptScanner *condition = loop_view(condition_start);
    scanner->expect(';');
    int32_t iteration_start = scanner->token_start;
    bool skip = false;
    parse_discard(skip);
    CScriptScanner *iteration = loop_view(iteration_start);
    scanner->expect(')');
    int32_t body_start = scanner->token_start;
    skip = false;
    statement(looping ? execute : skip);
    CScriptScanner *body = loop_view(body_start);

    CScriptScanner *outer = scanner;
    if (looping) {
        read_again(iteration);
        parse_discard(execute);
    }
    int counter = js_loop_limit;
    while (execute && looping && counter-- > 0) {
        step();
        read_again(condition);
        looping = parse_condition(execute);
        if (execute && looping) {
            read_again(body);
            statement(execute);
        }
        if (execute && looping) {
            read_again(iteration);
            parse_discard(execute);
        }
    }
    loop_end(outer, views, counter, "FOR");
}

// A view over the loop's text from start to the last token read, kept until
// the loop ends.
CScriptScanner *CScriptInterpreter::loop_view(int32_t start)
{
    CScriptScanner *view = scanner->sub_scanner(start);
    view_scanners.emplace_back(view);
    return view;
}

void CScriptInterpreter::read_again(CScriptScanner *view)
{
    view->reset();
    scanner = view;
}

// Back in the enclosing text. A loop that ran out of passes prints the whole
// global state first, to show what it was doing, and fails. A global that
// holds itself cuts the trace short at the depth limit; the loop error is
// still the one raised.
void CScriptInterpreter::loop_end(CScriptScanner *outer, size_t views, int counter, const char *kind)
{
    scanner = outer;
    view_scanners.resize(views);
    if (counter > 0)
        return;
    root->trace_to_limit(std::string(), std::string());
    std::printf("%s Loop exceeded %d iterations at %s\n", kind, js_loop_limit, scanner->position_text(-1).c_str());
    throw new CScriptException("LOOP_ERROR");
}

// The flag goes off, so the rest of the function body (or, at top level, of
// the text) is only read; the call sets it back.
void CScriptInterpreter::statement_return(bool &execute)
{
    scanner->next_token();
    js_temp_hold value;
    if (scanner->token != ';')
        value.reset(parse_assignment(execute));
    if (execute) {
        if (!store_return(value.get() ? value->value : nullptr))
            std::fputs("RETURN statement, but not in a function.\n", stdout);
        execute = false;
    }
    value.reset(nullptr);
    scanner->expect(';');
}

// The body is kept as source text, braces included, and parsed only when
// the function is called.
CScriptValueRef *CScriptInterpreter::parse_function_definition()
{
    scanner->next_token();
    std::string name;
    if (scanner->token == tok_id) {
        name = scanner->token_chars();
        scanner->next_token();
    }
    js_temp_hold definition(new CScriptValueRef(new CScriptValue(std::string(), jsv_function), name));
    CScriptValue *f = definition->value;
    parse_parameter_list(f);
    int32_t body_start = scanner->token_start;
    bool skip = false;
    block(skip);
    f->text = scanner->substring(body_start);
    return definition.release();
}

// A name that repeats keeps one parameter, in its first place.
void CScriptInterpreter::parse_parameter_list(CScriptValue *function)
{
    scanner->expect('(');
    while (scanner->token != ')') {
        function->add_child_unique(scanner->token_chars(), nullptr);
        scanner->expect(tok_id);
        if (scanner->token == ')')
            break;
        scanner->expect(',');
    }
    scanner->expect(')');
}

bool CScriptInterpreter::store_return(CScriptValue *value)
{
    CScriptValue *scope = scopes.back();
    if (CScriptValueRef *slot = scope->find_child_bit(js_return_name, js_return_bit)) {
        slot->replace_with(value ? value : new CScriptValue());
        return true;
    }
    if (scope != return_later) {
        // A value made for the statement and not kept goes.
        if (value) {
            value->ref_count++;
            value->unref();
        }
        return false;
    }
    if (!value)
        value = new CScriptValue();
    value->ref_count++;
    if (return_value)
        return_value->unref();
    return_value = value;
    return_number.kind = 0;
    return true;
}

