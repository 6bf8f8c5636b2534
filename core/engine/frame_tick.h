// The frame tick: the show-logic step of one main-loop turn, between the
// channel renders and the present.
//
// Threads: engine thread only. snap_request is also set by the key handling
// of the SDL video thread (the same thread on the full-screen road), so it
// is an atomic.
#pragma once

#include "core/core_state.h"
#include "core/engine_clock.h"

#include <atomic>
#include <cstdint>

struct record_event;
struct records_trigger;


// Queued channel operations: two request slots and the slot served.
enum channel_op : uint8_t {
    channel_op_none = 0,
    channel_op_copy = 1,
    channel_op_swap = 2,
    channel_op_rotate = 3,
};
struct channel_op_slot {
    uint8_t op;
    uint8_t from;
    uint8_t to;
    uint8_t with_posteffects;
    uint8_t four_channels;
};
struct channel_op_queue_record {
    channel_op_slot slots[2];
    uint8_t served;
};
extern channel_op_queue_record channel_op_queue;

extern uint8_t hot_key_request;
extern uint8_t clipboard_restore_request;      // the clipboard tool's paste
extern uint8_t bpm_auto;                        // bpm follows the audio estimate

// The calls the frame tick makes into the show control and the mixer, one
// row each; tests point them at fakes.
struct frame_tick_call_table {
    void (*quit_script)();
    void (*audio_frame)();
    void (*launchpad_input)(int32_t status, int32_t data1, int32_t data2);
    void (*note_events)();
    void (*dispatch_controller)(uint8_t controller, uint8_t value);
    void (*add_event)(int32_t time, const char *command, const char *argument, uint8_t done);
    uint8_t (*trigger_fire)(records_trigger *trigger);
    int32_t (*trigger_commands)(record_event *event);
    void (*expand_macros)(record_event *event);
    void (*execute)(record_event *event);
    void (*mix)(int32_t frame_delta);
    void (*copy_channel)(uint8_t from, uint8_t to, uint8_t with_posteffects);
    void (*swap_channels)(uint8_t a, uint8_t b, uint8_t with_posteffects);
};
extern frame_tick_call_table frame_tick_calls;
// The table of the real subsystems.
extern const frame_tick_call_table frame_tick_default_calls;

void engine_frame_tick();
