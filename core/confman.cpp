/*
 * Loads a whole text file into memory and hands out its rows one at a time, converting the fields
 * into variables the caller has bound to the columns. The order is: bind the destinations,
 * confman_open, confman_read_row until it returns false, confman_close. A row goes from the line
 * reader through the field splitter to store_field, and field n belongs to column n. Each row
 * overwrites the same variables, so the caller must copy them out between calls. Saving takes its
 * data from the timeline entries, not from the bound variables.
 */
#include "core/confman.h"

#include "core/config.h"
#include "core/log.h"
#include "core/pack.h"
#include "core/text.h"
#include "platform/plat_system.h"
#include "show/timeline.h"

#include <algorithm>
#include <cstring>

// The seven schemas. Their destinations are bound by the reading module;
// binding stays in these static rows until a caller rebinds them.
static confman_column timeline_columns[] = {
    {confman_text, "preset", nullptr, 0, 0, 128},
    {confman_int, "time", nullptr, 0, 0, 0},
    {confman_byte, "xfade", nullptr, 0, 0, 0},
    {confman_int, "xfade_time", nullptr, 0, 0, 0},
    {confman_text, "xfade_type", nullptr, 0, 0, 16},
    {confman_byte, "active", nullptr, 0, 0, 0},
    {confman_byte, "param", nullptr, 0, 0, 0},
    {confman_end, nullptr, nullptr, 0, 0, 0},
};
static confman_column jpgplay_columns[] = {
    {confman_letter, "key", nullptr, 0, 0, 0},
    {confman_text, "folder", nullptr, 0, 0, 128},
    {confman_text, "filename", nullptr, 0, 0, 128},
    {confman_int, "start", nullptr, 0, 65536, 0},
    {confman_int, "duration", nullptr, 0, 65536, 0},
    {confman_int, "fps", nullptr, 1, 256, 0},
    {confman_end, nullptr, nullptr, 0, 0, 0},
};
// bgcolor has no destination but needs its column, because fields are matched to columns by
// position.
static confman_column swfplay_columns[] = {
    {confman_byte, "bank", nullptr, 0, 9, 0},
    {confman_letter, "key", nullptr, 0, 0, 0},
    {confman_quoted, "file", nullptr, 0, 0, 260},
    {confman_skip, "bgcolor", nullptr, 0, 0, 0},
    {confman_end, nullptr, nullptr, 0, 0, 0},
};
static confman_column font_columns[] = {
    {confman_quoted, "file", nullptr, 0, 0, 260},
    {confman_text, "size", nullptr, 0, 0, 256},
    {confman_end, nullptr, nullptr, 0, 0, 0},
};
static confman_column offset_columns[] = {
    {confman_quoted, "file1", nullptr, 0, 0, 260},
    {confman_quoted, "file2", nullptr, 0, 0, 260},
    {confman_end, nullptr, nullptr, 0, 0, 0},
};
static confman_column mask_columns[] = {
    {confman_quoted, "file1", nullptr, 0, 0, 260},
    {confman_end, nullptr, nullptr, 0, 0, 0},
};
// The four numbers are pulled into -512 to 512: a written 600 is stored as 512.
static confman_column shader_columns[] = {
    {confman_letter, "key", nullptr, 0, 0, 0},
    {confman_quoted, "file1", nullptr, 0, 0, 260},
    {confman_int, "param1", nullptr, -512, 512, 0},
    {confman_int, "param2", nullptr, -512, 512, 0},
    {confman_int, "param3", nullptr, -512, 512, 0},
    {confman_int, "param4", nullptr, -512, 512, 0},
    {confman_end, nullptr, nullptr, 0, 0, 0},
};

// Threads: see the header; each table belongs to its reading module.
confman_table confman_timeline = {"TIMELINE", "", "timeline.ctd", nullptr, 1024, 0, nullptr, 0, 0,
                                  timeline_columns};
confman_table confman_jpgplay = {"JPGPLAY", "jpgplay\\", "list.txt", nullptr, 26, 0, nullptr, 0, 0,
                                 jpgplay_columns};
// This initializer names a configuration key, so a non-empty "swfplay_list" value replaces
// list.txt inside the same folder. Tables with a null key go straight to their default file.
confman_table confman_swfplay = {"SWFPLAY", "swfplay\\", "list.txt", "swfplay_list", 260, 0, nullptr,
                                 0, 0, swfplay_columns};
confman_table confman_posteffects_font = {"POSTEFFECTS-FONT", "morphotrack\\posteffects\\font\\",
                                          "list.txt", nullptr, 32, 0, nullptr, 0, 0, font_columns};
confman_table confman_posteffects_offset = {"POSTEFFECTS-OFFSET", "morphotrack\\posteffects\\offset\\",
                                            "list.txt", nullptr, 32, 0, nullptr, 0, 0, offset_columns};
confman_table confman_posteffects_mask = {"POSTEFFECTS-MASK", "morphotrack\\posteffects\\mask\\",
                                          "list.txt", nullptr, 32, 0, nullptr, 0, 0, mask_columns};
confman_table confman_shaders = {"SHADERS", "morphotrack\\shaders\\", "list.txt", nullptr, 64, 0,
                                 nullptr, 0, 0, shader_columns};

// Closing first releases the buffer of a table that is still open. An empty file opens
// successfully, and the first read then returns false.
bool confman_open(confman_table &table)
{
    confman_close(table);
    std::string file = table.default_file;
    bool configured = false;
    if (table.key && config_has(table.key) && *config_value(table.key)) {
        file = config_value(table.key);
        configured = true;
    }
    std::string name = std::string(table.folder) + file;
    char *buffer = nullptr;
    int32_t length = pack_read_file(name.c_str(), &buffer);
    if (length < 0 && configured) {
        engine_log("%s: can't open config: %s defined by '%s'", table.name, name.c_str(), table.key);
        name = std::string(table.folder) + table.default_file;
        length = pack_read_file(name.c_str(), &buffer);
    }
    if (length < 0) {
        engine_log("%s: can't open default config: %s", table.name, name.c_str());
        return false;
    }
    // The table owns the buffer from here until confman_close frees it.
    table.data = buffer;
    table.size = length;
    table.position = 0;
    table.rows_read = 0;
    return true;
}

void confman_rewind(confman_table &table)
{
    table.position = 0;
    // The count must restart too, or the first pass would use up the row limit of the second.
    table.rows_read = 0;
}

// rows_read and the column bindings survive, so the row count can still be read after closing.
void confman_close(confman_table &table)
{
    if (table.data)
        pack_buffer_free(table.data);
    table.data = nullptr;
    table.size = 0;
    table.position = 0;
}

// Field n of the line where a field written in double quotes may hold
// blanks; the quotes are not part of the field.
static std::string quoted_field(std::string_view line, int32_t n)
{
    size_t pos = 0;
    for (int32_t i = 0; i < n && pos < line.size(); i++) {
        if (line[pos] == '"') {
            size_t close = line.find('"', pos + 1);
            // The step of 2 passes the closing quote and the blank after it. In "a b" c the
            // closing quote is at 4, so the next field starts at 6.
            pos = close == std::string_view::npos ? line.size() : close + 2;
        } else {
            size_t blank = line.find(' ', pos);
            pos = blank == std::string_view::npos ? line.size() : blank + 1;
        }
    }
    if (pos >= line.size())
        return {};
    std::string_view field;
    if (line[pos] == '"') {
        // Without a closing quote the field runs to the end of the line.
        size_t close = std::min(line.find('"', pos + 1), line.size());
        field = line.substr(pos + 1, close - pos - 1);
    } else {
        size_t end = std::min(line.find(' ', pos), line.size());
        field = line.substr(pos, end - pos);
    }
    return text_lower(text_trim_blanks(field));
}

// A number field: its atoi value; false for a field that reads as 0
// without being written as a 0.
static bool number_of(const std::string &field, int32_t &value)
{
    value = text_atoi(field);
    // The first character separates a real zero from text: "0" is accepted, "abc" also reads as 0
    // but is refused.
    return value != 0 || field[0] == '0';
}

static int32_t clamp_to(const confman_column &column, int32_t value)
{
    if (column.min != column.max)
        value = std::clamp(value, column.min, column.max);
    return value;
}

// Returns false when the field doesn't fit its column, which makes confman_parse_row stop there.
// The checks also run for a column without a destination, so an unbound column can still end the
// row. The field must not be empty.
static bool store_field(confman_column &column, const std::string &field)
{
    int32_t value;
    switch (column.type) {
    case confman_byte:
        // The value is reduced to 8 bits before the zero test and the limits: "300" becomes 44,
        // which a column limited to 0..9 stores as 9, while "256" becomes 0 and is refused.
        value = (uint8_t)text_atoi(field);
        if (value == 0 && field[0] != '0')
            return false;
        if (column.dest)
            *static_cast<uint8_t *>(column.dest) = (uint8_t)clamp_to(column, value);
        return true;
    case confman_int:
        if (!number_of(field, value))
            return false;
        if (column.dest)
            *static_cast<int32_t *>(column.dest) = clamp_to(column, value);
        return true;
    case confman_letter: {
        unsigned char c = (unsigned char)field[0];
        if (field.size() != 1 || !isalnum(c))
            return false;
        if (column.dest)
            *static_cast<uint8_t *>(column.dest) = (uint8_t)toupper(c);
        return true;
    }
    case confman_text:
    case confman_quoted:
        // max_length counts the final zero, so a 16-byte column takes at most 15 characters.
        // Longer text is refused, not cut.
        if ((int32_t)field.size() >= column.max_length)
            return false;
        if (column.dest)
            memcpy(column.dest, field.c_str(), field.size() + 1);
        return true;
    default:
        return true;
    }
}

bool confman_parse_row(const char *line, confman_column *columns)
{
    std::string_view text(line ? line : "");
    // The count keeps the loop from reading columns past the end marker when a line has more
    // fields than the schema.
    int32_t count = 0;
    while (columns[count].type != confman_end)
        count++;
    std::string field = text_lower(text_field(text, 0, ' '));
    for (int32_t k = 0; !field.empty(); ) {
        if (k < count && !store_field(columns[k], field))
            break;
        k++;
        // The type of the coming column decides how its field is cut out, so k must be advanced
        // first.
        field = (k < count && columns[k].type != confman_quoted) ? text_lower(text_field(text, k, ' '))
                                                                 : quoted_field(text, k);
    }
    return true;
}

bool confman_read_row(confman_table &table)
{
    for (;;) {
        if (!table.data || table.position >= table.size)
            return false;
        std::string line;
        // The line also ends at the length limit. What is left of a longer line is then read as
        // the next line.
        while (table.position < table.size && (int32_t)line.size() < confman_line_max) {
            char c = table.data[table.position++];
            if (c == '\r')
                continue;
            if (c == '\n')
                break;
            line += c;
        }
        // An empty line is not a row: returning it would make the caller
        // store the previous row's values a second time.
        if (text_trim_blanks(line).empty())
            continue;
        if (table.rows_read >= table.row_limit)
            return false;
        if (line[0] == ';' || line[0] == '#') {
            // Moving to the end makes later calls return false as well, until confman_rewind.
            table.position = table.size;
            return false;
        }
        confman_parse_row(line.c_str(), table.columns);
        // A row counts even if a bad field cut it short. The columns it didn't reach still hold
        // the previous row's values.
        table.rows_read++;
        return true;
    }
}

// The table supplies only the folder, the file name and the name for the log.
void confman_save(confman_table &table, int32_t row_count)
{
    std::string relative = table.folder;
    if (!relative.empty() && relative.back() != '\\')
        relative += '\\';
    relative += table.default_file;
    std::string text;
    // A negative count becomes 0, which writes an empty file.
    row_count = std::clamp(row_count, 0, (int32_t)timeline_max_entries);
    for (int32_t i = 0; i < row_count; i++) {
        const timeline_entry &e = timeline_entries[i];
        std::string type(text_field(timeline_xfade_names, e.xfade_type, '|'));
        char numbers[128];
        // The order must match timeline_columns, or the file won't read back. The fade type is
        // written as its name, looked up by index, and param as 0 to 255, the range of a byte
        // column.
        snprintf(numbers, sizeof numbers, " %d %d %d %s %d %d\r\n", e.time, e.xfade, e.xfade_time,
                 type.c_str(), e.active, (uint8_t)e.param);
        text += e.preset;
        text += numbers;
    }
    // A name that pack_name_is_safe refuses is not written at all. Both failures show only in the
    // log, since the function returns nothing.
    if (!pack_name_is_safe(relative.c_str()) ||
        !plat_write_file_atomic("dat\\" + relative, text.data(), text.size()))
        engine_log("confman: error saving config %s to file %s", table.name,
                   table.default_file.c_str());
}
