// alfapic: two picture layers moving along timed paths, drawn with opacity
// or rotated, and combined by a layer blend. This file holds the source's
// list, parameter lines, keys and handler; the paint is alfapic_paint.cpp.
// The list reader and the line table serve rotozoom too.
//
// Threads: the list and its pictures are written on the engine thread only
// (msg_load, msg_loaded, msg_add_picture), outside the render hand-over;
// renders on every thread read them. Everything else lives in the channel's
// block.
#include "sources/picture/alfapic_paint.h"

#include "core/engine_clock.h"
#include "core/log.h"
#include "core/pack.h"
#include "core/source.h"
#include "core/text.h"
#include "gfxlib/gfx_cache.h"
#include "gfxlib/gfx_load.h"
#include "gfxlib/gfx_load_ahead.h"
#include "sources/picture/picture_source.h"
#include "sources/picture/rotozoom_typer_panels.h"
#include "sources/picture/picture_sources.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>

// Keeps the pictures and the parameter side of a source with two picture layers. The load code
// reads a list file into fixed storage, and the table holds pointers into that storage, which the
// blocks refer to by index. Saving and loading both walk one array of rows that ties a line's name
// to an offset in the block, and pictures are saved by name because an index depends on the list.
// The handler sends each message code to these parts and always ends by answering with the default
// block. The list reader, the line functions and the keys take their tables as arguments, so they
// aren't bound to this source.
collected_pictures alfapic_pictures{{}, alfapic_list_max, alfapic_accepts};
// Owns the pictures that came from the list. The table keeps pointers into this array, so its
// entries must stay in place until the next read clears both.
static alfapic_owned alfapic_loaded;
alfapic_params alfapic_default_block;

// Both sides must be within the limit. It is also the acceptance test handed to the table above,
// so a refusal is logged from here either way.
bool alfapic_accepts(const picture &p)
{
    if (p.width <= alfapic_side_max && p.height <= alfapic_side_max)
        return true;
    engine_log("> layers < a %dx%d picture is too large for the layer sources", (int)p.width, (int)p.height);
    return false;
}

// One picture of the list: loaded, kept, joined to the table and the cache.
static void alfapic_list_picture(const std::string &line, const char *path_format, const char *error_format,
                                 collected_pictures &table, alfapic_owned &owned, const char *owner)
{
    char path[600];
    snprintf(path, sizeof path, path_format, line.c_str());
    // Zeroed first, because the release below also runs after a failed load.
    picture loaded{};
    // Only 32-bit pictures are measured here. A picture that fails any of these tests is released
    // and gets no table entry, so the indices of later pictures move up by one.
    if (gfx_picture_load_unscaled(path, &loaded) != 0 || !loaded.pixels ||
        (loaded.kind == gfx_kind_32bit && !alfapic_accepts(loaded))) {
        gfx_picture_release(&loaded);
        engine_log(error_format, path);
        return;
    }
    // The caller checks owned.count before each call, which keeps this index inside the array. The
    // table must get the address of the kept entry, not of the local one.
    picture &kept = owned.pictures[owned.count++];
    kept = loaded;
    table.pictures.push_back(&kept);
    // With a full cache the picture can still be used by index, but it has no cached name and is
    // saved as "unknown".
    if (gfx_cache_count < gfx_cache_max)
        gfx_cache_add(&kept, path, owner ? owner : "");
}

static const char alfapic_list[] = "alfapic\\list.txt";

// The folder prefix must match the path format that msg_load passes to alfapic_read_list, or the
// names won't match the files loaded later.
void alfapic_ahead_names(std::vector<std::string> &names)
{
    gfx_load_ahead_list_names(alfapic_list, "alfapic\\", names);
}

void alfapic_read_list(const char *file, const char *path_format, const char *error_format,
                       collected_pictures &table, alfapic_owned &owned, const char *owner)
{
    // The old pictures go first and the table is emptied with them, since its pointers would
    // otherwise lead to released pictures. A list that can't be read therefore leaves the table
    // empty.
    for (int32_t i = 0; i < owned.count; i++)
        gfx_picture_release(&owned.pictures[i]);
    owned.count = 0;
    table.pictures.clear();
    char *text = nullptr;
    const int32_t length = pack_read_file(file, &text);
    if (length < 0 || !text)
        return;
    // Small enough that a full line with the "alfapic\" prefix, 518 characters, fits the 600-byte
    // path.
    constexpr size_t line_max = 510;
    int32_t at = 0;
    while (table.count() < alfapic_list_max && owned.count < alfapic_list_max) {
        std::string line;
        bool ended_by_15 = false, at_end = false;
        for (;;) {
            if (at >= length) {
                at_end = true;
                break;
            }
            const char c = text[at++];
            if (c == '\r')
                continue;
            if (c == '\n')
                break;
            // Byte 15 ends a line just as a newline does, and text before it still counts as a
            // name.
            if (c == 15) {
                ended_by_15 = true;
                break;
            }
            line.push_back(c);
            if (line.size() == line_max)
                break;      // the rest of a long line is the next line
        }
        // An empty line ends the list only when byte 15 or the end of the text closed it. One
        // closed by a newline is passed on as an empty name.
        if (line.empty() && (ended_by_15 || at_end))
            break;
        // Only spaces at the two ends go: "  sky 1.png " becomes "sky 1.png".
        const size_t first = line.find_first_not_of(' '), last = line.find_last_not_of(' ');
        line = first == std::string::npos ? std::string() : line.substr(first, last - first + 1);
        alfapic_list_picture(line, path_format, error_format, table, owned, owner);
        // Tested after the load, so a last line without a newline still counts.
        if (at_end)
            break;
    }
    pack_buffer_free(text);
}

// The name of the first cache row holding picture `index` of the table.
static const char *alfapic_picture_name(const collected_pictures &table, int32_t index)
{
    if (index < 0 || index >= table.count())
        return "unknown";
    // Compared by address, not by content, so a picture that isn't in the cache has no name.
    const picture *p = table.pictures[(size_t)index];
    for (int32_t i = 0; i < gfx_cache_count; i++)
        if (gfx_cache[i] && gfx_cache[i]->pic == p)
            return gfx_cache[i]->name.c_str();
    return "unknown";
}

// Changes field only when it finds a usable picture; otherwise the index the caller put there
// stands.
static void alfapic_read_picture(const alfapic_line_rules &rules, const alfapic_line &row,
                                 const std::string &value, int32_t &field)
{
    int32_t index = 0;
    switch (picture_source_find_name(*rules.table, value, index)) {
    case picture_source_name::found: field = index; return;
    case picture_source_name::not_collected: return;
    case picture_source_name::not_found: break;
    }
    // The row's layer picks the message, so the log tells which of the two images was missing.
    engine_log(rules.not_found[row.layer & 1], value.c_str());
    // Lets a line hold a bare index: "3" picks entry 3 when the table has more than three
    // pictures. An index out of range is ignored.
    if (rules.numeric_fallback) {
        const int32_t n = text_atoi(value);
        if (n >= 0 && n < rules.table->count())
            field = n;
    }
}

// The first row with the line's name takes it; a name that no row has is ignored without a log
// line.
void alfapic_lines_read(const alfapic_line_rules &rules, source_ctx *ctx)
{
    if (!ctx->params || !ctx->line)
        return;
    const picture_source_line line = picture_source_split(ctx);
    auto *block = static_cast<uint8_t *>(ctx->params);
    for (const alfapic_line *row = rules.rows; row->name; row++) {
        if (line.name != row->name)
            continue;
        uint8_t *at = block + row->offset;
        const int32_t n = text_atoi(line.value);
        int32_t field;
        switch (row->kind) {
        // Keeps the low eight bits, so 300 is stored as 44, while a level clamps it to 255 and a
        // flag to 1.
        case alfapic_line_byte: *at = (uint8_t)n; return;
        case alfapic_line_flag: *at = (uint8_t)std::clamp(n, 0, 1); return;
        case alfapic_line_level: *at = (uint8_t)std::clamp(n, 0, 255); return;
        case alfapic_line_picture:
            // Loads the present index first, so that a picture that isn't found writes the same
            // value back.
            memcpy(&field, at, sizeof field);
            alfapic_read_picture(rules, *row, line.value, field);
            break;
        // Besides its own value, this line stamps the current engine time into a second field, the
        // layer's start time, so reading a duration restarts that layer's timing.
        case alfapic_line_restart: {
            const int32_t now = engine_time;
            memcpy(block + row->extra, &now, sizeof now);
            field = n;
            break;
        }
        default: field = n; break;
        }
        // Copied bytewise because the target is a byte offset into the block. Four bytes are
        // written, so a one-byte field must use one of the byte kinds above.
        memcpy(at, &field, sizeof field);
        return;
    }
}

void alfapic_lines_write(const alfapic_line_rules &rules, source_ctx *ctx)
{
    if (!ctx->params)
        return;
    const auto *block = static_cast<const uint8_t *>(ctx->params);
    for (const alfapic_line *row = rules.rows; row->name; row++) {
        // A read-only row is a second name for a field that another row saves; writing both would
        // put the field in the file twice.
        if (row->read_only)
            continue;
        const uint8_t *at = block + row->offset;
        int32_t field = 0;
        const bool byte = row->kind == alfapic_line_byte || row->kind == alfapic_line_flag ||
                          row->kind == alfapic_line_level;
        // Byte kinds are read as a single byte, since four would take in the neighbouring fields.
        if (byte)
            field = *at;
        else
            memcpy(&field, at, sizeof field);
        if (row->kind == alfapic_line_picture)
            picture_source_write(ctx, "%s,%s", row->name, alfapic_picture_name(*rules.table, field));
        else if (row->kind == alfapic_line_turn)
            picture_source_write(ctx, "%s,%ds", row->name, field);
        else
            picture_source_write(ctx, "%s,%d", row->name, field);
    }
}

// Steps the two picture indices and the blend with wrap-around, and brings values that are out of
// range back in.
void alfapic_keys(source_ctx *ctx, int32_t count, int32_t &first, int32_t &second, int32_t &blend,
                  bool blend_always)
{
    const uint8_t key = picture_source_key(ctx);
    const bool pictures = count > 0;
    // With five pictures 3 goes to 2, and 0 or 9 goes to 4. An empty list would give -1, hence the
    // test in the cases below.
    auto down = [count](int32_t &v) { v = v > 0 && v <= count ? v - 1 : count - 1; };
    // With five pictures 3 goes to 4, and 4 or -1 goes to 0.
    auto up = [count](int32_t &v) { v = v >= 0 && v < count - 1 ? v + 1 : 0; };
    switch (key) {
    case 'Q': if (pictures) down(first); break;
    case 'W': if (pictures) up(first); break;
    case 'A': if (pictures) down(second); break;
    case 'S': if (pictures) up(second); break;
    // Cycles through 0 to 9: 9 goes to 0, and a negative value also becomes 0. With blend_always
    // set the key works without pictures too.
    case 'X': if (pictures || blend_always) blend = blend >= 0 ? (blend % 10 + 1) % 10 : 0; break;
    // The other way round: 0 goes to 9, and so does anything outside 0 to 9.
    case 'Z': if (pictures || blend_always) blend = blend > 0 && blend <= 9 ? blend - 1 : 9; break;
    default: break;
    }
}

// The offset is cut to 16 bits, so each field in the table has to start within the first 64 KB of
// the block.
#define ALFAPIC_AT(field) (uint16_t) offsetof(alfapic_params, field)
// n is the digit in the line's name and i the array index, so layer 1 of the file is index 0. Only
// the duration row uses the extra offset, for the start time it resets.
#define ALFAPIC_LAYER_LINES(n, i)                                                                            \
    {"pic" #n, ALFAPIC_AT(pic[i]), alfapic_line_picture, i, 0, false},                                       \
    {"x" #n, ALFAPIC_AT(x[i]), alfapic_line_int, i, 0, false},                                               \
    {"y" #n, ALFAPIC_AT(y[i]), alfapic_line_int, i, 0, false},                                               \
    {"xx" #n, ALFAPIC_AT(path[i].xx), alfapic_line_int, i, 0, false},                                        \
    {"yy" #n, ALFAPIC_AT(path[i].yy), alfapic_line_int, i, 0, false},                                        \
    {"xx" #n "s", ALFAPIC_AT(path[i].xxs), alfapic_line_int, i, 0, false},                                   \
    {"yy" #n "s", ALFAPIC_AT(path[i].yys), alfapic_line_int, i, 0, false},                                   \
    {"xx" #n "e", ALFAPIC_AT(path[i].xxe), alfapic_line_int, i, 0, false},                                   \
    {"yy" #n "e", ALFAPIC_AT(path[i].yye), alfapic_line_int, i, 0, false},                                   \
    {"x" #n "add", ALFAPIC_AT(x_add[i]), alfapic_line_int, i, 0, false},                                     \
    {"x" #n "addt", ALFAPIC_AT(x_addt[i]), alfapic_line_int, i, 0, false},                                   \
    {"y" #n "add", ALFAPIC_AT(y_add[i]), alfapic_line_int, i, 0, false},                                     \
    {"y" #n "addt", ALFAPIC_AT(y_addt[i]), alfapic_line_int, i, 0, false},                                   \
    {"time" #n "_dur", ALFAPIC_AT(time_dur[i]), alfapic_line_restart, i, ALFAPIC_AT(time_start[i]), false},  \
    {"time" #n "_still", ALFAPIC_AT(time_still[i]), alfapic_line_int, i, 0, false},                          \
    {"time" #n "_fade", ALFAPIC_AT(time_fade[i]), alfapic_line_int, i, 0, false},                            \
    {"int" #n "_lin", ALFAPIC_AT(int_lin[i]), alfapic_line_byte, i, 0, false}
// These rows have a kind of their own because their values are saved with a trailing "s"; reading
// treats them as plain numbers.
#define ALFAPIC_TURN_LINES(n, i)                                                                             \
    {"roto" #n "_time", ALFAPIC_AT(roto_time[i]), alfapic_line_turn, i, 0, false},                           \
    {"roto" #n "_angle", ALFAPIC_AT(roto_angle[i]), alfapic_line_turn, i, 0, false},                         \
    {"roto" #n "_angle_add", ALFAPIC_AT(roto_angle_add[i]), alfapic_line_turn, i, 0, false},                 \
    {"roto" #n "_time_angle", ALFAPIC_AT(roto_time_angle[i]), alfapic_line_turn, i, 0, false},               \
    {"roto" #n "_scale", ALFAPIC_AT(roto_scale[i]), alfapic_line_turn, i, 0, false}

// Lines are saved in this order, and the row with the null name ends both loops. A row's kind must
// fit its field's width. The plain "pic" name is accepted for the first layer but saved only as
// "pic1".
static const alfapic_line alfapic_lines[] = {
    {"overlay", ALFAPIC_AT(overlay), alfapic_line_level, 0, 0, false},
    {"clear_bg", ALFAPIC_AT(clear_bg), alfapic_line_flag, 0, 0, false},
    {"smooth", ALFAPIC_AT(smooth), alfapic_line_flag, 0, 0, false},
    {"level", ALFAPIC_AT(level), alfapic_line_int, 0, 0, false},
    {"blend", ALFAPIC_AT(blend), alfapic_line_int, 0, 0, false},
    {"blend_mode", ALFAPIC_AT(blend_mode), alfapic_line_byte, 0, 0, false},
    {"on1", ALFAPIC_AT(on[0]), alfapic_line_byte, 0, 0, false},
    {"on2", ALFAPIC_AT(on[1]), alfapic_line_byte, 1, 0, false},
    {"roto1", ALFAPIC_AT(roto[0]), alfapic_line_byte, 0, 0, false},
    {"roto2", ALFAPIC_AT(roto[1]), alfapic_line_byte, 1, 0, false},
    ALFAPIC_LAYER_LINES(1, 0),
    ALFAPIC_LAYER_LINES(2, 1),
    {"alfa1", ALFAPIC_AT(alfa[0]), alfapic_line_int, 0, 0, false},
    {"alfa2", ALFAPIC_AT(alfa[1]), alfapic_line_int, 1, 0, false},
    ALFAPIC_TURN_LINES(1, 0),
    ALFAPIC_TURN_LINES(2, 1),
    {"pic", ALFAPIC_AT(pic[0]), alfapic_line_picture, 0, 0, true},
    {nullptr, 0, alfapic_line_int, 0, 0, false},
};

// The closing false turns the numeric fallback off: a picture name that isn't found leaves the
// layer's picture as it was.
static const alfapic_line_rules alfapic_rules{
    alfapic_lines, &alfapic_pictures, {"Alfapic: image1 %s not found", "Alfapic: image2 %s not found"}, false};

static void alfapic_defaults()
{
    alfapic_params &p = alfapic_default_block;
    // Clears the whole block first, so fields not set below start at zero.
    p = alfapic_params{};
    p.on[0] = p.on[1] = 1;
    p.int_lin[0] = p.int_lin[1] = 1;
    p.alfa[0] = p.alfa[1] = 255;
    p.roto_scale[0] = p.roto_scale[1] = 102;
}

void alfapic_handler(uint8_t code, source_ctx *ctx)
{
    switch (code) {
    case msg_load:
        alfapic_read_list(alfapic_list, "alfapic\\%s", "error loading alfapic picture %s", alfapic_pictures,
                          alfapic_loaded, ctx->name);
        break;
    case msg_reset: alfapic_defaults(); break;
    case msg_input:
        // Keys and rendering need a channel's block, so without one these codes do nothing.
        if (ctx->params) {
            auto &p = *static_cast<alfapic_params *>(ctx->params);
            // The final true lets X and Z change the blend even while the list is empty.
            alfapic_keys(ctx, alfapic_pictures.count(), p.pic[0], p.pic[1], p.blend, true);
        }
        break;
    case msg_render:
        if (ctx->params)
            alfapic_paint(ctx);
        break;
    case msg_save: alfapic_lines_write(alfapic_rules, ctx); break;
    case msg_load_line: alfapic_lines_read(alfapic_rules, ctx); break;
    case msg_loaded: picture_source_collect(alfapic_pictures, ctx->name); break;
    case msg_add_picture: picture_source_add_picture(alfapic_pictures, ctx); break;
    case msg_build_panels: source_panel_answer(ctx, alfapic_panels, alfapic_panel); break;
    case msg_free: source_panel_release_both(alfapic_panels); break;
    default: break;
    }
    // Reached by every code, including those not handled above, because the cases break instead of
    // returning.
    source_answer(ctx, &alfapic_default_block, sizeof alfapic_default_block);
}
