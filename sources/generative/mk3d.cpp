// mk-3d, the 3D model viewer: the handler, the model list "3dview\list.txt"
// with its morph sequences, the texture table, reset and release. The
// paint that answers a render lives in mk3d_render.cpp.
//
// Threads: see mk3d.h. The globals here are written by msg_load and
// msg_loaded on the engine thread before any channel renders.
#include "sources/generative/mk3d.h"
#include "sources/generative/mk3d_render.h"

#include "core/core_state.h"
#include "core/frame_pool.h"
#include "core/log.h"
#include "core/pack.h"
#include "core/rows.h"
#include "core/source.h"
#include "core/text.h"
#include "gfxlib/gfx_cache.h"
#include "gfxlib/gfx_picture.h"
#include "sources/picture/picture_source.h"
#include "sources/picture/source_panel.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

// Reads the model list, groups its entries into morph sequences, collects textures, fills the
// default parameter block and routes the engine's messages. On msg_load, each used line goes
// through list_entry to the model readers and then to sequence_bookkeeping, which depends on the
// order of the lines. msg_loaded must come later, because loading sets the texture pointers to
// null before collect_textures fills them.
int32_t mk3d_model_count;
int32_t mk3d_entry_sequence[mk3d_entry_max];
mk3d_sequence mk3d_sequences[mk3d_sequence_max];
// Holds the index of the newest sequence, not a number of sequences: -1 with none, 0 after the
// first.
int32_t mk3d_sequence_count = -1;
picture *mk3d_textures[mk3d_texture_max];
int32_t mk3d_texture_count;
mk3d_params mk3d_defaults;

namespace {

constexpr size_t list_line_max = 510;
constexpr size_t path_max = mk3d_name_size - 1;
constexpr size_t word_max = 15;

// A duration of 0 (empty, not a number) or below plays for a second.
int32_t sequence_duration(std::string_view field)
{
    const int32_t ms = text_atoi(field);
    return ms <= 0 ? 1000 : ms;
}

// "is" opens a sequence with this entry as its first key, "if" adds the entry to the newest one,
// and an empty word leaves it alone. With "a.3d,is,500" as entry 0 and "b.3d,if,0" as entry 1,
// sequence 0 gets entries 0 and 1, durations 500 and 1000, and count 2.
void sequence_bookkeeping(int32_t entry, std::string_view word, std::string_view duration, std::string_view once)
{
    if (word.empty()) {
        mk3d_entry_sequence[entry] = -1;
    } else if (word == "is") {
        if (mk3d_sequence_count + 1 >= mk3d_sequence_max)
            return;
        mk3d_sequence &s = mk3d_sequences[++mk3d_sequence_count];
        s = {};
        s.start = -1;
        s.count = 1;
        s.durations[0] = sequence_duration(duration);
        s.entries[0] = entry;
        // Anything but the exact word, an empty field included, repeats; the list reader has
        // already lowered the case.
        s.loop = once == "once" ? 0 : 1;
        mk3d_entry_sequence[entry] = mk3d_sequence_count;
    } else if (word == "if") {
        // Without an opened sequence there is nothing to join, and index -1 would reach before the
        // array.
        if (mk3d_sequence_count < 0) {
            mk3d_entry_sequence[entry] = -1;
            return;
        }
        mk3d_sequence &s = mk3d_sequences[mk3d_sequence_count];
        if (s.count >= mk3d_key_max)
            return;
        mk3d_entry_sequence[entry] = mk3d_sequence_count;
        s.entries[s.count] = entry;
        s.durations[s.count] = sequence_duration(duration);
        s.count++;
    }
}

// One used line of the list: its models and its place in the sequences.
void list_entry(int32_t entry, std::string_view line)
{
    std::string_view fields[4];
    for (int i = 0; i < 4; i++)
        fields[i] = text_trim_blanks(text_field(line, i, ','));
    const std::string path = "3dview\\" + std::string(fields[0]);
    // Checked before any model is read. A refused line still uses up its entry number, because the
    // caller counts it, so the numbers of later entries do not shift.
    if (path.size() > path_max || fields[1].size() > word_max || fields[2].size() > word_max ||
        fields[3].size() > word_max) {
        engine_log("3dview: list line %d refused: a field is too long", (int)entry);
        mk3d_entry_sequence[entry] = -1;
        return;
    }
    // The tests need lower case, which mk3d_read_list provides. A name with neither ending loads
    // no model but keeps its entry.
    const bool is_3d = path.size() >= 3 && path.compare(path.size() - 3, 3, ".3d") == 0;
    const bool is_3ds = path.size() >= 4 && path.compare(path.size() - 4, 4, ".3ds") == 0;
    // The file is read anew for each bank and channel: channels render at the same time and write
    // into their own model copies, so sharing one would be a data race.
    for (int bank = 0; bank < mk3d_bank_count; bank++)
        for (int channel = 0; channel < mk3d_channel_count; channel++) {
            mk3d_model *model = &mk3d_models[bank][entry][channel];
            if (is_3d)
                mk3d_read_3d(path.c_str(), model);
            else if (is_3ds)
                mk3d_read_3ds(path.c_str(), model);
        }
    sequence_bookkeeping(entry, fields[1], fields[2], fields[3]);
}

}  // namespace

// Must not run during a render, which reads these tables without a lock. The texture table stays
// as it is.
void mk3d_clear_list()
{
    for (auto &bank : mk3d_models)
        for (auto &entry : bank)
            for (mk3d_model &model : entry) {
                mk3d_model_release(&model);
                model.name[0] = 0;
            }
    mk3d_model_count = 0;
    std::fill(std::begin(mk3d_entry_sequence), std::end(mk3d_entry_sequence), 0);
    std::fill(std::begin(mk3d_sequences), std::end(mk3d_sequences), mk3d_sequence{});
    mk3d_sequence_count = -1;
}

// Entry numbers go on from mk3d_model_count, so a second list without mk3d_clear_list extends the
// first; reading stops once mk3d_entry_max entries exist.
void mk3d_read_list(const char *text, int32_t length)
{
    // A line ends at LF, at 0x0F or at the end; CR is dropped; 510
    // characters end a line by themselves. A line that ends at the end of
    // the text or at 0x0F with nothing read on it ends the list.
    std::string line;
    int32_t at = 0;
    while (mk3d_model_count < mk3d_entry_max) {
        line.clear();
        bool read_any = false, ended_list = false;
        while (true) {
            if (at >= length) {
                ended_list = !read_any;
                break;
            }
            const char c = text[at++];
            if (c == '\n')
                break;
            if (c == 0x0F) {
                ended_list = !read_any;
                break;
            }
            if (c == '\r')
                continue;
            read_any = true;
            line.push_back(c);
            if (line.size() == list_line_max)
                break;
        }
        if (ended_list)
            break;
        const std::string used = text_lower(text_trim_blanks(line));
        if (!used.empty() && used[0] == ';')
            continue;
        // An empty line ended by LF gets here too and takes an entry number without a model:
        // "a.3d", an empty line, ";x" and "b.3d" become entries 0, 1 and 2, the comment taking
        // none.
        list_entry(mk3d_model_count, used);
        mk3d_model_count++;
    }
}

void mk3d_load_list()
{
    char *buffer = nullptr;
    const int32_t length = pack_read_file("3dview\\list.txt", &buffer);
    if (length >= 0) {
        mk3d_read_list(buffer, length);
        pack_buffer_free(buffer);
    }
    std::fill(std::begin(mk3d_textures), std::end(mk3d_textures), nullptr);
}

namespace {

// Packs the cache's 32-bit pictures without gaps: starting from an empty table, if cache slots 0
// and 2 qualify and 1 does not, they become textures 0 and 1. The table holds the cache's own
// pointers, not copies.
void collect_textures()
{
    const int32_t n = std::min<int32_t>(gfx_cache_count, mk3d_texture_max);
    for (int32_t i = 0; i < n && mk3d_texture_count < mk3d_texture_max; i++)
        if (gfx_cache[i] && gfx_cache[i]->pic && gfx_cache[i]->pic->kind == gfx_kind_32bit)
            mk3d_textures[mk3d_texture_count++] = gfx_cache[i]->pic;
}

void fill_defaults(mk3d_params &p)
{
    p = {};
    p.model_line = p.model_line_width = 1;
    p.model_on = 1;
    p.model_flat_level = 255;
    p.model_alfa = 255;
    p.model_dots_alfa = 16;
    p.model2_line = p.model2_line_width = 1;
    p.model2_flat_level = 255;
    p.model2_alfa = 255;
    p.model2_dots_alfa = 16;
    for (mk3d_transform *t : {&p.t1, &p.t2}) {
        t->scale = 2048;
        t->hor_e = 1000;
        t->pos_xs = t->pos_ys = t->pos_zs = 1;
        t->rot_xs = t->rot_ys = t->rot_zs = 1;
    }
    p.merge_line = p.merge_line_width = 1;
    p.merge_alfa = 255;
    p.merge_dots_alfa = 16;
    p.clear_bg = 1;
    p.levels = 255;
    std::fill(std::begin(p.col), std::end(p.col), 255);
    p.distort_level = p.distort2_level = 128;
    p.distort_component = p.distort2_component = 7;
    p.obj_morph_level = p.obj2_morph_level = 1000;
    p.obj_morph_speed = p.obj2_morph_speed = 2000;
    p.master_morph_start = -1;
    p.master_on = p.master_obj1_on = p.master_obj2_on = 1;
    p.fft_bands = p.fft_amp = p.fft_threshold = 64;
}

// The channel's kept frame is the frame pool slot numbered like it.
void reset(source_ctx *ctx)
{
    fill_defaults(mk3d_defaults);
    // Slots from mk3d_channel_count up have no kept frame, so for them the defaults alone are
    // reset.
    if (ctx->slot < mk3d_channel_count)
        frame_clear(frame_pool[pool_scratch + ctx->slot]);
}

}  // namespace

void mk3d_handler(uint8_t code, source_ctx *ctx)
{
    switch (code) {
    case msg_load:
        mk3d_load_list();
        break;
    case msg_loaded:
        collect_textures();
        break;
    case msg_reset:
        reset(ctx);
        break;
    case msg_render:
        mk3d_paint(ctx);
        break;
    case msg_save:
        mk3d_save(ctx);
        break;
    case msg_load_line:
        mk3d_load_line(ctx);
        break;
    case msg_input:
        mk3d_input(ctx);
        break;
    case msg_build_panels:
        source_panel_answer(ctx, mk3d_panels, mk3d_panel);
        break;
    case msg_free:
        mk3d_free_panels();
        break;
    default:
        break;
    }
    // Runs after every message, unhandled codes included, so a case has to leave by break and not
    // by return.
    source_answer(ctx, &mk3d_defaults, mk3d_block_size);
}
