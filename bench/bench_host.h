// A lean host for timing: what a good host does and nothing more, so that
// the time measured is the filter's.  The archive is served from memory
// (one-byte reads are a single byte move, longer ones a memcpy), output
// goes into a preallocated buffer, output routines only count, and the
// progress routine never asks to stop.
#ifndef BENCH_BENCH_HOST_H
#define BENCH_BENCH_HOST_H

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "instance/memory_archive.h"
#include "instance/filter.h"
#include "instance/filter_instance.h"
#include "zuzad_ero.h"

namespace bench {

// Output of one extraction: every write lands after the previous one in
// `bytes` (sized by the caller); writes beyond its end are cut and count
// as taken, so that an overrun shows as a mismatch, not as a crash.
struct SinkStream {
    VwStream ops;
    uint8_t* bytes = nullptr;
    size_t capacity = 0;
    size_t used = 0;
    uint32_t writes = 0;

    SinkStream(uint8_t* buffer, size_t length);
    VwStream* stream() { return &ops; }
};

// Counts of what the output routines received during a listing.
struct ListingCounts {
    uint32_t rows = 0;
    uint32_t characters = 0;
    uint32_t values = 0;
    bool ended = false;
    bool aborted = false;
};

// One open archive: instance, routines, user words, open and section.
struct OpenArchive : host::FilterInstance {
    host::MemoryArchive archive;   // readable, seekable, tellable; refuses writes
    ListingCounts counts;

    OpenArchive(host::Filter& f, const std::vector<uint8_t>& bytes);
    ~OpenArchive();

    // VwStreamRead until the end of the section; false on a failure.
    bool ListAll();

    // VwDoSpecial of one row into `sink`; the result word.
    uint16_t Extract(uint32_t row, SinkStream& sink);
};

}  // namespace bench

#endif
