// Stands in for the record-table files until they are built: rows of
// plain blank-separated fields (no quoted fields) for the timeline table.
#include "core/confman.h"

#include "core/config.h"
#include "core/log.h"
#include "core/pack.h"
#include "core/text.h"
#include "platform/plat_system.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

// Reads the default file alone; table.key is not consulted. The bytes are copied into table.data,
// so the pack's buffer can be freed at once, and opening a table again simply replaces its
// contents.
bool confman_open(confman_table &table)
{
    std::string file = std::string(table.folder) + table.default_file;
    char *data = nullptr;
    int32_t size = pack_read_file(file.c_str(), &data);
    if (size < 0) {
        engine_log("%s: can't open default config: %s", table.name, file.c_str());
        return false;
    }
    table.data.assign(data, (size_t)size);
    pack_buffer_free(data);
    table.position = 0;
    table.rows_read = 0;
    table.open = true;
    return true;
}

// Splits at single blanks and stops at the first empty field, so two blanks in a row end the list:
// "a b  c" gives only "a" and "b".
static std::vector<std::string> confman_fields(const std::string &line)
{
    std::vector<std::string> fields;
    size_t at = 0;
    for (;;) {
        size_t blank = line.find(' ', at);
        // For the last field blank is npos, and the huge length that results makes substr take the
        // rest of the line.
        std::string field(text_trim_blanks(text_lower(line.substr(at, blank - at))));
        if (field.empty())
            break;
        fields.push_back(field);
        if (blank == std::string::npos)
            break;
        at = blank + 1;
    }
    return fields;
}

// Expects a bound destination and a non-empty field; confman_read_row sees to both. False means
// the field was refused and nothing was stored.
static bool confman_store(const confman_column &c, const std::string &field)
{
    int32_t v = text_atoi(field);
    bool limited = c.min != c.max;
    switch (c.type) {
    case confman_byte:
        // Only the low 8 bits count, and the limits apply afterwards: "300" becomes 44, "256"
        // becomes 0 and is refused for its first character.
        v &= 0xFF;
        if (v == 0 && field[0] != '0')
            return false;
        *static_cast<uint8_t *>(c.dest) = (uint8_t)(limited ? std::clamp(v, c.min, c.max) : v);
        return true;
    case confman_int:
        if (v == 0 && field[0] != '0')
            return false;
        *static_cast<int32_t *>(c.dest) = limited ? std::clamp(v, c.min, c.max) : v;
        return true;
    case confman_text:
    case confman_quoted:
        // The length must leave room for the final zero, which the copy below includes.
        if ((int32_t)field.size() >= c.max_len)
            return false;
        memcpy(c.dest, field.c_str(), field.size() + 1);
        return true;
    default:
        return true;
    }
}

bool confman_read_row(confman_table &table)
{
    if (!table.open || table.position >= table.data.size())
        return false;
    std::string line;
    while (table.position < table.data.size() && line.size() < 1022) {
        char c = table.data[table.position++];
        if (c == '\n')
            break;
        if (c != '\r')
            line += c;
    }
    if (table.rows_read >= table.row_limit)
        return false;
    if (!line.empty() && (line[0] == ';' || line[0] == '#'))
        return false;
    std::vector<std::string> fields = confman_fields(line);
    // Unbound columns are passed over unchecked. A refused field ends the row, so the columns
    // after it keep their earlier values, yet the row still counts.
    for (size_t k = 0; k < fields.size() && table.columns[k].type != confman_end; k++)
        if (table.columns[k].dest && !confman_store(table.columns[k], fields[k]))
            break;
    table.rows_read++;
    return true;
}

void confman_close(confman_table &table)
{
    table.data.clear();
    // With the flag off, confman_read_row returns false until the table is opened again.
    table.open = false;
}

// format_row must put entry index into the variables bound to the columns, which are then written
// out in column order. Unlike reading, this needs a destination on every column. Types other than
// byte and int are written as zero-terminated text.
void confman_save(confman_table &table, int32_t row_count, void (*format_row)(int32_t index))
{
    std::string text;
    for (int32_t i = 0; i < row_count; i++) {
        format_row(i);
        for (confman_column *c = table.columns; c->type != confman_end; c++) {
            // The blank goes before each column but the first, so a line has no blank at its end:
            // "a", 5 and 1 give "a 5 1".
            if (c != table.columns)
                text += ' ';
            if (c->type == confman_byte)
                text += std::to_string(*static_cast<uint8_t *>(c->dest));
            else if (c->type == confman_int)
                text += std::to_string(*static_cast<int32_t *>(c->dest));
            else
                text += static_cast<const char *>(c->dest);
        }
        text += "\r\n";
    }
    std::string folder = table.folder;
    if (!folder.empty() && folder.back() != '\\')
        folder += '\\';
    if (!plat_write_file_atomic(plat_path("dat\\" + folder + table.default_file), text.data(), text.size()))
        engine_log("confman: error saving config %s to file %s", table.name, table.default_file.c_str());
}
