// Stands in for the posteffect start-up's resources until they are built:
// every list is empty and the zoom maps are left as they are.
#include "posteffects/posteffects_resources.h"

int32_t posteffects_font_count;
int32_t posteffects_offset_count;
int32_t posteffects_mask_count;
int32_t posteffects_overlay_count;
int32_t posteffects_overlay_list[posteffects_overlay_max];

int32_t posteffects_zoom_map(int32_t, int32_t)
{
    return 0;
}
