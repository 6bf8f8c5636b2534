// The slider: slide shows of banks of pictures, each slide shown for the
// bank's show time and then faded into the next. Banks and slides are read
// once at load; each channel keeps its own clock, its own shuffled order and
// its two decoded slides, which its tick decodes one slide ahead so that a
// render never waits for a decoder.
#include "sources/picture/slider.h"
#include "sources/picture/picture_sources.h"

#include "core/core_state.h"
#include "core/crand.h"
#include "core/engine_settings.h"
#include "core/input_event.h"
#include "core/log.h"
#include "core/pack.h"
#include "core/source.h"
#include "gfxlib/gfx_load.h"
#include "gfxlib/gfx_tga.h"
#include "gfxlib/gfx_thumb.h"
#include "platform/plat_system.h"
#include "show/midi.h"
#include "sources/picture/picture_source.h"
#include "sources/picture/slider_panel.h"

#include <algorithm>
#include <climits>
#include <cstring>

// Runs timed slide shows from banks of picture files on the mixer's channels. slider_handler takes
// the engine's messages: a load fills the bank and slide tables, a tick moves the channel's clock
// and decodes slides into its block, and a render draws what the tick left there. The tables are
// shared, so a changed bank time or transition reaches each channel playing that bank, while
// clock, pause and decoded slides belong to the block. A slide index of -1 means the block holds
// no picture there, which makes the next tick decode one.
slider_bank slider_banks[slider_bank_count];
// Banks and order entries refer to slides by row number, so rows are only appended during a load
// and the table is emptied as a whole.
std::vector<slider_slide> slider_slides;

static slider_params slider_default_block;

slider_params &slider_default_params()
{
    return slider_default_block;
}

// The list's text fields as the original tables held them: a longer folder
// or path is refused rather than cut into another name.
static constexpr size_t slider_folder_max = 129;
static constexpr size_t slider_path_max = 129;
static constexpr size_t slider_thumb_name_max = 133;
static constexpr size_t slider_line_max = 127;

int64_t slider_wrap(int64_t t, int64_t m)
{
    // Returning here keeps the divisions below from seeing a zero. With m = 10, 23 gives 3, -1
    // gives 8 and -10 gives 9, so the result stays inside 0..9.
    if (m <= 0)
        return 0;
    return t >= 0 ? t % m : m - ((-t) % m) - 1;
}

std::vector<std::string> slider_lines(const std::string &data)
{
    std::vector<std::string> lines;
    std::string line;
    bool ended = false;
    // Pushes the trimmed line even when nothing is left of it: blank lines must survive, because
    // one of them ends a bank's list.
    auto finish = [&] {
        size_t a = line.find_first_not_of(' '), b = line.find_last_not_of(' ');
        lines.push_back(a == std::string::npos ? std::string() : line.substr(a, b - a + 1));
        line.clear();
    };
    for (char c : data) {
        if (c == '\n') {
            finish();
        } else if (c == 0x0F) {
            finish();
            ended = true;
            break;
        } else if (c != '\r') {
            line += c;
            if (line.size() == slider_line_max)
                finish();
        }
    }
    // A last line without LF still counts, while data that ends in LF adds no extra blank line.
    if (!ended && !line.empty())
        finish();
    return lines;
}

static bool slider_read_list(const std::string &name, std::vector<std::string> &lines)
{
    // The file is closed whether or not the read succeeds, and the caller's lines are replaced
    // only after a complete read.
    int fd = pack_open_file(name.c_str());
    if (fd < 0)
        return false;
    std::string data;
    bool ok = plat_read_all(fd, data);
    pack_close_file(fd);
    if (ok)
        lines = slider_lines(data);
    return ok;
}

// Digits give 0..9 and letters of either case 10..35, so 'c' becomes 'C' and then 12. A result of
// 0 or more can index slider_banks directly; other characters give -1.
static int32_t slider_bank_of(char key)
{
    if (key >= '0' && key <= '9')
        return key - '0';
    if (key >= 'a' && key <= 'z')
        key = (char)(key - 'a' + 'A');
    if (key >= 'A' && key <= 'Z')
        return 10 + key - 'A';
    return -1;
}

static int32_t slider_time_value(const std::string &text)
{
    return picture_source_int(text, 0, slider_time_max);
}

// Appends the bank's files to the shared slide table and notes their rows in the bank. If the list
// can't be read the bank keeps a count of 0, which slider_load turns into no slides.
static void slider_load_bank(int32_t index)
{
    slider_bank &bank = slider_banks[index];
    std::vector<std::string> lines;
    if (!slider_read_list("slider\\" + bank.folder + "\\list.txt", lines))
        return;
    for (const std::string &line : lines) {
        // A quit ends the bank here; the shutdown frees what it loaded.
        if ((int32_t)slider_slides.size() >= slider_slide_max || engine_state == engine_quitting)
            break;
        // A blank line ends the bank's list, unlike the main list, where blank lines are skipped.
        if (line.empty())
            break;
        if (line[0] == '#' || line[0] == ';')
            continue;
        std::string path = "slider\\" + bank.folder + "\\" + line;
        if (path.size() > slider_path_max) {
            engine_log("!slider! path %s is too long", path.c_str());
            continue;
        }
        // Opened just to see that the file exists, so a missing one takes up no row. Whether it
        // decodes shows only when it is loaded as a picture.
        int fd = pack_open_file(path.c_str());
        if (fd < 0) {
            engine_log("!slider! file %s doesn't exist!", path.c_str());
            continue;
        }
        pack_close_file(fd);
        const int32_t row = (int32_t)slider_slides.size();
        // The order entries of the four channels start with the slide's own row, so a random bank
        // plays in list order until a channel shuffles it.
        slider_slides.push_back({(uint8_t)index, path, {row, row, row, row}});
        bank.rows.push_back(row);
        bank.count++;
    }
}

static void slider_write_thumb(const slider_bank &bank)
{
    // The buffer starts as zeros, so the header fields not set below stay 0. The pixels take 36 x
    // 27 x 3 = 2916 bytes after the header.
    std::vector<uint8_t> file(gfx_tga_header_size + 36 * 27 * 3);
    // Type 2 is uncompressed true colour in the TGA format; width, height and depth follow in
    // their low bytes.
    file[2] = 2;
    file[12] = 36;
    file[14] = 27;
    file[16] = 24;
    uint8_t *out = file.data() + gfx_tga_header_size;
    const uint32_t *px = reinterpret_cast<const uint32_t *>(bank.thumb.pixels);
    // With the descriptor byte left at 0 a TGA image starts at its bottom row, so rows are written
    // from 26 up to 0.
    for (int32_t y = 26; y >= 0; y--)
        for (int32_t x = 0; x < 36; x++) {
            // The low byte goes out first, where TGA expects blue; the top byte is dropped.
            const uint32_t c = px[y * 36 + x];
            *out++ = (uint8_t)c;
            *out++ = (uint8_t)(c >> 8);
            *out++ = (uint8_t)(c >> 16);
        }
    if (!plat_write_file_atomic("dat\\" + bank.thumb_name, file.data(), file.size()))
        engine_log("error saving %s", bank.thumb_name.c_str());
}

// An 8-bit slide becomes grey 32-bit pixels.
static void slider_to_colour(picture &p)
{
    if (p.kind != gfx_kind_8bit || !p.pixels)
        return;
    picture out{};
    gfx_picture_alloc32(&out, p.width, p.height);
    if (out.pixels) {
        uint32_t *dst = reinterpret_cast<uint32_t *>(out.pixels);
        // The multiplication copies the grey value into the three colour bytes: 0x80 becomes
        // 0x808080.
        for (int64_t i = 0; i < (int64_t)p.width * p.height; i++)
            dst[i] = p.pixels[i] * 0x010101u;
    }
    // The 8-bit picture is let go even if the allocation failed. The caller then gets a picture
    // without pixels, so it has to test for them afterwards.
    gfx_picture_release(&p);
    p = out;
}

static void slider_make_thumb(slider_bank &bank)
{
    if (bank.rows.empty())
        return;
    // The bank's first slide stands for the whole bank.
    const std::string &path = slider_slides[(size_t)bank.rows[0]].path;
    picture pic{};
    if (gfx_picture_load_unscaled(path.c_str(), &pic) != 0 || !pic.pixels) {
        gfx_picture_release(&bank.thumb);
        engine_log("SLIDER PIC %s CORRUPTED ? can't create thumbnail..", path.c_str());
        return;
    }
    // The scaler is handed 32-bit pixels, so an 8-bit slide has to be widened first.
    slider_to_colour(pic);
    if (pic.pixels) {
        gfx_thumb_36x27(reinterpret_cast<const uint32_t *>(pic.pixels), pic.width, pic.height, &bank.thumb, 0);
        if (bank.thumb.pixels)
            slider_write_thumb(bank);
    }
    gfx_picture_release(&pic);
}

static void slider_load_thumb(slider_bank &bank)
{
    // Needs a bank with at least one row; slider_load calls this only where has_slides is set.
    const std::string &path = slider_slides[(size_t)bank.rows[0]].path;
    const size_t dot = path.rfind('.');
    // A first slide "slider\x\one.jpg" gives "slider\x\one_t.tga", which is read and written below
    // "dat\".
    bank.thumb_name = (dot != std::string::npos && dot > 0 ? path.substr(0, dot) : path) + "_t.tga";
    if (bank.thumb_name.size() > slider_thumb_name_max || !pack_name_is_safe(bank.thumb_name.c_str())) {
        bank.thumb_name.clear();
        return;
    }
    // A stored thumbnail is taken only if it loads as 32-bit pixels of exactly 36 x 27. Otherwise
    // it is dropped and made anew from the slide.
    if (gfx_tga_read(("dat\\" + bank.thumb_name).c_str(), 0, &bank.thumb, 1) == 0 &&
        bank.thumb.kind == gfx_kind_32bit && bank.thumb.width == 36 && bank.thumb.height == 27)
        return;
    gfx_picture_release(&bank.thumb);
    slider_make_thumb(bank);
}

static void slider_free()
{
    for (slider_bank &bank : slider_banks) {
        // The pixels must be released before the bank is overwritten, or the last pointer to them
        // would be lost.
        gfx_picture_release(&bank.thumb);
        bank = slider_bank{};
    }
    slider_slides.clear();
}

static void slider_load()
{
    // A reload starts from empty tables, so an unreadable main list leaves no banks behind.
    slider_free();
    std::vector<std::string> lines;
    if (!slider_read_list("slider\\list.txt", lines)) {
        engine_log("!slider! can't open slider\\list.txt file");
        return;
    }
    for (const std::string &line : lines) {
        if (line.empty() || line[0] == '#' || line[0] == ';')
            continue;
        // The words are key, folder, show time, fade time and "rand". Only the first character of
        // the key counts, and a missing time is 0.
        std::vector<std::string> f = picture_source_words(line);
        const int32_t index = f.empty() ? -1 : slider_bank_of(f[0][0]);
        if (index < 0)
            continue;
        // The folder becomes part of file paths, so it is checked before the bank is touched; a
        // refused line leaves an earlier bank of that key as it was.
        if (f.size() < 2 || f[1].size() > slider_folder_max || !pack_name_is_safe(f[1].c_str())) {
            engine_log("!slider! bank line refused: %s", line.c_str());
            continue;
        }
        slider_bank &bank = slider_banks[index];
        // A bank named twice gets the later line; its earlier slides stay
        // in the table but are no longer the bank's.
        gfx_picture_release(&bank.thumb);
        bank = slider_bank{};
        // The reverse of slider_bank_of: 7 gives '7' and 12 gives 'C'.
        bank.key = (char)(index < 10 ? '0' + index : 'A' + index - 10);
        bank.folder = f[1];
        bank.show_time = f.size() > 2 ? slider_time_value(f[2]) : 0;
        bank.fade_time = f.size() > 3 ? slider_time_value(f[3]) : 0;
        bank.random = f.size() > 4 && f[4] == "rand";
        slider_load_bank(index);
        bank.has_slides = bank.count > 0;
    }
    // Thumbnails wait until the whole list is read, so a bank named twice gets one for its final
    // slides. Without the GUI none are loaded.
    if (engine_settings.gui_visible)
        for (slider_bank &bank : slider_banks)
            if (bank.has_slides)
                slider_load_thumb(bank);
}

// Lets go of both decoded slides and marks them as none, so a second call finds nothing to
// release.
static void slider_release(slider_params &p)
{
    if (p.slide_a_index != -1)
        gfx_picture_release(&p.slide_a);
    if (p.slide_b_index != -1)
        gfx_picture_release(&p.slide_b);
    p.slide_a = picture{};
    p.slide_b = picture{};
    p.slide_a_index = p.slide_b_index = -1;
}

// The number is stored unchecked: slider_input and slider_load_line test it first, and slider_tick
// ignores one outside the table. Scroll and the touchpad values carry over to the new bank.
void slider_set_bank(slider_params &p, int32_t bank)
{
    slider_release(p);
    p.bank = bank;
    p.time = 0;
    p.paused = 0;
}

static void slider_defaults()
{
    slider_params &p = slider_default_block;
    memset(&p, 0, sizeof p);
    // Zero is a valid bank and a valid slide row, so "none" has to be set apart from the cleared
    // memory.
    p.bank = -1;
    p.slide_a_index = p.slide_b_index = -1;
}

// A slide decoded into one of the channel's pictures, at the frame's width.
static void slider_decode(picture &pic, int32_t row)
{
    // Overwrites the picture without releasing it, so the caller must have let the old one go. A
    // failed load leaves no pixels, which the tick and the paint test for.
    pic = picture{};
    gfx_picture_load_unscaled(slider_slides[(size_t)row].path.c_str(), &pic);
    slider_to_colour(pic);
    if (pic.pixels && pic.width != x_res)
        gfx_picture_fit_width(&pic);
}

static void slider_tick(source_ctx *ctx)
{
    slider_params &p = *static_cast<slider_params *>(ctx->params);
    // The order entries exist for slots 0..3 only, so a higher slot must stop before it indexes
    // them.
    if (p.bank < 0 || p.bank >= slider_bank_count || ctx->slot > 3)
        return;
    slider_bank &bank = slider_banks[p.bank];
    const int64_t count = bank.count;
    // Worked out in 64 bits: two times of 1,000,000 over 2048 slides make 4,096,000,000 steps,
    // past the range of the 32-bit clock.
    const int64_t period = (int64_t)bank.show_time + bank.fade_time;
    // The clock is a 32-bit field: a longer cycle ends at its range.
    const int64_t cycle = std::min<int64_t>(period * count, INT32_MAX);
    // Covers an empty bank and one whose times are both 0; past this point neither period nor
    // count can be a zero divisor.
    if (cycle == 0)
        return;
    // A negative touch speed can run the clock backwards. The clock is wrapped while paused too,
    // since the bank's times may have shrunk or a loaded time may lie outside the cycle.
    if (!p.paused)
        p.time = (int32_t)slider_wrap((int64_t)p.time + ctx->step + p.touch_speed, cycle);
    else
        p.time = (int32_t)slider_wrap(p.time, cycle);
    const int32_t last_phase = p.phase;
    p.phase = (int32_t)(p.time % period);
    // The paint works from these copies, so a bank time changed between tick and render can't
    // disagree with the phase.
    p.show_time = bank.show_time;
    p.fade_time = bank.fade_time;
    // With 200 steps of show, 50 of fade and 4 slides, time 620 gives phase 120 in slide 2, with
    // slide 3 next. The touchpad offset moves the slide number but not the phase.
    const int64_t k = slider_wrap(p.time / period + (int64_t)p.touch_offset, count);
    const int64_t next = (k + 1) % count;
    const int slot = ctx->slot;
    // Turns a position in the bank into a slide row; in a random bank that row's order entry for
    // this channel names the slide to show.
    auto row_of = [&](int64_t n) {
        const int32_t row = bank.rows[(size_t)n];
        return bank.random ? slider_slides[(size_t)row].order[slot] : row;
    };
    const int32_t current = row_of(k), following = row_of(next);
    // A one-slide bank has no other slide to draw, and count - 1 would be a
    // zero divisor.
    if (bank.random && count > 1 && current != p.slide_a_index && p.phase < bank.fade_time) {
        // Position k keeps its entry, so the slide being entered stays the current one. The others
        // are drawn independently, so a slide can come up more than once.
        for (int64_t j = 0; j < count; j++)
            if (j != k) {
                const int32_t r = crand() % (int32_t)(count - 1);
                slider_slides[(size_t)bank.rows[(size_t)j]].order[slot] = bank.rows[(size_t)r];
            }
        if (p.slide_b_index != -1)
            gfx_picture_release(&p.slide_b);
        p.slide_b = picture{};
        p.slide_b_index = -1;
    }
    // The change-over: the next slide becomes the current one. A bank of
    // one slide changes over when its period starts again.
    const bool change_over = current != p.slide_a_index || p.phase < last_phase;
    if (p.slide_b_index != -1 && p.slide_b_index == current && change_over) {
        if (p.slide_a_index != -1)
            gfx_picture_release(&p.slide_a);
        // The pixels change owner without a new decode. Slide b is emptied right after, or both
        // fields would later release the same pixels.
        p.slide_a = p.slide_b;
        p.slide_a_index = p.slide_b_index;
        p.slide_b = picture{};
        p.slide_b_index = -1;
    } else if (current != p.slide_a_index) {
        // Slide b can't take over, as after a bank change or a jump of the clock, so the current
        // slide is decoded on the spot.
        if (p.slide_a_index != -1)
            gfx_picture_release(&p.slide_a);
        slider_decode(p.slide_a, current);
        // Set even when the decode failed, so a broken file isn't tried again on each tick while
        // it stays current.
        p.slide_a_index = current;
        if (!p.slide_a.pixels)
            return;
    }
    // Decodes the coming slide during the current one's period, so that the change-over is a plain
    // handover.
    if (p.slide_b_index != following) {
        if (p.slide_b_index != -1)
            gfx_picture_release(&p.slide_b);
        slider_decode(p.slide_b, following);
        p.slide_b_index = following;
    }
}

static void slider_input(source_ctx *ctx)
{
    slider_params &p = *static_cast<slider_params *>(ctx->params);
    const input_event *ev = ctx->input;
    if (!ev)
        return;
    const bool has_bank = p.bank >= 0 && p.bank < slider_bank_count;
    if (const uint8_t key = picture_source_key(ctx)) {
        const int32_t bank = slider_bank_of((char)key);
        // The key of the bank already playing does nothing, so it doesn't restart the show. Space
        // belongs to no bank and therefore reaches the pause below.
        if (bank >= 0 && slider_banks[bank].has_slides && bank != p.bank)
            slider_set_bank(p, bank);
        else if (key == vk_space)
            p.paused = !p.paused;
        return;
    }
    // The transition is stored in the bank and so changes for other channels playing it; scroll is
    // stored in this channel's block.
    if (ev->type == input_key_down && ev->lctrl && has_bank) {
        slider_bank &bank = slider_banks[p.bank];
        switch (ev->key) {
        case 'C': bank.transition = 0; break;
        case 'S': bank.transition = 1; break;
        case 'L': bank.transition = 2; break;
        case 'V': p.scroll = !p.scroll; break;
        default: break;
        }
        return;
    }
    if (ev->type != input_midi_controller || !has_bank)
        return;
    slider_bank &bank = slider_banks[p.bank];
    int32_t step = 0;
    if (picture_source_encoder(ctx, 0, step))
        bank.show_time = std::clamp(bank.show_time + 25 * step, 0, slider_time_max);
    // Turning this encoder leaves at least 100 steps of fade, even if the list gave 0, whereas the
    // show time can go down to 0.
    if (picture_source_encoder(ctx, 1, step))
        bank.fade_time = std::clamp(bank.fade_time + 100 * step, 100, slider_time_max);
    if (!midi_touchpad_active || midi_touchpad_channel != ctx->slot)
        return;
    // A value of 63 adds no speed, 0 adds 315 steps per tick and 64 takes 5 away.
    if (int32_t v; picture_source_touchpad(*ev, "midi_touchpad_x", v))
        p.touch_speed = 315 - 5 * v;
    if (int32_t v; picture_source_touchpad(*ev, "midi_touchpad_y", v)) {
        // Values 49 to 79 keep the last offset; 0 gives -47, 47 gives 0 and 80 gives 1.
        if (v <= 48)
            p.touch_offset = v - 47;
        else if (v >= 80)
            p.touch_offset = v - 79;
    }
}

static void slider_load_line(source_ctx *ctx)
{
    slider_params &p = *static_cast<slider_params *>(ctx->params);
    picture_source_line line = picture_source_split(ctx);
    // The bank line has to come before time and paused, because slider_set_bank sets both back to
    // 0. slider_save writes them in that order.
    if (line.name == "bank") {
        if (line.value == "<none>") {
            slider_release(p);
            p.bank = -1;
            return;
        }
        // Only a bank of the table: another number would index past it.
        const int32_t bank = picture_source_int(line.value, INT32_MIN, INT32_MAX);
        if (bank >= 0 && bank < slider_bank_count)
            slider_set_bank(p, bank);
    } else if (line.name == "time") {
        // Taken over without a range check, since the tick wraps the clock into the bank's cycle
        // before using it.
        p.time = picture_source_int(line.value, INT32_MIN, INT32_MAX);
    } else if (line.name == "paused") {
        p.paused = (uint8_t)picture_source_int(line.value, 0, 255);
    } else if (line.name == "scroll") {
        p.scroll = (uint8_t)picture_source_int(line.value, 0, 255);
    }
}

static void slider_save(source_ctx *ctx)
{
    const slider_params &p = *static_cast<const slider_params *>(ctx->params);
    if (p.bank == -1)
        picture_source_write(ctx, "bank,<none>");
    else
        picture_source_write(ctx, "bank,%d", p.bank);
    // Phase and decoded slides aren't saved, as the first tick after loading works them out from
    // bank and time.
    picture_source_write(ctx, "time,%d", p.time);
    picture_source_write(ctx, "paused,%d", p.paused);
    picture_source_write(ctx, "scroll,%d", p.scroll);
}

// Channels 0..3 have order entries; the mixer's other rows have none.
static void slider_swap(const source_ctx *ctx)
{
    const uint8_t a = ctx->swap_a, b = ctx->swap_b;
    if (a > 3 || b > 3 || a == b)
        return;
    // Goes through the slides of all banks, so both channels' shuffled orders change places
    // whichever banks they play.
    for (slider_slide &s : slider_slides)
        std::swap(s.order[a], s.order[b]);
}

void slider_handler(uint8_t code, source_ctx *ctx)
{
    slider_params *p = static_cast<slider_params *>(ctx->params);
    // These messages work on the shared tables, the default block or the panels and need no
    // channel block. Others without a block are turned into 0xFF below, so no case dereferences a
    // null p.
    const bool blockless =
        code == msg_reset || code == msg_load || code == msg_swap || code == msg_free || code == msg_build_panels;
    switch (p || blockless ? code : 0xFF) {
    case msg_load: slider_load(); break;
    case msg_reset: slider_defaults(); break;
    case msg_tick: slider_tick(ctx); break;
    case msg_input: slider_input(ctx); break;
    case msg_render:
        // Painting comes first because the panel samples the finished frame.
        slider_paint(ctx);
        slider_panel_sample(ctx->slot, picture_source_frame(ctx));
        break;
    case msg_save: slider_save(ctx); break;
    case msg_load_line: slider_load_line(ctx); break;
    // The indices go back to -1, so a channel that becomes active again decodes its slides at its
    // next tick.
    case msg_deactivate: slider_release(*p); break;
    // Nothing may be released here, since that would free pixels the other block still shows.
    case msg_copy:
        // The copy shares the other block's pictures: it forgets them and
        // decodes its own at the next tick.
        p->slide_a = picture{};
        p->slide_b = picture{};
        p->slide_a_index = p->slide_b_index = -1;
        break;
    case msg_rotate:
        // The block moves to another channel whose order differs: it lets
        // its pictures go and decodes the new channel's at the next tick.
        slider_release(*p);
        break;
    case msg_swap: slider_swap(ctx); break;
    case msg_free:
        slider_panel_free();
        slider_free();
        break;
    case msg_build_panels: slider_build_panels(ctx); break;
    default: break;
    }
    source_answer(ctx, &slider_default_block, sizeof slider_default_block);
}
