// The block decoder of -lh4- to -lh7- and -lhx-.
//
// The five methods share one format and differ in the window: 4096 bytes
// for -lh4-, 8192 for -lh5-, 32768 for -lh6-, 65536 for -lh7- and 524288
// for -lhx-.  The
// packed data is a sequence of blocks, bit-aligned throughout.  Each
// block is
//
//     block size      16 bits: character/length codes in the block (0 = 65536)
//     length code     form A (count 5 bits, 2-bit zero run after the third
//                     length): code lengths of the 19 code-length symbols
//     char lengths    form B: code lengths of the 510 character/length
//                     symbols, coded with the length code
//     position code   form A (no zero run): code lengths of the position
//                     symbols, 14 with a 4-bit count (-lh4-, -lh5-), or
//                     dictBits + 1 with a 5-bit count (16 for -lh6-, 17
//                     for -lh7-, 20 for -lhx-)
//     codes           the block's character/length codes; each one from
//                     256 up is followed by a position code and its extra bits
//
// Character/length symbol k: 0-255 the literal byte k, 256-509 a match of
// length k - 253.  Code-length symbol k: 0 one zero length, 1 a run of 3-18
// zero lengths (4 more bits), 2 a run of 20-531 zero lengths (9 more bits),
// 3-18 the length k - 2.  Position symbol k: 0 the position 0, else the
// positions 2^(k-1) to 2^k - 1, its k - 1 low bits following the code, so
// that positions run up to 2^dictBits - 1.
//
// A description whose count is 0 gives instead a single symbol whose code
// takes no bits.  The code-length code and the position code share posLen
// and posTable: the position code of a block replaces its length code.
//
// Streams outside the format's limits end the member as damaged: counts or
// zero runs past the 510 character lengths, form-A lengths above 16, a
// single symbol outside its code, a length set make_table refuses, and a
// symbol decoded from a table that no build of this member made for that
// code (a description of lengths that are all 0 keeps the table as it was).
#include "lh4_to_lh7.h"

#include <string.h>

static_assert(2 * kLh4CharCodes - 1 == static_cast<int>(kChildSlots), "left and right hold the nodes of the widest code");
static_assert(kLh4CharCodes == static_cast<int>(kCharLenEntries), "charLen holds a length per character/length code");
static_assert(1 << kLh4CharTableBits == static_cast<int>(kCharTableEntries) &&
                  1 << kLh4PosTableBits == static_cast<int>(kPosTableEntries),
              "the lookup tables have an entry per index of their bits");

namespace {

enum {
    kLengthCodes = 19,
    kLengthCountBits = 5,
    kCharCountBits = 9,
    kLengthZeroRunAt = 3,
    kNoZeroRun = -1,
    kMaxFormALength = 16,
    kLh5PosCodes = 14,
    kLh5PosCountBits = 4,
    kWidePosCountBits = 5,
    kLh5DictBits = 13,
};

constexpr uint32_t kLengthRefused = 0xFF;

// One length of form A: 3 bits v; v below 7 is the length.  For v = 7 each
// 1 bit that follows adds one, up to the first 0 bit, which is dropped
// too.  The 1 bits are counted within the 13 bits of bitBuf below the
// field, so a length can reach 20; above 16 it is refused.  The length,
// or kLengthRefused (nothing consumed).

uint32_t ReadFormALength(BitReader& bits)
{
    const uint32_t next = bits.Peek16();
    uint32_t len = next >> 13;
    if (len < 7) {
        bits.Drop(3);
        return len;
    }
    for (uint32_t mask = 1u << 12; (next & mask) != 0; mask >>= 1)
        ++len;
    if (len > kMaxFormALength)
        return kLengthRefused;
    bits.Drop(len - 3);
    return len;
}

// The code-length code as read_c_len decodes with it: posTable and the
// lengths in posLen it was built from.  A symbol found in the table takes
// the length its entry carries, which is posLen's; an entry of 0 (one that
// no code of an incomplete set reached) takes posLen[0]'s, as symbol 0.
struct LengthCode {
    const uint16_t* table;
    const uint8_t* lengths;
    uint32_t lengthOfZero;
};

// One code-length symbol from `entry`, the table's entry for the next 8
// bits `next`: its symbol, its code's length into *len.  A longer code's
// tree is walked on bits 7 downwards of `next`, below the 8 bits of the
// table index.
inline __attribute__((always_inline)) uint32_t LengthSymbolOf(uint32_t entry, uint32_t next, const LengthCode& code,
                                                                const CodeTables* tables, uint32_t* len)
{
    uint32_t k = TableValue(entry);
    *len = entry != 0 ? TableCodeLength(entry) : code.lengthOfZero;
    if (k >= kLengthCodes) {
        k = WalkTree(tables, static_cast<uint16_t>(k), kLengthCodes, static_cast<uint16_t>(next), 0x80);
        *len = code.lengths[k];
    }
    return k;
}

// A code-length symbol takes at most 16 bits of code and 9 of a zero run.
constexpr uint32_t kMaxLengthSymbolBits = kMaxFormALength + 9;

// An entry of the code-length table that is a symbol of the code with the
// length it carries and stands for a length (3 to 18), as most do: not 0
// (see LengthCode), not a node, not a zero run.
inline bool IsLengthEntry(uint32_t entry)
{
    constexpr uint32_t kFirst = 3u << kTableValueShift;
    constexpr uint32_t kPastLast = static_cast<uint32_t>(kLengthCodes) << kTableValueShift;
    return entry - kFirst < kPastLast - kFirst;
}

// Consumes a symbol's code of n bits (0-16), then refills: without the
// test of the run's end for the symbols that surely lie within the
// fetched run.
template <bool kWithinRun>
inline __attribute__((always_inline)) void TakeCode(BitReader& bits, uint32_t n)
{
    bits.Consume(n);
    if (bits.bitCount >= 16)
        return;
    if (kWithinRun)
        bits.RefillFromRun();
    else
        bits.Refill();
}

// Character length *i is `length` (1-16); *i moves on.
inline __attribute__((always_inline)) void SetCharLength(uint8_t* charLen, uint32_t* i, uint32_t length,
                                                          CodeLengthSet* set, uint32_t* codeCount)
{
    AddCodeLengthCounted(set, codeCount, *i, length);
    charLen[(*i)++] = static_cast<uint8_t>(length);
}

// Character lengths of form B into charLen and `set`, from *at up to
// `stop` (or past it, by a zero run), *at moved on; false when a zero run
// passes the 510 lengths.
template <bool kWithinRun>
inline __attribute__((always_inline)) bool ReadCharLengthsUpTo(BitReader& bits, uint32_t* at, uint32_t stop,
                                                                const LengthCode& code, CodeTables* tables,
                                                                CodeLengthSet* set)
{
    uint8_t* const charLen = tables->charLen;
    uint32_t i = *at;
    uint32_t codeCount = set->codeCount;
    while (i < stop) {
        const uint32_t next = bits.Peek16();
        const uint32_t entry = code.table[next >> 8];
        if (IsLengthEntry(entry)) {
            TakeCode<kWithinRun>(bits, TableCodeLength(entry));
            SetCharLength(charLen, &i, TableValue(entry) - 2, set, &codeCount);
            continue;
        }
        uint32_t len;
        const uint32_t k = LengthSymbolOf(entry, next, code, tables, &len);
        TakeCode<kWithinRun>(bits, len);
        if (k > 2) {
            SetCharLength(charLen, &i, k - 2, set, &codeCount);
            continue;
        }
        uint32_t zeros = 1;
        if (k == 1)
            zeros = bits.Get(4) + 3;
        else if (k == 2)
            zeros = bits.Get(9) + 20;
        if (zeros > kLh4CharCodes - i)
            return false;
        memset(charLen + i, 0, zeros);
        i += zeros;
    }
    EndLengthSet(set, codeCount);
    *at = i;
    return true;
}

// The n character lengths of form B into charLen and `set`; false when a
// zero run passes the 510 lengths.  The symbols that surely lie within
// the fetched run are read first, each refill without the test of the
// run's end (it would pass: the stream ends up as the tested reader
// leaves it); then the rest, if any, by the tested reader.
inline __attribute__((always_inline)) bool ReadCharLengths(BitReader& bits, uint32_t n, CodeTables* tables,
                                                            CodeLengthSet* set)
{
    const LengthCode code = {tables->posTable, tables->posLen, tables->posLen[0]};
    const uint32_t budget = bits.CodesWithinRun(kMaxLengthSymbolBits);
    uint32_t i = 0;
    // Each symbol sets one length or more, so no more than `budget`
    // symbols come before the budget's length.
    if (!ReadCharLengthsUpTo<true>(bits, &i, n > budget ? budget : n, code, tables, set) ||
        !ReadCharLengthsUpTo<false>(bits, &i, n, code, tables, set))
        return false;
    memset(tables->charLen + i, 0, kLh4CharCodes - i);
    return true;
}

// The steps of posTable's entries for the fast path (PositionStep): built
// from the entries that Position() reads, so both take the same codes.  A
// code whose extra bits take it past the bits a fast step may take
// (kLh4FastPositionBits; -lhx-: up to 8 + 18 past kLhxFastPositionBits)
// is marked as a node, for Position() to take.  An entry of
// a symbol whose code has L bits is the first of the 2^(8-L) that the
// code owns where the loop meets it: their steps are written at once.
void BuildPositionSteps(CodeTables* tables)
{
    const uint16_t* const table = tables->posTable;
    PositionStep* const steps = tables->posSteps;
    const uint32_t posCodes = static_cast<uint32_t>(tables->posCodeCount);
    const uint32_t fastBits = posCodes <= kLh7PosCodes ? kLh4FastPositionBits : kLhxFastPositionBits;
    for (uint32_t i = 0; i < (1u << kLh4PosTableBits);) {
        const uint32_t entry = table[i];
        const uint32_t j = TableValue(entry);
        const uint32_t codeBits = TableCodeLength(entry);
        PositionStep step = {0, 0, 0, 1};
        uint32_t run = 1;
        if (j < posCodes) {
            if (codeBits + j - (j != 0) <= fastBits) {
                step.codeBits = static_cast<uint8_t>(codeBits);
                step.shift = static_cast<uint8_t>(31 - j);
                step.totalBits = static_cast<uint8_t>(codeBits + j - (j != 0));
                step.isNode = 0;
            }
            if (codeBits != 0)
                run = (1u << kLh4PosTableBits) >> codeBits;
        }
        uint32_t word;
        memcpy(&word, &step, sizeof word);
        for (const uint32_t end = i + run; i != end; ++i)
            memcpy(&steps[i], &word, sizeof word);
    }
}

static_assert(sizeof(PositionStep) == sizeof(uint32_t), "a step is written as one word");

// Every block holds at least one character/length code, decoded right
// after this header, so a character table that no build of this member
// made refuses it here.
bool ReadBlockPartsLh4(BitReader& bits, CodeTables* tables)
{
    tables->blockCodesLeft = static_cast<uint16_t>(bits.Get(16));
    const uint8_t posCountBits = tables->posCodeCount > kLh5PosCodes ? kWidePosCountBits : kLh5PosCountBits;
    if (!read_pt_len(bits, kLengthCodes, kLengthCountBits, kLengthZeroRunAt, tables) || !read_c_len(bits, tables) ||
        !read_pt_len(bits, tables->posCodeCount, posCountBits, kNoZeroRun, tables))
        return false;
    BuildPositionSteps(tables);
    return tables->charTableCode == kLh4CharCodes;
}

}  // namespace

bool ReadBlockHeaderLh4(BitReader& bits, CodeTables* tables)
{
    return NoteBlockHeader(ReadBlockPartsLh4(bits, tables), bits, tables);
}

void decode_start_st1(BitReaderState* reader, HostLink* link, CodeTables* tables, uint16_t dictBits)
{
    init_getbits(reader, link);
    tables->blockCodesLeft = 0;
    tables->posCodeCount = static_cast<int16_t>(dictBits > kLh5DictBits ? dictBits + 1 : kLh5PosCodes);
}

// Form A: count n (countBits), then n lengths into posLen, with a 2-bit run
// of zero lengths after the length at index zeroRunAt - 1 when zeroRunAt is
// not -1.  Only the first symbolCount lengths take part in the code; a
// count above it still has all its lengths read (posLen holds them all).
bool read_pt_len(BitReader& bits, int16_t symbolCount, uint8_t countBits, int16_t zeroRunAt, CodeTables* tables)
{
    uint16_t n = static_cast<uint16_t>(bits.Get(countBits));
    if (n == 0) {
        uint16_t symbol = static_cast<uint16_t>(bits.Get(countBits));
        return SingleSymbolCode(symbol, symbolCount, tables->posLen, kLh4PosTableBits, tables->posTable,
                                  &tables->posTableCode);
    }
    int16_t i = 0;
    while (i < n) {
        uint32_t len = ReadFormALength(bits);
        if (len == kLengthRefused)
            return false;
        tables->posLen[i++] = static_cast<uint8_t>(len);
        if (i == zeroRunAt) {
            uint16_t zeros = static_cast<uint16_t>(bits.Get(2));
            memset(tables->posLen + i, 0, zeros);
            i = static_cast<int16_t>(i + zeros);
        }
    }
    if (i < symbolCount)
        memset(tables->posLen + i, 0, static_cast<size_t>(symbolCount - i));
    return RecordTable(make_table(symbolCount, tables->posLen, kLh4PosTableBits, tables->posTable, tables),
                        symbolCount, &tables->posTableCode);
}

// Form B: count n (9 bits), then code-length symbols for charLen until n
// lengths are set; a zero run may carry the index past n, not past 510.
bool read_c_len(BitReader& bits, CodeTables* tables)
{
    uint16_t n = static_cast<uint16_t>(bits.Get(kCharCountBits));
    if (n == 0) {
        uint16_t symbol = static_cast<uint16_t>(bits.Get(kCharCountBits));
        return SingleSymbolCode(symbol, kLh4CharCodes, tables->charLen, kLh4CharTableBits, tables->charTable,
                                  &tables->charTableCode);
    }
    if (n > kLh4CharCodes || tables->posTableCode != kLengthCodes)
        return false;
    // The lengths are read on a copy of the stream, which stays in
    // registers while the lengths are stored.
    CodeLengthSet set;
    StartLengthSet(&set);
    BitReader copy = bits;
    const bool read = ReadCharLengths(copy, n, tables, &set);
    bits = copy;
    if (!read)
        return false;
    return RecordTable(MakeTableOfSet(set, kLh4CharCodes, tables->charLen, kLh4CharTableBits, tables->charTable, tables),
                        kLh4CharCodes, &tables->charTableCode);
}
