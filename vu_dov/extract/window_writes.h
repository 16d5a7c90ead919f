// What the window loop does outside its inlined codes: the writes of the
// windows, the byte-by-byte match copy that may flush one, and the fault
// of a refusal.
#ifndef VU_DOV_EXTRACT_WINDOW_WRITES_H
#define VU_DOV_EXTRACT_WINDOW_WRITES_H

#include <stdint.h>

#include "../decoders/decoder_state.h"
#include "extract_parts.h"
#include "member_window.h"

// Writes the current window (dictSize bytes from windowStart) and reports
// the percent written so far; resets windowPos and moves windowStart to the
// next window.  False when the member ends here: the output took fewer
// bytes, or the host asked to stop; both record the member's fault.
bool FlushWindow(const ExtractParts& x, uint32_t* written);

// Copies a match byte by byte from windowPos on, flushing each window as
// it fills: for a match that runs past the end of a window or of the
// member.  False when a flush ended the member.
bool CopyMatchSlowly(const ExtractParts& x, uint32_t* pos, uint32_t distance, uint32_t length, uint32_t* written);

// Records in `member` why the codes were refused: bits past the packed
// data (or past a failed read), a refused block table, or else a refused
// code.
void RecordRefusal(MemberWindow* member, const BitReaderState* bits, const CodeTables* tables, bool pastEnd);

#endif
