// Script values: conversions, children, arrays, copies, texts and counting.
#include "script/script_value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

// An object value owned by the test; children hold their own counts.
struct value_holder {
    // This reference takes one count on the value and gives it back when the holder goes, so a
    // fresh value dies with its holder unless something else still refers to it. The value must
    // come from the heap, since the last release frees it.
    CScriptValueRef ref;
    explicit value_holder(CScriptValue *v) : ref(v, "held") {}
    CScriptValue *operator->() const { return ref.value; }
    CScriptValue *get() const { return ref.value; }
};

// These three return a value with a count of zero. Nothing frees it until a reference takes it, so
// hand the result to a holder, a parent's add_child or a reference straight away.
CScriptValue *make_int(int32_t v) { return new CScriptValue(v); }
CScriptValue *make_double(double v) { return new CScriptValue(v); }
CScriptValue *make_string(const std::string &s) { return new CScriptValue(s); }

// The indent is the prefix get_json puts before member lines and closing brackets. The nested JSON
// test passes ">" so that the prefix stands out from the spaces added per level.
std::string json_of(CScriptValue *v, const std::string &indent = "")
{
    std::string out;
    v->get_json(out, indent);
    return out;
}

}  // namespace

TEST(ScriptValue, ConversionsOfEveryKind)
{
    struct row {
        // Still uncounted while it sits in the table; the loop below gives each value its owner.
        CScriptValue *value;
        int32_t as_int;
        double as_double;
        bool as_bool;
        const char *as_string;
    };
    CScriptValue *object = new CScriptValue(std::string(), jsv_object);
    CScriptValue *array = new CScriptValue(std::string(), jsv_array);
    // Doubles are cut towards zero, so -3.9 gives -3, and one outside the 32-bit range, such as
    // 1e10, gives INT32_MIN. Truth follows the integer rather than the double: 0.5 becomes 0 and
    // so counts as false. Strings are never parsed here: "42" is 0 and false.
    const row rows[] = {
        {new CScriptValue(), 0, 0.0, false, "undefined"},
        {new CScriptValue(std::string(), jsv_null), 0, 0.0, false, "null"},
        {make_int(-5), -5, -5.0, true, "-5"},
        {make_int(0), 0, 0.0, false, "0"},
        {make_double(2.0), 2, 2.0, true, "2.000000"},
        {make_double(3.9), 3, 3.9, true, "3.900000"},
        {make_double(-3.9), -3, -3.9, true, "-3.900000"},
        {make_double(0.5), 0, 0.5, false, "0.500000"},
        {make_double(-0.5), 0, -0.5, false, "-0.500000"},
        {make_double(2.7), 2, 2.7, true, "2.700000"},
        {make_double(1e10), INT32_MIN, 1e10, true, "10000000000.000000"},
        {make_string("42"), 0, 0.0, false, "42"},
        {make_string("1"), 0, 0.0, false, "1"},
        {object, 0, 0.0, false, ""},
        {array, 0, 0.0, false, ""},
    };
    for (const row &r : rows) {
        // Takes ownership for one pass, so each value is freed before the next row is looked at.
        value_holder v(r.value);
        SCOPED_TRACE(r.as_string);
        EXPECT_EQ(v->get_int(), r.as_int);
        EXPECT_DOUBLE_EQ(v->get_double(), r.as_double);
        EXPECT_EQ(v->get_bool(), r.as_bool);
        EXPECT_EQ(v->get_string(), r.as_string);
    }
}

TEST(ScriptValue, NumberTextsAreSizedToTheNumber)
{
    // With six decimals, 1e300 needs 301 digits, the point and 6 more digits, 308 characters in
    // all. A fixed buffer of ordinary number size would overflow or cut it short. The minus sign
    // below makes it 309.
    value_holder big(make_double(1e300));
    const std::string &text = big->get_string();
    ASSERT_EQ(text.size(), 308u);
    EXPECT_EQ(text.substr(0, 4), "1000");
    EXPECT_EQ(text.substr(text.size() - 7), ".000000");
    value_holder low(make_double(-1e300));
    EXPECT_EQ(low->get_string().size(), 309u);
    // The sum is really 0.30000000000000004; six decimals hide the difference.
    value_holder sum(make_double(0.1 + 0.2));
    EXPECT_EQ(sum->get_string(), "0.300000");
    // Not-a-number has no integer value and ends up at the same INT32_MIN as doubles out of range.
    value_holder nan(make_double(std::nan("")));
    EXPECT_EQ(nan->get_int(), INT32_MIN);
}

TEST(ScriptValue, LiteralConstructorReadsNumbersLikeTheLanguage)
{
    struct row {
        const char *text;
        uint32_t kind;
        int32_t int_value;
        double double_value;
    };
    // Integers take their base from the prefix: 017 is 1*8 + 7 = 15, while 08 stops at the 8,
    // which is no octal digit, and leaves 0. Values too large are clamped to the 32-bit limits.
    // Leading spaces are skipped and reading stops at the first character that does not fit, so
    // "-12abc" is -12 and "1e" is 1.0. Text with no number at all gives 0.
    const row rows[] = {
        {"0x1F", jsv_integer, 31, 0}, {"0X1F", jsv_integer, 31, 0}, {"017", jsv_integer, 15, 0},
        {"08", jsv_integer, 0, 0}, {"0xFFFFFFFF", jsv_integer, INT32_MAX, 0},
        {"99999999999999999999", jsv_integer, INT32_MAX, 0}, {"-99999999999", jsv_integer, INT32_MIN, 0},
        {"  -12abc", jsv_integer, -12, 0}, {"abc", jsv_integer, 0, 0},
        {"1e", jsv_double, 0, 1.0}, {"1.e3", jsv_double, 0, 1000.0}, {"2.5e-1", jsv_double, 0, 0.25},
        {"-1.5x", jsv_double, 0, -1.5}, {"1e999", jsv_double, 0, HUGE_VAL}, {"-1e999", jsv_double, 0, -HUGE_VAL},
        {"1e-999", jsv_double, 0, 0.0}, {"x", jsv_double, 0, 0.0}, {"", jsv_double, 0, 0.0},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.text);
        CScriptValue v(r.text, r.kind);
        // Besides the number, each row checks that the other number field stays zero and that the
        // literal's text is not kept.
        EXPECT_EQ(v.flags, r.kind);
        EXPECT_EQ(v.int_value, r.int_value);
        EXPECT_DOUBLE_EQ(v.double_value, r.double_value);
        EXPECT_EQ(v.text, "");
    }
    // Strings and function bodies are the opposite case: the text is the payload and is stored
    // unchanged.
    CScriptValue s("word", jsv_string);
    EXPECT_EQ(s.text, "word");
    CScriptValue f("{ }", jsv_function);
    EXPECT_EQ(f.text, "{ }");
}

TEST(ScriptValue, SettersKeepNativeBitsAndClearPayload)
{
    CScriptValue v("{ }", jsv_function | jsv_native);
    // Each setter swaps the kind bits, leaves the native bit alone and clears what the step before
    // it stored. The order matters: every check on an emptied field relies on the previous setter
    // having filled it.
    v.set_int(7);
    EXPECT_EQ(v.flags, jsv_integer | jsv_native);
    EXPECT_EQ(v.text, "");
    v.set_double(1.5);
    EXPECT_EQ(v.flags, jsv_double | jsv_native);
    EXPECT_EQ(v.int_value, 0);
    v.set_string("s");
    EXPECT_EQ(v.flags, jsv_string | jsv_native);
    EXPECT_EQ(v.double_value, 0.0);
    // Gives set_array a child to drop; without it the null first_child below would prove nothing.
    v.add_child("x", make_int(1));
    v.set_array();
    EXPECT_EQ(v.flags, jsv_array | jsv_native);
    EXPECT_EQ(v.first_child, nullptr);
    v.set_undefined();
    EXPECT_EQ(v.flags, jsv_native);
}

TEST(ScriptValue, ChildrenKeepOrderAndFindTheFirst)
{
    value_holder v(new CScriptValue());
    CScriptValueRef *a = v->add_child("a", make_int(1));
    EXPECT_EQ(v->flags, jsv_object);  // a kind-less value becomes an object
    // A reference made by add_child belongs to the value's list, unlike the free-standing copy in
    // the counting test.
    EXPECT_TRUE(a->owned);
    // add_child does not look for an existing name, so the list now holds two children called "a",
    // and lookups return the earlier one.
    v->add_child("a", make_int(2));
    // A null value is replaced by a new undefined one, so a child's value can be read without a
    // null check.
    v->add_child("b", nullptr);
    EXPECT_EQ(v->find_child("a")->value->get_int(), 1);
    EXPECT_TRUE(v->find_child("b")->value->is_undefined());
    EXPECT_EQ(v->find_child("A"), nullptr);

    // Puts the new value into the first "a" and returns that same reference. The second "a" keeps
    // its 2, as the JSON below shows.
    CScriptValueRef *again = v->add_child_unique("a", make_int(3));
    EXPECT_EQ(again, a);
    EXPECT_EQ(a->value->get_int(), 3);
    EXPECT_EQ(json_of(v.get()), "{ \n  \"a\" : 3,\n  \"a\" : 2,\n  \"b\" : undefined\n}");

    // The kind counts only when the child is created. The second call asks for a string but gets
    // the existing integer child back.
    CScriptValueRef *c = v->find_or_create_child("c", jsv_integer);
    EXPECT_EQ(c->value->flags, jsv_integer);
    EXPECT_EQ(v->find_or_create_child("c", jsv_string), c);

    // Removes the head and then the tail, which is "c" by now. What stays is the second "a" and
    // "b", and the outer links of both must be null again.
    v->remove_ref(a);
    v->remove_ref(v->last_child);
    EXPECT_EQ(v->first_child->value->get_int(), 2);
    EXPECT_EQ(v->last_child->name, "b");
    EXPECT_EQ(v->first_child->prev, nullptr);
    EXPECT_EQ(v->last_child->next, nullptr);
}

TEST(ScriptValue, ReferencesCountTheirValues)
{
    CScriptValue *v = make_int(5);
    EXPECT_EQ(v->ref_count, 0);
    CScriptValueRef *r = new CScriptValueRef(v, "r");
    EXPECT_EQ(v->ref_count, 1);
    {
        // A copied reference takes a count of its own and gives it back at the end of this block,
        // so the count goes 1, 2, 1.
        CScriptValueRef copy(*r);
        EXPECT_EQ(v->ref_count, 2);
        EXPECT_EQ(copy.name, "r");
        EXPECT_FALSE(copy.owned);
    }
    // The count is 1 here, so letting go of the old value before taking the new one would free v
    // in the middle of the call.
    r->replace_with(v);  // replacing by itself keeps it alive
    EXPECT_EQ(v->ref_count, 1);
    EXPECT_EQ(v->get_int(), 5);
    // The cast picks the overload, since a bare nullptr would fit both. The last count on v goes
    // here, so v must not be used after this line.
    r->replace_with((CScriptValueRef *)nullptr);
    EXPECT_TRUE(r->value->is_undefined());
    // The reference was never put in a child list, so the test has to delete it.
    delete r;
}

TEST(ScriptValue, ReleasingTooFarIsReportedNotFatal)
{
    // A value on the stack with a count of zero: unref takes it to -1 and must print the message
    // rather than delete it, as freeing stack memory would crash.
    CScriptValue v;
    testing::internal::CaptureStdout();
    v.unref();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "OMFG, we have unreffed too far!\n");
    EXPECT_EQ(v.ref_count, -1);
}

TEST(ScriptValue, ArrayLengthAndElements)
{
    value_holder a(new CScriptValue(std::string(), jsv_array));
    a->add_child("0", make_int(10));
    a->add_child("2", make_int(12));
    a->add_child("x", make_int(99));
    // The length is the highest numeric name plus one, not the number of children: "0" and "2"
    // give 3, and "x" is ignored. Leading zeros do not matter, so "007" raises it to 8.
    EXPECT_EQ(a->array_length(), 3);
    a->add_child("007", make_int(7));
    EXPECT_EQ(a->array_length(), 8);
    // This index does not fit in 32 bits. The exact length is left open; it only must not wrap
    // round to zero or below.
    a->add_child("99999999999999", make_int(1));
    EXPECT_GT(a->array_length(), 0);

    value_holder only_x(new CScriptValue(std::string(), jsv_array));
    only_x->add_child("x", nullptr);
    EXPECT_EQ(only_x->array_length(), 0);
    value_holder object(new CScriptValue(std::string(), jsv_object));
    // Only arrays have a length, so a numeric name on a plain object does not count.
    object->add_child("0", nullptr);
    EXPECT_EQ(object->array_length(), 0);

    value_holder b(new CScriptValue(std::string(), jsv_array));
    b->set_array_index(0, make_int(1));
    b->set_array_index(1, make_int(2));
    EXPECT_EQ(b->array_length(), 2);
    // It can live on the stack and serve both calls, because set_array_index treats an undefined
    // value as a removal and keeps no reference to it.
    CScriptValue undefined;
    b->set_array_index(5, &undefined);  // missing index: unchanged
    EXPECT_EQ(b->array_length(), 2);
    b->set_array_index(1, &undefined);  // existing index: removed
    EXPECT_EQ(b->array_length(), 1);
    b->set_array_index(0, make_int(4));
    EXPECT_EQ(b->get_array_index(0)->get_int(), 4);
    // For a missing index the caller gets a new null value with no count and must free it. For an
    // existing one, as in the line above, it gets the array's own value and must not.
    std::unique_ptr<CScriptValue> missing(b->get_array_index(3));
    EXPECT_EQ(missing->flags, jsv_null);
    EXPECT_EQ(missing->ref_count, 0);
}

TEST(ScriptValue, NativesReadParametersAndSetTheResult)
{
    // Stands in for the scope a native callback receives: parameters and result are ordinary
    // children of a function value.
    value_holder scope(new CScriptValue(std::string(), jsv_function));
    scope->add_child("a", make_int(3));
    EXPECT_EQ(scope->get_parameter("a")->get_int(), 3);
    // Reading a parameter that was not passed adds it as an undefined child, so the lookup changes
    // the scope.
    EXPECT_TRUE(scope->get_parameter("b")->is_undefined());
    EXPECT_NE(scope->find_child("b"), nullptr);
    // The result lives in the child named "return". It can be changed in place, as here, or
    // replaced by set_return_value below.
    scope->get_return_value()->set_int(9);
    EXPECT_EQ(scope->find_child("return")->value->get_int(), 9);
    scope->set_return_value(make_string("r"));
    EXPECT_EQ(scope->get_return_value()->get_string(), "r");
}

TEST(ScriptValue, CopiesShareThePrototypeOnly)
{
    value_holder proto(new CScriptValue(std::string(), jsv_object));
    value_holder source(new CScriptValue(std::string(), jsv_object));
    source->add_child("prototype", proto.get());
    CScriptValue *inner = new CScriptValue(std::string(), jsv_object);
    inner->add_child("n", make_int(1));
    source->add_child("inner", inner);

    // The target starts with another kind, the native bit and a child, to show that a copy
    // replaces the kind and the children but keeps the target's own native bit.
    value_holder copy(new CScriptValue(std::string(), jsv_integer | jsv_native));
    copy->add_child("old", make_int(0));
    copy->copy_value(source.get());
    EXPECT_EQ(copy->flags, jsv_object | jsv_native);
    EXPECT_EQ(copy->find_child("old"), nullptr);
    // The prototype is the same object in both values, whereas "inner" is duplicated, so setting
    // its n to 2 in the copy leaves the source at 1.
    EXPECT_EQ(copy->find_child("prototype")->value, proto.get());
    CScriptValue *inner_copy = copy->find_child("inner")->value;
    EXPECT_NE(inner_copy, inner);
    inner_copy->find_child("n")->value->set_int(2);
    EXPECT_EQ(inner->find_child("n")->value->get_int(), 1);

    // Copying from null makes the value undefined, again keeping only the native bit.
    copy->copy_value(nullptr);
    EXPECT_EQ(copy->flags, jsv_native);

    // A value may be copied from its own child.
    copy->copy_value(source.get());
    // The source is owned by the target, so dropping the old children before reading it would read
    // freed memory. Afterwards n sits at the top level and "inner" is gone.
    copy->copy_value(copy->find_child("inner")->value);
    EXPECT_EQ(copy->find_child("n")->value->get_int(), 1);
    EXPECT_EQ(copy->find_child("inner"), nullptr);
    copy->copy_value(copy.get());
    EXPECT_EQ(copy->find_child("n")->value->get_int(), 1);
}

TEST(ScriptValue, DeepCopyOfANativeIsAPlainFunction)
{
    CScriptValue native(std::string(), jsv_function | jsv_native);
    native.native_callback = [](CScriptValue *, void *) {};
    native.add_child("x", nullptr);
    // The copy has no count yet, so a plain owner may delete it. Native bit and callback are
    // dropped but the parameter stays, and the empty body explains why the text ends after
    // "function (x) ".
    std::unique_ptr<CScriptValue> copy(native.deep_copy());
    EXPECT_EQ(copy->flags, jsv_function);
    EXPECT_EQ(copy->native_callback, nullptr);
    EXPECT_EQ(copy->ref_count, 0);
    EXPECT_EQ(copy->get_parsable_string(), "function (x) ");
}

TEST(ScriptValue, SourceTexts)
{
    CScriptValue f("{ return a+b; }", jsv_function);
    f.add_child("a", nullptr);
    f.add_child("b", nullptr);
    // The parameter list is built from the children's names, in list order.
    EXPECT_EQ(f.get_parsable_string(), "function (a,b) { return a+b; }");
    CScriptValue o(std::string(), jsv_object);
    // Objects have no source text here and give the same word as an undefined value; their
    // contents come from get_json.
    EXPECT_EQ(o.get_parsable_string(), "undefined");
    CScriptValue u;
    EXPECT_EQ(u.get_parsable_string(), "undefined");
    CScriptValue n(std::string(), jsv_null);
    EXPECT_EQ(n.get_parsable_string(), "null");
    CScriptValue s(std::string("a\"b"));
    EXPECT_EQ(s.get_parsable_string(), "\"a\\\"b\"");
}

TEST(ScriptValue, EscapedLiterals)
{
    // A few control characters have short forms; others, such as tab, become \x and two uppercase
    // hex digits, as do bytes from 0x80 up, while 0x7f passes unchanged. The row with the zero
    // byte needs an explicit length, or the string would end before it.
    const std::pair<std::string, std::string> rows[] = {
        {"plain", "\"plain\""},
        {std::string("\a\n\r\"\\", 5), "\"\\a\\n\\r\\\"\\\\\""},
        {"\t", "\"\\x09\""},
        {std::string("\0", 1), "\"\\x00\""},
        {"\x7f\x80\xff", "\"\x7f\\x80\\xFF\""},
        {"\\n", "\"\\\\n\""},
    };
    for (const auto &[in, out] : rows)
        EXPECT_EQ(js_escape_string(in), out);
}

TEST(ScriptValue, JsonOfNestedObjectsAndArrays)
{
    // The temporary holder lives to the end of the full expression, so the value is still there
    // while json_of reads it.
    EXPECT_EQ(json_of(value_holder(new CScriptValue(std::string(), jsv_object)).get()), "{ \n\n}");
    EXPECT_EQ(json_of(value_holder(new CScriptValue(std::string(), jsv_array)).get()), "[\n\n]");

    value_holder pair(new CScriptValue(std::string(), jsv_array));
    pair->set_array_index(0, make_int(1));
    pair->set_array_index(1, make_int(2));
    EXPECT_EQ(json_of(pair.get()), "[\n1,\n2\n]");

    value_holder o(new CScriptValue(std::string(), jsv_object));
    o->add_child("x", make_int(1));
    EXPECT_EQ(json_of(o.get()), "{ \n  \"x\" : 1\n}");

    value_holder top(new CScriptValue(std::string(), jsv_object));
    top->add_child("u", nullptr);
    top->add_child("d", make_double(0.5));
    top->add_child("s", make_string("a\nb"));
    CScriptValue *list = new CScriptValue(std::string(), jsv_array);
    list->set_array_index(0, make_int(1));
    // Index 1 is skipped on purpose: the array's length is 4, and the gap must be printed as null.
    list->set_array_index(2, make_string("z"));
    CScriptValue *inner = new CScriptValue(std::string(), jsv_object);
    inner->add_child("k", new CScriptValue(std::string(), jsv_null));
    list->set_array_index(3, inner);
    top->add_child("list", list);
    // Each level adds two spaces after the prefix, and array elements count as a level. The
    // elements themselves start at the margin, but the object inside the list still closes at four
    // spaces and has its member at six.
    EXPECT_EQ(json_of(top.get(), ">"),
              "{ \n"
              ">  \"u\" : undefined,\n"
              ">  \"d\" : 0.500000,\n"
              ">  \"s\" : \"a\\nb\",\n"
              ">  \"list\" : [\n"
              "1,\n"
              "null,\n"
              "\"z\",\n"
              "{ \n"
              ">      \"k\" : null\n"
              ">    }\n"
              ">  ]\n"
              ">}");
}

TEST(ScriptValue, JsonOfLongArraysStopsAtTenThousand)
{
    value_holder a(new CScriptValue(std::string(), jsv_array));
    // One child is enough to make the length 10006. The output stops after 10000 elements, so this
    // one is never printed and all the others are null.
    a->add_child("10005", make_int(1));
    std::string out = json_of(a.get());
    // The opening "[\n", 10000 times "null", 9999 separators ",\n" and the closing "\n]" add up to
    // 60002 characters.
    EXPECT_EQ(out.size(), 2u + 10000 * 4 + 9999 * 2 + 2);
    EXPECT_EQ(out.substr(0, 8), "[\nnull,\n");
    EXPECT_EQ(out.substr(out.size() - 8), ",\nnull\n]");
}

TEST(ScriptValue, FlagNamesAndTrace)
{
    CScriptValue native(std::string(), jsv_function | jsv_native);
    EXPECT_EQ(native.flags_text(), "FUNCTION NATIVE ");
    // The null kind has no name in this text, so the result is empty.
    CScriptValue n(std::string(), jsv_null);
    EXPECT_EQ(n.flags_text(), "");

    value_holder root(new CScriptValue(std::string(), jsv_object));
    root->add_child("x", make_int(5));
    CScriptValue *inner = new CScriptValue(std::string(), jsv_array);
    inner->add_child("0", make_string("it's"));
    root->add_child("x", inner);
    testing::internal::CaptureStdout();
    // Trace adds one space per level, lists children of the same name in order, and prints string
    // values as they are, so the quote in "it's" is not escaped.
    root->trace("", "root");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "'root' = '' OBJECT \n"
              " 'x' = '5' INTEGER \n"
              " 'x' = '' ARRAY \n"
              "  '0' = 'it's' STRING \n");
}

TEST(ScriptValue, SelfReferenceEndsWithAnException)
{
    value_holder o(new CScriptValue(std::string(), jsv_object));
    // The object now holds a count on itself as well as the holder's, so it would outlive the
    // holder if the cycle were left in place.
    CScriptValueRef *loop = o->add_child("self", o.get());
    // Exceptions are thrown as pointers, so whoever catches one must delete it. An action that
    // returns normally is recorded as a failure.
    auto expect_error = [](auto &&action) {
        try {
            action();
            ADD_FAILURE() << "no exception";
        } catch (CScriptException *e) {
            EXPECT_NE(e->text.find("nested deeper than"), std::string::npos);
            delete e;
        }
    };
    std::string out;
    expect_error([&] { o->get_json(out, ""); });
    // Trace prints as it descends, so everything down to the depth limit comes out before the
    // throw; the capture keeps it out of the test's output.
    testing::internal::CaptureStdout();
    expect_error([&] { o->trace("", "o"); });
    testing::internal::GetCapturedStdout();
    // The delete matters only if deep_copy returns after all; normally the exception leaves before
    // there is a result.
    expect_error([&] { delete o->deep_copy(); });
    value_holder target(new CScriptValue());
    target->add_child("keep", make_int(1));
    // The new contents must be complete before the old ones are dropped, or a failure halfway
    // would lose "keep".
    expect_error([&] { target->copy_value(o.get()); });
    EXPECT_EQ(target->find_child("keep")->value->get_int(), 1);  // untouched on failure
    o->remove_ref(loop);  // break the cycle so the value can go
}

TEST(ScriptValue, LongChainsDieWithoutDeepRecursion)
{
    value_holder head(new CScriptValue(std::string(), jsv_array));
    CScriptValue *tail = head.get();
    // Builds 200000 arrays, each the only child of the one before, all kept alive by head alone.
    // There is no expectation to check: the test passes if head's release at the end of the scope
    // returns, which freeing with one nested call per level could prevent by running out of stack.
    for (int i = 0; i < 200000; i++) {
        CScriptValue *next = new CScriptValue(std::string(), jsv_array);
        tail->add_child("0", next);
        tail = next;
    }
    tail->add_child("0", make_int(1));
}
