/*
 * zuzad_ero: an LZH archive filter for document-processing hosts.
 *
 * This header is for host writers: the records a host supplies, the slots
 * of the routine table, the output routine ids the filter calls, the filter
 * ids and the result codes.  The library is a 32-bit x86 shared object;
 * every argument of every entry point and routine is a 32-bit stack word
 * (cdecl).  An argument described as 16-bit travels in the low half of its
 * word.
 *
 * The header declares no functions: a host loads the library with dlopen
 * (`pkg-config --variable=filter zuzad_ero` gives its installed path),
 * looks up VwGetRtns with dlsym and calls everything else through the
 * routine table that VwGetRtns fills.  examples/list_and_extract.c is a
 * whole host in C: it lists an archive and extracts one member.
 *
 * Order of calls for one archive:
 *   VwGetRtns, VwAllocProc, VwLocalUp, VwSetSoRtn (per routine), VwSetUser,
 *   VwStreamOpen, VwStreamSection, VwStreamRead until the section ends
 *   (VwGetData / VwSetData at row breaks), VwDoSpecial per member,
 *   VwStreamClose, VwFreeProc.
 * VwLocalUp installs the default output routine (which does nothing) in
 * every slot, so that the routines a host installs after it are the only
 * ones that do anything; a record from VwAllocProc has the default in
 * every slot already (a host written for filters that leave the slots
 * empty calls VwLocalUp first, as above).
 */
#ifndef ZUZAD_ERO_H
#define ZUZAD_ERO_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Filter ids. */
enum { ZE_FILTER_PLAIN = 1813, ZE_FILTER_SFX = 1814 };

/* A host stream: a record that begins with these five operations.  The
 * filter passes the record itself as the first argument.  Results: 0 for
 * success.  read: count is at most 8192; *delivered receives the bytes
 * delivered.  write: *accepted receives the bytes taken.  seek: mode 0 from
 * the start, 1 from the current position (offset signed).  tell: *pos
 * receives the position.  The filter never calls close. */
typedef struct VwStream VwStream;
struct VwStream {
    int32_t (*close)(VwStream* self);
    int32_t (*read)(VwStream* self, void* dst, uint32_t count, uint32_t* delivered);
    int32_t (*write)(VwStream* self, const void* src, uint32_t count, uint32_t* accepted);
    int32_t (*seek)(VwStream* self, uint32_t mode, int32_t offset);
    int32_t (*tell)(VwStream* self, uint32_t* pos);
};

/* The open-info record given to VwStreamOpen.  The filter sets word0 to 5
 * (ZE_OPEN_INFO_KIND), keeps word1 (handed back through routine 90) and
 * writes the format name, NUL-terminated, at most 20 bytes, into
 * formatName. */
typedef struct VwOpenInfo {
    uint32_t word0;
    uint32_t word1;
    char formatName[32];
} VwOpenInfo;

/* What an open sets word0 of the open-info record to. */
enum { ZE_OPEN_INFO_KIND = 5 };

/* The extraction request of VwDoSpecial: the output stream in word 0 and
 * the listing row in word 4; words 1-3 are not read. */
typedef struct VwExtractRequest {
    VwStream* output;
    uint32_t reserved[3];
    uint32_t memberIndex;
} VwExtractRequest;

/* The save record of VwGetData / VwSetData: resumePos (32-bit LE), then
 * rowCount (16-bit LE). */
enum { ZE_SAVE_RECORD_SIZE = 6 };

/* Progress routine of an extraction: (user, percent 0-100); a nonzero
 * (16-bit) answer asks the filter to stop.  The filter calls it as the
 * member's bytes are written and with 100 at the end: VwDoSpecial needs
 * one (not null). */
typedef int32_t (*VwProgressFn)(uint32_t user, uint32_t percent);

/* Slots of the routine table that VwGetRtns fills (32 slots). */
enum {
    ZE_SLOT_STREAM_OPEN = 0,
    ZE_SLOT_STREAM_SECTION = 1,
    ZE_SLOT_STREAM_READ = 2,
    ZE_SLOT_STREAM_TELL = 3,
    ZE_SLOT_STREAM_SEEK = 4,
    ZE_SLOT_GET_INFO = 5,
    ZE_SLOT_GET_DATA = 6,
    ZE_SLOT_SET_DATA = 7,
    ZE_SLOT_LOCAL_UP = 8,
    ZE_SLOT_LOCAL_DOWN = 9,
    ZE_SLOT_ALLOC_PROC = 10,
    ZE_SLOT_FREE_PROC = 11,
    ZE_SLOT_SET_USER = 12,
    ZE_SLOT_SET_SO_RTN = 13,
    ZE_SLOT_STREAM_CLOSE = 14,
    ZE_SLOT_STREAM_READ_RECORD = 17,
    ZE_SLOT_DO_SPECIAL = 18, /* filled for host versions above 18 */
    ZE_ROUTINE_TABLE_SLOTS = 32
};

/* Signatures of the routine table entries.  The instance record is opaque
 * to the host. */
typedef struct VwInstance VwInstance;
typedef int32_t (*VwStreamOpenFn)(VwStream* input, uint32_t filterId, const char* fileName,
                                  VwOpenInfo* openInfo, VwInstance* inst);
typedef int32_t (*VwStreamSectionFn)(VwStream* stream, VwInstance* inst);
typedef int32_t (*VwStreamReadFn)(VwStream* stream, VwInstance* inst);
/* Writes the answer to query `type` (ZE_INFO_*, or 2-7 and 10-13, which
 * hosts of this filter kind ask) into `dest` and returns 1; an unknown
 * type writes nothing and returns 0.  No answer is longer than
 * ZE_INFO_MAX_BYTES (the build date, 11 characters and a NUL): a buffer of
 * that size serves every type. */
typedef uint32_t (*VwGetInfoFn)(void* dest, uint32_t type);
typedef void (*VwGetDataFn)(uint8_t* save, VwInstance* inst);
typedef void (*VwSetDataFn)(const uint8_t* save, VwInstance* inst);
/* Stores `value` through `dest` (a 32-bit word of the host's), then installs
 * the default output routine, which does nothing, in every one of the 118
 * slots.  Call it once after VwAllocProc, before VwSetSoRtn. */
typedef void (*VwLocalUpFn)(uint32_t value, uint32_t* dest, VwInstance* inst);
typedef void (*VwLocalDownFn)(uint32_t value, uint32_t* dest);
/* A new instance record, or null when memory is exhausted. */
typedef VwInstance* (*VwAllocProcFn)(void);
typedef void (*VwFreeProcFn)(VwInstance* inst);
typedef void (*VwSetUserFn)(uint32_t word1, uint32_t word2, VwInstance* inst);
/* Installs output routine `id` (ZE_RTN_*, 1-118; other ids are ignored); a
 * null routine puts the default back.  See the output routines below. */
typedef void (*VwSetSoRtnFn)(uint32_t id, void* routine, VwInstance* inst);
typedef void (*VwStreamCloseFn)(VwStream* stream, VwInstance* inst);
/* Extracts the member of listing row request->memberIndex (a row listed
 * already) into request->output, calling `progress` as it goes.  *result
 * receives ZE_EXTRACT_OK when the member came out whole (every byte, its
 * CRC-16 right), ZE_EXTRACT_FAILED when it did not.  Returns 0 when the
 * extraction ran (whatever *result says); when it could not start (a null
 * request, a row not listed, a failed seek) the filter calls RtnAbort
 * (ZE_RTN_ABORT) and returns what that routine returned (0 for the default
 * routine), with *result ZE_EXTRACT_FAILED once the request was read.  So
 * *result, set to ZE_EXTRACT_FAILED by the host before the call, is the
 * answer to go by. */
typedef uint32_t (*VwDoSpecialFn)(VwStream* input, const VwExtractRequest* request,
                                  VwProgressFn progress, uint32_t progressUser, uint16_t* result,
                                  uint32_t unused, VwInstance* inst);
/* Fills `table` (32 slots, owned by the host) and returns it.  The host
 * version says which slots the host knows: VwDoSpecial (slot 18) is filled
 * only for a version above 18, slots 19-21 cleared above 21 and 22-31
 * above 28; slots a version does not reach are left as they were.  Pass
 * ZE_HOST_VERSION (29): every slot is then filled or cleared. */
typedef void** (*VwGetRtnsFn)(void** table, uint32_t hostVersion);
enum { ZE_HOST_VERSION = 29 };

/* Results of VwStreamOpen. */
enum {
    ZE_OPEN_OK = 0,
    ZE_OPEN_NO_ARCHIVE = -2,   /* no header in the first 4096 bytes (1814) */
    ZE_OPEN_NO_MEMORY = -6,
    ZE_OPEN_BAD_FILTER = -7
};

/* Results of VwStreamRead: 0 at a row break or the end of the section,
 * 1 after a failure (also reported through routine 20). */
enum { ZE_READ_OK = 0, ZE_READ_FAILED = 1 };

/* Result word of VwDoSpecial: 0 the member came out whole, 1 it did not. */
enum { ZE_EXTRACT_OK = 0, ZE_EXTRACT_FAILED = 1 };

/* Information query types of VwGetInfo. */
enum {
    ZE_INFO_SAVE_SIZE = 1,  /* 16-bit 6 */
    ZE_INFO_BUILD_DATE = 8, /* "Mmm dd yyyy" and a NUL: 12 bytes */
    ZE_INFO_BUILD_TIME = 9  /* "hh:mm:ss" and a NUL: 9 bytes */
};
enum { ZE_INFO_MAX_BYTES = 12 };

/* Output routine ids the filter calls; every call passes the arguments
 * listed, then the two user words of VwSetUser, each a 32-bit stack word
 * (cdecl: the caller removes them, so a routine may declare fewer).  The
 * result of a routine is read only where said (ZE_RTN_BREAK, ZE_RTN_ABORT);
 * the others may return void.  In C, with u1, u2 the user words:
 *   void    Char(uint32_t value, uint32_t u1, uint32_t u2);
 *   void    Code(uint32_t code, uint32_t u1, uint32_t u2);
 *   int32_t Break(uint32_t kind, uint32_t zero, uint32_t u1, uint32_t u2);
 *   void    Value(const uint32_t* value, uint32_t u1, uint32_t u2);
 *   void    TextBegin(uint32_t u1, uint32_t u2);
 *   int32_t Abort(uint32_t zero, uint32_t u1, uint32_t u2);
 *
 * A listing row, in this order (the columns VwStreamSection announces):
 *   the name:     TextBegin, Char per character, Code(13)
 *   the size:     Value(pointer to the 32-bit original size)
 *   the modified: Value(pointer to the 32-bit DOS date-time: the date in the
 *                 high 16 bits, (year - 1980) << 9 | month << 5 | day, the
 *                 time in the low 16 bits, hour << 11 | minute << 5 |
 *                 second / 2; a header's UNIX time is given in UTC)
 *   the system:   TextBegin, Char..., Code(13): "MSDOS", "UNIX", "Unknown"
 *   then Break(ZE_BREAK_ROW, 0): 0 goes on to the next row, nonzero makes
 *   VwStreamRead return after this row (the listing resumes there).
 * At the end of the section Break(ZE_BREAK_END_OF_SECTION, 0).  Rows are
 * numbered from 0 in the order they come; directory entries give none.  A
 * name longer than 256 bytes comes as no text at all (no TextBegin, no
 * Char, no Code) while the row's other fields come.  Directories in a name
 * are separated by a backslash (the character 0x5C).
 *
 * Characters: a text's bytes 0x20-0x7F come one per character; any other
 * byte comes together with the byte after it as one 16-bit value, the
 * first byte high (0x82 0xA0 gives 0x82A0), unless it is the text's last
 * byte, which comes alone (0xE9 gives 0x00E9).  So a value above 0xFF is
 * two bytes, high then low, and any other value one byte; the bytes are
 * the header's (often Shift_JIS). */
enum {
    ZE_RTN_CHAR = 1,            /* character value (16-bit) */
    ZE_RTN_CODE = 2,            /* 13: end of a text field */
    ZE_RTN_BREAK = 5,           /* kind (5 row, 2 end of section), 0; nonzero answer pauses */
    ZE_RTN_VALUE = 9,           /* pointer to a 32-bit value */
    ZE_RTN_COLUMNS_BEGIN = 13,
    ZE_RTN_COLUMNS_END = 17,
    ZE_RTN_SECTION_KIND = 18,   /* 5, 0, 0 */
    ZE_RTN_SECTION_NAME = 19,   /* pointer to "Archive Section" */
    ZE_RTN_ABORT = 20,          /* 0 */
    ZE_RTN_SECTION_PARAM = 90,  /* word 1 of the open-info record */
    ZE_RTN_SETTING = 99,        /* code, value, 0, 0 */
    ZE_RTN_COLUMN = 100,        /* width, label id, 5 */
    ZE_RTN_COLUMN_FORMAT = 101, /* three format words */
    ZE_RTN_TEXT_BEGIN = 103,
    ZE_RTN_COUNT = 118
};

/* Row breaks of routine 5. */
enum { ZE_BREAK_END_OF_SECTION = 2, ZE_BREAK_ROW = 5 };

#ifdef __cplusplus
}
#endif

#endif
