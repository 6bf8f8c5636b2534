// The sample show's geometry presets (lens, plane, cells): their untimed
// lines and the first timed ones switch on the stages they name.
#include "posteffects/posteffects.h"

#include "core/source.h"
#include "support/frame_size.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

// The first `count` "posteffect,down," lines of a preset, read into set.
posteffect_set read_preset(const char *file, int count)
{
    // Starts zeroed, and every line read is applied to this same set, so the result is the state
    // after the last of them.
    posteffect_set set{};
    std::ifstream in(std::string(MORPHOTRACK_SOURCE_DIR "/data/pack/state.fenwater/") + file);
    EXPECT_TRUE(in.good()) << file;
    const std::string tag = "posteffect,down,";
    std::string text;
    // Only lines holding the tag count towards the limit. A shorter or unopened file ends the loop
    // early and leaves the set as far as it got.
    for (int n = 0; n < count && std::getline(in, text);) {
        const size_t at = text.find(tag);
        if (at == std::string::npos)
            continue;
        // The context keeps a bare pointer into this string, so it needs a name that outlives the
        // load call.
        const std::string line = text.substr(at + tag.size());
        source_ctx ctx;
        ctx.line = line.c_str();
        ctx.params = &set;
        posteffects_load_line(&ctx);
        n++;
    }
    return set;
}

TEST(posteffects_geometry_presets, lens_plane_and_cells_switch_on_their_stages)
{
    frame_size_guard size(1920, 1080);
    posteffect_set s = read_preset("lens.crs", 3);
    EXPECT_EQ(s.lens_twirl, 1);
    EXPECT_EQ(s.twirl_mode, 0);
    EXPECT_EQ(s.lens_level, 200);
    EXPECT_EQ(s.lens_size, 360);
    // Reads again from the top into a fresh set, so these five lines include the three above. The
    // lens must be off by now, which shows that the later lines switch stages off as well as on.
    s = read_preset("lens.crs", 5);
    EXPECT_EQ(s.lens_twirl, 0);
    EXPECT_EQ(s.sphere3d, 1);
    EXPECT_EQ(s.sphere3d_size, 140);

    s = read_preset("plane.crs", 5);
    EXPECT_EQ(s.plane3d, 1);
    EXPECT_EQ(s.plane3d_angle_x, 236);
    EXPECT_EQ(s.plane3d_angle_y, 226);
    EXPECT_EQ(s.plane3d_scale, 56);
    s = read_preset("plane.crs", 10);
    EXPECT_EQ(s.plane3d, 0);
    EXPECT_EQ(s.kaleido, 1);
    EXPECT_EQ(s.kaleido_size, 192);

    s = read_preset("cells.crs", 2);
    EXPECT_EQ(s.mosaic816, 1);
    EXPECT_EQ(s.mosaic816_type, 5);
    s = read_preset("cells.crs", 6);
    EXPECT_EQ(s.mosaic816, 0);
    EXPECT_EQ(s.block_swap, 1);
    EXPECT_EQ(s.block_swap_rand, 96);
    EXPECT_EQ(s.block_swap_size, 64);
}

} // namespace
