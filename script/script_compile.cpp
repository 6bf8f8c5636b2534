// Compiled expressions. The first time an expression runs from replayed
// tokens, its tokens are read once more into a tree that is kept with them;
// every later run evaluates the tree instead of reading the tokens. The tree
// does what the reader does, step for step: the same references, the same
// values shared or made, the same order of effects, the same errors at the
// same token. What it gains: no token is read again, numbers that only feed
// an operator stay plain numbers instead of new values, and the levels of
// the reader that have nothing to do are not passed through.
//
// Only expressions the compiler reads through to their end are compiled:
// a text that ends early, or holds a function, array or object literal or
// "new", is left to the reader (which also raises its errors). A call whose
// function has another number of parameters than the call has arguments is
// handed to the reader at its "(" and so fails, or not, as it always did.
#include "script/script_interp.h"

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

namespace {

enum : int32_t {
    node_int,       // a number literal, true or false
    node_double,
    node_string,
    node_null,
    node_undefined,
    node_name,
    node_member,    // a . tok
    node_index,     // a [ b ]
    node_call,      // a ( args )
    node_binary,    // a op b: comparisons, additive and multiplicative operators
    node_logic,     // a op b: & ^ | && ||
    node_not,       // ! a
    node_negate,    // - a (the leading minus of a sum)
    node_postfix,   // a ++ or a --
    node_shift,     // a op b
    node_choice,    // a ? b : c
    node_assign,    // a op b: = += -=
    // Statements; depth is the statement's nesting level.
    node_s_expression,  // a ;
    node_s_return,      // return [a] ;
    node_s_if,          // if ( a ) b [else c]
    node_s_block,       // { args }
    node_s_empty,       // ;
    node_s_for,         // for ( args[0] a ; c ) b   (args[0] the first statement)
    node_s_while,       // while ( a ) b
    node_s_var,         // var args ;  (each a name path: tok, then b for .name, a the value)
    node_s_var_name,    // one name of a var statement
    // A node_name last found as a parameter (see eval_name), read as one.
    node_param,
    // A node_binary whose right operand is an integer literal (b) and whose
    // operator has an integer step (n < 2, n - 1): the literal is not
    // evaluated as an operand.
    node_binary_int,
};

// Reads the tokens of one expression the way the reader's levels do, with
// the same operators at the same levels; fails (null) on anything else.
struct compile_reader {
    const js_token *t;
    int32_t count;
    int32_t i;
    int32_t max_depth = 0;
    // The deepest level the reader may reach from where the compiler was
    // started (the nesting there counted): deeper text is left to the
    // reader, and the compiler never recurses further than the reader could.
    int32_t depth_limit = js_nesting_limit;
    std::vector<std::unique_ptr<js_node>> &nodes;

    int code() const { return t[i].code; }

    js_node *make(int32_t kind)
    {
        nodes.push_back(std::make_unique<js_node>());
        js_node *n = nodes.back().get();
        n->kind = kind;
        n->op = 0;
        n->pos = 0;
        n->depth = 0;
        n->end = 0;
        n->close = 0;
        n->max_depth = 0;
        return n;
    }

    js_node *pair(int32_t kind, int op, js_node *a, js_node *b)
    {
        js_node *n = make(kind);
        n->op = op;
        n->a = a;
        n->b = b;
        n->pos = i;
        return n;
    }

    js_node *binary(int op, js_node *a, js_node *b)
    {
        js_node *n = pair(node_binary, op, a, b);
        // The type-exact comparisons never take the integer step.
        n->close = op == tok_type_eq || op == tok_type_neq ? 0 : js_int_op_code(op);
        if (n->close && b && b->kind == node_int)
            n->kind = node_binary_int;
        return n;
    }

    js_node *assignment(int32_t depth)
    {
        // Deeper than the reader may go: the reader reads it and fails.
        if (depth > depth_limit)
            return nullptr;
        if (depth > max_depth)
            max_depth = depth;
        js_node *left = conditional(depth);
        if (!left)
            return nullptr;
        int op = code();
        if (op != '=' && op != tok_add_assign && op != tok_sub_assign)
            return left;
        i++;
        js_node *right = assignment(depth + 1);
        return right ? pair(node_assign, op, left, right) : nullptr;
    }

    js_node *conditional(int32_t depth)
    {
        js_node *condition = logic(depth);
        if (!condition || code() != '?')
            return condition;
        i++;
        js_node *yes = assignment(depth + 1);
        if (!yes || code() != ':')
            return nullptr;
        i++;
        js_node *no = assignment(depth + 1);
        if (!no)
            return nullptr;
        js_node *n = pair(node_choice, 0, condition, yes);
        n->c = no;
        return n;
    }

    static bool is_logic(int t) { return t == '&' || t == '^' || t == '|' || t == tok_and_and || t == tok_or_or; }
    static bool is_comparison(int t)
    {
        return t == tok_eq || t == tok_neq || t == tok_type_eq || t == tok_type_neq || t == '<' || t == '>' ||
               t == tok_le || t == tok_ge;
    }
    static bool is_multiplicative(int t) { return t == '*' || t == '/' || t == '%'; }

    js_node *logic(int32_t depth)
    {
        js_node *left = comparison(depth);
        while (left && is_logic(code())) {
            int op = code();
            i++;
            js_node *right = comparison(depth);
            left = right ? pair(node_logic, op, left, right) : nullptr;
        }
        return left;
    }

    // A left-to-right level of plain binary operators over the next level.
    js_node *binary_level(int32_t depth, js_node *(compile_reader::*next)(int32_t), bool (*is_operator)(int))
    {
        js_node *left = (this->*next)(depth);
        while (left && is_operator(code())) {
            int op = code();
            i++;
            js_node *right = (this->*next)(depth);
            left = right ? binary(op, left, right) : nullptr;
        }
        return left;
    }

    js_node *comparison(int32_t depth) { return binary_level(depth, &compile_reader::shift, is_comparison); }

    js_node *shift(int32_t depth)
    {
        js_node *left = additive(depth);
        int op = code();
        if (!left || (op != tok_shl && op != tok_shr && op != tok_shr_unsigned))
            return left;
        i++;
        js_node *right = assignment(depth + 1);
        return right ? pair(node_shift, op, left, right) : nullptr;
    }

    js_node *additive(int32_t depth)
    {
        bool negate = code() == '-';
        if (negate)
            i++;
        js_node *left = multiplicative(depth);
        if (left && negate)
            left = pair(node_negate, '-', left, nullptr);
        while (left) {
            int op = code();
            if (op == '+' || op == '-') {
                i++;
                js_node *right = multiplicative(depth);
                left = right ? binary(op, left, right) : nullptr;
            } else if (op == tok_inc || op == tok_dec) {
                i++;
                left = pair(node_postfix, op, left, nullptr);
            } else {
                break;
            }
        }
        return left;
    }

    js_node *multiplicative(int32_t depth) { return binary_level(depth, &compile_reader::unary, is_multiplicative); }

    js_node *unary(int32_t depth)
    {
        if (code() != '!')
            return primary(depth);
        i++;
        js_node *operand = primary(depth);
        return operand ? pair(node_not, tok_eq, operand, nullptr) : nullptr;
    }

    // An expression that changes no value's list of children.
    static bool reads_only(const js_node *n)
    {
        switch (n->kind) {
        case node_int: case node_double: case node_string: case node_null: case node_undefined: case node_name:
            return true;
        case node_binary: case node_binary_int: case node_logic:
            return reads_only(n->a) && reads_only(n->b);
        case node_not: case node_negate:
            return reads_only(n->a);
        case node_choice:
            return reads_only(n->a) && reads_only(n->b) && reads_only(n->c);
        }
        return false;
    }

    js_node *literal(int32_t kind)
    {
        js_node *n = make(kind);
        n->tok = &t[i];
        i++;
        return n;
    }

    js_node *primary(int32_t depth)
    {
        switch (code()) {
        case '(': {
            i++;
            js_node *inner = assignment(depth + 1);
            if (!inner || code() != ')')
                return nullptr;
            i++;
            return inner;
        }
        case tok_kw_true: case tok_kw_false: case tok_int: {
            js_node *n = literal(node_int);
            n->op = n->tok->code == tok_kw_true ? 1 : n->tok->code == tok_kw_false ? 0 : n->tok->int_value;
            return n;
        }
        case tok_float: return literal(node_double);
        case tok_string: return literal(node_string);
        case tok_kw_null: return literal(node_null);
        case tok_kw_undefined: return literal(node_undefined);
        case tok_id: break;
        default: return nullptr;
        }
        js_node *r = literal(node_name);
        for (;;) {
            int c = code();
            if (c == '(') {
                js_node *call = make(node_call);
                call->a = r;
                call->pos = i;
                call->depth = depth;
                i++;
                while (code() != ')') {
                    js_node *argument = assignment(depth + 1);
                    if (!argument)
                        return nullptr;
                    call->args.push_back(argument);
                    if (code() == ')')
                        break;
                    if (code() != ',')
                        return nullptr;
                    i++;
                    if (code() == ')')
                        break;
                }
                call->op = (int32_t)call->args.size();
                call->pure = true;
                for (const js_node *argument : call->args)
                    call->pure = call->pure && reads_only(argument);
                call->close = i;
                i++;
                call->end = i;
                r = call;
            } else if (c == '.') {
                i++;
                if (code() != tok_id)
                    return nullptr;
                js_node *member = make(node_member);
                member->a = r;
                member->tok = &t[i];
                member->pos = i;
                i++;
                r = member;
            } else if (c == '[') {
                i++;
                js_node *index = assignment(depth + 1);
                if (!index || code() != ']')
                    return nullptr;
                i++;
                r = pair(node_index, 0, r, index);
            } else {
                return r;
            }
        }
    }
};

// A statement node ending at the reader's place.
js_node *statement_node(compile_reader &r, int32_t kind, int32_t level, js_node *a, js_node *b, js_node *c)
{
    js_node *n = r.make(kind);
    n->a = a;
    n->b = b;
    n->c = c;
    n->depth = level;
    n->end = r.i;
    return n;
}

// An expression of a statement at level, and the token that must follow it.
js_node *expression_before(compile_reader &r, int32_t level, int after)
{
    js_node *e = r.assignment(level + 1);
    if (!e || r.code() != after)
        return nullptr;
    r.i++;
    return e;
}

// The keyword of an if or while and its "( condition )".
js_node *compile_condition(compile_reader &r, int32_t level)
{
    r.i++;
    if (r.code() != '(')
        return nullptr;
    r.i++;
    return expression_before(r, level, ')');
}

// A statement the way the reader's statement() reads it, at nesting level
// `level` (its own guard counted); expression statements, return, if,
// blocks and empty statements only.
js_node *compile_statement(compile_reader &r, int32_t level)
{
    if (level > r.depth_limit)
        return nullptr;
    if (level > r.max_depth)
        r.max_depth = level;
    switch (r.code()) {
    case tok_id: case tok_int: case tok_float: case tok_string: case '-': {
        js_node *e = expression_before(r, level, ';');
        return e ? statement_node(r, node_s_expression, level, e, nullptr, nullptr) : nullptr;
    }
    case ';':
        r.i++;
        return statement_node(r, node_s_empty, level, nullptr, nullptr, nullptr);
    case tok_kw_return: {
        r.i++;
        if (r.code() == ';') {
            r.i++;
            return statement_node(r, node_s_return, level, nullptr, nullptr, nullptr);
        }
        js_node *e = expression_before(r, level, ';');
        return e ? statement_node(r, node_s_return, level, e, nullptr, nullptr) : nullptr;
    }
    case tok_kw_var: {
        r.i++;
        js_node *n = r.make(node_s_var);
        n->depth = level;
        while (r.code() != ';') {
            if (r.code() != tok_id)
                return nullptr;
            js_node *name = r.make(node_s_var_name);
            name->tok = &r.t[r.i];
            r.i++;
            js_node *path = name;
            while (r.code() == '.') {
                r.i++;
                if (r.code() != tok_id)
                    return nullptr;
                js_node *member = r.make(node_s_var_name);
                member->tok = &r.t[r.i];
                r.i++;
                path->b = member;
                path = member;
            }
            if (r.code() == '=') {
                r.i++;
                if (!(name->a = r.assignment(level + 1)))
                    return nullptr;
            }
            n->args.push_back(name);
            if (r.code() == ';')
                break;
            if (r.code() != ',')
                return nullptr;
            r.i++;
        }
        r.i++;
        return n;
    }
    case tok_kw_for: {
        r.i++;
        if (r.code() != '(')
            return nullptr;
        r.i++;
        js_node *first = compile_statement(r, level + 1);
        if (!first)
            return nullptr;
        js_node *condition = expression_before(r, level, ';');
        js_node *step = condition ? expression_before(r, level, ')') : nullptr;
        js_node *body = step ? compile_statement(r, level + 1) : nullptr;
        if (!body)
            return nullptr;
        js_node *n = statement_node(r, node_s_for, level, condition, body, step);
        n->args.push_back(first);
        return n;
    }
    case tok_kw_while: {
        js_node *condition = compile_condition(r, level);
        js_node *body = condition ? compile_statement(r, level + 1) : nullptr;
        if (!body)
            return nullptr;
        return statement_node(r, node_s_while, level, condition, body, nullptr);
    }
    case tok_kw_if: {
        js_node *condition = compile_condition(r, level);
        js_node *yes = condition ? compile_statement(r, level + 1) : nullptr;
        if (!yes)
            return nullptr;
        js_node *no = nullptr;
        if (r.code() == tok_kw_else) {
            r.i++;
            if (!(no = compile_statement(r, level + 1)))
                return nullptr;
        }
        return statement_node(r, node_s_if, level, condition, yes, no);
    }
    case '{': {
        // The block's own guard is one level in.
        if (level + 1 > r.depth_limit)
            return nullptr;
        if (level + 1 > r.max_depth)
            r.max_depth = level + 1;
        r.i++;
        js_node *n = r.make(node_s_block);
        n->depth = level;
        while (r.code() != '}') {
            if (r.code() == tok_eof)
                return nullptr;
            js_node *inner = compile_statement(r, level + 2);
            if (!inner)
                return nullptr;
            n->args.push_back(inner);
        }
        r.i++;
        return n;
    }
    }
    return nullptr;
}


// The tree of the statement or expression at token index, or null.
const js_node *compile_tree(js_source *source, const js_token *tokens, int32_t count, int32_t index, int nesting,
                            js_compile_mode mode)
{
    const size_t mark = source->nodes.size();
    compile_reader reader{tokens, count, index, 0, js_nesting_limit - nesting, source->nodes};
    // A function body is a block read without a statement's guard around
    // it, so it starts a level lower than a statement.
    js_node *root = mode == js_compile_expression ? reader.assignment(1)
                    : mode == js_compile_statement ? compile_statement(reader, 1)
                    : reader.code() == '{' ? compile_statement(reader, 0) : nullptr;
    if (!root) {
        source->nodes.resize(mark);
        return nullptr;
    }
    root->end = reader.i;
    root->max_depth = reader.max_depth;
    return root;
}

// Holds an operand and releases it when it is a temporary, also when an
// exception passes.
struct cval_hold {
    js_cval v;
    explicit cval_hold(const js_cval &c) : v(c) {}
    ~cval_hold() { drop(); }
    cval_hold(const cval_hold &) = delete;
    cval_hold &operator=(const cval_hold &) = delete;
    void drop()
    {
        if (!v.kind) {
            js_release_temp(v.ref);
            v.ref = nullptr;
        }
    }
    js_cval release()
    {
        js_cval out = v;
        v.kind = 0;
        v.ref = nullptr;
        return out;
    }
    void set_ref(CScriptValueRef *r)
    {
        if (v.kind || r != v.ref)
            drop();
        v.kind = 0;
        v.ref = r;
    }
};

js_cval cval_int(int32_t i)
{
    js_cval c;
    c.kind = jsv_integer;
    c.i = i;
    return c;
}

js_cval cval_double(double d)
{
    js_cval c;
    c.kind = jsv_double;
    c.d = d;
    return c;
}

js_cval cval_ref(CScriptValueRef *r)
{
    js_cval c;
    c.ref = r;
    return c;
}

CScriptValue *cval_new_value(const js_cval &c)
{
    return c.kind == jsv_integer ? new CScriptValue(c.i) : new CScriptValue(c.d);
}

// The value kind of an operand.
uint32_t cval_kind(const js_cval &c) { return c.kind ? c.kind : c.ref->value->kind(); }

int32_t cval_get_int(const js_cval &c)
{
    if (c.kind == jsv_integer)
        return c.i;
    if (c.kind == jsv_double)
        return js_double_to_int(c.d);
    return c.ref->value->get_int();
}

double cval_get_double(const js_cval &c)
{
    if (c.kind == jsv_integer)
        return c.i;
    if (c.kind == jsv_double)
        return c.d;
    return c.ref->value->get_double();
}

// A number operand made a temporary reference, as the reader has it.
void cval_box(cval_hold &h)
{
    if (h.v.kind) {
        CScriptValueRef *r = new CScriptValueRef(cval_new_value(h.v));
        h.v.kind = 0;
        h.v.ref = r;
    }
}

// The result rule with a number result: into a temporary that carries a
// name (a name no scope held, which an assignment would still make), else
// a plain number, which stands for the new nameless temporary.
void cval_set_number(cval_hold &into, const js_cval &number)
{
    if (!into.v.kind && !into.v.ref->owned && !into.v.ref->name.empty()) {
        into.v.ref->replace_with(cval_new_value(number));
        return;
    }
    into.drop();
    into.v = number;
}

// x op y without values when both are numbers and the operator has them.
bool cval_number_op(const js_cval &x, const js_cval &y, int op, js_cval &out)
{
    if (op == tok_type_eq || op == tok_type_neq)
        return false;
    uint32_t kx = cval_kind(x), ky = cval_kind(y);
    if (kx == jsv_integer && ky == jsv_integer) {
        int32_t xi = x.kind ? x.i : x.ref->value->int_value;
        int32_t yi = y.kind ? y.i : y.ref->value->int_value;
        int32_t r;
        if (!js_int_op(xi, yi, op, r))
            return false;
        out = cval_int(r);
        return true;
    }
    if ((kx != jsv_integer && kx != jsv_double) || (ky != jsv_integer && ky != jsv_double))
        return false;
    double d = 0.0;
    int32_t i = 0;
    uint32_t kind = js_double_op(cval_get_double(x), cval_get_double(y), op, d, i);
    if (!kind)
        return false;
    out = kind == jsv_double ? cval_double(d) : cval_int(i);
    return true;
}

}  // namespace

// What one evaluation of a tree carries: where the reader would stand when
// an error leaves it (-1 when a step handed to the reader raised it, which
// left the scanner where the reader failed), the nesting it started at and
// the execute flag of its reader.
struct CScriptInterpreter::eval_ctx {
    int32_t pos;
    int base;
    bool *execute;
    const js_token *tokens;
    const js_node *discarded;  // the root when its result is dropped unread
};

// x op y into `into` by the reader's result rule; the failure position is
// the node's.
static void eval_apply(cval_hold &x, cval_hold &y, int op, cval_hold &into, int32_t &pos, int32_t node_pos)
{
    js_cval number;
    if (cval_number_op(x.v, y.v, op, number)) {
        cval_set_number(into, number);
        return;
    }
    cval_box(x);
    cval_box(y);
    pos = node_pos;
    CScriptValue *v = CScriptValue::binary_op(x.v.ref->value, y.v.ref->value, op);
    CScriptValueRef *target = into.release().ref;
    into.set_ref(CScriptInterpreter::take_result(target, v));
}

// The tree of the statement or expression at the current token, compiled
// when first asked for; null when the reader must read it.
const js_node *CScriptInterpreter::compiled_here(js_compile_mode mode)
{
    CScriptScanner *s = scanner;
    js_source *source = s->replay_source();
    if (!source)
        return nullptr;
    const js_token *tokens = s->replay_tokens();
    const int32_t index = s->replay_current();
    const js_token &at = tokens[index];
    bool &tried = at.tried[mode];
    const js_node *&tree = at.trees[mode];
    if (!tried) {
        tried = true;
        const size_t before = source->nodes.size();
        tree = compile_tree(source, tokens, s->replay_token_count(), index, nesting, mode);
        // The trees count toward the source cache's bound like the tokens
        // (the cache is emptied, trees and all, at its next addition past it).
        for (size_t k = before; k < source->nodes.size(); k++)
            sources_bytes += sizeof(js_node) + source->nodes[k]->args.capacity() * sizeof(js_node *);
    }
    // Where the reader would stop at the nesting bound, it reads.
    if (!tree || nesting + tree->max_depth - 1 >= js_nesting_limit)
        return nullptr;
    return tree;
}

// The tree at the current token run (a statement, or an expression whose
// result goes to out), or passed over when execute is off; the scanner is
// left where the reader would leave it, also when an error passes.
bool CScriptInterpreter::compiled_run(bool &execute, js_cval &out, bool discard, js_compile_mode mode)
{
    const bool statement = mode != js_compile_expression;
    const js_node *root = compiled_here(mode);
    if (!root)
        return false;
    CScriptScanner *s = scanner;
    if (execute) {
        eval_ctx ctx{-1, nesting, &execute, s->replay_tokens(), discard ? root : nullptr};
        try {
            if (statement)
                run_statement(root, ctx);
            else
                out = eval_node(root, ctx);
        } catch (CScriptException *) {
            if (ctx.pos >= 0)
                s->replay_seek(ctx.pos);
            throw;
        }
    } else if (!statement) {
        // Skipped text is only read: its result is never used but must be
        // there, and the one kept for it is never released or changed.
        out = cval_ref(skipped_result);
    }
    s->replay_seek(root->end);
    return true;
}

// compiled_run for a body, without the steps of an expression; a tree
// already tried at the first token is taken from it at once, and a tree
// the caller knows (known, when not null) without looking; the tree run
// goes back there.
bool CScriptInterpreter::compiled_body(bool &execute, const js_node **known)
{
    CScriptScanner *s = scanner;
    const js_node *root = known ? *known : nullptr;
    if (root) {
        if (nesting + root->max_depth - 1 >= js_nesting_limit)
            return false;
    } else {
        const js_token *tokens = s->replay_tokens();
        if (!tokens)
            return false;
        const js_token &at = tokens[s->replay_current()];
        root = at.trees[js_compile_body];
        if (!at.tried[js_compile_body])
            root = compiled_here(js_compile_body);
        else if (root && nesting + root->max_depth - 1 >= js_nesting_limit)
            root = nullptr;
        if (!root)
            return false;
        if (known)
            *known = root;
    }
    if (execute) {
        eval_ctx ctx{-1, nesting, &execute, s->replay_tokens(), nullptr};
        try {
            run_statement(root, ctx);
        } catch (CScriptException *) {
            if (ctx.pos >= 0)
                s->replay_seek(ctx.pos);
            throw;
        }
    }
    // A kept body scanner is read from its start by every call and from
    // nowhere else once the body is over: no need to leave it at the end.
    if (!known)
        s->replay_seek(root->end);
    return true;
}

bool CScriptInterpreter::compiled_statement(bool &execute)
{
    js_cval unused;
    return compiled_run(execute, unused, false, js_compile_statement);
}

// A loop condition (false when not executing) and a loop step, each under a
// mark of its own as the reader reads them.
bool CScriptInterpreter::run_condition(const js_node *n, eval_ctx &ctx)
{
    if (!*ctx.execute)
        return false;
    js_hold_mark mark(*this);
    cval_hold condition(eval_node(n, ctx));
    return cval_get_int(condition.v) != 0;
}

void CScriptInterpreter::run_discard(const js_node *n, eval_ctx &ctx)
{
    if (!*ctx.execute)
        return;
    js_hold_mark mark(*this);
    ctx.discarded = n;
    js_cval out = eval_node(n, ctx);
    ctx.discarded = nullptr;
    if (!out.kind)
        js_release_temp(out.ref);
}

// A loop that ran out of passes fails as the reader's does: the global state
// printed, then the error, both at the end of the loop's text.
void CScriptInterpreter::loop_limit_check(const js_node *n, eval_ctx &ctx, int counter, const char *kind)
{
    if (counter > 0)
        return;
    scanner->replay_seek(n->end);
    ctx.pos = n->end;
    root->trace_to_limit(std::string(), std::string());
    std::printf("%s Loop exceeded %d iterations at %s\n", kind, js_loop_limit, scanner->position_text(-1).c_str());
    throw new CScriptException("LOOP_ERROR");
}

// A statement that is read without effect (execute off) does nothing: the
// compiler has read all of it.
void CScriptInterpreter::run_statement(const js_node *n, eval_ctx &ctx)
{
    bool &execute = *ctx.execute;
    if (!execute)
        return;
    // Blocks and ifs hold nothing themselves (their statements and the
    // condition release what they hold), so only the other kinds mark.
    switch (n->kind) {
    case node_s_expression: {
        js_hold_mark mark(*this);
        ctx.discarded = n->a;
        js_cval out = eval_node(n->a, ctx);
        ctx.discarded = nullptr;
        if (!out.kind)
            js_release_temp(out.ref);
        break;
    }
    case node_s_return: {
        js_hold_mark mark(*this);
        cval_hold value(n->a ? eval_node(n->a, ctx) : cval_ref(nullptr));
        if (value.v.kind && store_return_number(value.v))
            ;
        else if (!store_return(value.v.kind ? cval_new_value(value.v) : value.v.ref ? value.v.ref->value : nullptr))
            std::fputs("RETURN statement, but not in a function.\n", stdout);
        execute = false;
        break;
    }
    case node_s_if: {
        bool taken;
        {
            js_hold_mark condition_mark(*this);
            cval_hold condition(eval_node(n->a, ctx));
            taken = cval_get_int(condition.v) != 0;
        }
        if (taken)
            run_statement(n->b, ctx);
        else if (n->c)
            run_statement(n->c, ctx);
        break;
    }
    case node_s_block:
        // A return or an error inside ends the block.
        for (const js_node *inner : n->args) {
            run_statement(inner, ctx);
            if (!execute)
                break;
        }
        break;
    default: {
        js_hold_mark mark(*this);
        run_statement_more(n, ctx);
        break;
    }
    }
}

// Var statements and loops, apart so that the statements of most function
// bodies (blocks, if, return, expressions) take the small step above.
void CScriptInterpreter::run_statement_more(const js_node *n, eval_ctx &ctx)
{
    bool &execute = *ctx.execute;
    switch (n->kind) {
    case node_s_var:
        // Each name is made in the innermost scope (and each member in its
        // object, held to the end of the statement), then given its value.
        for (const js_node *name : n->args) {
            CScriptValueRef *target = scopes.back()->find_or_create_child(name->tok->text, jsv_undefined);
            for (const js_node *member = name->b; member; member = member->b) {
                hold_value(target->value);
                target = target->value->find_or_create_child(member->tok->text, jsv_undefined);
            }
            if (name->a) {
                cval_hold value(eval_node(name->a, ctx));
                target->replace_with(value.v.kind ? cval_new_value(value.v) : value.v.ref->value);
            }
        }
        break;
    case node_s_for: {
        // The reader's loop step for step: the first pass, then at most
        // js_loop_limit more, each condition, body and step under the
        // reader's marks.
        run_statement(n->args[0], ctx);
        bool looping = run_condition(n->a, ctx);
        if (looping)
            run_statement(n->b, ctx);
        if (looping)
            run_discard(n->c, ctx);
        int counter = js_loop_limit;
        while (execute && looping && counter-- > 0) {
            step();
            looping = run_condition(n->a, ctx);
            if (execute && looping)
                run_statement(n->b, ctx);
            if (execute && looping)
                run_discard(n->c, ctx);
        }
        loop_limit_check(n, ctx, counter, "FOR");
        break;
    }
    case node_s_while: {
        bool looping = run_condition(n->a, ctx);
        if (looping)
            run_statement(n->b, ctx);
        int counter = js_loop_limit;
        while (looping && counter-- > 0) {
            step();
            looping = run_condition(n->a, ctx);
            if (looping)
                run_statement(n->b, ctx);
        }
        loop_limit_check(n, ctx, counter, "WHILE");
        break;
    }
    }
}

bool CScriptInterpreter::compiled_assignment(bool &execute, CScriptValueRef *&result)
{
    js_cval out;
    if (!compiled_run(execute, out))
        return false;
    cval_hold h(out);
    cval_box(h);
    result = h.release().ref;
    return true;
}

bool CScriptInterpreter::compiled_discard(bool &execute)
{
    js_cval out;
    if (!compiled_run(execute, out, true))
        return false;
    if (!out.kind)
        js_release_temp(out.ref);
    return true;
}

bool CScriptInterpreter::compiled_truth(bool &execute, bool &truth)
{
    js_cval out;
    if (!compiled_run(execute, out))
        return false;
    cval_hold h(out);
    truth = cval_get_int(h.v) != 0;
    return true;
}

// The integer of an operand that is an integer.
static inline bool cval_int_of(const js_cval &c, int32_t &out)
{
    if (c.kind == jsv_integer) {
        out = c.i;
        return true;
    }
    if (c.kind || c.ref->value->kind() != jsv_integer)
        return false;
    out = c.ref->value->int_value;
    return true;
}

// The memo of a name found in the innermost scope searched, while that
// scope is still the innermost one with its list as it was: found there
// again, at any depth of the stack.
[[gnu::always_inline]] static inline bool memo_found_inside(const js_lookup_memo &m, const CScriptValue *inner)
{
    return m.found && m.searched == 1 && inner == m.scope[0] && inner->list_stamp == m.stamp[0];
}

// The hot levels: integer literals, names and binary operators on two
// integers go without the general step.
js_cval CScriptInterpreter::eval_node(const js_node *n, eval_ctx &ctx)
{
    switch (n->kind) {
    case node_int:
        return cval_int(n->op);
    case node_name: {
        const js_token *name = n->tok;
        // The remembered lookup of a name found in the innermost scope
        // searched, checked here without the call.
        if (memo_found_inside(name->memo, scopes.back()))
            return cval_ref(name->memo.found);
        return eval_name(n);
    }
    case node_binary:
        return eval_binary(n, ctx);
    case node_binary_int:
        return eval_binary_int(n, ctx);
    case node_param: {
        // A parameter of a call with the key of the last one: at its place
        // in the list, without the call.
        const js_lookup_memo &m = n->tok->memo;
        CScriptValue *inner = scopes.back();
        if (m.shape == inner->call_shape && m.slot == 0)
            return cval_ref(inner->first_child);
        return eval_param(n);
    }
    case node_call:
        return eval_name_call(n, ctx);
    default:
        return eval_other(n, ctx);
    }
}

// A call as an operand. A function reached by a bare name (fib(n - 1)) is
// called without the chain's general step: no parent, nothing held.
js_cval CScriptInterpreter::eval_name_call(const js_node *n, eval_ctx &ctx)
{
    const js_node *callee = n->a;
    if (callee->kind != node_name) {
        CScriptValue *parent = nullptr;
        return eval_chain(n, ctx, parent);
    }
    const js_token *name = callee->tok;
    CScriptValueRef *function;
    if (memo_found_inside(name->memo, scopes.back()))
        function = name->memo.found;
    else
        function = find_in_scopes_again(name->text, &name->memo);
    if (function && function->owned)
        return eval_call(n, ctx, function, nullptr);
    cval_hold temporary(cval_ref(function ? function : new CScriptValueRef(new CScriptValue(), name->text)));
    js_cval result = eval_call(n, ctx, temporary.v.ref, nullptr);
    return result;
}

// A name last found as a parameter: at its place in the list its call
// bound, as the last time, when the innermost scope has the same key.
js_cval CScriptInterpreter::eval_param(const js_node *n)
{
    const js_lookup_memo &m = n->tok->memo;
    CScriptValue *inner = scopes.back();
    if (m.shape == inner->call_shape) {
        CScriptValueRef *r = inner->first_child;
        for (int32_t k = m.slot; k > 0; k--)
            r = r->next;
        return cval_ref(r);
    }
    return eval_name(n);
}

// A name the memo does not answer; apart so that eval_node stays small.
js_cval CScriptInterpreter::eval_name(const js_node *n)
{
    const js_token *name = n->tok;
    CScriptValue *inner = scopes.back();
    // A name of the innermost call scope (a parameter): that scope is
    // new with every call, so the memo is of an earlier one; it is
    // found at once, and remembered for the rest of this call.
    if (scopes.size() > 1) {
        const uint64_t bit = js_memo_bit(name->memo, name->text);
        if (inner->name_bits & bit)
            if (CScriptValueRef *r = inner->find_child_bit(name->text, bit)) {
                js_lookup_memo &w = name->memo;
                if (inner->call_shape) {
                    int32_t slot = 0;
                    for (const CScriptValueRef *p = inner->first_child; p != r; p = p->next)
                        slot++;
                    w.shape = inner->call_shape;
                    w.slot = slot;
                    n->kind = node_param;
                }
                w.found = r;
                w.depth = scopes.size();
                w.searched = 1;
                w.scope[0] = inner;
                w.stamp[0] = inner->list_stamp;
                return cval_ref(r);
            }
    }
    CScriptValueRef *r = find_in_scopes(name->text, &name->memo);
    return cval_ref(r ? r : new CScriptValueRef(new CScriptValue(), name->text));
}

// An integer result by the reader's result rule: into the left operand
// when it is a temporary carrying a name, else a plain number (the left
// operand's temporary let go).
[[gnu::always_inline]] static inline js_cval cval_int_result(js_cval l, int32_t result)
{
    if (!l.kind) {
        if (!l.ref->owned && !l.ref->name.empty()) {
            l.ref->replace_with(new CScriptValue(result));
            return l;
        }
        js_release_temp(l.ref);
    }
    return cval_int(result);
}

js_cval CScriptInterpreter::eval_binary(const js_node *n, eval_ctx &ctx)
{
    js_cval l = eval_node(n->a, ctx);
    js_cval r;
    try {
        r = eval_node(n->b, ctx);
    } catch (...) {
        if (!l.kind)
            js_release_temp(l.ref);
        throw;
    }
    int32_t x, y, result;
    if (cval_int_of(l, x) && cval_int_of(r, y) && js_int_op_coded(n->close, x, y, result)) {
        if (!r.kind)
            js_release_temp(r.ref);
        return cval_int_result(l, result);
    }
    return eval_binary_values(n, ctx, l, r);
}

// The same with an integer literal on the right: nothing to evaluate or
// release there, so the integer step is shorter still.
js_cval CScriptInterpreter::eval_binary_int(const js_node *n, eval_ctx &ctx)
{
    // The first parameter of the call in progress holding an integer (n < 2
    // in a recursion): read in place, as eval_node's parameter step would
    // find it, and nothing to release.
    const js_node *a = n->a;
    if (a->kind == node_param) {
        const js_lookup_memo &m = a->tok->memo;
        const CScriptValue *inner = scopes.back();
        if (m.shape == inner->call_shape && m.slot == 0) {
            const CScriptValue *v = inner->first_child->value;
            if (v->kind() == jsv_integer) {
                int32_t result = 0;
                js_int_op_coded(n->close, v->int_value, n->b->op, result);
                return cval_int(result);
            }
        }
    }
    return eval_binary_int_any(n, ctx);
}

js_cval CScriptInterpreter::eval_binary_int_any(const js_node *n, eval_ctx &ctx)
{
    js_cval l = eval_node(n->a, ctx);
    int32_t x, result = 0;
    if (cval_int_of(l, x)) {
        js_int_op_coded(n->close, x, n->b->op, result);
        return cval_int_result(l, result);
    }
    return eval_binary_values(n, ctx, l, cval_int(n->b->op));
}

// Operands that are not two integers: the general step, apart so that the
// integer step above stays small.
js_cval CScriptInterpreter::eval_binary_values(const js_node *n, eval_ctx &ctx, js_cval l, js_cval r)
{
    cval_hold left(l), right(r);
    eval_apply(left, right, n->op, left, ctx.pos, n->pos);
    return left.release();
}

js_cval CScriptInterpreter::eval_other(const js_node *n, eval_ctx &ctx)
{
    switch (n->kind) {
    case node_int: return cval_int(n->op);
    case node_double: return cval_double(n->tok->double_value);
    case node_string: return cval_ref(new CScriptValueRef(new CScriptValue(n->tok->text)));
    case node_null: return cval_ref(new CScriptValueRef(new CScriptValue(std::string(), jsv_null)));
    case node_undefined: return cval_ref(new CScriptValueRef(new CScriptValue()));
    case node_param: return eval_param(n);
    case node_name: case node_member: case node_index: case node_call: {
        CScriptValue *parent = nullptr;
        return eval_chain(n, ctx, parent);
    }
    case node_binary: case node_binary_int: {
        cval_hold left(eval_node(n->a, ctx));
        cval_hold right(eval_node(n->b, ctx));
        eval_apply(left, right, n->op, left, ctx.pos, n->pos);
        return left.release();
    }
    case node_logic: {
        cval_hold left(eval_node(n->a, ctx));
        int op = n->op;
        bool boolean = op == tok_and_and || op == tok_or_or;
        if (op == tok_and_and) {
            if (cval_get_int(left.v) == 0)
                return left.release();
            op = '&';
        } else if (op == tok_or_or) {
            if (cval_get_int(left.v) != 0)
                return left.release();
            op = '|';
        }
        cval_hold right(eval_node(n->b, ctx));
        if (boolean) {
            int32_t l = cval_get_int(left.v) != 0, r = cval_get_int(right.v) != 0;
            cval_set_number(left, cval_int(l));
            right.drop();
            right.v = cval_int(r);
        }
        eval_apply(left, right, op, left, ctx.pos, n->pos);
        return left.release();
    }
    case node_not: {
        cval_hold left(eval_node(n->a, ctx));
        cval_hold zero(cval_int(0));
        eval_apply(left, zero, tok_eq, left, ctx.pos, n->pos);
        return left.release();
    }
    case node_negate: {
        cval_hold operand(eval_node(n->a, ctx));
        cval_hold zero(cval_int(0));
        eval_apply(zero, operand, '-', operand, ctx.pos, n->pos);
        return operand.release();
    }
    case node_postfix: {
        cval_hold left(eval_node(n->a, ctx));
        // A number is a temporary nothing else holds: its change is lost
        // with it, and the old value is the number itself.
        if (left.v.kind)
            return left.release();
        CScriptValue *v = left.v.ref->value;
        CScriptValue *changed;
        if (v->kind() == jsv_integer) {
            changed = new CScriptValue((int32_t)((uint32_t)v->int_value + (n->op == tok_inc ? 1u : 0xffffffffu)));
        } else {
            CScriptValueRef one(new CScriptValue((int32_t)1), std::string());
            ctx.pos = n->pos;
            changed = CScriptValue::binary_op(v, one.value, n->op == tok_inc ? '+' : '-');
        }
        // Dropped at once (i++ as a statement): the old value is not kept.
        if (n == ctx.discarded) {
            left.v.ref->replace_with(changed);
            return cval_int(0);
        }
        CScriptValueRef *old = new CScriptValueRef(v);
        left.v.ref->replace_with(changed);
        left.set_ref(old);
        return left.release();
    }
    case node_shift: {
        cval_hold left(eval_node(n->a, ctx));
        int32_t count;
        {
            cval_hold right(eval_node(n->b, ctx));
            count = cval_get_int(right.v) & 31;
        }
        int32_t k = cval_get_int(left.v);
        int32_t shifted;
        if (n->op == tok_shl)
            shifted = (int32_t)((uint32_t)k << count);
        else if (n->op == tok_shr)
            shifted = k >> count;
        else
            shifted = (int32_t)((uint32_t)k >> count);
        // Into the value itself: every holder of it sees the change.
        if (left.v.kind)
            left.v = cval_int(shifted);
        else
            left.v.ref->value->set_int(shifted);
        return left.release();
    }
    case node_choice: {
        bool holds;
        {
            cval_hold condition(eval_node(n->a, ctx));
            holds = cval_get_int(condition.v) != 0;
        }
        return eval_node(holds ? n->b : n->c, ctx);
    }
    case node_assign: {
        cval_hold target(eval_node(n->a, ctx));
        cval_box(target);
        if (!target.v.ref->owned) {
            // A name no scope holds becomes a variable of root, even inside
            // a function; only "var" makes a local one.
            if (!target.v.ref->name.empty())
                target.set_ref(root->add_child_unique(target.v.ref->name, target.v.ref->value));
            else
                std::fputs("Trying to assign to an un-named type\n", stdout);
        }
        cval_hold right(eval_node(n->b, ctx));
        CScriptValueRef *t = target.v.ref;
        if (n->op == '=') {
            t->replace_with(right.v.kind ? cval_new_value(right.v) : right.v.ref->value);
        } else {
            int op = n->op == tok_add_assign ? '+' : '-';
            js_cval number;
            js_cval current = cval_ref(t);
            if (cval_number_op(current, right.v, op, number)) {
                t->replace_with(cval_new_value(number));
            } else {
                cval_box(right);
                ctx.pos = n->pos;
                t->replace_with(CScriptValue::binary_op(t->value, right.v.ref->value, op));
            }
        }
        return target.release();
    }
    }
    return cval_ref(new CScriptValueRef(new CScriptValue()));
}

// A name and its chain of members, indexes and calls. The value whose
// member or element the reference is becomes the parent ("this" of a call)
// and stays held to the end of the statement.
js_cval CScriptInterpreter::eval_chain(const js_node *n, eval_ctx &ctx, CScriptValue *&parent)
{
    if (n->kind == node_name) {
        const js_token *name = n->tok;
        if (memo_found_inside(name->memo, scopes.back()))
            return cval_ref(name->memo.found);
        CScriptValueRef *r = find_in_scopes_again(name->text, &name->memo);
        return cval_ref(r ? r : new CScriptValueRef(new CScriptValue(), name->text));
    }
    cval_hold r(eval_chain(n->a, ctx, parent));
    // A call that gave a number: the temporary holding it, as the reader has.
    cval_box(r);
    if (n->kind == node_member) {
        CScriptValue *object = r.v.ref->value;
        hold_value(object);
        ctx.pos = n->pos;
        r.set_ref(member_of(object, n->tok->text, &n->tok->memo));
        parent = object;
    } else if (n->kind == node_index) {
        // An integer index names its element without the text being made.
        bool integer = false;
        int32_t element = 0;
        std::string key;
        {
            cval_hold index(eval_node(n->b, ctx));
            if (index.v.kind == jsv_integer) {
                integer = true;
                element = index.v.i;
            } else {
                cval_box(index);
                CScriptValue *v = index.v.ref->value;
                integer = v->kind() == jsv_integer;
                if (integer)
                    element = v->int_value;
                else
                    key = v->get_string();
            }
        }
        CScriptValue *object = r.v.ref->value;
        hold_value(object);
        r.set_ref(integer ? object->find_or_create_element(element) : object->find_or_create_child(key, jsv_undefined));
        parent = object;
    } else {
        js_cval result = eval_call(n, ctx, r.v.ref, parent);
        r.drop();
        r.v = result;
    }
    return r.release();
}

js_cval CScriptInterpreter::eval_call(const js_node *n, eval_ctx &ctx, CScriptValueRef *function,
                                      CScriptValue *parent)
{
    ctx.pos = n->pos;
    if (!function->value->is_function())
        throw new CScriptException("Expecting '" + function->name + "' to be a function");
    // The function's value is held for the call, so that an argument that
    // reassigns the name cannot free it.
    struct value_hold {
        CScriptValue *v;
        ~value_hold() { v->unref(); }
    } callee{function->value};
    CScriptValue *f = callee.v;
    f->ref_count++;
    // Arguments that only read leave the parameter list as it is, so the
    // names are read from it as the arguments are added; others may change
    // it, so its names are taken first.
    std::optional<js_param_names> names;
    size_t count = 0;
    if (n->pure) {
        count = f->child_count;
    } else {
        names.emplace(*this, f);
        count = names->count();
    }
    if (count != (size_t)n->op) {
        // Another number of arguments: the reader reads the call from its
        // "(" and fails where it always did (or takes a trailing comma).
        names.reset();
        scanner->replay_seek(n->pos);
        ctx.pos = -1;
        return cval_ref(function_call(*ctx.execute, function, parent));
    }
    // The names bound are the ones just counted or taken, so the key is
    // of the list as it is now.
    const uint64_t shape = js_call_shape(f, parent != nullptr);
    js_call_scope scope_hold(*this, f->is_native() ? 0 : shape);
    CScriptValue *scope = scope_hold.get();
    // A scope taken with the list of the last call of this key has the
    // same names, each holding an integer nothing else sees: each argument
    // replaces one (an integer in place, as a new value would be).
    CScriptValueRef *slot = scope_hold.reused() ? scope->first_child : nullptr;
    if (parent && !slot)
        scope->add_child_unique("this", parent);
    const CScriptValueRef *param = f->first_child;
    for (int32_t k = 0; k < n->op; k++) {
        cval_hold argument(eval_node(n->args[(size_t)k], ctx));
        if (slot && argument.v.kind == jsv_integer) {
            CScriptValue *v = slot->value;
            v->int_value = argument.v.i;
            v->double_value = 0.0;
            v->text.clear();
            v->list_stamp = 0;
            v->name_bits = 0;
            slot = slot->next;
            continue;
        }
        CScriptValue *v;
        if (argument.v.kind) {
            v = cval_new_value(argument.v);
        } else {
            v = argument.v.ref->value;
            if (!v->first_child)
                v = v->deep_copy();
        }
        if (slot) {
            slot->replace_with(v);
            slot = slot->next;
        } else if (names) {
            scope->add_child((*names)[(size_t)k], v);
        } else {
            scope->add_child(param->name, v);
            param = param->next;
        }
    }
    if (!scope_hold.reused())
        scope->call_shape = shape;
    // The body runs at the nesting the reader would have here.
    struct nesting_back {
        int &nesting;
        int saved;
        ~nesting_back() { nesting = saved; }
    } back{nesting, nesting};
    nesting = ctx.base + n->depth;
    ctx.pos = n->end;
    if (n->position.empty())
        scanner->append_position(n->position, ctx.tokens[n->close].end);
    js_cval number;
    // A function reached by a name or a member has that name as its
    // reference's (unless an argument renamed it): the token's text, which
    // lives as long as the caller's source, stands for the entry's name.
    const std::string *known_name = n->a->tok ? &n->a->tok->text : nullptr;
    CScriptValueRef *result = call_body(*ctx.execute, function, f, known_name, scope, -1, &n->position, &number);
    scope_hold.keep();
    return result ? cval_ref(result) : number;
}
