// The launch pad's start-up: the lights darkened, the launcher list
// "morphotrack\launcher\list.txt" read onto the pads, the state folder's
// presets loaded when asked, and the lights refreshed.
//
// State: the launchpad_ globals; engine thread only.
#include "show/midi.h"

#include "core/config.h"
#include "core/disk.h"
#include "core/log.h"
#include "core/pack.h"
#include "core/text.h"
#include "platform/plat_system.h"
#include "show/audio.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

static const char launcher_list_name[] = "morphotrack\\launcher\\list.txt";
static const char launcher_sources_dir[] = "morphotrack\\launcher\\sources\\";
static const char launcher_records_dir[] = "morphotrack\\launcher\\records\\";

// Where the next item of the list lands.
struct launcher_position {
    int32_t scene = 0;
    int32_t row = 0;
    int32_t column = 0;
    int32_t records = 0;        // records placed in the current records scene
    // Set by a "$scene" line; while null, items of scene 0 are read from the sources folder.
    const char *folder = nullptr;
};

// Column 8 is the first slot of the following row; -1 past the last pad.
static int32_t launcher_slot(const launcher_position &at)
{
    // The sources have sixteen rows over two scenes: row 9, column 2 lands in scene 1, at 64 + 8 +
    // 2 = 74. In the other scenes a row from 8 up wraps within the same scene.
    int32_t scene = at.scene == 0 && at.row >= 8 ? 1 : at.scene;
    int32_t slot = scene * 64 + (at.row % 8) * 8 + at.column;
    return slot < launchpad_slot_count ? slot : -1;
}

// Reads a data member whole; false when missing.
static bool launcher_read(const std::string &path, std::string &out)
{
    char *buffer = nullptr;
    int32_t n = pack_read_file(path.c_str(), &buffer);
    if (n < 0)
        return false;
    // Copied by length, so zero bytes inside the file are kept; the pack's buffer can be freed
    // right after.
    out.assign(buffer, (size_t)n);
    pack_buffer_free(buffer);
    return true;
}

// One item; false when it failed with a message (the position stays).
static bool launcher_item(launcher_position &at, const std::string &name)
{
    // A pad may name only a file inside the data folder (the refusal is
    // logged by the check).
    if (!pack_name_is_safe(name.c_str()))
        return false;
    int32_t slot = launcher_slot(at);
    // No pad is left, yet this counts as success: the item is dropped without a message and the
    // position still advances.
    if (slot < 0)
        return true;
    launchpad_slot &pad = launchpad_pads[slot];
    if (at.scene == 0) {
        std::string path = std::string(at.folder ? at.folder : launcher_sources_dir) + name;
        // A taken pad is never overwritten. The position stays, so the next item tries this same
        // pad unless a "$line" or "$scene" moves it.
        if (pad.kind) {
            engine_log("launcher source: assigning %s on already taken target", path.c_str());
            return false;
        }
        if (!launcher_read(path, pad.text)) {
            engine_log("launcher source: error loading target %s", path.c_str());
            return false;
        }
        // Set only after the read succeeded, so a missing file leaves the pad free for the next
        // item.
        pad.kind = 1;
    } else if (at.scene >= 4 && at.scene <= 6 && at.records < 64) {
        std::string path = std::string(launcher_records_dir) + name;
        if (pad.kind) {
            engine_log("launcher records: assigning %s on already taken target", path.c_str());
            return false;
        }
        if (!launcher_read(path, pad.text)) {
            engine_log("launcher records: error loading target %s", path.c_str());
            return false;
        }
        pad.kind = 1;
        launchpad_names[slot] = path;
        // A full records scene hands over to the next, 4 to 5 to 6. Scene 6 has no successor: its
        // count stays at 64, and further records are ignored without a message.
        if (++at.records == 64 && at.scene < 6) {
            at.scene++;
            at.row = at.column = at.records = 0;
        }
    } else if (at.scene == 3 && launchpad_samples_count < 64) {
        // Samples ignore the row and column and fill up in list order; the first goes to sound
        // slot 4, as midi_launchpad_press expects.
        int slot_no = launchpad_samples_count + 4;
        audio_sound_slots_init();
        // A repeated start-up counts samples from 0 again, so the slot may still hold one from the
        // run before.
        audio_sound_slot_close(slot_no);
        if (audio_sound_slot_open(slot_no, name.c_str()) != 0) {
            engine_log("launcher samples: error initializing sample %s", name.c_str());
            return false;
        }
        // midi_launchpad_press starts a sample only if its slot is active.
        audio_sound_slot_set_active(slot_no);
        launchpad_slot &sample = launchpad_pads[3 * 64 + launchpad_samples_count];
        sample.kind = 2;
        sample.playing = 0;
        sample.text = name;
        // Raised last: pads below this count are lit and can be pressed, and a sample that failed
        // to open leaves its slot to the next one.
        launchpad_samples_count++;
    }
    return true;
}

// One trimmed line of the list.
static void launcher_line(launcher_position &at, std::string_view line)
{
    if (line.empty() || line[0] == '#' || line[0] == ';')
        return;
    // Commands are split at commas and lowered, so "$Scene, Records2" reads as "$scene" with
    // "records2".
    std::string kind = text_lower(text_trim_blanks(text_field(line, 0, ',')));
    std::string arg = text_lower(text_trim_blanks(text_field(line, 1, ',')));
    if (kind == "$scene") {
        static const struct {
            const char *name;
            int32_t scene;
            const char *folder;
        } scenes[] = {
            {"sources", 0, launcher_sources_dir}, {"mixer", 7, nullptr},
            {"samples", 3, nullptr},              {"records", 4, launcher_records_dir},
            {"records2", 5, launcher_records_dir}, {"records3", 6, launcher_records_dir},
            {nullptr, 0, nullptr},
        };
        // An unknown scene name keeps the current scene and folder, but the row and column still
        // return to 0.
        for (int i = 0; scenes[i].name; i++)
            if (arg == scenes[i].name) {
                at.scene = scenes[i].scene;
                at.folder = scenes[i].folder;
                if (at.scene == 5 || at.scene == 6)
                    at.records = 0;
            }
        at.row = at.column = 0;
    } else if (kind == "$line") {
        // Up to 15 because the sources span two scenes of eight rows; an out-of-range number is
        // held at the nearest end.
        at.row = std::clamp(text_atoi(arg), 0, 15);
        at.column = 0;
    } else if (kind == "$load") {
    } else if (line[0] == '_') {
        if (at.scene > 7 || at.row > 15)
            return;
        // The file name is the second blank-separated field, so "_a kick.wav" loads "kick.wav";
        // the first field matters only for its underscore.
        std::string name = text_lower(text_trim_blanks(text_field(line, 1, ' ')));
        if (name.empty())
            return;
        if (!launcher_item(at, name))
            return;
        // Column 8 already filled the first pad of the following row, so counting resumes there at
        // column 1. From row 0, nine items take slots 0 to 8 and the tenth, at row 1, column 1,
        // takes slot 9.
        if (++at.column == 9) {
            at.column = 1;
            at.row++;
        }
    }
}

// Splits the list into lines of at most 254 characters; 0x0F ends it.
static void launcher_list_read(int fd)
{
    // A read error keeps what came before it, as a list cut short.
    std::string text;
    plat_read_all(fd, text);
    launcher_position at;
    std::string line;
    for (const char c : text) {
        if (c == 0x0F)
            break;
        // Dropped so that lines ending in CR LF read the same as lines ending in LF.
        if (c == '\r')
            continue;
        if (c == '\n') {
            launcher_line(at, text_trim_blanks(line));
            line.clear();
            continue;
        }
        line += c;
        // The rest of an overlong line is then read as a line of its own.
        if (line.size() == 254) {
            launcher_line(at, text_trim_blanks(line));
            line.clear();
        }
    }
    // Handles a last line with no newline, or one ended by 0x0F; an empty one is ignored.
    launcher_line(at, text_trim_blanks(line));
}

// The state folder's "*.crs" presets onto the first free records pads.
static void launcher_load_states()
{
    const char *dir = config_value("state_dir");
    std::error_code ec;
    // An unset or empty "state_dir" means the current directory. One that can't be opened sets ec,
    // and the loop doesn't run.
    std::filesystem::directory_iterator it(dir && dir[0] ? dir : ".", ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        if (it->path().extension() != ".crs")
            continue;
        int32_t slot = -1;
        // Looks for a free pad in scenes 4 to 6, slots 256 to 447, afresh for each file. The files
        // come in directory order, which is not sorted.
        for (int32_t s = 4 * 64; s < 7 * 64 && slot < 0; s++)
            if (!launchpad_pads[s].kind)
                slot = s;
        if (slot < 0)
            return;
        std::string path = it->path().string();
        std::string text;
        // An unreadable preset is skipped and its pad stays free for the next.
        if (disk_read_file(path, text) < 0)
            continue;
        launchpad_pads[slot].kind = 1;
        launchpad_pads[slot].text = std::move(text);
        launchpad_names[slot] = path;
    }
}

void midi_launchpad_init()
{
    engine_log("> midi < launch pad init");
    for (int32_t r = 0; r < 8; r++)
        for (int32_t c = 0; c < 8; c++)
            midi_launchpad_short(0x90, (uint8_t)(r * 16 + c), 0x0C);
    // Each page starts on its first row, which is why only row 0's button is lit below.
    // launchpad_page is not reset, so a repeated start-up keeps the page.
    std::fill(std::begin(launchpad_selected_row), std::end(launchpad_selected_row), 0);
    for (std::string &n : launchpad_names)
        n.clear();
    int32_t p = launchpad_page & 7;
    for (int32_t i = 0; i < 8; i++)
        midi_launchpad_short(0xB0, (uint8_t)(104 + i), i == p ? (uint8_t)(launchpad_page_colour[p] | 0x0C) : 0x0C);
    for (int32_t r = 0; r < 8; r++)
        midi_launchpad_short(0x90, (uint8_t)(r * 16 + 8), r == 0 ? (uint8_t)(launchpad_row_colour[p][0] | 0x0C) : 0x0C);
    // 255 in every byte means no pad is remembered as lit.
    memset(launchpad_lit_column, 255, sizeof launchpad_lit_column);
    memset(launchpad_lit_row, 255, sizeof launchpad_lit_row);
    memset(launchpad_marks, 0, sizeof launchpad_marks);
    // The pads must be emptied before the list is read, or a second start-up would refuse its
    // items as already taken.
    for (launchpad_slot &s : launchpad_pads)
        s = launchpad_slot{};
    launchpad_samples_count = 0;
    launchpad_records_count = 0;

    int fd = pack_open_file(launcher_list_name);
    // Without a list the start-up ends here: no presets are loaded and the pads stay dark.
    if (fd < 0) {
        engine_log("launcher list access error");
        return;
    }
    launcher_list_read(fd);
    pack_close_file(fd);
    // Runs after the list, so the presets take only the pads it left free.
    if (config_has("launchpad_load_states"))
        launcher_load_states();
    // Counted from the pads themselves, which covers both the list's records and the presets.
    for (int32_t s = 4 * 64; s < 7 * 64; s++)
        if (launchpad_pads[s].kind)
            launchpad_records_count++;
    midi_launchpad_lights_refresh();
}
