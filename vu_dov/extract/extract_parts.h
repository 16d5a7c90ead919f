// What the extraction of one member works on: the parts of one record
// that the record's entry point hands over.
#ifndef VU_DOV_EXTRACT_EXTRACT_PARTS_H
#define VU_DOV_EXTRACT_EXTRACT_PARTS_H

#include "../catalogue/listing_state.h"
#include "../catalogue/lzh_header.h"
#include "../decoders/decoder_state.h"
#include "../host_link/host_link.h"
#include "member_window.h"

struct ExtractParts {
    HostLink* link;
    const ListingState* listing;   // the location table the rows are found by
    LzhHeader* hdr;
    MemberWindow* member;
    DecoderParts decoder;
};

#endif
