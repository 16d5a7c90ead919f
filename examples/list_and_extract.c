/*
 * list_and_extract: a minimal host of the zuzad_ero filter, in C.
 *
 *   list_and_extract FILTER ARCHIVE [ROW OUTPUT]
 *
 * Loads the filter library FILTER with dlopen, fills the routine table,
 * opens ARCHIVE (a plain LZH archive, filter id 1813), prints one line per
 * listed row (row, size, date-time, system, name) and, with ROW and OUTPUT,
 * extracts that row's member into the file OUTPUT.  Exit status 0 when all
 * went well, 1 when the member did not come out whole, 2 otherwise.
 *
 * Build it for 32-bit x86, against the installed header:
 *   gcc -m32 $(pkg-config --cflags zuzad_ero) list_and_extract.c -o list_and_extract -ldl
 * and run it with the installed library:
 *   ./list_and_extract "$(pkg-config --variable=filter zuzad_ero)" sample.lzh 0 out.txt
 */
#include <dlfcn.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <zuzad_ero.h>

/* A host stream over a file descriptor: the five operations first, as the
 * filter expects, then what the host keeps. */
typedef struct FileStream {
    VwStream ops;
    int fd;
} FileStream;

static int32_t StreamClose(VwStream* self)
{
    return close(((FileStream*)self)->fd) == 0 ? 0 : 1;
}

static int32_t StreamRead(VwStream* self, void* dst, uint32_t count, uint32_t* delivered)
{
    ssize_t n = read(((FileStream*)self)->fd, dst, count);
    *delivered = n > 0 ? (uint32_t)n : 0;
    return n < 0 ? 1 : 0;
}

static int32_t StreamWrite(VwStream* self, const void* src, uint32_t count, uint32_t* accepted)
{
    ssize_t n = write(((FileStream*)self)->fd, src, count);
    *accepted = n > 0 ? (uint32_t)n : 0;
    return n < 0 ? 1 : 0;
}

static int32_t StreamSeek(VwStream* self, uint32_t mode, int32_t offset)
{
    return lseek(((FileStream*)self)->fd, offset, mode == 0 ? SEEK_SET : SEEK_CUR) < 0 ? 1 : 0;
}

static int32_t StreamTell(VwStream* self, uint32_t* pos)
{
    off_t at = lseek(((FileStream*)self)->fd, 0, SEEK_CUR);
    *pos = at < 0 ? 0 : (uint32_t)at;
    return at < 0 ? 1 : 0;
}

static FileStream OpenStream(int fd)
{
    FileStream s = {{StreamClose, StreamRead, StreamWrite, StreamSeek, StreamTell}, fd};
    return s;
}

/* The row being received: the output routines get a pointer to it as the
 * first user word. */
typedef struct Row {
    uint32_t number;
    int field;              /* 0 name, 1 size, 2 date-time, 3 system */
    char name[2 * 256 + 1]; /* a name's bytes, at most two per character */
    size_t nameLength;
    char system[16];
    size_t systemLength;
    uint32_t size;
    uint32_t dateTime;
} Row;

static Row* RowOf(uint32_t user)
{
    return (Row*)(uintptr_t)user;
}

static void Put(Row* row, char byte)
{
    if (row->field == 0 && row->nameLength + 1 < sizeof row->name)
        row->name[row->nameLength++] = byte;
    else if (row->field == 3 && row->systemLength + 1 < sizeof row->system)
        row->system[row->systemLength++] = byte;
}

/* A text field begins: the name, or after the two values the system. */
static void RtnTextBegin(uint32_t u1, uint32_t u2)
{
    (void)u2;
    Row* row = RowOf(u1);
    row->field = row->field == 0 ? 0 : 3;
}

/* One character: a value above 0xFF is two bytes, high first.  A single
 * backslash separates directories; shown as '/'. */
static void RtnChar(uint32_t value, uint32_t u1, uint32_t u2)
{
    (void)u2;
    Row* row = RowOf(u1);
    if (value > 0xFF) {
        Put(row, (char)(value >> 8));
        Put(row, (char)value);
    } else {
        Put(row, value == '\\' ? '/' : (char)value);
    }
}

/* Code 13 ends a text field. */
static void RtnCode(uint32_t code, uint32_t u1, uint32_t u2)
{
    (void)u2;
    if (code == 13 && RowOf(u1)->field == 0)
        RowOf(u1)->field = 1;
}

/* The size, then the DOS date-time. */
static void RtnValue(const uint32_t* value, uint32_t u1, uint32_t u2)
{
    (void)u2;
    Row* row = RowOf(u1);
    if (row->field == 1)
        row->size = *value;
    else if (row->field == 2)
        row->dateTime = *value;
    row->field++;
}

/* After each row, and at the end of the section: print the row, go on. */
static int32_t RtnBreak(uint32_t kind, uint32_t zero, uint32_t u1, uint32_t u2)
{
    (void)zero;
    (void)u2;
    Row* row = RowOf(u1);
    if (kind != ZE_BREAK_ROW)
        return 0;
    unsigned date = row->dateTime >> 16, time = row->dateTime & 0xFFFF;
    printf("%u\t%u\t%04u-%02u-%02u %02u:%02u:%02u\t%.*s\t%.*s\n", row->number, row->size, 1980 + (date >> 9),
           (date >> 5) & 15, date & 31, time >> 11, (time >> 5) & 63, (time & 31) * 2, (int)row->systemLength,
           row->system, (int)row->nameLength, row->name);
    uint32_t next = row->number + 1;
    memset(row, 0, sizeof *row);
    row->number = next;
    return 0;
}

/* A failure the filter reports (a malformed header, a row not listed). */
static int32_t RtnAbort(uint32_t zero, uint32_t u1, uint32_t u2)
{
    (void)zero;
    (void)u1;
    (void)u2;
    fprintf(stderr, "list_and_extract: the filter reports a failure\n");
    return 0;
}

/* Progress of an extraction: 0 goes on, nonzero would stop it. */
static int32_t Progress(uint32_t user, uint32_t percent)
{
    (void)user;
    (void)percent;
    return 0;
}

static int Fail(const char* what, const char* detail)
{
    fprintf(stderr, "list_and_extract: %s%s%s\n", what, detail ? ": " : "", detail ? detail : "");
    return 2;
}

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 5)
        return Fail("usage: list_and_extract FILTER ARCHIVE [ROW OUTPUT]", NULL);

    void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (library == NULL)
        return Fail("cannot load the filter", dlerror());
    VwGetRtnsFn getRtns = (VwGetRtnsFn)dlsym(library, "VwGetRtns");
    if (getRtns == NULL)
        return Fail("no VwGetRtns in", argv[1]);
    void* table[ZE_ROUTINE_TABLE_SLOTS] = {0};
    getRtns(table, ZE_HOST_VERSION);
    VwAllocProcFn allocProc = (VwAllocProcFn)table[ZE_SLOT_ALLOC_PROC];
    VwFreeProcFn freeProc = (VwFreeProcFn)table[ZE_SLOT_FREE_PROC];
    VwLocalUpFn localUp = (VwLocalUpFn)table[ZE_SLOT_LOCAL_UP];
    VwSetSoRtnFn setSoRtn = (VwSetSoRtnFn)table[ZE_SLOT_SET_SO_RTN];
    VwSetUserFn setUser = (VwSetUserFn)table[ZE_SLOT_SET_USER];
    VwStreamOpenFn streamOpen = (VwStreamOpenFn)table[ZE_SLOT_STREAM_OPEN];
    VwStreamSectionFn streamSection = (VwStreamSectionFn)table[ZE_SLOT_STREAM_SECTION];
    VwStreamReadFn streamRead = (VwStreamReadFn)table[ZE_SLOT_STREAM_READ];
    VwDoSpecialFn doSpecial = (VwDoSpecialFn)table[ZE_SLOT_DO_SPECIAL];
    VwStreamCloseFn streamClose = (VwStreamCloseFn)table[ZE_SLOT_STREAM_CLOSE];

    int fd = open(argv[2], O_RDONLY);
    if (fd < 0)
        return Fail("cannot open", argv[2]);
    FileStream archive = OpenStream(fd);

    /* One instance record for the archive; the default routines first,
     * then ours. */
    VwInstance* inst = allocProc();
    if (inst == NULL)
        return Fail("out of memory", NULL);
    uint32_t localWord = 0;
    localUp(0, &localWord, inst);
    setSoRtn(ZE_RTN_TEXT_BEGIN, (void*)RtnTextBegin, inst);
    setSoRtn(ZE_RTN_CHAR, (void*)RtnChar, inst);
    setSoRtn(ZE_RTN_CODE, (void*)RtnCode, inst);
    setSoRtn(ZE_RTN_VALUE, (void*)RtnValue, inst);
    setSoRtn(ZE_RTN_BREAK, (void*)RtnBreak, inst);
    setSoRtn(ZE_RTN_ABORT, (void*)RtnAbort, inst);
    Row row;
    memset(&row, 0, sizeof row);
    setUser((uint32_t)(uintptr_t)&row, 0, inst);

    VwOpenInfo openInfo;
    memset(&openInfo, 0, sizeof openInfo);
    int status = 0;
    if (streamOpen(&archive.ops, ZE_FILTER_PLAIN, argv[2], &openInfo, inst) != ZE_OPEN_OK) {
        freeProc(inst);
        return Fail("not an LZH archive", argv[2]);
    }
    printf("format: %s\n", openInfo.formatName);
    streamSection(&archive.ops, inst);
    /* Our Break routine always goes on, so one call lists every row. */
    if (streamRead(&archive.ops, inst) != ZE_READ_OK)
        status = Fail("the listing stopped early", argv[2]);

    if (status == 0 && argc == 5) {
        int outFd = open(argv[4], O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (outFd < 0) {
            status = Fail("cannot create", argv[4]);
        } else {
            FileStream output = OpenStream(outFd);
            VwExtractRequest request;
            memset(&request, 0, sizeof request);
            request.output = &output.ops;
            request.memberIndex = (uint32_t)strtoul(argv[3], NULL, 10);
            uint16_t result = ZE_EXTRACT_FAILED;
            doSpecial(&archive.ops, &request, Progress, 0, &result, 0, inst);
            if (close(outFd) != 0 || result != ZE_EXTRACT_OK) {
                fprintf(stderr, "list_and_extract: row %s did not come out whole\n", argv[3]);
                status = 1;
            } else {
                printf("extracted row %s into %s\n", argv[3], argv[4]);
            }
        }
    }

    streamClose(&archive.ops, inst);
    freeProc(inst);
    close(fd);
    dlclose(library);
    return status;
}
