// The engine's services: what every subsystem may use, and nothing that
// reaches above it. The folder core/ holds them beside this header; the
// conductor that starts, drives and ends the engine lives in core/engine/
// and is the only place that calls every subsystem.
//
//   log.h, text.h, crand.h, disk.h      the log and memory accounting, text
//                                       helpers, the classic rand, disk reads
//   pack.h, pack_format.h, pack_writer.h  the data pack
//   config.h, confman.h                 the configuration store, record tables
//   core_state.h, engine_settings.h     process globals and the engine's
//                                       settings as read at start-up
//   engine_clock.h                      the show and beat clocks
//   frame_pool.h                        the frame pool and its named slots
//   source.h, input_event.h             the source protocol, the input record
//   key_hook.h                          the receiver of typed characters
//   gpu_pass.h                          the shader pass as the mix calls it
//
// A service includes only services and platform/. Where one must reach a
// higher subsystem at run time it does so through a call table that the
// conductor fills at start-up (the frame tick's, the graphics start-up's),
// never through that subsystem's header. gfxlib/ and script/ include only
// services. tools/check_layers.sh holds every rule and reads the exceptions
// below; a test runs it.
//
// Upward includes that remain, each with its reason:
//   core/confman.cpp -> show/timeline.h: the record tables' save writes the
//     TIMELINE table, the only table ever saved, from the timeline's entries.
//   core/engine_settings.h -> gfxlib/gfx_picture.h: the output shader picture
//     is kept in the settings record, by value.
//   core/gpu_mix.cpp -> gfxlib/gfx_bytes.h: the shader pass's sum and
//     difference run the byte rules' wide clones, which the faders share.
//   gui/gui_setup_pages.cpp -> core/engine/setup_screen.h: the setup screen's
//     panels, drawn by the GUI toolkit, read the setup screen's state.
//   gui/gui_setup_midi.cpp -> core/engine/setup_screen.h: likewise, the MIDI
//     monitor page.
//   gui/gui_setup_midi.cpp -> core/engine/config_keys.h: the MIDI monitor page
//     lists the MIDI rows of the configuration key tables.
//   show/records_dispatch.cpp -> core/engine/input.h: the "mouse" commands
//     route the moved mouse to the sources as the input routing does.
//   gui/pages/gui_page_slots.cpp -> core/engine/frame_tick.h: the slot
//     panels' copy, swap and rotate buttons queue their requests in
//     channel_op_queue, which the frame tick serves.
//   gui/pages/gui_page_main.cpp -> core/engine/frame_tick.h: the main page's
//     automatic tempo toggle shows and flips bpm_auto.
//   gui/pages/gui_page_main.cpp -> core/engine/input.h: the main page's tap
//     tempo reads and feeds the key handling's tap counter.
//   gui/pages/gui_page_frame.cpp -> core/engine/input.h: the preview's
//     markers sit in the band the mouse routing maps clicks through.
//   gui/pages/gui_page_boxed.cpp -> core/engine/source_registry.h: the
//     runtime setup's RESET ALL puts the four posteffect sets back.
//   gui/pages/gui_page_boxed.cpp -> core/engine/input.h: MIXER RESET also
//     clears the state browsing, as its key does.
//   gui/pages/gui_page_boxed.cpp -> core/engine/output.h: OUTPUT TOGGLE.
//   gui/pages/gui_page_boxed.cpp -> core/engine/engine_loop.h: the about
//     page's average frame rate reads the turn count.
//   gui/pages/gui_page_pfx.cpp -> core/engine/source_registry.h: a stage
//     panel's RST puts the edited set back through the engine's reset.
//   gui/pages/gui_page_timeline.cpp -> core/engine/engine_restart.h: the
//     timeline rows' restart-clock entry restarts the show clock.
//   gui/pages/tool_clipboard.cpp -> core/engine/frame_tick.h: the paste
//     raises clipboard_restore_request, which the frame tick serves.
//   gui/gui_setup_frame.cpp -> core/engine/setup_screen.h: the setup
//     screen's page frame paints over the setup screen's state.
#pragma once
