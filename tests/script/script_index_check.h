// The model the lookup table of long child lists is checked against: walks
// of the child list, as lookups were answered before there was a table.
#pragma once

#include "script/script_value.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <unordered_set>
#include <vector>

inline size_t index_check_count(const CScriptValue *v)
{
    size_t n = 0;
    for (const CScriptValueRef *r = v->first_child; r; r = r->next)
        n++;
    return n;
}

inline CScriptValueRef *index_check_walk(const CScriptValue *v, const std::string &name)
{
    for (CScriptValueRef *r = v->first_child; r; r = r->next)
        if (r->name == name)
            return r;
    return nullptr;
}

// The largest name made of digits only (the empty name reads 0), plus one.
inline int32_t index_check_length(const CScriptValue *v)
{
    if (!v->is_array())
        return 0;
    long long largest = -1;
    for (const CScriptValueRef *r = v->first_child; r; r = r->next) {
        if (r->name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        long long n = 0;
        for (char c : r->name)
            n = std::min(n * 10 + (c - '0'), (long long)INT32_MAX - 1);
        largest = std::max(largest, n);
    }
    return (int32_t)(largest + 1);
}

// Every child's name, every probe name and the indexes around the length
// are found as the walk finds them, and the length is the walk's.
inline testing::AssertionResult index_check_value(CScriptValue *v, const std::vector<std::string> &probes)
{
    if (v->child_count != index_check_count(v))
        return testing::AssertionFailure() << "child count " << v->child_count << ", list " << index_check_count(v);
    std::vector<std::string> names = probes;
    for (const CScriptValueRef *r = v->first_child; r; r = r->next)
        names.push_back(r->name);
    for (const std::string &name : names)
        if (v->find_child(name) != index_check_walk(v, name))
            return testing::AssertionFailure() << "the name \"" << name << "\" finds another child";
    const int32_t length = index_check_length(v);
    if (v->array_length() != length)
        return testing::AssertionFailure() << "length " << v->array_length() << ", walk " << length;
    std::vector<int32_t> indexes{INT32_MIN, -1, INT32_MAX, 1000000, 2000000000};
    for (int32_t i = 0; i < std::min(length, 400) + 3; i++)
        indexes.push_back(i);
    for (int32_t i : indexes)
        if (v->find_element(i) != index_check_walk(v, std::to_string(i)))
            return testing::AssertionFailure() << "the element " << i << " is another child";
    return testing::AssertionSuccess();
}

// The same for every value reachable from root.
inline testing::AssertionResult index_check_tree(CScriptValue *root, const std::vector<std::string> &probes)
{
    std::unordered_set<CScriptValue *> seen{root};
    std::vector<CScriptValue *> open{root};
    while (!open.empty()) {
        CScriptValue *v = open.back();
        open.pop_back();
        if (testing::AssertionResult r = index_check_value(v, probes); !r)
            return r;
        for (CScriptValueRef *r = v->first_child; r; r = r->next)
            if (seen.insert(r->value).second)
                open.push_back(r->value);
    }
    return testing::AssertionSuccess();
}
