#pragma once
// A fixture for checking an instruction against the load of its addressing mode: both run on one layout
// from the same registers, so the same address, charges and operand bytes show as equal outcomes.
//
// The layout of the load and store tests: D = $0104, X = $0106, Y = $020A, S = $01F0, DBR = $7E; code at
// $00:8000 costing 100 a byte, bank-0 page 0 30 and the data page $7E:3000 7, so a charge shows which
// page paid. Pointers $00:0114 -> $7E:3456 (24-bit), $00:021A and $00:0200 -> $3456.

#include <cstdint>
#include <vector>

#include "emulator/accelerator/tests/KX1Harness.h"

namespace KMRD::test {

inline constexpr int32_t kTwinCode = 100, kTwinDirectPage = 30, kTwinDataPage = 7;
inline constexpr uint32_t kTwinData[] = {0x000124, 0x00022A, 0x000210, 0x7E3456, 0x7E355C, 0x7E3660};

inline uint8_t twinByte(uint32_t address) { return uint8_t((address * 0x9D) >> 3 ^ address ^ 0xA5); }

// The fifteen accumulator addressing modes: the LDA of each and its operand bytes (none: an immediate).
struct TwinAccumulatorMode {
    uint8_t load;
    std::vector<uint8_t> operand;
};

inline const std::vector<TwinAccumulatorMode>& twinAccumulatorModes() {
    static const std::vector<TwinAccumulatorMode> modes = {
        {0xA1, {0x10}}, {0xA3, {0x20}}, {0xA5, {0x20}}, {0xA7, {0x10}}, {0xA9, {}},
        {0xAD, {0x56, 0x34}}, {0xAF, {0x56, 0x34, 0x7E}}, {0xB1, {0x10}}, {0xB2, {0x10}}, {0xB3, {0x10}},
        {0xB5, {0x20}}, {0xB7, {0x10}}, {0xB9, {0x56, 0x34}}, {0xBD, {0x56, 0x34}}, {0xBF, {0x56, 0x34, 0x7E}}};
    return modes;
}

struct TwinOutcome {
    uint16_t a, x, y, pc;
    uint8_t p, openBus;
    int32_t cycles;
};

class Kx1ModeTwins : public Kx1Harness {
protected:
    static constexpr uint16_t kA = 0x93C5, kX = 0x0106, kY = 0x020A;

    void SetUp() override {
        Kx1Harness::SetUp();
        KX1& k = kx1();
        const uint8_t pointers[][2] = {{0x14, 0x56}, {0x15, 0x34}, {0x16, 0x7E}};
        for (const auto& [low, value] : pointers) poke(0x000100 + low, value);
        for (uint32_t at : {0x00021Au, 0x000200u}) {
            poke(at, 0x56);
            poke(at + 1, 0x34);
        }
        restoreData();
        k.pages.accessTime[pageIndex(0x008000)] = kTwinCode;
        k.pages.accessTime[pageIndex(0x000000)] = kTwinDirectPage;
        k.pages.accessTime[pageIndex(0x7E3000)] = kTwinDataPage;
    }

    // The data bytes of the layout, as an instruction that writes may have left them.
    void restoreData() {
        for (uint32_t at : kTwinData)
            for (uint32_t i = 0; i < 2; ++i) poke(at + i, twinByte(at + i));
    }

    TwinOutcome run(const std::vector<uint8_t>& code, unsigned row, uint8_t p) {
        KX1& k = kx1();
        for (size_t i = 0; i < code.size(); ++i) poke(0x008000 + uint32_t(i), code[i]);
        setRegisters(k, row, {.a = kA, .x = kX, .y = kY, .d = 0x0104, .s = 0x01F0, .dbr = 0x7E, .p = p});
        k.held = 0;
        k.cycles = 0;
        Cpu::step(k);
        return {k.a, k.x, k.y, k.pc, Cpu::getP(k), k.openBus, k.cycles};
    }
};

}  // namespace KMRD::test
