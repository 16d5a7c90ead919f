/*
 * Defines the executable's malloc family on top of glibc's own entry points. Disarmed calls pass
 * straight through; while armed, an allocation first goes through Count, which numbers it and
 * decides whether it fails before glibc is asked.
 */
#include "counting_malloc.h"

#include <stdint.h>
#include <string.h>

extern "C" void* __libc_malloc(size_t);
extern "C" void* __libc_calloc(size_t, size_t);
extern "C" void* __libc_realloc(void*, size_t);
extern "C" void __libc_free(void*);

namespace alloc_hooks {

bool armed = false;
int allocations = 0;
int frees = 0;
int failAt = -1;
int liveBlocks = 0;
size_t sizes[kMaxSizes];

void Arm(int fail)
{
    allocations = 0;
    frees = 0;
    failAt = fail;
    liveBlocks = 0;
    armed = true;
}

void Disarm()
{
    armed = false;
}

namespace {

// Counts one allocation of `size`; false when it is the one to fail.
bool Count(size_t size)
{
    int n = allocations++;
    if (n < kMaxSizes)
        sizes[n] = size;
    // With failAt at -1 no number matches, so nothing fails.
    return n != failAt;
}

}  // namespace
}  // namespace alloc_hooks

using namespace alloc_hooks;

extern "C" void* malloc(size_t size)
{
    if (!armed)
        return __libc_malloc(size);
    if (!Count(size))
        return nullptr;
    void* p = __libc_malloc(size);
    if (p != nullptr)
        ++liveBlocks;
    return p;
}

extern "C" void* calloc(size_t count, size_t size)
{
    if (!armed)
        return __libc_calloc(count, size);
    if (!Count(count * size))
        return nullptr;
    void* p = __libc_calloc(count, size);
    if (p != nullptr)
        ++liveBlocks;
    return p;
}

extern "C" void* realloc(void* old, size_t size)
{
    if (!armed)
        return __libc_realloc(old, size);
    if (!Count(size))
        return nullptr;
    void* p = __libc_realloc(old, size);
    // Only a null `old` adds a block; a resized one is already counted.
    if (p != nullptr && old == nullptr)
        ++liveBlocks;
    return p;
}

extern "C" void free(void* p)
{
    if (p == nullptr)
        return;
    if (armed) {
        // A block from before arming counts too: replacing one while armed gives +1 for the new,
        // -1 for the old, so 0.
        --liveBlocks;
        ++frees;
    }
    __libc_free(p);
}
