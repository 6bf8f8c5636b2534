// Golden pictures: small binary PPM files committed under
// tests/<folder>/golden/. A mismatch writes the drawn picture next to a
// copy of the golden one in the test temp folder so a person can look.
// MORPHOTRACK_GOLDEN_UPDATE=1 rewrites the golden files on purpose.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Compares the red, green and blue bytes of a w x h picture of 0xXXRRGGBB
// pixels with the golden file `name` of tests/<folder>/golden, allowing
// `tolerance` per channel. Returns an empty text on a match, else what
// differs.
std::string golden_compare(const std::string &folder, const std::string &name, const uint32_t *pixels, int w,
                           int h, int tolerance = 0);
