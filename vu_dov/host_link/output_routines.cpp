// Installing, defaulting and calling the host's output routines.
#include "output_routines.h"

namespace {

// Routine ids in the order of their slots in the record.
struct SlotOrder {
    // Indexed by id directly, hence the extra element: entry 0 belongs to no routine and stays 0.
    uint8_t slotOfId[kSoRoutineCount + 1];
};

// Each run takes the next free slots, so the order of the calls is the mapping: ids 1-30 get slots
// 0-29, 113 gets 30, 109-112 get 31-34, 31-35 get 35-39 and 104 gets 40. Moving one run shifts the
// slots of the runs between its old and new place.
constexpr SlotOrder MakeSlotOrder()
{
    // 1-30, 113, 109-112, 31-35, 104, 36-75, 114, 76-103, 105-108, 115-118
    SlotOrder order{};
    int slot = 0;
    auto run = [&](int first, int last) {
        for (int id = first; id <= last; ++id)
            order.slotOfId[id] = static_cast<uint8_t>(slot++);
    };
    run(1, 30);
    run(113, 113);
    run(109, 112);
    run(31, 35);
    run(104, 104);
    run(36, 75);
    run(114, 114);
    run(76, 103);
    run(105, 108);
    run(115, 118);
    return order;
}

constexpr SlotOrder kSlotOrder = MakeSlotOrder();

// The number counts the words passed: the routine's own arguments plus the two user words, so
// SoCall0 uses Rtn2 and SoCall4 uses Rtn6.
typedef uint32_t (*Rtn2)(uint32_t, uint32_t);
typedef uint32_t (*Rtn3)(uint32_t, uint32_t, uint32_t);
typedef uint32_t (*Rtn4)(uint32_t, uint32_t, uint32_t, uint32_t);
typedef uint32_t (*Rtn5)(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t);
typedef uint32_t (*Rtn6)(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t);

// The id must lie in 1-118: it indexes the slot map without the range check that SoSlotOfId makes.
template <typename Fn>
Fn RoutineOf(const HostLink* link, int32_t id)
{
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(link->soRtn[kSlotOrder.slotOfId[id]]));
}

}  // namespace

int32_t SoSlotOfId(int32_t id)
{
    if (id < 1 || id > kSoRoutineCount)
        return -1;
    return kSlotOrder.slotOfId[id];
}

uint32_t SoCall0(const HostLink* link, int32_t id)
{
    return RoutineOf<Rtn2>(link, id)(link->userWord1, link->userWord2);
}

uint32_t SoCall1(const HostLink* link, int32_t id, uint32_t a)
{
    return RoutineOf<Rtn3>(link, id)(a, link->userWord1, link->userWord2);
}

uint32_t SoCall2(const HostLink* link, int32_t id, uint32_t a, uint32_t b)
{
    return RoutineOf<Rtn4>(link, id)(a, b, link->userWord1, link->userWord2);
}

uint32_t SoCall3(const HostLink* link, int32_t id, uint32_t a, uint32_t b, uint32_t c)
{
    return RoutineOf<Rtn5>(link, id)(a, b, c, link->userWord1, link->userWord2);
}

uint32_t SoCall4(const HostLink* link, int32_t id, uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
    return RoutineOf<Rtn6>(link, id)(a, b, c, d, link->userWord1, link->userWord2);
}

void InstallOutputRoutine(HostLink* link, uint32_t id, void* routine)
{
    // Only the low 16 bits count, read as signed: 0x10001 installs routine 1, while 0xFFFF becomes
    // -1 and is refused.
    int32_t slot = SoSlotOfId(static_cast<int16_t>(id));
    if (slot < 0)
        return;
    // Null is replaced by SODummy so that a slot is never emptied; the SoCall functions call
    // through it without testing.
    link->soRtn[slot] = reinterpret_cast<SoRtn>(routine != nullptr ? routine : reinterpret_cast<void*>(&SODummy));
}

void ResetOutputRoutines(HostLink* link)
{
    // Goes by slot rather than id, as every slot receives the same routine.
    for (int slot = 0; slot < kSoRoutineCount; ++slot)
        link->soRtn[slot] = reinterpret_cast<SoRtn>(&SODummy);
}

// Default of every output routine slot.  It answers 0, so an uninstalled
// RtnBreak lets a listing go on and an uninstalled RtnAbort reports 0.
VW_EXPORT uint32_t SODummy(void) { return 0; }
