// The host streams lzhview hands the filter: the archive, served from
// memory (a mapped file, or a buffer read in full when the file cannot be
// mapped, such as a pipe), and an output stream that writes to a file
// descriptor.  The filter reads packed data one byte at a time; serving
// those reads from memory keeps them free of system calls.
#ifndef LZHVIEW_HOST_STREAMS_H
#define LZHVIEW_HOST_STREAMS_H

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "harness/memory_archive.h"
#include "zuzad_ero.h"

namespace lzhview {

// The whole archive in memory, readable, seekable and tellable as a host
// stream.  The record begins with the operations, as the filter expects.
struct ArchiveStream : host::MemoryArchive {
    // How the bytes are held: a mapping (unmapped at the end) or a malloc'd
    // buffer (freed at the end).
    void* mapping = nullptr;
    size_t mappingSize = 0;
    uint8_t* buffer = nullptr;

    ArchiveStream();
    ~ArchiveStream();
    ArchiveStream(const ArchiveStream&) = delete;
    ArchiveStream& operator=(const ArchiveStream&) = delete;

    // Maps or reads the file at `path` ("-" for standard input).  False,
    // with `error` describing why, when it cannot.
    bool Load(const std::string& path, std::string& error);
};

// An output stream that writes to a file descriptor.  A write that the
// descriptor does not take in full reports the bytes it took, which tells
// the filter the extraction failed; `writeErrno` keeps the reason.  With
// descriptor -1 it writes nowhere and only counts the bytes.
struct FdOutputStream {
    VwStream ops;
    int fd = -1;
    uint64_t written = 0;
    int writeErrno = 0;

    explicit FdOutputStream(int descriptor);
    VwStream* stream() { return &ops; }
};

}  // namespace lzhview

#endif
