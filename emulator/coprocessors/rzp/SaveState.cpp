// The coprocessor's saved state: the register file, the fetched-ahead opcode, the prefix selection,
// the last RAM address, the plot flags, the ROM read bank and the pending pixel span. The budget,
// the speed-aid fields and the pixel address tables are not saved; the tables are rebuilt at the
// first slice after a restore. The cache line marks and the lines the main CPU placed travel beside
// this block in both formats; the reset that starts a restore clears them, so a state without them
// loads with every line invalid.

#include <cstring>

#include "emulator/coprocessors/rzp/RZP.h"
#include "emulator/cpu/System.h"

namespace KMRD {

namespace {

void putRzpWord(uint8_t*& out, uint32_t value) {
    out[0] = uint8_t(value >> 24);
    out[1] = uint8_t(value >> 16);
    out[2] = uint8_t(value >> 8);
    out[3] = uint8_t(value);
    out += 4;
}

uint32_t takeRzpWord(const uint8_t*& in) {
    const uint32_t value = uint32_t(in[0]) << 24 | uint32_t(in[1]) << 16 | uint32_t(in[2]) << 8 | in[3];
    in += 4;
    return value;
}

// A span end lies within the 256 x 256 screen as y x 65536 + x.
bool onRzpScreen(int32_t position) { return position >= 0 && (position >> 16) < 256 && (position & 0xFFFF) < 256; }

}  // namespace

// The block of a coprocessor that is not fitted is all zeros, which a reader ignores.
void RZP::writeStateBlock(uint8_t* out) const {
    if (!System::s_load.graphicsCoprocessorFitted) {
        std::memset(out, 0, kStateBlockBytes);
        return;
    }
    putRzpWord(out, kStateBlockVersion);
    std::memcpy(out, regs, sizeof regs);
    out += sizeof regs;
    putRzpWord(out, pipeline);
    putRzpWord(out, savedSelect);
    putRzpWord(out, ramAddress);
    putRzpWord(out, plotFlags);
    *out++ = romReadBank;
    putRzpWord(out, uint32_t(spanStart));
    putRzpWord(out, uint32_t(spanEnd));
}

void RZP::readStateBlock(const uint8_t* in) {
    if (!System::s_load.graphicsCoprocessorFitted || takeRzpWord(in) != kStateBlockVersion) return;
    reset();
    std::memcpy(regs, in, sizeof regs);
    in += sizeof regs;
    pipeline = takeRzpWord(in);
    savedSelect = takeRzpWord(in);
    ramAddress = takeRzpWord(in);
    plotFlags = takeRzpWord(in);
    romReadBank = *in++;
    spanStart = int32_t(takeRzpWord(in));
    spanEnd = int32_t(takeRzpWord(in));
    finishRestore();
}

void RZP::finishRestore() {
    pipeline &= 0xFF;
    savedSelect &= 0xFF;
    ramAddress &= 0xFFFF;
    romReadBank &= 0x7F;
    // A span that would draw outside the screen is dropped.
    if (spanEnd != kNoSpan && !(onRzpScreen(spanStart) && onRzpScreen(spanEnd))) spanEnd = kNoSpan;
    updatePlotMode();
    programBank = romBanks[regs[0x34] & 0x7F];
    ramBank = ramBanks[regs[0x3C] & 3];
}

void RZP::dropOlderRamBankMarks() {
    if (programBank != nullptr && isRamBank(programBank)) cacheValid = placedLines = 0;
}

}  // namespace KMRD
