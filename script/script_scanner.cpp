// The script scanner.
#include "script/script_scanner.h"

#include "script/script_value.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>

// Turns script text into tokens, either by scanning its bytes or by replaying a token list scanned
// earlier. js_source_read scans a text once into a js_source, and a scanner built on that source
// hands the stored tokens out again; otherwise scan_next picks the name, number, string or
// operator reader by the current character. Scanning keeps one character of lookahead, with
// text_pos two ahead of cur_char, and token extents are worked out from that distance. Every
// constructor ends in reset, so a new scanner already stands on its first token. Text is cut out
// by last_token_end, so callers move past the wanted part first.
bool js_is_whitespace(uint8_t c) { return c == 9 || c == 10 || c == 13 || c == 32; }

bool js_is_hex_digit(uint8_t c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// Bytes from 128 up are not letters, so they never join a name; scan_next passes them to
// scan_operator, which gives each its own negative code.
bool js_is_alpha(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }

static bool scanner_is_digit(uint8_t c) { return c >= '0' && c <= '9'; }

// One row of the code-to-text table. The null text marks the end, because the code of the last
// row, 0, is also that of tok_eof.
struct scanner_name {
    int code;
    const char *text;
};

// Token names for messages; the keyword rows double as the keyword table.
static const scanner_name scanner_names[] = {
    {tok_eof, "EOF"}, {tok_id, "ID"}, {tok_int, "INT"}, {tok_float, "FLOAT"},
    {tok_string, "STRING"}, {tok_eq, "=="}, {tok_type_eq, "==="}, {tok_neq, "!="},
    {tok_type_neq, "!=="}, {tok_le, "<="}, {tok_shl, "<<"}, {tok_shl_assign, "<<="},
    {tok_ge, ">="}, {tok_shr, ">>"}, {tok_shr_unsigned, ">>>"}, {tok_shr_assign, ">>="},
    {tok_add_assign, "+="}, {tok_sub_assign, "-="}, {tok_inc, "++"}, {tok_dec, "--"},
    {tok_and_assign, "&="}, {tok_and_and, "&&"}, {tok_or_assign, "|="}, {tok_or_or, "||"},
    {tok_xor_assign, "^="}, {tok_kw_if, "if"}, {tok_kw_else, "else"}, {tok_kw_do, "do"},
    {tok_kw_while, "while"}, {tok_kw_for, "for"}, {tok_kw_break, "break"},
    {tok_kw_continue, "continue"}, {tok_kw_function, "function"}, {tok_kw_return, "return"},
    {tok_kw_var, "var"}, {tok_kw_true, "true"}, {tok_kw_false, "false"},
    {tok_kw_null, "null"}, {tok_kw_undefined, "undefined"}, {tok_kw_new, "new"},
    {0, nullptr},
};

// The keyword a name spells, else tok_id: one comparison at most, chosen
// by length and first letter.
static int scanner_keyword(const std::string &name)
{
    const char *kw = nullptr;
    int code = tok_id;
    switch (name.size()) {
    case 2:
        if (name[0] == 'i') kw = "if", code = tok_kw_if;
        else if (name[0] == 'd') kw = "do", code = tok_kw_do;
        break;
    case 3:
        if (name[0] == 'f') kw = "for", code = tok_kw_for;
        else if (name[0] == 'v') kw = "var", code = tok_kw_var;
        else if (name[0] == 'n') kw = "new", code = tok_kw_new;
        break;
    case 4:
        if (name[0] == 'e') kw = "else", code = tok_kw_else;
        else if (name[0] == 't') kw = "true", code = tok_kw_true;
        else if (name[0] == 'n') kw = "null", code = tok_kw_null;
        break;
    case 5:
        if (name[0] == 'w') kw = "while", code = tok_kw_while;
        else if (name[0] == 'b') kw = "break", code = tok_kw_break;
        else if (name[0] == 'f') kw = "false", code = tok_kw_false;
        break;
    case 6:
        if (name[0] == 'r') kw = "return", code = tok_kw_return;
        break;
    case 8:
        if (name[0] == 'c') kw = "continue", code = tok_kw_continue;
        else if (name[0] == 'f') kw = "function", code = tok_kw_function;
        break;
    case 9:
        if (name[0] == 'u') kw = "undefined", code = tok_kw_undefined;
        break;
    }
    // Length and first letter only pick a candidate: "fox" picks "for", differs from it and stays
    // tok_id. Names of other lengths leave kw null.
    return kw && name == kw ? code : tok_id;
}

// The parameter hides the member called source, which stays null here, so this scanner reads bytes
// and its views do too.
CScriptScanner::CScriptScanner(const std::string &source) : replay(nullptr), replay_count(0), replay_index(0), current(nullptr)
{
    // Scripts end at their first zero byte.
    size_t length = std::strlen(source.c_str());
    char *copy = new char[length + 1];
    std::memcpy(copy, source.c_str(), length);
    copy[length] = 0;
    text = copy;
    // Only this constructor allocates the text; the others borrow it, and the destructor goes by
    // this flag.
    text_owned = true;
    text_start = 0;
    text_end = (int32_t)length;
    reset();
}

CScriptScanner::CScriptScanner(const char *whole, int32_t start, int32_t end)
    : text(whole), text_start(start), text_end(end), text_owned(false), replay(nullptr), replay_count(0),
      replay_index(0), current(nullptr)
{
    reset();
}

// The text members are set from read before it is moved into source, and replay is set from source
// after that. This rests on the declaration order in the class, so moving those members would
// break it. Holding source keeps the borrowed text and tokens alive.
CScriptScanner::CScriptScanner(std::shared_ptr<js_source> read)
    : text(read->text.c_str()), text_start(0), text_end((int32_t)read->text.size()), text_owned(false),
      source(std::move(read)), replay(source->tokens.data()), replay_count((int32_t)source->tokens.size()),
      replay_index(0), current(nullptr)
{
    reset();
}

// With a source, the range is scanned the first time it is asked for and its tokens are kept under
// {start, end}, so a later view of the same range replays them. Without one, the view scans the
// borrowed text itself.
CScriptScanner::CScriptScanner(const CScriptScanner &other, int32_t start, int32_t end)
    : text(other.text), text_start(start), text_end(end), text_owned(false), source(other.source),
      replay(nullptr), replay_count(0), replay_index(0), current(nullptr)
{
    if (source) {
        auto found = source->views.find({start, end});
        if (found == source->views.end()) {
            // This reader has no source, so it scans the bytes instead of looking for a view
            // again. It keeps indices into the whole text, so positions in a view match those of
            // the full script.
            CScriptScanner reader(text, start, end);
            found = source->views.emplace(std::make_pair(start, end), std::vector<js_token>()).first;
            read_all(reader, found->second);
        }
        // The pointer is taken once the vector is complete, as growing it would move the tokens.
        // Views added to the map later leave this vector where it is.
        replay = found->second.data();
        replay_count = (int32_t)found->second.size();
    }
    reset();
}

// Reads a scanner (just reset) to its end token, keeping every token.
void CScriptScanner::read_all(CScriptScanner &s, std::vector<js_token> &out)
{
    // The end token is stored before the loop stops, so a token list holds at least one entry and
    // replay_next has a last token to repeat.
    for (;;) {
        js_token t;
        t.code = s.token;
        t.start = s.token_start;
        t.end = s.token_end;
        // Converted while s still holds this token; replay later returns the stored number instead
        // of converting the digits on every pass of a loop.
        t.int_value = s.token == tok_int ? s.token_int() : 0;
        t.double_value = s.token == tok_float ? s.token_double() : 0.0;
        t.text = s.token_string;
        out.push_back(std::move(t));
        if (s.token == tok_eof)
            return;
        s.next_token();
    }
}

std::shared_ptr<js_source> js_source_read(const std::string &text)
{
    auto read = std::make_shared<js_source>();
    read->text.assign(text.c_str(), std::strlen(text.c_str()));
    const std::string &t = read->text;
    // Collected in ascending order, which the binary search in append_position needs.
    for (size_t i = 0; i < t.size(); i++)
        if (t[i] == '\n')
            read->line_feeds.push_back((int32_t)i);
    CScriptScanner reader(t.c_str(), 0, (int32_t)t.size());
    CScriptScanner::read_all(reader, read->tokens);
    return read;
}

int32_t CScriptScanner::token_int() const
{
    // A replaying scanner leaves token_string empty, so the number has to come from the stored
    // token.
    if (replay)
        return current->int_value;
    return CScriptValue(token_string, jsv_integer).int_value;
}

double CScriptScanner::token_double() const
{
    if (replay)
        return current->double_value;
    return CScriptValue(token_string, jsv_double).double_value;
}

CScriptScanner::~CScriptScanner()
{
    if (text_owned)
        delete[] text;
}

// Goes back to the start of the range and reads the first token; loops call it before each pass
// over a view. The extents are zeroed first because reading a token copies token_end into
// last_token_end.
void CScriptScanner::reset()
{
    token = tok_eof;
    token_start = 0;
    token_end = 0;
    last_token_end = 0;
    token_string.clear();
    if (replay) {
        replay_index = 0;
        next_token();
        return;
    }
    // Bounded by text_end and not by the zero byte, since a view ends in the middle of a longer
    // text. Past the bound the characters read as 0, which ends every scanning loop.
    cur_char = text_start < text_end ? (uint8_t)text[text_start] : 0;
    peek_char = text_start + 1 < text_end ? (uint8_t)text[text_start + 1] : 0;
    text_pos = text_start + 2;
    next_token();
}

void CScriptScanner::next_char()
{
    cur_char = peek_char;
    peek_char = text_pos < text_end ? (uint8_t)text[text_pos] : 0;
    // Keeps counting past the end, so token ends stay consistent there.
    if (text_pos < INT32_MAX)
        text_pos++;
}

void CScriptScanner::collect()
{
    token_string += (char)cur_char;
    next_char();
}

void CScriptScanner::scan_next()
{
    // Goes round again after each comment, as whitespace or another comment may follow it.
    for (;;) {
        token = tok_eof;
        token_string.clear();
        while (cur_char && js_is_whitespace(cur_char))
            next_char();
        if (cur_char == '/' && peek_char == '/') {
            while (cur_char && cur_char != '\n')
                next_char();
            next_char();
            continue;
        }
        if (cur_char == '/' && peek_char == '*') {
            // The star of the opening pair may close it: "/*/" is a comment.
            do
                next_char();
            while (cur_char && !(cur_char == '*' && peek_char == '/'));
            // Steps over the closing star and slash. When the text ended inside the comment,
            // cur_char just stays 0 and the end token follows.
            next_char();
            next_char();
            continue;
        }
        break;
    }
    // text_pos is two past cur_char, so this is the index of the token's first character.
    token_start = text_pos - 2;
    if (js_is_alpha(cur_char)) {
        while (js_is_alpha(cur_char) || scanner_is_digit(cur_char))
            collect();
        token = scanner_keyword(token_string);
    } else if (scanner_is_digit(cur_char)) {
        scan_number();
    } else if (cur_char == '"' || cur_char == '\'') {
        scan_string(cur_char);
    } else {
        scan_operator();
    }
    last_token_end = token_end;
    // cur_char is now the first character after the token, so the last one is at text_pos - 3. For
    // "ab;" the name starts with text_pos 2 and ends with it at 4, giving the extent 0 to 1.
    token_end = text_pos - 3;
}

void CScriptScanner::scan_number()
{
    bool hex = false;
    if (cur_char == '0')
        collect();
    // token_string was empty on entry, so this holds only when the leading 0 was just collected:
    // "0x1F" goes on as hex, "10" does not.
    if (token_string == "0" && cur_char == 'x') {
        hex = true;
        collect();
    }
    token = tok_int;
    while (scanner_is_digit(cur_char) || (hex && js_is_hex_digit(cur_char)))
        collect();
    // A hex number has no fraction or exponent, so "0x1.5" ends as a token after "0x1".
    if (hex)
        return;
    // The point alone makes it a float: "1." is tok_float even with no digit after it.
    if (cur_char == '.') {
        token = tok_float;
        collect();
        while (scanner_is_digit(cur_char))
            collect();
    }
    if (cur_char == 'e' || cur_char == 'E') {
        token = tok_float;
        collect();
        if (cur_char == '-')
            collect();
        while (scanner_is_digit(cur_char))
            collect();
    }
}

// token_string gets the contents with escapes resolved and no quotes, while the token's extent
// still covers both quotes. The two can therefore differ in length.
void CScriptScanner::scan_string(uint8_t quote)
{
    next_char();
    while (cur_char && cur_char != quote) {
        if (cur_char != '\\') {
            collect();
            continue;
        }
        next_char();
        if (!cur_char)
            break;
        // Double quotes know only \n; after a backslash any other character stands for itself. The
        // numeric escapes and the longer list below belong to single quotes.
        if (quote == '"') {
            token_string += cur_char == 'n' ? '\n' : (char)cur_char;
        } else if (cur_char == 'x' || (cur_char >= '0' && cur_char <= '7')) {
            // Takes the next characters whatever they are, even a closing
            // quote, and reads as much of them as the base allows.
            char digits[4] = {0, 0, 0, 0};
            int base = 8, n = 0;
            if (cur_char == 'x')
                base = 16;
            else
                digits[n++] = (char)cur_char;
            // Fills at most three of the four places, so the zero that ends the text for strtol
            // remains.
            while (n < (base == 16 ? 2 : 3)) {
                next_char();
                digits[n++] = (char)cur_char;
            }
            // Octal '\101' gives 65, the letter A, and so does '\x41'. Three octal digits can
            // exceed a byte: '\777' is 511 and the mask leaves 255.
            token_string += (char)(std::strtol(digits, nullptr, base) & 0xff);
        } else {
            switch (cur_char) {
            case 'a': token_string += '\a'; break;
            case 'n': token_string += '\n'; break;
            case 'r': token_string += '\r'; break;
            case 't': token_string += '\t'; break;
            default: token_string += (char)cur_char; break;
            }
        }
        next_char();
    }
    // A text that ends inside the string has no quote to step over.
    if (cur_char == quote)
        next_char();
    token = tok_string;
}

void CScriptScanner::scan_operator()
{
    uint8_t first = cur_char;
    // Read as a signed byte, so a byte such as 0xE9 becomes -23 and cannot meet a tok_ code. At
    // the end of the text the 0 is tok_eof itself.
    token = (int8_t)cur_char;
    // Nothing is consumed at the end, so reading on gives the end token again.
    if (cur_char)
        next_char();
    uint8_t c = cur_char;
    int longer = 0;
    switch (first) {
    case '=': longer = c == '=' ? tok_eq : 0; break;
    case '!': longer = c == '=' ? tok_neq : 0; break;
    case '<': longer = c == '=' ? tok_le : c == '<' ? tok_shl : 0; break;
    case '>': longer = c == '=' ? tok_ge : c == '>' ? tok_shr : 0; break;
    case '+': longer = c == '=' ? tok_add_assign : c == '+' ? tok_inc : 0; break;
    case '-': longer = c == '=' ? tok_sub_assign : c == '-' ? tok_dec : 0; break;
    case '&': longer = c == '=' ? tok_and_assign : c == '&' ? tok_and_and : 0; break;
    case '|': longer = c == '=' ? tok_or_assign : c == '|' ? tok_or_or : 0; break;
    case '^': longer = c == '=' ? tok_xor_assign : 0; break;
    }
    if (!longer)
        return;
    // The two-character token is settled before a third is looked at. ">>>" becomes tok_shr here
    // and tok_shr_unsigned below, while ">>" followed by anything but "=" or ">" stays tok_shr.
    token = longer;
    next_char();
    c = cur_char;
    int third = 0;
    if (token == tok_eq && c == '=')
        third = tok_type_eq;
    else if (token == tok_neq && c == '=')
        third = tok_type_neq;
    else if (token == tok_shl && c == '=')
        third = tok_shl_assign;
    else if (token == tok_shr && c == '=')
        third = tok_shr_assign;
    else if (token == tok_shr && c == '>')
        third = tok_shr_unsigned;
    if (third) {
        token = third;
        next_char();
    }
}

void CScriptScanner::expect_failed(int wanted) const
{
    // Thrown as a pointer, so a handler must catch CScriptException * to match it. The position is
    // where the unexpected token starts.
    throw new CScriptException("Got " + token_text(token) + " expected " + token_text(wanted) + " at " +
                               position_text(token_start));
}

std::string CScriptScanner::token_text(int code)
{
    for (const scanner_name *n = scanner_names; n->text; n++)
        if (n->code == code)
            return n->text;
    // Single characters are shown in quotes, as in ';'. Codes outside this range and not in the
    // table, such as the negative ones, print as a number: "?[-23]".
    if (code >= 33 && code <= 127)
        return std::string("'") + (char)code + "'";
    return "?[" + std::to_string(code) + "]";
}

void CScriptScanner::append_position(std::string &out_text, int32_t index) const
{
    if (index < 0)
        index = last_token_end;
    int line = 1;
    if (source) {
        int32_t limit = index < text_end ? index : text_end;
        const std::vector<int32_t> &feeds = source->line_feeds;
        line += (int)(std::lower_bound(feeds.begin(), feeds.end(), limit) - feeds.begin());
    } else {
        for (int32_t i = 0; i < index && i < text_end; i++)
            if (text[i] == '\n')
                line++;
    }
    // Formatted in one buffer: every call of a script function makes one.
    char out[64] = "(line: ";
    // to_chars writes no ending zero, so end carries the length. The longest result is 7 + 10 + 7
    // + 11 + 1 = 36 characters, well within the buffer.
    char *end = std::to_chars(out + 7, out + 32, line).ptr;
    std::memcpy(end, ", col: ", 7);
    end = std::to_chars(end + 7, out + 63, index).ptr;
    *end++ = ')';
    out_text.append(out, (size_t)(end - out));
}

std::string CScriptScanner::position_text(int32_t index) const
{
    std::string out;
    append_position(out, index);
    return out;
}

std::string CScriptScanner::substring(int32_t start) const
{
    // last is inclusive. last_token_end may have counted past the end of the text, so it is held
    // to the last real character.
    int32_t last = last_token_end < text_end ? last_token_end : text_end - 1;
    // Nothing was read since start, so there is nothing to cut out.
    if (start < 0 || last < start)
        return std::string();
    return std::string(text + start, (size_t)(last - start + 1));
}

CScriptScanner *CScriptScanner::sub_scanner(int32_t start) const
{
    // The end is exclusive, hence the + 1. In "while (i<3)", taken while the current token is the
    // ")" at 10, last_token_end is 9 and the view from 7 covers [7, 10), "i<3"; the view then
    // reads its end token where the parenthesis was.
    int32_t end = last_token_end + 1 < text_end ? last_token_end + 1 : text_end;
    return new CScriptScanner(*this, start, end);
}
