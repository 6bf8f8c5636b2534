// add, addsatur, dif, colorize, offset and alfa byte by byte against their
// formulas, written out here plainly.
#include "mixer/fader_mode_fixture.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

// The formulas change branch around 127, hence both its neighbours; 1, 254 and 255 stand for the
// ends of the range.
const int32_t values[] = {1, 64, 126, 127, 128, 254, 255};
const uint8_t bytes[] = {0, 1, 64, 127, 128, 200, 255};

// Rounds towards minus infinity, where a plain division would round towards zero: -254 / 256 gives
// 0, this gives -1. It matters in colorize, whose differences are often negative.
int floor_div256(int n)
{
    return (int)std::floor(n / 256.0);
}

// R fades in up to 126, 127 is the full sum, and from 128 on L fades out. A sum above 255 is
// folded back: 200 + 100 = 300 becomes 511 - 300 = 211. The largest sum, 510, becomes 1, so the
// result stays a byte.
int add_ref(int l, int r, int v)
{
    int s = v <= 126 ? l + ((r * v) >> 7) : v == 127 ? l + r : r + ((l * (255 - v)) >> 7);
    return s > 255 ? 511 - s : s;
}

// Here 127 has no branch of its own, so R is not quite full there: (255 * 127) >> 7 = 253. Sums
// are cut at 255 and not folded.
int addsatur_ref(int l, int r, int v)
{
    return std::min(255, v <= 127 ? l + ((r * v) >> 7) : r + ((l * (255 - v)) >> 7));
}

// A negative difference is turned into its bitwise complement and not its absolute value: 10 - 20
// = -10 gives 9, and -255 gives 254, which keeps the result within a byte.
int dif_ref(int l, int r, int v)
{
    int d = v <= 126 ? l - ((r * v) >> 7) : v == 127 ? l - r : ((l * (255 - v)) >> 7) - r;
    return d >= 0 ? d : -d - 1;
}

// Goes from L to the product p over the lower half and from p to R over the upper half. At 128 the
// second term is 0 and p stands alone: 200 and 100 give 20000 >> 8 = 78. At 127 two bytes of 255
// have p = 254, and the floored -254 / 256 brings the result to 254.
int colorize_ref(int l, int r, int v)
{
    int p = (l * r) >> 8;
    return v <= 127 ? l + floor_div256((p - l) * 2 * v) : p + floor_div256((r - p) * (2 * v - 256));
}

class fader_arith_test : public fader_mode_fixture {};

TEST_F(fader_arith_test, byte_modes_follow_their_formulas)
{
    const struct {
        const char *mode;
        int (*ref)(int, int, int);
    } modes[] = {{"add", add_ref}, {"addsatur", addsatur_ref}, {"dif", dif_ref}, {"colorize", colorize_ref}};
    resize(8, 2);   // 64 bytes hold the 49 pairs
    for (auto m : modes)
        for (int32_t v : values) {
            // These modes write their result over the left input, so both inputs are laid out
            // afresh for every value.
            fill(0, 0);
            auto *l = reinterpret_cast<uint8_t *>(in.left.data());
            auto *r = reinterpret_cast<uint8_t *>(in.right.data());
            for (int i = 0; i < 49; i++) {
                // Index i counts through the pairs with the right byte running fastest: i = 10 is
                // bytes[1] = 1 against bytes[3] = 127.
                l[i] = bytes[i / 7];
                r[i] = bytes[i % 7];
            }
            render(m.mode, v);
            for (int i = 0; i < 49; i++) {
                // At 255 the left buffer must come back unchanged, so the formula is not consulted
                // for that value.
                int want = v == 255 ? bytes[i / 7] : m.ref(bytes[i / 7], bytes[i % 7], v);
                EXPECT_EQ(l[i], want) << m.mode << " v " << v << " L " << int(bytes[i / 7]) << " R "
                                      << int(bytes[i % 7]);
            }
        }
}

TEST_F(fader_arith_test, edge_cases_of_the_byte_modes)
{
    // Worked by hand and independent of the reference functions. For add at 64 with two bytes of
    // 255: 255 + 127 = 382, folded to 511 - 382 = 129.
    const struct {
        const char *mode;
        int32_t value;
        uint8_t left, right, want;
    } cases[] = {
        {"add", 127, 200, 100, 211},  {"add", 64, 255, 255, 129},  {"add", 127, 1, 255, 255},
        {"add", 127, 255, 251, 5},    {"addsatur", 127, 0, 255, 253}, {"dif", 127, 10, 20, 9},
        {"dif", 127, 0, 1, 0},        {"dif", 127, 0, 255, 254},   {"dif", 254, 255, 0, 1},
        {"colorize", 64, 200, 0, 100}, {"colorize", 128, 200, 100, 78}, {"colorize", 127, 255, 255, 254},
    };
    for (auto c : cases) {
        // The multiplication copies one byte into all four places of the word; no byte exceeds
        // 255, so nothing carries over.
        fill(0x01010101u * c.left, 0x01010101u * c.right);
        render(c.mode, c.value);
        EXPECT_EQ(in.left[0], 0x01010101u * c.want) << c.mode << " " << c.value;
    }
}

TEST_F(fader_arith_test, alfa_weighs_colour_bytes_by_the_right_alpha)
{
    resize(8, 2);
    for (int32_t v : values)
        for (uint8_t a : bytes) {
            for (int i = 0; i < 16; i++) {
                // The different steps through the table give the colour bytes of a pixel different
                // values, so a swapped channel shows. The top byte 0x77 marks L's alpha, which
                // must survive.
                in.left[i] = 0x77000000u | (uint32_t)bytes[i % 7] << 16 | (uint32_t)bytes[(i + 3) % 7] << 8 | bytes[i % 5];
                in.right[i] = (uint32_t)a << 24 | (uint32_t)bytes[(i + 1) % 7] << 16 | bytes[(i + 5) % 7];
            }
            // Both inputs are copied first because the render overwrites the left one.
            std::vector<uint32_t> l = in.left, r = in.right;
            render("alfa", v);
            // The weight of R, at most (255 * 255) >> 9 = 127, so L's weight 127 - k never falls
            // below 0.
            int k = (a * v) >> 9;
            for (int i = 0; i < 16; i++)
                for (int b = 0; b < 4; b++) {
                    int want = b == 3 ? 0x77 : table(127 - k, byte_of(l[i], b)) + table(k, byte_of(r[i], b));
                    ASSERT_EQ(byte_of(in.left[i], b), want) << "v " << v << " alpha " << int(a) << " byte " << b;
                }
            if (a == 0) {
                EXPECT_EQ(in.left, l) << "alpha 0 leaves L at " << v;
            }
            // Here k is 127 and L's weight 0, so the colours are R's. The mask leaves out the top
            // byte, which is still L's.
            if (a == 255 && v == 255) {
                for (int i = 0; i < 16; i++)
                    EXPECT_EQ(in.left[i] & 0xFFFFFF, r[i] & 0xFFFFFF);
            }
        }
    reset_calls();
    render("alfa", 255);
    EXPECT_EQ(in.left_calls, 1) << "no short cut at 255";
    EXPECT_EQ(in.right_calls, 1);
}

// The left input with its position in its bytes, the right one uniform.
class fader_offset_test : public fader_mode_fixture {
protected:
    // Each left pixel holds its own x in the lowest byte and y in the next, so a result pixel
    // tells where it was fetched. The width of 256 is the most that one byte can number.
    void frames(uint32_t right)
    {
        resize(256, 4);
        for (int y = 0; y < 4; y++)
            for (int x = 0; x < 256; x++)
                in.left[(size_t)y * 256 + x] = 0x40000000u | (uint32_t)y << 8 | (uint32_t)x;
        std::fill(in.right.begin(), in.right.end(), right);
    }

    // The displacement grows up to 127 and shrinks again from 128: blue and green move x, green
    // and red move y, each clamped to the last column or row. White at 127 gives (127 * 510) >> 9
    // = 126. From 128 on the displaced pixel is also mixed with R, byte by byte.
    static uint32_t expected(int x, int y, int v, uint32_t right)
    {
        int u = v <= 127 ? v : 255 - v;
        int b = right & 255, g = right >> 8 & 255, r = right >> 16 & 255;
        int sx = std::min(x + ((u * (b + g)) >> 9), 255), sy = std::min(y + ((u * (g + r)) >> 9), 3);
        uint32_t d = 0x40000000u | (uint32_t)sy << 8 | (uint32_t)sx;
        if (v < 128)
            return d;
        int m = 2 * v - 256;
        uint32_t out = 0;
        for (int k = 0; k < 4; k++) {
            int db = d >> (8 * k) & 255, rb = right >> (8 * k) & 255;
            // m is 0 at 128, 126 at 191 and 128 at 192, so the mix changes over between the last
            // two: first R fades in, then the displaced pixel fades out. This is why the test
            // takes values on both sides of 191.
            int s = m < 128 ? db + ((rb * m) >> 7) : rb + ((db * (255 - m)) >> 7);
            out |= (uint32_t)std::min(255, s) << (8 * k);
        }
        return out;
    }
};

TEST_F(fader_offset_test, displaces_left_by_the_right_colours_with_a_clamp)
{
    // White moves both axes furthest; 0x80FF0000 has only red and moves y alone, 0x000000FF has
    // only blue and moves x alone.
    const uint32_t rights[] = {0xFFFFFFFFu, 0x00402010u, 0x80FF0000u, 0x000000FFu};
    for (uint32_t right : rights)
        for (int32_t v : {1, 64, 126, 127, 128, 190, 191, 192, 254}) {
            frames(right);
            render("offset", v);
            // The pointer is fetched after the render, because the mode exchanges the mix frame
            // for another buffer.
            const uint32_t *out = static_cast<const uint32_t *>(mix_frame);
            for (int y = 0; y < 4; y++)
                for (int x = 0; x < 256; x++)
                    ASSERT_EQ(out[y * 256 + x], expected(x, y, v, right))
                        << "R " << std::hex << right << std::dec << " v " << v << " at " << x << "," << y;
        }
    frames(0xFFFFFF);
    void *mix = mix_frame;
    reset_calls();
    render("offset", 255);
    EXPECT_EQ(mix_frame, mix) << "255 is the right input alone, nothing exchanged";
    // Packs two counts into one number: 10 is one call of the right input and none of the left.
    EXPECT_EQ(in.left_calls + 10 * in.right_calls, 10);
    render("offset", 127);
    EXPECT_EQ(static_cast<const uint32_t *>(mix_frame)[0], 0x40000300u | 126u) << "126 right, clamped below";
}

TEST_F(fader_offset_test, the_result_goes_where_the_chain_goes_on)
{
    // The result lands in the output frame only for kind 2 with master_last set; the other three
    // combinations leave it in the mix frame.
    const struct {
        uint8_t kind;
        uint8_t master_last;
        int result;     // 1 mix frame, 2 output frame
    } cases[] = {{1, 0, 1}, {1, 1, 1}, {2, 0, 1}, {2, 1, 2}};
    for (auto c : cases) {
        frames(0x10101010u);
        engine_settings.master_last = c.master_last;
        // All three pointers are noted beforehand. The result takes over the scratch buffer, the
        // replaced frame becomes the new scratch, and the third frame must stay where it was.
        void *scratch = frame_pool[pool_scratch];
        void *mix = mix_frame, *out = out_frame;
        render("offset", 100, c.kind);
        EXPECT_EQ(c.result == 1 ? mix_frame : out_frame, scratch) << int(c.kind) << " " << int(c.master_last);
        EXPECT_EQ(frame_pool[pool_scratch], c.result == 1 ? mix : out);
        EXPECT_EQ(c.result == 1 ? out_frame : mix_frame, c.result == 1 ? out : mix);
    }
}

}  // namespace
