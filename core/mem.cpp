// The engine's memory blocks and the counted calls on them (see mem.h).
#include "core/mem.h"

#include "core/log.h"

#include <sanitizer/asan_interface.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

// A zeroed block starts on the first line past room for the address calloc
// gave, which sits just before it for the release. calloc's address is at
// least 16-aligned, so one line more than asked for always holds both.
// The sanitizer is told that the slack on either side is not the block's:
// a read past a frame's end is still reported.
void *mem_zeroed_new(size_t size)
{
    if (size > SIZE_MAX - mem_line_bytes)
        return nullptr;
    auto *raw = static_cast<uint8_t *>(calloc(1, size + mem_line_bytes));
    if (!raw)
        return nullptr;
    const uintptr_t start =
        (reinterpret_cast<uintptr_t>(raw) + sizeof(void *) + mem_line_bytes - 1) & ~(uintptr_t)(mem_line_bytes - 1);
    auto *block = reinterpret_cast<uint8_t *>(start);
    reinterpret_cast<void **>(block)[-1] = raw;
    ASAN_POISON_MEMORY_REGION(raw, (size_t)(block - raw) - sizeof(void *));
    ASAN_POISON_MEMORY_REGION(block + size, (size_t)(raw + size + mem_line_bytes - (block + size)));
    return block;
}

void mem_release(void *block)
{
    if (block)
        free(static_cast<void **>(block)[-1]);
}

void *mem_alloc(size_t size)
{
    void *block = mem_zeroed_new(size);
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
    mem_release(block);
    alloc_mem_total -= (int64_t)size;
}

// posix_memalign, not aligned_alloc: it takes any size, so a block keeps
// the size it was asked for and the sanitizer still reports a read one
// byte past its end. Zeroing is a memset here: pictures are written whole
// by their readers anyway.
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
