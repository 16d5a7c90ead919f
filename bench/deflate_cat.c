/* zuzad_deflate_cat FILE SIZE: decompresses the raw deflate stream in FILE,
 * whose output is SIZE bytes, with libdeflate in one call and writes it to
 * standard output.  The benchmark times it as a whole process beside
 * `lzhview cat` of an archive holding the same data. */
#include <fcntl.h>
#include <libdeflate.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

static int ReadAll(int fd, unsigned char* to, size_t size)
{
    while (size > 0) {
        ssize_t n = read(fd, to, size);
        if (n <= 0)
            return 0;
        to += n;
        size -= (size_t)n;
    }
    return 1;
}

static int WriteAll(int fd, const unsigned char* from, size_t size)
{
    while (size > 0) {
        ssize_t n = write(fd, from, size);
        if (n <= 0)
            return 0;
        from += n;
        size -= (size_t)n;
    }
    return 1;
}

int main(int argc, char** argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: %s FILE SIZE\n", argv[0]);
        return 2;
    }
    size_t size = (size_t)strtoul(argv[2], NULL, 10);
    int fd = open(argv[1], O_RDONLY);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0) {
        perror(argv[1]);
        return 2;
    }
    size_t packedSize = (size_t)st.st_size;
    unsigned char* packed = malloc(packedSize + 1);
    unsigned char* out = malloc(size + 1);
    struct libdeflate_decompressor* d = libdeflate_alloc_decompressor();
    if (packed == NULL || out == NULL || d == NULL || !ReadAll(fd, packed, packedSize)) {
        fprintf(stderr, "%s: cannot read\n", argv[1]);
        return 2;
    }
    size_t produced = 0;
    if (libdeflate_deflate_decompress(d, packed, packedSize, out, size, &produced) != LIBDEFLATE_SUCCESS ||
        produced != size) {
        fprintf(stderr, "%s: not a raw deflate stream of %zu bytes\n", argv[1], size);
        return 1;
    }
    return WriteAll(STDOUT_FILENO, out, size) ? 0 : 1;
}
