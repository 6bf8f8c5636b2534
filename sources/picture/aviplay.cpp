// Aviplay's handler and its channel side: the defaults, the parameter
// lines it reads and writes, selecting and dropping clips, the tick and the
// input.
//
// Threads: every message here comes from the engine thread outside the
// render hand-over; msg_render (aviplay_paint.cpp) comes from every thread.
// aviplay_default_block is written only by msg_reset.
#include "sources/picture/aviplay.h"

#include "core/core_state.h"
#include "core/crand.h"
#include "core/engine_clock.h"
#include "core/input_event.h"
#include "core/log.h"
#include "core/source.h"
#include "core/text.h"
#include "platform/plat_system.h"
#include "show/midi.h"
#include "show/records.h"
#include "sources/picture/aviplay_panel.h"
#include "sources/picture/picture_source.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

// The default block is as large as every answer says: the sender copies
// 480 bytes of it into the channel's block.
static struct {
    // Has to stay the first member: the handler answers with the address of the whole storage, and
    // the receiver reads it as an aviplay_params.
    aviplay_params p;
    // Fills the storage up to aviplay_block_size, so a copy of that many bytes stays inside this
    // object.
    uint8_t rest[aviplay_block_size - sizeof(aviplay_params)];
} aviplay_default_storage;
static aviplay_params &aviplay_default_block = aviplay_default_storage.p;

aviplay_params &aviplay_default_params()
{
    return aviplay_default_storage.p;
}

// Puts the default block into its start state with no clip selected. Fields not set after the
// memset start at zero, among them the speed offset, the hold and the group countdown.
static void aviplay_defaults()
{
    aviplay_params &p = aviplay_default_block;
    // The panels select clips on this block: its decoder goes before the
    // block is cleared (not before the first reset, whose zeroed block
    // names clip 0 without holding it).
    static bool made = false;
    if (made && p.clip != -1)
        aviplay_release(p);
    made = true;
    memset(&p, 0, sizeof p);
    p.bank = aviplay_setting_bank_start;
    p.clip = -1;
    p.frame_start = p.frame_end = -1;
    p.pending_scale = -1;
    p.group_interval = 10000;
    p.xfd = aviplay_setting_xfd;
    p.xfd_start = -1;
    p.xfd_time = aviplay_setting_xfd_time;
}

// Gives null for -1 and for an index outside the list, so callers test the pointer instead of the
// index.
static aviplay_clip *aviplay_clip_of(const aviplay_params &p)
{
    return p.clip >= 0 && p.clip < aviplay_clip_count ? &aviplay_clips[p.clip] : nullptr;
}

// Fields per frame: a deinterlaced clip counts its fields.
static int32_t aviplay_d(const aviplay_clip &c)
{
    return c.deinterlace ? 2 : 1;
}

// ---- selection ----

void aviplay_release(aviplay_params &p)
{
    // The clip is looked up before p.clip is cleared below. A block without a valid clip still
    // gives up whatever its decoder holds.
    if (aviplay_clip *c = aviplay_clip_of(p)) {
        // fetch_sub returns the count before the subtraction, so left is the number of users that
        // remain.
        const int32_t left = std::atomic_ref<int32_t>(c->use_count).fetch_sub(1) - 1;
        // Every channel closes its own decoder; the clip's shared map goes
        // with its last user.
        aviplay_close_clip(*c, &p.avi);
        if (left <= 0) {
            // Brings the count back to zero if it fell below, as a negative count would keep the
            // next selection from seeing the clip as unused.
            std::atomic_ref<int32_t>(c->use_count).store(0);
            aviplay_free_clip_frames(*c);
        }
    } else {
        aviplay_release_avi(&p.avi);
    }
    p.clip = -1;
    p.frame = 0;
    p.frame_bits = nullptr;
    aviplay_vector_close();
}

void aviplay_select_clip(aviplay_params &p, int32_t n)
{
    // A refused index returns before anything is released, so the current clip plays on.
    if (n < 0 || n >= aviplay_clip_count || aviplay_clips[n].bad)
        return;
    aviplay_clip &c = aviplay_clips[n];
    // Read before the release, which closes the decoder this index belongs to.
    const int32_t remembered = p.avi.last_index;
    aviplay_release(p);
    // A preloaded clip is opened like any other: each channel reads
    // through a decoder of its own.
    aviplay_open_clip(c, &p.avi);
    // By now the old clip is already gone, so a failed opening leaves the channel without a clip.
    if (!p.avi.ok || c.bad) {
        aviplay_release_avi(&p.avi);
        p.clip = -1;
        return;
    }
    plat_clipboard_set(c.path);
    // The last user freed the shared map, so the first new one builds it. The test has to run
    // before this channel adds itself to the count.
    if (std::atomic_ref<int32_t>(c.use_count).load() == 0)
        aviplay_build_stretch_map(c);
    p.range_length = c.frame_count;
    p.clip = n;
    p.base_time = engine_time;
    p.bank = c.bank;
    // Converts a time in milliseconds to a frame and stores it in the shared clip: 2000 at 25 fps
    // gives frame 50. A time of -1 means none was given.
    if (c.start_time != -1)
        c.start_frame = (int32_t)std::min(c.start_time * c.fps / 1000.0, (double)INT32_MAX);
    if (c.end_time != -1)
        c.end_frame = (int32_t)std::min(c.end_time * c.fps / 1000.0, (double)INT32_MAX);
    // An end before the start, a start past the last frame or a value below -1 drops both limits.
    if ((c.start_frame != -1 && c.end_frame != -1 && c.end_frame < c.start_frame) || c.frame_count < c.start_frame ||
        c.start_frame < -1 || c.end_frame < -1) {
        engine_log("aviplay: illegal start/end frame/time");
        c.start_frame = c.end_frame = -1;
    }
    // From here the channel counts frames from range_start. With 500 frames, a start of 100 and an
    // end of 199 the length is 100 and the channel plays 0 to 99; without an end the length is
    // 400.
    p.range_start = c.start_frame == -1 ? 0 : c.start_frame;
    p.range_length -= p.range_start;
    if (c.end_frame != -1 && c.end_frame < c.frame_count)
        p.range_length = c.end_frame - p.range_start + 1;
    if (p.range_length < 1) {
        // A start at the very end leaves nothing to play: the whole clip.
        engine_log("aviplay: illegal start/end frame/time");
        c.start_frame = c.end_frame = -1;
        p.range_start = 0;
        p.range_length = c.frame_count;
    }
    p.frame_start = 0;
    p.frame_end = p.range_length - 1;
    p.backward = 0;
    // p.frame counts fields on a deinterlaced clip while frame_start counts frames, hence the
    // factor. With keep_position the new clip continues at the index the old one had reached.
    p.base_frame = p.frame = p.keep_position ? remembered : p.frame_start * aviplay_d(c);
    // Counted only after the opening succeeded, so each increment is matched by one
    // aviplay_release.
    std::atomic_ref<int32_t>(c.use_count).fetch_add(1);
    p.direct_stream = c.direct_stream;
    p.rewind_forward = p.rewind_backward = p.frame_shift = 0;
    if (p.xfd)
        p.xfd_start = engine_time;
}

// The first clip (other than `except`) whose path or name is `word`.
static int32_t aviplay_find(const char *word, int32_t except = -1)
{
    // Without this test an empty word would match a clip whose name is empty.
    if (!word[0])
        return -1;
    for (int32_t i = 0; i < aviplay_clip_count; i++)
        if (i != except && (strcmp(aviplay_clips[i].path, word) == 0 || strcmp(aviplay_clips[i].name, word) == 0))
            return i;
    return -1;
}

static void aviplay_random_seek(aviplay_params &p)
{
    const aviplay_clip *c = aviplay_clip_of(p);
    if (!c)
        return;
    // Both ends can be drawn: frames 10 to 19 of a deinterlaced clip give lo = 20 and span = 19,
    // so the result lies in 20 to 38. An empty range gives lo.
    const int64_t d = aviplay_d(*c), lo = p.frame_start * d, span = p.frame_end * d - lo + 1;
    p.frame = p.base_frame = (int32_t)(lo + (span > 0 ? crand() % span : 0));
    // Moves the time anchor together with the frame; otherwise the next tick would add the time
    // played before the jump.
    p.base_time = engine_time;
}

// A random member of the channel's group; false (and group play off)
// when the group has none.
static bool aviplay_group_pick(aviplay_params &p)
{
    char group[aviplay_word_size];
    snprintf(group, sizeof group, "%s", p.group_name);
    // Counts the members first, so that a single random number can choose among them. An empty
    // group name counts nobody, although clips without a group would compare equal to it.
    int32_t count = 0;
    for (int32_t i = 0; i < aviplay_clip_count; i++)
        count += group[0] && strcmp(aviplay_clips[i].group, group) == 0;
    if (count == 0) {
        p.group_countdown = 0;
        return false;
    }
    // The && lets pick fall only on members: with pick = 1 the first member is passed over and the
    // second is selected.
    int32_t pick = crand() % count;
    for (int32_t i = 0; i < aviplay_clip_count; i++)
        if (strcmp(aviplay_clips[i].group, group) == 0 && pick-- == 0) {
            aviplay_select_clip(p, i);
            break;
        }
    return true;
}

// ---- tick ----

void aviplay_stop(aviplay_params &p)
{
    aviplay_release(p);
    p.hold = 0;
    p.rewind_forward = p.rewind_backward = 0;
    // With group play on, the end of a clip leads to another member and a fresh countdown.
    // Otherwise the channel stays empty.
    if (p.group_countdown != 0 && aviplay_group_pick(p))
        p.group_countdown = p.group_interval;
}

// Moves the channel on by one tick. The frame is worked out from an anchor, base_time and
// base_frame, and not added up step by step, so uneven ticks cause no drift. Whatever changes
// direction, speed or position therefore has to set a new anchor as well.
void aviplay_tick(aviplay_params &p, int32_t step)
{
    aviplay_clip *c = aviplay_clip_of(p);
    if (!c)
        return;
    const int32_t d = aviplay_d(*c);
    // The range in the units of p.frame, which are fields on a deinterlaced clip.
    const int64_t lo = (int64_t)p.frame_start * d, hi = (int64_t)p.frame_end * d;
    const int32_t now = engine_time;
    // A timeline clip follows engine_time alone: at 25 fps, time 2000 is frame 50, and fps_scale
    // shifts it by whole frames. The return skips group play, rewinding, hold and looping.
    if (c->timeline) {
        const double f = std::floor(now / (1000.0 / c->fps)) + p.fps_scale;
        p.frame = (int32_t)std::clamp(f, (double)INT32_MIN, (double)INT32_MAX);
        if (p.frame > hi)
            p.frame = (int32_t)(hi - 1);
        return;
    }
    if (p.group_countdown != 0) {
        p.group_countdown -= step;
        if (p.group_countdown < 1) {
            if (aviplay_group_pick(p))
                p.group_countdown = p.group_interval;
            c = aviplay_clip_of(p);
            if (!c)
                return;
        }
    }
    // Shifting base_time changes the elapsed time. The sign s makes rewind_forward raise the frame
    // number and rewind_backward lower it in either playing direction.
    const int32_t s = p.backward ? -1 : 1;
    if (p.rewind_forward)
        p.base_time -= s * p.rewind_forward;
    if (p.rewind_backward)
        p.base_time += s * p.rewind_backward;
    // A new speed is taken over once it has stood still from one tick to the next. The anchor
    // moves to the current frame at that moment, because the new rate would otherwise apply to all
    // the time since the old anchor and make the picture jump.
    if (p.fps_scale == p.pending_scale) {
        p.speed_scale = p.fps_scale;
        p.base_time = now;
        p.base_frame = p.frame;
        p.pending_scale = -1;
    }
    if (p.fps_scale != p.speed_scale)
        p.pending_scale = p.fps_scale;
    if (!p.hold) {
        // Milliseconds per frame, with 128 / 128 as normal speed. At 25 fps a speed_scale of 0
        // gives 40, 128 gives 20 and -64 gives 80; -128 makes the duration infinite, so the
        // elapsed time adds nothing and the clip stands still.
        const double per_frame = 1000.0 / (c->fps * 0.0078125 * (p.speed_scale + 128));
        double pos = (double)(float)p.frame_shift + (double)(float)p.base_frame +
                     s * (double)((int64_t)now - p.base_time) / per_frame;
        if (!std::isfinite(pos))
            pos = p.base_frame;
        // A damaged rate or an anchor far back must not reach the integer.
        pos = std::clamp(pos, -1e9, 1e9);
        p.frame_pos = (float)pos;
        p.frame = (int32_t)pos;
    } else {
        // While held, the clock has no effect and only the wheel moves the frame. Its step is used
        // once and then cleared.
        p.hold_frame += p.hold_step;
        p.frame = p.hold_frame + p.frame_shift;
        p.hold_step = 0;
    }
    const int64_t len = (int64_t)(p.frame_end - p.frame_start) * d + 1;
    if (p.frame_end <= p.frame_start) {
        // A range of one frame (or none: its end before its start) holds
        // its start, as the paint shows it.
        p.frame = (int32_t)lo;
        return;
    }
    if (p.frame > hi) {
        if (c->next[0]) {
            const int32_t n = aviplay_find(c->next, p.clip);
            if (n < 0)
                engine_log("AVIPLAY: next file %s not found", c->next);
            else
                aviplay_select_clip(p, n);
        } else if (c->loop && !c->pingpong) {
            // Carries the overshoot into the new round: with a range of 0 to 99, frame 100 becomes
            // 0 and frame 102 becomes 2.
            const int64_t over = p.frame - hi;
            p.base_time = now;
            p.base_frame = (int32_t)lo;
            p.frame = (int32_t)(over % len - 1 + lo);
            if (!p.rewind_forward)
                p.backward = 0;
            if (p.xfd)
                p.xfd_start = now;
        } else if (c->loop) {
            // At the upper end a pingpong clip turns round and counts down from hi.
            p.base_time = now;
            p.backward = 1;
            p.base_frame = p.frame = (int32_t)hi;
        } else {
            aviplay_stop(p);
        }
    } else if (p.frame < lo) {
        if (c->prev[0]) {
            const int32_t n = aviplay_find(c->prev, p.clip);
            if (n < 0)
                engine_log("AVIPLAY: prev file %s not found for %s", c->prev, c->path);
            else {
                aviplay_select_clip(p, n);
                // The selection has just set the clip to its start and to forward play, so the
                // jump to its end and the backward direction have to follow it. If the opening
                // failed there is no clip to move.
                if (const aviplay_clip *pc = aviplay_clip_of(p)) {
                    p.base_frame = p.frame = p.frame_end * aviplay_d(*pc);
                    p.base_time = now;
                    p.backward = 1;
                }
            }
        } else if (c->loop && !c->pingpong) {
            // The mirror of the wrap at the end: with a range of 0 to 99, frame -1 becomes 99 and
            // frame -3 becomes 97.
            const int64_t under = lo - p.frame;
            p.base_time = now;
            p.base_frame = p.frame = (int32_t)(hi - under % len + 1);
            if (!p.rewind_backward)
                p.backward = 1;
            if (p.xfd)
                p.xfd_start = now;
        } else if (c->loop) {
            p.base_time = now;
            p.backward = 0;
            p.base_frame = p.frame = (int32_t)(lo + 1);
        } else {
            aviplay_stop(p);
        }
    }
}

// ---- parameter lines ----

static void aviplay_load_line(aviplay_params &p, const source_ctx *ctx)
{
    // Handles one parameter line; an unknown keyword has no effect. Keywords that change the clip,
    // such as loop and pingpong, do nothing while none is selected, so the file line has to come
    // before them.
    const picture_source_line l = picture_source_split(ctx);
    const std::string &v = l.value;
    aviplay_clip *c = aviplay_clip_of(p);
    auto i = [&](int32_t lo, int32_t hi) { return picture_source_int(v, lo, hi); };
    if (l.name == "nofile")
        aviplay_release(p);
    else if (l.name == "file") {
        // The optional third field is cut from the raw line, behind the second comma. In
        // file,name,prev it is prev, compared without regard to case or surrounding blanks.
        const std::string line = ctx->line ? ctx->line : "";
        const size_t first = line.find(',');
        const size_t second = first == std::string::npos ? first : line.find(',', first + 1);
        const std::string third =
            second == std::string::npos ? std::string() : text_lower(text_trim_blanks(line.substr(second + 1)));
        // Taken before the selection closes the old decoder, so that prev can continue from the
        // same index.
        const int32_t asked = p.avi.last_index;
        const int32_t n = aviplay_find(v.c_str());
        if (n < 0 || aviplay_clips[n].bad)
            aviplay_release(p);
        else {
            aviplay_select_clip(p, n);
            if (third == "prev" && p.clip >= 0)
                p.base_frame = p.frame = asked;
        }
    } else if (l.name == "frame") {
        // Only the anchor is set here; the next tick works out p.frame from it.
        p.base_time = engine_time;
        p.base_frame = i(-1000000000, 1000000000);
    } else if (l.name == "frame_start" || l.name == "frame_end") {
        // Held inside the clip's range, so the paint's wrap always ends.
        const int32_t hi = c ? std::max(p.range_length - 1, 0) : 1000000000;
        (l.name == "frame_start" ? p.frame_start : p.frame_end) = i(0, hi);
    } else if (l.name == "frame_rate") {
        // Read and kept by older saves; the clip's own rate rules.
    } else if (l.name == "dir_forward")
        p.backward = 0;
    else if (l.name == "dir_backward")
        p.backward = 1;
    else if (l.name == "xfd")
        p.xfd = v.empty() || v == "on" ? 1 : v == "off" ? 0 : i(INT32_MIN, INT32_MAX) != 0;
    else if (l.name == "xfd_time")
        p.xfd_time = i(0, 5000);
    else if (l.name == "loop" && c)
        c->loop = 1;
    else if (l.name == "noloop" && c)
        c->loop = 0;
    else if (l.name == "pingpong" && c)
        c->pingpong = 1;
    else if (l.name == "rewind_forward")
        p.rewind_forward = i(0, 100000);
    else if (l.name == "rewind_backward")
        p.rewind_backward = i(0, 100000);
    else if (l.name == "rand_frame")
        p.rand_frame = 1;
    else if (l.name == "mouse_pos")
        p.mouse_pos = 1;
    else if (l.name == "rand_seek")
        aviplay_random_seek(p);
    else if (l.name == "fps_scale")
        p.fps_scale = i(-128, 128);
    else if (l.name == "bank")
        p.bank = i(0, aviplay_banks - 1);
    else if (l.name == "load" && aviplay_clip_count < aviplay_max_clips)
        aviplay_parse_list_line(v, nullptr);
}

static void aviplay_save(const aviplay_params &p, const source_ctx *ctx)
{
    // The file line goes first because reading it selects the clip, which resets position, range,
    // direction, rewinding and bank. The later lines then put the saved values back.
    if (const aviplay_clip *c = aviplay_clip_of(p)) {
        picture_source_write(ctx, "file,%s", c->path);
        picture_source_write(ctx, "frame,%d", p.frame);
        if (p.frame_start != c->start_frame)
            picture_source_write(ctx, "frame_start,%d", p.frame_start);
        if (p.frame_end != c->end_frame)
            picture_source_write(ctx, "frame_end,%d", p.frame_end);
        picture_source_write(ctx, p.backward ? "dir_backward" : "dir_forward");
        picture_source_write(ctx, c->loop ? "loop" : "noloop");
        if (c->pingpong)
            picture_source_write(ctx, "pingpong");
        if (c->deinterlace)
            picture_source_write(ctx, "deinterlace");
        picture_source_write(ctx, "xfd,%d", p.xfd);
        picture_source_write(ctx, "xfd_time,%d", p.xfd_time);
    } else {
        picture_source_write(ctx, "nofile");
    }
    if (p.rewind_forward)
        picture_source_write(ctx, "rewind_forward,%d", p.rewind_forward);
    if (p.rewind_backward)
        picture_source_write(ctx, "rewind_backward,%d", p.rewind_backward);
    if (p.rand_frame)
        picture_source_write(ctx, "rand_frame");
    if (p.mouse_pos)
        picture_source_write(ctx, "mouse_pos");
    picture_source_write(ctx, "fps_scale,%d", p.fps_scale);
    picture_source_write(ctx, "bank,%d", p.bank);
}

// ---- input ----

inline constexpr uint8_t aviplay_vk_minus = 0xBD, aviplay_vk_plus = 0xBB;
// The numeric keypad has key codes of its own, which aviplay_key treats like the main minus and
// plus.
inline constexpr uint8_t aviplay_vk_subtract = 0x6D, aviplay_vk_add = 0x6B;

static void aviplay_bank_step(aviplay_params &p, int32_t step)
{
    // The remainder of a negative number is negative in C++, so the bank count is added before the
    // second remainder. Stepping down from bank 0 thus ends at the last bank.
    p.bank = ((p.bank + step) % aviplay_banks + aviplay_banks) % aviplay_banks;
}

static void aviplay_ctrl_key(aviplay_params &p, uint8_t key)
{
    aviplay_clip *c = aviplay_clip_of(p);
    if (!c)
        return;
    const int32_t d = aviplay_d(*c);
    // The range limits count frames, so a field number is halved first: field 51 belongs to frame
    // 25.
    const int32_t current = c->deinterlace ? p.frame / 2 : p.frame;
    switch (key) {
    case 'A': p.xfd = !p.xfd; break;
    case 'E': p.keep_position = !p.keep_position; break;
    case 'R': aviplay_random_seek(p); break;
    // Both rewinds act on every tick until the key is released, which aviplay_input handles.
    case 'W': p.rewind_forward = 250; break;
    case 'Q': p.rewind_backward = 500; break;
    case 'T': p.rand_frame = 1; break;
    case 'X': p.mouse_pos = 1; break;
    // This and the loop switch below belong to the clip, not to the channel, so they affect every
    // channel that plays it.
    case 'P': c->pingpong = !c->pingpong; break;
    case 'L': c->loop = !c->loop; break;
    case 'G':
        // Group play starts only from a clip that has a group. The name is copied, so it survives
        // the change to other clips.
        if (p.group_countdown == 0 && c->group[0]) {
            p.group_countdown = p.group_interval;
            snprintf(p.group_name, sizeof p.group_name, "%s", c->group);
        } else
            p.group_countdown = 0;
        break;
    case 'V':
        p.vector_save = !p.vector_save;
        if (!p.vector_save)
            aviplay_vector_close();
        break;
    case 'S': {
        const int fd = plat_open_append("avi_list.txt");
        if (fd >= 0) {
            char line[aviplay_path_size + 8];
            const int n = snprintf(line, sizeof line, "_ _ %s\n", c->path);
            // snprintf returns the length it wanted to write, which can exceed the buffer, or a
            // negative value on error. The limit keeps the write to the characters really stored.
            const size_t length = n < 0 ? 0 : std::min((size_t)n, sizeof line - 1);
            if (!plat_write_all(fd, line, length))
                engine_log("error saving %s", "avi_list.txt");
            plat_close(fd);
        }
        break;
    }
    case 'D':
        // The shared data is dropped before the switch flips, and the map is then built again for
        // the new setting.
        aviplay_free_clip_frames(*c);
        c->deinterlace = !c->deinterlace;
        aviplay_build_stretch_map(*c);
        break;
    case 'F': c->field_parity = !c->field_parity; break;
    case 'I':
        // The new start has to leave at least one frame between itself and the end: with an end of
        // 99, frame 97 is accepted and 98 is not.
        if (p.frame_end > current + 1)
            p.frame_start = current;
        break;
    case 'O':
        if (current > p.frame_start + 1)
            p.frame_end = current;
        break;
    case 'Y': p.frame_start = 0; break;
    case 'U': p.frame_end = p.range_length - 1; break;
    default: break;
    }
    (void)d;
}

static void aviplay_key(aviplay_params &p, const input_event &ev)
{
    const uint8_t key = ev.key;
    const bool lctrl = ev.lctrl, lalt = ev.lalt, shift = ev.shift;
    const bool plain = !ev.ctrl && !lalt && !shift;
    const bool digit = key >= '0' && key <= '9';
    const bool minus = key == aviplay_vk_minus || key == aviplay_vk_subtract;
    const bool plus = key == aviplay_vk_plus || key == aviplay_vk_add;
    if (digit) {
        // The modifiers choose the tens of the bank: none 0, left Ctrl 10, left Alt 20, both 30,
        // Shift 40, all three 50. Left Ctrl with 7 selects bank 17.
        const int32_t k = key - '0';
        if (plain)
            p.bank = k;
        else if (lctrl && !lalt && !shift)
            p.bank = 10 + k;
        else if (lalt && !ev.ctrl && !shift)
            p.bank = 20 + k;
        else if (lctrl && lalt && !shift)
            p.bank = 30 + k;
        else if (shift && !ev.ctrl && !lalt)
            p.bank = 40 + k;
        else if (lctrl && lalt && shift)
            p.bank = 50 + k;
        return;
    }
    if (minus || plus) {
        if (lctrl && !lalt && !shift) {
            p.bank += minus ? -10 : 10;
            if (p.bank < 0)
                p.bank += 150;
            if (p.bank >= 160)
                p.bank -= 150;
        } else
            aviplay_bank_step(p, minus ? -1 : 1);
        return;
    }
    if (key == vk_space && !ev.ctrl) {
        if (!ev.alt) {
            // A new direction needs a new anchor. From an anchor at frame 0, a clip that has
            // reached frame 100 would otherwise jump to -100, since the same elapsed time would
            // count the other way.
            p.backward = !p.backward;
            p.base_time = engine_time;
            p.base_frame = p.frame;
        } else {
            p.hold = !p.hold;
            if (p.hold)
                p.hold_frame = p.frame;
            else {
                // Leaving the hold sets the anchor to now, so the time spent paused is not played
                // back at once.
                p.base_time = engine_time;
                p.base_frame = p.frame;
            }
        }
        return;
    }
    if (key == 'G' && lalt && !ev.ctrl && !shift) {
        p.geometric_mode = !p.geometric_mode;
        return;
    }
    if (key == 'T' && lctrl && lalt && shift) {
        if (aviplay_clip *c = aviplay_clip_of(p))
            aviplay_make_thumb(*c, std::max(0, p.avi.last_index));
        return;
    }
    if (lctrl && !lalt && !shift) {
        aviplay_ctrl_key(p, key);
        return;
    }
    if (plain && key >= 'A' && key <= 'Z') {
        // Pressing a letter ends group play, even when no clip answers to it.
        p.group_countdown = 0;
        // If several usable clips share the bank and the letter, they are selected in turn and the
        // last one remains.
        for (int32_t i = 0; i < aviplay_clip_count; i++)
            if (aviplay_clips[i].bank == p.bank && aviplay_clips[i].key == (char)key && !aviplay_clips[i].bad)
                aviplay_select_clip(p, i);
    }
}

static void aviplay_midi(aviplay_params &p, const source_ctx *ctx, const input_event &ev)
{
    if (ev.type == input_midi_note) {
        // In MIDI a note with velocity 0 counts as a release, which must not start a clip.
        if (ev.midi_velocity == 0)
            return;
        for (int32_t i = 0; i < aviplay_clip_count; i++)
            if (aviplay_clips[i].midi_note == ev.midi_note) {
                p.group_countdown = 0;
                aviplay_select_clip(p, i);
                break;
            }
        return;
    }
    // Only the full value of 127 selects a clip, so the lower values of a moving control do not
    // trigger it.
    if (ev.midi_value == 127)
        for (int32_t i = 0; i < aviplay_clip_count; i++)
            if (aviplay_clips[i].midi == ev.midi_controller) {
                aviplay_select_clip(p, i);
                break;
            }
    int32_t step = 0;
    if (picture_source_encoder(ctx, 0, step))
        p.fps_scale = std::clamp(p.fps_scale + step, -128, 128);
    if (picture_source_encoder(ctx, 1, step))
        p.xfd_time = std::clamp(p.xfd_time + step * (ev.lctrl ? 1000 : 100), 0, 5000);
    if (picture_source_encoder(ctx, 2, step)) {
        p.group_interval = (int32_t)std::clamp<int64_t>((int64_t)p.group_interval + step * (ev.lctrl ? 1000 : 100),
                                                        INT32_MIN, INT32_MAX);
        if (p.group_interval < 0)
            p.group_interval = 100;
        // Shortens a running countdown as well, so a smaller interval takes effect at once.
        if (p.group_countdown > p.group_interval)
            p.group_countdown = p.group_interval;
    }
    // The touchpad steers a single channel, the one whose slot it is assigned to.
    if (!midi_touchpad_active || midi_touchpad_channel != ctx->slot)
        return;
    if (int32_t v; picture_source_touchpad(ev, "midi_touchpad_x", v)) {
        // The further from the middle, the faster: 59 gives 3 and 0 gives 180 backward, 68 gives 3
        // and 127 gives 180 forward. From 60 to 67 both rewinds are zero.
        if (v < 64) {
            p.rewind_forward = 0;
            p.rewind_backward = v < 60 ? 180 - 3 * v : 0;
        } else {
            p.rewind_backward = 0;
            p.rewind_forward = v >= 68 ? 3 * v - 201 : 0;
        }
    }
    if (int32_t v; picture_source_touchpad(ev, "midi_touchpad_y", v)) {
        // The shift runs from -47 at 0 to 48 at 127. Between 49 and 79 it keeps its last value.
        if (v <= 48)
            p.frame_shift = v - 47;
        else if (v >= 80)
            p.frame_shift = v - 79;
    }
}

// The middle button's last state per slot: a press toggles, not a hold.
static uint8_t aviplay_middle_down[5];

static void aviplay_input(aviplay_params &p, const source_ctx *ctx)
{
    const input_event *ev = ctx->input;
    if (!ev)
        return;
    switch (ev->type) {
    case input_key_down:
        aviplay_key(p, *ev);
        break;
    case input_key_up:
        if (ev->lctrl) {
            if (ev->key == 'W')
                p.rewind_forward = 0;
            else if (ev->key == 'Q')
                p.rewind_backward = 0;
            else if (ev->key == 'T')
                p.rand_frame = 0;
            else if (ev->key == 'X')
                p.mouse_pos = 0;
        }
        break;
    case input_midi_note:
    case input_midi_controller:
        aviplay_midi(p, ctx, *ev);
        break;
    case input_mouse_event: {
        // The array has five entries, so a higher slot shares the last one.
        const uint8_t slot = std::min<uint8_t>(ctx->slot, 4);
        if (ev->wheel_button && !aviplay_middle_down[slot]) {
            p.hold = !p.hold;
            if (p.hold)
                p.hold_frame = p.frame;
            else {
                p.base_time = engine_time;
                p.base_frame = p.frame;
            }
        }
        // Stored on every mouse event and after the comparison above, so the next event can tell a
        // new press from a button still held.
        aviplay_middle_down[slot] = ev->wheel_button;
        // Left Ctrl multiplies the wheel step by 4 and Shift by 25, together by 100. The next tick
        // consumes it.
        if (p.hold && ev->wheel)
            p.hold_step = ev->wheel * (ev->lctrl ? 4 : 1) * (ev->shift ? 25 : 1);
        break;
    }
    default:
        break;
    }
}

// ---- handler ----

void aviplay_handler(uint8_t code, source_ctx *ctx)
{
    // The block can be null, so each case that works on the channel tests it first.
    auto *p = static_cast<aviplay_params *>(ctx->params);
    switch (code) {
    case msg_load:
        aviplay_load();
        break;
    case msg_reset:
        aviplay_defaults();
        break;
    case msg_tick:
        if (p)
            aviplay_tick(*p, ctx->step);
        break;
    case msg_input:
        if (p)
            aviplay_input(*p, ctx);
        break;
    case msg_render:
        if (p)
            aviplay_paint(ctx);
        break;
    case msg_save:
        if (p)
            aviplay_save(*p, ctx);
        break;
    case msg_load_line:
        if (p)
            aviplay_load_line(*p, ctx);
        break;
    case msg_deactivate:
        if (p)
            aviplay_release(*p);
        break;
    case msg_copy:
        if (p)
            aviplay_copy(*p);
        break;
    case msg_free:
        aviplay_panel_free();
        aviplay_clear();
        break;
    case msg_build_panels:
        aviplay_build_panels(ctx);
        break;
    case msg_set_provider:
        ctx->provider = reinterpret_cast<void *>(&aviplay_frame_provider);
        if (p) {
            // Reports the current clip, or -1 for none; msg_select takes an index back through the
            // same field.
            ctx->file_index = p->clip;
            ctx->speed = p->fps_scale;
        }
        break;
    case msg_select:
        if (p && ctx->file_index >= 0 && ctx->file_index < aviplay_clip_count)
            aviplay_select_clip(*p, ctx->file_index);
        break;
    default:
        break;
    }
    ctx->want_overcontrol = aviplay_default_block.direct_stream;
    // Runs after every message, unknown codes included, so the caller always learns the default
    // block and its size.
    source_answer(ctx, &aviplay_default_storage, aviplay_block_size);
}
