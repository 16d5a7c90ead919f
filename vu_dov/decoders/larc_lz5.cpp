// -lz5- (LArc): whole bytes over a 4096-byte window with a fixed initial
// pattern.
//
//   flag byte   before every eight codes; bit 0 first: 1 literal, 0 match
//   literal     1 byte
//   match       2 bytes b1, b2: position P = b1 + (b2 AND 0xF0) * 16
//               (0-4095), length (b2 AND 0x0F) + 3 (3-18)
//
// The format numbers its ring 18 bytes ahead of the window, so a match
// reads from window index (P + 18) AND 0xFFF.
#include <string.h>

#include "../extract/window_loop.h"
#include "method_routines.h"

namespace {

enum {
    kRunsAt = 18,          // 256 runs of 13 bytes of each value
    kRunBytes = 13,
    kAscendingAt = 3346,   // 0, 1, ... 255
    kDescendingAt = 3602,  // 255, 254, ... 0
    kZerosAt = 3858,       // 128 bytes of 0
    kZeroBytes = 128,
    kSpacesAt = 3986,      // spaces up to the end of the 4096 bytes
    kSpaceBytes = 110,
};

// The next packed byte of the member.  Only the member's own bytes are
// taken (packedLeft); past them, or when the host delivers nothing, the
// byte is 0 and the member is marked as not read whole.
inline uint8_t read_packed_byte(LzhInstance* inst)
{
    uint8_t byte = 0;
    uint16_t delivered = 0;
    if (inst->packedLeft == 0) {
        inst->readFault = 1;
        return 0;
    }
    --inst->packedLeft;
    if (VwBlockReadInline(inst->input, &byte, 1, &delivered) != 0 || delivered == 0) {
        inst->readFault = 1;
        return 0;
    }
    return byte;
}

// The codes as the decoding loop reads them, the flag byte and the match
// position in locals.  The flag bits still to be used sit below a marker
// bit, so one value says both what they are and how many are left (1:
// none).
class Lz5Codes {
public:
    explicit Lz5Codes(LzhInstance* inst)
        : inst_(inst), flags_(inst->lzFlagByte | 1u << inst->lzFlagBits), matchPos_(inst->lzMatchPos)
    {
    }

    // A literal 0-255, or 256 + (b2 AND 0x0F) after keeping P for
    // position() (the loop's length offset of 253 makes it 3-18 bytes).
    LOOP_INLINE uint32_t code(uint32_t = 0, uint32_t = 0)
    {
        if (flags_ == 1)
            flags_ = read_packed_byte(inst_) | 0x100u;
        uint32_t code = read_packed_byte(inst_);
        if ((flags_ & 1) == 0) {
            uint32_t second = read_packed_byte(inst_);
            matchPos_ = code + (second & 0xF0u) * 16;
            code = 256 + (second & 0x0F);
        }
        flags_ >>= 1;
        return code;
    }

    // The distance that makes the loop copy from (P + 18) AND 0xFFF.
    LOOP_INLINE uint32_t position(uint32_t windowPos, uint32_t = 0) const
    {
        return (windowPos - matchPos_ - 19) & 0xFFF;
    }

    void store() const
    {
        const uint32_t left = 31u - static_cast<uint32_t>(__builtin_clz(flags_));
        inst_->lzFlagByte = flags_ ^ 1u << left;
        inst_->lzFlagBits = left;
        inst_->lzMatchPos = matchPos_;
    }

private:
    LzhInstance* const inst_;
    uint32_t flags_;
    uint32_t matchPos_;
};

}  // namespace

// The initial window: 18 zero bytes, a run of 13 bytes for every value,
// the values ascending, then descending, 128 zeros and spaces to the end.
void decode_start_lz5(LzhInstance* inst)
{
    uint8_t* w = inst->window;
    inst->lzFlagByte = 0;
    inst->lzFlagBits = 0;
    memset(w, 0, kRunsAt);
    for (int k = 0; k < 256; ++k)
        memset(w + kRunsAt + kRunBytes * k, k, kRunBytes);
    for (int i = 0; i < 256; ++i) {
        w[kAscendingAt + i] = static_cast<uint8_t>(i);
        w[kDescendingAt + i] = static_cast<uint8_t>(255 - i);
    }
    memset(w + kZerosAt, 0, kZeroBytes);
    memset(w + kSpacesAt, 0x20, kSpaceBytes);
}

uint16_t decode_c_lz5(LzhInstance* inst)
{
    return read_one_code<Lz5Codes>(inst);
}

uint16_t decode_p_lz5(LzhInstance* inst)
{
    return static_cast<uint16_t>(Lz5Codes(inst).position(inst->windowPos));
}

bool decode_window_lz5(LzhInstance* inst, uint32_t lengthOffset, uint32_t* written)
{
    return run_window<Lz5Codes>(inst, lengthOffset, written);
}
