// A data pack holding a fader-map list and grey maps of the test frame size
// (8 x 4), opened as the engine's pack while it lives; the maps load with
// fader_maps_load.
#pragma once

#include "mixer/fader_maps.h"
#include "support/picture_fixture.h"
#include "support/test_fixtures.h"

#include <string>
#include <utility>
#include <vector>

// A grey 8 x 4 map whose every pixel is `level`.
inline pack_member fader_map_member(const std::string &file, uint8_t level)
{
    return pack_member{"morphotrack\\fadermaps\\" + file,
                       tga_file(3, 8, 8, 4, std::vector<uint8_t>(32, level))};
}

inline std::vector<pack_member> fader_map_pack_members(const std::string &list,
                                                       const std::vector<std::pair<std::string, uint8_t>> &maps)
{
    std::vector<pack_member> members{text_member("morphotrack\\fadermaps\\list.txt", list)};
    for (const auto &[file, level] : maps)
        members.push_back(fader_map_member(file, level));
    return members;
}

// Two maps: "wipe.tga" (key A, level 10) and "ring.tga" (key B, level 20).
inline const char two_map_list[] = "# the fader maps\r\n\r\na wipe.tga\r\nb ring.tga\r\n";
inline std::vector<pack_member> two_map_pack()
{
    return fader_map_pack_members(two_map_list, {{"wipe.tga", 10}, {"ring.tga", 20}});
}
