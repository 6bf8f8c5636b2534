// The run of row jobs, alone or fused (see posteffects_fuse.h).
#include "posteffects/posteffects_fuse.h"

#include "core/core_state.h"
#include "core/rows.h"
#include "core/source.h"
#include "posteffects/posteffects_gen.h"

#include <algorithm>

bool posteffects_fuse = true;
// Four rows of 1920 pixels are 30 KiB a frame: a band and its work-frame
// rows stay in the core's own cache through the group (measured against
// 1, 2, 8 and 16 in bench/frame_pass_bench).
int32_t posteffects_fuse_band = 4;

void posteffects_rows_run(source_ctx *ctx, const posteffect_row_job *jobs, int32_t count)
{
    if (count <= 0 || count > posteffects_fuse_max_jobs)
        return;
    uint32_t *frames[2] = {static_cast<uint32_t *>(*ctx->frame), posteffects_work_frame(ctx)};
    // Which of the two each job reads and writes, decided before the rows.
    uint8_t from[posteffects_fuse_max_jobs], to[posteffects_fuse_max_jobs];
    uint8_t now = 0;
    for (int32_t k = 0; k < count; k++) {
        from[k] = now;
        if (jobs[k].out_of_place)
            now ^= 1;
        to[k] = now;
    }
    const int32_t h = y_res, band = std::max(1, posteffects_fuse_band);
    if (jobs[0].mirrored_pairs) {
        // A band of the top half and its mirror band go together: the head
        // works on both at once, the jobs after it on each in turn. The
        // middle row of an odd height comes last, alone.
        const int32_t half = h / 2, pairs = (half + band - 1) / band, items = pairs + (h & 1);
        rows_for_dynamic(0, items, 2, [&](int64_t b) {
            const int32_t y0 = b < pairs ? (int32_t)b * band : half, y1 = b < pairs ? std::min(half, y0 + band) : half + 1;
            jobs[0].rows(jobs[0], frames[from[0]], frames[to[0]], y0, y1);
            for (int32_t k = 1; k < count; k++) {
                jobs[k].rows(jobs[k], frames[from[k]], frames[to[k]], y0, y1);
                if (b < pairs)
                    jobs[k].rows(jobs[k], frames[from[k]], frames[to[k]], h - y1, h - y0);
            }
        });
    } else {
        const int32_t bands = (h + band - 1) / band;
        rows_for_dynamic(0, bands, 4, [&](int64_t b) {
            const int32_t y0 = (int32_t)b * band, y1 = std::min(h, y0 + band);
            for (int32_t k = 0; k < count; k++)
                jobs[k].rows(jobs[k], frames[from[k]], frames[to[k]], y0, y1);
        });
    }
    if (now)
        posteffects_swap_work(ctx);
}

void posteffects_rows_apply(source_ctx *ctx, posteffect_prepare_fn prepare, void (*whole)(source_ctx *ctx))
{
    posteffect_row_job job;
    const posteffect_prepared p = prepare(ctx, &job);
    if (p == posteffect_prep_rows)
        posteffects_rows_run(ctx, &job, 1);
    else if (p == posteffect_prep_whole && whole)
        whole(ctx);
}

bool posteffects_fuse_group::joins(const posteffect_row_job &job) const
{
    if (!posteffects_fuse || count == 0 || !job.own_rows || count >= posteffects_fuse_max_jobs)
        return false;
    // After a head that reads other rows, nothing may write the frame it
    // reads. A head in mirrored pairs reads only the rows of its pair,
    // which the same thread takes through the whole group.
    return jobs[0].own_rows || jobs[0].mirrored_pairs || !job.out_of_place;
}

void posteffects_fuse_group::add(source_ctx *ctx, const posteffect_row_job &job)
{
    if (!joins(job))
        flush(ctx);
    jobs[count++] = job;
}

void posteffects_fuse_group::flush(source_ctx *ctx)
{
    posteffects_rows_run(ctx, jobs, count);
    count = 0;
}
