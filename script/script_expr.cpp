// Expression levels of the parser, from assignment down to unary, and the
// result rule they share. Each level reads its operators from the current
// scanner and asks the next level up for its operands; with the execute flag
// false it reads the same tokens and computes nothing.
#include "script/script_interp.h"

#include <cstdio>

CScriptValueRef *CScriptInterpreter::take_result(CScriptValueRef *left, CScriptValue *result)
{
    if (!left || left->owned)
        return new CScriptValueRef(result);
    left->replace_with(result);
    return left;
}

// An operand is missing only where the text has ended (the code editor runs
// what is being typed): the operator that wanted it fails the way any other
// misplaced token does.
void CScriptInterpreter::need_operand(CScriptValueRef *operand)
{
    if (!operand)
        scanner->expect(tok_id);
}

// Applies a binary operator to the held left operand with the result rule.
static void expr_apply(js_temp_hold &left, CScriptValue *right, int op)
{
    CScriptValue *v = CScriptValue::binary_op(left->value, right, op);
    left.reset(CScriptInterpreter::take_result(left.release(), v));
}

CScriptValueRef *CScriptInterpreter::parse_assignment(bool &execute)
{
    CScriptValueRef *compiled;
    if (compile_expressions && compiled_assignment(execute, compiled))
        return compiled;
    js_nesting_guard guard(*this);
    return assignment_rest(execute, parse_conditional(execute));
}

CScriptValueRef *CScriptInterpreter::assignment_rest(bool &execute, CScriptValueRef *left)
{
    js_temp_hold target(left);
    int op = scanner->token;
    if (op != '=' && op != tok_add_assign && op != tok_sub_assign)
        return target.release();
    if (execute && target.get() && !target->owned) {
        // A name no scope holds becomes a variable of root, even inside a
        // function; only "var" makes a local one.
        if (!target->name.empty())
            target.reset(root->add_child_unique(target->name, target->value));
        else
            std::fputs("Trying to assign to an un-named type\n", stdout);
    }
    scanner->next_token();
    js_temp_hold right(parse_assignment(execute));
    if (op != '=')
        need_operand(right.get());
    if (execute && target.get()) {
        if (op == '=')
            target->replace_with(right.get());
        else
            target->replace_with(CScriptValue::binary_op(target->value, right->value,
                                                         op == tok_add_assign ? '+' : '-'));
    }
    return target.release();
}

CScriptValueRef *CScriptInterpreter::parse_conditional(bool &execute)
{
    js_temp_hold condition(parse_logic(execute));
    if (scanner->token != '?')
        return condition.release();
    scanner->next_token();
    bool skip = false;
    if (!execute) {
        js_release_temp(parse_assignment(skip));
        scanner->expect(':');
        js_release_temp(parse_assignment(skip));
        return condition.release();
    }
    bool holds = condition->value->get_int() != 0;
    condition.reset(nullptr);
    if (holds) {
        js_temp_hold chosen(parse_assignment(execute));
        scanner->expect(':');
        js_release_temp(parse_assignment(skip));
        return chosen.release();
    }
    js_release_temp(parse_assignment(skip));
    scanner->expect(':');
    return parse_assignment(execute);
}

static bool expr_is_logic(int t)
{
    return t == '&' || t == '^' || t == '|' || t == tok_and_and || t == tok_or_or;
}

// All five operators share one level and group from the left. "&&" and "||"
// read their right side only when the left does not decide; when it does,
// the left operand itself is the result.
CScriptValueRef *CScriptInterpreter::parse_logic(bool &execute)
{
    js_temp_hold left(parse_comparison(execute));
    while (expr_is_logic(scanner->token)) {
        int op = scanner->token;
        scanner->next_token();
        need_operand(left.get());
        bool needed = true;
        bool boolean = op == tok_and_and || op == tok_or_or;
        if (op == tok_and_and) {
            needed = left->value->get_int() != 0;
            op = '&';
        } else if (op == tok_or_or) {
            needed = left->value->get_int() == 0;
            op = '|';
        }
        bool skip = false;
        js_temp_hold right(parse_comparison(needed ? execute : skip));
        need_operand(right.get());
        if (!execute || !needed)
            continue;
        if (boolean) {
            int32_t l = left->value->get_int() != 0, r = right->value->get_int() != 0;
            left.reset(take_result(left.release(), new CScriptValue(l)));
            right.reset(take_result(right.release(), new CScriptValue(r)));
        }
        expr_apply(left, right->value, op);
    }
    return left.release();
}

static bool expr_is_comparison(int t)
{
    switch (t) {
    case tok_eq: case tok_neq: case tok_type_eq: case tok_type_neq:
    case '<': case '>': case tok_le: case tok_ge:
        return true;
    }
    return false;
}

CScriptValueRef *CScriptInterpreter::parse_comparison(bool &execute)
{
    return binary_level(execute, &CScriptInterpreter::parse_shift, expr_is_comparison);
}

// A left-to-right level of plain binary operators over the next level.
CScriptValueRef *CScriptInterpreter::binary_level(bool &execute, CScriptValueRef *(CScriptInterpreter::*next)(bool &),
                                                  bool (*is_operator)(int))
{
    js_temp_hold left((this->*next)(execute));
    while (is_operator(scanner->token)) {
        int op = scanner->token;
        scanner->next_token();
        need_operand(left.get());
        js_temp_hold right((this->*next)(execute));
        need_operand(right.get());
        if (execute)
            expr_apply(left, right->value, op);
    }
    return left.release();
}

// At most one shift, whose count is everything up to the end of the
// expression. The shifted number is written into the left value itself, so
// every variable sharing that value sees it.
CScriptValueRef *CScriptInterpreter::parse_shift(bool &execute)
{
    js_temp_hold left(parse_additive(execute));
    int op = scanner->token;
    if (op != tok_shl && op != tok_shr && op != tok_shr_unsigned)
        return left.release();
    scanner->next_token();
    need_operand(left.get());
    int32_t count;
    {
        js_temp_hold right(parse_assignment(execute));
        need_operand(right.get());
        count = execute ? right->value->get_int() & 31 : 0;
    }
    if (execute) {
        int32_t k = left->value->get_int();
        int32_t shifted;
        if (op == tok_shl)
            shifted = (int32_t)((uint32_t)k << count);
        else if (op == tok_shr)
            shifted = k >> count;
        else
            shifted = (int32_t)((uint32_t)k >> count);
        left->value->set_int(shifted);
    }
    return left.release();
}

// A leading "-" negates the whole first term and is accepted only here; the
// suffixes "++" and "--" change the variable and yield its old value.
CScriptValueRef *CScriptInterpreter::parse_additive(bool &execute)
{
    bool negate = scanner->token == '-';
    if (negate)
        scanner->next_token();
    js_temp_hold left(parse_multiplicative(execute));
    if (negate) {
        need_operand(left.get());
        if (execute) {
            CScriptValueRef zero(new CScriptValue((int32_t)0), std::string());
            CScriptValue *negated = CScriptValue::binary_op(zero.value, left->value, '-');
            left.reset(take_result(left.release(), negated));
        }
    }
    for (;;) {
        int op = scanner->token;
        if (op != '+' && op != '-' && op != tok_inc && op != tok_dec)
            break;
        scanner->next_token();
        need_operand(left.get());
        if (op == '+' || op == '-') {
            js_temp_hold right(parse_multiplicative(execute));
            need_operand(right.get());
            if (execute)
                expr_apply(left, right->value, op);
        } else if (execute) {
            CScriptValueRef one(new CScriptValue((int32_t)1), std::string());
            CScriptValue *changed = CScriptValue::binary_op(left->value, one.value, op == tok_inc ? '+' : '-');
            CScriptValueRef *old = new CScriptValueRef(left->value);
            left->replace_with(changed);
            left.reset(old);
        }
    }
    return left.release();
}

static bool expr_is_multiplicative(int t) { return t == '*' || t == '/' || t == '%'; }

CScriptValueRef *CScriptInterpreter::parse_multiplicative(bool &execute)
{
    return binary_level(execute, &CScriptInterpreter::parse_unary, expr_is_multiplicative);
}

// One "!" over a primary expression: the value compared with 0.
CScriptValueRef *CScriptInterpreter::parse_unary(bool &execute)
{
    if (scanner->token != '!')
        return parse_primary(execute);
    scanner->next_token();
    js_temp_hold left(parse_primary(execute));
    need_operand(left.get());
    if (execute) {
        CScriptValueRef zero(new CScriptValue((int32_t)0), std::string());
        expr_apply(left, zero.value, tok_eq);
    }
    return left.release();
}
