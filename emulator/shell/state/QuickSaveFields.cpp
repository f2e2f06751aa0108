/*
 * Binds QuickSave descriptor rows to the machine's bytes. A table of field descriptors locates
 * each main-system value inside KMRD::System, while two coprocessor blocks are written and read
 * whole. rowBindings merges this table with the other units' record tables, the block list and the
 * audio unit's fields into one binding per row, built once on first use. checkFieldTables compares
 * every field, block and audio field with its row's element width and count and returns readable
 * problem lines. unboundRows lists the rows that nothing fills.
 */
#include "emulator/shell/state/QuickSaveFields.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "emulator/apu/AudioUnitSaveTags.h"
#include "emulator/coprocessors/CommandCoprocessor.h"
#include "emulator/coprocessors/rzp/RZP.h"
#include "emulator/cpu/RestoredStateLimits.h"
#include "emulator/cpu/System.h"
#include "emulator/shell/state/QuickSaveRows.h"

namespace quicksave {

namespace {

// Gives the raw bytes of any lvalue, so each field's locate lambda can hand back a byte pointer
// whatever the member's type.
template <typename T>
uint8_t* bytesOf(T& value) {
    return reinterpret_cast<uint8_t*>(&value);
}

// A plain field: host size and stride equal sizeof(type), and `count` elements are laid out one
// after another from the located address.
#define FIELD(tag, type, count, expression) \
    QuickSaveField{tag, sizeof(type), count, sizeof(type), [](KMRD::System& s) { return bytesOf(expression); }}
// One row covering all 8 DMA channels. `locate` finds channel 0's member, and the stride of a
// whole DmaChannel steps to the next channel, so channel 3's copy sits 3 * sizeof(DmaChannel)
// bytes further on. `size` is the member's host size.
#define CHANNEL(tag, size, member)                                                                  \
    QuickSaveField{tag, size, 8, sizeof(KMRD::System::DmaChannel),                                     \
                   [](KMRD::System& s) { return bytesOf(s.dmaChannels[0].member); }}
// A field whose restored value must pass `predicate` (host order), or the stream is refused.
#define CHECKED(tag_, type, expression, predicate)                                                  \
    QuickSaveField{.tag = tag_, .hostSize = sizeof(type), .count = 1, .stride = sizeof(type),          \
                   .locate = [](KMRD::System& s) { return bytesOf(expression); }, .accepts = predicate}
// Like FIELD with a count of 1, plus a trailing true flag in the field descriptor.
#define FIXED(tag, type, expression) \
    QuickSaveField{tag, sizeof(type), 1, sizeof(type), [](KMRD::System& s) { return bytesOf(expression); }, true}

// The program counter holds PBR << 16 | PC in one word: the bank is its third byte.
uint8_t* programBank(KMRD::System& s) {
    // A one-byte field at this address reads or writes only the bank. Row 0x401 uses the word's
    // first two bytes, so together the two rows cover the low three bytes of the counter.
    return bytesOf(s.programCounter) + 2;
}

// The main system's fields, in tag order. Each locate lambda returns the first host byte of its
// value. Width and count must agree with the value's row, and checkFieldTables reports any that do
// not.
const QuickSaveField kSystemFields[] = {
    FIELD(0x180, uint8_t, 1, s.halted),
    FIELD(0x181, uint16_t, 1, s.interruptVectors[KMRD::kVectorReset]),
    FIELD(0x182, uint16_t, 1, s.interruptVectors[KMRD::kVectorNativeNmi]),
    FIELD(0x183, uint16_t, 1, s.interruptVectors[KMRD::kVectorNativeIrq]),
    FIELD(0x184, uint16_t, 1, s.interruptVectors[KMRD::kVectorEmulationNmi]),
    FIELD(0x185, uint16_t, 1, s.interruptVectors[KMRD::kVectorEmulationIrq]),
    FIELD(0x190, uint8_t, 1, s.accumulator16),
    FIELD(0x191, uint8_t, 1, s.index8),
    FIELD(0x192, uint8_t, 1, s.widthMode),
    QuickSaveField{0x400, 1, 1, 1, programBank},
    FIELD(0x401, uint16_t, 1, s.programCounter),  // the low half-word
    FIELD(0x402, uint8_t, 1, s.irqSources),
    FIELD(0x403, uint8_t, 1, s.openBus),
    FIELD(0x404, uint8_t, 1, s.waitHalted),  // the main CPU state byte: halted by WAI
    FIELD(0x405, uint16_t, 1, s.x),
    FIELD(0x406, uint16_t, 1, s.y),
    FIELD(0x407, uint16_t, 1, s.d),
    FIELD(0x408, uint8_t, 1, s.dbr),
    FIELD(0x409, uint16_t, 1, s.s),
    FIELD(0x40A, uint16_t, 1, s.a),
    CHECKED(0x421, uint8_t, s.flagD, KMRD::holdsFlagByte),
    CHECKED(0x422, uint8_t, s.flagZ, KMRD::holdsFlagByte),
    CHECKED(0x423, uint8_t, s.flagN, KMRD::holdsFlagByte),
    CHECKED(0x424, uint8_t, s.flagC, KMRD::holdsFlagByte),
    CHECKED(0x425, uint8_t, s.flagM, KMRD::holdsFlagByte),
    CHECKED(0x426, uint8_t, s.flagX, KMRD::holdsFlagByte),
    CHECKED(0x427, uint8_t, s.flagV, KMRD::holdsFlagByte),
    CHECKED(0x428, uint8_t, s.flagI, KMRD::holdsFlagByte),
    CHECKED(0x429, uint8_t, s.flagE, KMRD::holdsFlagByte),
    FIELD(0x42A, uint8_t, 1, s.pCache),
    FIELD(0x42B, uint8_t, 1, s.pStale),
    FIELD(0x481, uint8_t, 1, s.fieldParity),
    FIELD(0x482, int16_t, 1, s.currentLine),
    FIELD(0x483, uint8_t, 1, s.versionBytes[0]),
    FIELD(0x484, uint8_t, 1, s.versionBytes[1]),
    FIELD(0x485, uint8_t, 1, s.versionBytes[2]),
    FIELD(0x486, uint8_t, 1, s.hdmaEnable),
    FIELD(0x487, uint8_t, 1, s.hdmaActiveMask),
    FIELD(0x488, uint8_t, 1, s.ioPort),
    FIELD(0x489, uint8_t, 1, s.nmiEnable),
    FIELD(0x48A, uint8_t, 1, s.vTimerIrqEnable),
    FIELD(0x48B, uint8_t, 1, s.hTimerIrqEnable),
    FIELD(0x48C, uint8_t, 1, s.autoJoypadEnable),
    FIELD(0x48D, uint16_t, 1, s.dividend),
    FIELD(0x48E, uint8_t, 1, s.divisor),
    FIELD(0x48F, uint16_t, 1, s.quotient),
    FIELD(0x490, uint8_t, 1, s.multiplicand),
    FIELD(0x491, uint8_t, 1, s.multiplier),
    FIELD(0x492, uint16_t, 1, s.productOrRemainder),
    FIELD(0x493, uint16_t, 1, s.hTimer),
    FIELD(0x494, uint16_t, 1, s.vTimer),
    FIELD(0x495, int32_t, 1, s.hIrqPosition),
    FIELD(0x496, uint8_t, 1, s.vblankFlag),
    FIELD(0x497, int32_t, 1, s.irqLine),
    CHECKED(0x4B0, int32_t, s.cycles, KMRD::holdsRestoredLineCounter),
    FIELD(0x4B1, int32_t, 1, s.now),
    FIELD(0x4B2, uint8_t, 1, s.last4016),
    FIELD(0x4B3, uint8_t, 1, s.last4200),
    FIELD(0x4B4, uint8_t, 1, s.last4201),
    // The line event machine: the chain of the five event kinds, the pending kind and its position.
    FIELD(0x4C0, int32_t, KMRD::kEventKindCount, s.eventNext[0]),
    FIELD(0x4C1, int32_t, KMRD::kEventKindCount, s.eventPosition[0]),
    FIELD(0x4C2, uint16_t, 1, s.hTimerPredecessor),
    FIELD(0x4C3, uint16_t, 1, s.eventKind),
    FIELD(0x4C4, int32_t, 1, s.eventTarget),
    FIELD(0x4D0, uint8_t, 1, s.hdmaDoneMask),
    // Interrupt state and the counter latches ($2137, $213C, $213D, $213F).
    FIELD(0x501, uint8_t, 1, s.interruptFlags),
    CHECKED(0x502, int32_t, s.nmiDelay, KMRD::holdsNmiCountdown),
    CHECKED(0x503, int32_t, s.irqDelay, KMRD::holdsIrqCountdown),
    FIELD(0x541, uint16_t, 1, s.latchedH),
    FIELD(0x542, uint16_t, 1, s.latchedV),
    FIELD(0x543, uint8_t, 1, s.latchToggleH),
    FIELD(0x544, uint8_t, 1, s.latchToggleV),
    FIELD(0x545, uint8_t, 1, s.counterLatched),
    // The DMA channels: one element per channel. Bank bytes are the low bytes of their words.
    CHANNEL(0x601, 1, aBank),
    CHANNEL(0x602, 2, aAddress),
    CHANNEL(0x603, 1, indirectBank),
    CHANNEL(0x604, 2, indirectAddress),
    CHANNEL(0x605, 2, tableAddress),
    CHANNEL(0x606, 4, step),
    CHANNEL(0x607, 2, reserved),
    CHANNEL(0x608, 1, bAddress),
    CHANNEL(0x609, 2, byteCount),
    CHANNEL(0x60A, 1, toA),
    CHANNEL(0x60B, 1, pattern),
    CHANNEL(0x60C, 1, control),
    CHANNEL(0x60D, sizeof(void*), source),
    CHANNEL(0x60F, 1, indirect),
    CHANNEL(0x611, 1, repeat),
    CHANNEL(0x612, 1, lineCounter),
    CHANNEL(0x613, 1, transferPending),
    CHANNEL(0x614, 1, addressInUse),  // a selector, stored as the offset of the address it names
    CHANNEL(0x615, 4, refreshSourceOnWrite),
    FIELD(0x640, uint8_t, 1, s.dmaActive),  // no charge for bus cycles while DMA runs
    // 0x701: the cartridge RAM, its length the current RAM size.
    QuickSaveField{0x701, 0, 1, 0, [](KMRD::System& s) { return s.cartridgeRam; }},
    FIXED(0x710, uint32_t, s.cartridgeRamMask),
    FIXED(0x711, uint32_t, s.cartridgeRamSize),
    FIELD(0x712, uint8_t, 1, s.sramWritten),
    QuickSaveField{0x801, 1, KMRD::System::kWorkRamSize, 1, [](KMRD::System& s) { return s.workRam; }},
    FIXED(0x802, uint32_t, s.workRamSize),
    QuickSaveField{0x901, sizeof(uintptr_t), KMRD::kPageCount, sizeof(uintptr_t),
                   [](KMRD::System& s) { return bytesOf(s.pages.read); }},
    QuickSaveField{0x902, sizeof(uintptr_t), KMRD::kPageCount, sizeof(uintptr_t),
                   [](KMRD::System& s) { return bytesOf(s.pages.write); }},
    QuickSaveField{.tag = 0x903, .hostSize = 2, .count = KMRD::kPageCount, .stride = 2,
                   .locate = [](KMRD::System& s) { return bytesOf(s.pages.accessTime); },
                   .accepts = KMRD::holdsMainMapAccessTime},
    FIELD(0x904, uint8_t, 1, s.pages.fastRom),
    QuickSaveField{0xFE1, 1, 32768, 1, [](KMRD::System& s) { return bytesOf(s.ioShadow); }},
    // The graphics coprocessor's cache line marks; a stream without this row leaves every line invalid.
    QuickSaveField{0xFE4, 4, 1, 4, [](KMRD::System&) { return bytesOf(KMRD::g_rzp.cacheValid); }},
    // The marks again, then the lines the main CPU placed: a stream without this row was written under
    // the older rule (QuickSave.cpp).
    QuickSaveField{0xFE6, 4, 2, 4, [](KMRD::System&) { return bytesOf(KMRD::g_rzp.cacheValid); }},
};

#undef FIELD
#undef FIXED
#undef CHECKED
#undef CHANNEL

// Rows stored as one opaque block. The graphics coprocessor serialises its own state through these
// two callbacks, and the row's whole payload is handed to them.
const QuickSaveBlock kUnitBlocks[] = {
    {0xFE3, [](uint8_t* out) { KMRD::g_rzp.writeStateBlock(out); },
     [](const uint8_t* in) { KMRD::g_rzp.readStateBlock(in); }},
};

// The field tables of the console record's units, bound to their rows in this order.
std::array<std::span<const QuickSaveField>, 5> recordTables() {
    // Order matters: when two tables hold the same tag, rowBindings keeps the field from the
    // earlier table.
    return {systemSaveFields(), pictureUnitSaveFields(), coprocessor7F40SaveFields(), acceleratorRecordFields(),
            titleHookSaveFields()};
}

// The stream width of a field's element: page slots and pointers are stored in 4 bytes.
uint32_t streamWidth(const QuickSaveRow& row, const QuickSaveField& field) {
    // A renderer row always takes 2 bytes in the stream, whatever the host size.
    if (row.kind == kKindRenderer) return 2;  // the renderer's stream id
    // Pointer and page-slot kinds are encoded into 4 bytes, for example a host field of 8 bytes in
    // such a row writes 4.
    if (storesPointer(row.kind)) return 4;
    // A nonzero streamSize overrides the host size for plain data.
    return field.streamSize != 0 ? field.streamSize : field.hostSize;
}

} // namespace

// Layout: the mark byte, then every element of every command field in table order. A 2-byte
// element is stored big-endian, so 0x1234 becomes 12 34. Any other width is stored as its first
// host byte only.
void writeCommandCoprocessorBlock(uint8_t* out) {
    *out++ = kCommandCoprocessorBlockMark;
    // Fields are offsets into the unit object itself, so the block reads the coprocessor's memory
    // directly.
    const uint8_t* unit = reinterpret_cast<const uint8_t*>(&KMRD::g_commandCoprocessor);
    for (const KMRD::CommandSaveField& field : KMRD::commandCoprocessorSaveFields())
        for (uint32_t i = 0; i < field.count; ++i) {
            // Element i of a field lies `width` bytes after element i-1.
            const uint8_t* element = unit + field.offset + i * field.width;
            if (field.width == 2) {
                uint16_t word;
                // memcpy avoids an unaligned 16-bit load from the object's raw bytes.
                std::memcpy(&word, element, 2);
                *out++ = uint8_t(word >> 8);
                *out++ = uint8_t(word);
            } else {
                *out++ = *element;
            }
        }
}

// The exact mirror of writeCommandCoprocessorBlock: the same field order and widths, and
// big-endian words are turned back into host order.
void readCommandCoprocessorBlock(const uint8_t* in) {
    // A block whose first byte is not the mark is ignored, and the unit keeps its current state.
    if (*in++ != kCommandCoprocessorBlockMark) return;
    uint8_t* unit = reinterpret_cast<uint8_t*>(&KMRD::g_commandCoprocessor);
    for (const KMRD::CommandSaveField& field : KMRD::commandCoprocessorSaveFields())
        for (uint32_t i = 0; i < field.count; ++i) {
            uint8_t* element = unit + field.offset + i * field.width;
            if (field.width == 2) {
                // The high byte comes first in the stream: bytes 12 34 give 0x1234.
                const uint16_t word = uint16_t(in[0] << 8 | in[1]);
                std::memcpy(element, &word, 2);
                in += 2;
            } else {
                *element = *in++;
            }
        }
}

std::span<const QuickSaveField> systemSaveFields() {
    return kSystemFields;
}

std::span<const QuickSaveBlock> unitSaveBlocks() {
    return kUnitBlocks;
}

// Built once on first call and then shared. Each row ends up with at most one of: a record field,
// a unit block, or an audio field index.
const std::vector<RowBinding>& rowBindings() {
    static const std::vector<RowBinding> bindings = [] {
        std::vector<RowBinding> all(kQuickSaveRowCount);
        // Record fields go first, and the first field found for a row wins. A tag with no row
        // (index kQuickSaveRowCount) is skipped here and reported by checkFieldTables.
        for (const auto table : recordTables())
            for (const QuickSaveField& field : table) {
                const size_t row = findQuickSaveRow(field.tag);
                if (row < kQuickSaveRowCount && all[row].field == nullptr) all[row].field = &field;
            }
        for (const QuickSaveBlock& block : unitSaveBlocks()) {
            const size_t row = findQuickSaveRow(block.tag);
            // A block binds only to a row no record field took.
            if (row < kQuickSaveRowCount && all[row].field == nullptr) all[row].block = &block;
        }
        const auto audio = KMRD::audioUnitSaveFields();
        for (size_t i = 0; i < audio.size(); ++i) {
            const size_t row = findQuickSaveRow(audio[i].tag);
            // An audio field binds only to a row still free of fields and blocks, and only while
            // audioField is still negative, so the first audio field with that tag wins.
            if (row < kQuickSaveRowCount && all[row].field == nullptr && all[row].block == nullptr &&
                all[row].audioField < 0)
                all[row].audioField = int(i);
        }
        return all;
    }();
    return bindings;
}

// Returns one line per mismatch, and an empty vector when the tables agree with the rows. Messages
// go through a fixed 160-byte buffer, so snprintf truncates longer ones.
std::vector<std::string> checkFieldTables() {
    std::vector<std::string> problems;
    std::vector<int> uses(kQuickSaveRowCount, 0);
    char line[160];
    // Looks up a tag's row, counts how often the row is bound, and compares shapes. A variable
    // field (host size 0) needs a row with elementBytes 0. A fixed one needs the same element
    // width and a count equal to innerCount * outerCount: CHANNEL 0x602 needs 2-byte elements and
    // 8 in all.
    const auto check = [&](uint16_t tag, uint32_t width, uint32_t count, bool variable) {
        const size_t index = findQuickSaveRow(tag);
        if (index == kQuickSaveRowCount) {
            std::snprintf(line, sizeof line, "field %03X has no row", tag);
            problems.emplace_back(line);
            return;
        }
        const QuickSaveRow& row = kQuickSaveRows[index];
        if (++uses[index] > 1) {
            std::snprintf(line, sizeof line, "row %03X is bound twice", tag);
            problems.emplace_back(line);
        }
        const bool rowVariable = row.elementBytes == 0;
        if (variable != rowVariable || (!variable && (width != row.elementBytes ||
                                                      count != row.innerCount * row.outerCount))) {
            std::snprintf(line, sizeof line, "field %03X: %u elements of %u bytes, row %u of %u", tag, count, width,
                          row.innerCount * row.outerCount, row.elementBytes);
            problems.emplace_back(line);
        }
    };
    for (const auto table : recordTables())
        for (const QuickSaveField& field : table) {
            const size_t index = findQuickSaveRow(field.tag);
            // The width checked is the stream width, not the host width, so a pointer field is
            // compared with its row as 4 bytes.
            const uint32_t width =
                index < kQuickSaveRowCount ? streamWidth(kQuickSaveRows[index], field) : field.hostSize;
            check(field.tag, width, field.count, field.hostSize == 0);
            // `held` may not exceed the count, and a nonzero `inner` must divide the count evenly.
            if (field.held > field.count || (field.inner != 0 && field.count % field.inner != 0)) {
                std::snprintf(line, sizeof line, "field %03X: held or inner count does not fit", field.tag);
                problems.emplace_back(line);
            }
            // A field marks itself as a renderer field exactly when its row is of the renderer
            // kind.
            if ((field.renderer != 0) != (index < kQuickSaveRowCount && kQuickSaveRows[index].kind == kKindRenderer)) {
                std::snprintf(line, sizeof line, "field %03X: renderer field and row kind disagree", field.tag);
                problems.emplace_back(line);
            }
        }
    // Starts at 1 for the mark byte and adds width * count for every field. It must equal the
    // block size the row reserves.
    uint32_t commandBlockBytes = 1;
    for (const KMRD::CommandSaveField& field : KMRD::commandCoprocessorSaveFields())
        commandBlockBytes += uint32_t(field.width) * field.count;
    if (commandBlockBytes != kCommandCoprocessorBlockBytes) {
        std::snprintf(line, sizeof line, "the command coprocessor's fields fill %u of the block's %u bytes",
                      commandBlockBytes, kCommandCoprocessorBlockBytes);
        problems.emplace_back(line);
    }
    // A block is the whole payload of a row of a block kind.
    for (const QuickSaveBlock& block : unitSaveBlocks()) {
        const size_t index = findQuickSaveRow(block.tag);
        if (index == kQuickSaveRowCount || (kQuickSaveRows[index].kind != kKindGraphicsCoprocessor &&
                                            kQuickSaveRows[index].kind != kKindCommandCoprocessor)) {
            std::snprintf(line, sizeof line, "block %03X has no row of a block kind", block.tag);
            problems.emplace_back(line);
        } else if (++uses[index] > 1) {
            std::snprintf(line, sizeof line, "row %03X is bound twice", block.tag);
            problems.emplace_back(line);
        }
    }
    // The audio unit's fields are stored as their bytes in the row's element width: the same total.
    for (const KMRD::AudioSaveField& field : KMRD::audioUnitSaveFields()) {
        const size_t index = findQuickSaveRow(field.tag);
        // Compares total bytes, so 16 stored bytes in a row of 4-byte elements are checked as 4
        // elements. Totals that do not divide evenly, or rows with no element width, are checked
        // with the field's own size, so the mismatch or missing row gets reported.
        const uint32_t bytes = KMRD::storedElementSize(field) * field.count;
        if (index < kQuickSaveRowCount && kQuickSaveRows[index].elementBytes != 0 &&
            bytes % kQuickSaveRows[index].elementBytes == 0)
            check(field.tag, kQuickSaveRows[index].elementBytes, bytes / kQuickSaveRows[index].elementBytes, false);
        else
            check(field.tag, KMRD::storedElementSize(field), field.count, false);
    }
    return problems;
}

// Reports the tags of rows that no field, block or audio field fills. Rows of the nothing kind and
// the command coprocessor kind are never reported.
std::vector<uint16_t> unboundRows() {
    std::vector<uint16_t> tags;
    const std::vector<RowBinding>& bindings = rowBindings();
    for (size_t i = 0; i < kQuickSaveRowCount; ++i)
        if (bindings[i].field == nullptr && bindings[i].audioField < 0 && bindings[i].block == nullptr &&
            kQuickSaveRows[i].kind != kKindNothing && kQuickSaveRows[i].kind != kKindCommandCoprocessor)
            tags.push_back(kQuickSaveRows[i].tag);
    return tags;
}

} // namespace quicksave
