// A WAV file built in memory: 16-bit stereo at 44,100 Hz where every
// sample of second s holds the value 1000 × (s + 1), so a position can be
// read back from what plays.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

inline int16_t sound_second_value(int second)
{
    return (int16_t)(1000 * (second + 1));
}

inline std::vector<uint8_t> sound_wav(int seconds, int rate = 44100)
{
    uint32_t frames = (uint32_t)(seconds * rate);
    uint32_t data = frames * 4;
    std::vector<uint8_t> out(44 + data);
    auto put32 = [&out](size_t at, uint32_t v) { memcpy(&out[at], &v, 4); };
    auto put16 = [&out](size_t at, uint16_t v) { memcpy(&out[at], &v, 2); };
    memcpy(&out[0], "RIFF", 4);
    put32(4, 36 + data);
    memcpy(&out[8], "WAVEfmt ", 8);
    put32(16, 16);
    put16(20, 1);
    put16(22, 2);
    put32(24, (uint32_t)rate);
    put32(28, (uint32_t)rate * 4);
    put16(32, 4);
    put16(34, 16);
    memcpy(&out[36], "data", 4);
    put32(40, data);
    for (uint32_t i = 0; i < frames; i++) {
        int16_t v = sound_second_value((int)(i / (uint32_t)rate));
        memcpy(&out[44 + i * 4], &v, 2);
        memcpy(&out[46 + i * 4], &v, 2);
    }
    return out;
}
