// The banner's block, texts and typing rule, for the tests; the engine
// reaches the banner only through its handler.
//
// Threads: the text table is filled on msg_load and by "load" lines (engine
// thread); renders only read it. Each render slot draws its layers into
// pictures of its own (banner_typed), which only that slot's render writes,
// so two channels typing the same text never share a picture.
#pragma once

#include "gfxlib/gfx_picture.h"

#include <cstdint>
#include <string>

struct banner_params {
    int32_t banner;         // text of the first layer, -1 none
    int32_t start;          // engine_time when the first layer began typing
    int32_t time_show;      // ms to type the whole first text
    int32_t pos_x, pos_y;   // pos_x -1: centred at the bottom
    uint8_t show;           // 0 nothing drawn, 1 shown, 2 hidden
    int32_t banner2;
    int32_t start2;
    int32_t time2_show;
    int32_t pos2_x, pos2_y;
    uint8_t show2;
    int32_t time_cycle;     // ms after which the first layer types again
    int32_t time2_cycle;
};
static_assert(sizeof(banner_params) == 56);

inline constexpr int32_t banner_text_max = 128;
inline constexpr int32_t banner_time_max = 9999999;

struct banner_text {
    uint8_t loaded = 0;
    std::string data;       // the file's bytes
    int32_t length = 0;     // bytes of text (after the two-byte mark), -1 unreadable
    picture pic{};          // the whole text, 8 bits per pixel
    std::string path;       // "banner\" + file
    std::string name;       // what "banner" lines name
    char key = 0;
    std::string font;       // "fonts\" + file, or empty
    int32_t size = 0;
    float spacing = 1.1f;
    float shift = 1.6f;
    uint8_t unicode = 0;
    const char *text() const { return data.data() + (unicode ? 2 : 0); }
};

extern banner_text banner_texts[banner_text_max];
extern int32_t banner_text_count;

// The static default block that msg_reset refills and the panel edits.
extern banner_params banner_default_block;

// How many bytes of a text of `length` bytes a layer shows `elapsed` ms
// after it began typing over `time_show` ms: 0..length, whole characters of
// a two-byte text.
int32_t banner_typed_bytes(int64_t elapsed, int32_t time_show, int32_t length, bool two_byte);

// One list line as a text: true when the text was loaded and counted.
bool banner_load_text(const std::string &line);
// Every text released; the count back to 0.
void banner_free();
