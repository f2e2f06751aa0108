// Power-on: the whole console to its power-on state, and the instruction set of the loaded title
// (dispatch table and step slot) installed. Runs at every load and every reset command.

#include <algorithm>
#include <cstring>

#include "emulator/coprocessors/CommandCoprocessor.h"
#include "emulator/coprocessors/rzp/RZP.h"
#include "emulator/cpu/System.h"
#include "emulator/cpu/TitleTable.h"

namespace KMRD {

namespace {

// The 256 default handlers, indexed by opcode.
#define KMRD_DEFAULT_HANDLER(op) &CPU65816<System>::do##op,
constexpr CpuHandler kDefaultHandlers[256] = {KMRD_FOR_EACH_OPCODE(KMRD_DEFAULT_HANDLER)};
#undef KMRD_DEFAULT_HANDLER

constexpr uint8_t kVersionBytes[3] = {1, 3, 2};
constexpr uint8_t kBankRegisterValues[6] = {0, 0, 0, 1, 2, 3};  // $4800, $4801, $4804-$4807

void powerOnCpuIo(System& sys) {
    sys.hdmaEnable = sys.hdmaActiveMask = 0;
    sys.nmiEnable = sys.vTimerIrqEnable = sys.hTimerIrqEnable = sys.autoJoypadEnable = 0;
    sys.hTimer = sys.vTimer = 0;
    sys.updateIrqPosition();
    sys.ioPort = 0xFF;
    sys.currentLine = 0;
    sys.dividend = 0;
    sys.divisor = 0;
    sys.quotient = 0;
    sys.multiplicand = sys.multiplier = 0;
    sys.productOrRemainder = 0;
    sys.vblankFlag = 0;
    sys.fieldParity = 0;
    std::memcpy(sys.versionBytes, kVersionBytes, sizeof kVersionBytes);
    // Stored only: the page tables are not remapped.
    std::memcpy(sys.bankRegisters, kBankRegisterValues, sizeof kBankRegisterValues);
    sys.latchedH = sys.latchedV = 0;
    sys.latchToggleH = sys.latchToggleV = 0;
    sys.counterLatched = 0;
}

void powerOnDmaChannels(System& sys, uint16_t title) {
    const TitleRow* row = findTitleRow(title);
    const uint32_t pointerReset = row && (row->settings & kDmaPointerResetOff) ? 0 : 1;
    // Direction, transfer mode and control byte keep what the game last wrote.
    for (System::DmaChannel& ch : sys.dmaChannels) {
        ch.aAddress = 0xFFFF;
        ch.aBank = 0xFF;
        ch.byteCount = 0xFFFF;
        ch.indirectBank = 0xFF;
        ch.tableAddress = 0xFFFF;
        ch.step = 0;
        ch.bAddress = 0xFF;
        ch.reserved = 0xFFFF;
        ch.indirectAddress = 0xFFFF;
        ch.source = nullptr;
        ch.indirect = 0;
        ch.repeat = 0x80;
        ch.lineCounter = 0;
        ch.transferPending = 0;
        ch.refreshSourceOnWrite = pointerReset;
    }
}

void powerOnInterruptState(System& sys) {
    sys.interruptFlags = 0;
    sys.irqSources = 0;
    sys.nmiDelay = sys.irqDelay = 0;
    sys.waitHalted = 0;
}

void powerOnEventChain(System& sys) {
    sys.placeLineEvents();
    sys.eventNext[Refresh] = Hdma;
    sys.eventNext[Hdma] = EndOfLine;
    sys.eventNext[EndOfLine] = Refresh;
    sys.currentLine = 0;
    sys.fieldParity = 0;
    sys.vblankFlag = 0;
    sys.frameDone = 0;
    sys.dmaActive = 0;
    powerOnInterruptState(sys);
    sys.interruptHoldOff = 0;
}

void installInstructionSet(System& sys, uint16_t title) {
    const TitleRow* row = findTitleRow(title);
    const CpuHandler defaultStep = static_cast<CpuHandler>(&CPU65816<System>::step);
    sys.stepFunction = row && row->ownStep ? titleStep(title, defaultStep) : defaultStep;
    // Chosen first, then every entry of the process-wide table is written exactly once.
    CpuHandler chosen[256];
    std::copy(std::begin(kDefaultHandlers), std::end(kDefaultHandlers), chosen);
    for (int i = 0; row && i < row->variantCount; ++i) {
        const uint8_t opcode = row->opcodes[i];
        chosen[opcode] = titleVariant(title, opcode, kDefaultHandlers[opcode]);
    }
    std::copy(std::begin(chosen), std::end(chosen), CPU65816<System>::s_opcodeDispatch);
}

}  // namespace

CpuHandler defaultHandler(uint8_t opcode) { return kDefaultHandlers[opcode]; }

void System::powerOn() {
    const uint16_t title = s_load.titleNumber;
    const TitleRow* row = findTitleRow(title);

    // 1. Vectors, the pending event, frame and bus state.
    interruptVectors[kVectorReset] = 0xFFFC;
    interruptVectors[kVectorNativeNmi] = 0xFFEA;
    interruptVectors[kVectorNativeIrq] = 0xFFEE;
    interruptVectors[kVectorEmulationNmi] = 0xFFFA;
    interruptVectors[kVectorEmulationIrq] = 0xFFFE;
    eventTarget = s_hblankPosition;
    eventKind = Hdma;
    frameNumber = 0;
    dmaActive = 0;
    frameDone = 0;
    eventsDispatched = 0;
    cycles = 0;
    openBus = 0;
    last4016 = last4200 = last4201 = 0;
    now = -1;

    // 2. Picture unit. Its power-on zero-fills the record, so the colours one title keeps are
    // carried across it.
    const bool keepCgram = row && (row->settings & kCgramKept);
    uint16_t keptColours[255];
    if (keepCgram) std::memcpy(keptColours, &ppu.aCgram[1], sizeof keptColours);
    KPPU::powerOn(ppu, this, uint16_t(s_visibleLines));
    if (keepCgram) {
        std::memcpy(&ppu.aCgram[1], keptColours, sizeof keptColours);
        for (int i = 0; i < 257; ++i) {
            ppu.aCgramMath[i] = ppu.aCgram[i] & 0x7FFF;
            ppu.aCgramNoMath[i] = ppu.aCgram[i] | 0x8000;
        }
        ppu.nBackdropFlag = 0x8000;
        ppu.nBackdrop = uint16_t(ppu.aCgramMath[0] | 0x8000);
    }
    if (row && (row->settings & kColourMathFixCleared)) ppu.nTitleMathState = 0;

    // 3. Sound unit.
    audio.cpu.reset();

    // 4. Command coprocessor.
    g_commandCoprocessor.resetPort();

    // 5. Accelerator, fitted or not.
    KX1_CPU65816<KX1Core>::reset(kx1);

    // 6. CPU I/O state.
    powerOnCpuIo(*this);
    sramWritten = 0;
    sramLowest = 0xFFFF;
    sramHighest = 0;
    sramWriteCount = 0;
    sramReserved = 0;

    // 7. Graphics coprocessor.
    if (romImage && s_load.graphicsCoprocessorFitted) g_rzp.attach(*this, title);

    // 8. Write record, interrupt hold, event chain.
    sramWritten = 0;
    sramLowest = 0xFFFF;
    sramHighest = 0;
    sramWriteCount = 0;
    sramReserved = 0;
    powerOnEventChain(*this);

    // 9-10. Step slot and dispatch table.
    installInstructionSet(*this, title);

    // 11. Main CPU registers. A halt left by STP or a restored state ends with the power-on.
    halted = 0;
    branchSkip = 0;
    dbr = 0;
    d = 0;
    directPenalty = 0;
    directIndexedPenalty = internalCycle;
    a = x = y = 0;
    s = 0x01FF;
    flagE = 1;
    setP(0x34);
    if (s_load.acceleratorFitted) updateWidthMode();
    programCounter = read16(interruptVectors[kVectorReset]);
    cycles = 0;
    openBus = 0;

    // 12. The second pass of the reset sequence.
    hookByte = 0;
    titleHooks.t4278_branchCount = titleHooks.t4278_skipCount = 255;
    powerOnInterruptState(*this);
    audio.cpu.reset();
    powerOnCpuIo(*this);
    powerOnDmaChannels(*this, title);
    now = -1;
    hookFlag = 1;
}

}  // namespace KMRD
