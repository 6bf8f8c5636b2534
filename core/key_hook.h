// The engine's key hook: one receiver of typed characters, such as a code
// editor drawn over a channel.
//
// Threads: the engine thread only. The key routine calls the hook; a
// source's key commands and its deactivation set and clear it, both on the
// engine thread.
#pragma once

#include "core/input_event.h"

#include <cstdint>

// Called for every key press the key routine passes on as a character,
// with the character, the key's scan code and key_hook_context. Null: none.
using key_hook_fn = void (*)(int32_t ch, int32_t scan, int32_t context);
extern key_hook_fn key_hook;
extern int32_t key_hook_context;

// Whether a key press is passed on as a character: printable, Backspace,
// Enter or Escape, typed without Ctrl or Alt (those keys are commands).
bool input_key_is_character(const input_event &ev);
