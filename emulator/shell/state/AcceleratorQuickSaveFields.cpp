// The accelerator's own field table bound to the console record: each of its fields becomes a
// QuickSave field inside System::kx1. Its page slots are encoded against the accelerator map's page
// area, its two windows against the cartridge-RAM buffer (row kind 9).
#include <vector>

#include "emulator/accelerator/AcceleratorSaveFields.h"
#include "emulator/cpu/System.h"
#include "emulator/shell/state/QuickSaveFields.h"

namespace quicksave {

std::span<const QuickSaveField> acceleratorRecordFields() {
    static const std::vector<QuickSaveField> fields = [] {
        std::vector<QuickSaveField> all;
        for (const KMRD::AcceleratorSaveField& unit : KMRD::acceleratorSaveFields()) {
            QuickSaveField field{unit.tag, unit.elementSize, unit.count, unit.elementSize,
                                 [](KMRD::System& s) { return reinterpret_cast<uint8_t*>(&s.kx1); }, unit.mustMatch};
            field.recordOffset = unit.offset;
            field.throughPointer = unit.throughPointer;
            field.accepts = unit.accepts;
            field.pageArea = [](KMRD::System& s) { return s.kx1.pages.scratchRam; };
            all.push_back(field);
        }
        return all;
    }();
    return fields;
}

} // namespace quicksave
