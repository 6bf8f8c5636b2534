// The setup screen's text producers: the configuration report, the credit
// line and the status line with its questions.
#include "core/engine/config_keys.h"
#include "core/core_state.h"
#include "core/engine_clock.h"
#include "core/pack.h"
#include "core/engine/setup_screen.h"
#include "platform/plat_system.h"
#include "show/midi.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

// Main thread (see setup_screen.h).
std::string config_report_text;
uint8_t config_report_errors;
uint8_t config_report_reveal;
int32_t config_report_time;
static std::string setup_credit_text;
static std::string setup_status_text;

// The colours run by position: append_coloured and the status line take an entry modulo 8, so the
// table must keep eight entries.
static const uint8_t setup_colours[8] = {0x08, 0x0A, 0x0C, 0x0F, 0x01, 0x07, 0x04, 0x0F};
// Each frame must be five characters long, because the status line reads exactly five from it.
static const char *const setup_answer_frames[14] = {
    "(  Y)", "( Y/)", "(Y/N)", "(/N )", "(N  )", "(   )", "(Y  )",
    "( / )", "(  N)", "(   )", "(Y/N)", "(   )", "(Y/N)", "(   )",
};
// config_setup_credit_label reads a fixed 44 characters from this text, so a change of its length
// must change the loop there too.
static const char *const setup_credit_line = " season's greetings from quenda & fenwater! ";
static const char *const setup_blank_status = "                             ";
inline constexpr size_t report_message_max = 109;

// Changes ASCII a to z only and leaves other bytes as they are. Colour codes in the text are
// raised as well, so "#fd#" goes out as "#FD#".
static std::string upper(std::string s)
{
    for (char &c : s)
        if (c >= 'a' && c <= 'z')
            c = (char)(c - 'a' + 'A');
    return s;
}

static std::string format(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
static std::string format(const char *fmt, ...)
{
    // vsnprintf cuts longer results at 511 characters and still ends them with a null, so a long
    // file name shortens the text but cannot overrun the buffer.
    char buffer[512];
    va_list args;
    va_start(args, fmt);
    vsnprintf(buffer, sizeof buffer, fmt, args);
    va_end(args);
    return buffer;
}

bool file_path_exists(const char *path)
{
    return path && plat_path_exists(path);
}

void config_report_add_error(const std::string &message)
{
    // The cut applies to the whole message with its value filled in, so a long path loses its end,
    // while the "* " and the line break are always kept.
    config_report_text += "* " + message.substr(0, report_message_max) + "\n";
    config_report_errors++;
}

// The value of an enabled key, or null when the key is absent or disabled.
static const char *report_value(const char *key)
{
    // Both an unknown key and one without a usable text end as null, which the two checks below
    // take as nothing to check, not as an error.
    const config_key *row = config_key_find(key);
    return row ? config_key_text(*row) : nullptr;
}

// `format` holds one "%s" for the value; it is one of the fixed texts below.
static std::string with_value(const char *fmt, const char *value)
{
    // The value is put in by a plain replace and not by printf, so percent signs in a path are
    // copied as they stand and its length has no limit here. Only the first "%s" is replaced.
    std::string out = fmt;
    size_t at = out.find("%s");
    if (at != std::string::npos)
        out.replace(at, 2, value);
    return out;
}

void config_report_check_folder(const char *key, const char *fmt)
{
    const char *value = report_value(key);
    if (value && !file_path_exists(value))
        config_report_add_error(with_value(fmt, value));
}

void config_report_check_file(const char *key, const char *fmt)
{
    const char *value = report_value(key);
    if (!value)
        return;
    // Presence is tested by opening the file through the pack layer, so the check agrees with what
    // pack_open_file can find. The descriptor is only a probe and is closed at once.
    int fd = pack_open_file(value);
    if (fd >= 0)
        pack_close_file(fd);
    else
        config_report_add_error(with_value(fmt, value));
}

void config_check_report()
{
    // Count and text are cleared together, since the checks below only add to them; a rebuild
    // without this would repeat the old errors and count them twice.
    config_report_errors = 0;
    config_report_text.clear();
    config_report_time = engine_time;
    config_report_reveal = 1;
    config_report_text +=
        upper(format("*** config #F1#%s#F7# error report ***\n \n", config_file_name.c_str()));
    config_report_check_folder("avi_dir", "INVALID OUTPUT DIRECTORY for saving AVI video files: %s");
    config_report_check_folder("snap_dir", "INVALID OUTPUT DIRECTORY for saving TGA image snapshots: %s");
    config_report_check_folder("state_dir",
                               "INVALID OUTPUT DIRECTORY for saving CRS files (morphotrack's presents): %s");
    config_report_check_file("replay", "MISSING REPLAY FILE for CTL timeline script recordings: dat\\%s");
    config_report_check_file("output_shader", "MISSING IMAGE FILE for output shader: dat\\%s");
    config_report_check_file("gui_wallpaper",
                             "MISSING IMAGE FILE for gui wallpaper (higher than 1024x768 mode): dat\\%s");
    config_report_text += "\n";
    // The summary depends on the count the six checks above left, so it must come after them. One
    // error reads "1 ERROR FOUND", two read "2 ERRORS FOUND".
    if (config_report_errors)
        config_report_text += upper(format("#fd#[! ^O%d^o error%s found !]\n", config_report_errors,
                                           config_report_errors > 1 ? "s" : ""));
    else
        config_report_text += upper("#F3#NO ERRORS FOUND");
}

// Appends one character in colour entry `i` of the running sequence.
static void append_coloured(std::string &out, int64_t i, char c)
{
    // The double modulo keeps the index in 0 to 7 for a negative position too: -3 % 8 is -3, plus
    // 8 is 5, and 5 % 8 stays 5.
    out += format("#%02x#%c", setup_colours[((i % 8) + 8) % 8], c);
}

const char *config_setup_credit_label()
{
    setup_credit_text.clear();
    // The clock is widened before its sign is dropped, as the lowest 32-bit value has no positive
    // counterpart in 32 bits. Character i takes colour t + i, so the colours move one place along
    // the text with each unit of the clock.
    int64_t t = std::llabs((int64_t)engine_time);
    for (int i = 0; i < 44; i++)
        append_coloured(setup_credit_text, t + i, setup_credit_line[i]);
    return setup_credit_text.c_str();
}

void setup_save_config()
{
    config_save(config_file_name);
}

const char *config_setup_status_line()
{
    // The text is built in a static string, so a returned pointer to it holds only until the next
    // call.
    setup_status_text.clear();
    if (midi_reconnect_step != 0) {
        // The step counts updates: started at 1, it shows the reconnect message from 2 to 9 and
        // the result from 10 on. While it is not 0 the function returns in this block, so
        // questions neither time out nor get answered.
        midi_reconnect_step++;
        if (midi_reconnect_step < 10)
            return "#08#>RECONNECTING MIDI DEVICE(S)<";
        if (!midi_device_present)
            return "#04# !! NO MIDI DEVICE FOUND !!  ";
        int32_t count = midi_input_devices.count;
        setup_status_text = format("     #01#%d MIDI DEVICE%s FOUND     ", count, count == 1 ? "" : "S");
        return setup_status_text.c_str();
    }
    // An unanswered question is dropped after 10000 units of the engine clock. The subtraction is
    // done in 64 bits, so it cannot overflow for times far apart.
    if ((int64_t)engine_time - setup_question_time > 10000)
        setup_question = setup_no_question;
    if (engine_state == engine_quit_asked) {
        // The quit request becomes the question; left standing, it would ask
        // again on every update and wipe out the answer.
        engine_state_request(engine_running);
        setup_question = setup_forget_exit;
        setup_question_time = engine_time;
        setup_answer = setup_no_answer;
    } else if (setup_answer != setup_no_answer) {
        // Only Yes acts; No just falls through to clearing the question. The answer itself stays
        // set, and harmlessly so, because with no question pending none of the cases below
        // matches.
        if (setup_answer == setup_yes) {
            if (setup_question == setup_save_exit) {
                setup_save_config();
                engine_state_request(engine_quitting);
            } else if (setup_question == setup_save_run) {
                engine_state_request(engine_quitting);
                // The save comes before setup_relaunch, which starts the new process at once; the
                // other way round, that process could run before the file is written.
                setup_save_config();
                setup_relaunch();
            } else if (setup_question == setup_forget_exit) {
                engine_state_request(engine_quitting);
            }
        }
        setup_question = setup_no_question;
        return setup_blank_status;
    }
    if (setup_question == setup_no_question)
        return setup_blank_status;

    static const char *const texts[4] = {"", "    SAVE CONFIG & EXIT? ", "SAVE CONFIG & RUN MRPH? ",
                                         " FORGET CHANGES & EXIT? "};
    // The mask keeps the index inside the four texts whatever the byte holds. Each question is 24
    // characters long, so with the five of the frame the line keeps one width.
    const char *text = texts[setup_question & 3];
    int64_t t = engine_time;
    int64_t i = 0;
    for (; text[i]; i++)
        append_coloured(setup_status_text, t + i, text[i]);
    // A frame stands for 200 clock units and the 14 frames repeat after 2800: at t = 1000 the
    // index is 5, at t = 2900 it is 14 % 14, the first frame again.
    const char *frame = setup_answer_frames[((t / 200) % 14 + 14) % 14];
    // The frame's characters go out as decimal codes between tildes, so "(" becomes "~40~".
    // Counting i on from the question lets the colours run through both parts without a jump.
    for (int k = 0; k < 5; k++, i++)
        setup_status_text += format("#%02x#~%d~", setup_colours[(((t + i) % 8) + 8) % 8],
                                    (unsigned char)frame[k]);
    return setup_status_text.c_str();
}
