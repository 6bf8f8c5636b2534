// The banner: up to two layers of prepared texts typed out letter by letter
// over black, held, and typed again after a cycle time.
#include "sources/picture/banner.h"
#include "sources/picture/rotozoom_typer_panels.h"
#include "sources/picture/picture_sources.h"

#include "core/core_state.h"
#include "core/engine_clock.h"
#include "core/frame_pool.h"
#include "core/input_event.h"
#include "core/log.h"
#include "core/pack.h"
#include "core/source.h"
#include "gfxlib/gfx_blit.h"
#include "gfxlib/gfx_ttf.h"
#include "sources/picture/picture_source.h"

#include <algorithm>
#include <climits>
#include <cstring>

// Keeps a table of texts read from a list file and types the chosen ones into a channel's frame.
// msg_load fills banner_texts from the list and a "load" line adds one more; keys and preset lines
// then put a table index, typing times and a start time into the channel's block. Each render
// works out from engine_time and that start how many bytes are due, draws them into a cached
// picture and blits it. banner_free has to empty the table and the cache together, because the
// cache recognises a text only by its index.
banner_text banner_texts[banner_text_max];
int32_t banner_text_count;

banner_params banner_default_block;

// The fields of the text table as the original records held them: longer
// ones are refused, not cut into another name.
static constexpr size_t banner_path_max = 127;
static constexpr size_t banner_name_max = 31;
static constexpr size_t banner_font_max = 130;
static constexpr size_t banner_line_max = 1022;

// What each render slot's layers last typed: the text, the byte count and
// the picture, so a layer is typed again only when a letter is added.
struct banner_typing {
    // -1 matches no table index, so a fresh or freed entry is typed on its first draw.
    int32_t text = -1;
    int32_t bytes = -1;
    picture pic{};
};
static banner_typing banner_typed[5][2];

// The show flags and start times are not set here; they keep what the block already holds, which
// is zero at program start.
static void banner_defaults()
{
    banner_params &p = banner_default_block;
    p.banner = p.banner2 = -1;
    p.time_show = p.time2_show = 5000;
    p.pos_x = p.pos_y = p.pos2_x = p.pos2_y = -1;
    p.time_cycle = p.time2_cycle = 60000;
}

// Splits at the first '=' only: "name=a=b" gives "a=b", and a word without '=' gives an empty
// value.
static std::string banner_value(const std::string &field)
{
    const size_t eq = field.find('=');
    return eq == std::string::npos ? std::string() : field.substr(eq + 1);
}

// The words of a line are the key, the file and then options in any order. The entry is built in
// place in the first free slot and the count goes up only at the end, so a line that fails leaves
// its slot to the next call.
bool banner_load_text(const std::string &line)
{
    if (banner_text_count >= banner_text_max)
        return false;
    banner_text &t = banner_texts[banner_text_count];
    // Released first, since the assignment below overwrites the pointer to the pixels.
    gfx_picture_release(&t.pic);
    t = banner_text{};
    std::vector<std::string> f = picture_source_words(line);
    if (!f.empty()) {
        // Stored in upper case because banner_input compares it directly with the event's key.
        t.key = (char)(f[0][0] >= 'a' && f[0][0] <= 'z' ? f[0][0] - 'a' + 'A' : f[0][0]);
        if (f.size() > 1) {
            t.path = "banner\\" + f[1];
            // The default name is cut to the limit, so a long file name alone is not refused for
            // it below. "banner\" takes 7 of the 31 characters, which leaves 24 for the file.
            t.name = t.path.substr(0, banner_name_max);
        }
        // Each word sets at most one field: the first marker found anywhere in it, in the order
        // tested here.
        for (size_t i = 2; i < f.size(); i++) {
            const std::string &s = f[i];
            const std::string v = banner_value(s);
            if (s.find("name=") != std::string::npos)
                t.name = v;
            else if (s.find("font=") != std::string::npos)
                t.font = "fonts\\" + v;
            else if (s.find("size=") != std::string::npos)
                t.size = picture_source_int(v, 0, 1000);
            else if (s.find("spacing=") != std::string::npos)
                t.spacing = picture_source_float(v);
            else if (s.find("shift=") != std::string::npos)
                t.shift = picture_source_float(v);
            else if (s.find("unicode") != std::string::npos)
                t.unicode = 1;
        }
    }
    // Both names come from the line, so they are checked before a file is opened. The font is
    // optional, and an empty one passes.
    if (t.path.size() > banner_path_max || t.name.size() > banner_name_max || t.font.size() > banner_font_max ||
        !pack_name_is_safe(t.path.c_str()) || (!t.font.empty() && !pack_name_is_safe(t.font.c_str()))) {
        engine_log("> banner < text line refused: %s", line.c_str());
        return false;
    }
    char *buffer = nullptr;
    // A line without a file gets -1 here and ends in the same error as an unreadable one.
    const int32_t length = t.path.empty() ? -1 : pack_read_file(t.path.c_str(), &buffer);
    if (length < 0) {
        engine_log("> banner < error loading text file: %s", t.path.c_str());
        return false;
    }
    // The copy keeps the two-byte mark; text() skips it, and t.length is reduced to match below.
    t.data.assign(buffer, (size_t)length);
    pack_buffer_free(buffer);
    t.length = length;
    if (t.unicode) {
        // The mark and whole two-byte characters, or the file is not one.
        if (length < 2) {
            engine_log("> banner < two-byte text %s is shorter than its mark", t.path.c_str());
            return false;
        }
        // Takes off the mark and rounds down to an even count: a 13-byte file has 11 bytes after
        // its mark and keeps 10.
        t.length = (length - 2) & ~1;
    }
    gfx_ttf_text(t.text(), t.unicode, t.length, t.font.c_str(), t.size, t.spacing, t.shift, &t.pic, 0, 0, 0);
    // Set even when the rendering above gave no picture; banner_layer tests the pixels and skips
    // such a text.
    t.loaded = 1;
    banner_text_count++;
    return true;
}

void banner_free()
{
    for (banner_text &t : banner_texts) {
        gfx_picture_release(&t.pic);
        t = banner_text{};
    }
    banner_text_count = 0;
    for (auto &slot : banner_typed)
        for (banner_typing &typing : slot) {
            gfx_picture_release(&typing.pic);
            typing = banner_typing{};
        }
}

static void banner_load(source_ctx *ctx)
{
    // Without this a second load would append to the old table, and cached pictures would pass for
    // new texts with the same index.
    banner_free();
    char *buffer = nullptr;
    const int32_t length = pack_read_file("banner\\list.txt", &buffer);
    if (length < 0) {
        engine_log("Banner: error load dat\\banner\\list.txt");
        ctx->load_error = 1;
        return;
    }
    std::string line;
    auto finish = [&] {
        size_t a = line.find_first_not_of(' '), b = line.find_last_not_of(' ');
        std::string trimmed = a == std::string::npos ? std::string() : line.substr(a, b - a + 1);
        line.clear();
        if ((trimmed.empty() || (trimmed[0] != ';' && trimmed[0] != '#')) && banner_text_count < banner_text_max)
            banner_load_text(trimmed);
    };
    int32_t i = 0;
    // A 0x0F byte ends the list early, whatever follows it.
    for (; i < length && buffer[i] != 0x0F; i++) {
        const char c = buffer[i];
        if (c == '\n') {
            finish();
        } else if (c != '\r') {
            line += c;
            // An overlong line is handed over at 1022 characters, and what remains of it is read
            // as a line of its own.
            if (line.size() == banner_line_max)
                finish();
        }
    }
    // The last line may end without a newline.
    if (!line.empty())
        finish();
    pack_buffer_free(buffer);
}

// Growth is linear and starts with one byte at once: with length 11 and time_show 5000, elapsed 0
// gives 1, 2500 gives 6, 4999 gives 10 and 5000 gives all 11. A two-byte text rounds down to whole
// characters, so it starts empty. A time_show of 0 shows everything without reaching the division,
// provided elapsed is not negative; banner_layer sees to that.
int32_t banner_typed_bytes(int64_t elapsed, int32_t time_show, int32_t length, bool two_byte)
{
    if (length <= 0)
        return 0;
    int64_t n = length;
    if (elapsed < time_show)
        n = elapsed * (length - 1) / time_show + 1;
    n = std::clamp<int64_t>(n, 0, length);
    if (two_byte)
        n &= ~(int64_t)1;
    return (int32_t)n;
}

// start is a reference into the channel's block, so a restart made here lasts into the following
// renders.
static void banner_layer(uint32_t *frame, int slot, int layer, int32_t index, int32_t &start, int32_t time_show,
                         int32_t time_cycle, int32_t pos_x, int32_t pos_y)
{
    if (index < 0 || index >= banner_text_count)
        return;
    const banner_text &t = banner_texts[index];
    // A text whose whole rendering failed (no font) cannot be typed either.
    if (!t.loaded || t.length < 0 || !t.pic.pixels)
        return;
    const int32_t now = engine_time;
    int64_t elapsed = (int64_t)now - start;
    // A clock that went back (a restart) starts the layer again.
    if (elapsed < 0) {
        start = now;
        elapsed = 0;
    }
    // Only the start moves; this frame still uses the old elapsed time, and typing begins again
    // with the next one. A cycle shorter than time_show restarts the text before it is complete.
    if (elapsed > time_cycle)
        start = now;
    const int32_t bytes = banner_typed_bytes(elapsed, time_show, t.length, t.unicode);
    banner_typing &typing = banner_typed[slot][layer];
    // A missing picture also counts as a change, so a failed rendering is tried again on the next
    // frame.
    if (typing.text != index || typing.bytes != bytes || !typing.pic.pixels) {
        // The pixels still hold the previous typing, perhaps of another text, and are zeroed
        // before the picture is drawn into again.
        if (typing.pic.pixels)
            memset(typing.pic.pixels, 0, (size_t)gfx_picture_bytes(typing.pic));
        gfx_ttf_text(t.text(), t.unicode, bytes, t.font.c_str(), t.size, t.spacing, t.shift, &typing.pic, 0, 0, 1);
        typing.text = index;
        typing.bytes = bytes;
    }
    const picture &pic = typing.pic;
    if (!pic.pixels || pic.kind != gfx_kind_8bit)
        return;
    int32_t x = pos_x, y = pos_y;
    // pos_x alone decides: at -1 pos_y is ignored too. In a 1920x1080 frame a 600x100 picture
    // lands at x 660, y 979.
    if (pos_x == -1) {
        x = (x_res - pic.width) / 2;
        y = y_res - pic.height - 1;
    }
    gfx_blit8(frame, x, y, -1, -1, &pic, 0, 0, 255);
}

static void banner_paint(source_ctx *ctx)
{
    banner_params &p = *static_cast<banner_params *>(ctx->params);
    uint32_t *frame = picture_source_frame(ctx);
    frame_clear(frame);
    // show at 0 blanks both layers, even when show2 is 1; at 2 it hides only the first.
    if (p.show == 0)
        return;
    // Caps the slot at the last of the five rows of banner_typed.
    const int slot = std::min<int>(ctx->slot, 4);
    if (p.banner != -1 && p.show == 1)
        banner_layer(frame, slot, 0, p.banner, p.start, p.time_show, p.time_cycle, p.pos_x, p.pos_y);
    if (p.banner2 != -1 && p.show2 == 1)
        banner_layer(frame, slot, 1, p.banner2, p.start2, p.time2_show, p.time2_cycle, p.pos2_x, p.pos2_y);
}

// Names are compared exactly, and of two equal names the earlier entry wins.
static int32_t banner_find(const std::string &name)
{
    for (int32_t i = 0; i < banner_text_count; i++)
        if (banner_texts[i].name == name)
            return i;
    return -1;
}

static void banner_load_line(source_ctx *ctx)
{
    banner_params &p = *static_cast<banner_params *>(ctx->params);
    picture_source_line line = picture_source_split(ctx);
    const std::string &v = line.value;
    if (line.name == "load") {
        if (banner_text_count < banner_text_max)
            banner_load_text(v);
    } else if (line.name == "banner" || line.name == "banner2") {
        const int32_t i = banner_find(v);
        if (i < 0)
            return;
        // Choosing a text puts its layer back to the centred place, so position lines take effect
        // only after the text's line; banner_save writes them in that order.
        const bool first = line.name == "banner";
        (first ? p.banner : p.banner2) = i;
        (first ? p.pos_x : p.pos2_x) = -1;
        (first ? p.pos_y : p.pos2_y) = -1;
    } else if (line.name == "time_show") {
        p.time_show = picture_source_int(v, 0, banner_time_max);
    } else if (line.name == "time2_show") {
        p.time2_show = picture_source_int(v, 0, banner_time_max);
    } else if (line.name == "time_cycle") {
        p.time_cycle = picture_source_int(v, 0, banner_time_max);
    } else if (line.name == "time2_cycle") {
        p.time2_cycle = picture_source_int(v, 0, banner_time_max);
    } else if (line.name == "show") {
        p.show = 1;
        // Typing starts when the line is read, not at a time stored in the preset.
        p.start = engine_time;
    } else if (line.name == "show2") {
        p.show2 = 1;
        p.start2 = engine_time;
    } else if (line.name == "pos_x") {
        p.pos_x = picture_source_int(v, INT32_MIN, INT32_MAX);
    } else if (line.name == "pos_y") {
        p.pos_y = picture_source_int(v, INT32_MIN, INT32_MAX);
    } else if (line.name == "pos2_x") {
        p.pos2_x = picture_source_int(v, INT32_MIN, INT32_MAX);
    } else if (line.name == "pos2_y") {
        p.pos2_y = picture_source_int(v, INT32_MIN, INT32_MAX);
    }
}

static void banner_save(source_ctx *ctx)
{
    const banner_params &p = *static_cast<const banner_params *>(ctx->params);
    // A layer without a text has no name to write.
    if (p.banner >= 0 && p.banner < banner_text_count)
        picture_source_write(ctx, "banner,%s", banner_texts[p.banner].name.c_str());
    if (p.banner2 >= 0 && p.banner2 < banner_text_count)
        picture_source_write(ctx, "banner2,%s", banner_texts[p.banner2].name.c_str());
    picture_source_write(ctx, "time_show,%d", p.time_show);
    picture_source_write(ctx, "time2_show,%d", p.time2_show);
    picture_source_write(ctx, "time_cycle,%d", p.time_cycle);
    picture_source_write(ctx, "time2_cycle,%d", p.time2_cycle);
    picture_source_write(ctx, "pos_x,%d", p.pos_x);
    picture_source_write(ctx, "pos_y,%d", p.pos_y);
    picture_source_write(ctx, "pos2_x,%d", p.pos2_x);
    picture_source_write(ctx, "pos2_y,%d", p.pos2_y);
    // Written whatever the current flags are, so a loaded preset starts typing both layers.
    picture_source_write(ctx, "show");
    picture_source_write(ctx, "show2");
}

static void banner_input(source_ctx *ctx)
{
    banner_params &p = *static_cast<banner_params *>(ctx->params);
    const input_event *ev = ctx->input;
    if (!ev || ev->type != input_key_down)
        return;
    // With ctrl held no text is chosen, but S and H below still work. The first loaded text with
    // the key wins; left alt sends it to the second layer.
    if (!ev->ctrl)
        for (int32_t i = 0; i < banner_text_count; i++)
            if (banner_texts[i].loaded && (uint8_t)banner_texts[i].key == ev->key) {
                if (ev->lalt) {
                    p.banner2 = i;
                    p.show2 = 0;
                    p.time2_show = 5000;
                } else {
                    p.banner = i;
                    // The chosen text waits unseen until S starts it, and the whole channel stays
                    // black meanwhile.
                    p.show = 0;
                    p.time_show = 5000;
                    p.time2_show = 5000;
                }
                break;
            }
    // Not an alternative to the choice above: a text whose key is S is chosen and started by the
    // same press.
    if (ev->key == 'S') {
        p.show = p.show2 = 1;
        p.start = p.start2 = engine_time;
    } else if (ev->key == 'H') {
        p.show = p.show2 = 2;
    }
}

void banner_handler(uint8_t code, source_ctx *ctx)
{
    // Without a channel block only the codes that do not read one go through; any other becomes
    // 0xFF and falls to default.
    switch (ctx->params || code == msg_reset || code == msg_load || code == msg_free || code == msg_build_panels
                ? code
                : 0xFF) {
    case msg_load: banner_load(ctx); break;
    case msg_reset: banner_defaults(); break;
    case msg_deactivate: banner_defaults(); break;
    case msg_input: banner_input(ctx); break;
    case msg_render: banner_paint(ctx); break;
    case msg_save: banner_save(ctx); break;
    case msg_load_line: banner_load_line(ctx); break;
    case msg_free:
        banner_free();
        source_panel_release_both(banner_panels);
        break;
    case msg_build_panels: source_panel_answer(ctx, banner_panels, banner_panel); break;
    default: break;
    }
    // Runs after every code, including those the switch ignored.
    source_answer(ctx, &banner_default_block, sizeof banner_default_block);
}
