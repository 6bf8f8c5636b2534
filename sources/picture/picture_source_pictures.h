// The pictures a picture source shows: its table of pictures borrowed from
// the picture cache, how a parameter line names one of them, and how its
// keys step a picture choice.
//
// A picture choice is one signed value: 0 or more indexes the source's
// collected pictures, -1..-4 name the finished frame of channel 0..3.
//
// Threads: the collection is filled on the engine thread (msg_loaded,
// msg_add_picture), outside the render hand-over; renders only read it. The
// name lookup marks a cache row used and runs on the engine thread
// (msg_load_line); stepping touches only what it is handed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct picture;
struct source_ctx;

using picture_choice = int32_t;

// A source's own table of cache pictures, in cache order, so that a
// picture's index is its rank among the pictures the source accepted. The
// cache owns them; the source never frees them.
struct collected_pictures {
    std::vector<picture *> pictures;
    size_t limit = 1024;                        // the source's own bound
    bool (*accept)(const picture &) = nullptr;  // beyond 32 bits: the source's filter, or null
    int32_t count() const { return (int32_t)pictures.size(); }
};

// msg_loaded: appends, in cache order, every 32-bit picture of the cache
// whose owner is not `own_name` (null: any owner) and that the filter
// takes, until the table holds its limit. Answers how many were added.
int picture_source_collect(collected_pictures &c, const char *own_name);
// msg_add_picture: appends the message's new picture when picture_taken is
// 0 and the picture is 32-bit, passes the filter and fits the limit. The
// source never sets picture_taken, so every accepting source takes it. True
// when appended; earlier indexes keep their meaning.
bool picture_source_add_picture(collected_pictures &c, const source_ctx *ctx);

// The first index of a picture in the table, -1 when it is not collected.
int32_t picture_source_index_of(const collected_pictures &c, const picture *p);

// What a picture line's name gives.
enum class picture_source_name { found, not_collected, not_found };
// The first cache row with exactly that name is marked used; `found` sets
// index to its picture's first index in the table. A row whose picture the
// source did not collect is `not_collected`; no row, or a row without a
// picture, is `not_found`.
picture_source_name picture_source_find_name(const collected_pictures &c, const std::string &name, int32_t &index);

// A picture line in its common form. A value of an optional '-' and digits
// only (the empty value too) is a number: raised to `lowest` when below it,
// else lowered to count - 1 when above it. Any other value is a cache name
// (picture_source_find_name); when it gives no collected picture, the
// source's own line `not_found` (a format with one "%s", ending in
// "image %s not found") is logged with the value and the choice keeps its
// value.
void picture_source_pick(const collected_pictures &c, const std::string &value, int32_t lowest,
                         const char *not_found, picture_choice &choice);

// One step of a picture choice with the two-picture sources' wrap: below -4
// it becomes the last collected picture (count - 1), reaching the count it
// becomes -4, so the four channel frames come first in the cycle.
picture_choice picture_source_step(picture_choice choice, int32_t step, int32_t count);
// The keys of the two-picture sources (a keyboard command, no Ctrl): 'Q'
// and 'W' step the first choice down and up, 'A' and 'S' the second, 'Z'
// and 'X' step the first and then set the second equal to it. True when the
// event was one of them.
bool picture_source_step_keys(const source_ctx *ctx, int32_t count, picture_choice &first,
                              picture_choice &second);
