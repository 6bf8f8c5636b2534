// The interpreter instance: its global object and class objects, and the
// runs (execute, evaluate) with their error wrapping.
#include "script/script_interp.h"

#include "core/core_state.h"
#include "platform/plat_system.h"

#include <algorithm>
#include <exception>

const std::string js_return_name = "return";
const uint64_t js_return_bit = js_name_bit(js_return_name);

// The runs in progress on this thread, over all instances, and the children
// that natives took out of values during them (js_park_removed). Touched
// only by the thread that runs; each thread has its own.
static thread_local int interp_runs_active = 0;
static thread_local std::vector<CScriptValueRef *> interp_parked;

void js_park_removed(CScriptValue *parent, CScriptValueRef *child)
{
    parent->unlink_ref(child);
    interp_parked.push_back(child);
}

// Freed only when no run of this thread can still point at one of them.
static void interp_free_parked()
{
    while (!interp_parked.empty()) {
        CScriptValueRef *r = interp_parked.back();
        interp_parked.pop_back();
        delete r;
    }
}

CScriptInterpreter::CScriptInterpreter()
    : root(nullptr), scanner(nullptr), string_class(nullptr), object_class(nullptr), array_class(nullptr),
      nesting(0), token_cache(true), compile_expressions(true), sources_bytes(0)
{
    js_value_registry *outer = js_tracking;
    js_tracking = &values;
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
    skipped_result = new CScriptValueRef(new CScriptValue());
    skipped_result->owned = true;
    js_tracking = outer;
}

// The engine keeps its instances for the whole process; tests and tools
// that make their own give everything back here, values that hold
// themselves through their children included.
CScriptInterpreter::~CScriptInterpreter()
{
    view_scanners.clear();
    release_held(0);
    for (CScriptValue *spare : spare_scopes)
        spare->unref();
    spare_scopes.clear();
    delete skipped_result;
    object_class->unref();
    array_class->unref();
    string_class->unref();
    root->unref();
    js_registry_release(values);
}

// Bounds of the source cache: texts are kept up to this many or this many
// bytes in all (text and tokens: a token takes some twenty times the bytes
// of its characters, so counting the text alone let a cache of short
// assignment texts grow to tens of megabytes); a text longer than the last
// is scanned as it is read.
constexpr size_t interp_sources_max = 512;
constexpr size_t interp_sources_bytes_max = (size_t)4 << 20;
constexpr size_t interp_source_text_max = (size_t)1 << 20;
// Hashes of straight-line texts run once, kept up to this many.
constexpr size_t interp_seen_max = 4096;

// A text is worth keeping when it will be read again: when it holds a loop
// or a function (read again within this run), or when it has been run
// before. Straight-line text that changes every time (a turn's state
// assignments) is scanned as it is read, which costs less than keeping it.
static bool interp_text_rereads_itself(const std::string &text)
{
    return text.find("while") != std::string::npos || text.find("for") != std::string::npos ||
           text.find("function") != std::string::npos;
}

// What a kept source holds on the heap, the views loops add later aside
// (compiled trees are counted as they are made).
static size_t interp_source_bytes(const js_source &source)
{
    size_t bytes = sizeof(js_source) + source.text.capacity() + source.tokens.capacity() * sizeof(js_token) +
                   source.line_feeds.capacity() * sizeof(int32_t);
    for (const js_token &t : source.tokens)
        if (t.text.capacity() > 15)
            bytes += t.text.capacity() + 1;
    return bytes;
}

std::shared_ptr<js_source> CScriptInterpreter::find_source(const std::string &text)
{
    if (!token_cache || text.size() > interp_source_text_max)
        return nullptr;
    // The bodies of the functions being called are found here without
    // hashing the text (a source's text has no zero byte, so equal texts are
    // the same source).
    // Latest first: a recursion asks for the same body call after call.
    for (const std::shared_ptr<js_source> &recent : sources_recent)
        if (recent && recent->text == text)
            return recent;
    auto found = sources.find(text);
    if (found == sources.end()) {
        if (!interp_text_rereads_itself(text)) {
            size_t hash = std::hash<std::string>()(text);
            if (sources_seen.size() >= interp_seen_max)
                sources_seen.clear();
            if (sources_seen.insert(hash).second)
                return nullptr;
        }
        std::shared_ptr<js_source> source = js_source_read(text);
        size_t bytes = interp_source_bytes(*source);
        if (bytes > interp_sources_bytes_max)
            return source;
        if (sources.size() >= interp_sources_max || sources_bytes + bytes > interp_sources_bytes_max) {
            for (std::shared_ptr<js_source> &recent : sources_recent)
                recent.reset();
            sources.clear();
            sources_bytes = 0;
        }
        found = sources.emplace(text, std::move(source)).first;
        sources_bytes += bytes;
    }
    std::rotate(sources_recent, sources_recent + 3, sources_recent + 4);
    sources_recent[0] = found->second;
    return found->second;
}

CScriptScanner *CScriptInterpreter::new_scanner(const std::string &text)
{
    if (std::shared_ptr<js_source> source = find_source(text))
        return new CScriptScanner(std::move(source));
    return new CScriptScanner(text);
}

const std::string &js_callstack::text_of(const entry &e) const
{
    if (!e.formatted) {
        e.text.clear();
        e.text += e.name ? *e.name : e.own_name;
        e.text += " from ";
        if (e.position)
            e.text += *e.position;
        else
            e.caller->append_position(e.text, e.index);
        e.formatted = true;
    }
    return e.text;
}

CScriptValueRef *CScriptInterpreter::find_in_scopes_again(const std::string &name, js_lookup_memo *memo) const
{
    // A global read inside calls (a function calling itself): no call
    // scope has the name, and root is as it was when it was found there
    // (the shortcut below, without the steps before it).
    if (memo->outer_found && !scope_bits.empty() && scope_bits.back().scope == scopes.back() &&
        scope_bits.size() == scopes.size() - 1 &&
        !((scope_bits.back().bits | js_scope_added_bits) & memo->name_bit) && memo->outer == scopes[0] &&
        memo->outer_stamp == scopes[0]->list_stamp)
        return memo->outer_found;
    return find_in_scopes(name, memo);
}

CScriptValueRef *CScriptInterpreter::find_in_scopes(const std::string &name, js_lookup_memo *memo) const
{
    if (!memo)
        return find_in_scopes(name);
    const size_t depth = scopes.size();
    if (memo->found && memo->depth == depth) {
        size_t i = 0;
        while (i < memo->searched && scopes[depth - 1 - i] == memo->scope[i] &&
               memo->scope[i]->list_stamp == memo->stamp[i])
            i++;
        if (i == memo->searched)
            return memo->found;
    }
    memo->found = nullptr;
    const uint64_t bit = js_memo_bit(*memo, name);
    CScriptValue *const *stack = scopes.data();
    size_t from = depth;
    // No call scope holds the name: root only, answered by the memo of
    // root while root's list is as it was.
    if (depth > 1 && scope_bits.size() == depth - 1 && scope_bits.back().scope == stack[depth - 1] &&
        !((scope_bits.back().bits | js_scope_added_bits) & bit)) {
        if (memo->outer_found && memo->outer == stack[0] && memo->outer_stamp == stack[0]->list_stamp)
            return memo->outer_found;
        from = 1;
    }
    for (size_t i = from; i-- > 0;) {
        // Most scopes on the way out are call scopes without the name.
        while (i > 0 && !(stack[i]->name_bits & bit))
            i--;
        CScriptValueRef *r;
        if (i == 0 && memo->outer == stack[0] && memo->outer_stamp == stack[0]->list_stamp)
            r = memo->outer_found;
        else
            r = stack[i]->find_child_bit(name, bit);
        if (!r)
            continue;
        const size_t searched = depth - i;
        if (searched <= 3) {
            memo->found = r;
            memo->depth = depth;
            memo->searched = searched;
            for (size_t k = 0; k < searched; k++) {
                memo->scope[k] = scopes[depth - 1 - k];
                if (memo->scope[k]->list_stamp == 0)
                    memo->scope[k]->children_changed();
                memo->stamp[k] = memo->scope[k]->list_stamp;
            }
        }
        if (i == 0) {
            if (scopes[0]->list_stamp == 0)
                scopes[0]->children_changed();
            memo->outer = scopes[0];
            memo->outer_stamp = scopes[0]->list_stamp;
            memo->outer_found = r;
        }
        return r;
    }
    return nullptr;
}

CScriptValueRef *CScriptInterpreter::find_in_scopes(const std::string &name) const
{
    const uint64_t bit = js_name_bit(name);
    for (size_t i = scopes.size(); i-- > 0;)
        if (CScriptValueRef *r = scopes[i]->find_child_bit(name, bit))
            return r;
    return nullptr;
}

void CScriptInterpreter::hold_value(CScriptValue *v)
{
    v->ref_count++;
    held_values.push_back(v);
}

void CScriptInterpreter::release_held(size_t mark)
{
    while (held_values.size() > mark) {
        CScriptValue *v = held_values.back();
        held_values.pop_back();
        v->unref();
    }
}

void js_call_scope::take(uint64_t shape)
{
    if (interp.spare_scopes.empty()) {
        scope = new CScriptValue();
        scope->flags = jsv_function;
        scope->ref_count++;
        return;
    }
    scope = interp.spare_scopes.back();
    interp.spare_scopes.pop_back();
    if (scope->first_child) {
        if (shape && scope->call_shape == shape)
            kept_list = true;
        else
            scope->remove_all_children();
    }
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
    js_value_registry *old_tracking = nullptr;
    std::vector<CScriptValue *> old_scopes;
    std::vector<scope_names> old_scope_bits;
    size_t views_mark = 0;
    std::unique_ptr<CScriptScanner> run_scanner;
};

void CScriptInterpreter::run_begin(run_state &state, const std::string &text)
{
    state.old_scanner = scanner;
    state.old_scopes = scopes;
    state.old_scope_bits.swap(scope_bits);
    state.views_mark = view_scanners.size();
    state.run_scanner.reset(new_scanner(text));
    scanner = state.run_scanner.get();
    callstack.clear();
    scopes.assign(1, root);
    state.old_tracking = js_tracking;
    js_tracking = &values;
    // No call scope is left on this thread when no run is active.
    if (interp_runs_active == 0)
        js_scope_added_bits = 0;
    interp_runs_active++;
    if (runs_open++ == 0) {
        deadline_ms = budget_ms > 0 ? plat_ticks_ms() + budget_ms : 0;
        stop_reason = js_stop_none;
    }
}

void CScriptInterpreter::check_stop()
{
    if (engine_state.load(std::memory_order_relaxed) == engine_quitting) {
        stop_reason = js_stop_quit;
        throw new CScriptException("stopped: the program is quitting");
    }
    if (deadline_ms && plat_ticks_ms() >= deadline_ms) {
        stop_reason = js_stop_budget;
        throw new CScriptException("stopped: ran longer than " + std::to_string(budget_ms) + " ms");
    }
}

void CScriptInterpreter::run_end(run_state &state)
{
    if (view_scanners.size() > state.views_mark)
        view_scanners.resize(state.views_mark);
    scanner = state.old_scanner;
    scopes = state.old_scopes;
    scope_bits.swap(state.old_scope_bits);
    js_tracking = state.old_tracking;
    runs_open--;
    if (--interp_runs_active == 0) {
        interp_free_parked();
        // No parser frame of any instance is active on this thread: the
        // only holders left are counted ones.
        if (values.count > values.collect_at) {
            js_collect_cycles(values);
            values.collect_at = std::max<size_t>(4096, 2 * values.count);
        }
    }
}

// The wrapped text names the calls active when the error arose, innermost
// first, and the position in the run's own text. The scopes go back as well:
// the call scopes the error abandoned have been released on the way out.
// A stop is not an error of the text: it leaves every run as it is.
void CScriptInterpreter::run_fail(run_state &state, CScriptException *error)
{
    if (stop_reason != js_stop_none) {
        run_end(state);
        throw error;
    }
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
    // The result may be a member of a held value: it is copied out before
    // the mark lets the values go.
    CScriptValueRef answer(new CScriptValue(), std::string());
    try {
        js_hold_mark mark(*this);
        const size_t held_base = held_values.size();
        js_temp_hold result;
        bool executing = true;
        do {
            result.reset(nullptr);
            release_held(held_base);
            result.reset(parse_conditional(executing));
            result.reset(assignment_rest(executing, result.release()));
            if (scanner->token == tok_eof)
                break;
            scanner->expect(';');
        } while (scanner->token != tok_eof);
        if (result.get()) {
            answer.replace_with(result->value);
            answer.name = result->name;
        }
    } catch (CScriptException *error) {
        run_fail(state, error);
    } catch (...) {
        run_end(state);
        throw;
    }
    run_end(state);
    return answer;
}

std::string CScriptInterpreter::evaluate(const std::string &text)
{
    CScriptValueRef result = evaluate_ref(text);
    return result.value->get_string();
}
