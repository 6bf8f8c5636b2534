// Script values: reference-counted nodes with a kind, a payload and an
// ordered list of named children, the named references that hold them, and
// the one exception type of the interpreter.
//
// Objects keep their properties as children, arrays their elements under
// the decimal text of the index, functions their parameters; scopes and the
// global object are plain objects. Values carry no lock: all values of one
// interpreter are used by the thread that runs it, and interpreters share
// none. The only shared data are the constant texts "null" and "undefined".
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

class CScriptValue;
class CScriptValueRef;
struct js_child_index;

// The values an interpreter made while it ran (or was being built), so
// that values which only hold each other through their children can be
// found and freed (js_collect_cycles). Counting alone never frees them:
// "o.self = o" keeps o's count above 0 after the last variable lets go.
// Touched only by the thread running the owning interpreter.
struct js_value_registry {
    CScriptValue *first = nullptr;
    size_t count = 0;
    size_t collect_at = 4096;   // the next collection after a run, by count
};

// The registry new values join: the running interpreter's, or none.
extern constinit thread_local js_value_registry *js_tracking;

// The js_name_bit of every child added to (or renamed in) a call scope
// while it was one, on this thread, since the outermost run began: with
// the names the call scopes had when they were entered, what tells a name
// lookup that no call scope can hold a name.
extern constinit thread_local uint64_t js_scope_added_bits;

// Frees every value of the registry that no holder outside the registry's
// values reaches (a holder being a count not from a child list, or a value
// with no count at all, which some code holds raw). Runs only where no
// parser frame is active.
void js_collect_cycles(js_value_registry &registry);
// Collects, then lets go of the values left: the registry ends.
void js_registry_release(js_value_registry &registry);

// A native callback: the call scope (arguments by parameter name, "this" for
// methods, "return" for the result) and the user data given at registration.
using js_native_fn = void (*)(CScriptValue *scope, void *user_data);

// Kind bits of CScriptValue::flags; a value has exactly one, or none for
// undefined. jsv_native is not a kind: it rides on jsv_function.
constexpr uint32_t jsv_undefined = 0;
constexpr uint32_t jsv_function = 1;
constexpr uint32_t jsv_object = 2;
constexpr uint32_t jsv_array = 4;
constexpr uint32_t jsv_double = 8;
constexpr uint32_t jsv_integer = 16;
constexpr uint32_t jsv_string = 32;
constexpr uint32_t jsv_null = 64;
constexpr uint32_t jsv_native = 128;
constexpr uint32_t jsv_type_mask = 0x7f;
// Null counts as numeric everywhere this mask is used.
constexpr uint32_t jsv_numeric_mask = 0x58;

// Copies, JSON and traces follow children; a value that reaches itself would
// never end, so they give up with a CScriptException beyond this depth.
constexpr int js_value_depth_limit = 1000;

// Child lists of up to this many children have no lookup table: a walk of
// a few names beats a hash, and call scopes (parameters, locals, "this" and
// "return") and small objects stay as light as they were.
constexpr uint32_t js_index_min_children = 16;

// Longest text a script may build: past it concatenation and joins fail
// with a CScriptException instead of exhausting memory.
constexpr size_t js_string_limit = (size_t)16 << 20;

// Every error of the language. Always made with new and thrown as a pointer;
// whoever catches it deletes it.
class CScriptException {
public:
    std::string text;
    explicit CScriptException(const std::string &message) : text(message) {}
};

class CScriptValue {
public:
    CScriptValueRef *first_child;
    CScriptValueRef *last_child;
    int32_t ref_count;           // holders; 0 on construction
    // Set while the value is the scope of a call in progress: the names of
    // children added to it then go into js_scope_added_bits.
    bool call_scope;
    std::string text;            // string, function body, or a number's last text
    int32_t int_value;
    double double_value;
    uint32_t flags;              // kind bits and jsv_native
    js_native_fn native_callback;
    void *native_user_data;
    // Changes whenever the child list changes (a child added or taken out,
    // all dropped, a child renamed) and, once not 0, is never the same for
    // two states of any two values in the process: a lookup remembered with
    // the (non-zero) stamps of the values it searched is still right while
    // those stamps are. 0 on construction.
    uint64_t list_stamp;
    // The same for text, given only when a call asks (js_new_stamp): while
    // not 0, the text is the one it was when the stamp was given, so a call
    // that ran a body of this stamp before runs the same body without
    // comparing the texts. Whatever changes text sets it to 0.
    uint64_t text_stamp;
    // One bit per child name (js_name_bit), set as children are added: a
    // name whose bit is clear is not among the children, so a lookup that
    // passes through many values (the call scopes of a deep recursion on
    // the way to a global) skips most of them without a comparison. Bits
    // of children taken out stay until the list is emptied or renamed.
    uint64_t name_bits;
    // Set on a call scope once the call has bound its arguments: the key
    // of the names it bound (js_call_shape), for as long as the list stays
    // as the call bound it; 0 otherwise (every change of the list clears
    // it). Two lists with the same key hold the same names in the same
    // order, so a name found at a place of one is at that place in all.
    uint64_t call_shape;
    // Membership of the registry of the interpreter that made it (null when
    // made outside any run); gc_refs is the collector's scratch.
    js_value_registry *gc_owner;
    CScriptValue *gc_prev;
    CScriptValue *gc_next;
    int32_t gc_refs;
    // Children in the list, and beside a list longer than a handful the
    // lookup table of script_value_index.cpp (null below that): arrays and
    // tables that scripts build are read by index or key in constant time
    // instead of by a walk of the list, which stays the order of record.
    uint32_t child_count;
    js_child_index *child_index;

    CScriptValue();                                   // undefined
    CScriptValue(const std::string &source, uint32_t kind);  // literal text of a kind
    explicit CScriptValue(int32_t v);
    explicit CScriptValue(double v);
    explicit CScriptValue(const std::string &s);      // a string
    explicit CScriptValue(std::string &&s);           // a string, its text taken
    ~CScriptValue();
    CScriptValue(const CScriptValue &) = delete;
    CScriptValue &operator=(const CScriptValue &) = delete;
    // From a free list of the running thread (see script_value.cpp).
    static void *operator new(size_t size);
    static void operator delete(void *block, size_t size);

    void init();
    // Drops one count; the value destroys itself when the last one goes.
    // Inline for the common case of a value that stays.
    void unref()
    {
        if (ref_count > 1)
            ref_count--;
        else
            unref_last();
    }
    void remove_all_children();
    // Code that renames a child in place calls this afterwards.
    void children_changed();

    // Children (names compared byte for byte; lookups find the first).
    CScriptValueRef *add_child(const std::string &name, CScriptValue *child);
    CScriptValueRef *add_child_unique(const std::string &name, CScriptValue *child);
    // Inline: name lookups walk many short lists (call scopes).
    CScriptValueRef *find_child(const std::string &name) const;
    // The same with the name's js_name_bit already known.
    CScriptValueRef *find_child_bit(const std::string &name, uint64_t bit) const;
    CScriptValueRef *find_or_create_child(const std::string &name, uint32_t kind);
    // The first child named by the "%d" text of index, or null: what
    // find_child of that text finds, without making the text.
    CScriptValueRef *find_element(int32_t index) const;
    // The same, created undefined when absent (an index access).
    CScriptValueRef *find_or_create_element(int32_t index);
    void remove_ref(CScriptValueRef *child);
    // Takes the reference out of the child list without freeing it; it still
    // holds its value and stays marked owned.
    void unlink_ref(CScriptValueRef *child);

    uint32_t kind() const { return flags & jsv_type_mask; }
    bool is_undefined() const { return kind() == jsv_undefined; }
    bool is_function() const { return (flags & jsv_function) != 0; }
    bool is_object() const { return (flags & jsv_object) != 0; }
    bool is_array() const { return (flags & jsv_array) != 0; }
    bool is_string() const { return (flags & jsv_string) != 0; }
    bool is_native() const { return (flags & jsv_native) != 0; }

    int32_t get_int() const;
    double get_double() const;
    bool get_bool() const { return get_int() != 0; }
    // Numbers are formatted into the value's own text; the reference lives
    // as long as the value (or forever for "null" and "undefined").
    const std::string &get_string();
    void set_int(int32_t v);
    void set_double(double v);
    void set_string(const std::string &s);
    void set_undefined();
    void set_array();

    // Null source: set_undefined. Children are copied deeply except the
    // child "prototype", which is shared.
    void copy_value(CScriptValue *source);
    // A new value with count 0 carrying kind bits only (no native callback).
    CScriptValue *deep_copy();

    int32_t array_length() const;
    // The element's value without a count, or a new null value with count 0
    // that belongs to the caller.
    CScriptValue *get_array_index(int32_t index);
    // An undefined value removes the element; the value is not taken then.
    void set_array_index(int32_t index, CScriptValue *value);
    // The children that get_array_index finds, by rising index: one pass
    // over the list instead of one search per index.
    std::vector<std::pair<int32_t, CScriptValueRef *>> array_elements() const;

    // For natives: arguments by name, created undefined when absent.
    CScriptValue *get_parameter(const std::string &name);
    CScriptValue *get_return_value();
    void set_return_value(CScriptValue *value);

    std::string get_parsable_string();
    // Appends the JSON text of the value to out.
    void get_json(std::string &out, const std::string &indent);
    std::string flags_text() const;
    // Prints the value and its children on standard output.
    void trace(const std::string &indent, const std::string &name);
    // The same, but a value deeper than js_value_depth_limit is left out
    // instead of ending the trace with an exception: for the dump that comes
    // before another error, which must still be raised.
    void trace_to_limit(const std::string &indent, const std::string &name);

    // Operators: a new value with count 0 (never one of the operands), or a
    // CScriptException for an operator the chosen path does not support.
    static CScriptValue *binary_op(CScriptValue *a, CScriptValue *b, int op);
    static bool equals(CScriptValue *a, CScriptValue *b);

private:
    void unref_last();
    static CScriptException *too_deep();
    void append_ref(CScriptValueRef *ref);
    // The lookup table's side (script_value_index.cpp).
    CScriptValueRef *index_find(const std::string &name) const;
    void index_added(CScriptValueRef *ref);
    void index_removing(CScriptValueRef *ref);
    void index_rebuild();
    void index_free();
    int32_t index_array_length() const;
    void drop_children();
    void free_children();
    void copy_from(CScriptValue *source, int depth);
    CScriptValue *deep_copy_at(int depth);
    void json_at(std::string &out, const std::string &indent, int depth);
    void trace_at(const std::string &indent, const std::string &name, int depth, bool bounded);
};

// A named handle on a value; holds exactly one count on it.
class CScriptValueRef {
public:
    std::string name;
    CScriptValueRef *next;
    CScriptValueRef *prev;
    CScriptValue *value;
    bool owned;   // true while in a child list, which then owns the reference

    CScriptValueRef(CScriptValue *v, const std::string &ref_name);
    explicit CScriptValueRef(CScriptValue *v);  // no name
    // Inline: every call the reader reads copies its callee's reference.
    CScriptValueRef(const CScriptValueRef &other)
        : name(other.name), next(nullptr), prev(nullptr), value(other.value), owned(false)
    {
        value->ref_count++;
    }
    CScriptValueRef &operator=(const CScriptValueRef &) = delete;
    ~CScriptValueRef();
    static void *operator new(size_t size);
    static void operator delete(void *block, size_t size);

    // Counts the new value before releasing the old, so self-replacement is safe.
    void replace_with(CScriptValue *v);
    // A null reference stands for a new undefined value.
    void replace_with(CScriptValueRef *other);
};

// The bit of a name in CScriptValue::name_bits: from its length and its
// first and last bytes, which tell most names of a script apart.
inline uint64_t js_name_bit(const std::string &name)
{
    const size_t size = name.size();
    if (size == 0)
        return 1;
    const uint32_t h = (uint32_t)size * 11u + (uint8_t)name[0] * 7u + (uint8_t)name[size - 1] * 3u;
    return (uint64_t)1 << (h & 63);
}

// Names are mostly a few bytes long: compared in place rather than by a
// library call.
inline bool js_name_bytes_equal(const char *a, const char *b, size_t size)
{
    if (size > 16)
        return std::memcmp(a, b, size) == 0;
    for (size_t i = 0; i < size; i++)
        if (a[i] != b[i])
            return false;
    return true;
}

inline CScriptValueRef *CScriptValue::find_child(const std::string &name) const
{
    return find_child_bit(name, js_name_bit(name));
}

inline CScriptValueRef *CScriptValue::find_child_bit(const std::string &name, uint64_t bit) const
{
    if (!(name_bits & bit))
        return nullptr;
    if (child_index)
        return index_find(name);
    // Length first: most children differ there, and the bytes are
    // compared only for the few that do not.
    const size_t size = name.size();
    for (CScriptValueRef *r = first_child; r; r = r->next)
        if (r->name.size() == size && js_name_bytes_equal(r->name.data(), name.data(), size))
            return r;
    return nullptr;
}

// Deletes a free-standing reference (owned 0); leaves child-list references
// and null alone. The expression evaluator drops its temporaries with it.
inline void js_release_temp(CScriptValueRef *ref)
{
    if (ref && !ref->owned)
        delete ref;
}

// A stamp no value of the process had or will have (list_stamp, text_stamp).
uint64_t js_new_stamp();

// The error of a text that would grow past js_string_limit.
CScriptException *js_string_too_long();

std::string js_int_to_text(int32_t v);
// The comparison token codes of the scanner (script_scanner.h), for the
// operators below.
constexpr int js_op_eq = 260;
constexpr int js_op_neq = 262;
constexpr int js_op_le = 264;
constexpr int js_op_ge = 267;
// The operators on two integers and on two doubles without making values
// (the same results as binary_op); false or 0 for an operator they lack.
// Operator codes are the scanner's token codes.
// Arithmetic wraps modulo 2^32, and no divisor traps the process: x / 0 and
// x % 0 give 0, INT_MIN / -1 wraps to INT_MIN and INT_MIN % -1 is 0. A zero
// divisor in a drawing script then costs a wrong pixel, not the show.
// The integer operators by a dense code (js_int_op_code), so that the
// choice is one jump; code 0 is no operator.
inline int js_int_op_code(int op)
{
    switch (op) {
    case '+': return 1;
    case '-': return 2;
    case '*': return 3;
    case '/': return 4;
    case '%': return 5;
    case '&': return 6;
    case '|': return 7;
    case '^': return 8;
    case js_op_eq: return 9;
    case js_op_neq: return 10;
    case '<': return 11;
    case js_op_le: return 12;
    case '>': return 13;
    case js_op_ge: return 14;
    }
    return 0;
}

inline bool js_int_op_coded(int code, int32_t x, int32_t y, int32_t &out)
{
    uint32_t ux = (uint32_t)x, uy = (uint32_t)y;
    switch (code) {
    case 1: out = (int32_t)(ux + uy); return true;
    case 2: out = (int32_t)(ux - uy); return true;
    case 3: out = (int32_t)(ux * uy); return true;
    case 4: out = y == 0 ? 0 : y == -1 ? (int32_t)(0u - ux) : x / y; return true;
    case 5: out = y == 0 || y == -1 ? 0 : x % y; return true;
    case 6: out = x & y; return true;
    case 7: out = x | y; return true;
    case 8: out = x ^ y; return true;
    case 9: out = x == y; return true;
    case 10: out = x != y; return true;
    case 11: out = x < y; return true;
    case 12: out = x <= y; return true;
    case 13: out = x > y; return true;
    case 14: out = x >= y; return true;
    }
    return false;
}

inline bool js_int_op(int32_t x, int32_t y, int op, int32_t &out)
{
    return js_int_op_coded(js_int_op_code(op), x, y, out);
}
uint32_t js_double_op(double x, double y, int op, double &d, int32_t &i);
// A double as get_int reads it: out of range and NaN give the pattern of
// the processor's truncating conversion.
inline int32_t js_double_to_int(double v)
{
    if (v > -2147483649.0 && v < 2147483648.0)
        return (int32_t)v;
    return INT32_MIN;
}
// Whether the name is digits only (the empty name too), with the number
// they read as (saturating below the 32-bit maximum): such names count
// towards an array's length.
bool js_digits_name(const std::string &name, int64_t &index);
// The leading decimal number (blanks, sign, digits); 0 when there is none.
int32_t js_string_to_int(const std::string &s);
std::string js_escape_string(const std::string &s);
