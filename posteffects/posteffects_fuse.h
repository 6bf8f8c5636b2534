// The row form of a stage and the fused run of a chain's stages.
//
// A stage with a row form splits its frame's work in two: `prepare`, run
// once a frame on the rendering thread, decides everything of the frame
// (levels, tables, scroll positions, counters) and hands back a row job;
// the job's `rows` then filter rows y0..y1-1 and may run for any band of
// rows on any thread of the team. A job whose rows read only their own
// rows of the frame (and the stage's own stores at those rows) can share
// one parallel region with the jobs before and after it: each band of rows
// goes through every stage of the group while it is in the cache, instead
// of one region and one whole-frame pass a stage.
//
// A vertical flip or mirror reads rows far from its own but only in pairs
// (row y and row h-1-y): it heads a group whose bands then go in mirrored
// pairs, each pair through every stage of the group on one thread.
//
// A job writes in place, or out of place into the slot's work frame (then
// the work frame and the frame change places after it, as the stages that
// render into the work frame and swap always did). A job whose rows read
// other rows (a row permutation, a remap) must write out of place; it can
// only head a group, and no later job of that group may write out of place,
// so the frame it reads is never written while the group runs.
//
// Threads: prepare and posteffects_rows_run on the thread rendering the
// set; the rows on the team. posteffects_fuse and posteffects_fuse_band are
// set before renders start (tests and benchmarks) and only read after.
#pragma once

#include <cstddef>
#include <cstdint>

struct source_ctx;

struct posteffect_row_job {
    // Rows y0..y1-1: `in` and `out` are whole frames (the same one for a
    // job in place).
    void (*rows)(const posteffect_row_job &job, const uint32_t *in, uint32_t *out, int32_t y0, int32_t y1) = nullptr;
    bool out_of_place = false;
    bool own_rows = true;  // row y reads only row y of `in`
    // A vertical flip or mirror, in place: rows y0..y1-1 of the top half
    // together with their mirror rows h-1-y, which nothing else reads. Such
    // a job heads its group, whose bands then run in mirrored pairs (the
    // middle row of an odd height alone, as y0 = h / 2, y1 = y0 + 1).
    bool mirrored_pairs = false;
    // What the stage decided for the frame; each stage reads its own.
    const void *ptr[3] = {};
    int64_t num[4] = {};
};

enum posteffect_prepared : uint8_t {
    posteffect_prep_none,   // nothing to do this frame
    posteffect_prep_rows,   // the job is filled
    posteffect_prep_whole,  // not in rows this frame: prepare changed nothing, apply does the work
};

using posteffect_prepare_fn = posteffect_prepared (*)(source_ctx *ctx, posteffect_row_job *job);

// Off, every stage runs alone as it did (one region and pass a stage);
// the tests compare the two paths byte for byte.
extern bool posteffects_fuse;
// Rows a band of a fused group.
extern int32_t posteffects_fuse_band;

// The most jobs one region runs: more than a chain has stages.
inline constexpr int32_t posteffects_fuse_max_jobs = 72;

// The jobs (at most posteffects_fuse_max_jobs) in order over the frame of
// `ctx`, band by band in one parallel region; the work frame swapped in
// when an odd number wrote out of place.
void posteffects_rows_run(source_ctx *ctx, const posteffect_row_job *jobs, int32_t count);
// A stage alone: prepare, then its rows over the frame (the apply of a
// stage with a row form); `whole` for a frame the rows do not cover.
void posteffects_rows_apply(source_ctx *ctx, posteffect_prepare_fn prepare, void (*whole)(source_ctx *ctx));

// The chain's fused run: jobs gather while they can share a region.
struct posteffects_fuse_group {
    posteffect_row_job jobs[posteffects_fuse_max_jobs];
    int32_t count = 0;
    // Whether `job` may join the jobs gathered so far.
    bool joins(const posteffect_row_job &job) const;
    void add(source_ctx *ctx, const posteffect_row_job &job);
    void flush(source_ctx *ctx);
};
