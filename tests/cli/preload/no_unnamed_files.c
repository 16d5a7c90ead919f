/* Preloaded into lzhview by the tests: openat refuses unnamed files
 * (O_TMPFILE) as a file system without them does, with EOPNOTSUPP, so that
 * the way with named temporary files is run on any machine. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stddef.h>
#include <sys/types.h>

typedef int (*OpenAt)(int, const char*, int, ...);

/* The call to the real `name`, unless it asks for an unnamed file. */
static int Forward(OpenAt* real, const char* name, int dirFd, const char* path, int flags, mode_t mode)
{
    if ((flags & O_TMPFILE) == O_TMPFILE) {
        errno = EOPNOTSUPP;
        return -1;
    }
    if (*real == NULL)
        *real = (OpenAt)dlsym(RTLD_NEXT, name);
    return (*real)(dirFd, path, flags, mode);
}

/* The mode argument, which only a creation passes. */
#define MODE_ARGUMENT(flags, mode)                                   \
    do {                                                             \
        va_list ap;                                                  \
        va_start(ap, flags);                                         \
        mode = (flags & (O_CREAT | O_TMPFILE)) ? va_arg(ap, mode_t) : 0; \
        va_end(ap);                                                  \
    } while (0)

int openat(int dirFd, const char* path, int flags, ...)
{
    static OpenAt real;
    mode_t mode;
    MODE_ARGUMENT(flags, mode);
    return Forward(&real, "openat", dirFd, path, flags, mode);
}

int openat64(int dirFd, const char* path, int flags, ...)
{
    static OpenAt real;
    mode_t mode;
    MODE_ARGUMENT(flags, mode);
    return Forward(&real, "openat64", dirFd, path, flags, mode);
}
