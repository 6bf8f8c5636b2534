// The clip lists: the reader, the list-line grammar with its banks and
// automatic keys, wildcards, options; the 36 x 27 and large thumbnails and
// the per-list thumbnail cache.
//
// Threads: the engine thread only (msg_load, the "load" line, the thumbnail
// key), outside the render hand-over; the thumbnail makers fetch frames
// under aviplay_lock like the paints do.
#include "sources/picture/aviplay.h"

#include "core/config.h"
#include "core/core_state.h"
#include "core/crand.h"
#include "core/engine_settings.h"
#include "core/log.h"
#include "core/pack.h"
#include "core/text.h"
#include "gfxlib/gfx_tga.h"
#include "gfxlib/gfx_thumb.h"
#include "platform/plat_dir.h"
#include "platform/plat_system.h"

#include <algorithm>
#include <cstring>
#include <vector>

// Counts the clips with an existing file in each bank. The automatic placing skips a bank that
// reaches 26 without looking at its keys.
int32_t aviplay_bank_counts[aviplay_banks];
// Bank for lines with an automatic key, set by "into_bank". At -1 the placing searches the banks
// from aviplay_free_bank_start upward instead.
int32_t aviplay_bank_cursor = -1;
int32_t aviplay_free_bank_start = 0;
// Running hash over the lines of the HD list and then the main list; the thumbnail cache is
// accepted only if it stores the same value.
uint32_t aviplay_list_hash = 0;
int32_t aviplay_setting_bank_start = 0, aviplay_setting_xfd_time = 1000;
uint8_t aviplay_setting_xfd = 0;

// A TGA of the engine's usual header: type 2, 24 bits, rows bottom-up.
// The largest height its 16 bits hold is why a cache of many clips is
// not written at all.
static std::vector<uint8_t> aviplay_tga(int32_t width, int32_t height)
{
    // The zero fill matters: the header bytes not set below must be 0. The sizes go in low byte
    // first, so a height of 271 is stored as 15, then 1.
    std::vector<uint8_t> file((size_t)gfx_tga_header_size + (size_t)width * height * 3, 0);
    file[2] = 2;
    file[12] = (uint8_t)(width & 255);
    file[13] = (uint8_t)(width >> 8);
    file[14] = (uint8_t)(height & 255);
    file[15] = (uint8_t)(height >> 8);
    file[16] = 24;
    return file;
}

// The rows of a top-down 32-bit picture into the file, lowest row first.
static void aviplay_tga_rows(std::vector<uint8_t> &file, const uint32_t *pixels, int32_t width, int32_t height)
{
    // The file must come from aviplay_tga with the same width and height, since nothing here
    // checks the room. The fourth byte of a pixel is dropped, so data kept in a picture must sit
    // in the lower three.
    uint8_t *out = file.data() + gfx_tga_header_size;
    for (int32_t y = height - 1; y >= 0; y--)
        for (int32_t x = 0; x < width; x++) {
            const uint32_t c = pixels[(size_t)y * width + x];
            *out++ = (uint8_t)c;
            *out++ = (uint8_t)(c >> 8);
            *out++ = (uint8_t)(c >> 16);
        }
}

// A failed write is just logged. The picture in memory stays usable, and a later load makes the
// file again if it is absent.
static void aviplay_tga_save(const char *name, const std::vector<uint8_t> &file)
{
    if (!plat_write_file_atomic(name, file.data(), file.size()))
        engine_log("error saving %s", name);
}

// ---- reading lists ----

uint32_t aviplay_hash_line(uint32_t h, const std::string &line)
{
    for (unsigned char ch : line) {
        // Turns h left by 8 bits and mixes the character into the low byte, so the order of
        // characters counts.
        const uint32_t t = ((h << 8) | ch) ^ (h >> 24);
        // The right shift is done signed and copies the top bit down. From h = 0, 'a' (97) gives
        // 48 ^ 194 = 242. A change to this formula makes the stored thumbnail caches stale.
        h = (uint32_t)((int32_t)t >> 1) ^ (t << 1);
    }
    return h;
}

// Gives the time in milliseconds, or -1 for text that does not fit the form exactly, so callers
// must test for a negative value before storing it.
int32_t aviplay_parse_time(const std::string &v)
{
    static const char form[] = "dd:dd:dd.ddd";
    if (v.size() != sizeof form - 1)
        return -1;
    for (size_t i = 0; i < v.size(); i++)
        if (form[i] == 'd' ? (v[i] < '0' || v[i] > '9') : v[i] != form[i])
            return -1;
    auto d = [&](size_t i) { return v[i] - '0'; };
    // "01:02:03.450" gives 3600000 + 120000 + 3000 + 450 = 3723450. Even 99:99:99.999 is 362439999
    // and fits 32 bits.
    return 3600000 * (d(0) * 10 + d(1)) + 60000 * (d(3) * 10 + d(4)) + 1000 * (d(6) * 10 + d(7)) +
           d(9) * 100 + d(10) * 10 + d(11);
}

// The words of a clip line: split at single blanks, the file word (word 2)
// may be quoted and then hold blanks.
static std::vector<std::string> aviplay_words(const std::string &line)
{
    std::vector<std::string> words;
    // The position line.size() is still a valid start and yields an empty last word; line.size() +
    // 1 marks the end. Two blanks in a row likewise give an empty word, which shifts the words
    // behind it.
    size_t i = 0;
    for (;;) {
        std::string w;
        if (words.size() == 2 && i < line.size() && line[i] == '"') {
            // A quote that is not closed takes the rest of the line.
            size_t end = line.find('"', i + 1);
            if (end == std::string::npos)
                end = line.size();
            w = line.substr(i + 1, end - i - 1);
            i = end + 1;
            // Text between the closing quote and the next blank is skipped, so word 3, the first
            // option, starts cleanly after that blank.
            size_t blank = line.find(' ', std::min(i, line.size()));
            i = blank == std::string::npos ? line.size() + 1 : blank + 1;
        } else {
            size_t blank = line.find(' ', i);
            if (i > line.size())
                break;
            w = line.substr(i, blank == std::string::npos ? std::string::npos : blank - i);
            i = blank == std::string::npos ? line.size() + 1 : blank + 1;
        }
        words.push_back(w);
        if (i > line.size())
            break;
    }
    return words;
}

// Cuts a word that is too long to aviplay_word_size - 1 characters and ends it with a zero.
static void aviplay_copy_word(char *to, const std::string &from)
{
    snprintf(to, aviplay_word_size, "%s", from.c_str());
}

// The first key of the bank from key index `from` on that no clip holds; -1
// when all are taken.
static int32_t aviplay_free_key(int32_t bank, int32_t from)
{
    // There is no wrap-around: keys below `from` are not tried even if free. The clip being parsed
    // is not seen, because aviplay_clip_count is raised only when its line is finished.
    for (int32_t k = from; k < 26; k++) {
        bool taken = false;
        for (int32_t i = 0; i < aviplay_clip_count && !taken; i++)
            taken = aviplay_clips[i].bank == bank && aviplay_clips[i].key == aviplay_keys[k];
        if (!taken)
            return k;
    }
    return -1;
}

// Changes only the fields whose option is present, so the clip must have been reset before.
// Unknown words are passed over silently.
static void aviplay_options(aviplay_clip &c, const std::vector<std::string> &words)
{
    for (size_t n = 3; n < words.size(); n++) {
        const std::string &w = words[n];
        const size_t eq = w.find('=');
        const std::string v = eq == std::string::npos ? std::string() : w.substr(eq + 1);
        // Matches anywhere in the word, not just at its start, so the order of the tests below
        // decides when a word holds more than one of these texts.
        auto has = [&](const char *s) { return w.find(s) != std::string::npos; };
        if (w == "midi")
            c.midi = text_atoi(v);
        else if (has("midi_note="))
            c.midi_note = text_atoi(v);
        else if (w == "nostretch")
            c.nostretch = 1;
        else if (w == "preload")
            c.preload = 1;
        else if (w == "noloop")
            c.loop = 0;
        else if (w == "pingpong")
            c.pingpong = 1;
        else if (has("start_frame="))
            c.start_frame = text_atoi(v);
        else if (has("end_frame="))
            c.end_frame = text_atoi(v);
        else if (has("start_time=") || has("end_time=")) {
            // A time that does not parse leaves the field at its reset value, and the clip is
            // still accepted.
            const int32_t ms = aviplay_parse_time(v);
            if (ms < 0)
                engine_log("AVIPLAY: time %s is not HH:MM:SS.mmm, ignored", v.c_str());
            else if (has("start_time="))
                c.start_time = ms;
            else
                c.end_time = ms;
        } else if (has("name="))
            aviplay_copy_word(c.name, v);
        else if (has("group="))
            aviplay_copy_word(c.group, v);
        else if (has("next="))
            aviplay_copy_word(c.next, v);
        else if (has("prev="))
            aviplay_copy_word(c.prev, v);
        else if (has("sound=")) {
            const std::string s = "dat\\aviplay\\" + v;
            // An empty, unsafe or too long sound name is ignored without a message. has_sound is
            // set together with the path, so a set flag means the path was filled.
            if (!v.empty() && pack_name_is_safe(v.c_str()) && s.size() < (size_t)aviplay_path_size) {
                snprintf(c.sound, sizeof c.sound, "%s", s.c_str());
                c.has_sound = 1;
            }
        } else if (w == "direct_stream")
            c.direct_stream = 1;
        else if (w == "deinterlace")
            c.deinterlace = 1;
        else if (w == "odd_field")
            c.field_parity = 0;
        else if (w == "even_field")
            c.field_parity = 1;
        else if (w == "zoom_all")
            c.zoom_all = 1;
        else if (w == "timeline")
            c.timeline = 1;
    }
}

// Handles one trimmed, lower-case line: either a bank directive, which changes the state for later
// lines, or a clip. `match` is a file name found for a wildcard and replaces the file part of word
// 2; null means the word is used as written.
void aviplay_parse_list_line(const std::string &line, const char *match)
{
    if (aviplay_clip_count >= aviplay_max_clips)
        return;
    // Clip options hold '=' too, but then the text before the first one is the start of the clip
    // line and equals neither directive.
    const size_t eq = line.find('=');
    const std::string directive = eq == std::string::npos ? line : text_lower(text_trim_blanks(line.substr(0, eq)));
    const std::string value = eq == std::string::npos ? std::string() : std::string(text_trim_blanks(line.substr(eq + 1)));
    if (eq != std::string::npos && directive == "into_bank") {
        // Negative numbers become bank 0 and large ones wrap: with 160 banks, 165 gives bank 5.
        aviplay_bank_cursor = std::max(text_atoi(value), 0) % aviplay_banks;
        return;
    }
    if (eq != std::string::npos && directive == "bank_free") {
        aviplay_bank_cursor = -1;
        // The search runs over the bank table: its start stays inside it.
        aviplay_free_bank_start = std::clamp(text_atoi(value), 0, aviplay_banks - 1);
        return;
    }
    const std::vector<std::string> words = aviplay_words(line);
    // The clip is filled in place in the first unused slot. An early return below leaves the count
    // alone, so the next line resets and reuses the slot.
    aviplay_clip &c = aviplay_clips[aviplay_clip_count];
    aviplay_clip_reset(c);
    if (line.size() >= 3 && line[0] == '_' && (line[2] == '_' || line[2] == '-' || line[2] == '=')) {
        // The third character picks where the key search starts: '_' tries all 26 keys, '-' the
        // last 16 and '=' the last 7. "_ _ clip.avi" therefore takes the first free key.
        const int32_t from = line[2] == '_' ? 0 : line[2] == '-' ? 10 : 19;
        if (aviplay_bank_cursor >= 0) {
            const int32_t k = aviplay_free_key(aviplay_bank_cursor, from);
            c.bank = (uint8_t)aviplay_bank_cursor;
            // With a fixed bank the line is not dropped when no key is left: the clip gets 'M',
            // even if another clip holds it.
            c.key = k < 0 ? 'M' : aviplay_keys[k];
        } else {
            bool placed = false;
            // Starts over at aviplay_free_bank_start for each line, so gaps in earlier banks are
            // filled first. A bank whose keys from `from` on are taken passes the clip to the next
            // bank.
            for (int32_t b = aviplay_free_bank_start; b < aviplay_banks && !placed; b++) {
                if (aviplay_bank_counts[b] >= 26)
                    continue;
                const int32_t k = aviplay_free_key(b, from);
                if (k >= 0) {
                    c.bank = (uint8_t)b;
                    c.key = aviplay_keys[k];
                    placed = true;
                }
            }
            // No bank has a fitting key, so the line is dropped without a message.
            if (!placed)
                return;
        }
    } else {
        const int32_t bank = text_atoi(words.empty() ? std::string() : words[0]);
        if (bank < 0 || bank >= aviplay_banks) {
            engine_log("AVIPLAY: bank %d out of range 0..159, line dropped", bank);
            return;
        }
        c.bank = (uint8_t)bank;
        const std::string key = words.size() > 1 ? words[1] : std::string();
        // Takes just the first character, in upper case; a missing key becomes 0. Written keys are
        // not compared with those of other clips, so two clips may share one.
        c.key = key.empty() ? 0 : (char)(key[0] >= 'a' && key[0] <= 'z' ? key[0] - 32 : key[0]);
    }
    const std::string word = words.size() > 2 ? text_lower(text_trim_blanks(words[2])) : std::string();
    // A line without a file word skips this block and still becomes a clip, but it is not counted
    // in its bank and its options are not read.
    if (!word.empty()) {
        // Clip files live in the data folder only: a drive or a parent
        // folder would open (and write thumbnails) anywhere.
        if (!pack_name_is_safe(word.c_str()))
            return;
        std::string path = "dat\\aviplay\\" + word;
        // The same file under two names: pack_open_file takes it without the "dat\" that the
        // stored path carries. Both must be changed together.
        std::string check = "aviplay\\" + word;
        if (match) {
            // Keeps the folder of the pattern: "sub\*.avi" with the match "a.avi" becomes
            // "dat\aviplay\sub\a.avi".
            path = path.substr(0, path.find_last_of('\\') + 1) + match;
            check = check.substr(0, check.find_last_of('\\') + 1) + match;
        }
        // Four characters are held back for the ".tga" that is added to a name without an
        // extension, and one for the closing zero.
        if (path.size() + 4 >= (size_t)aviplay_path_size) {
            engine_log("AVIPLAY: path %s too long, line dropped", path.c_str());
            return;
        }
        // Opened just to learn whether the file exists; the handle is closed at once.
        const int fd = pack_open_file(check.c_str());
        if (fd < 0) {
            engine_log("AVIPLAY: %s does not exists!", check.c_str());
            return;
        }
        pack_close_file(fd);
        // Counted after the last check that can drop the line, so a missing file does not use up
        // room in the bank.
        aviplay_bank_counts[c.bank]++;
        snprintf(c.path, sizeof c.path, "%s", path.c_str());
        std::string thumb = path;
        const size_t dot = thumb.find_last_of('.');
        if (dot != std::string::npos && dot >= 1)
            thumb.erase(dot);
        thumb += ".tga";
        snprintf(c.thumb_path, sizeof c.thumb_path, "%s", thumb.c_str());
        aviplay_options(c, words);
    }
    // Without a "name=" option the clip is named after its file, less the last four characters:
    // "intro.avi" becomes "intro". A file name of four characters or fewer gives an empty name.
    if (!c.name[0]) {
        std::string p = c.path;
        const size_t slash = p.find_last_of('\\');
        if (slash != std::string::npos && slash > 0)
            p = p.substr(slash + 1);
        aviplay_copy_word(c.name, p.size() > 4 ? p.substr(0, p.size() - 4) : std::string());
    }
    // From here on the clip exists for the key search, the thumbnails and the paint.
    aviplay_clip_count++;
}

// One line of the list, the end of the file, or a failing read.
static bool aviplay_next_line(const std::string &text, size_t &at, std::string &line)
{
    line.clear();
    bool any = false;
    // A line stops at 510 characters and the next call carries on with the rest as a line of its
    // own. A '\r' is dropped and does not count.
    while (line.size() < 510) {
        if (at >= text.size())
            return any;
        const unsigned char ch = (unsigned char)text[at++];
        any = true;
        if (ch == '\r')
            continue;
        if (ch == '\n')
            return true;
        // This byte ends the whole list. The characters before it stay in `line`, and the reader
        // still handles them before it stops.
        if (ch == 0x0F)
            return false;
        line.push_back((char)ch);
    }
    return true;
}

// Adds to the clip table and the hash without clearing them, so several lists can be read one
// after another. The caller closes fd.
void aviplay_read_list(int fd)
{
    if (fd < 0)
        return;
    // A read error keeps what came before it, as a list cut short.
    std::string text;
    plat_read_all(fd, text);
    size_t at = 0;
    bool in_comment = false;
    std::string raw;
    for (;;) {
        const bool more = aviplay_next_line(text, at, raw);
        if (!more && raw.empty())
            break;
        // A quit ends the list here; the shutdown frees the clips opened.
        if (aviplay_clip_count > aviplay_max_clips - 1 || engine_state == engine_quitting)
            break;
        // Lower case here is what lets the directives and options be compared directly; names and
        // groups end up in lower case as well.
        const std::string line = text_lower(text_trim_blanks(raw));
        // Comments and blank lines pass through the hash too, so editing a comment makes the
        // thumbnail cache stale. The hash sees a wildcard as written, not the files it matches.
        aviplay_list_hash = aviplay_hash_line(aviplay_list_hash, line);
        if (!line.empty() && line[0] != '#' && line[0] != ';') {
            if (line.rfind("/*", 0) == 0)
                in_comment = true;
            else if (line.rfind("*/", 0) == 0)
                in_comment = false;
            else if (!in_comment) {
                // A wildcard is looked for in the file word alone. The line is then parsed once
                // per file found: "_ _ *.avi" gives the files separate keys while there are free
                // ones, but "5 a *.avi" puts them all on one key.
                const std::string word(text_field(line, 2, ' '));
                if (word.find('*') == std::string::npos)
                    aviplay_parse_list_line(line, nullptr);
                else if (pack_name_is_safe(word.c_str()))
                    for (const std::string &name : plat_dir_list("dat\\aviplay\\" + word)) {
                        if (aviplay_clip_count >= aviplay_max_clips)
                            break;
                        aviplay_parse_list_line(line, text_lower(name).c_str());
                    }
            }
        }
        // Tested after the parsing, so that a last line cut off by the end byte is not lost.
        if (!more)
            break;
    }
}

// ---- thumbnails ----

void aviplay_make_thumb(aviplay_clip &clip, int32_t frame)
{
    aviplay_avi a{};
    // The old picture goes first, so after a failure the clip has no thumbnail rather than an
    // outdated one.
    gfx_picture_release(&clip.thumbnail);
    if (!aviplay_open_avi(clip.path, &a)) {
        engine_log("AVI %s CORRUPTED ? can't create thumbnail..", clip.path);
        return;
    }
    {
        std::lock_guard<std::mutex> hold(aviplay_lock);
        // A negative frame asks for the middle of the clip: frame 50 of 100.
        const uint32_t *bits = aviplay_get_frame(&a, frame < 0 ? a.length / 2 : frame);
        if (bits)
            gfx_thumb_36x27(bits, a.width, a.height, &clip.thumbnail, 1);
    }
    aviplay_release_avi(&a);
    // Checked after the release, so the opened clip is let go on both ways out. Without a picture
    // no file is written.
    if (!clip.thumbnail.pixels) {
        engine_log("AVI %s CORRUPTED ? can't create thumbnail..", clip.path);
        return;
    }
    std::vector<uint8_t> file = aviplay_tga(36, 27);
    aviplay_tga_rows(file, reinterpret_cast<const uint32_t *>(clip.thumbnail.pixels), 36, 27);
    aviplay_tga_save(clip.thumb_path, file);
}

// Builds one picture of five strips, each 128 wide, stacked from the start of the clip to its end,
// and saves it beside the small thumbnail.
void aviplay_make_thumb_large(aviplay_clip &clip)
{
    aviplay_avi a{};
    gfx_picture_release(&clip.large_thumbnail);
    if (!aviplay_open_avi(clip.path, &a)) {
        engine_log("AVI %s CORRUPTED ? can't create large thumbnail..", clip.path);
        return;
    }
    // A very wide clip still gets one row per strip.
    const int32_t rows = std::max(1, a.height * 128 / a.width);
    // Strips keep the shape of the clip: 1920 x 1080 gives 1080 * 128 / 1920 = 72 rows each, 360
    // in all.
    gfx_picture_alloc32(&clip.large_thumbnail, 128, rows * 5);
    bool missing = false;
    if (clip.large_thumbnail.pixels) {
        auto *dst = reinterpret_cast<uint32_t *>(clip.large_thumbnail.pixels);
        for (int32_t i = 0; i < 5; i++) {
            uint32_t *strip = dst + (size_t)i * rows * 128;
            // Taken anew for each strip, so paints that need a frame can get in between.
            std::lock_guard<std::mutex> hold(aviplay_lock);
            // The middle of each fifth of the clip: with 100 frames these are 10, 30, 50, 70 and
            // 90.
            const uint32_t *bits = aviplay_get_frame(&a, a.length / 10 + i * a.length / 5);
            missing = !bits;
            // Frames are stored bottom row first, so reading starts at the last stored row and
            // steps back by one width. A frame that cannot be fetched leaves noise in its strip,
            // and the picture keeps its size.
            if (bits)
                gfx_thumb_128(strip, 128, rows, bits + (size_t)(a.height - 1) * a.width, a.width, a.height,
                              -a.width);
            else
                for (int32_t k = 0; k < rows * 128 * 4; k++)
                    reinterpret_cast<uint8_t *>(strip)[k] = (uint8_t)(crand() % 255);
        }
        std::vector<uint8_t> file = aviplay_tga(128, rows * 5);
        aviplay_tga_rows(file, dst, 128, rows * 5);
        aviplay_tga_save((std::string(clip.thumb_path) + ".large").c_str(), file);
    }
    aviplay_release_avi(&a);
    if (missing)
        engine_log("AVI %s CORRUPTED ? can't create large thumbnail with all valid frames", clip.path);
}

// The cache's picture height for n clips; 0 when the TGA's 16 bits cannot
// hold it.
static int32_t aviplay_cache_height(int32_t n)
{
    // One row for the hash and count, then 27 rows per clip. 2427 clips need 65530 rows and fit;
    // 2428 need 65557 and give 0.
    const int64_t h = 27 * (int64_t)n + 1;
    return h > 65535 ? 0 : (int32_t)h;
}

// Returns the stored hash, or 0 if there is no usable cache. Thumbnails are filled in only when it
// equals aviplay_list_hash, and the caller makes the same comparison to see whether they were.
uint32_t aviplay_load_thumb_cache(const std::string &list_name)
{
    const std::string name = list_name + ".thumbcache";
    const int fd = pack_open_file(name.c_str());
    if (fd < 0)
        return 0;
    pack_close_file(fd);
    picture p{};
    uint32_t hash = 0;
    // The size test must come before the pixels are read: a width of 36 ensures that the six
    // pixels of hash and count exist.
    if (gfx_tga_read(("dat\\" + name).c_str(), 0, &p, 1) == 0 && p.kind == gfx_kind_32bit && p.width == 36 &&
        p.height > 0) {
        const uint8_t *px = p.pixels;
        // Pixels 4 and 5 hold the count in their lowest byte, low part first: 300 clips are stored
        // as 44 and 1.
        const int32_t n = px[16] | px[20] << 8;
        // A cache written for another number of clips (a wildcard that now
        // matches more or fewer files) does not describe this table.
        if ((p.height - 1) / 27 == n && n == aviplay_clip_count && aviplay_cache_height(n) == p.height) {
            hash = (uint32_t)px[0] | (uint32_t)px[4] << 8 | (uint32_t)px[8] << 16 | (uint32_t)px[12] << 24;
            if (hash == aviplay_list_hash) {
                engine_log("aviplay: thumb cache loading");
                for (int32_t k = 0; k < n; k++) {
                    aviplay_clip &c = aviplay_clips[k];
                    gfx_picture_alloc32(&c.thumbnail, 36, 27);
                    if (c.thumbnail.pixels)
                        memcpy(c.thumbnail.pixels, px + (size_t)(1 + 27 * k) * 36 * 4, 36 * 27 * 4);
                }
            }
        }
    }
    gfx_picture_release(&p);
    return hash;
}

// Reads the thumbnails in memory, so it must run after they are loaded or made.
void aviplay_save_thumb_cache(const std::string &list_name)
{
    const int32_t n = aviplay_clip_count;
    const int32_t height = aviplay_cache_height(n);
    // With too many clips no cache is written, and loading falls back on the separate thumbnail
    // files.
    if (height == 0)
        return;
    // A clip without a thumbnail leaves its 27 rows at zero, so the tile of clip k still begins at
    // row 1 + 27 * k.
    std::vector<uint32_t> img((size_t)36 * height, 0);
    // One byte per pixel, since the file drops each pixel's fourth byte: 0x12345678 becomes 0x78,
    // 0x56, 0x34, 0x12.
    for (int i = 0; i < 4; i++)
        img[i] = (aviplay_list_hash >> (8 * i)) & 255;
    img[4] = (uint32_t)n & 255;
    img[5] = ((uint32_t)n >> 8) & 255;
    for (int32_t k = 0; k < n; k++)
        if (aviplay_clips[k].thumbnail.pixels)
            memcpy(&img[(size_t)(1 + 27 * k) * 36], aviplay_clips[k].thumbnail.pixels, 36 * 27 * 4);
    std::vector<uint8_t> file = aviplay_tga(36, height);
    aviplay_tga_rows(file, img.data(), 36, height);
    aviplay_tga_save(("dat\\" + list_name + ".thumbcache").c_str(), file);
}

void aviplay_load_thumbs(const std::string &list_name, bool large)
{
    const uint32_t h = aviplay_load_thumb_cache(list_name);
    // Without a matching cache, each clip first tries its own thumbnail file and is decoded only
    // if that is missing or has the wrong format. A stored hash of 0 counts as no cache.
    if (h == 0 || h != aviplay_list_hash) {
        for (int32_t k = 0; k < aviplay_clip_count; k++) {
            aviplay_clip &c = aviplay_clips[k];
            gfx_picture_release(&c.thumbnail);
            if (c.thumb_path[0] && plat_path_exists(c.thumb_path) &&
                gfx_tga_read(c.thumb_path, 0, &c.thumbnail, 1) == 0 && c.thumbnail.kind == gfx_kind_32bit &&
                c.thumbnail.width == 36 && c.thumbnail.height == 27)
                continue;
            // A file of the wrong size or kind may have been read into the picture; it is released
            // before a new one is made.
            gfx_picture_release(&c.thumbnail);
            if (c.path[0])
                aviplay_make_thumb(c, -1);
        }
        aviplay_save_thumb_cache(list_name);
        engine_log("aviplay: thumb cache saving");
    }
    // Large thumbnails are not part of the cache; they come from their own files or are made here.
    if (!large)
        return;
    engine_log("aviplay: loading large thumbs");
    for (int32_t k = 0; k < aviplay_clip_count; k++) {
        aviplay_clip &c = aviplay_clips[k];
        gfx_picture_release(&c.large_thumbnail);
        const std::string name = std::string(c.thumb_path) + ".large";
        // Only the width is compared, because the height depends on the shape of the clip.
        if (c.thumb_path[0] && plat_path_exists(name) && gfx_tga_read(name.c_str(), 0, &c.large_thumbnail, 1) == 0 &&
            c.large_thumbnail.width == 128)
            continue;
        gfx_picture_release(&c.large_thumbnail);
        if (c.path[0])
            aviplay_make_thumb_large(c);
    }
}

// ---- msg_load ----

static void aviplay_read_named(const std::string &name, const char *missing)
{
    // `missing` is used as the log format and must hold exactly one %s, for the name.
    const int fd = pack_open_file(name.c_str());
    if (fd < 0) {
        engine_log(missing, name.c_str());
        return;
    }
    aviplay_read_list(fd);
    pack_close_file(fd);
}

void aviplay_load()
{
    // The old clips and the bank state go before any line is read, since the readers add to
    // whatever is there.
    aviplay_clear();
    aviplay_list_hash = 0;
    aviplay_bank_cursor = -1;
    aviplay_free_bank_start = 0;
    memset(aviplay_bank_counts, 0, sizeof aviplay_bank_counts);
    // The HD list is read first, so its clips get the lower table positions and the first choice
    // of automatic keys. A bank directive in it still applies when the main list begins.
    if (config_has("aviplay_hd_list") && strcmp(config_value("aviplay_hd_list"), "<none>") != 0) {
        const std::string name = "aviplay\\" + text_lower(config_value("aviplay_hd_list"));
        engine_log("AVIPLAY loading HD list %s", name.c_str());
        aviplay_read_named(name, "AVIPLAY_HD_LIST file %s NOT found!");
    }
    std::string list = "aviplay\\list.txt";
    bool main_list = true;
    if (config_has("aviplay_list")) {
        if (strcmp(config_value("aviplay_list"), "<none>") == 0)
            main_list = false;
        else
            list = "aviplay\\" + text_lower(config_value("aviplay_list"));
    }
    if (main_list)
        aviplay_read_named(list, "AVIPLAY_LIST file %s NOT found!");
    // Runs after both lists, when the hash and the clip count are final. The cache is named after
    // the main list, even if that is switched off, but covers the clips of both.
    if (engine_settings.gui_visible && pack_name_is_safe(list.c_str()))
        aviplay_load_thumbs(list, engine_settings.gui_fullscreen_selector != 0);
    aviplay_setting_bank_start =
        config_has("aviplay_bank_start") ? std::clamp(config_int("aviplay_bank_start"), 0, aviplay_banks - 1) : 0;
    // The presence of the key turns the fade on, whatever its value.
    aviplay_setting_xfd = config_has("aviplay_xfd") ? 1 : 0;
    // Kept within 0 to 5000, and 1000 if the key is absent.
    aviplay_setting_xfd_time =
        config_has("aviplay_xfd_time") ? std::clamp(config_int("aviplay_xfd_time"), 0, 5000) : 1000;
}
