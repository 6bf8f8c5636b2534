// poemviz's texts: the list "poemviz\list.txt", one entry per line with its
// font settings, every text split into words rendered as grey pictures with
// their start positions, and the four layouts that place the words anew.
//
// Threads: everything here runs on the engine thread (msg_load, "load"
// lines, layout keys and buttons) and writes the shared text table.
#include "sources/generative/poemviz.h"

#include "core/core_state.h"
#include "core/crand.h"
#include "core/log.h"
#include "core/pack.h"
#include "core/source.h"
#include "core/text.h"
#include "gfxlib/gfx_ttf.h"
#include "sources/picture/picture_source.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

// Entries below poemviz_text_count are in use, and each owns its word list and the file's bytes
// until poemviz_clear_texts frees them.
poemviz_text poemviz_texts[poemviz_text_max];
int32_t poemviz_text_count;
picture poemviz_scratch[poemviz_channel_count];

namespace {

// A longer line is cut here and its remainder read as the next line: 1,030 characters become lines
// of 1,022 and 8.
constexpr size_t line_max = 1022;
// Limits count characters without the closing zero, so a field needs one byte more than its limit.
constexpr size_t name_max = 31, file_max = 119, font_max = 124;

bool is_separator(char16_t u)
{
    return u == ' ' || u == ',' || u == '.' || u == '!' || u == '?' || u == '\r' || u == '\n';
}

// These marks are separators too, so the flag comes from the very character that closes a word. In
// "end ." the blank closes the word and the later full stop finds nothing to mark.
bool ends_sentence(char16_t u)
{
    return u == '.' || u == '!' || u == '?';
}

// Fills a fixed field, or refuses (false, logged) what does not fit.
bool copy_field(char *to, size_t field_max, std::string_view value, const char *what, const char *line)
{
    // The caller guarantees field_max + 1 bytes at `to`. After a refusal the field keeps what it
    // held before, such as the default name.
    if (value.size() > field_max) {
        engine_log("Poemviz: %s longer than %d characters refused in \"%s\"", what, (int)field_max, line);
        return false;
    }
    memcpy(to, value.data(), value.size());
    to[value.size()] = 0;
    return true;
}

// The text between the option's first '=' and the next one.
std::string_view option_value(std::string_view field)
{
    // "size=24" gives "24", "name=a=b" gives "a", and a field without '=' gives an empty value.
    const size_t eq = field.find('=');
    if (eq == std::string_view::npos)
        return {};
    const std::string_view rest = field.substr(eq + 1);
    return rest.substr(0, rest.find('='));
}

// The keyword may stand anywhere in the field and the first match in this order wins. An unknown
// field is passed over without a log line.
void option(poemviz_text &e, std::string_view field, const char *line)
{
    const std::string_view value = option_value(field);
    if (field.find("name=") != std::string_view::npos) {
        copy_field(e.name, name_max, value, "a name", line);
    } else if (field.find("font=") != std::string_view::npos) {
        const std::string font = "fonts\\" + std::string(value);
        if (value.size() > font_max)
            engine_log("Poemviz: a font name longer than %d characters refused in \"%s\"", (int)font_max, line);
        else if (pack_name_is_safe(font.c_str()))
            copy_field(e.font, sizeof e.font - 1, font, "a font", line);
    } else if (field.find("size=") != std::string_view::npos) {
        const int32_t size = text_atoi(value);
        if (size < poemviz_size_min || size > poemviz_size_max)
            engine_log("Poemviz: size %d outside %d..%d refused in \"%s\"", (int)size, (int)poemviz_size_min,
                       (int)poemviz_size_max, line);
        else
            e.font_size = size;
    } else if (field.find("spacing=") != std::string_view::npos) {
        e.spacing = picture_source_float(std::string(value));
    } else if (field.find("shift=") != std::string_view::npos) {
        e.shift = picture_source_float(std::string(value));
    } else if (field.find("unicode") != std::string_view::npos) {
        // The word alone sets the flag; no value is read. Its effect comes in poemviz_load_text,
        // which shortens the data by one unit.
        e.unicode = 1;
    }
}

void free_words(poemviz_word *w)
{
    // The next pointer is read before its word is deleted, and the picture is released while the
    // word still exists. An empty list is fine.
    while (w) {
        poemviz_word *next = w->next;
        gfx_picture_release(&w->image);
        delete[] w->text;
        delete w;
        w = next;
    }
}

// The file's bytes must be UTF-16 little-endian behind a byte-order mark;
// anything else is refused with a log line (its entry keeps no words).
bool utf16_ok(const poemviz_text &e)
{
    const auto *b = reinterpret_cast<const uint8_t *>(e.data);
    if (e.data_size >= 2 && b[0] == 0xFE && b[1] == 0xFF) {
        engine_log("Poemviz: %s is big-endian UTF-16, only little-endian is read", e.path);
        return false;
    }
    if (e.data_size >= 2 && !(b[0] == 0xFF && b[1] == 0xFE)) {
        engine_log("Poemviz: %s is not UTF-16 (no byte-order mark), its words are skipped", e.path);
        return false;
    }
    // Only logged: poemviz_make_glyphs halves the size, which drops the odd byte.
    if (e.data_size % 2)
        engine_log("Poemviz: %s ends in half a UTF-16 unit, the odd byte is skipped", e.path);
    return true;
}

// Builds one word that owns its text copy and its picture. Returns null if memory runs out, with
// nothing left allocated and alloc_mem_error set.
poemviz_word *new_word(const poemviz_text &e, const char16_t *units, int32_t count, bool sentence_end)
{
    poemviz_word *w = new (std::nothrow) poemviz_word{};
    char16_t *text = new (std::nothrow) char16_t[(size_t)count + 1];
    if (!w || !text) {
        delete w;
        delete[] text;
        engine_log("ALLOC_MEM ERROR [size:%d]", (int)(sizeof(poemviz_word) + 2 * ((size_t)count + 1)));
        alloc_mem_error = 1;
        return nullptr;
    }
    std::copy(units, units + count, text);
    text[count] = 0;
    w->text = text;
    // Bytes without the closing zero: a word of five units has 10.
    w->text_bytes = 2 * count;
    w->sentence_end = sentence_end ? 1 : 0;
    // Without a font or a valid size the word keeps an empty picture, but still joins the list and
    // gets a position.
    if (e.font[0] && e.font_size >= poemviz_size_min)
        gfx_ttf_text(reinterpret_cast<const char *>(text), 1, w->text_bytes, e.font, e.font_size, e.spacing,
                     e.shift, &w->image, 8, 8, 0);
    return w;
}

// Moves v by a random whole step and holds it within the cube's side. `range` must not be 0. For
// range 128 and back 64, a draw of 0 moves by -64 and a draw of 127 by +63; 500 + 63 is held to
// 512.
float walk_step(float v, int32_t range, int32_t back)
{
    return std::clamp(v + (float)(crand() % range - back), -512.0f, 512.0f);
}

float random_coordinate()
{
    return (float)(crand() % 1024 - 512);
}

void random_point(float &x, float &y, float &z)
{
    x = random_coordinate();
    y = random_coordinate();
    z = random_coordinate();
}

// Uses up as many draws as random_point takes. Without it, all coordinates drawn afterwards would
// come from other places in the generator's sequence.
void drop_three()
{
    crand(), crand(), crand();
}

}  // namespace

poemviz_word *poemviz_words_of(int32_t index)
{
    // A bad index gives the same null as an entry without words, so the layouts need no check of
    // their own.
    if (index < 0 || index >= poemviz_text_count)
        return nullptr;
    return poemviz_texts[index].words;
}

void poemviz_clear_texts()
{
    for (int32_t i = 0; i < poemviz_text_count; i++) {
        free_words(poemviz_texts[i].words);
        pack_buffer_free(poemviz_texts[i].data);
        // Resetting the entry drops the pointers just freed, so a second clear or a later load
        // cannot meet them.
        poemviz_texts[i] = {};
    }
    poemviz_text_count = 0;
}

// The index must be valid and the entry must own no words, since the list pointer is reset without
// freeing. Font, size, spacing and shift must already be set, because each word is rendered as it
// is found.
void poemviz_make_glyphs(int32_t index)
{
    poemviz_text &e = poemviz_texts[index];
    e.words = nullptr;
    if (e.data_size < 3 || !utf16_ok(e))
        return;
    // Whole units only: a file of odd length never reads past its end.
    const int32_t units = e.data_size / 2;
    const auto *b = reinterpret_cast<const uint8_t *>(e.data);
    char16_t word[poemviz_word_units_max];
    int32_t count = 0;
    float wx = 0, wy = 0, wz = 0;
    // Points at the link to fill next, first the list head and then the last word's next, so words
    // stay in reading order without a special case for the first.
    poemviz_word **tail = &e.words;
    // Unit 0 is the byte-order mark.
    for (int32_t i = 1; i < units; i++) {
        // Low byte first: 0x41 0x00 gives 0x0041, 'A'.
        const char16_t u = (char16_t)(b[2 * i] | b[2 * i + 1] << 8);
        const bool separator = is_separator(u);
        // Units beyond the buffer are dropped, so an overlong word is cut, not split in two.
        if (!separator && count < poemviz_word_units_max)
            word[count++] = u;
        // The last unit closes a word even when no separator follows it.
        if (!separator && i + 1 < units)
            continue;
        // Runs of separators make no empty words: in "Hi, you" the comma closes "Hi" and the blank
        // finds nothing.
        if (count == 0)
            continue;
        poemviz_word *w = new_word(e, word, count, ends_sentence(u));
        count = 0;
        // A word that could not be made is left out: the tail stays put and no random numbers are
        // drawn for it.
        if (!w)
            continue;
        wx = walk_step(wx, 128, 64);
        wy = walk_step(wy, 128, 64);
        wz = walk_step(wz, 128, 64);
        w->pos_x = wx, w->pos_y = wy, w->pos_z = wz;
        *tail = w;
        tail = &w->next;
    }
}

void poemviz_load_text(const char *line)
{
    if (poemviz_text_count >= poemviz_text_max)
        return;
    // The slot is taken before the line is checked, so a refused line still uses up an index, with
    // `loaded` left at 0.
    const int32_t index = poemviz_text_count++;
    poemviz_text &e = poemviz_texts[index];
    e = {};
    e.spacing = 1.1f;
    e.shift = 1.6f;
    const std::string_view text = line ? line : "";
    std::string_view fields[2];
    for (int i = 0; i < 2; i++)
        fields[i] = text_trim_blanks(text_field(text, i, ' '));
    if (fields[0].empty() || fields[1].empty())
        return;
    // The cast keeps toupper defined for bytes above 127.
    e.key = (char)toupper((unsigned char)fields[0][0]);
    const std::string path = "poemviz\\" + std::string(fields[1]);
    if (fields[1].size() > file_max) {
        engine_log("Poemviz: a file name longer than %d characters refused in \"%s\"", (int)file_max, line);
        return;
    }
    if (!pack_name_is_safe(path.c_str()))
        return;
    copy_field(e.path, sizeof e.path - 1, path, "a path", line);
    // The path's first 31 characters, folder included, serve as name until a "name=" option
    // replaces them. Cutting first keeps copy_field from refusing a long path.
    copy_field(e.name, name_max, std::string_view(path).substr(0, name_max), "a name", line);
    for (int32_t i = 2;; i++) {
        const std::string_view field = text_trim_blanks(text_field(text, i, ' '));
        if (field.empty())
            break;
        option(e, field, line);
    }
    char *data = nullptr;
    const int32_t size = pack_read_file(e.path, &data);
    if (size < 0)
        return;
    e.data = data;
    e.data_size = size;
    // Leaves out the last unit: 10 bytes become 8, so units 1 to 3 are read and unit 4 is not. The
    // buffer itself is unchanged.
    if (e.unicode)
        e.data_size = std::max(e.data_size - 2, 0);
    poemviz_make_glyphs(index);
    // Tells that the file was read, not that it gave words: an entry refused by utf16_ok is marked
    // too.
    e.loaded = 1;
}

void poemviz_read_list(const char *bytes, int32_t length)
{
    // CR is dropped, LF ends a line; 0x0F ends one too, and when the line it
    // ends is empty the list ends there, as at the end of the data.
    std::string line;
    int32_t at = 0;
    while (poemviz_text_count < poemviz_text_max) {
        line.clear();
        bool at_end = false;
        while (true) {
            if (at >= length) {
                // A last line without LF is still loaded; the next round then finds nothing and
                // ends the list.
                at_end = line.empty();
                break;
            }
            const char c = bytes[at++];
            if (c == '\n')
                break;
            if (c == 0x0F) {
                at_end = line.empty();
                break;
            }
            if (c == '\r')
                continue;
            line.push_back(c);
            if (line.size() == line_max)
                break;
        }
        if (at_end)
            break;
        // The whole line is lowered, so "SIZE=" matches as well, and values such as names become
        // lower case.
        const std::string used = text_lower(text_trim_blanks(line));
        // Comment lines take no index. A blank line is not skipped here and does take one.
        if (!used.empty() && (used[0] == ';' || used[0] == '#'))
            continue;
        poemviz_load_text(used.c_str());
    }
}

void poemviz_load(source_ctx *ctx)
{
    // Clearing comes first, so a list that fails to load leaves the table empty.
    poemviz_clear_texts();
    char *bytes = nullptr;
    const int32_t length = pack_read_file("poemviz\\list.txt", &bytes);
    if (length < 0) {
        engine_log("Poemviz: error load dat\\poemviz\\list.txt");
        if (ctx)
            ctx->load_error = 1;
        return;
    }
    for (picture &p : poemviz_scratch)
        gfx_picture_alloc8(&p, 2 * std::max(x_res, 1), std::max(y_res / 2, 1));
    poemviz_read_list(bytes, length);
    // The entries hold copies of their strings, so the list's bytes can go.
    pack_buffer_free(bytes);
}

// ---- layouts ----------------------------------------------------------------

void poemviz_layout_walk(int32_t index, int32_t param1)
{
    // A negative step has no range to draw from: it walks as step 0.
    const int64_t step = std::max(param1, 0);
    // Step 10 gives range 22 and back 11, a move of -11 to +10. The sums are made in 64 bits
    // because 2 * step + 2 can exceed int32_t.
    const int32_t range = (int32_t)std::min<int64_t>(2 * step + 2, INT32_MAX);
    const int32_t back = (int32_t)std::min<int64_t>(step + 1, INT32_MAX);
    float x, y, z;
    random_point(x, y, z);
    for (poemviz_word *w = poemviz_words_of(index); w; w = w->next) {
        x = walk_step(x, range, back);
        y = walk_step(y, range, back);
        z = walk_step(z, range, back);
        w->pos_x = x, w->pos_y = y, w->pos_z = z;
        // A new sentence starts at a fresh random point, so only words of one sentence stay near
        // each other.
        if (w->sentence_end)
            random_point(x, y, z);
    }
}

void poemviz_layout_random(int32_t index)
{
    drop_three();
    for (poemviz_word *w = poemviz_words_of(index); w; w = w->next) {
        random_point(w->pos_x, w->pos_y, w->pos_z);
        if (w->sentence_end)
            drop_three();
    }
}

void poemviz_layout_rows(int32_t index, int32_t param1, int32_t param2)
{
    drop_three();
    float x = -512, y = -512, z = -512;
    for (poemviz_word *w = poemviz_words_of(index); w; w = w->next) {
        w->pos_x = x, w->pos_y = y, w->pos_z = z;
        z += (float)param1;
        y += (float)param2;
        // With param1 = 256 and param2 = 0, z runs -512, -256, 0, 256, 512; the next step, 768,
        // starts a new row at -512 with x moved on by 64.
        if (z > 512) {
            z = -512;
            y = -512;
            x += 64;
        }
        // x = 512 is still used; the step to 576 wraps to -448.
        if (x > 512)
            x -= 1024;
        // Comes after the row step and overrides it: the next sentence's row begins at a random
        // point.
        if (w->sentence_end)
            random_point(x, y, z);
    }
}

void poemviz_layout_spread(int32_t index)
{
    drop_three();
    for (poemviz_word *w = poemviz_words_of(index); w; w = w->next) {
        // Draws 0 to 2047 give x from -1024 down to -3071, outside the range the other layouts
        // use.
        w->pos_x = (float)(-(crand() % 2048) - 1024);
        w->pos_y = random_coordinate();
        w->pos_z = random_coordinate();
        if (w->sentence_end)
            drop_three();
    }
}

void poemviz_layout(int32_t layout, int32_t index, int32_t param1, int32_t param2)
{
    // An unknown layout leaves positions and the random sequence untouched.
    switch (layout) {
    case 0: poemviz_layout_walk(index, param1); break;
    case 1: poemviz_layout_random(index); break;
    case 2: poemviz_layout_rows(index, param1, param2); break;
    case 3: poemviz_layout_spread(index); break;
    default: break;
    }
}
