/*
 * Primes the shared bit reader state, which LzsCodes then loads into locals.
 */
#include "lzs.h"

void decode_start_lzs(BitReaderState* reader, HostLink* link)
{
    init_getbits(reader, link);
}
