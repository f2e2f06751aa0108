// The fitted-set check of a QuickSave's rows against the machine it is loaded into.
#include "emulator/shell/state/QuickSaveMachine.h"

#include <iterator>

#include "emulator/coprocessors/rzp/RZP.h"
#include "emulator/cpu/PageTables.h"
#include "emulator/cpu/System.h"
#include "emulator/shell/state/QuickSave.h"

namespace quicksave {

namespace {

// The three rows that name the machine. Their order here sets the bit of each in
// MachineRows::present: 0x901 is bit 0, 0x902 is bit 1 and 0xFE3 is bit 2.
constexpr uint16_t kMainReadMapTag = 0x901;
constexpr uint16_t kMainWriteMapTag = 0x902;
constexpr uint16_t kGraphicsCoprocessorTag = 0xFE3;
constexpr uint16_t kMachineTags[] = {kMainReadMapTag, kMainWriteMapTag, kGraphicsCoprocessorTag};

// The page kinds only a fitted coprocessor puts into the main map, one bit each.
constexpr uintptr_t kCoprocessorKinds[] = {KMRD::kPageCommandCoprocessor, KMRD::kPageCoprocessor7F40,
                                           KMRD::kPageAcceleratorIram, KMRD::kPageAcceleratorRamWindow,
                                           KMRD::kPageCartRam64K};

// Returns one bit for the entry's position in kCoprocessorKinds, so the third kind gives 1 << 2 =
// 4. Any value not in the list gives 0.
unsigned kindBit(uintptr_t entry) {
    for (unsigned i = 0; i < std::size(kCoprocessorKinds); ++i)
        if (entry == kCoprocessorKinds[i]) return 1u << i;
    return 0;
}

// Reads the payload as big-endian 32-bit page slots and ORs together their kind bits. A tail
// shorter than 4 bytes is ignored, so a 6-byte payload reads one slot.
unsigned savedKinds(const uint8_t* payload, uint32_t length) {
    unsigned saved = 0;
    for (uint32_t at = 0; at + 4 <= length; at += 4) {
        const uint8_t* cursor = payload + at;
        uint32_t value;
        ReadBE32(value, cursor);
        saved |= kindBit(value);
    }
    return saved;
}

// A block counts as fitted only when its first big-endian word equals the state-block version. A
// zero-filled block, or one under 4 bytes, does not.
bool savedGraphicsCoprocessor(const uint8_t* payload, uint32_t length) {
    if (length < 4) return false;
    const uint8_t* cursor = payload;
    uint32_t version;
    ReadBE32(version, cursor);
    return version == KMRD::RZP::kStateBlockVersion;
}

} // namespace

// A map row passes only when its saved kind set equals the live map's set for the same direction.
// A graphics row under 4 bytes passes here.
bool rowFitsMachine(KMRD::System& system, uint16_t tag, const uint8_t* payload, uint32_t length) {
    if (tag == kMainReadMapTag || tag == kMainWriteMapTag) {
        unsigned fitted = 0;
        for (uintptr_t entry : tag == kMainReadMapTag ? system.pages.read : system.pages.write)
            fitted |= kindBit(entry);
        return savedKinds(payload, length) == fitted;
    }
    if (tag == kGraphicsCoprocessorTag && length >= 4)
        return savedGraphicsCoprocessor(payload, length) == (KMRD::System::s_load.graphicsCoprocessorFitted != 0);
    return true;
}

// A row seen twice sets the same bit again, so duplicates leave present unchanged.
void noteMachineRow(MachineRows& rows, uint16_t tag, const uint8_t* payload, uint32_t length) {
    for (unsigned i = 0; i < std::size(kMachineTags); ++i) {
        if (tag != kMachineTags[i]) continue;
        rows.present |= 1u << i;
        if (tag == kGraphicsCoprocessorTag ? savedGraphicsCoprocessor(payload, length) : savedKinds(payload, length) != 0)
            rows.namesCoprocessor = true;
    }
}

// With nothing fitted and nothing named, any subset of the rows passes. Otherwise all three bits
// are needed: (1 << 3) - 1 = 7.
bool machineRowsComplete(const MachineRows& rows) {
    const KMRD::LoadSettings& load = KMRD::System::s_load;
    const bool fitted = load.commandCoprocessorFitted || load.coprocessor7F40Fitted || load.acceleratorFitted ||
                        load.graphicsCoprocessorFitted;
    return !(fitted || rows.namesCoprocessor) || rows.present == (1u << std::size(kMachineTags)) - 1;
}

} // namespace quicksave
