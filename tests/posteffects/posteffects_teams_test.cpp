// The full-frame stages split rows (or column blocks) among an OpenMP
// team: whatever its size, the frame must come out as one thread makes it.
#include "posteffects/stages/posteffects_stages.h"

#include "posteffects/posteffects.h"
#include "posteffects/stage_rig.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <functional>
#include <random>

namespace {

struct team_case {
    const char *name;
    void (*stage)(source_ctx *);
    std::function<void(posteffect_set &)> setup;
};

// One run over a 66 x 50 random frame in slot 0, with the slot's zoom and
// light maps in place.
std::vector<uint32_t> run_with_team(const team_case &c, int32_t team)
{
    stage_rig rig(66, 50, 1);
    rig.give(&frame_pool[pool_zoom_map], (size_t)66 * 50 * 4);
    rig.give(&frame_pool[pool_emboss_map], 512 * 512);
    std::mt19937 rng(17);
    std::vector<uint32_t> in((size_t)66 * 50);
    for (auto &p : in)
        p = rng();
    rig.show(in);
    posteffect_set set{};
    set.zoom_cache = set.emboss_cache_level = set.emboss_cache_x = set.emboss_cache_y = -1;
    c.setup(set);
    omp_set_num_threads(team);
    source_ctx ctx = rig.ctx(set);
    c.stage(&ctx);
    return rig.shown();
}

TEST(posteffects_teams, stages_give_the_same_frame_with_any_team)
{
    const team_case cases[] = {
        {"gray", posteffects_stage_gray, [](posteffect_set &s) { s.gray = 1; }},
        {"hue", posteffects_stage_hue, [](posteffect_set &s) { s.hue_level = 200; }},
        {"saturation", posteffects_stage_saturation, [](posteffect_set &s) { s.saturation_level = 100; }},
        {"gamma", posteffects_stage_gamma, [](posteffect_set &s) { s.gamma_level = 40; }},
        {"posterize", posteffects_stage_posterize, [](posteffect_set &s) { s.posterize_level = 40; }},
        {"blur 6", posteffects_stage_blur, [](posteffect_set &s) { s.blur_size = 6; }},
        {"gausian both", posteffects_stage_gausian, [](posteffect_set &s) { s.gausian_size = 9, s.gausian_type = 2; }},
        {"luma blur", posteffects_stage_luma_blur, [](posteffect_set &s) { s.luma_blur_size = 90, s.luma_blur_type = 1; }},
        {"emboss blur", posteffects_stage_emboss_blur, [](posteffect_set &s) { s.emboss_blur_size = 70; }},
        {"emboss", posteffects_stage_emboss, [](posteffect_set &s) { s.emboss_level = 100, s.emboss_x = 4; }},
        {"countour luma", posteffects_stage_countour, [](posteffect_set &s) { s.countour_step = 30, s.countour_type = 1; }},
        {"countour rgb", posteffects_stage_countour, [](posteffect_set &s) { s.countour_step = 40, s.countour_type = 5; }},
        {"sharpen", posteffects_stage_sharpen, [](posteffect_set &s) { s.sharpen = 1; }},
        {"median across", posteffects_stage_median, [](posteffect_set &s) { s.median_level = 6; }},
        {"median down", posteffects_stage_median, [](posteffect_set &s) { s.median_level = 5, s.median_type = 1; }},
        {"zoom", posteffects_stage_zoom, [](posteffect_set &s) { s.zoom_size = 9; }},
        {"zoom smooth", posteffects_stage_zoom, [](posteffect_set &s) { s.zoom_size = 9, s.zoom_aa = 1; }},
        {"zoom out grid", posteffects_stage_zoom_out,
         [](posteffect_set &s) { s.zoom_out_size = 10, s.zoom_out_tile = 1, s.zoom_out_pos_x = 3; }},
    };
    const int32_t before = omp_get_max_threads();
    for (const auto &c : cases) {
        const auto one = run_with_team(c, 1);
        for (int32_t team : {2, 3})
            EXPECT_EQ(run_with_team(c, team), one) << c.name << " with " << team << " threads";
    }
    omp_set_num_threads(before);
}

} // namespace
