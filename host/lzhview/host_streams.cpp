#include "host_streams.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "signals.h"

namespace lzhview {
namespace {

// Piece sizes: the first read after a seek takes kMinPiece bytes (a member
// header of level 0 or 1 fits several times, one of level 2 mostly);
// each read that continues the piece before it takes twice as much, up to
// kMaxPiece.  A read that lands less than kMinPiece before or past the
// piece (a header walk over small members, which skips a few bytes ahead
// or goes back to a header the piece's end cut) continues it too, in
// pieces of up to kWalkPiece: reading those bytes again or in passing
// costs less than a call for every few headers, and a walk touches no
// more of the piece buffer than that.
constexpr uint32_t kMinPiece = 4096;
constexpr uint32_t kWalkPiece = 1u << 16;
constexpr uint32_t kMaxPiece = 1u << 20;
constexpr uint32_t kSpoolChunk = 1u << 16;

ArchiveStream* ArchiveOf(VwStream* s)
{
    return reinterpret_cast<ArchiveStream*>(s);
}

FdOutputStream* OutputOf(VwStream* s)
{
    return reinterpret_cast<FdOutputStream*>(s);
}

// A system call interrupted by a signal is retried, unless the signal is
// one that ends lzhview.
bool Retry(ssize_t n)
{
    return n < 0 && errno == EINTR && !Interrupted();
}

// Reads the piece that holds `a.pos`.  False at the file's end (or past
// it) and when the read fails.
bool ReadPiece(ArchiveStream& a)
{
    const uint64_t pos = a.pos, pieceEnd = uint64_t{a.pieceStart} + a.pieceLength;
    const bool follows = a.pieceLength != 0 && pos == pieceEnd;
    const bool near = a.pieceLength != 0 && pos + kMinPiece > a.pieceStart && pos < pieceEnd + kMinPiece;
    uint32_t want = follows ? a.nextPieceSize : near ? std::min(a.nextPieceSize, kWalkPiece) : kMinPiece;
    want = std::min(want, a.size - a.pos);
    ssize_t n;
    do
        n = pread(a.fd, a.piece, want, static_cast<off_t>(a.base) + a.pos);
    while (Retry(n));
    if (n <= 0) {
        if (n < 0)
            a.readErrno = errno;
        else
            a.cutShort = true;
        a.pieceLength = 0;
        return false;
    }
    a.pieceStart = a.pos;
    a.pieceLength = static_cast<uint32_t>(n);
    a.nextPieceSize = std::min(want * 2, follows ? kMaxPiece : kWalkPiece);
    return true;
}

// Copies from the pieces until `count` bytes are delivered or the archive
// ends; a failed pread fails the read with the bytes delivered before it.
__attribute__((noinline)) int32_t ReadSpan(ArchiveStream& a, void* dst, uint32_t count, uint32_t* delivered)
{
    uint8_t* out = static_cast<uint8_t*>(dst);
    uint32_t done = 0;
    while (done < count && a.pos < a.size) {
        uint32_t offset = a.pos - a.pieceStart;
        if (offset >= a.pieceLength) {
            if (!ReadPiece(a))
                break;
            offset = 0;
        }
        uint32_t n = std::min(count - done, a.pieceLength - offset);
        memcpy(out + done, a.piece + offset, n);
        done += n;
        a.pos += n;
    }
    *delivered = done;
    return a.readErrno != 0 && done < count ? -1 : 0;
}

// One-byte reads, one per packed byte of a member, come from the piece
// when it holds the byte (the offset wraps for a position before it).
int32_t PieceRead(VwStream* s, void* dst, uint32_t count, uint32_t* delivered)
{
    ArchiveStream& a = *ArchiveOf(s);
    const uint32_t offset = a.pos - a.pieceStart;
    if (__builtin_expect(count == 1 && offset < a.pieceLength, 1)) {
        *static_cast<uint8_t*>(dst) = a.piece[offset];
        a.pos += 1;
        *delivered = 1;
        return 0;
    }
    return ReadSpan(a, dst, count, delivered);
}

constexpr size_t kGatherBelow = 8192;
constexpr size_t kGatherBytes = 65536;

// All `count` bytes to the descriptor, retrying short and interrupted
// writes; a failure ends the count at the bytes the descriptor took.  The
// bytes it took.
size_t WriteAll(FdOutputStream& out, const uint8_t* p, size_t count)
{
    size_t done = 0;
    while (done < count) {
        ssize_t n = write(out.fd, p + done, count - done);
        if (Retry(n))
            continue;
        if (n <= 0) {
            out.writeErrno = n < 0 ? errno : EIO;
            break;
        }
        done += static_cast<size_t>(n);
    }
    out.written += done;
    return done;
}

// write: all of it, gathered when short (see FdOutputStream).
int32_t FdWrite(VwStream* s, const void* src, uint32_t count, uint32_t* accepted)
{
    FdOutputStream& out = *OutputOf(s);
    if (out.fd < 0 && out.opener == nullptr) {
        // Nowhere: the bytes are only counted.
        out.written += count;
        *accepted = count;
        return 0;
    }
    const uint8_t* p = static_cast<const uint8_t*>(src);
    *accepted = 0;
    if (out.Waiting()) {
        if (out.gathered.size() + count <= kGatherBytes) {
            out.gathered.insert(out.gathered.end(), p, p + count);
            out.written += count;
            *accepted = count;
            return 0;
        }
        out.fd = out.opener(out.openContext);
        if (out.fd < 0) {
            out.writeErrno = errno;
            return -1;
        }
        out.written -= out.gathered.size();   // counted again when passed on
    }
    if (count < kGatherBelow) {
        if (out.gathered.size() + count > kGatherBytes && !out.Flush())
            return -1;
        out.gathered.insert(out.gathered.end(), p, p + count);
        *accepted = count;
        return 0;
    }
    if (!out.Flush())
        return -1;
    *accepted = static_cast<uint32_t>(WriteAll(out, p, count));
    return *accepted == count ? 0 : -1;
}

std::string Why(const std::string& path, int err)
{
    return path + ": " + strerror(err);
}

std::string TooLarge(const std::string& path)
{
    return path + ": too large for an LZH archive (more than 4 GiB - 1 bytes)";
}

// A temporary file without a name, in $TMPDIR (or /tmp): one made
// unnamed where the file system can, else one unlinked as soon as it is
// made.  -1 with `error` when none can be made.
int AnonymousFile(std::string& error)
{
    const char* tmpdir = getenv("TMPDIR");
    std::string dir = tmpdir != nullptr && *tmpdir != '\0' ? tmpdir : "/tmp";
    int fd = open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0 && errno != ENOENT && errno != ENOTDIR && errno != EACCES) {
        std::string pattern = dir + "/lzhview-XXXXXX";
        fd = mkostemp(pattern.data(), O_CLOEXEC);
        if (fd >= 0)
            unlink(pattern.c_str());
    }
    if (fd < 0)
        error = "cannot spool standard input in " + Why(dir, errno);
    return fd;
}

// Copies `in` to a new anonymous file; its descriptor, or -1 with
// `error`.  An archive ends at 4 GiB - 1 bytes: more is refused.
int Spool(int in, const std::string& path, std::string& error)
{
    int fd = AnonymousFile(error);
    if (fd < 0)
        return -1;
    uint8_t* chunk = static_cast<uint8_t*>(malloc(kSpoolChunk));
    uint64_t total = 0;
    bool ok = chunk != nullptr;
    if (!ok)
        error = path + ": out of memory";
    while (ok) {
        ssize_t n = read(in, chunk, kSpoolChunk);
        if (Retry(n))
            continue;
        if (n < 0) {
            error = Interrupted() ? path + ": interrupted" : Why(path, errno);
            ok = false;
        } else if (n == 0) {
            break;
        } else if ((total += static_cast<uint64_t>(n)) > UINT32_MAX) {
            error = TooLarge(path);
            ok = false;
        }
        for (ssize_t done = 0; ok && done < n;) {
            ssize_t w = write(fd, chunk + done, static_cast<size_t>(n - done));
            if (Retry(w))
                continue;
            if (w <= 0) {
                error = "cannot spool " + path + ": " + strerror(w < 0 ? errno : ENOSPC);
                ok = false;
            } else {
                done += w;
            }
        }
    }
    free(chunk);
    if (!ok) {
        close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

ArchiveStream::ArchiveStream()
{
    ops.read = PieceRead;
}

ArchiveStream::~ArchiveStream()
{
    if (fd >= 0)
        close(fd);
    free(piece);
}

bool ArchiveStream::Load(const std::string& path, std::string& error)
{
    bool standardInput = path == "-";
    int given = standardInput ? STDIN_FILENO : open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (given < 0) {
        error = Why(path, errno);
        return false;
    }
    struct stat st;
    if (fstat(given, &st) != 0) {
        error = Why(path, errno);
    } else if (S_ISDIR(st.st_mode)) {
        error = path + ": is a directory";
    } else if (S_ISREG(st.st_mode)) {
        // Standard input redirected from a file is that file, from its start.
        fd = standardInput ? fcntl(given, F_DUPFD_CLOEXEC, 0) : given;
        if (fd < 0)
            error = Why(path, errno);
    } else {
        fd = Spool(given, path, error);
        if (fd >= 0 && fstat(fd, &st) != 0)
            error = Why(path, errno);
    }
    if (given != fd && !standardInput)
        close(given);
    if (fd < 0 || !error.empty())
        return false;
    if (static_cast<uint64_t>(st.st_size) > UINT32_MAX) {
        error = TooLarge(path);
        return false;
    }
    size = static_cast<uint32_t>(st.st_size);
    return Begin(path, error);
}

bool ArchiveStream::Begin(const std::string& path, std::string& error)
{
    piece = static_cast<uint8_t*>(malloc(kMaxPiece));
    if (piece == nullptr) {
        error = path + ": out of memory";
        return false;
    }
    startSize = ReadAt(0, start, std::min<uint32_t>(sizeof start, size));
    pos = 0;
    if (readErrno != 0) {
        error = Why(path, readErrno);
        return false;
    }
    return true;
}

bool ArchiveStream::OpenFrom(const ArchiveStream& whole, uint32_t offset, std::string& error)
{
    fd = fcntl(whole.fd, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) {
        error = strerror(errno);
        return false;
    }
    base = whole.base + offset;
    size = offset < whole.size ? whole.size - offset : 0;
    return Begin("the archive", error);
}

uint32_t ArchiveStream::ReadAt(uint32_t at, uint8_t* to, uint32_t count)
{
    uint32_t got = 0, wasAt = pos;
    pos = at;
    ReadSpan(*this, to, count, &got);
    pos = wasAt;
    return got;
}

bool ArchiveStream::Shrank(uint64_t& now) const
{
    struct stat st;
    now = size;
    if (fstat(fd, &st) != 0)
        return cutShort;
    now = static_cast<uint64_t>(st.st_size) > base ? static_cast<uint64_t>(st.st_size) - base : 0;
    return cutShort || now < size;
}

FdOutputStream::FdOutputStream(int descriptor, int (*open)(void*), void* context)
    : ops{host::NoClose, host::RefuseRead, FdWrite, host::RefuseSeek, host::RefuseTell},
      fd(descriptor),
      opener(open),
      openContext(context)
{
    if (fd >= 0 || opener != nullptr)
        gathered.reserve(kGatherBytes);
}

bool FdOutputStream::Flush()
{
    if (Waiting())
        return writeErrno == 0;
    if (gathered.empty())
        return writeErrno == 0;
    const size_t taken = WriteAll(*this, gathered.data(), gathered.size());
    const bool whole = taken == gathered.size();
    gathered.clear();
    return whole;
}

}  // namespace lzhview
