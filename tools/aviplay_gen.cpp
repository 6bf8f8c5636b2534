// morphotrack-aviplaydata: writes aviplay's clip library, our own frames
// encoded through FFmpeg as MJPEG AVI clips:
//   DAT/aviplay/orbit.avi    1280 x 720, discs circling a warm gradient
//   DAT/aviplay/tunnel.avi   640 x 480, rings running into the centre
//   DAT/aviplay/bars.avi     320 x 240, colour bars sliding sideways
//   DAT/aviplay/weave.avi    640 x 480 interlaced: the even rows show one
//                            moment, the odd rows the next, as a camera's
//                            fields do
//   DAT/aviplay/pulse_a.avi, pulse_b.avi  320 x 240, a beating square in
//                            two colours, a group of their own
//   OUT/aviplay/list.txt     the clip list (banks, automatic keys, names,
//                            groups, next/prev, pingpong, start_time)
// The clips go to the data folder, where aviplay opens them; the list
// goes into the pack. With --seeds DIR2 (alone or with the rest) two tiny
// clips, MJPEG and FFV1, go into DIR2: the starting files of the clip
// fuzzer.
#include "platform/plat_clip.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

// 0xRRGGBB of pixel (x, y) of frame t
using pixel_fn = std::function<uint32_t(int x, int y, int t)>;

uint32_t rgb(double r, double g, double b)
{
    auto c = [](double v) { return (uint32_t)std::lround(std::fmin(1.0, std::fmax(0.0, v)) * 255.0); };
    return c(r) << 16 | c(g) << 8 | c(b);
}

bool clip(const std::string &path, int w, int h, int frames, const pixel_fn &fn)
{
    std::vector<std::vector<uint32_t>> all((size_t)frames);
    for (int t = 0; t < frames; t++) {
        all[t].resize((size_t)w * h);
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++)
                all[t][(size_t)y * w + x] = fn(x, y, t);
    }
    if (!plat_clip_write(path, "mjpeg", w, h, 25, all, 4)) {
        fprintf(stderr, "morphotrack-aviplaydata: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

uint32_t orbit(int x, int y, int t, int w, int h)
{
    double u = (double)x / w, v = (double)y / h;
    double r = 0.4 + 0.4 * u, g = 0.15 + 0.3 * v, b = 0.2;
    for (int k = 0; k < 3; k++) {
        double a = t * 0.13 + k * 2.094;
        double cx = 0.5 + 0.3 * std::cos(a), cy = 0.5 + 0.3 * std::sin(a);
        double d = std::hypot((u - cx) * w / h, v - cy);
        if (d < 0.09) {
            r = k == 0 ? 1.0 : 0.2;
            g = k == 1 ? 0.9 : 0.3;
            b = k == 2 ? 1.0 : 0.4;
        }
    }
    return rgb(r, g, b);
}

uint32_t tunnel(int x, int y, int t, int w, int h)
{
    double dx = x - w / 2.0, dy = y - h / 2.0;
    double d = std::sqrt(dx * dx + dy * dy) / 40.0 + t * 0.35;
    double a = std::atan2(dy, dx);
    double ring = 0.5 + 0.5 * std::sin(d * 3.1416);
    return rgb(ring * 0.9, 0.3 + 0.3 * std::sin(a * 3), 1.0 - ring * 0.6);
}

uint32_t bars(int x, int t)
{
    static const uint32_t colours[] = {0xF0F0F0, 0xF0F000, 0x00F0F0, 0x00F000, 0xF000F0, 0xF00000, 0x0000F0, 0x101010};
    return colours[((x + t * 6) / 40) % 8];
}

uint32_t pulse(int x, int y, int t, uint32_t colour)
{
    int size = 30 + (int)(50 * std::fabs(std::sin(t * 0.25)));
    bool in = std::abs(x - 160) < size && std::abs(y - 120) < size;
    return in ? colour : 0x181818;
}

// Small clips of bars for the fuzzer: one per codec the player meets.
bool write_seeds(const std::string &dir)
{
    std::filesystem::create_directories(dir);
    struct {
        const char *name, *codec;
        int w, h, frames;
    } seeds[] = {{"mjpeg.avi", "mjpeg", 16, 8, 3}, {"ffv1.avi", "ffv1", 24, 16, 4}};
    for (const auto &s : seeds) {
        std::vector<std::vector<uint32_t>> all((size_t)s.frames, std::vector<uint32_t>((size_t)s.w * s.h));
        for (int t = 0; t < s.frames; t++)
            for (int i = 0; i < s.w * s.h; i++)
                all[(size_t)t][(size_t)i] = bars(i % s.w * 10, t);
        if (!plat_clip_write(dir + "/" + s.name, s.codec, s.w, s.h, 25, all, 4)) {
            fprintf(stderr, "morphotrack-aviplaydata: cannot write %s\n", s.name);
            return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    std::string out, dat, seeds;
    for (int i = 1; i + 1 < argc; i++) {
        if (strcmp(argv[i], "--out") == 0)
            out = argv[++i];
        else if (strcmp(argv[i], "--dat") == 0)
            dat = argv[++i];
        else if (strcmp(argv[i], "--seeds") == 0)
            seeds = argv[++i];
    }
    if (!seeds.empty() && !write_seeds(seeds))
        return 1;
    if (!seeds.empty() && out.empty() && dat.empty())
        return 0;
    if (out.empty() || dat.empty()) {
        fprintf(stderr, "usage: morphotrack-aviplaydata --out DIR --dat DIR [--seeds DIR]\n");
        return 2;
    }
    const std::string clips = dat + "/aviplay/";
    std::filesystem::create_directories(clips);
    std::filesystem::create_directories(out + "/aviplay");
    bool ok = clip(clips + "orbit.avi", 1280, 720, 40, [](int x, int y, int t) { return orbit(x, y, t, 1280, 720); });
    ok = ok && clip(clips + "tunnel.avi", 640, 480, 50, [](int x, int y, int t) { return tunnel(x, y, t, 640, 480); });
    ok = ok && clip(clips + "bars.avi", 320, 240, 40, [](int x, int, int t) { return bars(x, t); });
    // Each row belongs to the field of its parity: even rows at 2t, odd
    // rows at 2t + 1, so a still frame combs where the rings move.
    ok = ok && clip(clips + "weave.avi", 640, 480, 30,
                    [](int x, int y, int t) { return tunnel(x, y, 2 * t + (y & 1), 640, 480); });
    ok = ok && clip(clips + "pulse_a.avi", 320, 240, 30, [](int x, int y, int t) { return pulse(x, y, t, 0xE04020); });
    ok = ok && clip(clips + "pulse_b.avi", 320, 240, 30, [](int x, int y, int t) { return pulse(x, y, t, 0x20A0E0); });
    if (!ok)
        return 1;
    FILE *f = fopen((out + "/aviplay/list.txt").c_str(), "wb");
    if (!f)
        return 1;
    fputs("# Pallux clips. Bank 0 by hand; bank 1 by automatic keys from Q (_ _)\n"
          "# and from A (_ -); the pulse group plays its members at random.\n"
          "0 q orbit.avi name=orbit start_time=00:00:00.400\n"
          "0 w tunnel.avi name=tunnel pingpong\n"
          "0 e weave.avi name=weave deinterlace even_field\n"
          "into_bank=1\n"
          "_ _ bars.avi name=bars next=pulse_a\n"
          "_ _ pulse_a.avi name=pulse_a group=pulse prev=bars next=pulse_b\n"
          "_ - pulse_b.avi name=pulse_b group=pulse prev=pulse_a noloop\n"
          "/*\n"
          "0 r retired.avi\n"
          "*/\n",
          f);
    return fclose(f) == 0 ? 0 : 1;
}
