// The shader pass inside whole turns: with "glgpu" on, the pass runs once a
// turn at the mix point chosen, and only there, whichever of the eight it
// is, with render workers (the channel points in the render stage) and
// without (the channel rendered ahead of the mix for its point).
#include "core/engine/engine_loop.h"
#include "core/engine/render_workers.h"
#include "core/engine/source_registry.h"
#include "core/gpu_pass.h"
#include "mixer/mixer_do.h"
#include "mixer/mixer_fixture.h"

namespace {
const char *invert_red = "uniform sampler2D image;uniform vec2 iResolution;"
                         "void main(void){vec4 c=texture2D(image,gl_FragCoord.xy/iResolution);"
                         "gl_FragColor=vec4(1.0-c.r,c.g,c.b,c.a);}";

class gpu_mix_points : public mixer_fixture, public ::testing::WithParamInterface<int> {
protected:
    std::unique_ptr<pack_fixture> pack;

    void SetUp() override
    {
        mixer_fixture::SetUp();
        pack = std::make_unique<pack_fixture>(std::vector<pack_member>{
            text_member("morphotrack\\shaders\\list.txt", "I invert.frag 0 0 0 0\n"),
            text_member("morphotrack\\shaders\\invert.frag", invert_red),
        });
        ASSERT_TRUE(gpu_context_create(x_res, y_res));
        gpu_shader_files_load();
        engine_settings.glgpu = 1;
        engine_settings.fps_nolimit = 1;
        engine_settings.render_threads = (uint8_t)GetParam();
        engine_loop_reset();
        render_workers_start((uint8_t)GetParam());
        black_channels({{"red,10"}, {"red,60"}, {"red,110"}, {"red,160"}});
        for (int n = 0; n < 3; n++)
            mixer_state.cross_fade[n] = 128;
    }
    void TearDown() override
    {
        render_workers_stop();
        gpu_context_release();
        gpu_shader_state = gpu_shader_state_record{};
        mixer_fixture::TearDown();
    }

    std::vector<uint32_t> turns(int count)
    {
        for (int t = 0; t < count; t++)
            engine_loop_turn();
        auto *out = static_cast<uint32_t *>(out_frame);
        return std::vector<uint32_t>(out, out + 8 * 4);
    }
};

TEST_P(gpu_mix_points, the_pass_runs_once_a_turn_at_its_point_alone)
{
    std::vector<uint32_t> plain = turns(4);
    for (uint8_t point = 0; point < 8; point++) {
        gpu_shader_state.gpu_on = 1;
        gpu_shader_state.mix_point = point;
        int32_t before = gpu_pass_count();
        std::vector<uint32_t> shaded = turns(4);
        EXPECT_EQ(gpu_pass_count() - before, 4) << "mix point " << (int)point;
        EXPECT_NE(shaded, plain) << "mix point " << (int)point;
        gpu_shader_state.gpu_on = 0;
        before = gpu_pass_count();
        turns(1);
        EXPECT_EQ(gpu_pass_count(), before) << "off: no pass";
    }
}

INSTANTIATE_TEST_SUITE_P(render_modes, gpu_mix_points, ::testing::Values(0, 4));
}
