// The sample show as a performer plays it, timed: every preset of the
// timeline, two heavy scenes of four busy channels and a generative scene
// (geneviz driven by recorded controllers beside the PC emulator, after
// 300 untimed turns of its own), played headless at 1920x1080 under the
// fixed-step clock without the frame limiter, in the render modes 0, 2
// and 4, on all processors and held to two.
//
//   show_bench [TURNS [WARM [ROUNDS]]]
//                                 the table (TURNS timed turns per preset,
//                                 after WARM untimed ones; 40 and 8; the
//                                 heavy scenes a second at least), each
//                                 cell the median of ROUNDS runs (3)
//   show_bench --soak SECONDS     the show over and over (tools/soak.sh)
//   show_bench --run MODE TURNS WARM [heavy|all|ROW [SECONDS]]
//                                 one run in this process (the two heavy
//                                 scenes alone with "heavy", one row alone
//                                 by its name, as for a profiler), seconds per
//                                 row and of them presenting, the turns
//                                 timed, the start-up and, after "# ", the
//                                 present and the music feed's line; with
//                                 SECONDS the heavy scenes time on past
//                                 TURNS until that long has passed (200
//                                 turns at most)
//
// Every run waits as the engine ships (platform/plat_waits.h: passive
// waits, unless OMP_WAIT_POLICY or GOMP_SPINCOUNT is set). BENCH_ISA_CAP
// holds the kernels to an instruction set (as in the stage benches).
// The heavy scene then runs again beside busy neighbours: K processes,
// each a spin loop pinned to one of the run's processors, for K = 1 and
// half the processors, beside a run held to the other half (alone, and
// with the busy half's neighbours running beside it), and under
// two other wait policies (passive set by hand, and libgomp's own long
// spin) for comparison. The start-up time (from main to the first turn) of every
// run is printed too. Every run of the table times each heavy scene for a
// second at least (TURNS turns, or on up to 200 while a second has not
// passed): 40 turns of a heavy scene on eight processors are a fifth of a
// second, and over so short a time this host's pace alone moved a row by
// a third from one round to the next.
//
// The heavy-mixed scene hears the show's music: the timeline's music,
// decoded as the sound slots decode it, goes into the audio capture's
// buffers 40 ms of show time a turn, as a capture device beside the
// speakers would hear it, and the engine's own audio step makes the
// spectrum and, with tempo detection on (key D), the tempo from it.
// Every run presents into an SDL window on DISPLAY when one is set
// (xvfb-run), else to the offscreen driver; the sound stays SDL's dummy
// driver. The present's share of the turn is printed on its own.
//
// Each run of the table is a child process of its own: a fresh engine and
// its own affinity mask, so the OpenMP team and the render workers see two
// processors where the run is held to two. The runs go in rounds, every
// cell of the table once a round (every other round backwards), and a
// cell prints the median of its rounds: a shared machine's pace moves by
// more than the modes differ within the minutes a table takes, and in
// rounds a slow stretch falls on every column alike. The engine's log
// goes to show_bench.log in the folder the program was started from.
#include "bench/bench_isa.h"
#include "bench/geneviz_window.h"
#include "core/config.h"
#include "core/core_state.h"
#include "core/engine/engine_loop.h"
#include "core/engine/frame_tick.h"
#include "core/engine/input.h"
#include "core/engine/startup.h"
#include "core/engine_clock.h"
#include "core/engine_settings.h"
#include "core/input_event.h"
#include "core/log.h"
#include "core/pack.h"
#include "core/source.h"
#include "core/text.h"
#include "platform/plat_audio_in.h"
#include "platform/plat_sound.h"
#include "platform/plat_waits.h"
#include "show/audio.h"
#include "show/audio_tempo.h"
#include "show/records.h"
#include "show/records_commands.h"
#include "show/timeline.h"

#include <malloc.h>
#include <omp.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <map>
#include <span>
#include <sstream>
#include <string>
#include <vector>

namespace {

using steady = std::chrono::steady_clock;

// The turn of the fixed-step clock: 25 turns a show second.
constexpr int32_t step_ms = 40;

// The heavy scene: a picture source, a clip, a drawing script and a
// picture walk, four posteffect stages on each channel, fader 1 in lumakey,
// fader 2 in addsatur, the master mixed in by fader 3, under a long scene
// fade.
const char *const heavy_scene =
    "source,down,picblur\n"
    "state,down,pic,dawn.jpg\n"
    "state,down,blur,96\n"
    "state,down,rot_size,140\n"
    "state,down,rot_speed,900\n"
    "source,up,jpgplay\n"
    "state,up,play,orbit\n"
    "source,right,jscode\n"
    "state,right,slot,js\\spectrum_bars.js\n"
    "source,master,picplasma\n"
    "state,master,pic,pictures\\demo\\walks\\dunes.jpg\n"
    "state,master,v3,6\n"
    "posteffect,down,init\n"
    "posteffect,down,mirror_hor,1\n"
    "posteffect,down,hue,96\n"
    "posteffect,down,gausian,24\n"
    "posteffect,down,shift_x,12\n"
    "posteffect,up,init\n"
    "posteffect,up,flip_ver,1\n"
    "posteffect,up,offset_map,1\n"
    "posteffect,up,offset,180\n"
    "posteffect,up,hue,200\n"
    "posteffect,up,gapper,4\n"
    "posteffect,right,init\n"
    "posteffect,right,mirror_hor,1\n"
    "posteffect,right,shift_y,-4\n"
    "posteffect,right,hue,40\n"
    "posteffect,right,gausian,12\n"
    "posteffect,master,init\n"
    "posteffect,master,flip_ver,1\n"
    "posteffect,master,shift_x,-8\n"
    "posteffect,master,hue,150\n"
    "posteffect,master,gapper,2\n"
    "fader,lumakey\n"
    "fader2,addsatur\n"
    "mixer,cross_fade,128\n"
    "mixer,cross_fade2,128\n"
    "mixer,cross_fade3,96\n"
    "fx_scene_fade,60000,cross,0\n";

// The heavy scene as a show mixes it: the heavy scene's sources, a Flash
// movie (bank 1, key A) on the third channel, with the neighbourhood stages
// on every channel (BLUR, MEDIAN, SHARPEN, GAUSIAN
// across and down, ZOOM, EMBOSS), the picture walk on the master and the
// music's spectrum drawn over the mix (the feed below makes it live).
const char *const heavy_mixed_scene =
    "source,down,jpgplay\n"
    "state,down,play,orbit\n"
    "source,up,picblur\n"
    "state,up,pic,dawn.jpg\n"
    "state,up,blur,64\n"
    "source,right,swfplay\n"
    "key_down,right,a\n"
    "posteffect,down,init\n"
    "posteffect,down,blur,4\n"
    "posteffect,down,median,2\n"
    "posteffect,down,hue,60\n"
    "posteffect,up,init\n"
    "posteffect,up,sharpen,1\n"
    "posteffect,up,gausian,16\n"
    "posteffect,up,gausian_type,2\n"
    "posteffect,right,init\n"
    "posteffect,right,zoom,1\n"
    "posteffect,right,zoom_size,40\n"
    "posteffect,right,emboss,normal\n"
    "posteffect,master,init\n"
    "posteffect,master,blur,2\n"
    "posteffect,master,hue,150\n"
    "fx_overlay,0-60000-0,100-100,fft_osci,960-540-line-circ\n"
    "fader,lumakey\n"
    "fader2,addsatur\n"
    "mixer,cross_fade,128\n"
    "mixer,cross_fade2,128\n"
    "mixer,cross_fade3,96\n";

// The generative scene: geneviz on the first channel (its glitch lines go
// to that channel's posteffects) and the PC emulator booting our BIOS and
// demo disk on the second, mixed half and half; the other two channels
// black.
const char *const generative_scene =
    "source,down,geneviz\n"
    "source,up,ms-dos\n"
    "source,right,black\n"
    "source,master,black\n"
    "posteffect,down,init\n"
    "posteffect,up,init\n"
    "posteffect,right,init\n"
    "posteffect,master,init\n"
    "fader,cross\n"
    "fader2,cross\n"
    "mixer,cross_fade,128\n"
    "mixer,cross_fade2,0\n"
    "mixer,cross_fade3,0\n";

// Its untimed turns: geneviz's lattice grows one link a turn, so the
// narrative has time to open every section before the timed turns.
constexpr int generative_warm = 300;

// One timed row: the presets that start at one show time.
struct segment {
    int32_t time;
    std::string name;
    const char *scene;  // preset text played at `time`, or null
    int warm = -1;      // untimed turns; -1: the run's
    void (*start)(int32_t time, int turns) = nullptr;  // after the scene is inserted
    void (*turn)(int turn) = nullptr;                    // before every turn of the segment
    void (*finish)() = nullptr;                          // after its last timed turn
    bool heavy = false;  // timed on past the run's turns (driver_state::least_seconds)
};

// The driver's state; engine thread only (the hook), read by the process
// after the engine has ended.
struct driver_state {
    std::vector<segment> segments;
    size_t current = 0;
    int turns = 40, warm = 8;
    double least_seconds = 0;     // a heavy row times on past `turns` until this long has passed...
    int most_turns = 0;           // ... up to this many turns
    bool heavy_only = false;      // the heavy scenes alone
    std::string only;             // that row alone (a preset's or scene's name), when set
    int phase_turn = -1;          // turns played in the current segment; -1 before its jump
    steady::time_point started;
    steady::time_point launched;  // main's start
    double startup = -1;          // seconds from main to the first turn
    std::vector<double> seconds;  // per segment
    std::vector<int> timed;       // per segment: turns timed
    std::vector<double> present;  // per segment: seconds of the timed turns spent presenting
    double present_started = 0;   // engine_present_seconds when the timing started
    std::vector<std::string> notes;  // lines for the table's reader ("# " lines of a run)
    // Soak.
    bool soak = false;
    int32_t end_time = -1;
    int loops = 0;
    steady::time_point soak_until;
    int64_t log_dropped = 0;
    FILE *samples = nullptr;
} driver;

// The engine's "end" is left pending: the driver ends the run itself, and
// the soak restarts the timeline before the show would end.
void end_events_hold(int32_t &end_time)
{
    for (record_event *e = records_head.next; e; e = e->next)
        if (strcmp(e->command, "end") == 0 && !e->done) {
            end_time = e->time;
            e->done = 1;
        }
}

// The show clock moves so that the next turn plays at `time`; the events
// before it run in that turn, as after a slow turn.
void clock_jump(int32_t time)
{
    engine_time_exact = time - step_ms;
    engine_time = time - step_ms;
    engine_run_time_exact = time - step_ms;
    engine_run_time = time - step_ms;
    frame_prev_time = time - step_ms;
}

// Geneviz's controllers as a performer's MIDI desk would move them,
// recorded as "midiOFF" events one turn apart: the narrative and time
// stages climb to 127 over the first three quarters of the untimed turns
// (so the node scenes, rectangles, full blocks and runners join in turn,
// and the window opens to 13 x 13 nodes) and stay there; chaos, speed, the
// sound values and the glitch keep moving through the whole segment.
void geneviz_controllers_record(int32_t time, int turns)
{
    const int climb = generative_warm * 3 / 4;
    for (int t = 1; t <= turns; t++) {
        const int stage = std::min(127, t * 127 / climb);
        const int values[][2] = {
            {14, stage},
            {15, stage},
            {4, 20 + (t * 7) % 100},
            {5, 60 + (t * 3) % 68},
            {8, (t * 5) % 128},
            {9, 127 - (t * 3) % 128},
            {10, (t * 11) % 128},
            {11, 64 + (t * 2) % 64},
            {12, 16 + (t * 13) % 96},
            {13, (t * 9) % 128},
        };
        for (const auto &v : values) {
            char argument[16];
            std::snprintf(argument, sizeof argument, "%d,%d", v[0], v[1]);
            records_add_event(time + step_ms * t, "midiOFF", argument, 0);
        }
    }
}

// Geneviz's notes, which no record command carries, go to its channel as
// input: a pen request every turn, an eraser request every fifth, and
// notes for the two rings the straight scenes read. Shortly before the
// timed turns, with the whole window open, its every link is set, as
// minutes of a performer's pen would leave it; from then on the eraser
// carves it every turn, so end pieces, straights, corners, crosses and
// outlines all have nodes.
void geneviz_notes(int turn)
{
    if (turn == generative_warm - 20)
        geneviz_window_fill();
    const input_event saved = input_current;
    auto note = [](uint8_t kind, uint8_t number) {
        input_current.type = input_midi_note;
        input_current.midi_value = kind;
        input_current.midi_note = number;
        input_current.midi_velocity = 100;
        input_send_channel(msg_input, 0, false);
    };
    note(13, 6);
    if (turn % 5 == 0 || turn >= generative_warm - 20)
        note(13, 7);
    note((uint8_t)(turn & 1), (uint8_t)(36 + (turn * 5) % 48));
    input_current = saved;
}

// What geneviz drew by the end of its segment, into the log: the
// narrative, the lists and which node scenes the painted box's link masks
// chose (mask:count), so a run shows every section took part.
void geneviz_report()
{
    const geneviz_state_record &S = geneviz_state;
    int masks[16] = {};
    for (int32_t y = S.paint_y; y < S.paint_y + S.paint_h; y++)
        for (int32_t x = S.paint_x; x < S.paint_x + S.paint_w; x++)
            if (const geneviz_node *n = geneviz_node_at(x, y))
                masks[n->link_mask & 15]++;
    char text[256] = "";
    for (int m = 1, at = 0; m < 16; m++)
        if (masks[m] && at < (int)sizeof text)
            at += std::snprintf(text + at, sizeof text - (size_t)at, " %d:%d", m, masks[m]);
    engine_log("show_bench > geneviz: narrative %d, box %dx%d, rectangles %d, full blocks %d, runners %d, masks%s",
               S.narativ, S.paint_w, S.paint_h, S.rect_count, S.block_count, S.runner_count, text);
}

// The music as the capture hears it; engine thread (the hook).
struct music_feed_state {
    std::vector<int16_t> mono;  // the timeline's music, left channel
    int64_t next = 0;           // the next sample of show time to push
    int32_t bpm_before = 0;     // the tempo setting before the feed
    // Over the timed turns of the segment.
    struct seen_record {
        int turns = 0, spectrum_turns = 0;
        float spectrum_peak = 0;
        double tempo_low = 0, tempo_high = 0;
        int32_t bpm_low = 0, bpm_high = 0;
        uint64_t blocks_first = 0;
    } seen;
} music;

int64_t music_sample_at(int32_t time)
{
    return (int64_t)time * plat_sound_rate / 1000;
}

bool music_decode()
{
    const std::string name = text_lower(config_value("timeline_music"));
    const int fd = pack_open_file(name.c_str());
    std::vector<int16_t> stereo;
    const bool ok = fd >= 0 && plat_sound_decode(fd, stereo);
    if (fd >= 0)
        pack_close_file(fd);
    if (!ok || stereo.size() < 2 * (size_t)audio_block_samples) {
        engine_log("show_bench > can't decode the music %s: no spectrum or tempo", name.c_str());
        return false;
    }
    music.mono.resize(stereo.size() / 2);
    for (size_t n = 0; n < music.mono.size(); n++)
        music.mono[n] = stereo[n * 2];
    return true;
}

// The music up to show sample `end` into the capture buffers; past its end
// it starts again, as the soak's show does.
void music_push_until(int64_t end)
{
    const int64_t length = (int64_t)music.mono.size();
    while (music.next < end) {
        const int64_t at = ((music.next % length) + length) % length;
        const int64_t count = std::min(end - music.next, length - at);
        plat_audio_in_push(std::span<const int16_t>(music.mono.data() + at, (size_t)count));
        music.next += count;
    }
}

// The history the tempo detector needs before its first estimate (it
// estimates every 129th block), fed before the segment's first turn.
constexpr int music_history_blocks = 132;

void music_feed_start(int32_t time, int)
{
    if (music.mono.empty() && !music_decode())
        return;
    // No device: the bench is the capture side, with a live device's pacing.
    plat_audio_in_reset();
    plat_audio_in_set_pacing(plat_audio_in_live);
    audio_capture_open_flag = 1;
    music.bpm_before = engine_settings.bpm;
    bpm_auto = 1;
    bpm_detector_init(*bpm_detector_global);
    audio_tempo_counter = 0;
    audio_tempo_estimate = 0;
    music.next = music_sample_at(time) - (int64_t)music_history_blocks * audio_block_samples;
    for (int b = 0; b < music_history_blocks; b++) {
        music_push_until(music.next + audio_block_samples);
        audio_frame_detect(bpm_auto);
    }
    music.seen = {};
    music.seen.blocks_first = audio_capture_blocks;
}

// After turn `turn` of the segment: what the timed turn saw, then the
// music up to the next turn's show time.
void music_feed_turn(int turn)
{
    if (music.mono.empty())
        return;
    if (turn >= driver.warm) {
        float peak = 0;
        for (float v : audio_spectrum)
            peak = std::max(peak, v);
        const double tempo = audio_tempo_estimate;
        const int32_t bpm = engine_settings.bpm;
        auto &seen = music.seen;
        if (seen.turns == 0) {
            seen.tempo_low = seen.tempo_high = tempo;
            seen.bpm_low = seen.bpm_high = bpm;
        }
        seen.turns++;
        seen.spectrum_turns += peak > 0;
        seen.spectrum_peak = std::max(seen.spectrum_peak, peak);
        seen.tempo_low = std::min(seen.tempo_low, tempo);
        seen.tempo_high = std::max(seen.tempo_high, tempo);
        seen.bpm_low = std::min(seen.bpm_low, bpm);
        seen.bpm_high = std::max(seen.bpm_high, bpm);
    }
    music_push_until(music_sample_at(engine_time + step_ms));
}

// The feed's line for the table, and the capture back to how the show
// left it (no capture, tempo detection off, the tempo as it was).
void music_feed_finish()
{
    if (music.mono.empty())
        return;
    const auto &seen = music.seen;
    char text[256];
    std::snprintf(text, sizeof text,
                  "heavy-mixed audio: spectrum live in %d of %d timed turns (peak %.3g), tempo estimate %.1f-%.1f "
                  "bpm, beat clock %d-%d bpm, %llu blocks",
                  seen.spectrum_turns, seen.turns, (double)seen.spectrum_peak, seen.tempo_low, seen.tempo_high,
                  seen.bpm_low, seen.bpm_high, (unsigned long long)(audio_capture_blocks - seen.blocks_first));
    driver.notes.emplace_back(text);
    engine_log("show_bench > %s", text);
    audio_capture_open_flag = 0;
    bpm_auto = 0;
    engine_settings.bpm = music.bpm_before;
    std::fill(std::begin(audio_spectrum), std::end(audio_spectrum), 0.0f);
    std::fill(std::begin(audio_wave), std::end(audio_wave), 0.0f);
    music.mono.clear();
}

void segments_from_timeline()
{
    std::map<int32_t, std::string> by_time;
    for (int32_t i = 0; i < timeline_count; i++) {
        std::string name = timeline_entries[i].preset;
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".crs") == 0)
            name.resize(name.size() - 4);
        std::string &row = by_time[timeline_entries[i].time];
        row += row.empty() ? name : "+" + name;
    }
    int32_t last = 0;
    for (const auto &[time, name] : by_time) {
        if (!driver.heavy_only)
            driver.segments.push_back({time, name, nullptr});
        last = time;
    }
    auto keep = [](const std::string &name) { return driver.only.empty() || driver.only == name; };
    // The heavy scenes play on after the show's last preset, 250 turns
    // of show time apart (room for 200 timed turns after the untimed ones).
    if (keep("heavy"))
        driver.segments.push_back({last + 10000, "heavy", heavy_scene, -1, nullptr, nullptr, nullptr, true});
    if (keep("heavy-mixed"))
        driver.segments.push_back({last + 20000, "heavy-mixed", heavy_mixed_scene, -1, music_feed_start,
                                   music_feed_turn, music_feed_finish, true});
    if (!driver.heavy_only && keep("geneviz+ms-dos"))
        driver.segments.push_back({last + 30000, "geneviz+ms-dos", generative_scene, generative_warm,
                                   geneviz_controllers_record, geneviz_notes, geneviz_report});
    // One row alone: the clock still jumps to its time, so a preset plays
    // over what the show's start left on the channels, not what the
    // presets before it did.
    std::erase_if(driver.segments, [&](const segment &s) { return !keep(s.name); });
}

void bench_hook()
{
    driver_state &d = driver;
    if (d.startup < 0)
        d.startup = std::chrono::duration<double>(steady::now() - d.launched).count();
    if (d.segments.empty()) {
        int32_t end_time = -1;
        end_events_hold(end_time);
        segments_from_timeline();
    }
    if (d.phase_turn < 0) {
        if (d.current >= d.segments.size()) {
            engine_state_request(engine_quitting);
            return;
        }
        const segment &s = d.segments[d.current];
        clock_jump(s.time);
        if (s.scene)
            records_insert_preset_text(s.time, s.scene);
        if (s.start)
            s.start(s.time, (s.warm < 0 ? d.warm : s.warm) + (s.heavy ? d.most_turns : d.turns));
        d.phase_turn = 0;
        d.started = steady::now();  // without untimed turns the timing starts here
        d.present_started = engine_present_seconds;
        return;
    }
    const segment &s = d.segments[d.current];
    const int warm = s.warm < 0 ? d.warm : s.warm;
    if (s.turn)
        s.turn(d.phase_turn);
    d.phase_turn++;
    const int timed = d.phase_turn - warm;
    if (timed == 0) {
        d.started = steady::now();
        d.present_started = engine_present_seconds;
    }
    if (timed < d.turns)
        return;
    const double seconds = std::chrono::duration<double>(steady::now() - d.started).count();
    if (s.heavy && seconds < d.least_seconds && timed < d.most_turns)
        return;
    d.seconds.push_back(seconds);
    d.timed.push_back(timed);
    d.present.push_back(engine_present_seconds - d.present_started);
    if (s.finish)
        s.finish();
    d.current++;
    d.phase_turn = -1;
}

long resident_kb()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Counts the log's entries and drops them: the list grows by design (every
// line is kept for the GUI's log page), so the soak counts its lines and
// measures the engine without them.
int64_t log_entries_drop()
{
    int64_t n = 0;
    for (log_node *node = log_tail(); node; node = node->prev)
        n++;
    log_list_drop();
    return n > 0 ? n - 1 : 0;
}

// The soak: when the next turn would reach the show's end, the timeline
// starts again from its script, as a fresh show would.
void soak_hook()
{
    driver_state &d = driver;
    if (d.end_time < 0)
        end_events_hold(d.end_time);
    if (d.end_time < 0 || engine_time + step_ms < d.end_time)
        return;
    d.loops++;
    d.log_dropped += log_entries_drop();
    // Free memory the allocator still holds goes back first: the sample is
    // then what the process keeps, not the arenas' high-water marks.
    malloc_trim(0);
    // What the allocator hands out and has not had back (every arena, and
    // the blocks it maps one by one): growth here is memory still held,
    // growth of the resident size alone is the allocator's own layout.
    struct mallinfo2 heap = mallinfo2();
    std::fprintf(d.samples, "%d %ld %lld %lld %lld %lld\n", d.loops, resident_kb(), (long long)alloc_mem_total.load(),
                 (long long)pack_read_counted.load(), (long long)records_count(),
                 (long long)(heap.uordblks + heap.hblkhd));
    std::fflush(d.samples);
    if (steady::now() >= d.soak_until) {
        engine_state_request(engine_quitting);
        return;
    }
    records_free_all();
    records_triggers_clear();
    timeline_run_script();
    timeline_start();
    d.end_time = -1;
    end_events_hold(d.end_time);
    clock_jump(0);
    frame_prev_time = 0;
}

bool present_on_display()
{
    const char *display = getenv("DISPLAY");
    return display && *display;
}

std::string present_line()
{
    return present_on_display() ? std::string("an SDL window on DISPLAY ") + getenv("DISPLAY")
                                : std::string("SDL's offscreen driver");
}

// The engine as the run command starts it, with our lines before the
// production's own.
int engine_play(const std::vector<std::string> &lines, void (*hook)())
{
    // A window on the X display when there is one, as a performer's
    // screen; else SDL's offscreen driver.
    setenv("SDL_VIDEODRIVER", present_on_display() ? "x11" : "offscreen", 1);
    setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    unsetenv("WAYLAND_DISPLAY");
    // A lock folder of our own: a show playing elsewhere must not make this
    // run end at once as a second instance.
    char lock_dir[] = "/tmp/show_bench.XXXXXX";
    if (!mkdtemp(lock_dir))
        return 1;
    setenv("XDG_RUNTIME_DIR", lock_dir, 1);
    if (chdir(MORPHOTRACK_RUN_DIR) != 0) {
        std::fprintf(stderr, "show_bench: no run folder %s (build the program first)\n", MORPHOTRACK_RUN_DIR);
        return 1;
    }
    for (const std::string &line : lines)
        config_add_line(line.c_str());
    engine_turn_hook = hook;
    char name[] = "show_bench", word[] = "fs";
    char *argv[] = {name, word, nullptr};
    int code = morphotrack_main(2, argv);
    rmdir(lock_dir);
    return code;
}

std::vector<std::string> bench_lines(int mode)
{
    return {
        "fps25",                    // the fixed step: 40 ms of show time a turn
        "fps_nolimit",
        "noloader",
        "nosound",
        "render_mth=" + std::to_string(mode),
        // Sources the production leaves off.
        "source_rotozoom",
        "source_picslicer",
        "source_swfplay",
        "source_geneviz",
        "source_poemviz",
        // Tools whose work is their panel: loaded, never in the tool
        // slot's turns (the shaders tool wants "glgpu", which stays off).
        "tool_colors",
        "tool_clipboard",
        "tool_generators",
        "source_ms-dos",
    };
}

// Child: one run of every segment, one line per segment on stdout.
int run_child(int mode, int turns, int warm, const std::string &rows, double least_seconds)
{
    driver.heavy_only = rows == "heavy";
    if (rows != "heavy" && rows != "all")
        driver.only = rows;
    driver.turns = turns;
    driver.warm = warm;
    driver.least_seconds = least_seconds;
    driver.most_turns = least_seconds > 0 ? std::max(turns, 200) : turns;
    int code = engine_play(bench_lines(mode), bench_hook);
    if (driver.seconds.size() != driver.segments.size())
        return code ? code : 2;
    // Lines of "name seconds present-seconds turns", then notes after "# ".
    for (size_t i = 0; i < driver.segments.size(); i++)
        std::printf("%s %.6f %.6f %d\n", driver.segments[i].name.c_str(), driver.seconds[i], driver.present[i],
                    driver.timed[i]);
    std::printf("startup %.6f 0\n", driver.startup);
    std::printf("# present: %s\n", present_line().c_str());
    for (const std::string &note : driver.notes)
        std::printf("# %s\n", note.c_str());
    return code;
}

int run_soak(int seconds)
{
    driver.soak = true;
    driver.soak_until = steady::now() + std::chrono::seconds(seconds);
    driver.samples = stdout;
    std::vector<std::string> lines = bench_lines(4);
    int code = engine_play(lines, soak_hook);
    std::printf("log %lld\n", (long long)driver.log_dropped);
    return code;
}

struct run_result {
    std::vector<std::pair<std::string, double>> rows;
    std::vector<double> present;  // per row: seconds spent presenting
    std::vector<int> timed;       // per row: turns timed
    std::vector<std::string> notes;
    double startup = 0;
    bool ok = false;
};

// The processors of our mask, in order.
std::vector<int> cpus_ours()
{
    cpu_set_t mask;
    std::vector<int> cpus;
    sched_getaffinity(0, sizeof mask, &mask);
    for (int c = 0; c < CPU_SETSIZE; c++)
        if (CPU_ISSET(c, &mask))
            cpus.push_back(c);
    return cpus;
}

void cpus_hold(const std::vector<int> &cpus)
{
    cpu_set_t held;
    CPU_ZERO(&held);
    for (int c : cpus)
        CPU_SET(c, &held);
    sched_setaffinity(0, sizeof held, &held);
}

// A busy neighbour: a process that spins on processor `cpu` until it is
// killed, as a screen recorder or a plug-in host takes one processor.
pid_t neighbour_start(int cpu)
{
    pid_t pid = fork();
    if (pid == 0) {
        cpus_hold({cpu});
        volatile uint64_t n = 0;
        for (;;)
            n = n + 1;
    }
    return pid;
}

// How a run waits between OpenMP loops.
enum run_waits { waits_shipped, waits_passive, waits_library };

// One child run: the render mode, the processors it is held to (the first
// `cores` of ours; 0: all of them, or with `other_half` the first half,
// the one the half busy rows leave free), `busy` neighbours pinned to the
// last of those processors (of ours with `other_half`), and the heavy
// scenes alone with `heavy_only`. Either way the heavy scenes time a
// second at least.
struct run_spec {
    int mode = 0, cores = 0, busy = 0;
    bool other_half = false, heavy_only = false;
    run_waits waits = waits_shipped;
};

// Starts this program as a child run and reads its lines.
run_result spawn_run(const char *self, const run_spec &spec, int turns, int warm)
{
    run_result result;
    const std::vector<int> ours = cpus_ours();
    std::vector<int> cpus = ours;
    if (spec.other_half) {
        cpus.resize(ours.size() - ours.size() / 2);
    } else if (spec.cores > 0 && spec.cores < (int)cpus.size()) {
        cpus.resize((size_t)spec.cores);
    }
    const bool held = spec.other_half || spec.cores > 0;
    // The neighbours go on the last processors: the run's own, or, held to
    // the other half, the half the run leaves (where the half busy rows put
    // them).
    const std::vector<int> &busy_cpus = spec.other_half ? ours : cpus;
    std::vector<pid_t> neighbours;
    for (int k = 0; k < spec.busy && k < (int)busy_cpus.size(); k++)
        neighbours.push_back(neighbour_start(busy_cpus[busy_cpus.size() - 1 - (size_t)k]));
    int out[2];
    if (pipe(out) != 0)
        return result;
    pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        close(out[0]);
        close(out[1]);
        int log = open("show_bench.log", O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (log >= 0)
            dup2(log, 2);
        if (held) {
            cpus_hold(cpus);
            setenv("OMP_NUM_THREADS", std::to_string(cpus.size()).c_str(), 1);
        } else {
            unsetenv("OMP_NUM_THREADS");
        }
        if (spec.waits == waits_passive) {
            setenv("OMP_WAIT_POLICY", "passive", 1);
            unsetenv("GOMP_SPINCOUNT");
        } else if (spec.waits == waits_library) {
            // libgomp's default when nothing is set: 300000 pauses.
            unsetenv("OMP_WAIT_POLICY");
            setenv("GOMP_SPINCOUNT", "300000", 1);
        }
        std::string m = std::to_string(spec.mode), t = std::to_string(turns), w = std::to_string(warm);
        execl(self, self, "--run", m.c_str(), t.c_str(), w.c_str(), spec.heavy_only ? "heavy" : "all", "1",
              (char *)nullptr);
        _exit(127);
    }
    close(out[1]);
    std::string text;
    char buf[4096];
    for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;)
        text.append(buf, (size_t)n);
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    for (pid_t n : neighbours) {
        kill(n, SIGKILL);
        waitpid(n, nullptr, 0);
    }
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("# ", 0) == 0) {
            result.notes.push_back(line.substr(2));
            continue;
        }
        std::istringstream fields(line);
        std::string name;
        double seconds = 0, present = 0;
        int timed = 0;
        if (!(fields >> name >> seconds >> present))
            continue;
        if (name == "startup") {
            result.startup = seconds;
        } else {
            result.rows.emplace_back(name, seconds);
            result.present.push_back(present);
            result.timed.push_back(fields >> timed ? timed : turns);
        }
    }
    result.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && !result.rows.empty();
    if (!result.ok)
        std::fprintf(stderr, "show_bench: child status %d, %zu rows\n", status, result.rows.size());
    return result;
}

std::string machine_line()
{
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line, model = "unknown processor";
    while (std::getline(cpuinfo, line))
        if (line.rfind("model name", 0) == 0) {
            model = line.substr(line.find(':') + 2);
            break;
        }
    double load[3] = {0, 0, 0};
    getloadavg(load, 3);
    char text[256];
    std::snprintf(text, sizeof text, "%s, %d processors, load average %.1f", model.c_str(), omp_get_num_procs(),
                  load[0]);
    return text;
}

// The header of a table whose columns are render mode / processors.
void columns_print(const char *title, const int *modes, int mode_count, const int *core_counts, int count_count)
{
    std::printf("\n%-30s", title);
    for (int c = 0; c < count_count; c++)
        for (int m = 0; m < mode_count; m++)
            std::printf(" %7s", (std::to_string(modes[m]) + "/" + std::to_string(core_counts[c])).c_str());
    std::printf("\n");
}

std::string waits_line()
{
    // The program's own choice takes its variables off once libgomp has
    // read them: say what it chose rather than "unset".
    if (plat_waits_adaptive() && !getenv("OMP_WAIT_POLICY") && !getenv("GOMP_SPINCOUNT"))
        return "the row loops' pool with its adaptive spin, OpenMP's team passive";
    const char *policy = getenv("OMP_WAIT_POLICY"), *count = getenv("GOMP_SPINCOUNT");
    char text[160];
    std::snprintf(text, sizeof text, "OMP_WAIT_POLICY=%s GOMP_SPINCOUNT=%s (%.0f us spin)", policy ? policy : "unset",
                  count ? count : "unset",
                  std::chrono::duration<double, std::micro>(plat_waits_spin_time()).count());
    return text;
}

// The cell a round runs i-th of n: every other round runs them backwards,
// so a pace that drifts through a round weighs on the first cells and the
// last alike.
size_t round_order(int round, size_t i, size_t n)
{
    return round % 2 ? n - 1 - i : i;
}

// 0 for none.
double median_of(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The median of the rounds' turns per second of one row (`row` in each
// run's rows: 0 for a heavy-only run's heavy, 1 for its heavy-mixed), over
// the runs that have it.
double row_rate(const std::vector<const run_result *> &rounds, size_t row)
{
    std::vector<double> rates;
    for (const run_result *r : rounds)
        if (r->ok && row < r->rows.size() && r->rows[row].second > 0)
            rates.push_back(r->timed[row] / r->rows[row].second);
    return median_of(rates);
}

int run_table(const char *self, int turns, int warm, int rounds)
{
    const int modes[] = {0, 2, 4};
    const int all = (int)cpus_ours().size();
    const int core_counts[] = {all, 2};
    std::printf("show_bench: 1920x1080, fixed 40 ms step, no limiter; %d timed turns per row after %d (the heavy "
                "scenes: on, up to 200, until a second has passed)\n",
                turns, warm);
    std::printf("machine: %s\n", machine_line().c_str());
    std::printf("columns: render mode / processors (OpenMP team and workers held to them)\n");
    std::printf("waits as shipped: %s\n", waits_line().c_str());
    std::printf("present: %s\n", present_line().c_str());
    std::printf("cells: the median of %d rounds; a round runs every cell once, in turn, every other round "
                "backwards\n",
                rounds);
    const size_t columns = std::size(modes) * std::size(core_counts);
    std::vector<run_spec> specs;
    for (int cores : core_counts)
        for (int mode : modes)
            specs.push_back({mode, cores == all ? 0 : cores});
    // runs[round * columns + column]
    std::vector<run_result> runs(columns * (size_t)rounds);
    for (int round = 0; round < rounds; round++)
        for (size_t i = 0; i < columns; i++) {
            const size_t c = round_order(round, i, columns);
            run_result r = spawn_run(self, specs[c], turns, warm);
            if (!r.ok) {
                std::fprintf(stderr, "show_bench: the run of mode %d on %d processors failed (see show_bench.log)\n",
                             specs[c].mode, specs[c].cores ? specs[c].cores : all);
                return 1;
            }
            runs[(size_t)round * columns + c] = r;
        }
    auto column_rounds = [&](const std::vector<run_result> &all_runs, size_t column, size_t per_round) {
        std::vector<const run_result *> picked;
        for (int round = 0; round < rounds; round++)
            picked.push_back(&all_runs[(size_t)round * per_round + column]);
        return picked;
    };
    columns_print("turns per second", modes, 3, core_counts, 2);
    for (size_t row = 0; row < runs[0].rows.size(); row++) {
        std::printf("%-30s", runs[0].rows[row].first.c_str());
        for (size_t c = 0; c < columns; c++)
            std::printf(" %7.1f", row_rate(column_rounds(runs, c, columns), row));
        std::printf("\n");
    }
    std::printf("%-30s", "start-up, seconds");
    for (size_t c = 0; c < columns; c++) {
        std::vector<double> startups;
        for (const run_result *r : column_rounds(runs, c, columns))
            startups.push_back(r->startup);
        std::printf(" %7.2f", median_of(startups));
    }
    std::printf("\n");
    // The present's own share, ms a timed turn, for the two heavy scenes.
    for (size_t row = 0; row < runs[0].rows.size(); row++) {
        const std::string &name = runs[0].rows[row].first;
        if (name != "heavy" && name != "heavy-mixed")
            continue;
        std::printf("%-30s", (name + ", present ms").c_str());
        for (size_t c = 0; c < columns; c++) {
            std::vector<double> present;
            for (const run_result *r : column_rounds(runs, c, columns))
                if (row < r->present.size())
                    present.push_back(r->present[row] * 1000.0 / r->timed[row]);
            std::printf(" %7.2f", median_of(present));
        }
        std::printf("\n");
    }
    for (const std::string &note : runs[0].notes)
        std::printf("%s\n", note.c_str());

    // The heavy scene beside busy neighbours, and under the other waits.
    struct neighbour_row {
        const char *name;
        int busy;  // -1: half the processors
        bool other_half;
        run_waits waits;
    };
    static const neighbour_row rows[] = {
        {"quiet", 0, false, waits_shipped},
        {"1 busy", 1, false, waits_shipped},
        {"half busy", -1, false, waits_shipped},
        {"held to the other half", 0, true, waits_shipped},
        {"the other half, half busy", -1, true, waits_shipped},
        {"quiet, passive waits", 0, false, waits_passive},
        {"1 busy, passive waits", 1, false, waits_passive},
        {"quiet, libgomp's spin", 0, false, waits_library},
        {"1 busy, libgomp's spin", 1, false, waits_library},
    };
    // Every run plays both heavy scenes: one table each. A cell is a row's
    // column (row * columns + column), and its spec says whether it runs.
    std::vector<std::pair<run_spec, bool>> heavy_specs;
    for (const neighbour_row &row : rows)
        for (int cores : core_counts)
            for (int mode : modes) {
                run_spec spec{mode, cores == all ? 0 : cores, row.busy < 0 ? cores / 2 : row.busy, row.other_half,
                              true, row.waits};
                if (row.other_half && cores != all)
                    spec = {mode, cores / 2, 0, false, true, row.waits};
                // Not run on two processors (printed as 0): one held, one busy.
                heavy_specs.emplace_back(spec, !(row.other_half && row.busy < 0 && cores != all));
            }
    const size_t cells = heavy_specs.size();
    // heavy_runs[round * cells + cell]
    std::vector<run_result> heavy_runs(cells * (size_t)rounds);
    for (int round = 0; round < rounds; round++)
        for (size_t i = 0; i < cells; i++) {
            const size_t c = round_order(round, i, cells);
            if (heavy_specs[c].second)
                heavy_runs[(size_t)round * cells + c] = spawn_run(self, heavy_specs[c].first, turns, warm);
        }
    for (size_t scene = 0; scene < 2; scene++) {
        columns_print(scene == 0 ? "heavy, turns per second" : "heavy-mixed, turns per second", modes, 3,
                      core_counts, 2);
        for (size_t r = 0; r < std::size(rows); r++) {
            std::printf("%-30s", rows[r].name);
            for (size_t c = 0; c < columns; c++)
                std::printf(" %7.1f", row_rate(column_rounds(heavy_runs, r * columns + c, cells), scene));
            std::printf("\n");
        }
    }
    std::printf("\nthese rows: the heavy scenes alone\n");
    std::printf("busy: spin loops pinned to the last processors of the run's own; the other half: the run "
                "held to the processors the half busy rows leave free (\"half busy\" there: the half busy rows' "
                "neighbours beside it, on the half it leaves, which on a shared host can slow the other half "
                "too)\n");
    std::printf("goals for heavy: 120 turns/s or more on 8 processors, 30 or more on 2; with 1 busy, 75%% of "
                "quiet\n");
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // The engine as shipped chooses its waits first thing (this may start
    // the program again); the children inherit what it chose.
    plat_waits_choose(argv);
    driver.launched = steady::now();
    // The children inherit the variable and hold themselves to it too.
    bench_isa_cap_from_env();
    if (argc >= 5 && strcmp(argv[1], "--run") == 0)
        return run_child(atoi(argv[2]), atoi(argv[3]), atoi(argv[4]), argc >= 6 ? argv[5] : "all",
                         argc >= 7 ? atof(argv[6]) : 0);
    if (argc >= 2 && strcmp(argv[1], "--soak") == 0)
        return run_soak(argc >= 3 ? atoi(argv[2]) : 3600);
    int turns = argc >= 2 ? atoi(argv[1]) : 40;
    int warm = argc >= 3 ? atoi(argv[2]) : 8;
    int rounds = argc >= 4 ? atoi(argv[3]) : 3;
    if (turns < 1 || warm < 0 || rounds < 1) {
        std::fprintf(stderr, "usage: show_bench [TURNS [WARM [ROUNDS]]] | --soak SECONDS\n");
        return 2;
    }
    return run_table("/proc/self/exe", turns, warm, rounds);
}
