// Read-modify-write on I/O registers (INC, DEC, shifts, rotates, TSB, TRB): one read and one write
// per byte in order, no dummy access in either mode, the write free while DMA runs, and the place
// of the internal operation seen by a register that reports the time of its read.

#include "emulator/cpu/tests/CpuHarness.h"

namespace KMRD::test {
namespace {

using fakes::Access;
using fakes::FakeLog;
using fakes::Unit;

System* g_clockSystem = nullptr;

// A picture-unit register that answers with the low byte of the master-cycle count at the moment
// it is read (the counter runs in 1/256 master cycles, so its own low byte is always 0).
uint8_t clockRegister(Unit, uint16_t) { return uint8_t(g_clockSystem->cycles >> 8); }

// A register pair that answers with its own address's low byte.
uint8_t addressRegister(Unit, uint16_t address) { return uint8_t(address); }

enum class Mode : uint8_t { Direct, DirectX, Absolute, AbsoluteX };

struct Opcode {
    uint8_t opcode;
    CPU::Handler handler;
    const char* name;
    Mode mode;
};

#define RMW(op, name, mode) Opcode{0x##op, &CPU::do##op, name, Mode::mode}

const Opcode kOpcodes[] = {
    RMW(06, "ASL d", Direct),     RMW(46, "LSR d", Direct),     RMW(26, "ROL d", Direct),
    RMW(66, "ROR d", Direct),     RMW(E6, "INC d", Direct),     RMW(C6, "DEC d", Direct),
    RMW(16, "ASL d,x", DirectX),  RMW(56, "LSR d,x", DirectX),  RMW(36, "ROL d,x", DirectX),
    RMW(76, "ROR d,x", DirectX),  RMW(F6, "INC d,x", DirectX),  RMW(D6, "DEC d,x", DirectX),
    RMW(0E, "ASL a", Absolute),   RMW(4E, "LSR a", Absolute),   RMW(2E, "ROL a", Absolute),
    RMW(6E, "ROR a", Absolute),   RMW(EE, "INC a", Absolute),   RMW(CE, "DEC a", Absolute),
    RMW(1E, "ASL a,x", AbsoluteX), RMW(5E, "LSR a,x", AbsoluteX), RMW(3E, "ROL a,x", AbsoluteX),
    RMW(7E, "ROR a,x", AbsoluteX), RMW(FE, "INC a,x", AbsoluteX), RMW(DE, "DEC a,x", AbsoluteX),
    RMW(04, "TSB d", Direct),     RMW(0C, "TSB a", Absolute),   RMW(14, "TRB d", Direct),
    RMW(1C, "TRB a", Absolute),
};

class ReadModifyWrite : public CpuHarness {
protected:
    struct Run {
        std::vector<Access> accesses;
        int32_t cycles;
    };

    // One step of `op` on the picture-unit register at $00:2140 (D = $2100, DBR = 0, X = 1).
    Run run(const Opcode& op, bool wide, bool emulation, bool dma, fakes::ReadResponder responder) {
        install(op.opcode, op.handler);
        const uint32_t pc = 0x7E8000;
        std::vector<uint8_t> code = {op.opcode};
        switch (op.mode) {
            case Mode::Direct: code.push_back(0x40); break;
            case Mode::DirectX: code.push_back(0x3F); break;
            case Mode::Absolute: code.insert(code.end(), {0x40, 0x21}); break;
            case Mode::AbsoluteX: code.insert(code.end(), {0x3F, 0x21}); break;
        }
        for (size_t i = 0; i < code.size(); ++i) poke(pc + uint32_t(i), code[i]);
        CpuRegisters r;
        r.a = 0x0F0F;
        r.x = 0x0001;
        r.d = 0x2100;
        r.pc = pc;
        r.e = emulation;
        r.p = wide ? kAll16 : kM8;
        setRegisters(*sys, r);
        sys->dmaActive = dma;
        g_clockSystem = sys.get();
        FakeLog::reset();
        FakeLog::responder = responder;
        sys->cycles = 0;
        sys->step();
        Run result{FakeLog::accesses, sys->cycles};
        FakeLog::reset();
        return result;
    }

    static std::string text(const std::vector<Access>& accesses) {
        std::string s;
        for (const Access& a : accesses) {
            char item[32];
            std::snprintf(item, sizeof item, " %c%04X=%02X", a.write ? 'W' : 'R', a.address, a.value);
            s += item;
        }
        return s;
    }
};

TEST_F(ReadModifyWrite, OneReadAndOneWritePerByteInOrder) {
    for (const Opcode& op : kOpcodes) {
        for (int emulation = 0; emulation < 2; ++emulation) {
            const bool wide = !emulation;
            const Run r = run(op, wide, emulation, false, addressRegister);
            std::vector<std::pair<bool, uint16_t>> got, expected;
            for (const Access& a : r.accesses) {
                EXPECT_EQ(a.unit, Unit::PictureUnit) << op.name;
                got.push_back({a.write, a.address});
            }
            if (wide)
                expected = {{false, 0x2140}, {false, 0x2141}, {true, 0x2140}, {true, 0x2141}};
            else
                expected = {{false, 0x2140}, {true, 0x2140}};
            EXPECT_EQ(got, expected) << op.name << (emulation ? " in emulation mode" : " 16-bit") << ":" << text(r.accesses);
        }
    }
}

TEST_F(ReadModifyWrite, WriteIsFreeWhileDmaRuns) {
    constexpr int32_t ioPage = 1536;
    for (const Opcode& op : kOpcodes) {
        for (int wide = 0; wide < 2; ++wide) {
            const Run normal = run(op, wide, false, false, addressRegister);
            const Run withDma = run(op, wide, false, true, addressRegister);
            EXPECT_EQ(normal.cycles - withDma.cycles, (wide ? 2 : 1) * ioPage) << op.name << " " << (wide ? 16 : 8);
            EXPECT_EQ(text(withDma.accesses), text(normal.accesses)) << op.name << ": the write still happens";
        }
    }
}

// INC a, DEC a and ROR a charge their internal operation before the read; ASL a, LSR a and ROL a
// after the write. TRB a likewise reads one internal operation later than TSB a.
TEST_F(ReadModifyWrite, InternalOperationPlaceIsVisibleToATimedRegister) {
    auto readTime = [&](uint8_t opcode) {
        for (const Opcode& op : kOpcodes)
            if (op.opcode == opcode) {
                const Run r = run(op, false, false, false, clockRegister);
                EXPECT_FALSE(r.accesses.empty()) << op.name;
                return r.accesses.empty() ? -1 : int(r.accesses[0].value);
            }
        return -1;
    };
    const int internal = CPU::internalCycle >> 8;
    // Opcode, two operand bytes and the read's own charge: 2048 + 4096 + 1536 units = 30 master cycles.
    const int early = (2048 + 2 * 2048 + 1536) >> 8;
    for (uint8_t opcode : {0x0E, 0x4E, 0x2E, 0x0C}) EXPECT_EQ(readTime(opcode), early) << "opcode " << int(opcode);
    for (uint8_t opcode : {0xEE, 0xCE, 0x6E, 0x1C})
        EXPECT_EQ(readTime(opcode), early + internal) << "opcode " << int(opcode);
}

// The written value comes from the one read: INC of the register pair $2140/$2141 ($4140 + 1).
TEST_F(ReadModifyWrite, WrittenValueComesFromTheRead) {
    const Run inc16 = run(kOpcodes[16], true, false, false, addressRegister);
    EXPECT_EQ(text(inc16.accesses), " R2140=40 R2141=41 W2140=41 W2141=41");
    const Run trb8 = run(kOpcodes[27], false, true, false, addressRegister);
    EXPECT_EQ(text(trb8.accesses), " R2140=40 W2140=40");  // $40 AND NOT $0F
    const Run tsb8 = run(kOpcodes[25], false, true, false, addressRegister);
    EXPECT_EQ(text(tsb8.accesses), " R2140=40 W2140=4F");
}

}  // namespace
}  // namespace KMRD::test
