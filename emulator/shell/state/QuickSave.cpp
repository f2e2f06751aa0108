#include "emulator/shell/state/QuickSave.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "emulator/apu/AudioUnitSaveTags.h"
#include "emulator/coprocessors/rzp/RZP.h"
#include "emulator/cpu/RestoredStateLimits.h"
#include "emulator/cpu/System.h"
#include "emulator/shell/BatteryRamWriter.h"
#include "emulator/shell/ShellUtilities.h"
#include "emulator/shell/state/QuickSaveFields.h"
#include "emulator/shell/state/QuickSaveMachine.h"
#include "emulator/shell/state/QuickSaveRows.h"

namespace quicksave {

namespace {

constexpr uint16_t kPadShadowTag = 0x4B3;  // the $4200 shadow row
constexpr uint16_t kPlacedLinesTag = 0xFE6;  // the graphics coprocessor's marks of the current cache rule
constexpr uint32_t kShortPayloadMax = 15;
constexpr uint32_t kHostPageBytes = 4096;
constexpr uint32_t kWindowBytes = 8192;  // a BW-RAM window of the accelerator
constexpr uint32_t kQuickSaveRomTailPageStart = 2048;  // the ROM tail page starts this far before the ROM end

// Audio-unit rows whose value the check pass bounds (one element of the row's width).
struct CheckedAudioRow {
    uint16_t tag;
    bool (*accepts)(const uint8_t* element);
};
constexpr CheckedAudioRow kCheckedAudioRows[] = {
    {0xF01, KMRD::holdsRestoredLineCounter},  // the sound CPU's cycle counter
};

uint32_t readQuickSaveLE32(const uint8_t* bytes) {
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

void writeQuickSaveLE32(uint8_t* bytes, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[i] = uint8_t(value >> (8 * i));
}

// Output with a capacity; with no buffer it only counts.
struct QuickSaveOutput {
    uint8_t* buffer;
    uint32_t capacity;
    uint64_t used = 0;

    bool fits(uint64_t bytes) const { return buffer == nullptr || used + bytes <= capacity; }
    uint8_t* take(uint32_t bytes) {
        uint8_t* at = buffer != nullptr && used + bytes <= capacity ? buffer + used : nullptr;
        used += bytes;
        return at;
    }
};

// Host-order element of `size` bytes to the stream: 2, 4 and 8 bytes big-endian, others as they are.
void storeValue(uint8_t* out, const uint8_t* host, uint32_t size) {
    if (size == 2 || size == 4 || size == 8) {
        for (uint32_t i = 0; i < size; ++i) out[i] = host[size - 1 - i];
    } else {
        std::memcpy(out, host, size);
    }
}

void loadValue(uint8_t* host, const uint8_t* in, uint32_t size) {
    storeValue(host, in, size);  // the same byte reversal
}

// A host element narrower than its stream element (little-endian host bytes, big-endian stream
// element with zeros above them), and back.
void storeWidened(uint8_t* out, const uint8_t* host, uint32_t hostSize, uint32_t width) {
    std::memset(out, 0, width);
    for (uint32_t k = 0; k < hostSize; ++k) out[width - 1 - k] = host[k];
}

void loadWidened(uint8_t* host, const uint8_t* in, uint32_t hostSize, uint32_t width) {
    for (uint32_t k = 0; k < hostSize; ++k) host[k] = in[width - 1 - k];
}

// Host-order elements of `width` bytes in place to big-endian (and back).
void swapElements(uint8_t* bytes, uint32_t length, uint32_t width) {
    if (width != 2 && width != 4 && width != 8) return;
    for (uint32_t at = 0; at + width <= length; at += width)
        for (uint32_t i = 0; i < width / 2; ++i) std::swap(bytes[at + i], bytes[at + width - 1 - i]);
}

// The base and size of a pointer kind relative to a member of the console record (21-24, 27, 28, 40,
// 42, 43); false for another kind. The base may be null (43 without a ROM image): then only null
// pointers have an encoding.
bool relativeBase(KMRD::System& system, uint16_t kind, uint8_t*& base, size_t& size, size_t& alignment) {
    KMRD::KPPU& ppu = system.ppu;
    alignment = 1;
    switch (kind) {
        case 21: base = ppu.aNonZero2bpp; size = sizeof ppu.aNonZero2bpp; return true;
        case 22: base = ppu.aNonZero4bpp; size = sizeof ppu.aNonZero4bpp; return true;
        case 23: base = ppu.aNonZero8bpp; size = sizeof ppu.aNonZero8bpp; return true;
        case 24:  // the maths copy of colour memory and the no-maths copy right after it
            base = reinterpret_cast<uint8_t*>(ppu.aCgramMath);
            size = sizeof ppu.aCgramMath + sizeof ppu.aCgramNoMath;
            alignment = 2;
            return true;
        case kKindDmaChannelPointer:
            base = reinterpret_cast<uint8_t*>(system.dmaChannels);
            size = sizeof system.dmaChannels;
            alignment = 2;
            return true;
        case 28:  // the $7F40 coprocessor's data RAM, the first 4 KiB of its window
            base = system.coprocessor7F40.window;
            size = 4096;
            return true;
        case 40: {  // frame write positions, from the first buffer's pixels to the ring's end
            if (ppu.aFrames[0].pPixels == nullptr) return false;
            base = reinterpret_cast<uint8_t*>(ppu.aFrames[0].pPixels);
            const uint8_t* end = reinterpret_cast<const uint8_t*>(ppu.aFrames + 4);
            size = size_t(end - base) + 1;
            alignment = 2;
            return true;
        }
        case 42:  // VRAM and the three tile caches behind it
            if (ppu.pVram == nullptr) return false;
            base = ppu.pVram;
            size = 4 * KMRD::KPPU::kVramSize;
            alignment = 2;
            return true;
        case kKindCartridgeRamPointer:  // an 8 KiB window: the whole window inside the buffer
            base = system.cartridgeRam;
            size = system.cartridgeRam != nullptr ? KMRD::System::kCartridgeRamCapacity - kWindowBytes + 1 : 0;
            return true;
        case 43:  // the ROM image
            base = system.romImage;
            size = system.romImage != nullptr ? system.romSize : 0;
            return true;
        default:
            return false;
    }
}

// Pointers of kind 20 (memory regions) and of the kinds relative to a member; null as 0x89ABCDEF.
bool encodePointer(KMRD::System& system, uint16_t kind, uintptr_t pointer, uint32_t& value) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(pointer);
    if (kind == kKindRegionPointer) {
        RegionTable regions;
        BeginStream(system, regions);
        value = encodeRegionPointer(regions, p);
        return true;
    }
    uint8_t* base;
    size_t size, alignment;
    if (!relativeBase(system, kind, base, size, alignment)) return false;
    if (p == nullptr) {
        value = kNullPointer;
        return true;
    }
    if (base == nullptr || p < base || size_t(p - base) >= size) return false;
    value = uint32_t(p - base);
    return true;
}

// The inverse; false for a pointer outside its base or misaligned for what it points at (region
// pointers outside every region are null).
bool decodePointer(KMRD::System& system, uint16_t kind, uint32_t value, uintptr_t& pointer) {
    if (kind == kKindRegionPointer) {
        RegionTable regions;
        BeginStream(system, regions);
        pointer = reinterpret_cast<uintptr_t>(decodeRegionPointer(regions, value));
        return true;
    }
    uint8_t* base;
    size_t size, alignment;
    if (!relativeBase(system, kind, base, size, alignment)) return false;
    if (value == kNullPointer) {
        pointer = 0;
        return true;
    }
    if (value >= size || value % alignment != 0) return false;
    pointer = reinterpret_cast<uintptr_t>(base + value);
    return true;
}

// A channel's address-in-use selector is stored as the offset, within the channel array, of the
// address it names (the table address or the indirect address of that channel).
uint32_t encodeAddressInUse(uint32_t channel, uint8_t selector) {
    using Channel = KMRD::System::DmaChannel;
    const size_t field = selector == KMRD::System::kHdmaIndirectAddress ? offsetof(Channel, indirectAddress)
                                                                       : offsetof(Channel, tableAddress);
    return uint32_t(channel * sizeof(Channel) + field);
}

bool decodeAddressInUse(uint32_t channel, uint32_t value, uint8_t& selector) {
    if (value == kNullPointer || value == encodeAddressInUse(channel, KMRD::System::kHdmaTableAddress)) {
        selector = KMRD::System::kHdmaTableAddress;
        return true;
    }
    if (value == encodeAddressInUse(channel, KMRD::System::kHdmaIndirectAddress)) {
        selector = KMRD::System::kHdmaIndirectAddress;
        return true;
    }
    return false;
}

// Kind 2: the stream id of a renderer slot, through the registry's address copy sorted at title
// load. A null slot is written as the empty renderer; a function the registry does not know is an
// internal error (the slot is left as it is).
bool encodeRenderer(const QuickSaveField& field, const uint8_t* element, uint16_t& key) {
    using KMRD::KPPU;
    if (field.renderer == kLineRangeRenderer) {
        KPPU::RenderLinesFn function;
        std::memcpy(&function, element, sizeof function);
        const KPPU::RegistryEntry& entry = KPPU::rendererByFunction(function);
        key = entry.key;
        return function == nullptr || entry.linesFunction == function;
    }
    KPPU::LayerRenderFn function;
    std::memcpy(&function, element, sizeof function);
    const KPPU::RegistryEntry& entry = KPPU::rendererByFunction(function);
    key = entry.key;
    return function == nullptr || entry.layerFunction == function;
}

// The inverse: an unknown id, or one of the other family, gives the registry's first entry (for the
// line-range slot no function: the state-load rebuild then selects one).
void decodeRenderer(const QuickSaveField& field, uint16_t key, uint8_t* element) {
    using KMRD::KPPU;
    if (field.renderer == kLineRangeRenderer) {
        const KPPU::RenderLinesFn function = KPPU::rendererByKey(key, KPPU::RendererFamily::LineRange).linesFunction;
        std::memcpy(element, &function, sizeof function);
    } else {
        const KPPU::LayerRenderFn function = KPPU::rendererByKey(key, KPPU::RendererFamily::Layer).layerFunction;
        std::memcpy(element, &function, sizeof function);
    }
}

// The page area a page-slot field's map owns.
uint8_t* pageAreaOf(const QuickSaveField& field, KMRD::System& system) {
    return field.pageArea != nullptr ? field.pageArea(system) : system.pages.scratchRam;
}

uint32_t rowLength(KMRD::System& system, size_t index) {
    const QuickSaveRow& row = kQuickSaveRows[index];
    const RowBinding& binding = rowBindings()[index];
    if (row.kind == kKindNothing) return 0;
    if (binding.field != nullptr && binding.field->hostSize == 0)
        return system.cartridgeRam != nullptr ? system.cartridgeRamSize : 0;
    return fixedPayloadLength(row);
}

// A row of single-byte values one after another in the record (work RAM, VRAM and the like), with no
// check on its values: the element loops of encodeRow and decodeRow copy its bytes unchanged in order
// (storeValue/loadValue copy a 1-byte element as it is), so one block copy gives the same bytes.
bool isByteRun(const QuickSaveRow& row, const QuickSaveField& field, uint32_t held) {
    return field.hostSize == 1 && field.streamSize <= 1 && field.inner == 0 && (field.stride == 1 || held == 1) &&
           field.impliedOffset == 0 && field.accepts == nullptr && !field.mustMatch &&
           row.kind != kKindDmaChannelPointer && row.kind != kKindRenderer && !storesPointer(row.kind);
}

// The payload of a row into `out` (length bytes). False when the machine holds a value the format
// cannot express (an internal error: nothing of the machine is changed).
bool encodeRow(KMRD::System& system, size_t index, uint8_t* out, uint32_t length) {
    const QuickSaveRow& row = kQuickSaveRows[index];
    if (row.kind == kKindCommandCoprocessor) {
        writeCommandCoprocessorBlock(out);
        return true;
    }
    const RowBinding& binding = rowBindings()[index];
    if (binding.audioField >= 0) {
        const KMRD::AudioSaveField& field = KMRD::audioUnitSaveFields()[size_t(binding.audioField)];
        const uint32_t width = KMRD::storedElementSize(field);
        for (uint32_t i = 0; i < field.count; ++i) KMRD::saveElement(system.audio, field, i, out + i * width);
        swapElements(out, length, row.elementBytes);
        return true;
    }
    if (binding.block != nullptr) {
        binding.block->write(out);
        return true;
    }
    const QuickSaveField* field = binding.field;
    if (field == nullptr) {
        std::memset(out, 0, length);
        return true;
    }
    uint8_t* base = locateField(*field, system);
    if (base == nullptr) {
        std::memset(out, 0, length);
        return true;
    }
    if (row.kind == kKindThroughPointer) {
        std::memcpy(out, base, length);
        return true;
    }
    const uint32_t held = field->held != 0 ? field->held : field->count;
    if (held < field->count) std::memset(out, 0, length);
    if (isByteRun(row, *field, held)) {
        std::memcpy(out, base, held);  // the element loop below, in one copy
        return true;
    }
    for (uint32_t i = 0; i < held; ++i) {
        const uint8_t* element = elementAddress(*field, base, i);
        if (row.kind == kKindDmaChannelPointer && field->hostSize == 1) {
            uint8_t* cursor = out + i * 4;
            PushBE32(cursor, encodeAddressInUse(i, *element));
        } else if (row.kind == kKindRenderer) {
            uint16_t key;
            if (!encodeRenderer(*field, element, key)) {
                logMessage("QuickSave: element %u of row %03X is no known renderer\n", i, row.tag);
                return false;
            }
            out[i * 2] = uint8_t(key >> 8);
            out[i * 2 + 1] = uint8_t(key);
        } else if (field->impliedOffset != 0) {
            uint8_t* cursor = out + i * 4;
            PushBE32(cursor, uint32_t(field->impliedOffset));
        } else if (storesPointer(row.kind)) {
            uintptr_t slot;
            std::memcpy(&slot, element, sizeof slot);
            uint32_t value;
            const bool encoded = row.kind == kKindPageSlot ? encodePageSlot(system, pageAreaOf(*field, system), slot, value)
                                                           : encodePointer(system, row.kind, slot, value);
            if (!encoded) {
                logMessage("QuickSave: element %u of row %03X points outside the machine\n", i, row.tag);
                return false;
            }
            uint8_t* cursor = out + i * 4;
            PushBE32(cursor, value);
        } else if (field->streamSize > field->hostSize) {
            storeWidened(out + i * field->streamSize, element, field->hostSize, field->streamSize);
        } else {
            storeValue(out + i * field->hostSize, element, field->hostSize);
        }
    }
    return true;
}

// Where a row's elements lie in the record: the first byte and the bytes up to the end of the last
// (nothing for a row the record does not hold as plain elements).
struct RowExtent {
    const uint8_t* first = nullptr;
    size_t bytes = 0;
};

RowExtent rowExtent(KMRD::System& system, size_t index) {
    const RowBinding& binding = rowBindings()[index];
    if (binding.audioField >= 0) {
        const KMRD::AudioSaveField& field = KMRD::audioUnitSaveFields()[size_t(binding.audioField)];
        if (field.conversion != KMRD::AudioSaveConversion::None || field.count == 0) return {};
        return {reinterpret_cast<const uint8_t*>(&system.audio) + field.offset,
                size_t(field.count - 1) * field.stride + field.elementSize};
    }
    const QuickSaveField* field = binding.field;
    if (field == nullptr || field->hostSize == 0 || field->count == 0) return {};
    uint8_t* base = locateField(*field, system);
    if (base == nullptr) return {};
    const uint32_t held = field->held != 0 ? field->held : field->count;
    return {base, size_t(elementAddress(*field, base, held - 1) - base) + field->hostSize};
}

// The check pass's part of a row whose elements include fields of the line event machine: their
// values go into `schedule`, judged together once every row has been seen.
void takeScheduleFields(KMRD::System& system, size_t index, const uint8_t* in, KMRD::RestoredSchedule& schedule) {
    const RowExtent extent = rowExtent(system, index);
    if (extent.first == nullptr || !schedule.covers(extent.first, extent.bytes)) return;
    const RowBinding& binding = rowBindings()[index];
    if (binding.audioField >= 0) {
        const KMRD::AudioSaveField& field = KMRD::audioUnitSaveFields()[size_t(binding.audioField)];
        for (uint32_t i = 0; i < field.count && field.elementSize <= 8; ++i) {
            uint8_t value[8];
            loadValue(value, in + i * field.elementSize, field.elementSize);
            schedule.take(extent.first + size_t(i) * field.stride, value, field.elementSize);
        }
        return;
    }
    const QuickSaveField& field = *binding.field;
    const uint32_t held = field.held != 0 ? field.held : field.count;
    const uint32_t width = std::max(field.streamSize, field.hostSize);
    for (uint32_t i = 0; i < held && field.hostSize <= 8; ++i) {
        uint8_t value[8];
        if (width > field.hostSize)
            loadWidened(value, in + i * width, field.hostSize, width);
        else
            loadValue(value, in + i * width, field.hostSize);
        schedule.take(elementAddress(field, const_cast<uint8_t*>(extent.first), i), value, field.hostSize);
    }
}

// A row's payload from the stream into the machine. `apply` false only checks it.
bool decodeRow(KMRD::System& system, size_t index, const uint8_t* in, uint32_t length, bool apply) {
    const QuickSaveRow& row = kQuickSaveRows[index];
    if (row.kind == kKindCommandCoprocessor) {
        if (apply) readCommandCoprocessorBlock(in);
        return true;
    }
    const RowBinding& binding = rowBindings()[index];
    if (binding.audioField >= 0) {
        if (!apply) {
            for (const CheckedAudioRow& checked : kCheckedAudioRows) {
                if (checked.tag != row.tag || row.elementBytes > 8 || length != row.elementBytes) continue;
                uint8_t value[8];
                loadValue(value, in, row.elementBytes);
                if (!checked.accepts(value)) return false;
            }
            return true;
        }
        const KMRD::AudioSaveField& field = KMRD::audioUnitSaveFields()[size_t(binding.audioField)];
        const uint32_t width = KMRD::storedElementSize(field);
        std::vector<uint8_t> host(in, in + length);
        swapElements(host.data(), length, row.elementBytes);
        for (uint32_t i = 0; i < field.count; ++i) KMRD::loadElement(system.audio, field, i, host.data() + i * width);
        return true;
    }
    if (binding.block != nullptr) {
        if (apply) binding.block->read(in);
        return true;
    }
    const QuickSaveField* field = binding.field;
    if (field == nullptr) return true;  // a unit not built yet: skipped
    uint8_t* base = locateField(*field, system);
    if (base == nullptr) return true;
    if (row.kind == kKindThroughPointer) {
        if (apply) std::memcpy(base, in, length);
        return true;
    }
    const uint32_t held = field->held != 0 ? field->held : field->count;
    if (isByteRun(row, *field, held)) {
        if (apply) std::memcpy(base, in, held);  // the element loop below, in one copy; nothing to check
        return true;
    }
    for (uint32_t i = 0; i < held; ++i) {
        uint8_t* element = elementAddress(*field, base, i);
        if (row.kind == kKindDmaChannelPointer && field->hostSize == 1) {
            const uint8_t* cursor = in + i * 4;
            uint32_t value;
            ReadBE32(value, cursor);
            uint8_t selector;
            if (!decodeAddressInUse(i, value, selector)) return false;
            if (apply) *element = selector;
        } else if (row.kind == kKindRenderer) {
            if (apply) decodeRenderer(*field, uint16_t(in[i * 2] << 8 | in[i * 2 + 1]), element);
        } else if (field->impliedOffset != 0) {
            // nothing kept: the stream's value is not used
        } else if (storesPointer(row.kind)) {
            const uint8_t* cursor = in + i * 4;
            uint32_t value;
            ReadBE32(value, cursor);
            uintptr_t slot;
            const bool decoded = row.kind == kKindPageSlot ? decodePageSlot(system, pageAreaOf(*field, system), value, slot)
                                                           : decodePointer(system, row.kind, value, slot);
            if (!decoded) return false;
            if (apply) std::memcpy(element, &slot, sizeof slot);
        } else if (field->accepts != nullptr && !apply) {
            uint8_t value[8];
            loadValue(value, in + i * field->hostSize, field->hostSize);
            if (!field->accepts(value)) return false;
        } else if (field->mustMatch && !apply) {
            uint8_t value[8];
            loadValue(value, in + i * field->hostSize, field->hostSize);
            if (std::memcmp(value, element, field->hostSize) != 0) return false;
        } else if (apply && field->streamSize > field->hostSize) {
            loadWidened(element, in + i * field->streamSize, field->hostSize, field->streamSize);
        } else if (apply) {
            loadValue(element, in + i * field->hostSize, field->hostSize);
        }
    }
    return true;
}

} // namespace

uint32_t Checksum(const uint8_t* buffer, uint32_t total) {
    uint32_t sum = 0;
    for (uint32_t at = kHeaderBytes; at + 4 <= total; at += 4) sum += readQuickSaveLE32(buffer + at);
    return sum;
}

void PushBE32(uint8_t*& cursor, uint32_t value) {
    cursor[0] = uint8_t(value >> 24);
    cursor[1] = uint8_t(value >> 16);
    cursor[2] = uint8_t(value >> 8);
    cursor[3] = uint8_t(value);
    cursor += 4;
}

void ReadBE32(uint32_t& destination, const uint8_t*& cursor) {
    destination = uint32_t(cursor[0]) << 24 | uint32_t(cursor[1]) << 16 | uint32_t(cursor[2]) << 8 | cursor[3];
    cursor += 4;
}

void BeginStream(KMRD::System& system, RegionTable& table) {
    table.regions[0] = {system.workRam, KMRD::System::kWorkRamSize, 0x00};
    table.regions[1] = {system.romImage, system.romImage != nullptr ? system.romSize : 0, 0x6F};
    table.regions[2] = {system.cartridgeRam, system.cartridgeRam != nullptr ? system.cartridgeRamSize : 0, 0x73};
    table.regions[3] = {system.acceleratorIram, system.acceleratorIram != nullptr ? 2048u : 0, 0x69};
    table.regions[4] = {system.ppu.pVram, system.ppu.pVram != nullptr ? uint32_t(KMRD::KPPU::kVramSize) : 0, 0x76};
}

uint32_t encodeRegionPointer(const RegionTable& table, const uint8_t* pointer) {
    if (pointer == nullptr) return kNullPointer;
    for (const MemoryRegion& region : table.regions) {
        if (region.base == nullptr || pointer < region.base) continue;
        const uintptr_t offset = uintptr_t(pointer - region.base);
        if (offset < region.size) return uint32_t(offset) | uint32_t(region.id) << 24;
    }
    return kNoRegion;
}

uint8_t* decodeRegionPointer(const RegionTable& table, uint32_t value) {
    if (value == kNullPointer) return nullptr;
    const uint8_t id = uint8_t(value >> 24);
    const uint32_t offset = value & 0xFFFFFF;
    for (const MemoryRegion& region : table.regions) {
        if (region.id != id) continue;
        return region.base != nullptr && offset < region.size ? const_cast<uint8_t*>(region.base) + offset : nullptr;
    }
    return nullptr;
}

bool encodePageSlot(KMRD::System& system, const uint8_t* pageArea, uintptr_t slot, uint32_t& value) {
    if (slot < KMRD::kFirstHostEntry) {
        value = uint32_t(slot);
        return true;
    }
    const uint8_t* block = KMRD::hostBlock(slot);
    const auto within = [&](const uint8_t* base, size_t size, uint32_t& offset) {
        if (base == nullptr || block < base || size_t(block - base) >= size) return false;
        offset = uint32_t(block - base);
        return true;
    };
    uint32_t offset = 0;
    if (within(pageArea, KMRD::kScratchRamSize, offset)) {
        value = kSlotPageArea + offset;
        return true;
    }
    if (within(system.workRam, KMRD::System::kWorkRamSize, offset)) {
        value = kSlotWorkRam + offset;
        return true;
    }
    if (system.romImage != nullptr && block == system.romTailPage && system.romSize >= kQuickSaveRomTailPageStart) {
        value = kSlotRom + system.romSize - kQuickSaveRomTailPageStart;
        return true;
    }
    if (within(system.romImage, system.romSize, offset)) {
        value = kSlotRom + offset;
        return true;
    }
    return false;
}

bool decodePageSlot(KMRD::System& system, uint8_t* pageArea, uint32_t value, uintptr_t& slot) {
    if (value < kSlotPageArea) {
        slot = value;
        return true;
    }
    const auto block = [&](uint8_t* base, uint64_t offset, uint64_t size) {
        if (base == nullptr || offset + kHostPageBytes > size) return false;
        slot = KMRD::hostEntry(base + offset);
        return true;
    };
    if (value < kSlotWorkRam) return block(pageArea, value - kSlotPageArea, KMRD::kScratchRamSize);
    if (value < kSlotRom) return block(system.workRam, value - kSlotWorkRam, KMRD::System::kWorkRamSize);
    const uint64_t offset = value - kSlotRom;
    if (system.romImage != nullptr && system.romSize >= kQuickSaveRomTailPageStart &&
        offset == system.romSize - kQuickSaveRomTailPageStart && offset + kHostPageBytes > system.romSize) {
        slot = KMRD::hostEntry(system.romTailPage);
        return true;
    }
    return block(system.romImage, offset, system.romImage != nullptr ? system.romSize : 0);
}

uint32_t writeChunkHeader(uint8_t* out, uint16_t tag, uint32_t length) {
    if (length >= 1 && length <= kShortPayloadMax) {
        out[0] = uint8_t(length << 4 | (tag >> 8 & 0x0F));
        out[1] = uint8_t(tag);
        return 2;
    }
    out[0] = uint8_t(tag >> 8 & 0x0F);
    out[1] = uint8_t(tag);
    uint8_t* cursor = out + 2;
    PushBE32(cursor, length);
    return 6;
}

uint32_t boundFor(KMRD::System& system) {
    uint64_t total = kHeaderBytes + 2 + 3;
    for (size_t i = 0; i < kQuickSaveRowCount; ++i) {
        const uint32_t length = rowLength(system, i);
        if (length != 0) total += (length <= kShortPayloadMax ? 2 : 6) + uint64_t(length);
    }
    return uint32_t(total);
}

uint32_t Write(KMRD::System& system, uint8_t* buffer, uint32_t capacity) {
    if (buffer == nullptr || capacity < boundFor(system)) return 0;
    system.beforeStateSave();
    QuickSaveOutput out{buffer, capacity};
    uint8_t* header = out.take(kHeaderBytes);
    writeQuickSaveLE32(header, kMagicWriting);
    writeQuickSaveLE32(header + 4, 0);
    writeQuickSaveLE32(header + 8, 0);
    for (size_t i = 0; i < kQuickSaveRowCount; ++i) {
        const uint32_t length = rowLength(system, i);
        if (length == 0) continue;
        out.take(writeChunkHeader(buffer + out.used, kQuickSaveRows[i].tag, length));
        if (!encodeRow(system, i, out.take(length), length)) return 0;
    }
    uint8_t* end = out.take(5);
    end[0] = 0x0F;
    end[1] = 0xFF;
    end[2] = end[3] = end[4] = 0;
    const uint32_t total = totalLength(uint32_t(out.used - kHeaderBytes - 3));
    writeQuickSaveLE32(buffer + 4, total);
    writeQuickSaveLE32(buffer + 8, Checksum(buffer, total));
    writeQuickSaveLE32(buffer, kMagicComplete);
    return total;
}

bool Read(KMRD::System& system, const uint8_t* stream, uint32_t limit, bool& padRegistersSeen, std::string& error) {
    struct Pending {
        size_t row;
        const uint8_t* payload;
        uint32_t length;
    };
    std::vector<Pending> pending;
    size_t k = 0;
    uint16_t lastTag = 0;
    uint64_t position = 0;
    bool padSeen = false;
    bool placedLinesSeen = false;
    MachineRows machineRows;
    KMRD::RestoredSchedule schedule(system);
    uint16_t tag = 0;
    const auto fail = [&]() {
        char line[128];
        std::snprintf(line, sizeof line, "QuickSave Data Error: Idx=%d, SrcOffset=%x, Tag=%04x, nLastTag=%04x\n",
                      int(k), unsigned(position), tag, lastTag);
        error = line;
        return false;
    };
    for (;;) {
        if (position + 2 > limit) return fail();
        const uint8_t* header = stream + position;
        tag = uint16_t((header[0] & 0x0F) << 8 | header[1]);
        while (k < kQuickSaveRowCount && tag > kQuickSaveRows[k].tag) ++k;
        if (k == kQuickSaveRowCount) break;  // the end mark (or a tag past every row)
        uint64_t length = header[0] >> 4;
        uint64_t payload = position + 2;
        if (length == 0) {
            if (payload + 4 > limit) return fail();
            const uint8_t* cursor = stream + payload;
            uint32_t value;
            ReadBE32(value, cursor);
            length = value;
            payload += 4;
        }
        if (tag <= lastTag) return fail();
        lastTag = tag;
        if (payload + length > limit) return fail();
        if (tag == kQuickSaveRows[k].tag) {
            if (tag == kPadShadowTag) padSeen = true;
            const uint32_t expected = rowLength(system, k);
            if (expected != 0 && length == expected) {
                if (tag == kPlacedLinesTag) placedLinesSeen = true;
                if (!decodeRow(system, k, stream + payload, uint32_t(length), false) ||
                    !rowFitsMachine(system, tag, stream + payload, uint32_t(length)))
                    return fail();
                noteMachineRow(machineRows, tag, stream + payload, uint32_t(length));
                takeScheduleFields(system, k, stream + payload, schedule);
                pending.push_back({k, stream + payload, uint32_t(length)});
            }
            ++k;
            position = payload + length;
            if (k == kQuickSaveRowCount) break;
        } else {
            position = payload + length;  // a tag this program does not know
            if (position >= limit) return fail();
        }
    }
    if (!machineRowsComplete(machineRows)) return fail();
    // The line event machine's fields together, as the load leaves them; the error names the row that
    // holds the refused one.
    schedule.rebuildLineEvents();
    if (const KMRD::RestoredSchedule::Refusal refusal = schedule.refused(); refusal.name != nullptr) {
        for (const Pending& p : pending) {
            const RowExtent extent = rowExtent(system, p.row);
            const auto field = reinterpret_cast<uintptr_t>(refusal.field), first = reinterpret_cast<uintptr_t>(extent.first);
            if (field < first || field >= first + extent.bytes) continue;
            k = p.row;
            tag = kQuickSaveRows[p.row].tag;
            position = uint64_t(p.payload - stream);
        }
        return fail();
    }
    // A stream without the frame's visible-line count latches the register's.
    system.ppu.nFrameVisibleLines = 0;
    for (const Pending& p : pending) decodeRow(system, p.row, p.payload, p.length, true);
    if (!placedLinesSeen) KMRD::g_rzp.dropOlderRamBankMarks();
    padRegistersSeen = padSeen;
    system.afterStateLoad(1, padSeen ? 1 : 0);
    copySramAfterStateLoad(system);
    return true;
}

uint32_t Load(KMRD::System& system, const uint8_t* bytes, uint32_t length) {
    if (bytes == nullptr || length < kHeaderBytes) return 1;
    const uint32_t magic = readQuickSaveLE32(bytes);
    if (magic == kMagicComplete) {
        if (readQuickSaveLE32(bytes + 4) != length || length >= kLengthLimit || readQuickSaveLE32(bytes + 8) != Checksum(bytes, length))
            return 1;
    } else if (magic != kMagicOldA && magic != kMagicOldB) {
        return 1;
    }
    bool padSeen = false;
    std::string error;
    if (!Read(system, bytes + kHeaderBytes, length - kHeaderBytes, padSeen, error)) {
        logMessage("%s", error.c_str());
        return 1;
    }
    return 0;
}

} // namespace quicksave
