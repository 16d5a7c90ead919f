// The decoders' state of one open archive: the bit reader over the packed
// input, the code tables of the block methods, the adaptive model of
// -lh1-/-lh2- and the flag state of the LArc methods.  The buffers the
// pointers lead to belong to the instance record's storage (allocated by
// the element counts below); they are valid only while it is locked.
#ifndef VU_DOV_DECODERS_DECODER_STATE_H
#define VU_DOV_DECODERS_DECODER_STATE_H

#include <stdint.h>

struct HostLink;

// Element counts of the buffers the decoders work in; the record's
// storage allocates them, and the decoder files tie their codes to them.
enum {
    kTreeNodes = 884,          // child, parent, freqClass, classLeader, classStock, freq
    kLeafSlots = 442,          // leafNode
    kChildSlots = 1019,        // left, right
    kCharLenEntries = 510,
    kCharTableEntries = 4096,
    kPosLenEntries = 128,
    kPosTableEntries = 256,
};

enum { kPackedReadFailed = 1, kPackedInputEnded = 2 };

// The bit reader and the packed input it draws on.
struct BitReaderState {
    uint32_t packedLeft;       // packed bytes the member still has in the stream
    // The next bitCount bits of the packed stream from bit 15 of bitBuf
    // down through bitBufLow.
    uint16_t bitBuf;
    uint16_t bitBufLow;
    uint8_t bitCount;
    // The fetched packed bytes not yet taken, in the I/O buffer.
    const uint8_t* packedNext;
    const uint8_t* packedEnd;
    // Zero bytes the bit reader has shifted in past the member's packed
    // bytes (-lz5-: 1 once a byte past them was needed).  Consumed bits
    // reach into them once there are more than bitCount / 8.
    uint32_t zeroBytesTaken;
    // Set when a packed-byte read failed (kPackedReadFailed) or delivered
    // nothing (kPackedInputEnded): the packed data end there, and a code
    // that needs a byte past them is not written.
    uint16_t readFault;
};

// How a position code of the block methods found in posTable is taken,
// per table entry: the code's bits, 31 - j for its symbol j, the code's
// bits with the symbol's j - 1 extra bits (none for j = 0), and whether the
// entry is a node of a longer code instead (or holds no code of the block).
struct PositionStep {
    uint8_t codeBits;
    uint8_t shift;
    uint8_t totalBits;
    uint8_t isNode;
};

// The static Huffman codes of -lh3- to -lhx- (and -lh1-'s fixed position
// code): lookup tables, their node trees and the block counters.
struct CodeTables {
    uint16_t blockCodesLeft;   // codes left in the current block (-lh4- to -lhx-)
    uint16_t lblocksize;       // codes left in the current -lh3- block
    int16_t posCodeCount;
    // Symbol count of the code that a build of the current member last
    // wrote into charTable / posTable (make_table or a one-symbol fill); 0
    // while this member has written none there.  A table is decoded only as
    // the code it holds.
    uint16_t charTableCode;
    uint16_t posTableCode;
    // Set when a block header of the current member was refused (its code
    // lengths break the format's limits); the member stops there.  (A
    // match in a block whose position code was refused is a refused code.)
    uint8_t tableRefused;

    uint16_t* left;
    uint16_t* right;
    uint8_t* charLen;
    uint16_t* charTable;
    uint8_t* posLen;
    uint16_t* posTable;
    // posTable's entries as steps, for -lh4- to -lhx- (in the buffer of
    // freq, which only the adaptive methods use).
    PositionStep* posSteps;
};

// The adaptive Huffman model of -lh1- and -lh2-: its counters and trees.
struct AdaptiveModel {
    int32_t charCodeCount;
    uint16_t posTotal;
    int32_t classAvail;
    uint32_t escapeCode;
    int32_t posLastNode;
    uint32_t posLimit;
    uint32_t nextPosCount;
    int16_t maxMatch;

    int16_t* child;
    int16_t* parent;
    int16_t* freqClass;
    int16_t* classLeader;
    int16_t* classStock;
    int16_t* leafNode;
    uint16_t* freq;
    // The first-bits tables of the character and position trees (in the
    // buffers of charTable and posTable, which the block codes use).
    uint16_t* charPrefix;
    uint16_t* posPrefix;
};

// The flag byte and pending match of -lzs- and -lz5-.
struct LarcState {
    uint32_t lzFlagByte;
    uint32_t lzFlagBits;
    uint32_t lzMatchPos;
};

// posSteps shares freq's buffer.
static_assert(kTreeNodes * sizeof(uint16_t) >= kPosTableEntries * sizeof(PositionStep),
              "the position steps fit in freq's buffer");

// The decoders' parts of one record and the host link their packed bytes
// come through: what the window loop hands a codes type.
struct DecoderParts {
    BitReaderState* bits;
    HostLink* link;
    CodeTables* tables;
    AdaptiveModel* model;
    LarcState* larc;
};

#endif
