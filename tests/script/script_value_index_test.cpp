// The lookup table beside long child lists must answer every lookup as a
// walk of the list would: the first child of a name, an element by index,
// an array's length. Random edits (children added under colliding, odd and
// repeated names, removed, renamed, elements set and cleared, copies,
// clears) are checked against walks after every step, on lists that cross
// the size at which the table is made in both directions.
#include "script_index_check.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <string>
#include <vector>

namespace {

// Names that meet every case of the table: elements, numbers in the slots
// ("007", "", beyond the 32-bit range, far past the others), names that are
// not numbers at all, and names that collide with each other's buckets.
std::vector<std::string> index_pool()
{
    std::vector<std::string> names;
    for (int i = 0; i < 48; i++)
        names.push_back(std::to_string(i));
    for (int i = 0; i < 16; i++)
        names.push_back("k" + std::to_string(i));
    for (const char *odd : {"007", "", "-1", "1.000000", "00", "2147483647", "2147483646", "99999999999",
                            "1000000", "length", "prototype", "x"})
        names.push_back(odd);
    return names;
}

class ScriptValueIndex : public testing::TestWithParam<unsigned> {};

TEST_P(ScriptValueIndex, LookupsAnswerAsAWalkOfTheListAfterEveryEdit)
{
    std::mt19937 random(GetParam());
    const std::vector<std::string> names = index_pool();
    auto pick = [&](size_t n) { return (size_t)(random() % n); };
    auto any_name = [&]() -> const std::string & {
        // Mostly small indexes, so that arrays grow past the table's size.
        return pick(3) ? names[pick(24)] : names[pick(names.size())];
    };
    auto nth_child = [](CScriptValue *v, size_t n) {
        CScriptValueRef *r = v->first_child;
        while (r && n--)
            r = r->next;
        return r;
    };
    static const int32_t indexes[] = {-3, -1, 0, 1, 5, 8, 9, 17, 30, 47, 60, 100, 1000000, INT32_MAX};
    CScriptValue *v = new CScriptValue(std::string(), jsv_array);
    v->ref_count++;
    CScriptValue *other = new CScriptValue(std::string(), jsv_array);
    other->ref_count++;
    for (int step = 0; step < 2000; step++) {
        const size_t count = index_check_count(v);
        switch (pick(12)) {
        case 0: case 1: case 2:
            v->add_child(any_name(), new CScriptValue((int32_t)step));
            break;
        case 3:
            v->add_child_unique(any_name(), new CScriptValue((int32_t)step));
            break;
        case 4: case 5:
            if (count)
                v->remove_ref(nth_child(v, pick(count)));
            break;
        case 6:
            // Removal from the end, as a stack pops.
            if (count)
                v->remove_ref(v->last_child);
            break;
        case 7:
            if (count) {
                nth_child(v, pick(count))->name = any_name();
                v->children_changed();
            }
            break;
        case 8: {
            const int32_t i = pick(2) ? (int32_t)pick(50) : indexes[pick(std::size(indexes))];
            CScriptValue *value = pick(4) ? new CScriptValue((int32_t)step) : new CScriptValue();
            v->set_array_index(i, value);
            if (value->ref_count == 0)
                delete value;
            break;
        }
        case 9: {
            const int32_t i = pick(2) ? (int32_t)pick(50) : indexes[pick(std::size(indexes))];
            v->find_or_create_element(i);
            break;
        }
        case 10:
            other->add_child(any_name(), new CScriptValue((int32_t)step));
            if (pick(8) == 0) {
                v->copy_value(pick(2) ? other : v);
                v->flags = jsv_array;
            }
            break;
        default:
            if (pick(40) == 0)
                v->set_array();
            break;
        }
        ASSERT_TRUE(index_check_value(v, names)) << "after step " << step;
    }
    v->unref();
    other->unref();
}

INSTANTIATE_TEST_SUITE_P(Seeds, ScriptValueIndex, testing::Values(1u, 2u, 3u, 4u));

// The cases the walk of the list settles, on lists long enough for a table.
// An undefined value removes the element and is not taken: it is freed here.
void index_clear_element(CScriptValue *a, int32_t i)
{
    CScriptValue *undefined = new CScriptValue();
    a->set_array_index(i, undefined);
    delete undefined;
}

TEST(ScriptValueIndexCases, LengthAndElementsOfLongArrays)
{
    CScriptValue *a = new CScriptValue(std::string(), jsv_array);
    a->ref_count++;
    for (int32_t i = 0; i < 20; i++)
        a->set_array_index(i, new CScriptValue(i * 10));
    EXPECT_EQ(a->array_length(), 20);
    EXPECT_EQ(a->get_array_index(7)->int_value, 70);
    // The last element going shortens the array; a middle one does not.
    index_clear_element(a, 19);
    EXPECT_EQ(a->array_length(), 19);
    index_clear_element(a, 5);
    EXPECT_EQ(a->array_length(), 19);
    CScriptValue *missing = a->get_array_index(5);
    EXPECT_EQ(missing->kind(), jsv_null);
    delete missing;
    // Names that are digits only count, whatever their form; others do not.
    a->add_child("007", new CScriptValue(1));
    EXPECT_EQ(a->array_length(), 19);
    a->add_child("0100", new CScriptValue(1));
    EXPECT_EQ(a->array_length(), 101);
    a->add_child("-500", new CScriptValue(1));
    a->add_child("500.000000", new CScriptValue(1));
    EXPECT_EQ(a->array_length(), 101);
    a->remove_ref(a->find_child("0100"));
    EXPECT_EQ(a->array_length(), 19);
    // An index far past the others, and its going.
    a->set_array_index(2000000000, new CScriptValue(3));
    EXPECT_EQ(a->array_length(), 2000000001);
    EXPECT_EQ(a->get_array_index(2000000000)->int_value, 3);
    index_clear_element(a, 2000000000);
    EXPECT_EQ(a->array_length(), 19);
    EXPECT_TRUE(index_check_value(a, index_pool()));
    a->unref();
}

// Two children of one name: the first is found until it goes, then the next.
TEST(ScriptValueIndexCases, ASecondChildOfANameIsFoundOnceTheFirstGoes)
{
    CScriptValue *o = new CScriptValue(std::string(), jsv_object);
    o->ref_count++;
    for (int32_t i = 0; i < 20; i++)
        o->add_child("m" + std::to_string(i), new CScriptValue(i));
    CScriptValueRef *first = o->add_child("a", new CScriptValue(1));
    o->add_child("3", new CScriptValue(30));
    o->add_child("a", new CScriptValue(2));
    o->add_child("3", new CScriptValue(31));
    EXPECT_EQ(o->find_child("a")->value->int_value, 1);
    EXPECT_EQ(o->find_element(3)->value->int_value, 30);
    o->remove_ref(first);
    o->remove_ref(o->find_element(3));
    EXPECT_EQ(o->find_child("a")->value->int_value, 2);
    EXPECT_EQ(o->find_child("3")->value->int_value, 31);
    EXPECT_TRUE(index_check_value(o, {"a", "3", "m0", "m19", "b"}));
    o->unref();
}

}  // namespace
