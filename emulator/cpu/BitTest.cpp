// BIT, TSB and TRB: the 9 default bit-test handlers. A is never changed. BIT in memory modes sets
// N and V from the value and Z from A AND value; BIT # sets Z only. TSB and TRB set Z from the
// test and write back once (one read, one write per byte, no dummy access in any mode).

#include "emulator/cpu/AluOperands.h"

namespace KMRD {

namespace {

using addressing::Latch;
using addressing::PenaltyOrder;

inline void bitMemory(CPU& cpu, uint32_t address24) {
    if (cpu.accumulatorIs8()) {
        const uint8_t value = addressing::readData8(cpu, address24);
        cpu.flagZ = (uint8_t(cpu.a) & value) == 0;
        cpu.flagN = value >> 7;
        cpu.flagV = (value >> 6) & 1;
    } else {
        const uint16_t value = addressing::readData16(cpu, address24);
        cpu.flagZ = (cpu.a & value) == 0;
        cpu.flagN = uint8_t(value >> 15);
        cpu.flagV = (value >> 14) & 1;
    }
    cpu.pStale = 1;
}

enum class BitOperation : uint8_t { SetBits, ResetBits };

template <BitOperation op>
struct TestAndModify {
    static uint8_t apply8(CPU& cpu, uint8_t old) {
        const uint8_t a = uint8_t(cpu.a);
        cpu.flagZ = (a & old) == 0;
        cpu.pStale = 1;
        return op == BitOperation::SetBits ? uint8_t(old | a) : uint8_t(old & ~a);
    }
    static uint16_t apply16(CPU& cpu, uint16_t old) {
        cpu.flagZ = (cpu.a & old) == 0;
        cpu.pStale = 1;
        return op == BitOperation::SetBits ? uint16_t(old | cpu.a) : uint16_t(old & ~cpu.a);
    }
};

using Tsb = TestAndModify<BitOperation::SetBits>;
using Trb = TestAndModify<BitOperation::ResetBits>;

}  // namespace

// BIT #: Z only; N, V and the open-bus byte keep their values.
void CPU65816<System>::do89() {
    if (accumulatorIs8())
        flagZ = (uint8_t(a) & alu::immediate8(*this)) == 0;
    else
        flagZ = (a & alu::immediate16(*this)) == 0;
    pStale = 1;
}

void CPU65816<System>::do24() { bitMemory(*this, addressing::direct(*this, Latch::Yes)); }
void CPU65816<System>::do34() {
    bitMemory(*this, addressing::directIndexed(*this, x, Latch::Yes, PenaltyOrder::BeforeOperand));
}
void CPU65816<System>::do2C() { bitMemory(*this, addressing::absolute(*this, Latch::Yes)); }
void CPU65816<System>::do3C() { bitMemory(*this, addrAbsoluteX()); }

// TSB d and TRB d: the direct-page indexed penalty holds the internal operation, before the read.
void CPU65816<System>::do04() { alu::readModifyWrite<Tsb>(*this, alu::directWithInternal(*this), alu::Internal::None); }
void CPU65816<System>::do14() { alu::readModifyWrite<Trb>(*this, alu::directWithInternal(*this), alu::Internal::None); }

// TSB a charges its internal operation after the write, TRB a before the read: same sum, but a
// timing-sensitive register sees them one internal operation apart.
void CPU65816<System>::do0C() {
    alu::readModifyWrite<Tsb>(*this, addressing::absolute(*this, Latch::Yes), alu::Internal::AfterWrite);
}
void CPU65816<System>::do1C() {
    alu::readModifyWrite<Trb>(*this, addressing::absolute(*this, Latch::Yes), alu::Internal::BeforeRead);
}

}  // namespace KMRD
