// Fader selection: a fader changes its mode by name, the old mode hears it
// is left, the new one writes its default text, and the choice goes into
// the fader's eight-entry sequence. Engine thread only.
#include "core/input_event.h"
#include "core/text.h"
#include "mixer/faders/fader_modes.h"
#include "mixer/mixer.h"
#include "show/records.h"

// Fader 1 reads input target 1, fader 2 target 2, the master fader 0.
static const int fader_input_targets[3] = {1, 2, 0};

static void mixer_set_fader_mode(int fader, const char *name)
{
    mixer_fader_state &f = mixer_state.fader[fader];
    if (const fader_mode *old = fader_mode_find(f.mode_name)) {
        fader_ctx ctx{};
        text_copy_field(ctx.param, f.param);
        old->handler(fader_msg_deselected, &ctx);
    }
    const fader_mode *mode = fader_mode_find(name ? name : "");
    if (!mode)
        return;
    records_fill_input_event(input_current, fader_input_targets[fader]);
    fader_ctx ctx{};
    mode->handler(fader_msg_selected, &ctx);
    ctx.param[sizeof ctx.param - 1] = 0;
    text_copy_field(f.mode_name, mode->name);
    text_copy_field(f.param, ctx.param);
    int32_t entry = ((f.seq_index % 8) + 8) % 8;
    text_copy_field(f.seq[entry], f.mode_name);
    text_copy_field(f.seq_param[entry], f.param);
    f.seq_index = (entry + 1) % 8;
}

void mixer_set_fader1_mode(const char *name)
{
    mixer_set_fader_mode(0, name);
}

void mixer_set_fader2_mode(const char *name)
{
    mixer_set_fader_mode(1, name);
}

void mixer_set_fader3_mode(const char *name)
{
    mixer_set_fader_mode(2, name);
}
