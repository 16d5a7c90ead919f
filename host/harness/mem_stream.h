// An in-memory host stream with scripted faults: reads that fail or come
// short, seeks and tells that fail, writes that accept fewer bytes than
// offered or that fail while they report every byte accepted.  Every operation is counted; written bytes are kept.
#ifndef HOST_HARNESS_MEM_STREAM_H
#define HOST_HARNESS_MEM_STREAM_H

#include <stdint.h>

#include <functional>
#include <vector>

#include "zuzad_ero.h"

namespace host {

struct StreamFaults {
    int failReadAtCall = -1;            // that read (0-based) fails, delivering nothing
    uint32_t failReadsFrom = UINT32_MAX;  // reads starting at or after this offset fail
    uint32_t endAt = UINT32_MAX;        // the stream ends here (bytes beyond are unreachable)
    uint32_t maxDelivered = UINT32_MAX; // every read delivers at most this much, status 0
    bool deliverHalf = false;           // every read delivers half of what was asked (rounded up)
    uint32_t shortFrom = 0;             // maxDelivered and deliverHalf hold for reads starting here or later
    uint32_t deliveredBias = 0;         // added to the reported delivered count
    int failSeekAtCall = -1;            // that seek (0-based) fails
    bool failSeeks = false;
    int failTellAtCall = -1;            // that tell (0-based) fails
    bool failTells = false;
    int shortWriteAtCall = -1;          // that write (0-based) accepts only writeAccepts
    uint32_t writeAccepts = 0;
    bool shortWrites = false;           // every write accepts only writeAccepts
    int failWriteAtCall = -1;           // that write accepts every byte and still reports failure
};

struct MemStream {
    VwStream ops;                       // first: the filter sees the record as a VwStream
    std::vector<uint8_t> data;
    uint32_t pos = 0;
    StreamFaults faults;

    bool keepReadSizes = false;         // whether readSizes records (it allocates)
    std::vector<uint32_t> readSizes;    // the count asked by each read
    std::vector<uint8_t> written;       // everything accepted by write
    std::vector<uint32_t> writeSizes;   // the count offered by each write
    int reads = 0, writes = 0, seeks = 0, tells = 0;
    uint64_t bytesDelivered = 0;        // by every read together

    // Called before a write is accepted; may change the accepted count.
    std::function<void(MemStream&, uint32_t offered, uint32_t& accepted)> onWrite;

    MemStream();
    explicit MemStream(std::vector<uint8_t> bytes);
    MemStream(const MemStream&) = delete;
    MemStream& operator=(const MemStream&) = delete;

    VwStream* stream() { return &ops; }
    uint32_t size() const;
};

}  // namespace host

#endif
