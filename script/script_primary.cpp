// The primary level of the parser: literals, names with their chains of
// members, indexes and calls, array and object literals and "new"; member
// lookup through "prototype" links and the class objects; and calls of
// script and native functions.
#include "script/script_interp.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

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
    case tok_kw_true: literal = new CScriptValue((int32_t)1); break;
    case tok_kw_false: literal = new CScriptValue((int32_t)0); break;
    case tok_kw_null: literal = new CScriptValue(std::string(), jsv_null); break;
    case tok_kw_undefined: literal = new CScriptValue(); break;
    case tok_int: literal = new CScriptValue(s->token_int()); break;
    case tok_float: literal = new CScriptValue(s->token_double()); break;
    case tok_string: literal = new CScriptValue(s->token_chars()); break;
    case tok_kw_function: {
        CScriptValueRef *f = parse_function_definition();
        if (!f->name.empty())
            std::fputs("Functions not defined at statement-level are not meant to have a name", stdout);
        return f;
    }
    case '[': return parse_array_literal(execute);
    case '{': return parse_object_literal(execute);
    case tok_kw_new: return parse_new(execute);
    case tok_id: break;
    default:
        s->expect(tok_eof);
        return nullptr;
    }
    if (literal) {
        s->next_token();
        return new CScriptValueRef(literal);
    }

    js_temp_hold r;
    if (execute) {
        r.reset(find_in_scopes(s->token_chars(), s->token_memo()));
        if (!r.get())
            r.reset(new CScriptValueRef(new CScriptValue(), s->token_chars()));
    } else {
        r.reset(new CScriptValueRef(new CScriptValue()));
    }
    s->next_token();
    // The value whose member or element R now is becomes the parent ("this"
    // of a call). It stays held to the end of the statement, so R stays
    // valid whatever happens to the variable or temporary it came from.
    CScriptValue *parent = nullptr;
    for (;;) {
        int t = scanner->token;
        if (t == '(') {
            CScriptValueRef *called = function_call(execute, r.get(), parent);
            if (called != r.get())
                r.reset(called);
        } else if (t == '.') {
            scanner->next_token();
            if (execute) {
                CScriptValue *object = r->value;
                hold_value(object);
                r.reset(member_of(object, scanner->token_chars(), scanner->token_memo()));
                parent = object;
            }
            scanner->expect(tok_id);
        } else if (t == '[') {
            scanner->next_token();
            js_temp_hold index(parse_assignment(execute));
            need_operand(index.get());
            scanner->expect(']');
            if (execute) {
                CScriptValue *object = r->value;
                hold_value(object);
                CScriptValue *key = index->value;
                r.reset(key->kind() == jsv_integer ? object->find_or_create_element(key->int_value)
                                                   : object->find_or_create_child(key->get_string(), jsv_undefined));
                parent = object;
            }
        } else {
            break;
        }
    }
    return r.release();
}

// A member read: own child, then prototypes and class objects, then the
// lengths of arrays and strings; a member that is nowhere is created
// undefined in the object.
CScriptValueRef *CScriptInterpreter::member_of(CScriptValue *object, const std::string &name, js_lookup_memo *memo)
{
    // The memo of a member name holds an own child only (depth 0 marks it
    // apart from a name lookup through the scopes).
    if (memo && memo->found && memo->depth == 0 && memo->scope[0] == object && memo->stamp[0] == object->list_stamp)
        return memo->found;
    if (CScriptValueRef *own = memo ? object->find_child_bit(name, js_memo_bit(*memo, name)) : object->find_child(name)) {
        if (memo) {
            memo->found = own;
            memo->depth = 0;
            memo->searched = 1;
            memo->scope[0] = object;
            memo->stamp[0] = object->list_stamp;
        }
        return own;
    }
    CScriptValue *owner = nullptr;
    if (CScriptValueRef *found = prototype_lookup(object, name, &owner)) {
        hold_value(owner);
        return found;
    }
    if (name == "length") {
        if (object->is_array())
            return new CScriptValueRef(new CScriptValue(object->array_length()));
        if (object->is_string())
            return new CScriptValueRef(new CScriptValue((int32_t)object->text.size()), std::string());
    }
    return object->add_child(name, nullptr);
}

CScriptValueRef *CScriptInterpreter::find_in_prototype(CScriptValue *object, const std::string &name)
{
    CScriptValue *owner = nullptr;
    return prototype_lookup(object, name, &owner);
}

// The "prototype" chain first. A chain longer than any a script builds on
// purpose has come back on itself: that ends the run rather than the search
// going round for ever.
CScriptValueRef *CScriptInterpreter::prototype_lookup(CScriptValue *object, const std::string &name,
                                                      CScriptValue **owner)
{
    int links = 0;
    for (CScriptValueRef *link = object->find_child("prototype"); link;
         link = link->value->find_child("prototype")) {
        if (++links > js_value_depth_limit)
            throw new CScriptException("Prototype chain longer than " + std::to_string(js_value_depth_limit) +
                                       " links");
        if (CScriptValueRef *found = link->value->find_child(name)) {
            *owner = link->value;
            return found;
        }
    }
    CScriptValue *classes[3] = {object->is_string() ? string_class : nullptr,
                                object->is_array() ? array_class : nullptr, object_class};
    for (CScriptValue *c : classes) {
        if (!c)
            continue;
        if (CScriptValueRef *found = c->find_child(name)) {
            *owner = c;
            return found;
        }
    }
    return nullptr;
}

// Elements and member values are read also while skipping, so a literal in
// skipped code is passed over like any other expression.
CScriptValueRef *CScriptInterpreter::parse_array_literal(bool &execute)
{
    js_temp_hold array(new CScriptValueRef(new CScriptValue(std::string(), jsv_array)));
    scanner->expect('[');
    for (int32_t i = 0; scanner->token != ']'; i++) {
        js_temp_hold element(parse_assignment(execute));
        need_operand(element.get());
        if (execute)
            array->value->add_child(js_int_to_text(i), element->value);
        if (scanner->token != ']')
            scanner->expect(',');
    }
    scanner->expect(']');
    return array.release();
}

CScriptValueRef *CScriptInterpreter::parse_object_literal(bool &execute)
{
    js_temp_hold object(new CScriptValueRef(new CScriptValue(std::string(), jsv_object)));
    scanner->expect('{');
    while (scanner->token != '}') {
        std::string key = scanner->token_chars();
        if (scanner->token == tok_string)
            scanner->next_token();
        else
            scanner->expect(tok_id);
        scanner->expect(':');
        js_temp_hold member(parse_assignment(execute));
        need_operand(member.get());
        if (execute)
            object->value->add_child(key, member->value);
        if (scanner->token != '}')
            scanner->expect(',');
    }
    scanner->expect('}');
    return object.release();
}

// Passes over an argument list in skip mode.
void CScriptInterpreter::skip_arguments()
{
    bool skip = false;
    scanner->expect('(');
    while (scanner->token != ')') {
        js_temp_hold argument(parse_assignment(skip));
        need_operand(argument.get());
        if (scanner->token != ')')
            scanner->expect(',');
    }
    scanner->expect(')');
}

// "new" with a function runs it with "this" as the new object; with any
// other value the new object takes that value as its "prototype".
CScriptValueRef *CScriptInterpreter::parse_new(bool &execute)
{
    scanner->next_token();
    CScriptValueRef *klass = nullptr;
    if (execute && scanner->token == tok_id)
        klass = find_in_scopes(scanner->token_chars());
    if (!execute || !klass) {
        // An unknown class is reported and read over with its arguments so
        // that the run goes on; skipped code reads arguments the same way.
        if (execute)
            std::printf("%s is not a valid class name", scanner->token_chars().c_str());
        scanner->expect(tok_id);
        if (scanner->token == '(')
            skip_arguments();
        return new CScriptValueRef(new CScriptValue());
    }
    scanner->next_token();
    js_temp_hold result(new CScriptValueRef(new CScriptValue(std::string(), jsv_object)));
    CScriptValue *object = result->value;
    if (klass->value->is_function()) {
        CScriptValueRef callee(*klass);
        js_release_temp(function_call(execute, &callee, object));
    } else {
        object->add_child("prototype", klass->value);
        if (scanner->token == '(') {
            scanner->next_token();
            scanner->expect(')');
        }
    }
    return result.release();
}

// Arguments without children are passed as copies; objects, arrays and
// functions with children are shared with the caller.
CScriptValueRef *CScriptInterpreter::function_call(bool &execute, CScriptValueRef *function, CScriptValue *parent)
{
    if (!execute) {
        skip_arguments();
        return function;
    }
    if (!function->value->is_function())
        throw new CScriptException("Expecting '" + function->name + "' to be a function");
    scanner->expect('(');
    // Held so that an argument that reassigns the name cannot free it; the
    // parameter names are taken before any argument can change the list.
    CScriptValueRef callee(*function);
    CScriptValue *f = callee.value;
    js_param_names names(*this, f);
    js_call_scope scope_hold(*this);
    CScriptValue *scope = scope_hold.get();
    if (parent)
        scope->add_child_unique("this", parent);
    for (size_t i = 0; i < names.count(); i++) {
        js_temp_hold argument(parse_assignment(execute));
        need_operand(argument.get());
        CScriptValue *v = argument->value;
        scope->add_child(names[i], v->first_child ? v : v->deep_copy());
        if (scanner->token != ')')
            scanner->expect(',');
    }
    scanner->expect(')');
    CScriptValueRef *result = call_body(execute, function, f, nullptr, scope, scanner->last_token_end, nullptr);
    scope_hold.keep();
    return result;
}

CScriptValueRef *CScriptInterpreter::call_body(bool &execute, CScriptValueRef *function, CScriptValue *f,
                                               const std::string *known_name, CScriptValue *scope,
                                               int32_t position, const std::string *position_text,
                                               js_cval *number_out)
{
    step();
    // Left pushed when an error passes, so the run's text lists this call;
    // the run puts scopes back. The entry names the function by the name
    // its reference has now (an argument may have renamed it).
    scopes.push_back(scope);
    callstack.push(known_name, function->name, scanner, position, position_text);
    scope_bits.push_back({scope, (scope_bits.empty() ? 0 : scope_bits.back().bits) | scope->name_bits});
    scope->call_scope = true;
    struct scope_bits_back {
        std::vector<scope_names> &bits;
        CScriptValue *scope;
        ~scope_bits_back()
        {
            scope->call_scope = false;
            if (!bits.empty())
                bits.pop_back();
        }
    } bits_back{scope_bits, scope};
    struct return_back {
        CScriptInterpreter &in;
        CScriptValue *saved_later;
        CScriptValue *saved_value;
        js_cval saved_number;
        ~return_back()
        {
            if (in.return_value)
                in.return_value->unref();
            in.return_later = saved_later;
            in.return_value = saved_value;
            in.return_number = saved_number;
        }
    } back{*this, return_later, return_value, return_number};
    return_value = nullptr;
    return_number.kind = 0;
    try {
        if (f->is_native()) {
            scope->add_child(js_return_name, nullptr);
            return_later = nullptr;
            f->native_callback(scope, f->native_user_data);
        } else {
            return_later = scope;
            CScriptScanner *caller = scanner;
            // Empty unless the text is not kept (then made on the heap, so
            // that the common call builds and destroys nothing here).
            std::unique_ptr<CScriptScanner> plain;
            struct depth_back {
                size_t &depth;
                ~depth_back() { depth--; }
            } body_back{++body_depth};
            // The kept scanner of this depth when it reads this text (the
            // common case, told by the text's stamp, or else by the text
            // itself), else body_scanner's answer.
            if (!f->text_stamp)
                f->text_stamp = js_new_stamp();
            kept_body *kept = token_cache && body_depth <= body_scanners.size() ? &body_scanners[body_depth - 1]
                                                                                : nullptr;
            if (kept && kept->stamp != f->text_stamp && kept->scanner &&
                kept->scanner->replay_source()->text == f->text)
                kept->stamp = f->text_stamp;
            if (kept && kept->stamp == f->text_stamp) {
                scanner = kept->scanner.get();
                scanner->replay_seek(0);
            } else {
                scanner = body_scanner(f, body_depth - 1, plain);
            }
            // The kept scanner's tree, found by its first compiled run.
            const js_node **tree = kept && scanner == kept->scanner.get() ? &kept->tree : nullptr;
            try {
                if (!compile_expressions || !compiled_body(execute, tree))
                    block(execute);
            } catch (...) {
                scanner = caller;
                throw;
            }
            execute = true;
            scanner = caller;
        }
    } catch (...) {
        // The entries stay for the error's text; what they point at goes
        // with the calls being left.
        callstack.format_all();
        throw;
    }
    if (!callstack.empty())
        callstack.pop_back();
    scopes.pop_back();
    // A result child (a native's, or a parameter of that name) becomes the
    // call's result itself, a nameless temporary; else the value returned.
    CScriptValueRef *ret = scope->find_child_bit(js_return_name, js_return_bit);
    if (!ret && return_number.kind) {
        if (number_out) {
            *number_out = return_number;
            return nullptr;
        }
        return new CScriptValueRef(return_number.kind == jsv_integer ? new CScriptValue(return_number.i)
                                                                      : new CScriptValue(return_number.d));
    }
    // An integer of a parameter (return n): when the scope, which nothing
    // else holds, and the result are its only holders, the caller's new
    // temporary for it is as good as a number, since the scope lets go of it.
    if (!ret && number_out && return_value && return_value->flags == jsv_integer && return_value->ref_count == 2 &&
        !return_value->first_child && scope->ref_count == 1 && scope->call_shape) {
        for (const CScriptValueRef *r = scope->first_child; r; r = r->next)
            if (r->value == return_value) {
                number_out->kind = jsv_integer;
                number_out->i = return_value->int_value;
                return nullptr;
            }
    }
    if (!ret)
        return new CScriptValueRef(return_value ? return_value : new CScriptValue());
    scope->unlink_ref(ret);
    ret->owned = false;
    ret->name.clear();
    return ret;
}

// Replayed bodies are read by one scanner per call depth, kept from call to
// call; call_body starts the kept one again when the next call at that
// depth runs the same text (a recursion runs the same body at every depth)
// and asks here otherwise: a new kept scanner for the text, or, for a text
// not kept, a scanner of the call's own.
CScriptScanner *CScriptInterpreter::body_scanner(const CScriptValue *f, size_t depth,
                                                 std::unique_ptr<CScriptScanner> &plain)
{
    std::shared_ptr<js_source> source = find_source(f->text);
    if (!source) {
        plain.reset(new CScriptScanner(f->text));
        return plain.get();
    }
    if (depth >= body_scanners.size())
        body_scanners.resize(depth + 1);
    kept_body &kept = body_scanners[depth];
    kept.scanner.reset(new CScriptScanner(std::move(source)));
    kept.stamp = f->text_stamp;
    kept.tree = nullptr;
    return kept.scanner.get();
}
