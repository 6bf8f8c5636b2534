/*
 * Times a start-up step by the life of an object: construction notes the steady clock, and
 * destruction logs the name and elapsed milliseconds.
 */
#include "core/load_steps.h"

#include "core/log.h"

#include <utility>

load_step::load_step(std::string step_name) : name(std::move(step_name)), started(std::chrono::steady_clock::now()) {}

load_step::~load_step()
{
    engine_log("> load < %s %.1f ms", name.c_str(), load_step_elapsed_ms(*this));
}

double load_step_elapsed_ms(const load_step &step)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - step.started).count();
}
