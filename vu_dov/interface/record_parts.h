// The record's parts as each layer takes them: the views that the entry
// points (and the record's test seams) hand to the decoders and to the
// extraction.
#ifndef VU_DOV_INTERFACE_RECORD_PARTS_H
#define VU_DOV_INTERFACE_RECORD_PARTS_H

#include "../decoders/decoder_state.h"
#include "../extract/extract_parts.h"
#include "instance.h"

inline DecoderParts DecoderPartsOf(VwInstance* inst)
{
    return DecoderParts{&inst->bits, &inst->link, &inst->tables, &inst->model, &inst->larc};
}

inline ExtractParts ExtractPartsOf(VwInstance* inst)
{
    return ExtractParts{&inst->link, &inst->listing, &inst->hdr, &inst->member, DecoderPartsOf(inst)};
}

#endif
