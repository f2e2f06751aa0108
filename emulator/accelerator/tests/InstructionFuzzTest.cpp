// Random instructions of the complete table in every width-mode row, on random registers (a program
// bank with a carry byte included) and random pending interrupts, over a memory map with random page
// kinds, times and host blocks: every instruction and interrupt entry stays inside the buffers behind
// the map (run under AddressSanitizer in the checked build; every buffer is allocated to its exact
// size). S is random or one of the edges of bank 0 and of page 1; a title with BRK traps runs now and
// then a BRK at one of its trap addresses; after each instruction the width mode must agree with E, M
// and X.
// Then runs of control-flow instructions only, and read-modify-write instructions aimed at every page
// kind the accelerator's bus serves.

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <random>
#include <vector>

#include "emulator/accelerator/tests/Kx1TestSystem.h"

namespace KMRD::test {
namespace {

constexpr int kInstructionsPerRow = 100'000;
constexpr int kRemapEvery = 256;
constexpr int kPagesPerRemap = 64;
constexpr int kBlocks = 8;
// Stack pointers where a push or pull wraps around bank 0 or leaves page 1 in emulation mode.
constexpr uint16_t kStackEdges[] = {0x0000, 0x0001, 0xFFFE, 0xFFFF, 0x00FF, 0x0100, 0x0101, 0x01FE, 0x01FF, 0x0200};
// The BRK trap addresses of titles 4255 and 4256.
constexpr uint32_t kTrapAddresses[] = {0xD5101C, 0xD510C5, 0x00A901, 0xD19F7A, 0xCF6378};
constexpr uint16_t kFuzzTitles[] = {4000, 4255, 4256};

class Kx1InstructionFuzz : public Kx1Test {
protected:
    std::vector<std::unique_ptr<uint8_t[]>> blocks;
};

TEST_F(Kx1InstructionFuzz, RandomInstructionsStayInsideTheBuffers) {
    std::mt19937 random(20250311);
    auto pick = [&](uint32_t n) { return uint32_t(random() % n); };
    const uint8_t ramSizes[4] = {1, 3, 5, 8};

    const auto savedHook = KX1::s_flashFilterCountdownHook;
    KX1::s_flashFilterCountdownHook = [](int32_t) {};
    static const uint16_t kTestColours[6] = {1, 2, 3, 4, 5, 6};
    for (unsigned row = 0; row < 4; ++row) {
        SetUp();  // a fresh console for each row
        CPU::internalCycle = 0x800;
        mapAccelerator(1u << 20, ramSizes[row]);
        System::s_load.titleNumber = kFuzzTitles[row % std::size(kFuzzTitles)];
        KX1& k = kx1();
        k.titleColours = kTestColours;
        for (uint8_t& b : iram)
            b = uint8_t(random());
        for (uint8_t& b : cartridgeRam)
            b = uint8_t(random());
        blocks.clear();
        for (int i = 0; i < kBlocks; ++i) {
            blocks.push_back(std::make_unique<uint8_t[]>(0x1000));
            for (int j = 0; j < 0x1000; ++j)
                blocks.back()[j] = uint8_t(random());
        }

        for (int i = 0; i < kInstructionsPerRow; ++i) {
            if (i % kRemapEvery == 0) {
                // Any page kind (the unused numbers read open bus), or a block of our own.
                for (int n = 0; n < kPagesPerRemap; ++n) {
                    const uint32_t page = pick(kPageCount);
                    const uintptr_t entry = pick(3) == 0 ? hostEntry(blocks[pick(kBlocks)].get()) : pick(16);
                    k.pages.read[page] = entry;
                    k.pages.write[page] = pick(4) == 0 ? uintptr_t(pick(16)) : entry;
                    k.pages.accessTime[page] = int16_t(pick(4097));
                }
            }
            k.a = uint16_t(random());
            k.x = uint16_t(random());
            k.y = uint16_t(random());
            k.d = uint16_t(random());
            k.s = pick(4) == 0 ? kStackEdges[pick(std::size(kStackEdges))] : uint16_t(random());
            k.dbr = uint8_t(random());
            k.pbr = uint16_t(random());
            k.pc = uint16_t(random());
            k.openBus = uint8_t(random());
            k.flagE = row == 2 ? uint8_t(pick(2)) : 0;
            // D on every other instruction, so the decimal paths of ADC and SBC run as often as the binary.
            Cpu::setP(k, uint8_t((random() & 0xC7) | (i & 1 ? 0x08 : 0) | (rowHasWideA(row) ? 0 : 0x20) |
                                 (rowHasNarrowIndex(row) ? 0x10 : 0)));
            ASSERT_EQ(k.widthMode, row);
            k.dpPenalty = (k.d & 0xFF) ? 0x800 : 0;
            k.dpIndexPenalty = k.dpPenalty + 0x800;
            // Interrupts pending with random delays and sources, WAI's state random.
            k.interruptPending = uint8_t(random() & 0xC0);
            k.irqSource = uint8_t(random() & 0xC0);
            k.nmiDelay = int32_t(pick(3));
            k.irqDelay = int32_t(pick(3));
            k.waiting = uint8_t(pick(2));
            if (pick(16) == 0) {
                // A BRK at a trap address, with its operands random.
                const uint32_t at = kTrapAddresses[pick(std::size(kTrapAddresses))];
                k.pbr = uint16_t(at >> 16);
                k.pc = uint16_t(at);
                const uint32_t page = pageIndex(at);
                k.pages.read[page] = hostEntry(blocks[pick(kBlocks)].get());
                uint8_t* code = hostBlock(k.pages.read[page]);
                code[at & 0xFFF] = 0x00;
                for (uint32_t j = 1; j < 4 && (at & 0xFFF) + j < 0x1000; ++j) code[(at & 0xFFF) + j] = uint8_t(random());
            } else if (pick(2)) {
                // Half the time the instruction runs from one of our blocks, so every opcode comes up.
                const uint32_t page = pageIndex(uint8_t(k.pbr), k.pc);
                k.pages.read[page] = hostEntry(blocks[pick(kBlocks)].get());
                uint8_t* code = hostBlock(k.pages.read[page]);
                for (uint32_t j = 0; j < 4 && (k.pc & 0xFFF) + j < 0x1000; ++j)
                    code[(k.pc & 0xFFF) + j] = uint8_t(random());
            }
            k.held = 0;
            k.cycles = 0;
            Cpu::step(k);
            sys->tickKX1Interrupts();
            // Nothing an instruction and an interrupt entry charge comes near this: four reads at the
            // longest page time, an operand, both penalties and a few internal operations.
            ASSERT_GE(k.cycles, 0);
            ASSERT_LT(k.cycles, 16 * 4096 + 8 * 0x800) << "row " << row << " instruction " << i;
            ASSERT_EQ(k.widthMode, widthModeOf(k.flagE, k.flagM, k.flagX)) << "row " << row << " instruction " << i;
            ASSERT_EQ(k.wideA, rowHasWideA(k.widthMode) ? 1 : 0) << "row " << row << " instruction " << i;
            ASSERT_EQ(k.narrowIndex, rowHasNarrowIndex(k.widthMode) ? 2 : 0) << "row " << row << " instruction " << i;
        }
    }
    KX1::s_flashFilterCountdownHook = savedHook;
}

// Runs of branches, jumps, calls, returns and block moves, each instruction going on from where the
// last one left the program word: a program bank with a carry byte ($01FF, $FFFF...) runs on, every
// lookup taking the bank from the low byte. An instruction that sets the bank clears the carry byte.
TEST_F(Kx1InstructionFuzz, RandomFlowRunsTakeTheBankFromItsLowByte) {
    constexpr uint8_t kFlowOpcodes[] = {0x10, 0x30, 0x50, 0x70, 0x90, 0xB0, 0xD0, 0xF0, 0x80, 0x82, 0x4C, 0x6C,
                                        0x7C, 0x5C, 0xDC, 0x20, 0xFC, 0x22, 0x60, 0x6B, 0x44, 0x54, 0xEA};
    constexpr uint8_t kSettingTheBank[] = {0x80, 0x82, 0x5C, 0xDC, 0x22, 0x6B};
    constexpr uint16_t kCarriedBanks[] = {0x01FF, 0xFFFF, 0x0100, 0x00FF, 0xFF00};
    std::mt19937 random(20250612);
    auto pick = [&](uint32_t n) { return uint32_t(random() % n); };

    for (unsigned row = 0; row < 4; ++row) {
        SetUp();
        CPU::internalCycle = 0x800;
        mapAccelerator(1u << 20, 5);
        KX1& k = kx1();
        blocks.clear();
        for (int i = 0; i < kBlocks; ++i) {
            blocks.push_back(std::make_unique<uint8_t[]>(0x1000));
            for (int j = 0; j < 0x1000; ++j)
                blocks.back()[j] = uint8_t(random());
        }
        k.flagE = row == 2 ? 1 : 0;
        Cpu::setP(k, uint8_t((rowHasWideA(row) ? 0 : 0x20) | (rowHasNarrowIndex(row) ? 0x10 : 0)));
        k.held = 0;
        for (int i = 0; i < kInstructionsPerRow / 4; ++i) {
            if (i % kRemapEvery == 0) {
                k.pbr = kCarriedBanks[pick(std::size(kCarriedBanks))];
                k.pc = uint16_t(0xFFF0 + pick(16));
                for (int n = 0; n < kPagesPerRemap; ++n) {
                    const uint32_t page = pick(kPageCount);
                    k.pages.read[page] = pick(3) == 0 ? hostEntry(blocks[pick(kBlocks)].get()) : pick(16);
                    k.pages.accessTime[page] = int16_t(pick(4097));
                }
            }
            // A flow instruction and its operands at the program address, on blocks of our own.
            const uint32_t at = uint32_t(uint8_t(k.pbr)) << 16 | k.pc;
            for (uint32_t j = 0; j < 4; ++j) {
                const uint32_t address = (at + j) & 0xFFFFFF;
                uintptr_t& entry = k.pages.read[pageIndex(address)];
                if (!isHostEntry(entry)) entry = hostEntry(blocks[pick(kBlocks)].get());
                const uint8_t byte = j == 0 ? kFlowOpcodes[pick(std::size(kFlowOpcodes))] : uint8_t(random());
                hostBlock(entry)[address & 0xFFF] = byte;
            }
            const uint8_t opcode = hostBlock(k.pages.read[pageIndex(at)])[at & 0xFFF];
            k.x = uint16_t(random());
            k.a = pick(8) == 0 ? 0xFFFF : uint16_t(random());
            k.s = kStackEdges[pick(std::size(kStackEdges))];
            k.branchSkip = uint8_t(pick(4) == 0);
            k.cycles = 0;
            Cpu::step(k);
            ASSERT_GE(k.cycles, 0);
            ASSERT_LT(k.cycles, 16 * 4096 + 8 * 0x800) << "row " << row << " instruction " << i;
            if (std::find(std::begin(kSettingTheBank), std::end(kSettingTheBank), opcode) !=
                std::end(kSettingTheBank)) {
                ASSERT_EQ(k.pbr >> 8, 0) << "opcode " << int(opcode) << " row " << row << " instruction " << i;
            }
            ASSERT_EQ(k.widthMode, row) << "row " << row << " instruction " << i;
        }
    }
}

// Read-modify-write at addresses on register, I-RAM, BW-RAM window, bitmap and unmapped pages, at the
// page's edges and around the end of I-RAM, in both widths: every read and write stays inside the
// buffers (the register writes may start transfers and conversions, which must stay inside too).
TEST_F(Kx1InstructionFuzz, ReadModifyWriteOnEveryPageKind) {
    constexpr uint8_t kModifyOpcodes[] = {0x06, 0x16, 0x0E, 0x1E, 0x46, 0x56, 0x4E, 0x5E, 0x26, 0x36, 0x2E, 0x3E,
                                          0x66, 0x76, 0x6E, 0x7E, 0xE6, 0xF6, 0xEE, 0xFE, 0xC6, 0xD6, 0xCE, 0xDE,
                                          0x04, 0x0C, 0x14, 0x1C};
    // Page kinds and the bank-0 page each is tried on ($2000 and $3000 the register and I-RAM pages).
    struct Target {
        uintptr_t kind;
        uint16_t page;
    };
    constexpr Target kTargets[] = {{kPagePictureIo, 0x2000},
                                   {kPageAcceleratorIram, 0x3000},
                                   {kPageAcceleratorRamWindow, 0x6000},
                                   {kPageAcceleratorBitmap, 0x5000},
                                   {kPageUnmapped, 0x4000}};
    constexpr uint16_t kOffsets[] = {0x000, 0x001, 0x7FE, 0x7FF, 0x800, 0xFFE, 0xFFF, 0x200, 0x300};
    std::mt19937 random(20250813);
    auto pick = [&](uint32_t n) { return uint32_t(random() % n); };

    for (unsigned row = 0; row < 4; ++row) {
        SetUp();
        CPU::internalCycle = 0x800;
        mapAccelerator(1u << 20, uint8_t(1 + row * 2));
        KX1& k = kx1();
        blocks.clear();
        blocks.push_back(std::make_unique<uint8_t[]>(0x1000));
        uint8_t* code = blocks.back().get();
        for (int i = 0; i < kInstructionsPerRow / 4; ++i) {
            const Target& t = kTargets[pick(std::size(kTargets))];
            // The target page and the one after it (a word at $xFFF reaches it) take the kind.
            for (uint32_t page : {uint32_t(t.page), uint32_t(t.page) + 0x1000u}) {
                k.pages.read[pageIndex(0, uint16_t(page))] = t.kind;
                k.pages.write[pageIndex(0, uint16_t(page))] = t.kind;
            }
            const uint16_t target = uint16_t(t.page | kOffsets[pick(std::size(kOffsets))]);
            const uint8_t opcode = kModifyOpcodes[pick(std::size(kModifyOpcodes))];
            // Indexed forms reach the target with X; direct-page forms through D.
            k.x = uint16_t(pick(2) ? 0 : pick(3));
            if (rowHasNarrowIndex(row)) k.x &= 0xFF;
            k.d = uint16_t(target - (k.x & 0xFF) - 0x10);
            k.dpPenalty = (k.d & 0xFF) ? 0x800 : 0;
            k.dpIndexPenalty = k.dpPenalty + 0x800;
            k.dbr = 0;
            k.a = uint16_t(random());
            k.openBus = uint8_t(random());
            k.pages.read[pageIndex(0x00E000)] = hostEntry(code);
            code[0] = opcode;
            code[1] = 0x10;
            const uint16_t absolute = uint16_t(target - (k.x & 0xFF));
            if ((opcode & 0x0F) == 0x0E || (opcode & 0x0F) == 0x0C) {
                code[1] = uint8_t(absolute);
                code[2] = uint8_t(absolute >> 8);
            }
            k.pbr = 0;
            k.pc = 0xE000;
            k.flagE = 0;
            Cpu::setP(k, uint8_t(random() & 0xC7) | (rowHasWideA(row) ? 0 : 0x20) | (rowHasNarrowIndex(row) ? 0x10 : 0));
            k.held = 0;
            k.interruptPending = 0;  // a register write may have raised one
            k.cycles = 0;
            Cpu::step(k);
            ASSERT_EQ(k.pc, (opcode & 0x0F) >= 0x0C ? 0xE003 : 0xE002) << "row " << row << " instruction " << i;
            ASSERT_LT(k.cycles, 16 * 4096 + 8 * 0x800) << "row " << row << " instruction " << i;
        }
    }
}

}  // namespace
}  // namespace KMRD::test
