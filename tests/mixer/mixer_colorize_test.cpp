// Colorize: the table cases of the tint, brightness, contrast, colour key
// and grey settings, one pixel in, one pixel out.
#include "master_fx_fixture.h"

#include "gfxlib/gfx_hue.h"
#include "support/isa_levels.h"

namespace {

class mixer_colorize : public master_fx_fixture {};

uint32_t rgb(const gfx_rgb &c)
{
    return (uint32_t)c.r << 16 | (uint32_t)c.g << 8 | c.b;
}

struct colorize_case {
    const char *what;
    void (*settings)(mixer_state_record &m);
    uint32_t in;        // the mix pixel (its fourth byte 0x7C)
    uint32_t out;       // the output pixel over a fourth byte of 0xAB
};

TEST_F(mixer_colorize, maps_the_mix_through_the_settings_tables)
{
    const colorize_case cases[] = {
        {"defaults give the mix in the colour bytes", [](mixer_state_record &) {}, 0x7C12A0FF, 0xAB12A0FF},
        {"a key band of one level is no band",
         [](mixer_state_record &m) { m.key_down = m.key_up = 100; }, 0x7C646464, 0xAB646464},
        {"key 0..255 with clear gives the key colour everywhere",
         [](mixer_state_record &m) {
             m.key_down = 0, m.key_up = 255, m.key_color = 41, m.key_level_clear = 1;
         },
         0x7C123456, 0xABFFFF00},
        {"contrast 127 cuts below 127 and stretches the rest",
         [](mixer_state_record &m) { m.contrast = 127; }, 0x7CFFC864, 0xABFF9100},
        {"brightness 127 follows the up curve",
         [](mixer_state_record &m) { m.brightness = 127; }, 0x7C801000, 0xABCE1700},
        {"brightness 0 follows the down curve",
         [](mixer_state_record &m) { m.brightness = 0; }, 0x7C8034FF, 0xAB2D00FF},
        {"the soft edge moves towards the key by (17 - j) / 17",
         [](mixer_state_record &m) { m.key_down = 100, m.key_up = 120, m.key_color = 0; }, 0x7C635A80,
         0xABF5353D},
        {"entry 0 is never blended, entry 1 is",
         [](mixer_state_record &m) { m.key_down = 5, m.key_up = 10, m.key_color = 41; }, 0x7C000100,
         0xAB00C300},
        {"entry 255 is never blended, entry 254 is",
         [](mixer_state_record &m) { m.key_down = 245, m.key_up = 250, m.key_color = 0; }, 0x7CFFFEFF,
         0xABFF3CFF},
        {"gray on a white pixel", [](mixer_state_record &m) { m.gray = 1; }, 0x7CFFFFFF, 0x00FFFFFF},
        {"gray applies the contrast table twice",
         [](mixer_state_record &m) { m.gray = 1, m.contrast = 50; }, 0x7C646464, 0x000E0E0E},
    };
    for (const colorize_case &c : cases) {
        mixer_reset();
        c.settings(mixer_state);
        fill(mix_frame, [&](size_t) { return c.in; });
        fill(out_frame, [](size_t) { return 0xAB000000u; });
        mixer_do_colorize();
        for (uint32_t p : read(out_frame))
            ASSERT_EQ(p, c.out) << c.what;
    }
}

TEST_F(mixer_colorize, the_generator_wraps_the_colour_index_to_250)
{
    mixer_state.colorize = 127;
    mixer_state.colorize_color = 5;
    mixer_state.colorize_color_gen = 1;
    mixer_state.gen.out_x = -10;
    fill(mix_frame, [](size_t) { return 0xFFFFFFu; });
    mixer_do_colorize();
    EXPECT_EQ(read(out_frame)[0] & 0xFFFFFF, rgb(hue_palette[250]));
}

TEST_F(mixer_colorize, a_half_tint_truncates_towards_the_palette)
{
    mixer_state.colorize = 64;
    mixer_state.colorize_color = 160;     // 0, 60, 255
    fill(mix_frame, [](size_t i) { return grey((uint32_t)(i * 8)); });
    mixer_do_colorize();
    const std::vector<uint32_t> out = read(out_frame);
    for (size_t i = 0; i < pixels(); i++) {
        const int32_t k = (int32_t)(i * 8);
        const uint32_t r = (uint32_t)(k - 64 * (k - k * 0 / 255) / 127);
        const uint32_t g = (uint32_t)(k - 64 * (k - k * 60 / 255) / 127);
        EXPECT_EQ(out[i] & 0xFFFFFF, r << 16 | g << 8 | (uint32_t)k) << i;
    }
}

// A frame whose pixel count is no multiple of four: the last band takes
// the pixels the quarters leave.
TEST_F(mixer_colorize, the_last_band_takes_the_remainder)
{
    size.set(6, 3);
    mixer_state.contrast = 127;
    fill(mix_frame, [](size_t) { return 0xFFFFFFu; });
    fill(out_frame, [](size_t) { return 0u; });
    mixer_do_colorize();
    for (uint32_t p : read(out_frame))
        EXPECT_EQ(p, 0xFFFFFFu);
}

// Every pixel through the three tables at every instruction set, on rows
// that are and are not whole vector steps: the output keeps its fourth
// byte, the colour bytes are tr[R], tg[G], tb[B]. The frames hold 192
// pixels: rows of whole 32-pixel steps, and of steps with 8-pixel steps
// and single pixels after them.
class mixer_colorize_wide : public mixer_colorize {
protected:
    void SetUp() override
    {
        size.set(96, 2);
        mixer_colorize::SetUp();
    }
};

TEST_F(mixer_colorize_wide, every_pixel_through_its_tables_at_every_width)
{
    isa_cap_guard guard;
    for (int32_t isa : isa_cap_guard::levels())
        for (const auto &[width, height] : {std::pair{1, 3}, {13, 2}, {16, 2}, {31, 1}, {32, 3}, {77, 2}, {96, 2}})
            with_each_table_way([&](int way) {
                guard.cap(isa);
                size.set(width, height);
                mixer_reset();
                mixer_state.colorize = 80;
                mixer_state.brightness = 70;
                mixer_state.contrast = 90;
                fill(mix_frame, [](size_t i) { return (uint32_t)(i * 2654435761u); });
                fill(out_frame, [](size_t i) { return (uint32_t)(i * 40503u) << 24; });
                mixer_do_colorize();
                const std::vector<uint32_t> out = read(out_frame);
                for (size_t i = 0; i < pixels(); i++) {
                    const uint32_t p = (uint32_t)(i * 2654435761u);
                    const uint32_t want = (uint32_t)(i * 40503u) << 24 |
                                          (uint32_t)colorize_tables[2][p >> 16 & 255] << 16 |
                                          (uint32_t)colorize_tables[1][p >> 8 & 255] << 8 | colorize_tables[0][p & 255];
                    ASSERT_EQ(out[i], want) << "isa " << isa << " way " << way << " width " << width << " pixel "
                                            << i;
                }
            });
}

}  // namespace
