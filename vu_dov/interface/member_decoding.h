// The record's seam into one member's extraction, for the unit tests of
// the decoding loop: what the extraction does to a record, reached
// without the extraction's own headers.
#ifndef VU_DOV_INTERFACE_MEMBER_DECODING_H
#define VU_DOV_INTERFACE_MEMBER_DECODING_H

#include <stdint.h>

#include "instance.h"

// Runs the member in hdr (a compressed method) from the input's position
// through its method's window loop into the link's output; the outcome is
// the member's fault.  The buffers are locked.
void DecodeMember(VwInstance* inst);

// Records in the member why a codes type refused its codes, as the window
// loop does (pastEnd: the codes read ran past the packed data).
void RecordMemberRefusal(VwInstance* inst, bool pastEnd);

// The progress call of a member that has `done` bytes out: the percent of
// its original size; true when the host asks to stop.
bool ReportMemberProgress(VwInstance* inst, uint32_t done);

#endif
