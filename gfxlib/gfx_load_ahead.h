// Pictures decoded on threads of their own ahead of their loads. A loader
// that knows the names it will load one by one (the pictures of a list,
// or every list the start-up will read) hands them here first; decode
// threads take them in the order given, and each later gfx_picture_load
// of the same name takes its decoded picture when it is ready, waits for
// it while a thread is decoding it, or decodes it itself when no thread
// has begun it yet. The loads themselves stay in their order, with their
// scaling, logging and counting, so what they produce is what a load
// without the ahead step produces.
//
// A loader that will scale its pictures to one size names that size too:
// the decode threads then scale them as the load would, and a load of the
// same size takes the scaled picture. A load of another size (or none)
// decodes for itself.
//
// Only pack members with a known decoder are decoded ahead, silently: a
// name that is missing or fails to decode is left to its own load, which
// reports it as usual. At most gfx_load_ahead_threads() threads decode;
// each ends when nothing is left to decode, at a quit (between pictures)
// or at gfx_load_ahead_stop.
//
// Threads: any thread may queue, take or drop (one lock guards the
// queue and the held pictures); the decode threads are this file's own.
#pragma once

#include "gfxlib/gfx_picture.h"

#include <span>
#include <string>
#include <vector>

// Queues the named pictures (backslash data names, any letter case) for
// decoding and, when height is not -1, scaling to width x height as
// gfx_picture_load scales; returns at once. A name already queued,
// decoding or held is not queued again.
void gfx_load_ahead_start(std::span<const std::string> names, int32_t width = 0, int32_t height = -1);
// The same, and waits until every one of them is decoded or has failed.
void gfx_load_ahead(std::span<const std::string> names, int32_t width = 0, int32_t height = -1);
// Frees the pictures of these names that no load took, and forgets those
// not yet begun.
void gfx_load_ahead_drop(std::span<const std::string> names);
// What a take gave: nothing (the caller decodes), the decoder's picture,
// or that picture already scaled to the size asked for.
enum class gfx_ahead_got { none, decoded, scaled };
// The picture decoded for a lower-case name, moved into *p (uncounted, as
// a decoder or the scaling leaves it), after waiting for a decode under
// way; none when nothing is held, it failed or it was scaled to another
// size than width x height (height -1: unscaled). The name is forgotten
// either way.
gfx_ahead_got gfx_load_ahead_take(const std::string &lower, picture *p, int32_t width = 0, int32_t height = -1);
// Forgets what is queued, waits for the pictures being decoded, ends the
// decode threads and frees every picture no load took (the end of the
// start-up, a quit, the shutdown).
void gfx_load_ahead_stop();
// Pictures held now, decoded and not yet taken (tests).
size_t gfx_load_ahead_held();
// The most decode threads: one fewer than the processors this process
// may use, at least one.
int gfx_load_ahead_threads();

// A pack member's bytes read for naming pictures ahead: silent and
// uncounted, so the naming leaves the log and the memory count as they
// were; false when there is no such member.
bool gfx_load_ahead_read_list(const std::string &name, std::string &text);

// The pictures a plain list names, one a line up to a byte 15 (blanks
// trimmed, "#" and ";" lines skipped), each after folder, added to names;
// nothing when the list is missing.
void gfx_load_ahead_list_names(const std::string &list, const std::string &folder,
                               std::vector<std::string> &names);

// Set on a thread while it decodes ahead: the decoders keep their refusal
// lines for the load that will report the failure.
extern constinit thread_local bool gfx_load_ahead_quiet;
