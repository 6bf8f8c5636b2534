// Writes the drum tracks of known tempo (tools/tempo_track.h) that the
// tempo detector is checked against, each as a WAV file and as the raw
// samples SDL's disk driver feeds to audio capture.
//
//   morphotrack-tempogen --out DIR [--seconds s]
#include "tools/tempo_track.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

static bool write_file(const std::filesystem::path &path, const std::string &bytes)
{
    std::ofstream f(path, std::ios::binary);
    f.write(bytes.data(), (std::streamsize)bytes.size());
    return (bool)f;
}

int main(int argc, char **argv)
{
    std::string out;
    double seconds = 30.0;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!strcmp(argv[i], "--out"))
            out = argv[i + 1];
        else if (!strcmp(argv[i], "--seconds"))
            seconds = std::atof(argv[i + 1]);
    }
    if (out.empty() || !(seconds > 0 && seconds <= 600)) {
        fprintf(stderr, "usage: morphotrack-tempogen --out DIR [--seconds s]\n");
        return 2;
    }
    std::error_code ec;
    std::filesystem::create_directories(out, ec);
    for (const tempo_track_row *row = tempo_track_rows; row->name; row++) {
        std::vector<int16_t> pcm = tempo_track_make(row->bpm, row->swing, seconds);
        std::filesystem::path base = std::filesystem::path(out) / row->name;
        if (!write_file(base.string() + ".wav", tempo_track_wav(pcm)) ||
            !write_file(base.string() + ".raw", tempo_track_raw(pcm))) {
            fprintf(stderr, "morphotrack-tempogen: can't write %s\n", base.c_str());
            return 1;
        }
        printf("%s %.1f bpm%s\n", row->name, row->bpm, row->swing ? " swung hi-hat" : "");
    }
    return 0;
}
