// The lookup table beside a long child list. The list stays the record of
// a value's children and their order (JSON, for-in, traces and copies walk
// it); the table only answers "which is the first child of this name" and
// "how long is this array" without walking it, so that a script's arrays
// and tables cost the same per access at 10,000 entries as at 10.
//
// Names that are the "%d" text of an index sit in a dense vector by index
// (the elements of an array, also the numeric keys of an object); every
// other name (and an index far past the others, which would make the
// vector mostly holes) sits in an open-addressed hash. Each name is in
// exactly one of the two: an index below the vector's size is always in
// the vector. Both hold the first child of a name only, as find_child
// answers; a later child of the same name is found again by a walk when
// the first one goes. The table belongs to its value and, like values, is
// used by the one thread that runs the value's interpreter.
#include "script/script_value.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstring>
#include <vector>

struct js_child_index {
    struct slot {
        CScriptValueRef *ref;  // null: empty
        uint32_t hash;
    };
    std::vector<CScriptValueRef *> dense;  // by index: the first child of that "%d" name
    int32_t dense_top = 0;                 // the last non-null entry of dense, plus one
    std::vector<slot> slots;               // a power of two long, at most half full
    size_t used = 0;
    size_t index_names = 0;  // entries of slots named as an index ("%d", past dense)
    // Entries of slots whose names are digits only ("007", "", indexes past
    // dense): they count towards an array's length, as the largest of them.
    size_t digit_names = 0;
    int64_t digit_max = -1;
    bool digit_max_known = true;
    bool duplicates = false;  // a name came twice: the first one's going needs a walk
};

// The index whose "%d" text the name is, or -1 ("007", "-1", "" and
// numbers past the 32-bit range are other names).
static int64_t index_of_name(const char *s, size_t n)
{
    if (n == 0 || n > 10 || s[0] < '0' || s[0] > '9' || (s[0] == '0' && n > 1))
        return -1;
    int64_t v = 0;
    for (size_t i = 0; i < n; i++) {
        if (s[i] < '0' || s[i] > '9')
            return -1;
        v = v * 10 + (s[i] - '0');
    }
    return v <= INT32_MAX ? v : -1;
}

bool js_digits_name(const std::string &name, int64_t &index)
{
    index = 0;
    for (char c : name) {
        if (c < '0' || c > '9')
            return false;
        // A name longer than any index saturates instead of overflowing.
        index = index * 10 + (c - '0');
        if (index > INT32_MAX - 1)
            index = INT32_MAX - 1;
    }
    return true;
}

static uint32_t index_hash(const char *s, size_t n)
{
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < n; i++)
        h = (h ^ (uint8_t)s[i]) * 16777619u;
    return h ^ (h >> 15);
}

// The slot holding the name, or the empty slot where it would go.
static size_t index_probe(const js_child_index &ix, const char *s, size_t n, uint32_t h)
{
    const size_t mask = ix.slots.size() - 1;
    for (size_t i = h & mask;; i = (i + 1) & mask) {
        const js_child_index::slot &e = ix.slots[i];
        if (!e.ref || (e.hash == h && e.ref->name.size() == n && js_name_bytes_equal(e.ref->name.data(), s, n)))
            return i;
    }
}

static void index_slots_grow(js_child_index &ix)
{
    std::vector<js_child_index::slot> old(ix.slots.empty() ? 16 : ix.slots.size() * 2, {nullptr, 0});
    old.swap(ix.slots);
    const size_t mask = ix.slots.size() - 1;
    for (const js_child_index::slot &e : old) {
        if (!e.ref)
            continue;
        size_t i = e.hash & mask;
        while (ix.slots[i].ref)
            i = (i + 1) & mask;
        ix.slots[i] = e;
    }
}

// Empties slot i, moving later entries of its run back so that every
// entry stays reachable from its home slot.
static void index_slot_erase(js_child_index &ix, size_t i)
{
    const size_t mask = ix.slots.size() - 1;
    for (size_t j = (i + 1) & mask; ix.slots[j].ref; j = (j + 1) & mask) {
        const size_t home = ix.slots[j].hash & mask;
        const bool stays = i <= j ? (home > i && home <= j) : (home > i || home <= j);
        if (!stays) {
            ix.slots[i] = ix.slots[j];
            i = j;
        }
    }
    ix.slots[i].ref = nullptr;
    ix.used--;
}

// The bookkeeping of a name entering or leaving the slots.
static void index_slot_counts(js_child_index &ix, const std::string &name, int direction)
{
    if (index_of_name(name.data(), name.size()) >= 0)
        ix.index_names += (size_t)direction;
    int64_t digits = 0;
    if (!js_digits_name(name, digits))
        return;
    ix.digit_names += (size_t)direction;
    if (direction > 0 && ix.digit_max_known && digits > ix.digit_max)
        ix.digit_max = digits;
    if (direction < 0 && digits == ix.digit_max)
        ix.digit_max_known = false;
}

static void index_slot_put(js_child_index &ix, CScriptValueRef *ref)
{
    if ((ix.used + 1) * 2 > ix.slots.size())
        index_slots_grow(ix);
    const std::string &name = ref->name;
    const uint32_t h = index_hash(name.data(), name.size());
    const size_t i = index_probe(ix, name.data(), name.size(), h);
    if (ix.slots[i].ref) {
        ix.duplicates = true;
        return;
    }
    ix.slots[i] = {ref, h};
    ix.used++;
    index_slot_counts(ix, name, 1);
}

// The vector grows to cover index i (at least doubling), and the names of
// the slots it now covers move into it.
static void index_dense_grow(js_child_index &ix, int64_t i)
{
    const size_t size = std::max((size_t)i + 1, ix.dense.size() * 2);
    ix.dense.resize(size, nullptr);
    if (!ix.index_names)
        return;
    std::vector<CScriptValueRef *> moving;
    for (const js_child_index::slot &e : ix.slots)
        if (e.ref) {
            const int64_t k = index_of_name(e.ref->name.data(), e.ref->name.size());
            if (k >= 0 && (size_t)k < size)
                moving.push_back(e.ref);
        }
    for (CScriptValueRef *r : moving) {
        const std::string &name = r->name;
        index_slot_erase(ix, index_probe(ix, name.data(), name.size(), index_hash(name.data(), name.size())));
        index_slot_counts(ix, name, -1);
        const int64_t k = index_of_name(name.data(), name.size());
        ix.dense[(size_t)k] = r;
        ix.dense_top = std::max(ix.dense_top, (int32_t)k + 1);
    }
}

static void index_put(js_child_index &ix, CScriptValueRef *ref, uint32_t child_count)
{
    const int64_t i = index_of_name(ref->name.data(), ref->name.size());
    // An index well past the others goes to the slots, so that a[1e9] does
    // not make a vector of a billion holes.
    const size_t reach = std::max(ix.dense.size(), (size_t)child_count) * 2 + 16;
    if (i >= 0 && ((size_t)i < ix.dense.size() || (size_t)i < reach)) {
        if ((size_t)i >= ix.dense.size())
            index_dense_grow(ix, i);
        if (ix.dense[(size_t)i]) {
            ix.duplicates = true;
            return;
        }
        ix.dense[(size_t)i] = ref;
        ix.dense_top = std::max(ix.dense_top, (int32_t)i + 1);
        return;
    }
    index_slot_put(ix, ref);
}

// The next child after ref with ref's name: the one lookups find once ref goes.
static CScriptValueRef *index_next_named(const CScriptValueRef *ref)
{
    const size_t n = ref->name.size();
    for (CScriptValueRef *r = ref->next; r; r = r->next)
        if (r->name.size() == n && js_name_bytes_equal(r->name.data(), ref->name.data(), n))
            return r;
    return nullptr;
}

void CScriptValue::index_rebuild()
{
    index_free();
    child_index = new js_child_index();
    for (CScriptValueRef *r = first_child; r; r = r->next)
        index_put(*child_index, r, child_count);
}

void CScriptValue::index_free()
{
    delete child_index;
    child_index = nullptr;
}

void CScriptValue::index_added(CScriptValueRef *ref)
{
    if (child_index)
        index_put(*child_index, ref, child_count);
    else if (child_count > js_index_min_children)
        index_rebuild();
}

// Before ref leaves the list (its next is still its next).
void CScriptValue::index_removing(CScriptValueRef *ref)
{
    js_child_index &ix = *child_index;
    const std::string &name = ref->name;
    const int64_t i = index_of_name(name.data(), name.size());
    if (i >= 0 && (size_t)i < ix.dense.size()) {
        if (ix.dense[(size_t)i] != ref)
            return;
        CScriptValueRef *next = ix.duplicates ? index_next_named(ref) : nullptr;
        ix.dense[(size_t)i] = next;
        while (!next && ix.dense_top > 0 && !ix.dense[(size_t)ix.dense_top - 1])
            ix.dense_top--;
        return;
    }
    if (!ix.used)
        return;
    const size_t at = index_probe(ix, name.data(), name.size(), index_hash(name.data(), name.size()));
    if (ix.slots[at].ref != ref)
        return;
    if (CScriptValueRef *next = ix.duplicates ? index_next_named(ref) : nullptr) {
        ix.slots[at].ref = next;
        return;
    }
    index_slot_erase(ix, at);
    index_slot_counts(ix, name, -1);
}

CScriptValueRef *CScriptValue::index_find(const std::string &name) const
{
    const js_child_index &ix = *child_index;
    if (!name.empty() && name[0] >= '0' && name[0] <= '9') {
        const int64_t i = index_of_name(name.data(), name.size());
        if (i >= 0 && (size_t)i < ix.dense.size())
            return ix.dense[(size_t)i];
    }
    if (!ix.used)
        return nullptr;
    return ix.slots[index_probe(ix, name.data(), name.size(), index_hash(name.data(), name.size()))].ref;
}

CScriptValueRef *CScriptValue::find_element(int32_t index) const
{
    if (child_index && index >= 0 && (size_t)index < child_index->dense.size())
        return child_index->dense[(size_t)index];
    char text[16];
    const auto end = std::to_chars(text, text + sizeof text, index).ptr;
    const size_t n = (size_t)(end - text);
    if (child_index) {
        const js_child_index &ix = *child_index;
        return ix.used ? ix.slots[index_probe(ix, text, n, index_hash(text, n))].ref : nullptr;
    }
    for (CScriptValueRef *r = first_child; r; r = r->next)
        if (r->name.size() == n && js_name_bytes_equal(r->name.data(), text, n))
            return r;
    return nullptr;
}

CScriptValueRef *CScriptValue::find_or_create_element(int32_t index)
{
    CScriptValueRef *ref = find_element(index);
    return ref ? ref : add_child(js_int_to_text(index), nullptr);
}

int32_t CScriptValue::index_array_length() const
{
    js_child_index &ix = *child_index;
    int64_t largest = ix.dense_top - 1;
    if (ix.digit_names) {
        if (!ix.digit_max_known) {
            ix.digit_max = -1;
            for (const js_child_index::slot &e : ix.slots) {
                int64_t digits = 0;
                if (e.ref && js_digits_name(e.ref->name, digits) && digits > ix.digit_max)
                    ix.digit_max = digits;
            }
            ix.digit_max_known = true;
        }
        largest = std::max(largest, ix.digit_max);
    }
    return (int32_t)(largest + 1);
}
