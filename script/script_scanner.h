// The script scanner: one token at a time over a byte text, with one
// character of lookahead, positions for messages and for cutting out source
// text, and view scanners over a range of the same text (loops re-read their
// condition and body through them). A scanner and its views belong to one
// interpreter run on one thread.
#pragma once

#include <cstdint>
#include <string>

// Token codes. A single character that starts no longer token is its own
// code, read as a signed byte.
constexpr int tok_eof = 0;
constexpr int tok_id = 256;
constexpr int tok_int = 257;
constexpr int tok_float = 258;
constexpr int tok_string = 259;
constexpr int tok_eq = 260;
constexpr int tok_type_eq = 261;
constexpr int tok_neq = 262;
constexpr int tok_type_neq = 263;
constexpr int tok_le = 264;
constexpr int tok_shl = 265;
constexpr int tok_shl_assign = 266;
constexpr int tok_ge = 267;
constexpr int tok_shr = 268;
constexpr int tok_shr_unsigned = 269;
constexpr int tok_shr_assign = 270;
constexpr int tok_add_assign = 271;
constexpr int tok_sub_assign = 272;
constexpr int tok_inc = 273;
constexpr int tok_dec = 274;
constexpr int tok_and_assign = 275;
constexpr int tok_and_and = 276;
constexpr int tok_or_assign = 277;
constexpr int tok_or_or = 278;
constexpr int tok_xor_assign = 279;
constexpr int tok_kw_if = 280;
constexpr int tok_kw_else = 281;
constexpr int tok_kw_do = 282;
constexpr int tok_kw_while = 283;
constexpr int tok_kw_for = 284;
constexpr int tok_kw_break = 285;
constexpr int tok_kw_continue = 286;
constexpr int tok_kw_function = 287;
constexpr int tok_kw_return = 288;
constexpr int tok_kw_var = 289;
constexpr int tok_kw_true = 290;
constexpr int tok_kw_false = 291;
constexpr int tok_kw_null = 292;
constexpr int tok_kw_undefined = 293;
constexpr int tok_kw_new = 294;

class CScriptScanner {
public:
    uint8_t cur_char;        // 0 at and past text_end
    uint8_t peek_char;
    int32_t token;
    int32_t token_start;     // index of the token's first character
    int32_t token_end;       // index of its last character
    int32_t last_token_end;  // token_end of the previous token
    std::string token_string;
    const char *text;        // the whole script, zero-terminated
    int32_t text_start;      // all indices are into the whole text,
    int32_t text_end;        // also in a view
    bool text_owned;
    int32_t text_pos;        // index of the next character for peek_char

    // Own copy of the text, up to its first zero byte.
    explicit CScriptScanner(const std::string &source);
    // A view on [start, end) of another scanner's text; that scanner must
    // outlive the view.
    CScriptScanner(const CScriptScanner &other, int32_t start, int32_t end);
    ~CScriptScanner();
    CScriptScanner(const CScriptScanner &) = delete;
    CScriptScanner &operator=(const CScriptScanner &) = delete;

    void reset();
    void next_char();
    void next_token();
    // Moves on when the token is the wanted one, else throws "Got ...".
    void expect(int wanted);
    static std::string token_text(int code);
    // "(line: %d, col: %d)"; a negative index means last_token_end.
    std::string position_text(int32_t index) const;
    // From start through the last character of the previous token.
    std::string substring(int32_t start) const;
    // A new view (the caller deletes it) from start through last_token_end.
    CScriptScanner *sub_scanner(int32_t start) const;

private:
    void collect();
    void scan_number();
    void scan_string(uint8_t quote);
    void scan_operator();
};

bool js_is_whitespace(uint8_t c);
bool js_is_hex_digit(uint8_t c);
bool js_is_alpha(uint8_t c);
