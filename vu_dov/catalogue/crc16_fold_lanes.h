// The fold in four lanes of registers of one width: a function defined
// once for each width by including this file, since each width is compiled
// for its own instructions (a target attribute per function, which a C++
// template cannot vary).  The including file defines
//   FOLD_FUNCTION   the function's name, with UpdateCrc16's arguments and
//                   result;
//   FOLD_TARGET     its target attribute;
//   FOLD_WIDTH      the width's operations, as XmmFold (crc16_fold_steps.h)
//                   has them;
//   FOLD_SHORT_RUN  the function for a run shorter than the four lanes'
//                   first registers;
// and this file undefines them.  No include guard: it is meant to be
// included more than once.
//
// Lane k takes the registers k, k + 4, k + 8, ... of the run, each lane
// carried four registers on per step, so the multiplications of the four
// do not wait for each other.  At the end lane 0 is carried two registers
// onto lane 2 and lane 1 onto lane 3, the first of those two one register
// onto the second; whole registers after the last step fold into that one,
// and the width's Finish takes it on to the end.

// The caller's stack may be aligned to 4 bytes only, as the older i386
// convention has it, and a register spilled to it needs 16 to 64.
FOLD_TARGET __attribute__((force_align_arg_pointer))
uint16_t FOLD_FUNCTION(uint16_t crc, const uint8_t* bytes, uint32_t count)
{
    using Width = FOLD_WIDTH;
    using Register = Width::Register;
    constexpr uint32_t kRegisterBytes = Width::kBytes;
    constexpr uint32_t kRegisterBlocks = kRegisterBytes / crc16_fold::kBlockBytes;
    constexpr uint32_t kLanes = 4;
    static constexpr crc16_fold::WideStep kOverAllLanes = crc16_fold::OverBlocks(kLanes * kRegisterBlocks);
    static constexpr crc16_fold::WideStep kOverTwoRegisters = crc16_fold::OverBlocks(2 * kRegisterBlocks);
    static constexpr crc16_fold::WideStep kOverOneRegister = crc16_fold::OverBlocks(kRegisterBlocks);

    if (count < kLanes * kRegisterBytes)
        return FOLD_SHORT_RUN(crc, bytes, count);
    Register lane0 = Width::WithCrc(Width::Load(bytes), crc);
    Register lane1 = Width::Load(bytes + kRegisterBytes);
    Register lane2 = Width::Load(bytes + 2 * kRegisterBytes);
    Register lane3 = Width::Load(bytes + 3 * kRegisterBytes);
    bytes += kLanes * kRegisterBytes;
    count -= kLanes * kRegisterBytes;
    const Register overAllLanes = Width::Step(kOverAllLanes);
    for (; count >= kLanes * kRegisterBytes; count -= kLanes * kRegisterBytes, bytes += kLanes * kRegisterBytes) {
        lane0 = Width::Fold(lane0, overAllLanes, Width::Load(bytes));
        lane1 = Width::Fold(lane1, overAllLanes, Width::Load(bytes + kRegisterBytes));
        lane2 = Width::Fold(lane2, overAllLanes, Width::Load(bytes + 2 * kRegisterBytes));
        lane3 = Width::Fold(lane3, overAllLanes, Width::Load(bytes + 3 * kRegisterBytes));
    }
    const Register overTwo = Width::Step(kOverTwoRegisters);
    const Register lanes02 = Width::Fold(lane0, overTwo, lane2);
    const Register lanes13 = Width::Fold(lane1, overTwo, lane3);
    const Register overOneRegister = Width::Step(kOverOneRegister);
    Register reg = Width::Fold(lanes02, overOneRegister, lanes13);
    for (; count >= kRegisterBytes; count -= kRegisterBytes, bytes += kRegisterBytes)
        reg = Width::Fold(reg, overOneRegister, Width::Load(bytes));
    return Width::Finish(reg, bytes, count);
}

#undef FOLD_FUNCTION
#undef FOLD_TARGET
#undef FOLD_WIDTH
#undef FOLD_SHORT_RUN
