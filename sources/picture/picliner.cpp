// The picliner source: a picture painted by travelling one-pixel column
// streaks and eleven-row bands, each with its own phase of place, wobble
// and opacity; with keep_bg the streaks paint the picture into the frame as
// they pass. It reads a list of pictures of its own and shows the pictures
// other modules registered too.
//
// Globals: picliner_pictures and the list's pictures are written on the
// engine thread (msg_load, msg_loaded, msg_add_picture); renders only read
// them.
#include "sources/picture/picture_sources.h"
#include "sources/picture/picture_panels.h"
#include "sources/picture/picliner.h"

#include "core/config.h"
#include "core/core_state.h"
#include "core/engine_clock.h"
#include "core/log.h"
#include "core/pack.h"
#include "core/source.h"
#include "gfxlib/gfx_cache.h"
#include "gfxlib/gfx_load.h"
#include "gfxlib/gfx_load_ahead.h"
#include "gfxlib/gfx_tables.h"
#include "mixer/mixer.h"
#include "sources/picture/picture_source.h"
#include "sources/picture/picture_source_cut.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

// Paints one picture as moving streaks, each a small clipped rectangle whose place, picture offset
// and opacity come from the engine clock and the streak's own number. The handler routes messages:
// loading reads the list file into records, msg_loaded rebuilds the collection from them, and a
// render picks one picture and runs picliner_streak for every column and band, which ends in
// picliner_paint_line. Loading has to come before msg_loaded, which starts from the pointers that
// loading left behind. Settings travel as text lines through one table of names and offsets, used
// for both saving and loading.
picliner_params picliner_default_block;
collected_pictures picliner_pictures;

namespace {

// The list's own pictures, for the life of the program (the cache and the
// collection point at them): never destroyed, so no exit-time destructor
// frees the records while the cache still names them.
std::deque<picture> &picliner_list_pictures = *new std::deque<picture>;
// The pictures the last list read gave, in list order: the head of the
// collection, which msg_loaded rebuilds.
std::vector<picture *> picliner_listed;

constexpr size_t picliner_line_max = 510;

// Valid only for a context with a block; the handler checks params before it calls a method that
// comes here.
picliner_params &block_of(source_ctx *ctx)
{
    return *static_cast<picliner_params *>(ctx->params);
}

// Whatever is not set here stays 0. With v5 and v7 at 0 the streak number drops out of the place,
// so all 16 streaks land on the same column until one of the two is raised.
void picliner_defaults()
{
    picliner_params &p = picliner_default_block;
    memset(&p, 0, sizeof p);
    p.v1 = 16, p.v2 = 1000, p.v3 = 1, p.v4 = 200, p.v8 = 1, p.v9_s = 1;
    p.v10 = 255, p.v11 = 1000, p.v12 = 128;
    p.keep_bg = 1, p.hor = 1;
}

void picliner_load_picture(const std::string &line)
{
    const std::string path = "picliner\\" + line;
    picture pic{};
    if (gfx_picture_load_unscaled(path.c_str(), &pic) != 0) {
        engine_log("picliner error load %s", path.c_str());
        return;
    }
    // The streaks read four bytes a pixel with alpha: a picture of one byte
    // a pixel would be read past its end.
    if (pic.kind != gfx_kind_32bit) {
        engine_log("picliner skips %s: not a 32-bit picture", path.c_str());
        gfx_picture_release(&pic);
        return;
    }
    // Adding at the end of a deque leaves the earlier records where they are, so pointers already
    // handed out stay good; a vector could move them. The copy takes over the pixels, so pic is
    // not released on this path.
    picliner_list_pictures.push_back(pic);
    picture *kept = &picliner_list_pictures.back();
    picliner_pictures.pictures.push_back(kept);
    picliner_listed.push_back(kept);
    // With the cache full the picture still belongs to the collection; it is only not registered
    // under its path.
    if (gfx_cache_count < gfx_cache_max)
        gfx_cache_add(kept, path.c_str(), "picliner");
}

// Shared by the load and picliner_ahead_names, so both read the same list.
std::string picliner_list_name()
{
    return std::string("picliner\\") + (config_has("picliner_list") ? config_value("picliner_list") : "list.txt");
}

void picliner_load()
{
    // Only the pointers go; the records of an earlier load stay in the deque. Clearing before the
    // read means that an unreadable list leaves no pictures, not the old ones.
    picliner_pictures.pictures.clear();
    picliner_listed.clear();
    const std::string list = picliner_list_name();
    char *data = nullptr;
    const int32_t size = pack_read_file(list.c_str(), &data);
    if (size < 0 || !data) {
        engine_log("picliner error access %s", list.c_str());
        return;
    }
    std::string line;
    // Ends the current entry: trims spaces, empties the buffer for the next one and loads the
    // name. The comment marks are tested after trimming, so an indented # line is skipped too.
    auto take = [&]() {
        const size_t a = line.find_first_not_of(' '), b = line.find_last_not_of(' ');
        const std::string text = a == std::string::npos ? std::string() : line.substr(a, b - a + 1);
        line.clear();
        if (!text.empty() && text[0] != '#' && text[0] != ';')
            picliner_load_picture(text);
    };
    // The limit counts pictures that were really added, so comments and failed loads use up none
    // of it.
    for (int32_t i = 0; i < size && picliner_pictures.pictures.size() < picliner_pictures.limit; i++) {
        const char ch = data[i];
        if (ch == '\r')
            continue;
        // Byte 0x0F ends the whole list at the start of a line, but inside a line it acts as a
        // line end. A name followed by two of them is therefore loaded, and then reading stops.
        if (ch == 0x0F && line.empty())
            break;
        if (ch == '\n' || ch == 0x0F) {
            take();
            continue;
        }
        line += ch;
        // An entry that reaches 510 characters is taken as it stands, and the characters after it
        // begin a new entry.
        if (line.size() == picliner_line_max)
            take();
    }
    // The last line may lack a line end, and its name would be lost without this.
    if (!line.empty() && picliner_pictures.pictures.size() < picliner_pictures.limit)
        take();
    pack_buffer_free(data);
}

}  // namespace

// The picture's rectangle at (sx, sy), clipped like a blit (a source
// corner above or left of the picture cut off with the frame rows it would
// cover), blended by its alpha at `level`; the frame's fourth byte gathers
// the coverage.
void picliner_paint_line(uint32_t *frame, int64_t x, int64_t y, int64_t w, int64_t h, const picture &pic,
                         int64_t sx, int64_t sy, int32_t level)
{
    picture_source_rect r{x, y, w, h, sx, sy};
    // After the clip the rectangle lies inside both frame and picture, so the loops below need no
    // bounds tests.
    if (!coltab || !picture_source_clip(r, pic))
        return;
    for (int64_t j = 0; j < r.h; j++) {
        uint8_t *d = reinterpret_cast<uint8_t *>(frame + (r.y + j) * x_res + r.x);
        const uint8_t *s = pic.pixels + ((r.sy + j) * pic.width + r.sx) * 4;
        for (int64_t i = 0; i < r.w; i++, s += 4, d += 4) {
            // Needs level in 0..255, which picliner_streak ensures: the largest cover is 255 x 255
            // = 65025, and >> 9 gives 127, the last row used. Alpha 255 at level 128 gives 32640,
            // so k = 63: the picture takes row 63, the frame row 64, and the fourth byte gains
            // 127.
            const int32_t cover = s[3] * level;
            const int32_t k = cover >> 9;
            const uint8_t *ts = coltab + k * 256, *td = coltab + (127 - k) * 256;
            for (int c = 0; c < 3; c++)
                d[c] = (uint8_t)(ts[s[c]] + td[d[c]]);
            d[3] = (uint8_t)std::min(255, d[3] + (cover >> 8));
        }
    }
}

namespace {

// Every wave takes the clock less a multiple of i, so streaks follow one another through the same
// motion. Nothing is remembered between frames: the same time and block give the same streak.
void picliner_streak(const picliner_params &p, uint32_t *frame, const picture &P, int32_t i, bool column)
{
    const int64_t t = engine_time;
    const double a = p.v9_a / 2;
    // The lag between neighbours' wobbles is v9_m plus d, and d itself swings between 0 and about
    // v9_a.
    const int64_t d = (int64_t)(a + a * picture_source_sine(t, p.v9_s));
    const double u = picture_source_sine(t - i * (p.v9_m + d), p.v8);
    int64_t ox = 0, oy = 0;
    // A picture exactly as wide as the frame has no sideways excess to pan over, so it wobbles up
    // and down instead. At v9 = 512 the whole excess is used: a picture 384 wider than the frame
    // gives A = 192 and ox from 0 to 384.
    if (P.width == x_res) {
        const int64_t A = (int64_t)p.v9 * (P.height - y_res) / 512 / 2;
        oy = (int64_t)(A + A * u);
    } else {
        const int64_t A = (int64_t)p.v9 * (P.width - x_res) / 512 / 2;
        ox = (int64_t)(A + A * u);
    }
    const int64_t S = column ? x_res : y_res;
    // One crossing of the frame takes v2 of clock time: at v2 = 1000, t = 2250 and S = 640 this is
    // 250 x 640 / 1000 = 160. A v2 of 0, which a loaded line can set, means no travel and must not
    // reach the division.
    const int64_t travel = p.v2 ? (t % p.v2) * S / p.v2 : 0;
    const int32_t h = p.v4 / 2;
    const int64_t place = (int64_t)((double)((int64_t)p.v7 * i + p.v6 + travel) + h +
                                    h * picture_source_sine(t - (int64_t)p.v5 * i, p.v3));
    const int32_t g = p.v12 / 2;
    // The swing is added above v10, not around it. The defaults give 255 + 64 + 64 x sine, never
    // under 255, so the clamp holds them at full level; v10 has to come down before the swing
    // shows.
    const int32_t level =
        (int32_t)std::clamp<int64_t>((int64_t)(p.v10 + g + g * picture_source_sine(t - (int64_t)p.v13 * i, p.v11)), 0, 255);
    if (column) {
        int64_t x = place % x_res;
        // Mirrors the place before the picture column is chosen, so the streak travels the other
        // way while the picture itself is not mirrored.
        if (p.dirh)
            x = x_res - 1 - x;
        picliner_paint_line(frame, x, 0, 1, y_res, P, picture_source_wrap(x + ox, P.width),
                            picture_source_wrap(oy, P.height), level);
    } else {
        int64_t y = place % y_res;
        if (p.dirv)
            y = y_res - 1 - y;
        // A negative ox moves the band right instead of reading left of the picture: ox = -40
        // starts at frame column 40 and picture column 0. Bands do not wrap as columns do; what
        // passes an edge is clipped.
        picliner_paint_line(frame, std::max<int64_t>(-ox, 0), y, x_res, 11, P, std::max<int64_t>(ox, 0), oy + y, level);
    }
}

void picliner_paint(source_ctx *ctx)
{
    picliner_params &p = block_of(ctx);
    uint32_t *frame = picture_source_frame(ctx);
    if (!frame)
        return;
    if (picliner_pictures.count() == 0) {
        picture_source_clear(frame);
        return;
    }
    // The stored index may lie beyond a collection that has since become shorter, so it is clamped
    // at each render.
    const picture &P = *picliner_pictures.pictures[(size_t)std::clamp(p.photo, 0, picliner_pictures.count() - 1)];
    if (!P.pixels || P.kind != gfx_kind_32bit || P.width < 1 || P.height < 1)
        return;
    // Only slots 0 to 4 have a work buffer. It carries the painted frame to the next render, which
    // is how trails build up.
    void *keep = ctx->slot < 5 ? slot_work_a[ctx->slot] : nullptr;
    if (p.keep_bg)
        picture_source_copy(frame, keep);
    // Columns go first, so bands blend over them where they cross.
    for (int pass = 0; pass < 2; pass++)
        if (pass == 0 ? p.hor : p.ver)
            for (int32_t i = 0; i < p.v1; i++)
                picliner_streak(p, frame, P, i, pass == 0);
    // Skipped while keep_bg is off, so the buffer then keeps the last frame stored in it.
    if (p.keep_bg && keep)
        frame_copy(keep, frame);
}

void picliner_input(source_ctx *ctx)
{
    picture_source_step_keys_plain(ctx, picliner_pictures.count(), block_of(ctx).photo);
}

struct picliner_row {
    const char *name;
    size_t offset;
    bool flag;
};
#define PICLINER_INT(f) {#f, offsetof(picliner_params, f), false}
#define PICLINER_FLAG(f) {#f, offsetof(picliner_params, f), true}
// All numbers must stand before the first flag: picliner_save writes rows up to that flag, then
// the photo line, then the rest. The null name ends both loops.
const picliner_row picliner_rows[] = {
    PICLINER_INT(v1), PICLINER_INT(v2), PICLINER_INT(v3), PICLINER_INT(v4), PICLINER_INT(v5),
    PICLINER_INT(v6), PICLINER_INT(v7), PICLINER_INT(v8), PICLINER_INT(v9), PICLINER_INT(v9_m),
    PICLINER_INT(v9_s), PICLINER_INT(v9_a), PICLINER_INT(v10), PICLINER_INT(v11), PICLINER_INT(v12),
    PICLINER_INT(v13), PICLINER_FLAG(hor), PICLINER_FLAG(ver), PICLINER_FLAG(dirh), PICLINER_FLAG(dirv),
    PICLINER_FLAG(keep_bg), {nullptr, 0, false},
};
#undef PICLINER_INT
#undef PICLINER_FLAG

void picliner_load_line(source_ctx *ctx)
{
    picliner_params &p = block_of(ctx);
    const picture_source_line line = picture_source_split(ctx);
    uint8_t *bytes = reinterpret_cast<uint8_t *>(&p);
    if (line.name == "photo") {
        int32_t index = 0;
        switch (picture_source_find_name(picliner_pictures, line.value, index)) {
        case picture_source_name::found: p.photo = index; break;
        case picture_source_name::not_collected: break;
        // The value may also be an index: "3" is accepted when at least four pictures are
        // collected. Otherwise photo stays as it was.
        case picture_source_name::not_found: {
            engine_log("Picliner: image %s not found", line.value.c_str());
            const int32_t n = picture_source_int(line.value, INT32_MIN, INT32_MAX);
            if (n >= 0 && n < picliner_pictures.count())
                p.photo = n;
            break;
        }
        }
        return;
    }
    for (const picliner_row *row = picliner_rows; row->name; row++) {
        if (line.name != row->name)
            continue;
        if (row->flag)
            bytes[row->offset] = (uint8_t)picture_source_int(line.value, 0, 1);
        else {
            // These bounds are wider than the panel's bars, so the painting must cope with values
            // no bar can give, such as 0 for v2.
            const int32_t v = picture_source_int(line.value, 0, 100000);
            memcpy(bytes + row->offset, &v, 4);
        }
        return;
    }
}

void picliner_save(source_ctx *ctx)
{
    const picliner_params &p = block_of(ctx);
    const uint8_t *bytes = reinterpret_cast<const uint8_t *>(&p);
    const picliner_row *row = picliner_rows;
    for (; row->name && !row->flag; row++) {
        int32_t v;
        memcpy(&v, bytes + row->offset, 4);
        picture_source_write(ctx, "%s,%d", row->name, v);
    }
    // Written as a name, not an index, so the choice does not depend on the order of the
    // collection.
    picture_source_write(ctx, "photo,%s", picture_source_cache_name(picliner_pictures, p.photo).c_str());
    for (; row->name; row++)
        picture_source_write(ctx, "%s,%d", row->name, bytes[row->offset]);
}

}  // namespace

void picliner_handler(uint8_t code, source_ctx *ctx)
{
    const bool channel = ctx->params != nullptr;
    // The panels edit the default block, so they need no channel.
    if (code == msg_build_panels) {
        source_panel_answer(ctx, picliner_panels, picliner_panel);
    } else if (code == msg_free) {
        source_panel_release_both(picliner_panels);
    }
    switch (code) {
    case msg_load: picliner_load(); break;
    case msg_reset:
        picliner_defaults();
        if (ctx->slot < 5)
            frame_clear(frame_pool[ctx->slot]);
        break;
    case msg_input: if (channel) picliner_input(ctx); break;
    case msg_render: if (channel) picliner_paint(ctx); break;
    case msg_save: if (channel) picliner_save(ctx); break;
    case msg_load_line: if (channel) picliner_load_line(ctx); break;
    case msg_loaded:
        // Starting again from the listed pictures drops what was collected before, so a repeated
        // msg_loaded does not pile up duplicates.
        picliner_pictures.pictures = picliner_listed;
        picture_source_collect(picliner_pictures, "picliner");
        break;
    case msg_add_picture: picture_source_add_picture(picliner_pictures, ctx); break;
    default: break;
    }
    source_answer(ctx, &picliner_default_block, sizeof picliner_default_block);
}

void picliner_ahead_names(std::vector<std::string> &names)
{
    // The prefix has to match the one picliner_load_picture puts before each name, or the paths
    // decoded ahead would differ from those loaded.
    gfx_load_ahead_list_names(picliner_list_name(), "picliner\\", names);
}
