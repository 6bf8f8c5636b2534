/*
 * Resolves the picture choices of sources into pixel records and moves their parameters between
 * text lines and a raw parameter block. The block is addressed by byte offsets from the caller's
 * tables, so one loader and one saver serve blocks of different layouts. Loading tries the two
 * picture keywords first and then the number table; saving writes the choices and then the numbers
 * in table order. Offsets and byte widths must match the block's real fields, because nothing here
 * checks them.
 */
#include "sources/picture/picture_source_pair.h"

#include "core/core_state.h"
#include "core/source.h"
#include "gfxlib/gfx_blit.h"
#include "gfxlib/gfx_picture.h"
#include "mixer/mixer.h"
#include "sources/picture/picture_source.h"
#include "sources/picture/picture_source_cut.h"

#include <cstring>
#include <string>

bool picture_source_resolve(const source_ctx *ctx, const collected_pictures &c, picture_choice choice,
                            picture &out)
{
    // Tested before the table is indexed, since a choice may be negative or lie past the end of
    // the collection.
    const bool listed = choice >= 0 && choice < c.count();
    out = picture{};
    if (!gfx_input_picture(ctx->slot, choice, &out, listed ? c.pictures[(size_t)choice] : nullptr, listed))
        return false;
    // An accepted choice can still lack usable pixels, so callers get true just for a 32-bit
    // picture with a real size.
    return out.pixels && out.kind == gfx_kind_32bit && out.width > 0 && out.height > 0;
}

bool picture_source_resolve_pair(const source_ctx *ctx, const collected_pictures &c, picture_choice first_choice,
                                 picture_choice second_choice, picture &first, picture &second)
{
    return picture_source_resolve(ctx, c, first_choice, first) && picture_source_resolve(ctx, c, second_choice, second);
}

bool picture_source_resolve_frame_pair(const source_ctx *ctx, const collected_pictures &c, picture_choice first_choice,
                                       picture_choice second_choice, picture &first, picture &second)
{
    return picture_source_resolve_pair(ctx, c, first_choice, second_choice, first, second) &&
           picture_source_frame_sized(first) && picture_source_frame_sized(second);
}

void *picture_source_keep_frame(const source_ctx *ctx)
{
    // The slot is checked against the five entries used here; a higher slot gets null, which
    // callers have to handle.
    return ctx->slot < 5 ? slot_work_a[ctx->slot] : nullptr;
}

void picture_source_write_choice(const source_ctx *ctx, const char *key, const collected_pictures &c,
                                 picture_choice choice)
{
    // Negative choices are saved as numbers because they have no entry in the collection to take a
    // name from.
    if (choice < 0)
        picture_source_write(ctx, "%s,%d", key, choice);
    else
        picture_source_write(ctx, "%s,%s", key, picture_source_cache_name(c, choice).c_str());
}

bool picture_source_pick_pair(const collected_pictures &c, const std::string &name, const std::string &value,
                              const char *not_found, picture_choice &first, picture_choice &second)
{
    if (name != "pic1" && name != "pic2")
        return false;
    picture_source_pick(c, value, -4, not_found, name == "pic1" ? first : second);
    // True means the keyword was recognised, whatever the pick made of the value, so the caller
    // does not go on to the number table.
    return true;
}

void picture_source_write_pair(const source_ctx *ctx, const collected_pictures &c, picture_choice first,
                               picture_choice second)
{
    picture_source_write_choice(ctx, "pic1", c, first);
    picture_source_write_choice(ctx, "pic2", c, second);
}

bool picture_source_frame_sized(const picture &p)
{
    return p.width == x_res && p.height == y_res;
}

bool picture_source_read_number(const picture_source_number *rows, void *block, const char *name,
                                const char *value)
{
    for (const picture_source_number *row = rows; row->name; row++) {
        if (strcmp(row->name, name) != 0)
            continue;
        // Clamping comes before the store, so a one-byte row needs bounds within 0..255 or the
        // cast would drop the high bits. With 0..255, a line value of 300 is stored as 255.
        const int32_t v = picture_source_int(value, row->lo, row->hi);
        uint8_t *field = static_cast<uint8_t *>(block) + row->offset;
        if (row->bytes == 1)
            *field = (uint8_t)v;
        else
            memcpy(field, &v, 4);
        return true;
    }
    return false;
}

void picture_source_write_numbers(const source_ctx *ctx, const picture_source_number *rows, const void *block)
{
    for (const picture_source_number *row = rows; row->name; row++) {
        const uint8_t *field = static_cast<const uint8_t *>(block) + row->offset;
        // A one-byte field is widened as unsigned, so it prints as 0..255; a four-byte row
        // replaces this value with the full signed number.
        int32_t v = *field;
        if (row->bytes == 4)
            memcpy(&v, field, 4);
        picture_source_write(ctx, "%s,%d", row->name, v);
    }
}

void picture_source_pair_load_line(source_ctx *ctx, const picture_source_pair_lines &lines)
{
    uint8_t *block = static_cast<uint8_t *>(ctx->params);
    const picture_source_line line = picture_source_split(ctx);
    picture_choice first, second;
    // Both current choices are read first because the pick is handed just one of them; the other
    // must hold its old value when both are written back.
    memcpy(&first, block + lines.pic1, 4);
    memcpy(&second, block + lines.pic2, 4);
    if (picture_source_pick_pair(lines.pictures, line.name, line.value, lines.not_found, first, second)) {
        memcpy(block + lines.pic1, &first, 4);
        memcpy(block + lines.pic2, &second, 4);
    } else {
        // A keyword that is not in the table either leaves the block unchanged, as the result is
        // not used.
        picture_source_read_number(lines.numbers, block, line.name.c_str(), line.value.c_str());
    }
}

void picture_source_pair_save(source_ctx *ctx, const picture_source_pair_lines &lines)
{
    const uint8_t *block = static_cast<const uint8_t *>(ctx->params);
    picture_choice first, second;
    memcpy(&first, block + lines.pic1, 4);
    memcpy(&second, block + lines.pic2, 4);
    picture_source_write_pair(ctx, lines.pictures, first, second);
    picture_source_write_numbers(ctx, lines.numbers, block);
}
