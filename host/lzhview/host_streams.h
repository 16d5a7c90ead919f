// The host streams lzhview hands the filter: the archive, read from its
// file in pieces, and an output stream that writes to a file descriptor.
//
// The filter reads headers in small reads and packed data in runs of up
// to 8 KiB; both are served from the piece in memory, a system call only
// when a read reaches past it.  A piece is read with
// pread at the position the filter asks for: small after a seek (a member
// header), growing while reads follow each other (a member's data), so a
// listing reads little more than the headers and an extraction reads in
// large pieces.  Nothing is mapped: an archive that shrinks while it is
// read gives short reads (the filter sees its end), not SIGBUS, and an
// archive of up to 4 GiB needs no address space of its size.  Standard
// input, and anything else that is not a regular file, is first copied
// to a temporary file (removed at once, so it goes with the program).
#ifndef LZHVIEW_HOST_STREAMS_H
#define LZHVIEW_HOST_STREAMS_H

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "instance/memory_archive.h"
#include "zuzad_ero.h"

namespace lzhview {

// The archive as a host stream: the memory archive's position, size,
// seek and tell, with reads served from a piece of the file.
struct ArchiveStream : host::MemoryArchive {
    int fd = -1;
    uint32_t base = 0;              // file offset of the stream's position 0 (see OpenFrom)
    uint8_t* piece = nullptr;       // kMaxPiece bytes
    uint32_t pieceStart = 0;        // file offset of piece[0]
    uint32_t pieceLength = 0;       // bytes valid in piece
    uint32_t nextPieceSize = 0;     // for the next read that continues this piece
    int readErrno = 0;              // a pread that failed
    bool cutShort = false;          // a pread found the file shorter than `size`

    // The archive's first bytes (up to 64), for telling its kind.
    uint8_t start[64] = {};
    uint32_t startSize = 0;

    ArchiveStream();
    ~ArchiveStream();
    ArchiveStream(const ArchiveStream&) = delete;
    ArchiveStream& operator=(const ArchiveStream&) = delete;

    // Opens the file at `path` ("-" for standard input, which is spooled).
    // False, with `error` describing why, when it cannot.
    bool Load(const std::string& path, std::string& error);

    // The same file as `whole`, as a stream that starts at `offset` of it:
    // position 0 is that byte, and the stream ends where the file does.
    // An archive can be opened again from a member header inside it.
    bool OpenFrom(const ArchiveStream& whole, uint32_t offset, std::string& error);

    // Reads up to `count` bytes at `at` into `to`; the bytes that arrived.
    // The stream's position stays where the filter left it.
    uint32_t ReadAt(uint32_t at, uint8_t* to, uint32_t count);

    // Whether the file is shorter now than when it was opened (or a read
    // found it so); `now` receives its present size.
    bool Shrank(uint64_t& now) const;

private:
    // The piece buffer and the first bytes, once `fd` and `size` are set.
    bool Begin(const std::string& path, std::string& error);
};

// An output stream that writes to a file descriptor.  A write that the
// descriptor does not take in full reports the bytes it took, which tells
// the filter the extraction failed; `writeErrno` keeps the reason.  A
// write that a signal interrupts ends this way too.  With descriptor -1
// it writes nowhere and only counts the bytes.
//
// Writes of less than 8 KiB (the windows of the small-window methods) are
// gathered and passed on 64 KiB at a time, so that a member costs the
// descriptor one call per 64 KiB; the one before a longer write, or a
// full gathering, is passed on first, and Flush() passes on the rest.  A
// gathering the descriptor does not take fails the write that needed the
// room.
//
// With `opener` set and no descriptor yet, writes of any size are
// gathered, and a descriptor is asked for only when a gathering cannot
// hold more: a member of up to 64 KiB stays gathered, and its file can be
// made once it is known whole.  A descriptor that cannot be had fails the
// write.
struct FdOutputStream {
    VwStream ops;
    int fd = -1;
    int (*opener)(void* context) = nullptr;
    void* openContext = nullptr;
    uint64_t written = 0;   // bytes the descriptor took (or, before it is had, that are gathered for it)
    int writeErrno = 0;
    std::vector<uint8_t> gathered;

    explicit FdOutputStream(int descriptor, int (*open)(void*) = nullptr, void* context = nullptr);
    // Gathered and no descriptor asked for yet.
    bool Waiting() const { return fd < 0 && opener != nullptr; }
    VwStream* stream() { return &ops; }
    // Passes on what is gathered; false when the descriptor did not take
    // all of it (writeErrno then says why).
    bool Flush();
};

}  // namespace lzhview

#endif
