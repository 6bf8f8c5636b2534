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
#include <unordered_map>
#include <unordered_set>
#include <vector>

// The bit of a token's name, kept in its memo after the first lookup.
inline uint64_t js_memo_bit(js_lookup_memo &memo, const std::string &name)
{
    if (!memo.name_bit)
        memo.name_bit = js_name_bit(name);
    return memo.name_bit;
}

// An operand or result of a compiled expression: either the reference the
// reader would hold (owned or temporary), or (kind jsv_integer or
// jsv_double) a number standing for a new nameless temporary holding it,
// made only when something needs the value itself.
// Sixteen bytes, so that it is passed and returned in registers.
struct js_cval {
    union {
        CScriptValueRef *ref = nullptr;  // kind 0
        double d;                        // kind jsv_double
    };
    int32_t i = 0;                       // kind jsv_integer
    uint32_t kind = 0;
};

// The calls in progress, outermost first, each read as the text
// "name from (line: .., col: ..)" (the place of the call's ")" in the
// caller's text). An entry keeps only where its text comes from, and the
// text is made when something reads it (an error's message, a native
// looking at the stack), so a call that ends normally formats nothing.
// What an entry points at lives as long as the call; a call left by an
// error formats the entries first (format_all), so the text read after
// the unwinding is the one the call would have shown.
class js_callstack {
public:
    size_t size() const { return count; }
    bool empty() const { return count == 0; }
    const std::string &operator[](size_t i) const { return text_of(entries[i]); }
    const std::string &back() const { return text_of(entries[count - 1]); }
    void clear() { count = 0; }
    void pop_back() { count--; }
    // A call of the function whose reference is named now, from the index
    // in the caller scanner's text, or from a place already formatted
    // (position, when not null). The entry keeps known (a text that lives
    // as long as the call) when it holds that name, else a copy of it.
    void push(const std::string *known, const std::string &now, const CScriptScanner *caller, int32_t index,
              const std::string *position)
    {
        if (count == entries.size())
            entries.emplace_back();
        entry &e = entries[count++];
        if (known && known->size() == now.size() && js_name_bytes_equal(known->data(), now.data(), now.size())) {
            e.name = known;
        } else {
            e.own_name = now;
            e.name = nullptr;
        }
        e.caller = caller;
        e.index = index;
        e.position = position;
        e.formatted = false;
    }
    void format_all() const
    {
        for (size_t i = 0; i < count; i++)
            text_of(entries[i]);
    }

private:
    struct entry {
        const std::string *name = nullptr;  // null: own_name
        std::string own_name;               // kept from call to call for its storage
        const CScriptScanner *caller = nullptr;
        int32_t index = 0;
        const std::string *position = nullptr;
        mutable bool formatted = false;
        mutable std::string text;  // kept from call to call for its storage
    };
    const std::string &text_of(const entry &e) const;
    std::vector<entry> entries;  // the first count are the calls
    size_t count = 0;
};

// Why a run was stopped from outside its text: the program is quitting, or
// the run took longer than its instance's budget_ms. A stopped run throws a
// CScriptException whose text says why; it passes through the runs around it
// (exec, eval) unchanged, and the instance's stopped() tells it from an
// error of the text, so that whoever started the run names the script in
// its one line.
enum js_stop_reason : uint8_t {
    js_stop_none = 0,
    js_stop_quit = 1,
    js_stop_budget = 2,
};

// Calls and loop passes between two looks at the quit request and the clock:
// a look costs a clock read, a pass at least a few dozen nanoseconds.
constexpr uint32_t js_stop_check_steps = 64;
// The budget of a script that runs inside a turn (jscode, the quit script):
// a script that takes longer stalls the show, so it is stopped.
constexpr int32_t js_turn_budget_ms = 250;

class CScriptInterpreter {
public:
    CScriptValue *root;                 // the global object; one count held
    CScriptScanner *scanner;            // what the parser reads now; null between runs
    std::vector<CScriptValue *> scopes; // innermost last; a run starts with [root]
    // The call scopes of this run (scopes after root), each with the union
    // of the name bits of it and the call scopes under it as they were
    // entered. With js_scope_added_bits, a name whose bit is in neither is
    // in no call scope, and a lookup goes straight to root.
    struct scope_names {
        CScriptValue *scope;
        uint64_t bits;
    };
    std::vector<scope_names> scope_bits;
    js_callstack callstack;             // "name from (line: .., col: ..)", outermost first
    CScriptValue *string_class;         // also root's "String"; one count held
    CScriptValue *object_class;         // also root's "Object"
    CScriptValue *array_class;          // also root's "Array"
    // Every value made while this instance was built or ran; values that
    // only hold each other are freed after a run once the registry has
    // grown enough, and when the instance ends.
    js_value_registry values;

    // View scanners that loop statements make over their condition, body and
    // iteration. A loop pushes its views here and pops them when it ends;
    // when an error leaves a loop its views stay until the run around it has
    // taken the error position from the current one, then the run drops them.
    std::vector<std::unique_ptr<CScriptScanner>> view_scanners;

    // Emptied call scopes kept for the next calls (one count each).
    std::vector<CScriptValue *> spare_scopes;

    // The scanners of function bodies by call depth (see body_scanner), each
    // with the text_stamp of a function value whose text it reads (0: none
    // known) and the compiled tree of that text once a call ran it (it
    // lives with the scanner's source), and the depth of the calls of
    // script functions in progress.
    struct kept_body {
        std::unique_ptr<CScriptScanner> scanner;
        uint64_t stamp = 0;
        const js_node *tree = nullptr;
    };
    std::vector<kept_body> body_scanners;
    size_t body_depth = 0;

    // Parser recursion in progress (nested expressions, blocks and calls);
    // js_nesting_guard bounds it so that no script exhausts the native stack.
    int nesting;

    // Values whose children the parser has stepped into (a.b, a[i], the
    // objects of a "var" path) are counted here until the statement that
    // reads them ends, so a member reference stays valid even when the rest
    // of the statement drops the object (a.x = (a = 1)) or the object was a
    // temporary (f().x). js_hold_mark gives them back.
    std::vector<CScriptValue *> held_values;

    // Parameter names of the calls whose arguments are being read, innermost
    // last (taken before the arguments can change the function's list).
    std::vector<std::string> param_names;

    // On: each distinct text (run texts, function bodies) is scanned once and
    // its tokens are replayed on every later read. Off: every read scans
    // the characters again, the plain one-pass reading; both give the same
    // tokens, results and messages (the differential test holds them to it).
    bool token_cache;
    // On (with the cache on): an expression is compiled when first run to a
    // tree kept with its tokens, and later runs evaluate the tree; whatever
    // the compiler does not take is read as before. Off: always read.
    bool compile_expressions;
    // The texts scanned so far, by text (a text without loops or functions
    // only from its second run on). Owned by this instance only; emptied
    // when it grows past a bound (scanners still reading a source keep it
    // alive).
    std::unordered_map<std::string, std::shared_ptr<js_source>> sources;
    size_t sources_bytes;
    std::unordered_set<size_t> sources_seen;  // hashes of texts read once and not kept
    std::shared_ptr<js_source> sources_recent[4];  // the last sources asked for, latest first
    // A scanner over a text, replaying it when the cache is on.
    CScriptScanner *new_scanner(const std::string &text);
    // The source to replay a text from, or null to scan it.
    std::shared_ptr<js_source> find_source(const std::string &text);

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
    // The same, answered from the memo of the name's token when it still
    // holds, and remembered there otherwise (memo may be null).
    CScriptValueRef *find_in_scopes(const std::string &name, js_lookup_memo *memo) const;
    // The same, for a token whose memo is known not to answer from the
    // innermost scope alone.
    CScriptValueRef *find_in_scopes_again(const std::string &name, js_lookup_memo *memo) const;

    // Milliseconds the outermost run of this instance may take before it is
    // stopped (see js_stop_reason); 0 for no bound. Whoever runs scripts
    // inside a turn sets it. The quit request stops every run, bound or not.
    int32_t budget_ms = 0;
    // One call or loop pass done. Every js_stop_check_steps-th one looks at
    // the quit request and the clock; nothing that runs long gets past
    // without calls or loop passes.
    void step()
    {
        if (++steps % js_stop_check_steps == 0)
            check_stop();
    }
    // What stopped the last outermost run (js_stop_none: nothing did).
    js_stop_reason stopped() const { return stop_reason; }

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

    // Counts a value until the innermost js_hold_mark ends.
    void hold_value(CScriptValue *v);
    void release_held(size_t mark);

    // The tail of an assignment whose left side has been read: "=", "+=" or
    // "-=" and the right side. Shared by parse_assignment and evaluate_ref.
    CScriptValueRef *assignment_rest(bool &execute, CScriptValueRef *left);
    // The result rule of the operator levels: a new value for the left
    // operand goes into it when it is a temporary, else into a new temporary.
    static CScriptValueRef *take_result(CScriptValueRef *left, CScriptValue *result);

    // The value of a return statement into the innermost call scope's
    // result child; false (nothing stored) outside a call. Null stands for
    // a new undefined value; a value with no count is freed when not kept.
    bool store_return(CScriptValue *value);

private:
    // Counted by step(); the end of the budget of the run in progress (0:
    // none), fixed when the outermost run of this instance begins.
    uint32_t steps = 0;
    int64_t deadline_ms = 0;
    int runs_open = 0;
    js_stop_reason stop_reason = js_stop_none;
    [[gnu::noinline]] void check_stop();

    struct eval_ctx;
    // The scope of the innermost call of a script function while it runs,
    // and the value its return statement gave (one count held; null before
    // one ran). The result is kept here rather than in a "return" child of
    // the scope: no script can see a call scope's children, and a function
    // that returns nothing gets an undefined result either way. Natives get
    // the child with their scope.
    CScriptValue *return_later = nullptr;
    CScriptValue *return_value = nullptr;
    // Or the number it gave (kind 0: none), made a value only if the
    // caller needs one.
    js_cval return_number;
    // A number of a return statement kept as such; false when it must be
    // stored as a value (not in a script call, or a "return" child exists).
    bool store_return_number(const js_cval &number);
    // The result of compiled text read without effect: an undefined value
    // behind a reference marked owned, so that no reader frees it.
    CScriptValueRef *skipped_result;
    // A compiled expression at the current token, evaluated (or passed over
    // when execute is off); false when the reader must read it.
    bool compiled_assignment(bool &execute, CScriptValueRef *&result);
    const js_node *compiled_here(js_compile_mode mode);
    bool compiled_run(bool &execute, js_cval &out, bool discard = false,
                      js_compile_mode mode = js_compile_expression);
    // The same for an expression read for its effects only, and for a
    // condition (its truth).
    bool compiled_discard(bool &execute);
    bool compiled_truth(bool &execute, bool &truth);
    // A compiled statement at the current token, run or passed over.
    bool compiled_statement(bool &execute);
    // A function body (a block at the current token) run whole.
    bool compiled_body(bool &execute, const js_node **known = nullptr);
    void run_statement(const js_node *n, eval_ctx &ctx);
    [[gnu::noinline]] void run_statement_more(const js_node *n, eval_ctx &ctx);
    bool run_condition(const js_node *n, eval_ctx &ctx);
    void run_discard(const js_node *n, eval_ctx &ctx);
    void loop_limit_check(const js_node *n, eval_ctx &ctx, int counter, const char *kind);
    js_cval eval_node(const js_node *n, eval_ctx &ctx);
    [[gnu::noinline]] js_cval eval_name(const js_node *n);
    [[gnu::noinline]] js_cval eval_param(const js_node *n);
    js_cval eval_binary(const js_node *n, eval_ctx &ctx);
    js_cval eval_binary_int(const js_node *n, eval_ctx &ctx);
    [[gnu::noinline]] js_cval eval_binary_int_any(const js_node *n, eval_ctx &ctx);
    [[gnu::noinline]] js_cval eval_binary_values(const js_node *n, eval_ctx &ctx, js_cval l, js_cval r);
    js_cval eval_other(const js_node *n, eval_ctx &ctx);
    js_cval eval_chain(const js_node *n, eval_ctx &ctx, CScriptValue *&parent);
    js_cval eval_name_call(const js_node *n, eval_ctx &ctx);
    js_cval eval_call(const js_node *n, eval_ctx &ctx, CScriptValueRef *function, CScriptValue *parent);
    // The part of a call after its arguments: the body or native runs in
    // the scope, under a call-stack entry at the given text index (or with
    // that position already formatted).
    // f is the function's value as the call began, held by the caller for
    // the whole call. The call-stack entry shows the name the function's
    // reference has when the body starts (known_name, when not null, is a
    // text that outlives the call and most likely holds it).
    // With number_out, a number returned by a script function comes back
    // there (and the result is null) instead of in a new temporary.
    CScriptValueRef *call_body(bool &execute, CScriptValueRef *function, CScriptValue *f,
                               const std::string *known_name, CScriptValue *scope, int32_t position,
                               const std::string *position_text, js_cval *number_out = nullptr);
    CScriptScanner *body_scanner(const CScriptValue *f, size_t depth, std::unique_ptr<CScriptScanner> &plain);
    CScriptValueRef *member_of(CScriptValue *object, const std::string &name, js_lookup_memo *memo);
    CScriptValueRef *prototype_lookup(CScriptValue *object, const std::string &name, CScriptValue **owner);
    CScriptValueRef *parse_array_literal(bool &execute);
    CScriptValueRef *parse_object_literal(bool &execute);
    CScriptValueRef *parse_new(bool &execute);
    void skip_arguments();
    bool parse_condition(bool &execute);
    void parse_discard(bool &execute);
    void statement_var(bool &execute);
    void statement_if(bool &execute);
    void statement_while(bool &execute);
    void statement_for(bool &execute);
    void statement_return(bool &execute);
    CScriptScanner *loop_view(int32_t start);
    void read_again(CScriptScanner *view);
    void loop_end(CScriptScanner *outer, size_t views, int counter, const char *kind);
    void need_operand(CScriptValueRef *operand);
    CScriptValueRef *binary_level(bool &execute, CScriptValueRef *(CScriptInterpreter::*next)(bool &),
                                  bool (*is_operator)(int));

    struct run_state;
    void run_begin(run_state &state, const std::string &text);
    void run_end(run_state &state);
    [[noreturn]] void run_fail(run_state &state, CScriptException *error);
};

// The parameter names of a function, taken onto the instance's stack of
// parameter names (its storage is kept from call to call) before any
// argument can change the function's list; calls in the arguments stack
// theirs above. Taken off when it ends.
class js_param_names {
public:
    js_param_names(CScriptInterpreter &owner, const CScriptValue *f) : interp(owner), base(owner.param_names.size())
    {
        for (CScriptValueRef *p = f->first_child; p; p = p->next)
            interp.param_names.push_back(p->name);
    }
    ~js_param_names() { drop(); }
    js_param_names(const js_param_names &) = delete;
    js_param_names &operator=(const js_param_names &) = delete;
    size_t count() const { return interp.param_names.size() - base; }
    const std::string &operator[](size_t i) const { return interp.param_names[base + i]; }
    void drop() { interp.param_names.resize(base); }

private:
    CScriptInterpreter &interp;
    size_t base;
};

// The key (CScriptValue::call_shape) of the names a call of f binds: f's
// parameters in order, after "this" for a method call. f's list stamp
// stands for its names (no two states of any lists share a stamp); 0 (no
// key) for a function whose list never changed, which has no parameters.
inline uint64_t js_call_shape(const CScriptValue *f, bool method)
{
    return f->list_stamp ? f->list_stamp << 1 | (method ? 1u : 0u) : 0;
}

// The scope of one call: a new function-kind value holding one count, made
// or taken from the instance's spares. A call that ends normally gives it
// back (keep) when nothing else holds it, so the next call starts from a
// value that is, to anything that can look, a new one; otherwise the count
// is let go. A scope given back is emptied, unless it holds only the
// integers a call bound to its parameters, each held by it alone: then it
// keeps them, and a next call with the same key (shape) takes the scope
// with its list as it is and puts its arguments into those references
// (reused); a call with another key empties it first.
class js_call_scope {
public:
    js_call_scope(CScriptInterpreter &owner, uint64_t shape = 0) : interp(owner)
    {
        // The common cases inline: an empty spare, or one whose list this
        // call takes as it is.
        if (!interp.spare_scopes.empty()) {
            scope = interp.spare_scopes.back();
            if (!scope->first_child || (shape && scope->call_shape == shape)) {
                interp.spare_scopes.pop_back();
                kept_list = scope->first_child != nullptr;
                return;
            }
        }
        take(shape);
    }
    ~js_call_scope()
    {
        if (scope)
            scope->unref();
    }
    js_call_scope(const js_call_scope &) = delete;
    js_call_scope &operator=(const js_call_scope &) = delete;
    CScriptValue *get() const { return scope; }
    bool reused() const { return kept_list; }
    // Emptied as a dying value would be (its children let go in order),
    // then set as a new one: kind only, a new list stamp. A list of
    // integers only it holds stays for the next call of its key: letting
    // them go later is seen by nothing. Inline: every call ends here.
    void keep()
    {
        constexpr size_t spares_max = 64;
        if (scope->ref_count != 1 || interp.spare_scopes.size() >= spares_max)
            return;
        if (list_kept()) {
            scope->text.clear();
            scope->text_stamp = 0;
        } else {
            scope->remove_all_children();
        }
        scope->flags = jsv_function;
        scope->int_value = 0;
        scope->double_value = 0.0;
        scope->native_callback = nullptr;
        scope->native_user_data = nullptr;
        interp.spare_scopes.push_back(scope);
        scope = nullptr;
    }

private:
    void take(uint64_t shape);
    // Whether a next call of the same key may take the list as it is: the
    // list still the one its call bound (no "this"), every value a plain
    // integer that only this list holds.
    bool list_kept() const
    {
        if (!scope->call_shape || (scope->call_shape & 1))
            return false;
        for (const CScriptValueRef *r = scope->first_child; r; r = r->next) {
            const CScriptValue *v = r->value;
            if (v->flags != jsv_integer || v->ref_count != 1 || v->first_child)
                return false;
        }
        return true;
    }
    CScriptInterpreter &interp;
    CScriptValue *scope;
    bool kept_list = false;
};

// Releases the values held since its construction when it ends (normally or
// by an exception). Statements, loop conditions and the expressions of
// evaluate_ref each open one before anything they read can be held.
class js_hold_mark {
public:
    explicit js_hold_mark(CScriptInterpreter &owner) : interp(owner), mark(owner.held_values.size()) {}
    ~js_hold_mark()
    {
        if (interp.held_values.size() > mark)
            interp.release_held(mark);
    }
    js_hold_mark(const js_hold_mark &) = delete;
    js_hold_mark &operator=(const js_hold_mark &) = delete;

private:
    CScriptInterpreter &interp;
    size_t mark;
};

// The name of a call scope's result child.
extern const std::string js_return_name;
// Its js_name_bit, looked up with it at the end of every call.
extern const uint64_t js_return_bit;

// Inline: every "return" of a number in a recursion ends here.
inline bool CScriptInterpreter::store_return_number(const js_cval &number)
{
    CScriptValue *scope = scopes.back();
    if (scope != return_later || scope->find_child_bit(js_return_name, js_return_bit))
        return false;
    if (return_value) {
        return_value->unref();
        return_value = nullptr;
    }
    return_number = number;
    return true;
}

// Every while and for statement runs its body at most this often.
constexpr int js_loop_limit = 8192;

// Natives that take children out of a value (Array.remove) park them here
// instead of freeing them: the statement that called the native may still
// hold one of them as the target of an assignment. The parked references
// are freed when the thread's outermost run ends.
void js_park_removed(CScriptValue *parent, CScriptValueRef *child);

// Deeper parser recursion than this ends the run with a CScriptException.
// A level of parentheses costs about 2.6 KB of native stack in a sanitizer
// build (much less in a release build), so the deepest text stays near 1 MB;
// a script call passes about four levels.
constexpr int js_nesting_limit = 400;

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
