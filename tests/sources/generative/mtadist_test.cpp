// The audio-driven picture distortion: large frames with a silent or a
// deafening spectrum, a picture of the frame's height stretched from its
// middle rows, its lines and its picture cycle.
#include "generative_fixture.h"

#include "core/frame_pool.h"
#include "gfxlib/gfx_cache.h"
#include "show/audio.h"
#include "sources/generative/generative_sources.h"
#include "sources/generative/mtadist.h"

#include <algorithm>

namespace {

// Fixture for the tests below. The audio spectrum and the source's picture list are globals shared
// with the rest of the program, so both are emptied before and after each test. A test adds its
// pictures, lists them, sets the parameters through p() and sends a message.
class mtadist_test : public generative_fixture {
public:
    void SetUp() override
    {
        generative_fixture::SetUp();
        std::fill(std::begin(audio_spectrum), std::end(audio_spectrum), 0.0f);
        mtadist_pictures.pictures.clear();
        reset(mtadist_handler);
    }
    void TearDown() override
    {
        // The list holds pointers into pics, which ends with the fixture, so it must not keep them
        // past this point.
        mtadist_pictures.pictures.clear();
        std::fill(std::begin(audio_spectrum), std::end(audio_spectrum), 0.0f);
        generative_fixture::TearDown();
    }
    mtadist_params &p() { return params<mtadist_params>(); }
    // A w x h picture whose pixel (x, y) is y << 16 | x, listed.
    void add_picture(int w, int h)
    {
        // Each picture has its own inner vector. When store grows, the inner vectors are moved and
        // their buffers stay where they are, so the data pointers handed to earlier pictures
        // remain valid.
        store.emplace_back((size_t)w * h);
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++)
                store.back()[(size_t)y * w + x] = (uint32_t)y << 16 | (uint32_t)x;
        pics.push_back(picture{gfx_kind_32bit, w, h, reinterpret_cast<uint8_t *>(store.back().data()), nullptr,
                               nullptr, 0});
    }
    // Call this once, after the last add_picture: a push_back on pics may move its elements and
    // leave listed addresses stale, and a second call would list each picture twice.
    void list_pictures()
    {
        for (picture &pic : pics)
            mtadist_pictures.pictures.push_back(&pic);
    }
    // Every pixel is some pixel of the first picture.
    void expect_from_picture()
    {
        // The upper half of a pixel is its source row and the lower half its column, so a value
        // read from elsewhere usually shows as a coordinate out of range. Black passes, as it
        // equals pixel (0, 0).
        int64_t outside = 0;
        for (uint32_t px : shown())
            outside += (int)(px >> 16) >= pics[0].height || (int)(px & 0xFFFF) >= pics[0].width;
        EXPECT_EQ(outside, 0);
    }
    std::vector<std::vector<uint32_t>> store;
    std::vector<picture> pics;
};

}  // namespace

TEST_F(mtadist_test, no_picture_gives_black_whatever_pic_holds)
{
    for (int32_t pic : {0, -1, -4}) {
        // The frame starts white, so black can only come from the render.
        std::fill(pixels.begin(), pixels.end(), 0xFFFFFFu);
        p().pic = pic;
        send(mtadist_handler, msg_render);
        for (uint32_t px : shown())
            ASSERT_EQ(px, 0u);
    }
}

TEST_F(mtadist_test, a_channel_frame_shows_its_middle_32_rows)
{
    add_picture(64, 48);
    list_pictures();
    // Channel 1's last frame, where the choice -2 reads it.
    void *was = frame_pool[pool_prev_channel1];
    frame_pool[pool_prev_channel1] = store.back().data();
    p().time1_amp = p().time2_amp = 0;
    // Both choices lead to the same pixels, -2 through the frame pool and 0 through the list, so
    // one expectation serves both. The step is 43690; row 47 gives 47 x 43690 / 65536 = 31 and
    // reads picture row 39, the last of the middle 32.
    for (int32_t pic : {-2, 0}) {
        SCOPED_TRACE(pic);
        p().pic = pic;
        send(mtadist_handler, msg_render);
        // rows = 32 from row (48 - 32) / 2 = 8, stepping 32 x 65536 / 48;
        // the clock at 0 shifts no column.
        for (int y = 0; y < height; y++)
            for (int x = 0; x < width; x++)
                ASSERT_EQ(at(x, y), (uint32_t)(8 + y * (32 * 65536 / 48) / 65536) << 16 | (uint32_t)x)
                    << x << "," << y;
    }
    frame_pool[pool_prev_channel1] = was;
}

TEST_F(mtadist_test, wide_frames_and_loud_spectra_stay_inside_the_picture)
{
    struct row {
        const char *what;
        int w, h;
        float spectrum;
    };
    const row cases[] = {
        {"1920 x 1080, defaults, silence: columns past the spectrum's end", 1920, 1080, 0.0f},
        {"4,100 columns", 4100, 4, 0.0f},
        {"a spectrum of 10^7", 640, 48, 1e7f},
    };
    for (const row &c : cases) {
        SCOPED_TRACE(c.what);
        resize(c.w, c.h);
        // The list is emptied together with the pictures it points to, then filled again for the
        // new size.
        store.clear(), pics.clear(), mtadist_pictures.pictures.clear();
        add_picture(c.w, c.h);
        list_pictures();
        reset(mtadist_handler);
        std::fill(std::begin(audio_spectrum), std::end(audio_spectrum), c.spectrum);
        engine_time = 987654;
        send(mtadist_handler, msg_render);
        expect_from_picture();
    }
}

TEST_F(mtadist_test, q_and_w_cycle_through_the_channels_and_the_pictures)
{
    add_picture(64, 48);
    add_picture(64, 48);
    list_pictures();
    // With two pictures the choices run from -4 to 1. Q at the lowest wraps to 1, and six presses
    // of W then wrap to -4 and pass through the whole range once.
    p().pic = -4;
    input.type = 2, input.key = 'Q';
    send(mtadist_handler, msg_input);
    EXPECT_EQ(p().pic, 1);
    input.key = 'W';
    std::vector<int32_t> seen;
    for (int i = 0; i < 6; i++) {
        send(mtadist_handler, msg_input);
        seen.push_back(p().pic);
    }
    EXPECT_EQ(seen, (std::vector<int32_t>{-4, -3, -2, -1, 0, 1}));
}

TEST_F(mtadist_test, lines_pick_by_name_or_number_and_read_back)
{
    add_picture(64, 48);
    add_picture(64, 48);
    list_pictures();
    // This picture is in the cache but not in the source's list, so its name is found yet the
    // choice stays at 1.
    picture outside{};
    gfx_cache_add(&pics[1], "second.png", "picblur");
    gfx_cache_add(&outside, "elsewhere.png", "picblur");
    line(mtadist_handler, "pic,second.png");
    EXPECT_EQ(p().pic, 1);
    line(mtadist_handler, "pic,elsewhere.png");
    EXPECT_EQ(p().pic, 1);
    line(mtadist_handler, "pic,-3");
    EXPECT_EQ(p().pic, -3);
    // Only pictures 0 and 1 exist, so 7 is refused and the old choice stays, whereas the numbers
    // below are clamped: 0 rises to 1 and 70000 drops to 60000.
    line(mtadist_handler, "pic,7");
    EXPECT_EQ(p().pic, -3);
    line(mtadist_handler, "time1,0");
    line(mtadist_handler, "hor_fft_mul,70000");
    EXPECT_EQ(p().time1, 1);
    EXPECT_EQ(p().hor_fft_mul, 60000);
    p().pic = 1;
    const mtadist_params before = p();
    const std::vector<std::string> lines = save(mtadist_handler);
    ASSERT_EQ(lines.size(), 13u);
    EXPECT_EQ(lines[0], "pic,second.png");
    // Zeroing the block first means that each nonzero value must come back from the saved lines.
    // The picture is saved by name, so the cache and the list must still hold it while the lines
    // are read.
    std::fill(block.begin(), block.end(), 0);
    for (const std::string &l : lines)
        line(mtadist_handler, l.c_str());
    EXPECT_EQ(memcmp(&before, &p(), sizeof before), 0);
    gfx_cache_clear();
}
