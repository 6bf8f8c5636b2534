// Expression levels of the parser: assignment, and the result rule the
// operator levels share.
#include "script/script_interp.h"

#include <cstdio>

CScriptValueRef *CScriptInterpreter::take_result(CScriptValueRef *left, CScriptValue *result)
{
    if (!left || left->owned)
        return new CScriptValueRef(result, std::string());
    left->replace_with(result);
    return left;
}

CScriptValueRef *CScriptInterpreter::parse_assignment(bool &execute)
{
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
    if (execute && target.get()) {
        if (op == '=')
            target->replace_with(right.get());
        else if (right.get())  // a missing operand at the end of the text changes nothing
            target->replace_with(CScriptValue::binary_op(target->value, right->value,
                                                         op == tok_add_assign ? '+' : '-'));
    }
    return target.release();
}
