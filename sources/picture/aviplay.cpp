// Aviplay's handler: the clip library's messages. The channel's playback
// answers only with its block for now.
//
// Threads: every message here comes from the engine thread outside the
// render hand-over. aviplay_default_block is written only by msg_reset.
#include "sources/picture/aviplay.h"

#include "core/source.h"

#include <cstring>

// The default block is as large as every answer says: the sender copies
// 480 bytes of it into the channel's block.
static struct {
    aviplay_params p;
    uint8_t rest[aviplay_block_size - sizeof(aviplay_params)];
} aviplay_default_storage;
static aviplay_params &aviplay_default_block = aviplay_default_storage.p;

static void aviplay_defaults()
{
    aviplay_params &p = aviplay_default_block;
    memset(&p, 0, sizeof p);
    p.bank = aviplay_setting_bank_start;
    p.clip = -1;
    p.frame_start = p.frame_end = -1;
    p.pending_scale = -1;
    p.group_interval = 10000;
    p.xfd = aviplay_setting_xfd;
    p.xfd_start = -1;
    p.xfd_time = aviplay_setting_xfd_time;
}

void aviplay_handler(uint8_t code, source_ctx *ctx)
{
    auto *p = static_cast<aviplay_params *>(ctx->params);
    switch (code) {
    case msg_load:
        aviplay_load();
        break;
    case msg_reset:
        aviplay_defaults();
        break;
    case msg_copy:
        if (p)
            aviplay_copy(*p);
        break;
    case msg_free:
        aviplay_clear();
        break;
    case msg_set_provider:
        ctx->provider = reinterpret_cast<void *>(&aviplay_frame_provider);
        if (p) {
            ctx->file_index = p->clip;
            ctx->speed = p->fps_scale;
        }
        break;
    default:
        break;
    }
    ctx->want_overcontrol = aviplay_default_block.direct_stream;
    source_answer(ctx, &aviplay_default_storage, aviplay_block_size);
}
