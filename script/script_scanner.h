// The script scanner: one token at a time over a byte text, with one
// character of lookahead, positions for messages and for cutting out source
// text, and view scanners over a range of the same text (loops re-read their
// condition and body through them). A scanner and its views belong to one
// interpreter run on one thread.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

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

class CScriptValue;
class CScriptValueRef;
struct js_token;

// What the last lookup of a name token found: the reference, and the scopes
// it searched (innermost first, at most three) with their list stamps at the
// time. While the scope stack has the same depth and those scopes are the
// same values with the same stamps, the lookup would find the same.
struct js_lookup_memo {
    CScriptValueRef *found = nullptr;
    size_t depth = 0;
    size_t searched = 0;
    CScriptValue *scope[3] = {nullptr, nullptr, nullptr};
    uint64_t stamp[3] = {0, 0, 0};
    // The last lookup that reached the outermost scope (root) and found the
    // name there: root, its stamp then, and the child found. The scopes
    // between are searched every time (they are mostly new call scopes).
    CScriptValue *outer = nullptr;
    uint64_t outer_stamp = 0;
    CScriptValueRef *outer_found = nullptr;
    // The js_name_bit of the token's text, worked out at its first lookup
    // (0 before: no name has an empty bit).
    uint64_t name_bit = 0;
    // The last lookup that found the name in the innermost scope while that
    // scope was a call scope with its bound list (CScriptValue::call_shape):
    // the key and the place in the list. Any call scope with that key holds
    // the name first at that place, whichever call made it.
    uint64_t shape = 0;
    int32_t slot = 0;
};

// An expression compiled from the tokens it starts at (see
// script_compile.cpp): a tree evaluated without reading the tokens again.
// Indices are token positions in the token list it was compiled from.
struct js_node {
    // Set by the compiler; a name node found as a parameter turns into a
    // parameter node at run time: a hint of where its lookup starts.
    mutable int32_t kind;
    int32_t op;              // operator token, or the number of arguments of a call
    int32_t pos;             // token index the reader stands at when this node's own step fails
    int32_t depth;           // expression levels around it (bounded like the reader's)
    int32_t end;             // token index after the node's last token
    int32_t close;           // a call: the index of its ")"; a binary operator: its js_int_op_code
    int32_t max_depth;       // the root: the deepest level inside
    js_node *a = nullptr, *b = nullptr, *c = nullptr;
    const js_token *tok = nullptr;  // a name, a member name or a literal
    std::vector<js_node *> args;
    // A call whose arguments only read (literals, names, operators): they
    // cannot change the function's parameter list while they run.
    bool pure = false;
    // A call: the position text of its ")" for call-stack entries, made
    // at its first run (the node is always read with the same text).
    mutable std::string position;
};

// One token as the scanner read it: code, extent, characters (names and
// string contents) and, for number literals, the number already converted.
// A name token also remembers its last lookup (owned by the one interpreter
// whose source holds the token).
struct js_token {
    int32_t code;
    int32_t start;
    int32_t end;
    int32_t int_value;
    double double_value;
    std::string text;
    mutable js_lookup_memo memo;
    // The expression, the statement and the function body compiled at this
    // token (by js_compile_mode), once tried (null when the tokens there
    // hold something the compiler leaves to the reader).
    mutable bool tried[3] = {false, false, false};
    mutable const js_node *trees[3] = {nullptr, nullptr, nullptr};
    // A "{": the index of the token after its matching "}" (the end token
    // when there is none), once a skipped block has looked for it; 0 before.
    mutable int32_t block_end = 0;
};

// What a tree is compiled as: an expression, a statement, or the block of
// a function body (read by the call without a statement around it).
enum js_compile_mode : int32_t { js_compile_expression, js_compile_statement, js_compile_body };

// A text scanned once: its tokens up to and including the end token, the
// places of its line feeds (for positions), and the tokens of the views
// that loops have made over it, by their range. Each view is scanned on its
// own once, so it reads exactly what a scanner over that range reads. A
// source belongs to the interpreter that made it and to the scanners that
// read it; nothing in it changes once it is built, except that new views
// are added (by the one thread that runs that interpreter).
struct js_source {
    std::string text;
    std::vector<js_token> tokens;
    std::vector<int32_t> line_feeds;
    std::map<std::pair<int32_t, int32_t>, std::vector<js_token>> views;
    // The nodes of every expression compiled from its tokens or its views'.
    std::vector<std::unique_ptr<js_node>> nodes;
};

// Builds the source of a text (up to its first zero byte).
std::shared_ptr<js_source> js_source_read(const std::string &text);

class CScriptScanner {
public:
    uint8_t cur_char;        // 0 at and past text_end
    uint8_t peek_char;
    int32_t token;
    int32_t token_start;     // index of the token's first character
    int32_t token_end;       // index of its last character
    int32_t last_token_end;  // token_end of the previous token
    std::string token_string; // read characters; use token_chars() in the parser
    const char *text;        // the whole script, zero-terminated
    int32_t text_start;      // all indices are into the whole text,
    int32_t text_end;        // also in a view
    bool text_owned;
    int32_t text_pos;        // index of the next character for peek_char

    // Own copy of the text, up to its first zero byte.
    explicit CScriptScanner(const std::string &source);
    // Replays the tokens of a source read before; gives the same tokens,
    // extents and positions as a scanner over its text.
    explicit CScriptScanner(std::shared_ptr<js_source> source);
    // A view on [start, end) of another scanner's text; that scanner must
    // outlive the view. A view of a replaying scanner replays too.
    CScriptScanner(const CScriptScanner &other, int32_t start, int32_t end);
    ~CScriptScanner();
    CScriptScanner(const CScriptScanner &) = delete;
    CScriptScanner &operator=(const CScriptScanner &) = delete;

    void reset();
    void next_char();
    void next_token()
    {
        if (replay)
            replay_next();
        else
            scan_next();
    }
    // Moves on when the token is the wanted one, else throws "Got ...".
    void expect(int wanted)
    {
        if (token != wanted)
            expect_failed(wanted);
        next_token();
    }
    static std::string token_text(int code);
    // The characters of the current token (a name, a string's contents, a
    // number's digits).
    const std::string &token_chars() const { return replay ? current->text : token_string; }
    // The lookup memo of the current token when replaying, else null.
    js_lookup_memo *token_memo() const { return replay ? &current->memo : nullptr; }
    // Replay access for compiled expressions: the token list, the index of
    // the current token, the source owning both (null when scanning), and
    // a jump that leaves the scanner as if it had read up to token index.
    const js_token *replay_tokens() const { return replay; }
    int32_t replay_token_count() const { return replay_count; }
    int32_t replay_current() const { return (int32_t)(current - replay); }
    js_source *replay_source() const { return replay ? source.get() : nullptr; }
    void replay_seek(int32_t index)
    {
        current = replay + index;
        replay_index = index + 1 < replay_count ? index + 1 : index;
        token = current->code;
        token_start = current->start;
        token_end = current->end;
        last_token_end = index > 0 ? replay[index - 1].end : 0;
    }
    // The value of the current number literal, as the literal reader converts it.
    int32_t token_int() const;
    double token_double() const;
    // "(line: %d, col: %d)"; a negative index means last_token_end.
    std::string position_text(int32_t index) const;
    // Appends the same text to out.
    void append_position(std::string &out, int32_t index) const;
    // From start through the last character of the previous token.
    std::string substring(int32_t start) const;
    // A new view (the caller deletes it) from start through last_token_end.
    CScriptScanner *sub_scanner(int32_t start) const;

private:
    std::shared_ptr<js_source> source;  // set when replaying
    const js_token *replay;             // its tokens (or a view's); null when scanning
    int32_t replay_count;
    int32_t replay_index;               // of the next token to hand out
    const js_token *current;            // the token handed out last

    CScriptScanner(const char *whole, int32_t start, int32_t end);
    friend std::shared_ptr<js_source> js_source_read(const std::string &text);
    static void read_all(CScriptScanner &s, std::vector<js_token> &out);
    void replay_next()
    {
        // The end token repeats, as scanning on at the end does.
        current = replay + replay_index;
        if (replay_index + 1 < replay_count)
            replay_index++;
        token = current->code;
        token_start = current->start;
        last_token_end = token_end;
        token_end = current->end;
    }
    void scan_next();
    [[noreturn]] void expect_failed(int wanted) const;
    void collect();
    void scan_number();
    void scan_string(uint8_t quote);
    void scan_operator();
};

bool js_is_whitespace(uint8_t c);
bool js_is_hex_digit(uint8_t c);
bool js_is_alpha(uint8_t c);
