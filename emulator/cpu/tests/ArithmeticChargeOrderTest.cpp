// Where the direct-page penalty and the pointer charges fall relative to the pointer read, seen by
// a picture-unit register that answers with the master-cycle count at the moment it is read. The
// pointer lies at $00:2140 (D = $2101, d = $3F; D's low byte is not zero, so the penalty is one
// internal operation).

#include "emulator/cpu/tests/CpuHarness.h"

namespace KMRD::test {
namespace {

System* g_clockSystem = nullptr;

uint8_t clockRegister(fakes::Unit, uint16_t) { return uint8_t(g_clockSystem->cycles >> 8); }

class ChargeOrder : public CpuHarness {};

TEST_F(ChargeOrder, PenaltyAndPointerChargesAroundThePointerRead) {
    enum class Penalty : uint8_t { BeforePointer, AfterPointer, None };
    struct Row {
        uint8_t opcode;
        CPU::Handler handler;
        const char* name;
        int pointerBytes;  // 0: the pointer's charges follow its read
        Penalty penalty;
    };
    const Row rows[] = {
        {0x72, &CPU::do72, "ADC (d)", 2, Penalty::BeforePointer},
        {0x71, &CPU::do71, "ADC (d),y", 2, Penalty::AfterPointer},
        {0x67, &CPU::do67, "ADC [d]", 3, Penalty::AfterPointer},
        {0xE7, &CPU::doE7, "SBC [d]", 3, Penalty::BeforePointer},
        {0xC7, &CPU::doC7, "CMP [d]", 3, Penalty::BeforePointer},
        {0x77, &CPU::do77, "ADC [d],y", 3, Penalty::AfterPointer},
        {0x32, &CPU::do32, "AND (d)", 2, Penalty::BeforePointer},
        {0x12, &CPU::do12, "ORA (d)", 2, Penalty::AfterPointer},
        {0x52, &CPU::do52, "EOR (d)", 2, Penalty::BeforePointer},
        {0x27, &CPU::do27, "AND [d]", 3, Penalty::BeforePointer},
        {0x07, &CPU::do07, "ORA [d]", 3, Penalty::AfterPointer},
        {0x47, &CPU::do47, "EOR [d]", 3, Penalty::BeforePointer},
        {0x37, &CPU::do37, "AND [d],y", 3, Penalty::AfterPointer},
        {0x73, &CPU::do73, "ADC (d,s),y", 0, Penalty::None},
        {0xD3, &CPU::doD3, "CMP (d,s),y", 0, Penalty::None},
    };
    for (const Row& row : rows) {
        install(row.opcode, row.handler);
        poke(0x7E8000, row.opcode);
        poke(0x7E8001, 0x3F);
        CpuRegisters r;
        r.d = 0x2101;
        r.s = 0x2101;
        r.p = kM8;
        setRegisters(*sys, r);
        g_clockSystem = sys.get();
        fakes::FakeLog::reset();
        fakes::FakeLog::responder = clockRegister;
        sys->cycles = 0;
        sys->step();
        ASSERT_FALSE(fakes::FakeLog::accesses.empty()) << row.name;
        const auto& first = fakes::FakeLog::accesses[0];
        EXPECT_EQ(first.address, 0x2140) << row.name;
        const int32_t expected = 2048 + 2048 + (row.penalty == Penalty::BeforePointer ? CPU::internalCycle : 0) +
                                 row.pointerBytes * 1536;
        EXPECT_EQ(int(first.value), expected >> 8) << row.name;
        fakes::FakeLog::reset();
    }
}

}  // namespace
}  // namespace KMRD::test
