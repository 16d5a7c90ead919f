// The extraction of one member: positioning at its header, and the choice
// between the stored copy and the decoding loop.
#ifndef VU_DOV_EXTRACT_DRIVER_H
#define VU_DOV_EXTRACT_DRIVER_H

#include <stdint.h>

#include "../host_link/host_link.h"
#include "extract_parts.h"
#include "member_window.h"

enum { kMaxChunkSize = 8192 };

// What ExtractListedMember did.
enum ListedExtraction {
    kMemberExtracted = 0,   // whole, its CRC-16 (where it has one) matching
    kMemberFailed = 1,      // not whole: the member's fault says why
    kMemberNotReached = 2,  // not listed, or its header could not be sought
};

// Positions `input` at a member header (no seek when curPos is already
// there) and sets the chunk size of the stored copy (at most 8192, the
// I/O buffer).  0, or 1 when the seek failed.
int32_t SeekMemberHeader(uint32_t headerOffset, uint16_t chunkSize, HostLink* link, MemberWindow* member);

// Reads the member header at the input's position and extracts the member
// into the link's output stream.  0 when the member came out whole and,
// where the header carries a CRC-16, its bytes match it; 1 otherwise, with
// the member's fault recorded.
int32_t ExtractFile(const ExtractParts& x);

// Extracts the member of listing row `row` into the link's output, its
// input, output and progress routine set: the member's fault starts clear
// and records why it did not come out whole.
ListedExtraction ExtractListedMember(const ExtractParts& x, uint32_t row);

#endif
