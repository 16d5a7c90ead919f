#include "host_streams.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace lzhview {
namespace {

FdOutputStream* OutputOf(VwStream* s)
{
    return reinterpret_cast<FdOutputStream*>(s);
}

// write: all of it, retrying short and interrupted writes; a failure ends
// the count at the bytes the descriptor took.
int32_t FdWrite(VwStream* s, const void* src, uint32_t count, uint32_t* accepted)
{
    FdOutputStream& out = *OutputOf(s);
    if (out.fd < 0) {
        // Nowhere: the bytes are only counted.
        out.written += count;
        *accepted = count;
        return 0;
    }
    const uint8_t* p = static_cast<const uint8_t*>(src);
    uint32_t done = 0;
    while (done < count) {
        ssize_t n = write(out.fd, p + done, count - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            out.writeErrno = n < 0 ? errno : EIO;
            break;
        }
        done += static_cast<uint32_t>(n);
    }
    out.written += done;
    *accepted = done;
    return done == count ? 0 : -1;
}

std::string Why(const std::string& path, int err)
{
    return path + ": " + strerror(err);
}

// Reads a whole descriptor into a malloc'd buffer; for streams that cannot
// be mapped.  Archives address at most 4 GiB - 1 bytes.
bool ReadAll(int fd, uint8_t*& buffer, uint32_t& size, const std::string& path, std::string& error)
{
    size_t capacity = 1 << 16, used = 0;
    buffer = static_cast<uint8_t*>(malloc(capacity));
    while (buffer != nullptr) {
        if (used == capacity) {
            if (capacity >= UINT32_MAX / 2) {
                error = path + ": too large for an LZH archive";
                return false;
            }
            uint8_t* grown = static_cast<uint8_t*>(realloc(buffer, capacity * 2));
            if (grown == nullptr)
                break;
            buffer = grown;
            capacity *= 2;
        }
        ssize_t n = read(fd, buffer + used, capacity - used);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = Why(path, errno);
            return false;
        }
        if (n == 0) {
            size = static_cast<uint32_t>(used);
            return true;
        }
        used += static_cast<size_t>(n);
    }
    error = path + ": out of memory reading it";
    return false;
}

}  // namespace

ArchiveStream::ArchiveStream() = default;

ArchiveStream::~ArchiveStream()
{
    if (mapping != nullptr)
        munmap(mapping, mappingSize);
    free(buffer);
}

bool ArchiveStream::Load(const std::string& path, std::string& error)
{
    bool standardInput = path == "-";
    int fd = standardInput ? STDIN_FILENO : open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = Why(path, errno);
        return false;
    }
    struct stat st;
    if (fstat(fd, &st) != 0) {
        error = Why(path, errno);
        if (!standardInput)
            close(fd);
        return false;
    }
    if (S_ISDIR(st.st_mode)) {
        error = path + ": is a directory";
        close(fd);
        return false;
    }
    bool ok = true;
    if (S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) > UINT32_MAX) {
        error = path + ": too large for an LZH archive";
        ok = false;
    } else if (S_ISREG(st.st_mode) && st.st_size == 0) {
        size = 0;
    } else if (S_ISREG(st.st_mode)) {
        mappingSize = static_cast<size_t>(st.st_size);
        void* m = mmap(nullptr, mappingSize, PROT_READ, MAP_PRIVATE, fd, 0);
        if (m != MAP_FAILED) {
            mapping = m;
            bytes = static_cast<const uint8_t*>(m);
            size = static_cast<uint32_t>(mappingSize);
        } else {
            mappingSize = 0;
            ok = ReadAll(fd, buffer, size, path, error);
        }
    } else {
        ok = ReadAll(fd, buffer, size, path, error);
    }
    if (buffer != nullptr)
        bytes = buffer;
    if (!standardInput)
        close(fd);
    return ok;
}

FdOutputStream::FdOutputStream(int descriptor)
    : ops{host::NoClose, host::RefuseRead, FdWrite, host::RefuseSeek, host::RefuseTell}, fd(descriptor)
{
}

}  // namespace lzhview
