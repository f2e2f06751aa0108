#pragma once
// The graphics coprocessor on its own for tests and benchmarks: `g_rzp` with a ROM view and a RAM
// of the machine's own, programs placed through the bank tables, runs driven directly.

#include <cstdint>
#include <vector>

#include "emulator/coprocessors/rzp/RZP.h"

namespace KMRD::test {

class RzpMachine {
public:
    RzpMachine() : view_(RZP::kRomViewBytes, 0), ram_(RZP::kRamBytes, 0) {
        g_rzp.detach();
        g_rzp = RZP{};
        g_rzp.romView = view_.data();
        g_rzp.ram = ram_.data();
        g_rzp.reset();
        g_rzp.budget = 289;
        g_rzp.regs[0x3A] = 0x18;  // ROM and RAM granted
    }
    ~RzpMachine() {
        RZP::s_system = nullptr;
        g_rzp = RZP{};
    }
    RzpMachine(const RzpMachine&) = delete;
    RzpMachine& operator=(const RzpMachine&) = delete;

    // Bytes at bank:address as the coprocessor reads them (banks $70-$73 are the RAM).
    void put(uint8_t bank, uint16_t address, const std::vector<uint8_t>& bytes) {
        for (size_t i = 0; i < bytes.size(); ++i) g_rzp.romBanks[bank][uint16_t(address + i)] = bytes[i];
    }
    uint8_t* ram() { return ram_.data(); }

    // Registers through the register file (between runs).
    uint16_t reg(int n) const { return uint16_t(g_rzp.regs[2 * n] | g_rzp.regs[2 * n + 1] << 8); }
    void setReg(int n, uint16_t value) {
        g_rzp.regs[2 * n] = uint8_t(value);
        g_rzp.regs[2 * n + 1] = uint8_t(value >> 8);
    }
    uint16_t status() const { return uint16_t(g_rzp.regs[0x30] | g_rzp.regs[0x31] << 8); }
    void setStatus(uint16_t value) {
        g_rzp.regs[0x30] = uint8_t(value);
        g_rzp.regs[0x31] = uint8_t(value >> 8);
    }
    bool running() const { return g_rzp.regs[0x30] & 0x20; }

    // Running at bank:address with the first opcode already fetched, as in the middle of a program.
    void enter(uint8_t bank, uint16_t address) {
        g_rzp.regs[0x34] = bank;
        g_rzp.programBank = g_rzp.romBanks[bank];
        g_rzp.pipeline = g_rzp.programBank[address];
        setReg(15, uint16_t(address + 1));
        g_rzp.regs[0x30] |= 0x20;
    }

    // Runs of `budget` steps until the program stops; false when it has not stopped after `limit` runs.
    bool runToStop(int32_t budget, int limit = 1000000) {
        for (int i = 0; i < limit && running(); ++i) g_rzp.run(budget);
        return !running();
    }

    // Slices of `budget` steps as the scanlines give them (the pixel address tables follow the
    // screen registers first) until the program stops; false when it has not stopped after `limit`.
    bool slicesToStop(int32_t budget, int limit = 1000000) {
        g_rzp.budget = budget;
        for (int i = 0; i < limit && running(); ++i) g_rzp.runSlice();
        return !running();
    }

private:
    std::vector<uint8_t> view_;
    std::vector<uint8_t> ram_;
};

}  // namespace KMRD::test
