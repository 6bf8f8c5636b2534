// morphotrack-poemviz: writes the text visualiser's list and three texts of
// our own, UTF-16 little-endian with a byte-order mark, set in the pack's
// DejaVu Sans ("fonts\default.ttf"):
//   DIR/poemviz/list.txt    one line per text: key, file, options
//   DIR/poemviz/*.u16       the texts
#include "platform/plat_system.h"
#include "tools/gen_utf16.h"

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

bool write_text(const std::string &path, const std::string &text)
{
    return plat_write_file_atomic(path, text.data(), text.size());
}

}    // namespace

int main(int argc, char **argv)
{
    if (argc != 3 || std::string(argv[1]) != "--out") {
        fprintf(stderr, "usage: morphotrack-poemviz --out DIR\n");
        return 2;
    }
    const std::string dir = argv[2] + std::string("/poemviz");
    std::filesystem::create_directories(dir);
    // "unicode" leaves the last unit unread: the texts that set it end in a
    // spare line feed.
    const bool ok =
        write_text(dir + "/list.txt",
                   "; key, file, then name=, font=, size=, spacing=, shift=, unicode\n"
                   "f fenwater.u16 name=fenwater font=default.ttf size=40 spacing=1.1 shift=1.6 unicode\n"
                   "r reeds.u16 name=reeds font=default.ttf size=32 spacing=1.3\n"
                   "l lantern.u16 name=lantern font=default.ttf size=48 spacing=1.0 shift=1.4\n") &&
        write_text(dir + "/fenwater.u16",
                   gen_utf16(u"Low water over the fen. The light goes grey and slow, "
                            u"herons stand in the cold, and the reeds lean east! "
                            u"Who keeps the lamps along the dyke? Nobody, and everybody.\n\n")) &&
        write_text(dir + "/reeds.u16",
                   gen_utf16(u"Reeds count the wind, one, two, three. "
                            u"Mud remembers every foot, every wheel, every rain. "
                            u"Grüße from the sluice gate, där vattnet vänder.")) &&
        write_text(dir + "/lantern.u16",
                   gen_utf16(u"A lantern on the water,\r\na second one behind it,\r\n"
                            u"and the boat between them never quite arrives?"));
    if (!ok) {
        fprintf(stderr, "morphotrack-poemviz: cannot write under %s\n", dir.c_str());
        return 1;
    }
    return 0;
}
