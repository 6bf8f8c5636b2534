// Test entry: every test program runs headless (offscreen video, dummy
// audio) unless the caller chose otherwise, and its row loops and render
// parts run on the teams the tests set however loaded the machine (the
// engine would leave other programs' busy threads their processors).
#include "core/rows_pool.h"

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char **argv)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    rows_pool_others(0);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

// Lets the tests of failed allocations see a null result instead of an
// abort from AddressSanitizer.
extern "C" const char *__asan_default_options()
{
    return "allocator_may_return_null=1";
}
