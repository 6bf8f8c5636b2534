// Any bytes as a picture file through the engine's loader: the first byte
// picks the name's extension (and so the decoder: our TGA reader, or
// stb_image behind the size checks), the rest is the file. Each picture is
// loaded as it is and scaled, and the memory count must come back to where
// it was. The same bytes go to the clip player's frame decoder too (JPEG
// frames in bands over a team of three, anything else through stb_image).
#include "fuzz_support.h"

#include "core/log.h"
#include "gfxlib/gfx_load.h"
#include "gfxlib/gfx_picture.h"
#include "sources/picture/jpgplay.h"

#include <omp.h>

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz_setup();
    if (size < 1)
        return 0;
    static const char *const extensions[] = {"tga", "bmp", "png", "jpg", "gif", "psd", "pic", "hdr"};
    const char *ext = extensions[data[0] % 8];
    const std::string name = std::string("fuzz.") + ext;
    if (!fuzz_write(fuzz_data_path(name), data + 1, size - 1))
        return 0;
    const int64_t before = alloc_mem_total;
    picture p{};
    gfx_picture_load_unscaled(name.c_str(), &p);
    gfx_picture_release(&p);
    picture q{};
    gfx_picture_load(name.c_str(), &q, 1 + data[0] % 61, 1 + data[0] % 37);
    gfx_picture_release(&q);
    const int team = omp_get_max_threads();
    omp_set_num_threads(3);
    picture frame{};
    if (jpgplay_decode(data + 1, size - 1, frame))
        gfx_picture_release(&frame);
    omp_set_num_threads(team);
    if (alloc_mem_total != before) {
        fprintf(stderr, "picture_fuzz: %lld counted bytes not given back\n", (long long)(alloc_mem_total - before));
        abort();
    }
    fuzz_done();
    return 0;
}
