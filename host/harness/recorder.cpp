/*
 * Supplies the output routines the filter calls and rebuilds listing rows from what they recorded.
 * Install registers one routine per id; each is a template instance that packs its arguments into
 * an array and passes it to Record with its id. Record finds the Recorder through the first user
 * word, so the recorder must stay at the same address while installed. Rows later replays the
 * calls in order.
 */
#include "recorder.h"

#include <string.h>

#include <utility>

namespace host {
namespace {

// How many arguments (before the user words) each routine id receives.
int ArityOf(uint32_t id)
{
    // The count also locates the user words in Record, so a wrong one would make an argument pass
    // for the recorder's address.
    switch (id) {
    case ZE_RTN_CHAR: return 1;
    case ZE_RTN_CODE: return 1;
    case ZE_RTN_BREAK: return 2;
    case ZE_RTN_VALUE: return 1;
    case ZE_RTN_SECTION_KIND: return 3;
    case ZE_RTN_SECTION_NAME: return 1;
    case ZE_RTN_ABORT: return 1;
    case ZE_RTN_SECTION_PARAM: return 1;
    case ZE_RTN_SETTING: return 4;
    case ZE_RTN_COLUMN: return 3;
    case ZE_RTN_COLUMN_FORMAT: return 3;
    default: return 0;
    }
}

uint32_t Record(uint32_t id, const uint32_t* words, int arity)
{
    // The user words follow the arguments: with arity 2, user1 is words[2] and user2 is words[3].
    uint32_t user1 = words[arity];
    // The address travels as a 32-bit word, so the recorder must lie where 32 bits can reach it.
    Recorder* rec = reinterpret_cast<Recorder*>(static_cast<uintptr_t>(user1));
    RtnCall call;
    call.id = id;
    call.args.assign(words, words + arity);
    call.user1 = user1;
    call.user2 = words[arity + 1];
    if (id == ZE_RTN_VALUE)
        call.value = *reinterpret_cast<const uint32_t*>(static_cast<uintptr_t>(words[0]));
    if (id == ZE_RTN_SECTION_NAME)
        call.text = reinterpret_cast<const char*>(static_cast<uintptr_t>(words[0]));
    // Stored before any answer is worked out, so breakAnswer already finds this break in calls.
    rec->calls.push_back(std::move(call));
    // The counter advances with or without a breakAnswer, and the first row break is number 0.
    if (id == ZE_RTN_BREAK && words[0] == ZE_BREAK_ROW)
        return rec->breakAnswer ? static_cast<uint32_t>(rec->breakAnswer(rec->rowBreaks++)) : (rec->rowBreaks++, 0u);
    if (id == ZE_RTN_ABORT)
        return rec->abortAnswer;
    return 0;
}

// One routine per arity: cdecl, all 32-bit words, the two user words last.
template <uint32_t Id>
uint32_t Rtn0(uint32_t u1, uint32_t u2)
{
    uint32_t w[] = {u1, u2};
    return Record(Id, w, 0);
}
template <uint32_t Id>
uint32_t Rtn1(uint32_t a, uint32_t u1, uint32_t u2)
{
    uint32_t w[] = {a, u1, u2};
    return Record(Id, w, 1);
}
template <uint32_t Id>
uint32_t Rtn2(uint32_t a, uint32_t b, uint32_t u1, uint32_t u2)
{
    uint32_t w[] = {a, b, u1, u2};
    return Record(Id, w, 2);
}
template <uint32_t Id>
uint32_t Rtn3(uint32_t a, uint32_t b, uint32_t c, uint32_t u1, uint32_t u2)
{
    uint32_t w[] = {a, b, c, u1, u2};
    return Record(Id, w, 3);
}
template <uint32_t Id>
uint32_t Rtn4(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t u1, uint32_t u2)
{
    uint32_t w[] = {a, b, c, d, u1, u2};
    return Record(Id, w, 4);
}

// Routines for ids the filter never calls must not be called; they record
// the call with no arguments so that a test can see it.
template <uint32_t Id>
void* RoutineFor()
{
    switch (ArityOf(Id)) {
    case 1: return reinterpret_cast<void*>(&Rtn1<Id>);
    case 2: return reinterpret_cast<void*>(&Rtn2<Id>);
    case 3: return reinterpret_cast<void*>(&Rtn3<Id>);
    case 4: return reinterpret_cast<void*>(&Rtn4<Id>);
    default: return reinterpret_cast<void*>(&Rtn0<Id>);
    }
}

template <uint32_t... Ids>
void* RoutineById(uint32_t id, std::integer_sequence<uint32_t, Ids...>)
{
    // Template ids must be compile-time constants, so one routine per id is instantiated and the
    // run-time id picks from the array.
    void* routines[] = {RoutineFor<Ids>()...};
    return id < sizeof...(Ids) ? routines[id] : nullptr;
}

void* RoutineOf(uint32_t id)
{
    // The sequence runs from 0 to ZE_RTN_COUNT, hence the + 1: the array index is then the id
    // itself.
    return RoutineById(id, std::make_integer_sequence<uint32_t, ZE_RTN_COUNT + 1>{});
}

void AppendChars(std::string& out, const std::vector<uint16_t>& chars)
{
    for (uint16_t c : chars) {
        // A value above 0xFF is a two-byte character, high byte first: 0x8140 gives 0x81 0x40,
        // while 0x41 gives one byte.
        if (c > 0xFF)
            out.push_back(static_cast<char>(c >> 8));
        out.push_back(static_cast<char>(c & 0xFF));
    }
}

}  // namespace

std::string Row::NameBytes() const
{
    std::string out;
    AppendChars(out, name);
    return out;
}

std::string Row::SystemText() const
{
    std::string out;
    AppendChars(out, system);
    return out;
}

void Recorder::Install(Filter& filter, VwInstance* inst)
{
    for (uint32_t id = 1; id <= ZE_RTN_COUNT; ++id)
        InstallOne(filter, inst, id);
    filter.setUser(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(this)), userWord2, inst);
}

void Recorder::InstallOne(Filter& filter, VwInstance* inst, uint32_t id)
{
    filter.setSoRtn(id, RoutineOf(id), inst);
    filter.setUser(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(this)), userWord2, inst);
}

std::vector<RtnCall> Recorder::CallsOf(uint32_t id) const
{
    std::vector<RtnCall> out;
    for (const RtnCall& c : calls)
        if (c.id == id)
            out.push_back(c);
    return out;
}

// A row is: text field (name), value (size), value (date-time), text field
// (system), then RtnBreak(5).  A text field is RtnTextBegin, RtnChar...,
// RtnCode(13); a field too long to emit leaves no calls at all.
std::vector<Row> Recorder::Rows() const
{
    std::vector<Row> rows;
    Row row;
    // Values seen since the last break. It tells the fields apart: text at 0 is the name, text
    // after a value is the system.
    int values = 0;
    bool inText = false;
    std::vector<uint16_t> text;
    for (const RtnCall& c : calls) {
        switch (c.id) {
        case ZE_RTN_TEXT_BEGIN:
            inText = true;
            text.clear();
            break;
        case ZE_RTN_CHAR:
            text.push_back(static_cast<uint16_t>(c.args[0]));
            break;
        case ZE_RTN_CODE:
            // A code outside a text field changes nothing in the row.
            if (inText) {
                if (values == 0) {
                    row.name = text;
                    row.nameEmitted = true;
                } else {
                    row.system = text;
                }
            }
            inText = false;
            break;
        case ZE_RTN_VALUE:
            if (values == 0)
                row.size = c.value;
            else
                row.dateTime = c.value;
            ++values;
            break;
        case ZE_RTN_BREAK:
            // Only a row break delivers the row; any other break discards what was gathered. Calls
            // after the last break yield no row.
            if (c.args[0] == ZE_BREAK_ROW) {
                rows.push_back(row);
            }
            row = Row();
            values = 0;
            break;
        default:
            break;
        }
    }
    return rows;
}

void Recorder::Clear()
{
    calls.clear();
    // Row numbering for breakAnswer restarts at 0; the answers and the user words are kept.
    rowBreaks = 0;
}

}  // namespace host
