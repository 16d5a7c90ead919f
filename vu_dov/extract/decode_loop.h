// The decoding of one compressed member through its method's window loop.
#ifndef VU_DOV_EXTRACT_DECODE_LOOP_H
#define VU_DOV_EXTRACT_DECODE_LOOP_H

#include <stdint.h>

#include "extract_parts.h"

// Decodes the member in hdr (a compressed method) from the input's
// position into the link's output stream; the outcome is the member's
// fault.
void DecodeCompressed(const ExtractParts& x);

// dictBits from the method's window; an index without a window leaves it.
void SetDictBits(MemberWindow* member, const LzhHeader* hdr);
// Runs the method's start routine; an index without one records the
// member's fault.
void StartMethod(const ExtractParts& x);

#endif
