// The graphics coprocessor's register file, bank tables, reset and scheduling: what the main CPU
// and the scanline events see of it.

#include "emulator/coprocessors/rzp/RZP.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "emulator/cpu/System.h"

namespace KMRD {

namespace {

constexpr uint32_t kRzpBankBytes = 0x10000;
constexpr uint32_t kRzpImageBytes = 2u << 20;  // the view's banks $00-$3F start after the image's copy

constexpr uint16_t kRzpRegisterFirst = 0x3000;
constexpr uint16_t kRzpRegisterEnd = 0x3300;
constexpr uint8_t kRzpRunningBit = 0x20;   // $3030 bit 5
constexpr uint8_t kRzpInterruptBit = 0x80; // $3031 bit 7
constexpr uint8_t kRzpIrqSources = 0x78;   // the System's IRQ sources: V and H timer, accelerator, this
constexpr uint8_t kRzpIrqPending = 0x40;   // the System's interrupt byte: IRQ pending

}  // namespace

RZP::RZP()
    : romView(nullptr), ram(nullptr), regs{}, pipeline(1), savedSelect(0), ramAddress(0), plotFlags(kStaleMarker),
      cacheValid(0), placedLines(0),
      ramBank(nullptr), ramBanks{}, romBanks{}, programBank(nullptr), romReadBank(0), ranThisSlice(0), budget(0), attachedBudget(0),
      rowKey(-1), screenHeight(0), rowBase{}, columnOffset{}, spanStart(0), spanEnd(kNoSpan), startBoostEnabled(0),
      startBoostActive(0), startBoostSaved(0), cacheBoostEnabled(0), cacheBoostCountdown(0), cacheBoostSaved(0),
      prefix(0), r{}, result(1), carry(0), overflow(0), cacheStart(0), cacheFills(0),
      pixelWriter(&RZP::plotNothing), patternA{}, patternB{}, lowNibbleZero(0), pixelTableBuilds(0) {
    buildBankTables();
}

void RZP::buildBankTables() {
    savedSelect = 0;
    std::memset(regs, 0, sizeof regs);
    cacheValid = 0;
    placedLines = 0;
    // Banks $00-$3F show each 32 KiB piece twice (the mirrored half of the view), $40-$7F the image
    // linearly; without a view or RAM every bank is absent, and no slice runs.
    for (uint32_t b = 0; b < 128; ++b)
        romBanks[b] = romView == nullptr ? nullptr
                      : b < 64           ? romView + kRzpImageBytes + b * kRzpBankBytes
                                         : romView + (b & 63) * kRzpBankBytes;
    for (uint32_t i = 0; i < 4; ++i) {
        ramBanks[i] = ram == nullptr ? nullptr : ram + (i & 1) * kRzpBankBytes;
        if (ram != nullptr) romBanks[0x70 + i] = ramBanks[i];
    }
    programBank = romBanks[0];
    ramBank = ramBanks[0];
    romReadBank = 0;
    pipeline = 1;
    rowKey = -1;
    if (s_system != nullptr) s_system->waitLoopFlag = 0;
}

void RZP::reset() {
    buildBankTables();
    carry = overflow = 0;
    plotFlags = kStaleMarker;
    spanEnd = kNoSpan;
}

void RZP::writeRegister(uint16_t address, uint8_t value) {
    if (address < kRzpRegisterFirst || address >= kRzpRegisterEnd) return;
    const uint16_t oldBase = windowBase();
    regs[address - kRzpRegisterFirst] = value;
    switch (address) {
        case 0x301F:  // R15 high byte: a start
            regs[0x30] |= kRzpRunningBit;
            startBoostTest();
            if (!ranThisSlice) runSliceNow();
            break;
        case 0x3030:
            if (value & kRzpRunningBit) {
                if (!ranThisSlice) runSliceNow();
            } else if (placedLines == 0) {
                // Stopped or idle: a start at 0 runs what the main CPU places next. Lines it has placed
                // already keep the window they were placed for.
                moveWindow(programBank, 0);
            }
            break;
        case 0x3034: {
            const uint8_t* const oldBank = programBank;
            programBank = romBanks[value & 0x7F];
            windowChanged(oldBank, oldBase);
            break;
        }
        case 0x303C: ramBank = ramBanks[value & 3]; break;
        case 0x303E:
        case 0x303F: windowChanged(programBank, oldBase); break;
        default:
            // Writing a cache line's last byte marks the line valid.
            if (address >= kRzpRegisterFirst + kCacheFirst && (address & (kCacheLineBytes - 1)) == kCacheLineBytes - 1) {
                const uint32_t line = 1u << ((address - kRzpRegisterFirst - kCacheFirst) / kCacheLineBytes);
                cacheValid |= line;
                placedLines |= line;
            }
            break;
    }
}

uint8_t RZP::readRegister(uint16_t address) {
    if (address < kRzpRegisterFirst || address >= kRzpRegisterEnd) return 0;
    if (address == 0x3030 && s_system != nullptr) recogniseWaitLoop(*s_system);
    const uint8_t value = regs[address - kRzpRegisterFirst];
    if (address == 0x3031) {
        // The acknowledgement: the interrupt flag and the IRQ source it holds on the main CPU. With
        // no other IRQ source left the request ends too, as the timers' acknowledgement ends theirs;
        // otherwise the frame's NMI bit among the sources would keep it pending and entered again.
        regs[0x31] = uint8_t(value & ~kRzpInterruptBit);
        if (s_system != nullptr) {
            s_system->irqSources = uint8_t(s_system->irqSources & ~kIrqSource);
            if (!(s_system->irqSources & kRzpIrqSources)) s_system->interruptFlags &= uint8_t(~kRzpIrqPending);
        }
    }
    return value;
}

void RZP::runSlice() {
    if (ranThisSlice) {
        ranThisSlice = 0;
        return;
    }
    ranThisSlice = 1;
    runSliceBody();
    ranThisSlice = 0;
}

void RZP::runSliceNow() {
    ranThisSlice = 1;  // stays set until the next scanline's runSlice
    runSliceBody();
}

// The grants are not needed to run (run() holds back the steps that need them); the cache boost
// counts only the slices that have both.
void RZP::runSliceBody() {
    if (!(regs[0x30] & kRzpRunningBit)) return;
    // Only an attached coprocessor has banks to run from.
    if (programBank == nullptr || ramBank == nullptr) return;
    if ((regs[0x3A] & kGrantBoth) == kGrantBoth) cacheBoostCountdownStep();
    // Clock select bit 0 doubles the slice; a budget that would not fit stays the largest one.
    const int64_t steps = (regs[0x39] & 1) ? int64_t(budget) * 2 : budget;
    updatePixelTables();
    run(int32_t(std::clamp<int64_t>(steps, INT32_MIN, INT32_MAX)));
    if ((regs[0x31] & kRzpInterruptBit) && !(regs[0x30] & kRzpRunningBit) && s_system != nullptr)
        s_system->raiseIrq(kIrqSource);
}

void RZP::followWindow() {
    cacheStart = windowBase();
    cacheFills = isRamBank(programBank) ? 0 : 1;
}

void RZP::windowChanged(const uint8_t* oldBank, uint16_t oldBase) {
    followWindow();
    if (programBank != oldBank || cacheStart != oldBase) cacheValid = placedLines = 0;
}

void RZP::moveWindow(uint8_t* bank, uint16_t base) {
    const uint8_t* const oldBank = programBank;
    const uint16_t oldBase = windowBase();
    programBank = bank;
    regs[0x3E] = uint8_t(base);
    regs[0x3F] = uint8_t(base >> 8);
    windowChanged(oldBank, oldBase);
}

void RZP::selectRomBank(uint8_t value) {
    const uint8_t wanted = uint8_t(regs[0x36] & 0x7F);
    const uint16_t address = uint16_t(regs[0x1C] | regs[0x1D] << 8);  // R14 as stored
    const auto holds = [&](uint32_t bank) {
        return romBanks[bank] != nullptr && romBanks[bank][address] == value;
    };
    if (holds(wanted)) {
        romReadBank = wanted;
        return;
    }
    for (uint32_t bank = 0; bank < 128; ++bank) {
        if (holds(bank)) {
            romReadBank = uint8_t(bank);
            return;
        }
    }
    romReadBank = wanted;
}

}  // namespace KMRD
