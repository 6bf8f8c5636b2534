// Any bytes as a ".3d" model: the reader reads from the pack only, so each
// input becomes the one member of a small pack. A refused file must leave
// the model empty, and releasing what loaded gives back every counted byte.
#include "fuzz_support.h"

#include "core/log.h"
#include "core/pack.h"
#include "core/pack_writer.h"
#include "sources/generative/mk3d_model.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz_setup();
    static const std::string path = fuzz_data_path("fuzz.dat");
    const std::vector<uint8_t> pack = pack_build({{"3dview\\fuzz.3d", std::vector<uint8_t>(data, data + size)}});
    if (!fuzz_write(path, pack.data(), pack.size()) || pack_open(nullptr, path.c_str()) != 0)
        return 0;
    // The pack reader counts what it reads and never gives it back: learn
    // how much from a plain read of the member, and expect only that.
    int64_t before = alloc_mem_total;
    char *buffer = nullptr;
    if (pack_read_file("3dview\\fuzz.3d", &buffer) >= 0)
        pack_buffer_free(buffer);
    const int64_t pack_counts = alloc_mem_total - before;
    before = alloc_mem_total;
    mk3d_model model{};
    mk3d_read_3d("3dview\\fuzz.3d", &model);
    mk3d_model_release(&model);
    if (alloc_mem_total - before != pack_counts) {
        fprintf(stderr, "mk3d_3d_fuzz: %lld counted bytes not given back\n",
                (long long)(alloc_mem_total - before - pack_counts));
        abort();
    }
    pack_close();
    fuzz_done();
    return 0;
}
