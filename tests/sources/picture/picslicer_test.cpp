// The picslicer source: swinging slices and bands, trails and the mesh.
#include "cut_source_fixture.h"

#include "gfxlib/gfx_draw.h"
#include "sources/picture/picslicer.h"

#include <vector>

namespace {

// Each test starts from a reset slicer with one 64 by 48 picture. The picture is added before
// collect runs, so the collection holds it and photo 0 means this picture.
class picslicer_test : public cut_source_test {
protected:
    void SetUp() override
    {
        cut_source_test::SetUp();
        pic = &add_picture(64, 48, pattern);
        collect(picslicer_handler, "picslicer");
        reset(picslicer_handler);
    }
    picslicer_params &p() { return rec<picslicer_params>(); }
    uint32_t source(int x, int y) const { return reinterpret_cast<const uint32_t *>(pic->pixels)[y * 64 + x]; }
    // Compares all 32 bits of each pixel at the same place in frame and picture, which works only
    // because both are 64 by 48.
    bool column_is_picture(int x)
    {
        for (int y = 0; y < y_res; y++)
            if (frame_pixels()[y * x_res + x] != source(x, y))
                return false;
        return true;
    }
    bool column_is(int x, uint32_t v)
    {
        for (int y = 0; y < y_res; y++)
            if (frame_pixels()[y * x_res + x] != v)
                return false;
        return true;
    }
    const picture *pic = nullptr;
};

}  // namespace

TEST_F(picslicer_test, the_defaults_show_the_picture_unchanged)
{
    for (int32_t t : {0, 1234, 99999}) {
        // Clearing before each time keeps the picture left by the last render from passing for the
        // next one.
        fill(mix_frame, 0);
        render(picslicer_handler, t);
        for (int x = 0; x < 64; x++)
            ASSERT_TRUE(column_is_picture(x)) << t << " " << x;
    }
}

TEST_F(picslicer_test, skip_draws_every_third_slice_from_its_offset)
{
    line(picslicer_handler, "v1,4");
    line(picslicer_handler, "skip,3");
    for (int offset : {0, 1}) {
        line(picslicer_handler, offset ? "skip_add,1" : "skip_add,0");
        fill(mix_frame, 0);
        render(picslicer_handler, 0);
        for (int n = 0; n < 16; n++) {
            // Slices are 4 wide, so 16 of them fill the 64 columns. Offset 0 draws slices 0, 3, 6,
            // 9, 12 and 15; offset 1 draws 2, 5, 8, 11 and 14. The first column is tested for the
            // picture and the last for blank, so both ends of a slice are looked at.
            const bool drawn = (n + offset) % 3 == 0;
            EXPECT_EQ(column_is_picture(4 * n), drawn) << offset << " " << n;
            EXPECT_EQ(column_is(4 * n + 3, 0), !drawn) << offset << " " << n;
        }
    }
}

TEST_F(picslicer_test, dir_switches_one_direction_on)
{
    line(picslicer_handler, "dir_v,0");
    line(picslicer_handler, "dir,0");
    EXPECT_EQ(p().dir_v, 1);
    EXPECT_EQ(p().dir_h, 0);
    line(picslicer_handler, "dir,5");
    EXPECT_EQ(p().dir_v, 1);
    EXPECT_EQ(p().dir_h, 1);
    line(picslicer_handler, "dir_v,0");
    fill(mix_frame, 0);
    render(picslicer_handler, 0);   // bands of a frame-sized picture show it unchanged too
    for (int x = 0; x < 64; x++)
        ASSERT_TRUE(column_is_picture(x)) << x;
}

TEST_F(picslicer_test, kept_frames_darkened_by_levels_leave_fading_trails)
{
    line(picslicer_handler, "keep_bg,1");
    line(picslicer_handler, "levels,240");
    render(picslicer_handler, 0);
    const uint32_t first = frame_pixels()[5 * 64 + 9];
    const uint32_t s = source(9, 5);
    // Scaling rounds down: a byte of 200 becomes 200 * 240 >> 8 = 187, and a second pass makes it
    // 175. Nothing clears the frame between the renders, since the second one works on what the
    // first left.
    EXPECT_EQ(first & 0xFF, (s & 0xFF) * 240 >> 8);
    EXPECT_EQ(first >> 24, 0u);
    line(picslicer_handler, "dir_v,0");     // nothing drawn: the kept picture fades
    render(picslicer_handler, 16);
    EXPECT_EQ(frame_pixels()[5 * 64 + 9] & 0xFF, (first & 0xFF) * 240 >> 8);
}

TEST_F(picslicer_test, shaded_slices_are_drawn_as_their_fading_edges)
{
    line(picslicer_handler, "shade,1");
    line(picslicer_handler, "v9,2");
    fill(mix_frame, 0);
    render(picslicer_handler, 0);
    // Slices 16 wide from 0: edges at 15, 16, 17 and so on; the middles stay.
    EXPECT_TRUE(column_is(8, 0));
    EXPECT_TRUE(column_is(40, 0));
    for (int y = 0; y < y_res; y++) {
        const uint32_t at16 = frame_pixels()[y * 64 + 16], at17 = frame_pixels()[y * 64 + 17];
        EXPECT_EQ(at16 & 0xFFFFFF, source(16, y) & 0xFFFFFF);
        EXPECT_GT(at17 & 0xFF, 0u);
        // A faded edge lies strictly between black and the picture, so the pattern's low byte in
        // column 17 has to be at least 2 in every row.
        EXPECT_LT(at17 & 0xFF, source(17, y) & 0xFF);
    }
}

TEST_F(picslicer_test, photo_lines_overlay_and_zero_periods)
{
    line(picslicer_handler, "photo,-3");
    EXPECT_EQ(p().photo, 0);
    line(picslicer_handler, "photo,7");
    EXPECT_EQ(p().photo, 0);
    EXPECT_EQ(save(picslicer_handler)[9], "photo,pic");
    // The mesh on the finished frame, once more after the posteffects.
    line(picslicer_handler, "overlay,1");
    line(picslicer_handler, "col_g,0");
    for (const char *t : {"v2,0", "v5,0", "v7,0"})
        line(picslicer_handler, t);
    fill(mix_frame, 0);
    render(picslicer_handler, 500);
    std::vector<uint32_t> before(frame_pixels(), frame_pixels() + 64 * 48);
    // The rendered frame is wiped after being copied, so what is lit afterwards comes from the
    // overlay alone.
    fill(mix_frame, 0);
    send(picslicer_handler, msg_overlay);
    size_t lit = 0;
    for (int k = 0; k < 64 * 48; k++)
        lit += frame_pixels()[k] != 0;
    EXPECT_GT(lit, 0u);
    EXPECT_NE(before, std::vector<uint32_t>(64 * 48, 0));
}

namespace {

struct mesh_point {
    int32_t x, y;
};

// The brightness bucket of a pixel, (blue + green + red) / 20 - 19.
int32_t mesh_bucket(uint32_t c)
{
    // Black gives -19, a sum of 390 gives 0 and white, 765 / 20 = 38, gives 19. The cast comes
    // before the subtraction, which would wrap on unsigned values.
    return (int32_t)(((c & 255) + (c >> 8 & 255) + (c >> 16 & 255)) / 20) - 19;
}

}  // namespace

// The mesh over a frame of graded brightness, drawn from the two grids of
// points as the overlay describes them: every point sampled before any
// line, pushed by its bucket, and the four lines of each cell of grid B.
TEST_F(picslicer_test, the_mesh_joins_the_two_grids_pushed_by_brightness)
{
    picslicer_params &q = p();
    q.overlay = 1;
    q.overlay_alfa = 200;
    q.col_r = 250, q.col_g = 120, q.col_b = 10;
    q.pos_x = 1, q.pos_y = -2, q.pos2_x = 0, q.pos2_y = 1;
    q.level_x = 40, q.level_y = -30, q.level2_x = -50, q.level2_y = 300;
    uint32_t *frame = frame_pixels();
    for (int y = 0; y < y_res; y++)
        for (int x = 0; x < x_res; x++)
            frame[y * x_res + x] = (uint32_t)(x * 4) << 16 | (uint32_t)(y * 5) << 8 | (uint32_t)((x * y) & 255);
    std::vector<uint32_t> want(frame, frame + (size_t)x_res * y_res);
    const int32_t W = x_res, H = y_res;
    mesh_point a[49][65], b[48][64];
    for (int j = 0; j <= 48; j++)
        for (int k = 0; k <= 64; k++) {
            // Scaling by W - 1 and H - 1 keeps the outermost samples inside the frame: k = 64
            // reads column 63 and j = 48 reads row 47.
            const int32_t v = mesh_bucket(want[(size_t)(j * (H - 1) / 48) * W + k * (W - 1) / 64]);
            // Integer division truncates towards zero, so k = 0 gives -1 / 64 = 0, and a level of
            // 40 with bucket 19 pushes by 760 / 256 = 2.
            a[j][k] = {q.pos_x + (k * W - 1) / 64 + q.level_x * v / 256, q.pos_y + (j * H - 1) / 48 + q.level_y * v / 256};
        }
    for (int l = 0; l < 48; l++)
        for (int m = 0; m < 64; m++) {
            // H / 96 and W / 128 move the sample half a cell in; at 64 by 48 both come to 0.
            const int32_t v = mesh_bucket(want[(size_t)(H / 96 + l * (H - 1) / 48) * W + W / 128 + m * (W - 1) / 64]);
            b[l][m] = {q.pos2_x + (m * W - 1) / 64 + q.level2_x * v / 256,
                       q.pos2_y + (l * H - 1) / 48 + q.level2_y * v / 256};
        }
    const uint8_t rgb[3] = {250, 120, 10};
    auto draw = [&](mesh_point u, mesh_point w) { gfx_line_aa(want.data(), u.x, u.y, w.x, w.y, rgb, 200, 0); };
    // The inner loop stops at 63 because each cell also uses b[l][m + 1], and b has only 64
    // columns. The lines are blended, so the order of drawing can show where they cross.
    for (int l = 0; l < 48; l++)
        for (int m = 0; m < 63; m++) {
            draw(a[l][m + 1], b[l][m]);
            draw(b[l][m], a[l + 1][m + 1]);
            draw(a[l][m + 1], b[l][m + 1]);
            draw(b[l][m + 1], a[l + 1][m + 1]);
        }
    send(picslicer_handler, msg_overlay);
    int wrong = 0;
    for (size_t i = 0; i < want.size(); i++)
        wrong += frame[i] != want[i];
    EXPECT_EQ(wrong, 0) << "pixels off the mesh's model";
}
