// An instance record with its buffers allocated and locked, an input
// stream of packed bytes and an output stream, for tests that drive the
// bit reader, the table builder, the block decoder or the decoding loop
// directly.
#ifndef TESTS_UNIT_DECODER_FIXTURE_H
#define TESTS_UNIT_DECODER_FIXTURE_H

#include <stdint.h>
#include <string.h>

#include <vector>

#include "harness/mem_stream.h"
#include "vu_dov/decoders/bit_reader.h"
#include "vu_dov/decoders/code_readers.h"
#include "vu_dov/decoders/decoder_state.h"
#include "vu_dov/interface/buffers.h"
#include "vu_dov/interface/exports.h"
#include "vu_dov/interface/instance.h"
#include "vu_dov/interface/member_decoding.h"
#include "vu_dov/interface/record_parts.h"

namespace testing_decoder {

struct Decoder {
    VwInstance inst;
    host::MemStream input;
    host::MemStream output;
    std::vector<uint32_t> percents;
    int stopAtCall = -1;   // the progress call (0-based) that asks to stop

    explicit Decoder(std::vector<uint8_t> packed = {}) : input(std::move(packed))
    {
        input.keepReadSizes = true;
        memset(&inst, 0, sizeof inst);
        if (AllocBuffers(&inst) != 0)
            abort();
        LockBuffers(&inst);
        inst.link.input = input.stream();
        inst.link.output = output.stream();
        inst.link.progressFn = &Decoder::Progress;
        inst.link.progressUser = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(this));
    }
    ~Decoder() { VwStreamClose(nullptr, &inst); }
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    // The decoders' parts of the record, as the window loop hands them to
    // a codes type.
    DecoderParts Parts() { return DecoderPartsOf(&inst); }

    // A fresh member: the packed bytes to read and the header fields the
    // loop uses.
    void Member(uint16_t methodIndex, const std::vector<uint8_t>& packed, uint32_t originalSize)
    {
        input.data = packed;
        input.pos = 0;
        inst.hdr = LzhHeader{};
        inst.hdr.methodIndex = methodIndex;
        inst.hdr.packedSize = static_cast<uint32_t>(packed.size());
        inst.hdr.originalSize = originalSize;
        inst.member.fault = kFaultNone;
    }

    // Runs the decoding loop on the member; the bytes written.
    std::vector<uint8_t> Decode(uint16_t methodIndex, const std::vector<uint8_t>& packed, uint32_t originalSize)
    {
        Member(methodIndex, packed, originalSize);
        output.written.clear();
        output.writeSizes.clear();
        percents.clear();
        DecodeMember(&inst);
        return output.written;
    }

    // Puts `packed` on the input with packedLeft = its size (unless
    // `budget` says otherwise), for a start routine to begin reading.
    void Feed(const std::vector<uint8_t>& packed, int64_t budget = -1)
    {
        input.data = packed;
        input.pos = 0;
        input.reads = 0;
        input.readSizes.clear();
        inst.bits.packedLeft = budget < 0 ? static_cast<uint32_t>(packed.size()) : static_cast<uint32_t>(budget);
        inst.bits.readFault = 0;
        inst.member.fault = kFaultNone;
        inst.tables.tableRefused = 0;
    }

    // Feeds `packed` and starts the bit reader on it.
    void StartBits(const std::vector<uint8_t>& packed, int64_t budget = -1)
    {
        Feed(packed, budget);
        init_getbits(&inst.bits, &inst.link);
    }

    static int32_t Progress(uint32_t user, uint32_t percent)
    {
        Decoder* self = reinterpret_cast<Decoder*>(static_cast<uintptr_t>(user));
        int call = static_cast<int>(self->percents.size());
        self->percents.push_back(percent);
        return call == self->stopAtCall ? 1 : 0;
    }
};

// One code read outside the loop with a method's codes type, seeing
// windowPos and decodedCount as the record holds them.  A refused code
// records the member's fault, as the loop does, and reads as 0.
template <class Codes>
uint32_t ReadCode(VwInstance* inst)
{
    Codes codes(DecoderPartsOf(inst));
    uint32_t code = codes.Code(inst->member.windowPos, inst->member.decodedCount);
    codes.Store();
    if (code == kCodeRefused) {
        RecordMemberRefusal(inst, codes.PastEnd());
        return 0;
    }
    return code;
}

// The position after a match code, read the same way.
template <class Codes>
uint32_t ReadPosition(VwInstance* inst)
{
    Codes codes(DecoderPartsOf(inst));
    uint32_t d = codes.Position(inst->member.windowPos, inst->member.decodedCount);
    codes.Store();
    if (d == kCodeRefused) {
        RecordMemberRefusal(inst, codes.PastEnd());
        return 0;
    }
    return d;
}

// Runs a reader that takes the bit stream by reference on the record's
// stream; what the reader returns.
template <class Reader>
bool OnBits(VwInstance* inst, Reader read)
{
    BitReader bits(&inst->bits, &inst->link);
    bool result = read(bits);
    bits.Store();
    return result;
}

}  // namespace testing_decoder

#endif
