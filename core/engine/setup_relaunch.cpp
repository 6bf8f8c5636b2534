// The setup screen's choices: the relaunch words, questions and WATCH.
#include "core/core_state.h"
#include "core/engine_clock.h"
#include "core/log.h"
#include "core/engine/setup_screen.h"
#include "platform/plat_system.h"

// Main thread (see setup_screen.h).
uint8_t setup_fullscreen = 1;
uint8_t setup_display;
uint8_t setup_question;
uint8_t setup_answer;
int32_t setup_question_time;
uint8_t midi_reconnect_step;
uint8_t setup_page;
bool (*setup_spawner)(const std::string &program, const std::vector<std::string> &words) = plat_spawn;

std::vector<std::string> setup_relaunch_words()
{
    // Full screen on the first display with cmdline_fgpu at 1 gives "fs", "fhd", "1", "fgpu". A
    // window with any other cmdline_fgpu gives "win", "fhd", "sgpu", without a display word.
    std::vector<std::string> words;
    words.push_back(setup_fullscreen ? "fs" : "win");
    words.push_back("fhd");
    if (setup_fullscreen)
        words.push_back(setup_display == 0 ? "1" : "2");
    words.push_back(cmdline_fgpu == 1 ? "fgpu" : "sgpu");
    return words;
}

void setup_relaunch()
{
    // The new process must find the single-instance lock free.
    plat_instance_release();
    setup_window_away();
    // A failed start is only logged: by now the lock is released and the window hidden, and
    // neither is taken back.
    if (!setup_spawner(program_path, setup_relaunch_words()))
        engine_log("> core < can't start %s again", program_path.c_str());
}

void setup_watch()
{
    setup_answer = setup_no_answer;
    setup_question = setup_forget_exit;
    engine_state_request(engine_quitting);
    setup_relaunch();
}

void setup_ask(uint8_t question)
{
    // The first question stands until it is answered or times out in config_setup_status_line, so
    // a second key press cannot change what a Y will confirm.
    if (setup_question != setup_no_question)
        return;
    setup_question = question;
    setup_question_time = engine_time;
    // An answer stays set after it was acted on, so it must be cleared here or it would answer the
    // new question at once.
    setup_answer = setup_no_answer;
}
