// Script values: construction, counting, children, conversions, copies and
// arrays. The texts of values are in script_value_text.cpp.
#include "script/script_value.h"

#include "core/text.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <climits>
#include <cmath>
#include <string_view>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

// Values whose last count went are destroyed from this list rather than from
// inside their parent's destructor, so a long chain of nested values (a list
// built in a loop) dies without using the native stack for every level.
// One list per thread: each interpreter runs on one thread at a time.
static thread_local std::vector<CScriptValue *> value_dying;
static thread_local bool value_dying_busy = false;

static void value_destroy(CScriptValue *v)
{
    // A value without children frees nothing else, so it needs no list:
    // most values that die are operands and results.
    if (!v->first_child) {
        delete v;
        return;
    }
    if (value_dying_busy) {
        value_dying.push_back(v);
        return;
    }
    value_dying_busy = true;
    delete v;
    while (!value_dying.empty()) {
        CScriptValue *next = value_dying.back();
        value_dying.pop_back();
        delete next;
    }
    value_dying_busy = false;
}

// Values and references are made and dropped for every operand and result,
// so freed blocks are kept on a free list for the next one instead of going
// back to the heap. One list per thread and kind: a block is only ever
// taken and given back by the thread that runs the interpreter using it, so
// no two threads share a list; the lists are bounded and emptied when the
// thread ends (after which blocks go straight back to the heap). Off in
// address-sanitizer builds, which must see every block freed.
#if defined(__SANITIZE_ADDRESS__)
constexpr size_t value_pool_max = 0;
#else
constexpr size_t value_pool_max = 1024;
#endif

// The lists are plain thread data (no construction on first use); the
// first block given back registers the cleanup that empties both lists
// when the thread ends, and marks them gone so that later blocks go
// straight back to the heap.
namespace {
struct value_pool {
    void *blocks[value_pool_max ? value_pool_max : 1];
    size_t count;
    int state;  // 0 before the first block, 1 in use, 2 after the thread's cleanup
};
}  // namespace

static thread_local value_pool value_pool_values;
static thread_local value_pool value_pool_refs;

namespace {
struct value_pool_cleanup {
    ~value_pool_cleanup()
    {
        for (value_pool *pool : {&value_pool_values, &value_pool_refs}) {
            while (pool->count)
                ::operator delete(pool->blocks[--pool->count]);
            pool->state = 2;
        }
    }
};
}  // namespace

// Blocks of another size (a derived class) bypass the lists.
static void *value_pool_take(value_pool &pool, size_t size, size_t block_size)
{
    if (size == block_size && pool.count)
        return pool.blocks[--pool.count];
    return ::operator new(size);
}

static void value_pool_give(value_pool &pool, void *block, size_t size, size_t block_size)
{
    if (pool.state == 0) {
        static thread_local value_pool_cleanup cleanup;
        (void)cleanup;
        for (value_pool *p : {&value_pool_values, &value_pool_refs})
            if (p->state == 0)
                p->state = 1;
    }
    if (size == block_size && pool.state == 1 && pool.count < value_pool_max)
        pool.blocks[pool.count++] = block;
    else
        ::operator delete(block);
}

void *CScriptValue::operator new(size_t size) { return value_pool_take(value_pool_values, size, sizeof(CScriptValue)); }

void CScriptValue::operator delete(void *block, size_t size)
{
    value_pool_give(value_pool_values, block, size, sizeof(CScriptValue));
}

void *CScriptValueRef::operator new(size_t size) { return value_pool_take(value_pool_refs, size, sizeof(CScriptValueRef)); }

void CScriptValueRef::operator delete(void *block, size_t size)
{
    value_pool_give(value_pool_refs, block, size, sizeof(CScriptValueRef));
}

// List stamps: each thread hands out stamps from a block of numbers it
// reserved from the one process-wide counter (one atomic step per block), so
// no stamp is ever given twice, even to values on different threads.
static std::atomic<uint64_t> value_stamp_blocks{0};
static thread_local uint64_t value_stamp_next = 0;
static thread_local uint64_t value_stamp_end = 0;
constexpr uint64_t value_stamp_block = (uint64_t)1 << 20;

static uint64_t value_new_stamp()
{
    if (value_stamp_next >= value_stamp_end) {
        uint64_t base = value_stamp_blocks.fetch_add(value_stamp_block, std::memory_order_relaxed);
        value_stamp_next = base + 1;
        value_stamp_end = base + value_stamp_block;
    }
    return value_stamp_next++;
}

uint64_t js_new_stamp() { return value_new_stamp(); }

void CScriptValue::children_changed()
{
    list_stamp = value_new_stamp();
    call_shape = 0;
    name_bits = 0;
    for (CScriptValueRef *r = first_child; r; r = r->next)
        name_bits |= js_name_bit(r->name);
    // A renamed child may stand anywhere in the table: it is built afresh.
    if (child_count > js_index_min_children)
        index_rebuild();
    else if (child_index)
        index_free();
    if (call_scope)
        js_scope_added_bits |= name_bits;
}

CScriptValue::CScriptValue() { init(); }

CScriptValue::CScriptValue(const std::string &source, uint32_t kind)
{
    init();
    flags = kind;
    if (kind & jsv_integer) {
        // Automatic base as the literal reader: 0x hexadecimal, leading 0
        // octal, else decimal; saturates at the 32-bit range.
        long v = std::strtol(source.c_str(), nullptr, 0);
        int_value = v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : (int32_t)v;
    } else if (kind & jsv_double) {
        // The longest prefix that reads as a decimal number, whatever the locale.
        const char *s = source.c_str();
        const char *end = s + source.size();
        while (s < end && (*s == ' ' || (*s >= '\t' && *s <= '\r')))
            s++;
        bool negative = s < end && *s == '-';
        if (s < end && (*s == '-' || *s == '+'))
            s++;
        double v = 0.0;
        auto [stop, error] = std::from_chars(s, end, v, std::chars_format::general);
        if (error == std::errc::result_out_of_range) {
            // Too large reads as infinity, too small as zero.
            std::string_view digits(s, (size_t)(stop - s));
            size_t e = digits.find_first_of("eE");
            bool tiny = e != std::string_view::npos && e + 1 < digits.size() && digits[e + 1] == '-';
            v = tiny ? 0.0 : HUGE_VAL;
        }
        double_value = negative ? -v : v;
    } else {
        text = source;
    }
}

// Operator results: the fields set once, as init() then set_int() would.
CScriptValue::CScriptValue(int32_t v)
{
    init();
    flags = jsv_integer;
    int_value = v;
}
CScriptValue::CScriptValue(double v) { init(); set_double(v); }

CScriptValue::CScriptValue(const std::string &s)
{
    init();
    flags = jsv_string;
    text = s;
}

CScriptValue::CScriptValue(std::string &&s)
{
    init();
    flags = jsv_string;
    text = std::move(s);
}

CScriptValue::~CScriptValue()
{
    // Most values die without children (operands and results).
    if (first_child)
        free_children();
    else if (child_index)
        index_free();
    if (gc_owner) {
        if (gc_prev)
            gc_prev->gc_next = gc_next;
        else
            gc_owner->first = gc_next;
        if (gc_next)
            gc_next->gc_prev = gc_prev;
        gc_owner->count--;
    }
}

constinit thread_local js_value_registry *js_tracking = nullptr;
constinit thread_local uint64_t js_scope_added_bits = 0;

// The cycle collection of reference-counted values: a value's count less the
// counts that other values of the registry hold through their child lists
// is what outside holders hold. Values with an outside holder, and every
// value they reach, stay; the rest only hold each other and go. They are
// counted once more while their lists are emptied, so that none dies in the
// middle of the pass, then let go.
void js_collect_cycles(js_value_registry &registry)
{
    constexpr int32_t live = -1;
    for (CScriptValue *v = registry.first; v; v = v->gc_next)
        v->gc_refs = v->ref_count;
    for (CScriptValue *v = registry.first; v; v = v->gc_next)
        for (CScriptValueRef *c = v->first_child; c; c = c->next)
            if (c->value && c->value->gc_owner == &registry)
                c->value->gc_refs--;
    std::vector<CScriptValue *> stack;
    for (CScriptValue *v = registry.first; v; v = v->gc_next)
        if (v->gc_refs > 0 || v->ref_count == 0) {
            v->gc_refs = live;
            stack.push_back(v);
        }
    while (!stack.empty()) {
        CScriptValue *v = stack.back();
        stack.pop_back();
        for (CScriptValueRef *c = v->first_child; c; c = c->next) {
            CScriptValue *w = c->value;
            if (w && w->gc_owner == &registry && w->gc_refs != live) {
                w->gc_refs = live;
                stack.push_back(w);
            }
        }
    }
    std::vector<CScriptValue *> garbage;
    for (CScriptValue *v = registry.first; v; v = v->gc_next)
        if (v->gc_refs != live)
            garbage.push_back(v);
    for (CScriptValue *g : garbage)
        g->ref_count++;
    for (CScriptValue *g : garbage)
        g->remove_all_children();
    for (CScriptValue *g : garbage)
        g->unref();
}

void js_registry_release(js_value_registry &registry)
{
    js_collect_cycles(registry);
    // Whatever is left has holders outside; it lives on untracked.
    for (CScriptValue *v = registry.first, *next; v; v = next) {
        next = v->gc_next;
        v->gc_owner = nullptr;
        v->gc_prev = v->gc_next = nullptr;
    }
    registry.first = nullptr;
    registry.count = 0;
}

void CScriptValue::init()
{
    first_child = nullptr;
    last_child = nullptr;
    ref_count = 0;
    call_scope = false;
    text.clear();
    text_stamp = 0;
    int_value = 0;
    double_value = 0.0;
    flags = 0;
    native_callback = nullptr;
    native_user_data = nullptr;
    gc_refs = 0;
    gc_prev = nullptr;
    gc_owner = js_tracking;
    if (gc_owner) {
        gc_next = gc_owner->first;
        if (gc_next)
            gc_next->gc_prev = this;
        gc_owner->first = this;
        gc_owner->count++;
    } else {
        gc_next = nullptr;
    }
    // No stamp until the list first changes: a lookup that searched a value
    // with stamp 0 gives it one first (see find_in_scopes).
    list_stamp = 0;
    name_bits = 0;
    call_shape = 0;
    child_count = 0;
    child_index = nullptr;
}

void CScriptValue::unref_last()
{
    if (ref_count <= 0)
        std::fputs("OMFG, we have unreffed too far!\n", stdout);
    if (ref_count-- == 1)
        value_destroy(this);
}

void CScriptValue::drop_children()
{
    list_stamp = value_new_stamp();
    free_children();
}

// Without a new stamp: also for a dying value, whose memory a later value
// starts again at stamp 0.
void CScriptValue::free_children()
{
    CScriptValueRef *r = first_child;
    first_child = nullptr;
    last_child = nullptr;
    name_bits = 0;
    call_shape = 0;
    child_count = 0;
    if (child_index)
        index_free();
    while (r) {
        CScriptValueRef *next = r->next;
        delete r;
        r = next;
    }
}

void CScriptValue::remove_all_children()
{
    drop_children();
    text.clear();
    text_stamp = 0;
}

// ---------------------------------------------------------------------------
// References

CScriptValueRef::CScriptValueRef(CScriptValue *v, const std::string &ref_name)
    : name(ref_name), next(nullptr), prev(nullptr), value(v), owned(false)
{
    value->ref_count++;
}

CScriptValueRef::CScriptValueRef(CScriptValue *v) : next(nullptr), prev(nullptr), value(v), owned(false)
{
    value->ref_count++;
}

CScriptValueRef::~CScriptValueRef() { value->unref(); }

void CScriptValueRef::replace_with(CScriptValue *v)
{
    CScriptValue *old = value;
    v->ref_count++;
    value = v;
    old->unref();
}

void CScriptValueRef::replace_with(CScriptValueRef *other)
{
    replace_with(other ? other->value : new CScriptValue());
}

// ---------------------------------------------------------------------------
// Children

void CScriptValue::append_ref(CScriptValueRef *ref)
{
    if (kind() == jsv_undefined)
        flags = jsv_object;
    ref->owned = true;
    ref->prev = last_child;
    ref->next = nullptr;
    if (last_child)
        last_child->next = ref;
    else
        first_child = ref;
    last_child = ref;
    child_count++;
    if (child_index || child_count > js_index_min_children)
        index_added(ref);
    list_stamp = value_new_stamp();
    call_shape = 0;
    const uint64_t bit = js_name_bit(ref->name);
    name_bits |= bit;
    if (call_scope)
        js_scope_added_bits |= bit;
}

CScriptValueRef *CScriptValue::add_child(const std::string &name, CScriptValue *child)
{
    CScriptValueRef *ref = new CScriptValueRef(child ? child : new CScriptValue(), name);
    append_ref(ref);
    return ref;
}

CScriptValueRef *CScriptValue::add_child_unique(const std::string &name, CScriptValue *child)
{
    if (!child)
        child = new CScriptValue();
    CScriptValueRef *ref = find_child(name);
    if (!ref)
        return add_child(name, child);
    ref->replace_with(child);
    return ref;
}

CScriptValueRef *CScriptValue::find_or_create_child(const std::string &name, uint32_t kind_flags)
{
    CScriptValueRef *ref = find_child(name);
    return ref ? ref : add_child(name, new CScriptValue(std::string(), kind_flags));
}

void CScriptValue::remove_ref(CScriptValueRef *child)
{
    if (!child)
        return;
    unlink_ref(child);
    delete child;
}

void CScriptValue::unlink_ref(CScriptValueRef *child)
{
    list_stamp = value_new_stamp();
    call_shape = 0;
    if (child_index)
        index_removing(child);
    child_count--;
    if (child->next)
        child->next->prev = child->prev;
    if (child->prev)
        child->prev->next = child->next;
    if (last_child == child)
        last_child = child->prev;
    if (first_child == child)
        first_child = child->next;
    child->next = nullptr;
    child->prev = nullptr;
}

// ---------------------------------------------------------------------------
// Conversions and setters

int32_t CScriptValue::get_int() const
{
    switch (kind()) {
    case jsv_integer:
        return int_value;
    case jsv_double:
        return js_double_to_int(double_value);
    default:
        return 0;
    }
}

double CScriptValue::get_double() const
{
    if (kind() == jsv_double)
        return double_value;
    if (kind() == jsv_integer)
        return int_value;
    return 0.0;
}

void CScriptValue::set_int(int32_t v)
{
    flags = (flags & ~jsv_type_mask) | jsv_integer;
    int_value = v;
    double_value = 0.0;
    text.clear();
    text_stamp = 0;
}

void CScriptValue::set_double(double v)
{
    flags = (flags & ~jsv_type_mask) | jsv_double;
    double_value = v;
    int_value = 0;
    text.clear();
    text_stamp = 0;
}

void CScriptValue::set_string(const std::string &s)
{
    flags = (flags & ~jsv_type_mask) | jsv_string;
    text = s;
    text_stamp = 0;
    int_value = 0;
    double_value = 0.0;
}

void CScriptValue::set_undefined()
{
    flags &= ~jsv_type_mask;
    int_value = 0;
    double_value = 0.0;
    remove_all_children();
}

void CScriptValue::set_array()
{
    flags = (flags & ~jsv_type_mask) | jsv_array;
    int_value = 0;
    double_value = 0.0;
    remove_all_children();
}

// ---------------------------------------------------------------------------
// Copies

CScriptException *CScriptValue::too_deep()
{
    return new CScriptException("Value nested deeper than " +
                                std::to_string(js_value_depth_limit) +
                                " levels (does it contain itself?)");
}

void CScriptValue::copy_from(CScriptValue *source, int depth)
{
    if (depth > js_value_depth_limit)
        throw too_deep();
    // The copies are made before the old children go: the source may be
    // this value or hang below it.
    std::vector<std::unique_ptr<CScriptValueRef>> copies;
    for (CScriptValueRef *r = source->first_child; r; r = r->next) {
        CScriptValue *v = r->name == "prototype" ? r->value : r->value->deep_copy_at(depth + 1);
        copies.push_back(std::make_unique<CScriptValueRef>(v, r->name));
    }
    std::string source_text = source->text;
    int_value = source->int_value;
    double_value = source->double_value;
    flags = (flags & ~jsv_type_mask) | source->kind();
    drop_children();
    text = std::move(source_text);
    text_stamp = 0;
    for (auto &c : copies)
        append_ref(c.release());
}

void CScriptValue::copy_value(CScriptValue *source)
{
    if (!source) {
        set_undefined();
        return;
    }
    copy_from(source, 0);
}

CScriptValue *CScriptValue::deep_copy_at(int depth)
{
    // Most copies are of plain values (call arguments): the fields copy_from
    // would set, set at once.
    if (!first_child && depth <= js_value_depth_limit) {
        CScriptValue *copy = new CScriptValue();
        copy->flags = kind();
        copy->int_value = int_value;
        copy->double_value = double_value;
        copy->text = text;
        copy->list_stamp = value_new_stamp();
        return copy;
    }
    std::unique_ptr<CScriptValue> copy(new CScriptValue());
    copy->copy_from(this, depth);
    return copy.release();
}

CScriptValue *CScriptValue::deep_copy() { return deep_copy_at(0); }

// ---------------------------------------------------------------------------
// Arrays

int32_t CScriptValue::array_length() const
{
    if (!is_array())
        return 0;
    if (child_index)
        return index_array_length();
    int64_t largest = -1;
    for (CScriptValueRef *r = first_child; r; r = r->next) {
        int64_t index = 0;
        if (js_digits_name(r->name, index) && index > largest)
            largest = index;
    }
    return (int32_t)(largest + 1);
}

CScriptValue *CScriptValue::get_array_index(int32_t index)
{
    CScriptValueRef *ref = find_element(index);
    return ref ? ref->value : new CScriptValue(std::string(), jsv_null);
}

void CScriptValue::set_array_index(int32_t index, CScriptValue *value)
{
    CScriptValueRef *ref = find_element(index);
    bool has_kind = value->kind() != jsv_undefined;
    if (ref && has_kind)
        ref->replace_with(value);
    else if (ref)
        remove_ref(ref);
    else if (has_kind)
        add_child(js_int_to_text(index), value);
}

std::vector<std::pair<int32_t, CScriptValueRef *>> CScriptValue::array_elements() const
{
    std::vector<std::pair<int32_t, CScriptValueRef *>> elements;
    int32_t order = 0;
    for (CScriptValueRef *r = first_child; r; r = r->next, order++) {
        // Only the "%d" text of an index names it: "07" and "-1" do not.
        const std::string &name = r->name;
        if (name.empty() || name.size() > 10 || (name[0] == '0' && name.size() > 1))
            continue;
        int64_t index = 0;
        bool digits = true;
        for (char c : name) {
            digits = digits && c >= '0' && c <= '9';
            index = index * 10 + (c - '0');
        }
        if (digits && index <= INT32_MAX)
            elements.push_back({(int32_t)index, r});
    }
    // The first child of a name is the one a lookup finds.
    std::stable_sort(elements.begin(), elements.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    elements.erase(std::unique(elements.begin(), elements.end(),
                               [](const auto &a, const auto &b) { return a.first == b.first; }),
                   elements.end());
    return elements;
}

std::string js_int_to_text(int32_t v) { return std::to_string(v); }

int32_t js_string_to_int(const std::string &s) { return text_atoi(s); }

// ---------------------------------------------------------------------------
// Access for natives

CScriptValue *CScriptValue::get_parameter(const std::string &name)
{
    return find_or_create_child(name, jsv_undefined)->value;
}

CScriptValue *CScriptValue::get_return_value() { return get_parameter("return"); }

void CScriptValue::set_return_value(CScriptValue *value)
{
    find_or_create_child("return", jsv_undefined)->replace_with(value);
}
