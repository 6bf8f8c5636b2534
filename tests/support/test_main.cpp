// Test entry: every test program runs headless (offscreen video, dummy
// audio) unless the caller chose otherwise.
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char **argv)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

// Lets the tests of failed allocations see a null result instead of an
// abort from AddressSanitizer.
extern "C" const char *__asan_default_options()
{
    return "allocator_may_return_null=1";
}
