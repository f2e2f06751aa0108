// The $7F40 coprocessor's QuickSave rows 0x100-0x129: one row per field of its record, in the record's
// order (the back pointer to the console excepted); each cached register has a row of its own. Rows
// 0x12A-0x12C hold nothing of ours and are written as zeros.
#include "emulator/cpu/System.h"
#include "emulator/shell/state/QuickSaveFields.h"

namespace quicksave {

namespace {

template <typename T> uint8_t* coprocessorBytes(T& value) {
    return reinterpret_cast<uint8_t*>(&value);
}

template <int n> uint8_t* cachedRegister(KMRD::System& s) {
    return coprocessorBytes(s.coprocessor7F40.registerCache[n]);
}

#define COPROCESSOR(tag, count, member)                                                                      \
    QuickSaveField {                                                                                         \
        tag, sizeof(KMRD::Coprocessor7F40::member) / (count), count,                                         \
            sizeof(KMRD::Coprocessor7F40::member) / (count),                                                 \
            [](KMRD::System& s) { return coprocessorBytes(s.coprocessor7F40.member); }                       \
    }
#define CACHED(n)                                                                                            \
    QuickSaveField {                                                                                         \
        0x11A + (n), 4, 1, 4, cachedRegister<n>                                                              \
    }

const QuickSaveField kCoprocessor7F40Fields[] = {
    COPROCESSOR(0x100, 8192, window),
    // The window's base for CPU addresses: the record indexes the window by offset and keeps no
    // pointer, so the row carries the fixed offset of $0000 from the window ($6000 before it).
    QuickSaveField{.tag = 0x101,
                   .hostSize = sizeof(uint8_t*),
                   .count = 1,
                   .stride = sizeof(uint8_t*),
                   .locate = [](KMRD::System& s) { return s.coprocessor7F40.window; },
                   .impliedOffset = -0x6000},
    COPROCESSOR(0x102, 1, busy),
    COPROCESSOR(0x103, 1, acc),
    COPROCESSOR(0x104, 1, productLow),
    COPROCESSOR(0x105, 1, productHigh),
    COPROCESSOR(0x106, 1, busData),
    COPROCESSOR(0x107, 1, busAddress),
    COPROCESSOR(0x108, 1, romData),
    COPROCESSOR(0x109, 1, pageRegister),
    COPROCESSOR(0x10A, 1, ramAddress),
    QuickSaveField{.tag = 0x10B,
                   .hostSize = 3,
                   .count = 1,
                   .stride = 3,
                   .locate = [](KMRD::System& s) { return coprocessorBytes(s.coprocessor7F40.ramData); },
                   .streamSize = 4},
    COPROCESSOR(0x10C, 1, flags),
    COPROCESSOR(0x10D, 1, programBase), // kind 43: an offset into the ROM image
    COPROCESSOR(0x10E, 1, pc),
    COPROCESSOR(0x10F, 1, slot),
    COPROCESSOR(0x110, 2, pageTags),
    COPROCESSOR(0x111, 1, cost),
    COPROCESSOR(0x112, 1, builtinPending),
    COPROCESSOR(0x113, 1, stackPointer),
    COPROCESSOR(0x114, 8, stackPage),
    COPROCESSOR(0x115, 8, stackPc),
    COPROCESSOR(0x116, 1, suspendSteps),
    COPROCESSOR(0x117, 1, skip),
    COPROCESSOR(0x118, 1, fault),
    COPROCESSOR(0x119, 1, instruction),
    CACHED(0),
    CACHED(1),
    CACHED(2),
    CACHED(3),
    CACHED(4),
    CACHED(5),
    CACHED(6),
    CACHED(7),
    CACHED(8),
    CACHED(9),
    CACHED(10),
    CACHED(11),
    CACHED(12),
    CACHED(13),
    CACHED(14),
    CACHED(15),
};

#undef COPROCESSOR
#undef CACHED

} // namespace

std::span<const QuickSaveField> coprocessor7F40SaveFields() {
    return kCoprocessor7F40Fields;
}

} // namespace quicksave
