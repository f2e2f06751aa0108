// The per-title processing of CGRAM block writes: the rows that recognise a title's palettes and
// the colour rules they use. A rule reads the new colours from the caller's block and the current
// ones from CGRAM, and either changes a working copy of the block, which the standard store then
// stores, or writes CGRAM itself through the direct-write routine.
#pragma once

#include <cstdint>

#include "emulator/ppu/KPPU.h"

namespace KMRD::ppu {

enum class BlockOutcome {
    Store,   // store the block (changed or not) from the CGRAM address on
    Written, // CGRAM was written directly; the block is not stored
    Dropped, // nothing is written and the closing step is skipped
};

class BlockWork {
public:
    BlockWork(KPPU& k, const uint8_t* bytes, int count);

    KPPU& ppu;
    const int start; // CGRAM byte address 0-511
    const int count; // 0-512

    // New colour of block entry i (bytes 2i, 2i + 1 of the caller's block).
    uint16_t fresh(int i) const { return uint16_t(input_[2 * i] | input_[2 * i + 1] << 8); }
    uint8_t freshByte(int i) const { return input_[i]; }
    // Current colour of the CGRAM entry that block entry i lands on.
    uint16_t current(int i) const { return ppu.aCgram[((start >> 1) + i) & 0xFF]; }
    // The working copy: starts as the block, becomes what the standard store stores.
    uint16_t colour(int i) const { return uint16_t(copy_[2 * i] | copy_[2 * i + 1] << 8); }
    void setColour(int i, uint16_t c);
    void setByte(int i, uint8_t b) { copy_[i] = b; }
    const uint8_t* stored() const { return copy_; }
    const uint8_t* input() const { return input_; }

    // Writes `n` colours from the CGRAM address on and leaves the address where it was.
    void directWrite(const uint16_t* colours, int n);

private:
    const uint8_t* input_;
    uint8_t copy_[512];
};

// Kept across calls and titles of one run.
struct CgramRuleState {
    uint8_t aTrueBuf[512];
    uint16_t aColor1P[16];
    uint16_t aColor2P[16];
};
extern CgramRuleState g_cgramRuleState;

// The processing of the loaded title for one block.
BlockOutcome applyTitleRules(BlockWork& work);

// The colour rules of several rows.
void colourCodeRule(BlockWork& work, bool variant2);
BlockOutcome lighteningRule(BlockWork& work, int titleIndex);
BlockOutcome flashRule(BlockWork& work, int titleIndex);
void paletteSwapRule(BlockWork& work, int titleIndex);
void dimStateRule(KPPU& k);

} // namespace KMRD::ppu
