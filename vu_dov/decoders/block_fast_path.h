// The fast path that the block methods (-lh3- to -lhx-) share: how many
// codes may go without end tests, and the bookkeeping after them.  The
// methods differ only in the most bits one code can take.
#ifndef VU_DOV_DECODERS_BLOCK_FAST_PATH_H
#define VU_DOV_DECODERS_BLOCK_FAST_PATH_H

#include <stdint.h>

#include "bit_reader.h"
#include "code_readers.h"

// Codes that lie within the fetched run and the block, for a method whose
// code (with its position and plain bits) takes at most kMaxCodeBits; none
// when the block's position code is not usable (its first match refuses
// the member).
template <uint32_t kMaxCodeBits>
LOOP_INLINE uint32_t BlockFastBudget(const BitReader& bits, bool positionsUsable, uint16_t blockLeft)
{
    if (!positionsUsable)
        return 0;
    const uint32_t inRun = bits.CodesWithinRun(kMaxCodeBits);
    return inRun < blockLeft ? inRun : blockLeft;
}

// After `codes` codes of the fast path: they leave the block, and the bit
// reader settles its bits for the tested path.
LOOP_INLINE void BlockFastTaken(BitReader& bits, uint16_t& blockLeft, uint32_t codes)
{
    blockLeft = static_cast<uint16_t>(blockLeft - codes);
    bits.Settle();
}

#endif
