// The instance record: everything the filter knows about one open archive.
//
// The host allocates it through VwAllocProc and frees it through VwFreeProc;
// every entry point that works on an archive receives it as its last
// argument.  Apart from read-only tables and LzhInit, the filter keeps no
// state anywhere else.  Field widths are part of the behaviour: 16-bit
// counters wrap at 65536, 8-bit bit-reader fields are masked to 8 bits.
//
// The record is a composition of the parts each layer owns; a function
// takes the narrowest part it works on.
#ifndef VU_DOV_INTERFACE_INSTANCE_H
#define VU_DOV_INTERFACE_INSTANCE_H

#include <stdint.h>

#include "../catalogue/listing_state.h"
#include "../catalogue/lzh_header.h"
#include "../decoders/decoder_state.h"
#include "../extract/member_window.h"
#include "../host_link/host_link.h"
#include "exports.h"

// Indexes of the thirteen decoder buffers, in allocation order.
enum DecoderBuffer {
    kBufChild,
    kBufParent,
    kBufFreqClass,
    kBufClassLeader,
    kBufClassStock,
    kBufLeafNode,
    kBufFreq,
    kBufLeft,
    kBufRight,
    kBufCharLen,
    kBufCharTable,
    kBufPosLen,
    kBufPosTable,
    kDecoderBufferCount
};

// The allocation handles of the record's buffers; the working pointers
// into them live in the parts that use them.  (The decoding buffers of the
// windows are the member window's own.)
struct RecordStorage {
    void* decoderHandle[kDecoderBufferCount];
};

// The host header's opaque VwInstance (see exports.h).
struct VwInstance {
    ListingState listing;
    HostLink link;
    LzhHeader hdr;
    MemberWindow member;
    BitReaderState bits;
    CodeTables tables;
    AdaptiveModel model;
    LarcState larc;
    RecordStorage storage;
};

#endif
