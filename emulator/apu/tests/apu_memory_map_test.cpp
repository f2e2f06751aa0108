// The sound CPU's memory map, I/O page, ports and reset, as one table of cases.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "emulator/apu/tests/apu_line_driver.h"

namespace KMRD {
namespace {

// One named check. `run` gets a freshly reset unit, and TEST(memory_map, Cases) prints the
// returned text next to `name` when it is not empty.
struct MemoryCase {
    const char* name;
    std::function<std::string(AudioUnit&)> run;  // returns "" when the case holds, else what was seen
};

// Turns a condition into a case result: empty when it holds, otherwise the observation. `seen` is
// built even when it is not used.
std::string expect(bool ok, const std::string& seen) {
    return ok ? std::string() : seen;
}

// Formats as uppercase hex after a `$`, e.g. 0xFFC0 gives "$FFC0". Sixteen bytes hold that prefix,
// any 32-bit value and the terminator.
std::string hex(unsigned value) {
    char text[16];
    std::snprintf(text, sizeof text, "$%X", value);
    return text;
}

const MemoryCase kCases[] = {
    {"target 0 gives 256 steps",
     [](AudioUnit& u) {
         u.cpu.writeIO(0xFA, 0);
         u.cpu.writeIO(0xFC, 0);
         // Bits 0 and 2 of $F1 start timers 0 and 2. With target 0 both are expected to count a
         // full 256, giving period 2048 for timer 0 and 256 for timer 2. The target byte in ram
         // stays 0.
         u.cpu.writeIO(0xF1, 0x05);
         return expect(u.cpu.timers[0].period == 2048 && u.cpu.timers[2].period == 256 && u.cpu.ram[0xFA] == 0,
                       "periods " + std::to_string(u.cpu.timers[0].period) + ", " +
                           std::to_string(u.cpu.timers[2].period));
     }},
    {"target write while stopped only stores target",
     [](AudioUnit& u) {
         // A copy of the whole CPU record, so the schedule fields can be compared after the write.
         const SoundCPU before = u.cpu;
         u.cpu.writeIO(0xFB, 0x10);
         const SoundCPU& c = u.cpu;
         // After reset $F1 holds 0x80, so timer 1 is stopped. The byte 0x10 is expected to become
         // target 128 (8 times the byte), with no period and no change to the timer schedule.
         return expect(c.timers[1].target == 128 && c.timers[1].period == 0 && c.ram[0xFB] == 0x10 &&
                           c.nextTimer == before.nextTimer && c.timerLines == before.timerLines &&
                           c.timerOffset == before.timerOffset && c.timerClock == before.timerClock,
                       "target " + std::to_string(c.timers[1].target) + " period " +
                           std::to_string(c.timers[1].period) + " nextTimer " + std::to_string(c.nextTimer));
     }},
    {"target change of a running timer re-plans",
     [](AudioUnit& u) {
         u.cpu.writeIO(0xFC, 100);
         // 0x04 starts timer 2 alone, at target 100.
         u.cpu.writeIO(0xF1, 0x04);
         const uint32_t clockBefore = u.cpu.timerClock;
         // Lowering the target of a running timer is expected to set period 50, make timer 2 the
         // next timer, and take the 50 off timerClock.
         u.cpu.writeIO(0xFC, 50);
         return expect(u.cpu.timers[2].period == 50 && u.cpu.nextTimer == 2 && u.cpu.timerClock == clockBefore - 50,
                       "period " + std::to_string(u.cpu.timers[2].period) + " clock " +
                           std::to_string(u.cpu.timerClock) + " was " + std::to_string(clockBefore));
     }},
    {"$FD read clears the counter, writes are ignored",
     [](AudioUnit& u) {
         u.cpu.ram[0xFD] = 5;
         // $FD takes no write, so the 5 already in ram survives. The first read returns it and
         // clears it, so the second read gives 0.
         u.cpu.writeIO(0xFD, 9);
         const uint8_t first = u.cpu.read8(0xFD);
         const uint8_t second = u.cpu.read8(0xFD);
         return expect(first == 5 && second == 0, "reads " + std::to_string(first) + ", " + std::to_string(second));
     }},
    {"boot ROM overlays reads, writes reach ram",
     [](AudioUnit& u) {
         // While the boot ROM is on after reset, a write at $FFC0 lands in ram but reads see the
         // ROM's first byte. Clearing $F1 bit 7 turns the ROM off and exposes the 0x12 beneath.
         u.cpu.writeIO(0xFFC0, 0x12);
         const uint8_t withRom = u.cpu.read8(0xFFC0);
         const uint8_t ramByte = u.cpu.ram[0xFFC0];
         u.cpu.writeIO(0xF1, 0x00);
         const uint8_t withoutRom = u.cpu.read8(0xFFC0);
         return expect(withRom == SoundCPU::s_bootRom[0] && ramByte == 0x12 && withoutRom == 0x12 &&
                           u.cpu.bootRomEnabled == 0,
                       "with ROM " + hex(withRom) + " ram " + hex(ramByte) + " without " + hex(withoutRom));
     }},
    {"read16 at $FFFF takes its high byte from $0000",
     [](AudioUnit& u) {
         // The ROM is turned off first, because $FFFF lies in the ROM's range and would otherwise
         // read from it.
         u.cpu.writeIO(0xF1, 0x00);
         u.cpu.ram[0xFFFF] = 0x34;
         u.cpu.ram[0x0000] = 0x12;
         // The little-endian read wraps the address: the low byte comes from $FFFF and the high
         // byte from $0000, giving 0x1234.
         const uint16_t value = u.cpu.read16(0xFFFF);
         return expect(value == 0x1234, hex(value));
     }},
    {"read16 at $F3 reads the DSP register then ram[$F4]",
     [](AudioUnit& u) {
         u.cpu.ram[0xF2] = 0x8C;  // bit 7 ignored: register $0C
         u.dsp.regs[0x0C] = 0x55;
         u.cpu.ram[0xF3] = 0xEE;
         u.cpu.ram[0xF4] = 0x66;
         // The low byte comes from the DSP register selected by $F2 (the 0xEE in ram is not seen).
         // The high byte is ram[$F4].
         const uint16_t value = u.cpu.read16(0xF3);
         return expect(value == 0x6655, hex(value));
     }},
    {"$F3 write reaches the DSP and leaves ram unchanged",
     [](AudioUnit& u) {
         u.cpu.ram[0xF3] = 0x11;
         u.cpu.ram[0xF2] = 0x2C;
         // The register is picked by ram[$F2] = $2C. ram[$F3] keeps its 0x11.
         u.cpu.writeIO(0xF3, 0x77);
         return expect(u.cpu.ram[0xF3] == 0x11 && u.dsp.regs[0x2C] == 0x77,
                       "ram " + hex(u.cpu.ram[0xF3]) + " reg " + hex(u.dsp.regs[0x2C]));
     }},
    {"$F4 write changes only outPorts",
     [](AudioUnit& u) {
         u.cpu.ram[0xF4] = 0x22;
         u.cpu.writeIO(0xF4, 0x99);
         u.cpu.writeIO(0xF7, 0x42);
         // Writes to $F4..$F7 go to outPorts[0..3] only. Ram keeps what the other side wrote, so
         // reading $F4 still gives 0x22 and $F7 stays 0.
         return expect(u.cpu.ram[0xF4] == 0x22 && u.cpu.read8(0xF4) == 0x22 && u.cpu.outPorts[0] == 0x99 &&
                           u.cpu.outPorts[1] == 0 && u.cpu.outPorts[3] == 0x42 && u.cpu.ram[0xF7] == 0,
                       "ram " + hex(u.cpu.ram[0xF4]) + " out0 " + hex(u.cpu.outPorts[0]));
     }},
    {"$F1 bits 4 and 5 clear the input ports",
     [](AudioUnit& u) {
         for (int i = 0; i < 4; ++i) u.cpu.ram[0xF4 + i] = static_cast<uint8_t>(0x10 + i);
         u.cpu.writeIO(0xF1, 0x10);
         // Bit 4 clears $F4 and $F5 only, since $F6 still holds 0x12. The next write's bit 5
         // clears $F6 and $F7, and $F1 itself keeps the byte written.
         const bool low = u.cpu.ram[0xF4] == 0 && u.cpu.ram[0xF5] == 0 && u.cpu.ram[0xF6] == 0x12;
         u.cpu.writeIO(0xF1, 0x20);
         return expect(low && u.cpu.ram[0xF6] == 0 && u.cpu.ram[0xF7] == 0 && u.cpu.ram[0xF1] == 0x20,
                       "ports " + hex(u.cpu.ram[0xF4]) + " " + hex(u.cpu.ram[0xF6]));
     }},
    {"plain I/O bytes and page 1 are RAM",
     [](AudioUnit& u) {
         u.cpu.writeIO(0xF0, 0x0A);
         u.cpu.writeIO(0xF8, 0x0B);
         u.cpu.writeIO(0x01F3, 0x0C);
         u.cpu.writeIO(0x01FD, 0x0D);
         // $F0 and $F8 behave as ram, and $01F3 and $01FD do not mirror the I/O registers at $F3
         // and $FD.
         return expect(u.cpu.read8(0xF0) == 0x0A && u.cpu.read8(0xF8) == 0x0B && u.cpu.read8(0x01F3) == 0x0C &&
                           u.cpu.read8(0x01FD) == 0x0D && u.cpu.read8(0x01FD) == 0x0D,
                       "page 1 byte " + hex(u.cpu.ram[0x01FD]));
     }},
    {"addressing: fetch8 with P, dp+X wraps in the page, [dp]+Y wraps at 16 bits",
     [](AudioUnit& u) {
         u.cpu.writeIO(0xF1, 0x00);
         u.cpu.pc = 0x0300;
         u.cpu.ram[0x0300] = 0x40;
         u.cpu.ram[0x0301] = 0xF0;
         u.cpu.ram[0x0302] = 0x20;
         // With P set, the direct page is page 1, so the fetched $40 becomes $140.
         u.cpu.psw = SoundCPU::kFlagP;
         const uint16_t direct = u.cpu.fetch8();
         u.cpu.x = 0x20;
         const uint16_t directX = u.cpu.readDirectX();  // ($F0 + $20) & $FF + $100
         u.cpu.psw = 0;
         u.cpu.ram[0x20] = 0xF0;
         u.cpu.ram[0x21] = 0xFF;
         u.cpu.y = 0x20;
         // This fetches the third byte, $20. P is now clear, so the pointer is read from
         // $0020..$0021 as $FFF0, and adding Y = $20 wraps to $0010. Three fetches leave pc at
         // $0303.
         const uint16_t indirectY = u.cpu.readIndirectY();
         return expect(direct == 0x140 && directX == 0x110 && indirectY == 0x0010 && u.cpu.pc == 0x0303,
                       hex(direct) + " " + hex(directX) + " " + hex(indirectY));
     }},
    {"readBitAddress splits address and bit",
     [](AudioUnit& u) {
         u.cpu.pc = 0x0400;
         u.cpu.ram[0x0400] = 0x34;
         u.cpu.ram[0x0401] = 0xB2;  // bit 5, address $1234
         uint8_t mask = 0;
         // The operand 0xB234 splits into its top 3 bits (0xB234 >> 13 = 5, mask 0x20) and its low
         // 13 bits ($1234). The two fetched bytes move pc to $0402.
         const uint16_t address = u.cpu.readBitAddress(mask);
         return expect(address == 0x1234 && mask == 0x20 && u.cpu.pc == 0x0402, hex(address) + " mask " + hex(mask));
     }},
    {"push16 stays in page 1",
     [](AudioUnit& u) {
         u.cpu.sp = 0x00;
         // At sp 0 the high byte goes to $0100. sp then wraps to $FF inside page 1, the low byte
         // lands at $01FF, and sp ends at $FE.
         u.cpu.push16(0xABCD);
         return expect(u.cpu.ram[0x0100] == 0xAB && u.cpu.ram[0x01FF] == 0xCD && u.cpu.sp == 0xFE,
                       hex(u.cpu.ram[0x0100]) + " " + hex(u.cpu.ram[0x01FF]) + " sp " + hex(u.cpu.sp));
     }},
    {"reset: RAM pattern, boot ROM, vector, registers",
     [](AudioUnit& u) {
         // Samples the reset fill at the edges of its runs: 0 at $0000, $FF at $0020 and $1F3F, 0
         // at $1F40.
         const bool pattern = u.cpu.ram[0x0000] == 0x00 && u.cpu.ram[0x0020] == 0xFF && u.cpu.ram[0x1F3F] == 0xFF &&
                              u.cpu.ram[0x1F40] == 0x00;
         // Beyond the CPU registers, reset is also expected to zero the DSP's write index, leave
         // the line step at 133382 and set flgMute.
         return expect(pattern && u.cpu.pc == 0xFFC0 && u.cpu.sp == 0xFF && u.cpu.ram[0xF1] == 0x80 &&
                           u.cpu.bootRomEnabled == 1 && u.cpu.nextTimer == SoundCPU::kNoTimer &&
                           u.cpu.timers[1].target == 1 && u.cpu.ram[0xF4] == 0 && u.cpu.ram[0xF7] == 0 &&
                           u.dsp.ringWrite == 0 && SoundDSP::s_lineStep == 133382 && u.dsp.flgMute == 1,
                       "pc " + hex(u.cpu.pc) + " pattern " + std::to_string(pattern));
     }},
};

TEST(memory_map, Cases) {
    // Each case gets its own unit, so no case sees another's writes.
    for (const MemoryCase& c : kCases) {
        auto unit = test::makeResetUnit();
        const std::string seen = c.run(*unit);
        EXPECT_EQ(seen, "") << c.name;
    }
}

TEST(memory_map, ResetClearsRamForTitlesWithoutPattern) {
    struct Row { uint16_t title; uint8_t at20; };
    const Row rows[] = {{4000, 0xFF}, {4316, 0x00}, {4318, 0x00}, {4363, 0x00}, {4365, 0x00}, {4366, 0xFF}};
    for (const Row& row : rows) {
        // s_titleNumber is static, so it is set before the unit is built and put back to 0 below
        // for the tests that follow.
        SoundCPU::s_titleNumber = row.title;
        auto unit = test::makeResetUnit();
        // Only titles 4000 and 4366 keep $FF at $0020. The other listed titles get 0 there, and
        // every row still starts at the reset vector.
        EXPECT_EQ(unit->cpu.ram[0x20], row.at20) << "title " << row.title;
        EXPECT_EQ(unit->cpu.pc, 0xFFC0) << "title " << row.title;
    }
    SoundCPU::s_titleNumber = 0;
}

TEST(memory_map, ResetKeepsDspPointersAndClearsCounters) {
    auto unit = test::makeResetUnit();
    unit->portClearCountdown = 7;
    unit->t4363_guardFF14 = 9;
    unit->dsp.ringWrite = 100;
    int16_t* const ring = unit->dsp.ring;
    // The counters and write index are dirtied before this second reset. The ring pointer and the
    // DSP's self pointer set up by makeResetUnit must survive it.
    unit->cpu.reset();
    EXPECT_EQ(unit->dsp.ring, ring);
    EXPECT_EQ(unit->dsp.self, &unit->dsp);
    // The ring starts on a 32-byte boundary, and kRingSamples samples from there still end inside
    // ringStorage.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(ring) % 32, 0u);
    EXPECT_LE(reinterpret_cast<uint8_t*>(ring + SoundDSP::kRingSamples),
              reinterpret_cast<uint8_t*>(unit->dsp.ringStorage) + sizeof unit->dsp.ringStorage);
    EXPECT_EQ(unit->dsp.ringWrite, 0);
    EXPECT_EQ(unit->portClearCountdown, 0u);
    EXPECT_EQ(unit->t4363_guardFF14, 0u);
}

}  // namespace
}  // namespace KMRD
