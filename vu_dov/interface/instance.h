// The instance record: everything the filter knows about one open archive.
//
// The host allocates it through VwAllocProc and frees it through VwFreeProc;
// every entry point that works on an archive receives it as its last
// argument.  Apart from read-only tables and LzhInit, the filter keeps no
// state anywhere else.  Field widths are part of the behaviour: 16-bit
// counters wrap at 65536, 8-bit bit-reader fields are masked to 8 bits.
#ifndef VU_DOV_INTERFACE_INSTANCE_H
#define VU_DOV_INTERFACE_INSTANCE_H

#include <stdint.h>

#include "host_stream.h"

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

// One decoded member header.
struct LzhHeader {
    uint8_t headerSize;        // byte 0 of the header
    char method[6];            // bytes 2-6, NUL-terminated
    uint16_t methodIndex;      // slot of `method` in the method table
    uint32_t packedSize;       // bytes 7-10
    uint32_t originalSize;     // bytes 11-14
    uint16_t dosTime;
    uint16_t dosDate;
    uint8_t level;             // byte 20
    char name[257];            // member path, separators as backslashes
    char osName[8];            // "MSDOS", "UNIX" or "Unknown"
    uint32_t extSize;          // levels 0, 1: bytes of all extended headers
    uint16_t dataCrc;          // CRC-16 of the member's bytes, where hasDataCrc
    uint8_t hasDataCrc;        // 0 for a level-0/1 header that ends with its name

    // What the header tells beyond the listing's columns, each where its
    // has-flag is 1.  The filter itself goes by osName and the DOS
    // date-time; these are for a host that reads the headers on its own.
    uint8_t osByte;            // originating system byte ("U" for a level-0/1 Unix area)
    uint8_t hasOsByte;         // 0 for a level-0/1 header without one
    uint8_t hasUnixTime;
    uint8_t hasUnixMode;
    uint8_t hasUnixOwner;
    uint32_t unixTime;         // seconds since 1970-01-01 UTC (level 2, 0x54, Unix area)
    uint16_t unixMode;         // file type and permission bits (0x50, Unix area)
    uint16_t unixUid;          // user and group ids (0x51, Unix area)
    uint16_t unixGid;

    // Where the member's packed data begins in the archive stream, and
    // where the next header is looked for.  Filled by the header reader.
    uint32_t dataPos;
    uint32_t nextPos;
};

// Host progress routine: (progressUser, percent) -> nonzero (16-bit) asks
// to stop.
typedef VwProgressFn ProgressFn;

// Any host output routine; cast to its real signature when called.
typedef uint32_t (*SoRtn)(void);

enum { kSoRoutineCount = ZE_RTN_COUNT };

// Indexes of the fourteen decoder buffers, in allocation order.
enum DecoderBuffer {
    kBufWindow,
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

// The record is the host header's opaque VwInstance: the host holds
// pointers to it and never looks inside.  The filter calls it LzhInstance.
struct VwInstance {
    // Listing position: exactly the save record.
    uint32_t resumePos;
    uint16_t rowCount;

    ProgressFn progressFn;
    uint32_t progressUser;
    uint16_t errorFlag;

    void* ioBufferHandle;
    uint32_t* locTable;
    uint16_t locCapacity;
    uint16_t locFilled;

    uint32_t curPos;
    uint32_t sfxOffset;
    LzhHeader hdr;
    uint32_t headerPos;

    uint16_t pendingCount;
    uint8_t* ioBuffer;
    uint16_t chunkSize;
    VwStream* output;
    uint32_t openInfoWord;
    VwStream* input;
    uint16_t eofFlag;
    // CRC-16 of the bytes the output has accepted for the current member.
    uint16_t outputCrc;

    // Adaptive Huffman state (-lh1-, -lh2-).
    int32_t charCodeCount;
    uint16_t posTotal;
    int32_t classAvail;
    uint32_t escapeCode;
    int32_t posLastNode;
    uint32_t posLimit;

    uint16_t blockCodesLeft;   // -lh4-, -lh5-
    uint16_t lblocksize;       // -lh3-

    // LArc state (-lzs-, -lz5-).
    uint32_t lzFlagByte;
    uint32_t lzFlagBits;
    uint32_t lzMatchPos;

    // Sliding-window loop and bit reader.
    uint32_t packedLeft;
    uint16_t dictBits;
    int16_t maxMatch;
    uint32_t decodedCount;
    uint32_t nextPosCount;
    uint32_t windowPos;        // below dictSize between codes
    uint32_t dictSize;         // up to 524288 (-lhx-)
    int16_t posCodeCount;
    // The bit reader's buffer: the next bitCount bits of the packed
    // stream from bit 15 of bitBuf down through bitBufLow.
    uint16_t bitBuf;
    uint16_t bitBufLow;
    uint8_t bitCount;
    // The fetched packed bytes not yet taken, in ioBuffer.
    const uint8_t* packedNext;
    const uint8_t* packedEnd;
    // Zero bytes the bit reader has shifted in past the member's packed
    // bytes (-lz5-: 1 once a byte past them was needed).  Consumed bits
    // reach into them once there are more than bitCount / 8.
    uint32_t zeroBytesTaken;

    // Set when a packed-byte read failed or delivered nothing: the packed
    // data end there, and a code that needs a byte past them is not
    // written.
    uint16_t readFault;
    // Set when the packed data breaks the limits of its format; decoding
    // of the member stops.
    uint16_t damaged;
    // Symbol count of the code that a build of the current member last
    // wrote into charTable / posTable (make_table or a one-symbol fill); 0
    // while this member has written none there.  A table is decoded only as
    // the code it holds.
    uint16_t charTableCode;
    uint16_t posTableCode;

    // Decoder buffers: allocation handles, then working pointers that are
    // valid only while the buffers are locked.
    void* decoderHandle[kDecoderBufferCount];
    // The decoding buffers of the windows up to 8 KiB, of -lh6- and
    // -lh7-, and of -lhx- (see LockWindow): each allocated when the
    // instance first decodes such a member, released at close; null until
    // then.
    void* shortWindowHandle;
    void* largeWindowHandle;
    void* widestWindowHandle;
    // The decoding buffer: the window's history (dictSize bytes, at first
    // the ring as the method starts it), then room for output, then slack.
    uint8_t* window;
    // Where index 0 of the current window lies in it (windowPos counts
    // from there), and the end of the room.
    uint8_t* windowStart;
    uint8_t* windowRoomEnd;
    int16_t* child;
    int16_t* parent;
    int16_t* freqClass;
    int16_t* classLeader;
    int16_t* classStock;
    int16_t* leafNode;
    uint16_t* freq;
    uint16_t* left;
    uint16_t* right;
    uint8_t* charLen;
    uint16_t* charTable;
    uint8_t* posLen;
    uint16_t* posTable;
    // posTable's entries as steps, for -lh4- to -lh7- (in the buffer of
    // freq, which only the adaptive methods use).
    PositionStep* posSteps;

    // Host output routines, in slot order (see output_routines.cpp).
    SoRtn soRtn[kSoRoutineCount];
    uint32_t userWord1;
    uint32_t userWord2;
};

typedef VwInstance LzhInstance;

#endif
