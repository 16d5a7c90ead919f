/*
 * Readies the bit reader for LzsCodes; unlike decode_start_lz5, it takes no window to fill.
 */
#include "lzs.h"

void decode_start_lzs(BitReader* reader, HostLink* link)
{
    init_getbits(reader, link);
}
