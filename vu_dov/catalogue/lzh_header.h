// One decoded member header.
#ifndef VU_DOV_CATALOGUE_LZH_HEADER_H
#define VU_DOV_CATALOGUE_LZH_HEADER_H

#include <stdint.h>

struct LzhHeader {
    uint8_t headerSize;        // byte 0 of the header
    char method[6];            // bytes 2-6, NUL-terminated
    uint16_t methodIndex;      // slot of `method` in the method table
    uint32_t packedSize;       // bytes 7-10
    uint32_t originalSize;     // bytes 11-14
    uint16_t dosTime;
    uint16_t dosDate;
    uint8_t level;             // byte 20
    char name[257];            // member path, separators as backslashes
    char osName[8];            // "MSDOS", "UNIX" or "Unknown"
    uint32_t extSize;          // levels 0, 1: bytes of all extended headers
    uint16_t dataCrc;          // CRC-16 of the member's bytes, where hasDataCrc
    uint8_t hasDataCrc;        // 0 for a level-0/1 header that ends with its name

    // What the header tells beyond the listing's columns, each where its
    // has-flag is 1.  The filter itself goes by osName and the DOS
    // date-time; these are for a host that reads the headers on its own.
    uint8_t osByte;            // originating system byte ("U" for a level-0/1 Unix area)
    uint8_t hasOsByte;         // 0 for a level-0/1 header without one
    uint8_t hasUnixTime;
    uint8_t hasUnixMode;
    uint8_t hasUnixOwner;
    uint32_t unixTime;         // seconds since 1970-01-01 UTC (level 2, 0x54, Unix area)
    uint16_t unixMode;         // file type and permission bits (0x50, Unix area)
    uint16_t unixUid;          // user and group ids (0x51, Unix area)
    uint16_t unixGid;

    // Where the member's packed data begins in the archive stream, and
    // where the next header is looked for.  Filled by the header reader.
    uint32_t dataPos;
    uint32_t nextPos;
};

#endif
