#include "core/engine/render_workers.h"

#include "core/engine/engine_loop.h"
#include "core/rows.h"
#include "mixer/mixer.h"

namespace {
// A share of the render stretch: the engine thread's, or a worker's
// channels.
struct render_share {
    int channels[2] = {0, 0};
    int channel_count = 0;
    bool engine = false;
};
}

// Written by the engine thread outside the render stretch only.
static render_share render_shares[4];
static int render_share_count;  // 0 without workers
static uint8_t render_channels_wanted = 0x0F;
static void (*render_engine_share)() = nullptr;

// Each channel's frame slot this turn.
static const int render_channel_slot[4] = {-1, 45, 46, 47};

static void render_share_run(const render_share &share)
{
    if (share.engine) {
        if (render_engine_share)
            render_engine_share();
        return;
    }
    for (int i = 0; i < share.channel_count; i++) {
        int ch = share.channels[i];
        if (!(render_channels_wanted & (1u << ch)))
            continue;
        mixer_render_channel(ch, &frame_pool[render_channel_slot[ch]]);
        channel_rendered[ch] = 1;
    }
}

void render_workers_start(uint8_t mode)
{
    int workers = mode == 4 ? 3 : mode == 2 ? 1 : 0;
    render_workers_count_set(workers);
    if (workers == 0) {
        render_share_count = 0;
        return;
    }
    render_share_count = workers + 1;
    render_shares[0] = render_share{};
    render_shares[0].engine = true;
    for (int k = 1; k <= workers; k++) {
        render_share &s = render_shares[k];
        s = render_share{};
        if (mode == 4) {
            s.channels[0] = k;
            s.channel_count = 1;
        } else {
            s.channels[0] = 1;
            s.channels[1] = 3;
            s.channel_count = 2;
        }
    }
}

void render_workers_run(uint8_t wanted, void (*engine_share)())
{
    render_channels_wanted = wanted;
    render_engine_share = engine_share;
    const int shares = render_share_count;
    if (shares == 0) {
        if (engine_share)
            engine_share();
        return;
    }
    // The engine thread's own team, the one of the mix and the output:
    // no thread starts or ends. The engine thread leads the first part,
    // whose share is its own.
    rows_parts(shares, [](int s) { render_share_run(render_shares[s]); });
}

void render_workers_stop()
{
    render_share_count = 0;
    render_workers_count_set(0);
}
