// The fitted-set check of a QuickSave's rows against the machine it is loaded into.
#include "emulator/shell/state/QuickSaveMachine.h"

#include <iterator>

#include "emulator/coprocessors/rzp/RZP.h"
#include "emulator/cpu/PageTables.h"
#include "emulator/cpu/System.h"
#include "emulator/shell/state/QuickSave.h"

namespace quicksave {

namespace {

constexpr uint16_t kMainReadMapTag = 0x901;
constexpr uint16_t kGraphicsCoprocessorTag = 0xFE3;

// The page kinds only a fitted coprocessor puts into the main map, one bit each.
constexpr uintptr_t kCoprocessorKinds[] = {KMRD::kPageCommandCoprocessor, KMRD::kPageCoprocessor7F40,
                                           KMRD::kPageAcceleratorIram, KMRD::kPageAcceleratorRamWindow};

unsigned kindBit(uintptr_t entry) {
    for (unsigned i = 0; i < std::size(kCoprocessorKinds); ++i)
        if (entry == kCoprocessorKinds[i]) return 1u << i;
    return 0;
}

} // namespace

bool rowFitsMachine(KMRD::System& system, uint16_t tag, const uint8_t* payload, uint32_t length) {
    if (tag == kMainReadMapTag) {
        unsigned saved = 0, fitted = 0;
        for (uint32_t at = 0; at + 4 <= length; at += 4) {
            const uint8_t* cursor = payload + at;
            uint32_t value;
            ReadBE32(value, cursor);
            saved |= kindBit(value);
        }
        for (uintptr_t entry : system.pages.read)
            fitted |= kindBit(entry);
        return saved == fitted;
    }
    if (tag == kGraphicsCoprocessorTag && length >= 4) {
        const uint8_t* cursor = payload;
        uint32_t version;
        ReadBE32(version, cursor);
        return (version == KMRD::RZP::kStateBlockVersion) ==
               (KMRD::System::s_load.graphicsCoprocessorFitted != 0);
    }
    return true;
}

} // namespace quicksave
