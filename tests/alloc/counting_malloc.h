// This executable replaces malloc, calloc, realloc and free: while
// `armed`, every allocation is counted (its size kept, up to kMaxSizes of
// them), the one numbered `failAt` fails, and blocks still live are
// counted.  Nothing here allocates.
#ifndef TESTS_ALLOC_COUNTING_MALLOC_H
#define TESTS_ALLOC_COUNTING_MALLOC_H

#include <stddef.h>

namespace alloc_hooks {

enum { kMaxSizes = 256 };

extern bool armed;
extern int allocations;     // allocations asked for while armed
extern int frees;           // non-null blocks released while armed
extern int failAt;          // that allocation (0-based) returns null; -1 none
extern int liveBlocks;      // allocated minus released while armed
extern size_t sizes[kMaxSizes];

// Clears the counts and arms the hooks.
void Arm(int fail = -1);
void Disarm();

}  // namespace alloc_hooks

#endif
