// The golden-picture helper shared by the test programs.
#include "support/golden.h"

#include "support/test_fixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

// Alpha, the top byte of a pixel, is dropped, so pictures that differ only there compare equal.
static std::vector<uint8_t> golden_ppm(const uint32_t *pixels, int w, int h)
{
    std::string head = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
    std::vector<uint8_t> out(head.begin(), head.end());
    for (int i = 0; i < w * h; i++) {
        out.push_back((uint8_t)(pixels[i] >> 16));
        out.push_back((uint8_t)(pixels[i] >> 8));
        out.push_back((uint8_t)pixels[i]);
    }
    return out;
}

std::string golden_compare(const std::string &folder, const std::string &name, const uint32_t *pixels, int w,
                           int h, int tolerance)
{
    const std::string path = std::string(MORPHOTRACK_SOURCE_DIR) + "/tests/" + folder + "/golden/" + name;
    const std::vector<uint8_t> drawn = golden_ppm(pixels, w, h);
    // Update mode returns before anything is compared, so the run that rewrites a golden file
    // reports a match.
    const char *update = getenv("MORPHOTRACK_GOLDEN_UPDATE");
    if (update && std::string(update) == "1") {
        write_file(path, drawn);
        return "";
    }
    // A missing file leaves this empty; the drawn picture has at least a header, so the size check
    // reports it.
    std::vector<uint8_t> golden;
    if (std::filesystem::exists(path))
        golden = read_file(path);
    std::ostringstream why;
    if (golden.size() != drawn.size()) {
        why << "golden " << path << " is missing or of another size";
    } else {
        // Length of the text header, what remains after three bytes per pixel.
        const size_t body = drawn.size() - (size_t)w * h * 3;
        for (size_t i = 0; i < drawn.size(); i++) {
            int d = std::abs((int)drawn[i] - (int)golden[i]);
            // The tolerance covers colour bytes only: with 2, 100 against 102 passes and 103
            // fails. The first difference ends the search.
            if (i < body ? d != 0 : d > tolerance) {
                // With w 4, colour byte 20 belongs to pixel 6, reported as (2, 1).
                size_t p = (i - body) / 3;
                why << "pixel (" << p % (size_t)w << ", " << p / (size_t)w << ") differs";
                break;
            }
        }
    }
    if (why.str().empty())
        return "";
    const std::string out = testing::TempDir() + "/" + name;
    write_file(out + ".drawn.ppm", drawn);
    if (!golden.empty())
        write_file(out + ".golden.ppm", golden);
    why << "; pictures written to " << out << ".drawn.ppm and .golden.ppm";
    return why.str();
}
