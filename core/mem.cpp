// The engine's memory blocks and the counted calls on them (see mem.h).
#include "core/mem.h"

#include "core/log.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

// posix_memalign, not aligned_alloc: it takes any size, so a block keeps
// the size it was asked for and the sanitizer still reports a read one
// byte past a frame's end. Zeroing is a memset: unlike calloc, nothing
// tells us the pages are fresh.
void *mem_block_new(size_t size, bool clear)
{
    void *block = nullptr;
    if (posix_memalign(&block, mem_line_bytes, size ? size : 1) != 0)
        return nullptr;
    if (clear)
        memset(block, 0, size);
    return block;
}

void mem_block_free(void *block)
{
    free(block);
}

void *mem_alloc(size_t size)
{
    void *block = mem_block_new(size, true);
    if (!block) {
        alloc_mem_error = 1;
        engine_log("ALLOC_MEM ERROR [size:%d]", (int)(size > INT32_MAX ? INT32_MAX : size));
        return nullptr;
    }
    alloc_mem_total += (int64_t)size;
    return block;
}

void mem_free(void *block, size_t size)
{
    if (!block)
        return;
    mem_block_free(block);
    alloc_mem_total -= (int64_t)size;
}

void mem_release(void *block)
{
    mem_block_free(block);
}
