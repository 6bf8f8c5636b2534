// The playlist page's art for morphotrack-guidata: the page's title tab,
// drawn above the page frame's pattern box, and the mark laid over a
// marked item's thumbnail (0xFF808080 is left out when it is drawn).
#pragma once

#include "guidata_pages.h"

namespace guidata_pages {

inline guidata_art playlist_title()
{
    const uint32_t orange = rgb(255, 168, 0);
    canvas c(96, 8, rgb(28, 28, 36));
    c.rect(0, 7, 95, 7, orange);
    c.rect(0, 0, 0, 7, orange);
    c.rect(95, 0, 95, 7, orange);
    c.text(4, 1, "PLAYLIST", orange);
    return c.art("playlist_title.tga");
}

// A yellow corner with a dark edge, so it reads over light and dark
// thumbnails alike.
inline guidata_art playlist_mark()
{
    const uint32_t key = 0xFF808080u, yellow = rgb(255, 220, 40), edge = rgb(20, 20, 20);
    canvas c(40, 40, key);
    for (int y = 0; y < 13; y++)
        for (int x = 39 - 12 + y; x < 40; x++)
            c.set(x, y, x == 39 - 12 + y ? edge : yellow);
    c.frame(0, 0, 39, 39, yellow);
    return c.art("playlist_mark.tga");
}

inline std::vector<guidata_art> playlist_art()
{
    return {playlist_title(), playlist_mark()};
}

}  // namespace guidata_pages
