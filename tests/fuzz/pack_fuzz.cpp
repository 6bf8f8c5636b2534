// Any bytes as the data pack: the checks of pack_open, then every member of
// a directory that passed them read whole, as a stream and by the member
// reader, so that lengths, distances and compressed payloads come from the
// input.
#include "fuzz_support.h"

#include "core/pack.h"
#include "platform/plat_system.h"

#include <unistd.h>

#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz_setup();
    static const std::string path = fuzz_data_path("fuzz.dat");
    if (!fuzz_write(path, data, size))
        return 0;
    if (pack_open(nullptr, path.c_str()) == 0) {
        std::vector<pack_dir_entry> members = pack_directory;
        for (const pack_dir_entry &e : members) {
            char *buffer = nullptr;
            if (pack_read_file(e.name.c_str(), &buffer) >= 0)
                pack_buffer_free(buffer);
            int fd = pack_open_file(e.name.c_str());
            if (fd >= 0)
                pack_close_file(fd);
            int32_t length = 0;
            pack_buffer_free(pack_read_entry(path.c_str(), e.distance, e.size, &length));
        }
    }
    pack_close();
    fuzz_done();
    return 0;
}
