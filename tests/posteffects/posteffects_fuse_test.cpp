// The fused run of a chain against every stage run alone: chains of row
// stages in every order, with stages that are not row-local between them,
// over several frames (so the gapper's stores and the scroll advance) and
// odd frame sizes, must leave every byte of the frame, the work frame and
// the gapper stores the same.
#include "posteffects/posteffects.h"
#include "posteffects/posteffects_fuse.h"
#include "posteffects/stage_rig.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A stage and how a set switches it on.
struct stage_setting {
    const char *name;
    const char *id_name;
    void (*on)(posteffect_set &s);
};

const stage_setting settings[] = {
    // Row-local.
    {"mirror", "mirror", [](posteffect_set &s) { s.mirror_hor = 1; }},
    {"flip_hor", "flip", [](posteffect_set &s) { s.flip_hor = 1; }},
    {"gausian", "gausian", [](posteffect_set &s) { s.gausian = 1, s.gausian_size = 5, s.gausian_type = 0; }},
    {"shift_x", "shift", [](posteffect_set &s) { s.pos_x = 3, s.shift_x = 50; }},
    {"hue", "hue", [](posteffect_set &s) { s.hue = 1, s.hue_level = 200; }},
    {"saturation", "saturation", [](posteffect_set &s) { s.saturation = 1, s.saturation_level = 100; }},
    {"levels", "levels", [](posteffect_set &s) { s.red_level = 200, s.green_level = 255, s.blue_level = 90; }},
    {"gapper", "gapper", [](posteffect_set &s) { s.gapper = 1, s.gapper_frames = s.gapper_run = 2; }},
    {"gapper_avg", "gapper",
     [](posteffect_set &s) { s.gapper = s.gapper_xfd = 1, s.gapper_frames = s.gapper_run = 3; }},
    // Heads in mirrored pairs: the down flags, alone and with the across
    // flag.
    {"flip_ver", "flip", [](posteffect_set &s) { s.flip_ver = 1; }},
    {"flip_both", "flip", [](posteffect_set &s) { s.flip_hor = s.flip_ver = 1; }},
    {"mirror_ver", "mirror", [](posteffect_set &s) { s.mirror_ver = 1; }},
    {"mirror_both", "mirror", [](posteffect_set &s) { s.mirror_hor = s.mirror_ver = 1; }},
    // Not row-local: a stage without a row form, heads that read other
    // rows, a pass down, a flag cross-fade.
    {"nega", "nega", [](posteffect_set &s) { s.nega = 1; }},
    {"shift_xy", "shift", [](posteffect_set &s) { s.pos_x = 3, s.pos_y = 2, s.shift_x = 50, s.shift_y = -70; }},
    {"offset", "offset", [](posteffect_set &s) { s.offset = 1, s.offset_level = 255; }},
    {"offset_part", "offset", [](posteffect_set &s) { s.offset = 1, s.offset_level = 90; }},
    {"gausian_both", "gausian", [](posteffect_set &s) { s.gausian = 1, s.gausian_size = 4, s.gausian_type = 2; }},
    {"mirror_fading", "mirror",
     [](posteffect_set &s) { s.mirror_hor = 1, s.flag_xfade_mode[2] = 1, s.flag_xfade_level = 100; }},
    {nullptr, nullptr, nullptr},
};

const stage_setting &setting(const std::string &name)
{
    const stage_setting *s = settings;
    while (s->name && name != s->name)
        s++;
    return *s;
}

// What a slot holds after a frame: the frame, the work frame and the two
// gapper stores.
using slot_bytes = std::vector<std::vector<uint32_t>>;

// `frames` frames of the chain (stages in this order) over the rig's slot
// 0, its buffers cleared first, fused or not; what the slot held after
// each.
std::vector<slot_bytes> run_chain(stage_rig &rig, const std::vector<std::string> &chain, int frames, bool fuse)
{
    const size_t bytes = (size_t)x_res * y_res * 4;
    for (void *buffer : {frame_pool[pool_scratch], frame_pool[pool_offset_map], stage_frames[0],
                         posteffect_gapper_stores[0][0], posteffect_gapper_stores[0][1]})
        memset(buffer, 0, bytes);
    posteffect_set set{};
    set.allfx = 1;
    set.offset_cache_level = set.offset_cache_map = -1;
    for (int32_t i = 0; i < posteffect_stage_count; i++)
        set.order[i] = i;
    for (size_t k = 0; k < chain.size(); k++) {
        const stage_setting &s = setting(chain[k]);
        EXPECT_NE(s.name, nullptr) << chain[k];
        if (!s.name)
            return {};
        s.on(set);
        set.pipeline[posteffects_stage_find(s.id_name)].key = (int32_t)k + 1;
    }
    const bool saved = posteffects_fuse;
    posteffects_fuse = fuse;
    std::vector<slot_bytes> kept;
    for (int f = 0; f < frames; f++) {
        rig.show(stage_rig::pattern(f + 1));
        source_ctx ctx = rig.ctx(set);
        ctx.step = 20;
        posteffects_render(&ctx);
        posteffects_tick(&ctx);
        kept.push_back({rig.shown(), stage_rig::read(frame_pool[pool_scratch]),
                        stage_rig::read(posteffect_gapper_stores[0][0]),
                        stage_rig::read(posteffect_gapper_stores[0][1])});
    }
    posteffects_fuse = saved;
    return kept;
}

std::string joined(const std::vector<std::string> &chain)
{
    std::string out;
    for (const auto &s : chain)
        out += s + " ";
    return out;
}

struct frame_size_case {
    int32_t w, h;
};
const frame_size_case sizes[] = {{37, 23}, {37, 1}, {300, 7}, {3, 5}};

// A rig and offset maps of each size, made once for the chains. Three
// threads split the bands unevenly and stay quick on a busy machine (the
// chains run hundreds of short regions).
struct sized_rig {
    stage_rig rig;
    offset_map_fixture maps;
    int threads = omp_get_max_threads();
    sized_rig(int32_t w, int32_t h) : rig(w, h, 1) { omp_set_num_threads(3); }
    ~sized_rig() { omp_set_num_threads(threads); }
};

void expect_same_fused(const std::vector<std::vector<std::string>> &chains, int frames = 4)
{
    for (const frame_size_case &size : sizes) {
        sized_rig r(size.w, size.h);
        for (const auto &chain : chains) {
            const auto alone = run_chain(r.rig, chain, frames, false);
            const auto fused = run_chain(r.rig, chain, frames, true);
            ASSERT_EQ(alone.size(), fused.size());
            for (size_t f = 0; f < alone.size(); f++)
                for (size_t b = 0; b < alone[f].size(); b++)
                    ASSERT_EQ(alone[f][b], fused[f][b]) << joined(chain) << "at " << size.w << "x" << size.h
                                                        << ", frame " << f << ", buffer " << b;
        }
    }
}

// Every order of `names`.
std::vector<std::vector<std::string>> orders(std::vector<std::string> names)
{
    std::sort(names.begin(), names.end());
    std::vector<std::vector<std::string>> all;
    do
        all.push_back(names);
    while (std::next_permutation(names.begin(), names.end()));
    return all;
}

TEST(posteffects_fuse, row_stages_in_every_order_match_the_stages_alone)
{
    // Every order of four, with one of the gapper's two forms at each
    // place in turn.
    std::vector<std::vector<std::string>> chains;
    for (auto chain : orders({"mirror", "gausian", "shift_x", "hue"})) {
        const size_t n = chains.size();
        chain.insert(chain.begin() + (ptrdiff_t)(n % 5), n % 2 ? "gapper" : "gapper_avg");
        chains.push_back(chain);
    }
    for (const auto &chain : orders({"flip_hor", "gausian", "saturation", "levels"}))
        chains.push_back(chain);
    expect_same_fused(chains);
}

TEST(posteffects_fuse, stages_not_row_local_between_row_stages_match_the_stages_alone)
{
    // Each breaker at every place of some order of three row stages.
    std::vector<std::vector<std::string>> chains;
    const auto three = orders({"mirror", "gausian", "hue"});
    for (const char *between : {"nega", "flip_ver", "shift_xy", "offset", "offset_part"})
        for (size_t at = 0; at <= 3; at++) {
            auto chain = three[(chains.size() * 5) % three.size()];
            chain.insert(chain.begin() + (ptrdiff_t)at, between);
            chain.push_back("gapper_avg");
            chains.push_back(chain);
        }
    for (const char *other : {"gausian_both", "mirror_fading"})
        for (const auto &chain : orders({other, "shift_x", "hue"}))
            chains.push_back(chain);
    expect_same_fused(chains);
}

// A vertical flip or mirror heads a group run in mirrored pairs: at every
// place of a chain (so also after a group it closes, and before heads and
// stages written out of place, which then join its pairs).
TEST(posteffects_fuse, vertical_flips_in_mirrored_pairs_match_the_stages_alone)
{
    std::vector<std::vector<std::string>> chains;
    const auto three = orders({"gausian", "shift_x", "hue"});
    for (const char *head : {"flip_ver", "flip_both", "mirror_ver", "mirror_both"})
        for (size_t at = 0; at <= 3; at++) {
            auto chain = three[(chains.size() * 5) % three.size()];
            chain.insert(chain.begin() + (ptrdiff_t)at, head);
            chain.push_back(at % 2 ? "gapper_avg" : "gapper");
            chains.push_back(chain);
        }
    for (const char *head : {"flip_both", "mirror_ver"})
        for (const char *next : {"offset_part", "shift_xy", "nega", "gausian_both"})
            chains.push_back({head, next, "hue"});
    expect_same_fused(chains);
}

// The heavy scene's four chains at full size, a few frames each.
TEST(posteffects_fuse, show_chains_at_full_size_match_the_stages_alone)
{
    const std::vector<std::vector<std::string>> chains = {
        {"mirror", "hue", "gausian", "shift_x"},
        {"flip_ver", "offset_part", "hue", "gapper"},
        {"mirror", "shift_xy", "hue", "gausian"},
        {"flip_ver", "shift_x", "hue", "gapper_avg"},
    };
    sized_rig r(1920, 1080);
    for (const auto &chain : chains) {
        const auto alone = run_chain(r.rig, chain, 3, false);
        const auto fused = run_chain(r.rig, chain, 3, true);
        ASSERT_EQ(alone.size(), fused.size());
        for (size_t f = 0; f < alone.size(); f++)
            EXPECT_TRUE(alone[f] == fused[f]) << joined(chain) << "frame " << f;
    }
}

} // namespace
