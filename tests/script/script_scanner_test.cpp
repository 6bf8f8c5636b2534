// The script scanner: tokens, literals, comments, positions and errors.
#include "script/script_scanner.h"
#include "script/script_value.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using token_list = std::vector<std::pair<int, std::string>>;

// The scanner holds its first token as soon as it is constructed, so the loop stores a token
// before it moves on.
token_list scan_all(const std::string &text)
{
    CScriptScanner s(text);
    token_list out;
    // The bound turns a scanner that stops advancing into a wrong list and a failed comparison
    // instead of an endless loop.
    for (int guard = 0; s.token != tok_eof && guard < 1000; guard++) {
        out.emplace_back(s.token, s.token_string);
        s.next_token();
    }
    return out;
}

// On a match, expect moves on to the next token, so a call that returns "no error" has changed the
// scanner; a mismatch leaves it on the same token.
std::string expect_error(CScriptScanner &s, int wanted)
{
    try {
        s.expect(wanted);
    } catch (CScriptException *e) {
        std::string text = e->text;
        delete e;
        return text;
    }
    return "no error";
}

}  // namespace

TEST(ScriptScanner, TokenSequences)
{
    struct row {
        std::string text;
        token_list tokens;
    };
    // Operators carry no text of their own, while words and numbers keep their spelling. There is
    // no single token for >>>= or *=, so each comes out as two. In single quotes \101 (octal) and
    // \x41 (hex) are both 65, the letter A; in double quotes \t is just the letter t. The byte
    // 0xC3 is 195, read as a signed char 195 - 256 = -61.
    const row rows[] = {
        {"a/*/b", {{tok_id, "a"}, {tok_id, "b"}}},
        {"a /* x */ b // c\nd", {{tok_id, "a"}, {tok_id, "b"}, {tok_id, "d"}}},
        {"x // note", {{tok_id, "x"}}},
        {"x /* never closed", {{tok_id, "x"}}},
        {"0x1F", {{tok_int, "0x1F"}}},
        {"0xff.5", {{tok_int, "0xff"}, {'.', ""}, {tok_int, "5"}}},
        {"0X1F", {{tok_int, "0"}, {tok_id, "X1F"}}},
        {"08 017", {{tok_int, "08"}, {tok_int, "017"}}},
        {"10x", {{tok_int, "10"}, {tok_id, "x"}}},
        {"1e+5", {{tok_float, "1e"}, {'+', ""}, {tok_int, "5"}}},
        {"1e-5 2E3", {{tok_float, "1e-5"}, {tok_float, "2E3"}}},
        {"1.e3 1.5", {{tok_float, "1.e3"}, {tok_float, "1.5"}}},
        {".5", {{'.', ""}, {tok_int, "5"}}},
        {">>>=", {{tok_shr_unsigned, ""}, {'=', ""}}},
        {"a===b", {{tok_id, "a"}, {tok_type_eq, ""}, {tok_id, "b"}}},
        {"!== != == <<= << <= >>= >> >= += ++ -= -- &= && |= || ^=",
         {{tok_type_neq, ""}, {tok_neq, ""}, {tok_eq, ""}, {tok_shl_assign, ""}, {tok_shl, ""},
          {tok_le, ""}, {tok_shr_assign, ""}, {tok_shr, ""}, {tok_ge, ""}, {tok_add_assign, ""},
          {tok_inc, ""}, {tok_sub_assign, ""}, {tok_dec, ""}, {tok_and_assign, ""},
          {tok_and_and, ""}, {tok_or_assign, ""}, {tok_or_or, ""}, {tok_xor_assign, ""}}},
        {"*= /= %=", {{'*', ""}, {'=', ""}, {'/', ""}, {'=', ""}, {'%', ""}, {'=', ""}}},
        {"While while", {{tok_id, "While"}, {tok_kw_while, "while"}}},
        {"$x _a1", {{'$', ""}, {tok_id, "x"}, {tok_id, "_a1"}}},
        {"if else do for break continue function return var true false null undefined new",
         {{tok_kw_if, "if"}, {tok_kw_else, "else"}, {tok_kw_do, "do"}, {tok_kw_for, "for"},
          {tok_kw_break, "break"}, {tok_kw_continue, "continue"}, {tok_kw_function, "function"},
          {tok_kw_return, "return"}, {tok_kw_var, "var"}, {tok_kw_true, "true"},
          {tok_kw_false, "false"}, {tok_kw_null, "null"}, {tok_kw_undefined, "undefined"},
          {tok_kw_new, "new"}}},
        {"\"a\\tb\\n\\\"\\\\\"", {{tok_string, "atb\n\"\\"}}},
        {"'a\\tb\\a\\r\\n\\'\\\\\\q'", {{tok_string, "a\tb\a\r\n'\\q"}}},
        {"'\\101\\x41\\x4g\\7'", {{tok_string, "AA\x04\x07"}}},
        {"'a\\0' + 1", {{tok_string, std::string("a\0", 2) + "+ 1"}}},
        {"\"abc", {{tok_string, "abc"}}},
        {"'abc\\", {{tok_string, "abc"}}},
        {"'\\x", {{tok_string, std::string("\0", 1)}}},
        {std::string("a\0b", 3), {{tok_id, "a"}}},
        {"\f\xC3", {{12, ""}, {-61, ""}}},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(scan_all(r.text), r.tokens);
    }
}

TEST(ScriptScanner, TokenNames)
{
    // A code shown as a character gets quotes, another single byte its number: the blank, 32,
    // counts among the numbers, while 127 is still shown as a character.
    const std::pair<int, const char *> rows[] = {
        {0, "EOF"}, {tok_id, "ID"}, {tok_string, "STRING"}, {43, "'+'"}, {'(', "'('"},
        {127, "'\x7f'"}, {12, "?[12]"}, {-61, "?[-61]"}, {32, "?[32]"},
        {tok_shr_unsigned, ">>>"}, {tok_or_or, "||"}, {tok_kw_new, "new"}, {300, "?[300]"},
    };
    for (const auto &[code, text] : rows)
        EXPECT_EQ(CScriptScanner::token_text(code), text) << code;
}

TEST(ScriptScanner, PositionsCountLinesAndTheOffset)
{
    CScriptScanner s("a;\nb");
    EXPECT_EQ(s.position_text(0), "(line: 1, col: 0)");
    EXPECT_EQ(s.position_text(3), "(line: 2, col: 3)");
    EXPECT_EQ(s.token_start, 0);
    EXPECT_EQ(s.token_end, 0);
    s.next_token();
    s.next_token();
    EXPECT_EQ(s.token, tok_id);
    EXPECT_EQ(s.token_start, 3);
    EXPECT_EQ(s.last_token_end, 1);
    // -1 asks for the end of the token read before the current one, here the semicolon at offset
    // 1.
    EXPECT_EQ(s.position_text(-1), "(line: 1, col: 1)");

    CScriptScanner ops("a >>= bc");
    ops.next_token();
    EXPECT_EQ(ops.token_start, 2);
    // token_end is the offset of the last character, not one past it: >>= covers 2 to 4.
    EXPECT_EQ(ops.token_end, 4);
    ops.next_token();
    EXPECT_EQ(ops.token_start, 6);
    EXPECT_EQ(ops.token_end, 7);
}

TEST(ScriptScanner, ExpectNamesBothTokensAndThePlace)
{
    CScriptScanner s("x = 1;\nvar y = 2 z;");
    // x is current from the start, so eight steps pass = 1 ; var y = 2 and stop at z, offset 17.
    for (int i = 0; i < 8; i++)
        s.next_token();
    ASSERT_EQ(s.token, tok_id);
    EXPECT_EQ(expect_error(s, ';'), "Got ID expected ';' at (line: 2, col: 17)");
    EXPECT_EQ(s.token_string, "z");  // left on the offending token
    EXPECT_EQ(expect_error(s, tok_id), "no error");
    EXPECT_EQ(s.token, ';');

    CScriptScanner empty("");
    EXPECT_EQ(expect_error(empty, '('), "Got EOF expected '(' at (line: 1, col: 0)");
    EXPECT_EQ(empty.token, tok_eof);
}

TEST(ScriptScanner, SubstringsAndViewsCoverTheReadTokens)
{
    CScriptScanner s("f = function(a) { return a; } + 1");
    while (s.token != '{')
        s.next_token();
    int32_t start = s.token_start;
    while (s.token != '}')
        s.next_token();
    // A substring ends with the last token passed, so the closing brace has to be stepped over to
    // be included.
    s.next_token();
    EXPECT_EQ(s.substring(start), "{ return a; }");

    // The view reads the text of s without owning it, so s has to outlive it. Its offsets are
    // those of s, and it ends where s had read to, which is why "+ 1" does not appear.
    std::unique_ptr<CScriptScanner> view(s.sub_scanner(start));
    EXPECT_FALSE(view->text_owned);
    EXPECT_EQ(view->token, '{');
    EXPECT_EQ(view->token_start, start);
    token_list seen;
    while (view->token != tok_eof) {
        seen.emplace_back(view->token, view->token_string);
        view->next_token();
    }
    EXPECT_EQ(seen, (token_list{{'{', ""}, {tok_kw_return, "return"}, {tok_id, "a"}, {';', ""}, {'}', ""}}));
    // Goes back to the start of the view, the brace at offset 16, not to the start of the whole
    // text.
    view->reset();
    EXPECT_EQ(view->token, '{');
    EXPECT_EQ(view->position_text(view->token_start), "(line: 1, col: 16)");
}
