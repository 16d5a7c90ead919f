// The decoding of one compressed member through its method's window loop,
// and the pieces of that loop that are not inlined into it.
#ifndef VU_DOV_EXTRACT_DECODE_LOOP_H
#define VU_DOV_EXTRACT_DECODE_LOOP_H

#include <stdint.h>

#include "../interface/instance.h"

// Decodes the member in hdr (a compressed method) from the input's
// position into `output`; the outcome is the member's fault.
void decode(LzhInstance* inst);

// dictBits from the method table; an index without a window leaves it.
void set_dicbit(LzhInstance* inst);
// Runs the method's start routine; an index without one records the
// member's fault.
void decode_start(LzhInstance* inst);

// Writes the full ring and reports the percent written so far; resets
// windowPos.  False when the member ends here: the output took fewer bytes,
// or the host asked to stop; both record the member's fault.
bool flush_window(LzhInstance* inst, uint32_t* written);

// Copies a match byte by byte through the ring, wrapping both ends and
// flushing when the ring fills.  False when a flush ended the member.
bool copy_match_wrapping(LzhInstance* inst, uint32_t* pos, uint32_t source, uint32_t length, uint32_t* written);

// Records why the codes were refused: bits past the packed data (or past
// a failed read), a refused block table, or else a refused code.
void record_refusal(LzhInstance* inst, bool pastEnd);

#endif
