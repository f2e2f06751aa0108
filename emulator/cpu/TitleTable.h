#pragma once
// The titles that power-on treats specially, as data: which opcodes get a per-title handler, which
// titles run their own step function, and the few settings-only rows. The handlers themselves are
// found through a registry that the per-title code (emulator/titles/) fills; an empty slot gives
// the default handler, so a title whose code is not registered runs with the defaults.

#include <cstdint>
#include <span>

#include "emulator/cpu/System.h"

namespace KMRD {

// Settings a row changes besides the dispatch table.
enum TitleSetting : uint8_t {
    kTitleSettingNone = 0,
    kDmaPointerResetOff = 1 << 0,   // pointer-reset flag 0 in all DMA channels
    kColourMathFixCleared = 1 << 1, // the picture unit's colour-math fix state cleared
    kCgramKept = 1 << 2,            // CGRAM entries 1-255 keep their contents
    kGraphicsStartBoost = 1 << 3,   // the graphics coprocessor's start boost
    kGraphicsCacheBoost = 1 << 4,   // the graphics coprocessor's cache boost
};

struct TitleRow {
    uint16_t title;
    uint8_t ownStep;          // 1: the title's own step function
    uint8_t settings;         // TitleSetting bits
    int16_t graphicsBudget;   // graphics-coprocessor steps per slice; 0 = the default
    uint8_t variantCount;
    uint8_t opcodes[17];      // opcodes with a title variant
};

inline constexpr int kTitleRowCount = 139;
inline constexpr int kTitleVariantCount = 500;
inline constexpr int kTitleStepCount = 19;
inline constexpr int32_t kGraphicsBudgetDefault = 289;

// All rows, ascending by title number.
std::span<const TitleRow> titleRows();
// The row of a title, or null when the table does not list it.
const TitleRow* findTitleRow(uint16_t title);

using CpuHandler = CPU65816<System>::Handler;

// Registry of the per-title handlers. Registration fails (false) for a (title, opcode) the table
// does not list, or a step for a title without one; a later registration replaces an earlier one.
bool registerTitleVariant(uint16_t title, uint8_t opcode, CpuHandler handler);
bool registerTitleStep(uint16_t title, CpuHandler step);
// The registered variant, or `fallback` when the table lists none or none is registered.
CpuHandler titleVariant(uint16_t title, uint8_t opcode, CpuHandler fallback);
CpuHandler titleStep(uint16_t title, CpuHandler fallback);
// Empties the registry (tests).
void clearTitleRegistry();

// The default handler of an opcode: what power-on installs before a title's variants.
CpuHandler defaultHandler(uint8_t opcode);

}  // namespace KMRD
