// The setup road: the setup screen in a window, run on the main thread,
// and its state, shared with the setup pages of the GUI.
//
// Threads: everything here belongs to the main thread (the setup screen's
// loop, its GUI routing and update passes); nothing is locked.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

void engine_run_setup_gui();
// Set while the setup loop runs: its keys go to the setup panel.
extern bool setup_screen_running;
// Takes the setup window off the desktop while the loop finishes.
void setup_window_away();

enum setup_question_value : uint8_t {
    setup_no_question = 0,
    setup_save_exit = 1,
    setup_save_run = 2,
    setup_forget_exit = 3,
};
enum setup_answer_value : uint8_t {
    setup_no_answer = 0,
    setup_yes = 1,
    setup_no = 2,
};

extern uint8_t setup_fullscreen;        // 1 at start
extern uint8_t setup_display;           // 0 primary, 1 secondary
extern uint8_t setup_question;          // setup_question_value
extern uint8_t setup_answer;            // setup_answer_value
extern int32_t setup_question_time;     // engine clock when asked
extern uint8_t midi_reconnect_step;     // 0 idle; the key M starts it at 1
extern uint8_t setup_page;              // 0..4

// The words the program is started again with: "fs" or "win", "fhd", the
// display ("1" or "2", full screen only), then "fgpu" or "sgpu".
std::vector<std::string> setup_relaunch_words();
// Releases the single-instance lock, then starts our own program again
// with the chosen words.
void setup_relaunch();
// Starts the program; tests put a recorder here.
extern bool (*setup_spawner)(const std::string &program, const std::vector<std::string> &words);
// What Enter, Space and WATCH do: the loop ends after this turn and the
// program starts again with the chosen words.
void setup_watch();
// Asks a question unless one is pending (the question buttons, Ctrl+S,
// Ctrl+R, Esc).
void setup_ask(uint8_t question);

// Text producers of the setup screen (setup_text.cpp).
extern std::string config_report_text;
extern uint8_t config_report_errors;
extern uint8_t config_report_reveal;
extern int32_t config_report_time;
// Rebuilds the report of the folder and file keys.
void config_check_report();
void config_report_check_folder(const char *key, const char *format);
void config_report_check_file(const char *key, const char *format);
void config_report_add_error(const std::string &message);
bool file_path_exists(const char *path);
// The seasonal credit line with its colours running.
const char *config_setup_credit_label();
// The status line: MIDI reconnect, the pending question, and the action
// on its answer.
const char *config_setup_status_line();
// One GUI update of the setup screen, the status line's actions included.
void setup_screen_gui_update();
// Saves the configuration file (the old one kept as ".bak").
void setup_save_config();
