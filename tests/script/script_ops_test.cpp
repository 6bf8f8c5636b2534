// Operators on script values: the path each pair of kinds takes, and every
// operator on every path with its result or its error text.
#include "script/script_scanner.h"
#include "script/script_value.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <memory>

namespace {

// One sample value per kind, by letter: u undefined, n null, i integer,
// d double, s string, f function, o object, a array.
CScriptValue *make_kind(char kind)
{
    // The letters are those used by the path table below. The caller owns the new value, and a
    // letter without a case, u included, gives undefined.
    switch (kind) {
    case 'n': return new CScriptValue(std::string(), jsv_null);
    case 'i': return new CScriptValue((int32_t)7);
    case 'd': return new CScriptValue(2.5);
    // A numeral on purpose: a string that could be read as a number still has to take the string
    // path.
    case 's': return new CScriptValue(std::string("5"));
    case 'f': return new CScriptValue("{ }", jsv_function);
    case 'o': return new CScriptValue(std::string(), jsv_object);
    case 'a': return new CScriptValue(std::string(), jsv_array);
    default: return new CScriptValue();
    }
}

// "kind:text" of the result, or the error text.
std::string apply(CScriptValue *a, CScriptValue *b, int op)
{
    try {
        // The result is a new value with a reference count of 0, so the unique_ptr may own and
        // delete it. If binary_op handed back an operand, this delete would free a value the test
        // still uses; the checks that follow rule that out.
        std::unique_ptr<CScriptValue> r(CScriptValue::binary_op(a, b, op));
        EXPECT_EQ(r->ref_count, 0);
        EXPECT_NE(r.get(), a);
        EXPECT_NE(r.get(), b);
        // The kind goes in front because the text alone cannot tell the integer 1 from the string
        // "1". A null, object, array or function result would show as "?", which no expected text
        // contains.
        const char *kind = r->kind() == jsv_integer ? "I" : r->kind() == jsv_double ? "D"
                         : r->kind() == jsv_string ? "S" : r->kind() == jsv_undefined ? "U" : "?";
        return std::string(kind) + ":" + r->get_string();
    } catch (CScriptException *e) {
        // The text is copied before the exception is freed, and returned without a kind prefix, so
        // one expected string can hold either a result or a message.
        std::string text = e->text;
        delete e;
        return text;
    }
}

// These helpers return owners while the table rows hold plain pointers, so the owners have to be
// kept in local variables that outlive the table.
std::unique_ptr<CScriptValue> I(int32_t v) { return std::make_unique<CScriptValue>(v); }
std::unique_ptr<CScriptValue> D(double v) { return std::make_unique<CScriptValue>(v); }
std::unique_ptr<CScriptValue> S(const char *v) { return std::make_unique<CScriptValue>(std::string(v)); }

}  // namespace

TEST(ScriptOps, EveryPairOfKindsTakesItsPath)
{
    // Rows: left kind; columns: right kind, in the order u n i d s f o a.
    const char *kinds = "unidsfoa";
    // I, D, S, O and A name the integer, double, string, object and array paths, U the case of two
    // undefined values. Row null, column d reads D: a double on either side beats an integer. An
    // object or array decides the path only from the left; on the right of the other kinds it
    // leads to the string path.
    const char *paths[8] = {
        "UIIDSSSS",  // undefined
        "IIIDSSSS",  // null
        "IIIDSSSS",  // integer
        "DDDDSSSS",  // double
        "SSSSSSSS",  // string
        "SSSSSSSS",  // function
        "OOOOOOOO",  // object
        "AAAAAAAA",  // array
    };
    for (int l = 0; l < 8; l++) {
        for (int r = 0; r < 8; r++) {
            // Both operands are made anew for each pair, so even where the kinds match they are
            // two separate values.
            std::unique_ptr<CScriptValue> a(make_kind(kinds[l])), b(make_kind(kinds[r]));
            // "%" works only on the integer path (and both-undefined); the
            // other paths name themselves in the error.
            std::string got = apply(a.get(), b.get(), '%');
            // Success is recognised by the kind prefix, failure by the datatype named in the
            // message: 7 % 7 gives I:0, while 7 % 2.5 gives an error that names Double. Anything
            // else becomes "?", which is not in the table and fails the check.
            char path = got.rfind("I:", 0) == 0 ? 'I' : got.rfind("U:", 0) == 0 ? 'U'
                      : got.find("Double") != std::string::npos ? 'D'
                      : got.find("string") != std::string::npos ? 'S'
                      : got.find("Array") != std::string::npos ? 'A'
                      : got.find("Object") != std::string::npos ? 'O' : '?';
            EXPECT_EQ(path, paths[l][r]) << kinds[l] << " % " << kinds[r] << ": " << got;
        }
    }
}

TEST(ScriptOps, OperatorsOnEachPath)
{
    auto arr = std::unique_ptr<CScriptValue>(make_kind('a'));
    // Same content as arr but another value, which shows that arrays are compared by identity.
    auto other_arr = std::unique_ptr<CScriptValue>(make_kind('a'));
    // Operand order matters with this one: "" == object compares two empty texts and gives 1,
    // while object == "" takes the object path, compares identity and gives 0.
    auto obj = std::unique_ptr<CScriptValue>(make_kind('o'));
    auto fn = std::unique_ptr<CScriptValue>(make_kind('f'));
    auto undef = std::unique_ptr<CScriptValue>(make_kind('u'));
    // Next to a number, null and undefined both count as 0, so each plus 1 is 1. They are equal to
    // each other under == but not under ===.
    auto null = std::unique_ptr<CScriptValue>(make_kind('n'));
    // NaN has to differ from itself even when the very same value stands on both sides: == gives 0
    // and != gives 1.
    auto inf = D(INFINITY), nan = D(NAN);
    // The limits and -1 cover the cases that overflow in plain C++ int arithmetic: INT32_MAX + 1
    // has to wrap to -2147483648, INT32_MIN / -1 has to give INT32_MIN again, and INT32_MIN % -1
    // has to give 0.
    auto i7 = I(7), i2 = I(2), i0 = I(0), im7 = I(-7), i3 = I(3), imax = I(INT32_MAX), imin = I(INT32_MIN),
         im1 = I(-1), i8 = I(8), i5 = I(5), i10 = I(10), i1 = I(1);
    auto d2 = D(2.0), d7 = D(7.0), d1 = D(1.0), d15 = D(1.5);
    // A number that meets a string is compared by its text: 1 equals "1" but not "1.0", and 1.5
    // becomes "1.500000", which differs from "1.5". Order goes by characters, so "10" is less than
    // "9".
    auto s5 = S("5"), s3 = S("3"), sx = S("x"), s1 = S("1"), s10 = S("10"), s9 = S("9"), s10d = S("1.0"),
         s15 = S("1.5"), snull = S("null"), sabc = S("abc"), sabd = S("abd"), sab = S("ab"), sZ = S("Z"),
         sa = S("a"), sempty = S("");
    struct row {
        CScriptValue *a;
        // The scanner's token code: the character itself for a one-character operator, a tok_
        // constant for a longer one.
        int op;
        CScriptValue *b;
        const char *result;
    };
    // Dividing by zero gives 0 on the integer path, for / and % alike, but inf on the double path.
    // Integer division cuts toward zero: -7 / 2 is -3 and -7 % 3 is -1.
    const row rows[] = {
        // integer path
        {i7.get(), '+', i2.get(), "I:9"}, {i7.get(), '-', i2.get(), "I:5"}, {i7.get(), '*', i2.get(), "I:14"},
        {i7.get(), '/', i2.get(), "I:3"}, {im7.get(), '/', i2.get(), "I:-3"}, {im7.get(), '%', i3.get(), "I:-1"},
        {i7.get(), '%', i0.get(), "I:0"}, {imax.get(), '+', i1.get(), "I:-2147483648"},
        {imin.get(), '-', i1.get(), "I:2147483647"}, {imax.get(), '*', imax.get(), "I:1"},
        {i7.get(), '/', i0.get(), "I:0"}, {imin.get(), '/', im1.get(), "I:-2147483648"},
        {imin.get(), '%', im1.get(), "I:0"}, {i7.get(), '/', im1.get(), "I:-7"},
        {i7.get(), '&', i3.get(), "I:3"}, {i7.get(), '|', i8.get(), "I:15"}, {i7.get(), '^', i2.get(), "I:5"},
        {i7.get(), tok_eq, i7.get(), "I:1"}, {i7.get(), tok_neq, i7.get(), "I:0"},
        {im7.get(), '<', i2.get(), "I:1"}, {i2.get(), tok_le, i2.get(), "I:1"},
        {i2.get(), '>', i7.get(), "I:0"}, {i2.get(), tok_ge, i7.get(), "I:0"},
        {null.get(), '+', i1.get(), "I:1"}, {undef.get(), '+', i1.get(), "I:1"},
        {null.get(), tok_eq, undef.get(), "I:1"}, {undef.get(), tok_eq, i0.get(), "I:1"},
        {i7.get(), tok_shl, i2.get(), "Operation << not supported on the Int datatype"},
        {i7.get(), tok_and_and, i2.get(), "Operation && not supported on the Int datatype"},
        // double path
        {i7.get(), '/', d2.get(), "D:3.500000"}, {d7.get(), '-', i2.get(), "D:5.000000"},
        {d15.get(), '*', d2.get(), "D:3.000000"}, {d15.get(), '+', null.get(), "D:1.500000"},
        {d1.get(), '/', i0.get(), "D:inf"}, {inf.get(), '>', d1.get(), "I:1"},
        {d7.get(), '%', i2.get(), "Operation '%' not supported on the Double datatype"},
        {d7.get(), '&', i2.get(), "Operation '&' not supported on the Double datatype"},
        {d1.get(), tok_eq, i1.get(), "I:1"}, {nan.get(), tok_eq, nan.get(), "I:0"},
        {nan.get(), tok_neq, nan.get(), "I:1"}, {nan.get(), '<', d1.get(), "I:0"},
        {nan.get(), tok_ge, d1.get(), "I:0"}, {d1.get(), tok_le, d15.get(), "I:1"},
        // string path
        {s5.get(), '+', s3.get(), "S:53"}, {i3.get(), '+', s5.get(), "S:35"},
        {d15.get(), '+', sx.get(), "S:1.500000x"}, {null.get(), '+', sx.get(), "S:nullx"},
        {undef.get(), '+', sx.get(), "S:undefinedx"}, {fn.get(), '+', sx.get(), "S:{ }x"},
        {s1.get(), tok_eq, i1.get(), "I:1"}, {s10d.get(), tok_eq, i1.get(), "I:0"},
        {d15.get(), tok_eq, s15.get(), "I:0"}, {null.get(), tok_eq, snull.get(), "I:1"},
        {i5.get(), '<', s10.get(), "I:0"}, {sabc.get(), '<', sabd.get(), "I:1"},
        {s10.get(), '<', s9.get(), "I:1"}, {sab.get(), '<', sabc.get(), "I:1"}, {sZ.get(), '<', sa.get(), "I:1"},
        {sabc.get(), tok_ge, sab.get(), "I:1"}, {sabc.get(), tok_neq, sabc.get(), "I:0"},
        {sempty.get(), tok_eq, obj.get(), "I:1"}, {i10.get(), tok_eq, arr.get(), "I:0"},
        {s5.get(), '-', s3.get(), "Operation '-' not supported on the string datatype"},
        {s5.get(), '*', i2.get(), "Operation '*' not supported on the string datatype"},
        {fn.get(), '/', i2.get(), "Operation '/' not supported on the string datatype"},
        {i2.get(), '|', s5.get(), "Operation '|' not supported on the string datatype"},
        // array and object paths
        {arr.get(), tok_eq, arr.get(), "I:1"}, {arr.get(), tok_neq, arr.get(), "I:0"},
        {arr.get(), tok_eq, other_arr.get(), "I:0"}, {arr.get(), tok_neq, i1.get(), "I:1"},
        {arr.get(), '+', i1.get(), "Operation '+' not supported on the Array datatype"},
        {arr.get(), '<', arr.get(), "Operation '<' not supported on the Array datatype"},
        {obj.get(), tok_eq, sempty.get(), "I:0"}, {obj.get(), tok_eq, obj.get(), "I:1"},
        {obj.get(), '-', i1.get(), "Operation '-' not supported on the Object datatype"},
        {obj.get(), tok_ge, obj.get(), "Operation >= not supported on the Object datatype"},
        // both undefined
        {undef.get(), '+', undef.get(), "U:undefined"}, {undef.get(), '<', undef.get(), "U:undefined"},
        {undef.get(), '%', undef.get(), "U:undefined"}, {undef.get(), tok_shl, undef.get(), "U:undefined"},
        {undef.get(), tok_eq, undef.get(), "I:1"}, {undef.get(), tok_neq, undef.get(), "I:0"},
        // strict equality
        {i1.get(), tok_type_eq, d1.get(), "I:0"}, {i1.get(), tok_type_eq, i1.get(), "I:1"},
        {sa.get(), tok_type_neq, sa.get(), "I:0"}, {s1.get(), tok_type_neq, i1.get(), "I:1"},
        {undef.get(), tok_type_eq, undef.get(), "I:1"}, {null.get(), tok_type_eq, undef.get(), "I:0"},
        {arr.get(), tok_type_eq, other_arr.get(), "I:0"},
    };
    for (const row &r : rows)
        EXPECT_EQ(apply(r.a, r.b, r.op), r.result)
            << r.a->get_string() << " " << CScriptScanner::token_text(r.op) << " " << r.b->get_string();
}

TEST(ScriptOps, EqualityOfFunctionsComparesBodiesOnly)
{
    // Both have an empty body, so they count as equal although n1 gets a child and n2 has none.
    CScriptValue n1(std::string(), jsv_function | jsv_native), n2(std::string(), jsv_function | jsv_native);
    n1.add_child("x", nullptr);
    EXPECT_TRUE(CScriptValue::equals(&n1, &n2));
    EXPECT_EQ(apply(&n1, &n2, tok_type_eq), "I:1");
    CScriptValue f1("{ return 1; }", jsv_function), f2("{ return 1; }", jsv_function);
    f2.add_child("p", nullptr);
    EXPECT_TRUE(CScriptValue::equals(&f1, &f2));
    CScriptValue null(std::string(), jsv_null), zero((int32_t)0);
    EXPECT_TRUE(CScriptValue::equals(&null, &zero));
    CScriptValue a(std::string(), jsv_array), b(std::string(), jsv_array);
    EXPECT_FALSE(CScriptValue::equals(&a, &b));
    EXPECT_TRUE(CScriptValue::equals(&a, &a));
}

TEST(ScriptOps, OperandsAreLeftUnchanged)
{
    CScriptValue s(std::string("x")), i((int32_t)3);
    // The 3 has to become text before it can be joined to x; that must not happen in the operand
    // itself, so i has to stay an integer.
    std::unique_ptr<CScriptValue> r(CScriptValue::binary_op(&s, &i, '+'));
    EXPECT_EQ(s.kind(), jsv_string);
    EXPECT_EQ(s.text, "x");
    EXPECT_EQ(i.kind(), jsv_integer);
    EXPECT_EQ(i.int_value, 3);
    // The failing path is tried as well, since a throw must not leave the operand altered.
    EXPECT_EQ(apply(&s, &i, '-'), "Operation '-' not supported on the string datatype");
    EXPECT_EQ(s.text, "x");
}
