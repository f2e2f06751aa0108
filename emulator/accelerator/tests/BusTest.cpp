// The accelerator's bus at its edges: words across pages and kinds, the ends of I-RAM and BW-RAM,
// writes to ROM, and the program bank's carry byte; and its in-line I-RAM path against the page kind.

#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "emulator/accelerator/tests/Kx1TestSystem.h"
#include "emulator/accelerator/KX1Step.h"
#include "emulator/cpu/RunLoops.h"

namespace KMRD::test {
namespace {

constexpr uint8_t kOpenBus = 0xA7;

uint8_t iramByte(uint32_t i) { return uint8_t(i * 7 + 3); }
uint8_t bwramByte(uint32_t i) { return uint8_t(i * 13 + (i >> 8) + 1); }
uint16_t word(uint8_t low, uint8_t high) { return uint16_t(low | high << 8); }

class Kx1Bus : public Kx1Test {
protected:
    // BW-RAM of 1 KiB << ramSizeByte on a 1 MiB image, every byte patterned.
    void mapWith(uint8_t ramSizeByte) {
        mapAccelerator(1u << 20, ramSizeByte);
        for (uint32_t i = 0; i < iram.size(); ++i) iram[i] = iramByte(i);
        for (uint32_t i = 0; i < cartridgeRam.size(); ++i) cartridgeRam[i] = bwramByte(i);
        kx1().openBus = kOpenBus;
    }
};

TEST_F(Kx1Bus, EdgeCases) {
    struct Row {
        const char* name;
        uint8_t ramSizeByte;
        std::function<uint32_t(KX1&)> run;
        uint32_t expected;
    };
    const Row rows[] = {
        {"read16 $00:2FFF: a register-page byte, then I-RAM's first", 5,
         [](KX1& k) { return uint32_t(Cpu::read16(k, 0x002FFF)); }, word(kOpenBus, iramByte(0))},
        {"read16 $00:3FFF: past I-RAM, then the unmapped $4000", 5,
         [](KX1& k) { return uint32_t(Cpu::read16(k, 0x003FFF)); }, word(kOpenBus, kOpenBus)},
        {"read16 $00:2300: two register reads", 5,
         [](KX1& k) {
             k.cpuStatus = 0x12;  // $2300
             k.kx1Status = 0x34;  // $2301
             return uint32_t(Cpu::read16(k, 0x002300));
         },
         word(0x12, 0x34)},
        {"read16 $00:21FE: below the registers", 5,
         [](KX1& k) { return uint32_t(Cpu::read16(k, 0x0021FE)); }, word(kOpenBus, kOpenBus)},
        {"read16 $40:0FFF: the high byte from the next page", 8,
         [](KX1& k) { return uint32_t(Cpu::read16(k, 0x400FFF)); },
         word(bwramByte(0x0FFF), bwramByte(0x1000))},
        {"read16 $40:FFFF: the high byte from $41:0000", 8,
         [](KX1& k) { return uint32_t(Cpu::read16(k, 0x40FFFF)); },
         word(bwramByte(0xFFFF), bwramByte(0x10000))},
        {"read16 $00:07FF: the last I-RAM byte, then open bus", 5,
         [](KX1& k) { return uint32_t(Cpu::read16(k, 0x0007FF)); }, word(iramByte(0x7FF), kOpenBus)},
        {"write16 $00:07FF: the high byte is dropped", 5,
         [this](KX1& k) {
             Cpu::write16(k, 0x0007FF, 0x1234);
             return uint32_t(iram[0x7FF] | iram[0] << 8);
         },
         uint32_t(0x34 | iramByte(0) << 8)},
        {"read16 at the last byte of 2 KiB BW-RAM: the high byte from BW-RAM 0", 1,
         [](KX1& k) { return uint32_t(Cpu::read16(k, 0x4007FF)); }, word(bwramByte(0x7FF), bwramByte(0))},
        {"write16 at the last byte of 2 KiB BW-RAM: the high byte to BW-RAM 0", 1,
         [this](KX1& k) {
             Cpu::write16(k, 0x4007FF, 0x1234);
             return uint32_t(cartridgeRam[0x7FF] | cartridgeRam[0] << 8 | cartridgeRam[0x800] << 16);
         },
         uint32_t(0x34 | 0x12 << 8 | bwramByte(0x800) << 16)},
        {"read16 without BW-RAM: both bytes from BW-RAM 0", 0,
         [](KX1& k) { return uint32_t(Cpu::read16(k, 0x412345)); }, word(bwramByte(0), bwramByte(0))},
        {"writes to ROM change nothing", 5,
         [this](KX1& k) {
             const std::vector<uint8_t> before = image;
             Cpu::write8(k, 0x00, 0x8000, 0x11);
             Cpu::write16(k, 0x808123, 0x2233);
             Cpu::write16(k, 0xC0FFFF, 0x4455);  // across into $C1:0000
             return uint32_t(image == before);
         },
         1},
        {"a step at pbr $0100 fetches from bank $00", 5,
         [](KX1& k) {
             k.pages.accessTime[pageIndex(0x01, 0x8000)] = 999;  // bank $01 would show in the charge
             k.held = 0;
             const uintptr_t rom = k.pages.read[pageIndex(0x00, 0x8000)];
             if (!isHostEntry(rom)) return 0u;
             hostBlock(rom)[0] = 0xEA;  // NOP, which charges io
             k.pbr = 0x0100;
             k.pc = 0x8000;
             k.cycles = 0;
             runloop::stepAccelerator(k);
             return uint32_t(k.cycles - int32_t(k.io));
         },
         512},
    };
    for (const Row& row : rows) {
        SetUp();  // a fresh console for each row
        mapWith(row.ramSizeByte);
        EXPECT_EQ(row.run(kx1()), row.expected) << row.name;
    }
}

// The bus serves I-RAM pages in line; the page kind's own functions are the reference. Random byte and
// word accesses over both I-RAM pages of random system banks, at every offset (past I-RAM, and words
// at its last byte, included), on two copies of I-RAM.
TEST_F(Kx1Bus, InlineIramAccessesMatchThePageKind) {
    mapWith(5);
    KX1& k = kx1();
    std::vector<uint8_t> reference = iram;
    std::mt19937 random(7103);
    for (int i = 0; i < 100'000; ++i) {
        const uint8_t bank = uint8_t((random() & 0x3F) | (random() & 0x80));
        const uint16_t address = uint16_t((random() & 1 ? 0x3000 : 0x0000) | (random() & 0xFFF));
        const uint32_t address24 = uint32_t(bank) << 16 | address;
        const uint16_t value = uint16_t(random());
        k.openBus = uint8_t(random());
        const unsigned operation = random() % 5;
        // A word at the page's last byte is split by the bus before any page kind is asked.
        if ((operation == 1 || operation == 3) && (address & 0xFFF) == 0xFFF) continue;
        uint32_t inLine = 0, byKind = 0;
        switch (operation) {
            case 0:
                inLine = Cpu::read8(k, bank, address);
                k.iram = reference.data();
                byKind = Cpu::readSpecial(k, kPageAcceleratorIram, bank, address);
                break;
            case 1:
                inLine = Cpu::read16(k, address24);
                k.iram = reference.data();
                byKind = Cpu::read16Special(k, kPageAcceleratorIram, address24);
                break;
            case 2:
                Cpu::write8(k, bank, address, uint8_t(value));
                k.iram = reference.data();
                Cpu::writeSpecial(k, kPageAcceleratorIram, bank, address, uint8_t(value));
                break;
            case 3:
                Cpu::write16(k, address24, value);
                k.iram = reference.data();
                Cpu::write16Special(k, kPageAcceleratorIram, address24, value);
                break;
            default:
                inLine = runloop::fetchAcceleratorOpcode(k, bank, address,
                                                         k.pages.read[pageIndex(bank, address)]);
                k.iram = reference.data();
                byKind = Cpu::readSpecial(k, kPageAcceleratorIram, bank, address);
                break;
        }
        k.iram = iram.data();
        ASSERT_EQ(inLine, byKind) << "operation " << operation << " at $" << std::hex << address24;
        ASSERT_EQ(iram, reference) << "operation " << operation << " at $" << std::hex << address24;
    }
}

}  // namespace
}  // namespace KMRD::test
