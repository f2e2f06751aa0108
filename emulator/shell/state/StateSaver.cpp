/*
 * Encodes the running machine as a StateSaver stream and restores one. A stream is a header
 * followed by the blocks of blocks() in order. The header holds the magic, the version, a
 * zero-filled text area with version and build strings, and a 20-byte sha1Kernel digest. An
 * optional block is preceded by a fitted flag, and each block's Field lists are encoded by
 * writeField and decoded by Reader::field in the same order. Host pointers are written as base
 * offsets, region ids, page-entry kinds or renderer ids instead of raw addresses. Read checks the
 * magic, version and digest, then walks the body twice: a check pass that stores nothing and fills
 * a RestoredSchedule, then an apply pass.
 */
#include "emulator/shell/state/StateSaver.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

#include "emulator/coprocessors/rzp/RZP.h"
#include "emulator/coprocessors/rzp/WaitLoops.h"
#include "emulator/cpu/RestoredStateLimits.h"
#include "emulator/cpu/System.h"
#include "emulator/shell/BatteryRamWriter.h"
#include "emulator/shell/Sha1Kernel.h"
#include "emulator/shell/ShellUtilities.h"

namespace statesaver {

namespace {

// This offset is written for a null pointer in relative and region fields, and the readers turn it
// back into null.
constexpr uint32_t kNull = 0xFFFFFFFF;
constexpr uint32_t kPageBytes = 4096;
// The tail page is a separate host block standing for the page that starts 2048 bytes before the
// ROM end. It is encoded as the ROM offset romSize − 2048.
constexpr uint32_t kRomTailPageStart = 2048;  // the ROM tail page starts this far before the ROM end
// This region id is written for a non-null pointer that lies in no known region.
constexpr uint8_t kNoRegionId = 0xFF;

// Renderer kinds that are never restored.
constexpr uint8_t kRefusedLayerKinds[] = {2, 5, 6, 7, 12, 13, 19, 20, 25, 30, 35};
// These are the highest renderer ids the readers accept for layer slots and for line-range slots.
constexpr uint8_t kLastLayerKind = 0x2B;
constexpr uint8_t kLastRangeKind = 5;

uint32_t readLE32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void writeLE32(uint8_t* p, uint32_t value) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(value >> (8 * i));
}

// Pointers are read and stored through memcpy, so the bytes need not be aligned for a pointer.
const uint8_t* hostPointer(const uint8_t* at) {
    const uint8_t* pointer;
    std::memcpy(&pointer, at, sizeof pointer);
    return pointer;
}

void storePointer(uint8_t* at, const uint8_t* pointer) {
    std::memcpy(at, &pointer, sizeof pointer);
}

// ================================================================ writing

struct Output {
    uint8_t* buffer;
    uint32_t capacity;
    uint32_t used = 0;
    bool failed = false;  // would not fit, or a value the format cannot express

    // Failure is sticky: once one request does not fit, every later take returns null, so writers
    // may ignore results and Write checks failed once at the end. Comparing against capacity −
    // used cannot overflow, since used never exceeds capacity.
    uint8_t* take(uint32_t bytes) {
        if (failed || bytes > capacity - used) {
            failed = true;
            return nullptr;
        }
        uint8_t* at = buffer + used;
        used += bytes;
        return at;
    }
    void u32(uint32_t value) {
        if (uint8_t* at = take(4)) writeLE32(at, value);
    }
    void u8(uint8_t value) {
        if (uint8_t* at = take(1)) *at = value;
    }
};

// Null becomes kNull. Otherwise the pointer must lie in the range of its base, where an offset
// equal to the size (an end pointer) is allowed; the reader accepts the same range.
bool encodeRelative(const Bases& bases, uint8_t base, const uint8_t* pointer, uint32_t& value) {
    if (pointer == nullptr) {
        value = kNull;
        return true;
    }
    const uint8_t* start = bases.base[base];
    if (start == nullptr || pointer < start || uint64_t(pointer - start) > bases.size[base]) return false;
    value = uint32_t(pointer - start);
    return true;
}

// A region pointer takes 5 bytes: a 32-bit offset and the id of the first region holding the
// pointer. Null writes kNull with id 0, and a pointer in no region writes offset 0 with id 0xFF.
void encodeRegion(Output& out, const Bases& bases, const uint8_t* pointer) {
    uint32_t offset = kNull;
    uint8_t id = 0;
    if (pointer != nullptr) {
        offset = 0;
        id = kNoRegionId;
        for (const quicksave::MemoryRegion& region : bases.regions.regions) {
            if (region.base == nullptr || pointer < region.base || uint64_t(pointer - region.base) >= region.size)
                continue;
            offset = uint32_t(pointer - region.base);
            id = region.id;
            break;
        }
    }
    out.u32(offset);
    out.u8(id);
}

bool within(const uint8_t* block, const uint8_t* base, uint64_t size, uint32_t& offset) {
    if (base == nullptr || block < base || uint64_t(block - base) >= size) return false;
    offset = uint32_t(block - base);
    return true;
}

// Slots below kFirstHostEntry are plain values, written as kind 1, and kind 0 is an empty slot.
// Host blocks are looked up in work RAM (kind 2), then the map's page area (4), then the ROM tail
// page and ROM (3). A block found nowhere fails the whole write.
void encodePageEntry(Output& out, const Bases& bases, uint8_t map, uintptr_t slot) {
    if (slot == 0) return out.u8(0);
    if (slot < KMRD::kFirstHostEntry) {
        out.u8(1);
        return out.u32(uint32_t(slot));
    }
    const uint8_t* block = KMRD::hostBlock(slot);
    uint32_t offset = 0;
    if (within(block, bases.workRam, bases.workRamSize, offset)) {
        out.u8(2);
        return out.u32(offset);
    }
    if (within(block, bases.pageArea[map], KMRD::kScratchRamSize, offset)) {
        out.u8(4);
        return out.u32(offset);
    }
    // The tail page is tested before the ROM range so it is always written as romSize − 2048, the
    // offset that Reader::pageEntry maps back to the tail block.
    if (block == bases.romTailPage && bases.romSize >= kRomTailPageStart) {
        out.u8(3);
        return out.u32(bases.romSize - kRomTailPageStart);
    }
    if (within(block, bases.rom, bases.romSize, offset)) {
        out.u8(3);
        return out.u32(offset);
    }
    logMessage("StateSaver: a page slot points outside the machine\n");
    out.failed = true;
}

// Both lookups map a null function to id 0 and an unregistered one to false, which the caller
// turns into a failed write.
bool layerRendererKind(KMRD::KPPU::LayerRenderFn function, uint8_t& kind) {
    kind = 0;
    if (function == nullptr) return true;
    for (const KMRD::KPPU::RegistryEntry& entry : KMRD::KPPU::s_rendererRegistry)
        if (entry.layerFunction == function) {
            kind = entry.rendererId;
            return true;
        }
    return false;
}

bool rangeRendererKind(KMRD::KPPU::RenderLinesFn function, uint8_t& kind) {
    kind = 0;
    if (function == nullptr) return true;
    for (const KMRD::KPPU::RegistryEntry& entry : KMRD::KPPU::s_rendererRegistry)
        if (entry.linesFunction == function) {
            kind = entry.lineRangeNumber;
            return true;
        }
    return false;
}

void writeFields(Output& out, Source& source, std::span<const Field> fields, uint32_t recordOffset);

void writeField(Output& out, Source& source, const Field& field, uint32_t recordOffset) {
    const Bases& bases = source.bases();
    if (field.kind == FieldKind::Record) {
        for (uint32_t i = 0; i < field.count; ++i) writeFields(out, source, field.sub, recordOffset + i * field.stride);
        return;
    }
    // A value field that this build does not locate is written as zeros, so the stream keeps its
    // layout. A reader that cannot locate a field drops its bytes in the same way.
    if (field.kind == FieldKind::Value && field.locate == nullptr) {
        if (uint8_t* at = out.take(field.count * field.width)) std::memset(at, 0, size_t(field.count) * field.width);
        return;
    }
    const uint8_t* host = source.fetch(field, recordOffset);
    switch (field.kind) {
        case FieldKind::Value: {
            uint8_t* at = out.take(field.count * field.width);
            if (at == nullptr) return;
            // When host and stream widths differ, each element's hostSize bytes go to the start of
            // its width-byte slot and the rest of the slot stays zero.
            if (field.hostSize == field.width) {
                std::memcpy(at, host, size_t(field.count) * field.width);
                return;
            }
            std::memset(at, 0, size_t(field.count) * field.width);
            for (uint32_t i = 0; i < field.count; ++i)
                std::memcpy(at + size_t(i) * field.width, host + size_t(i) * field.hostSize, field.hostSize);
            return;
        }
        case FieldKind::Relative:
            for (uint32_t i = 0; i < field.count; ++i) {
                uint32_t value;
                // Pointers are read sizeof(void*) apart from the fetched bytes. One that is out of
                // range fails the write rather than storing a wrong offset.
                if (!encodeRelative(bases, field.base, hostPointer(host + i * sizeof(void*)), value)) {
                    logMessage("StateSaver: a pointer lies outside its base %u\n", unsigned(field.base));
                    out.failed = true;
                    return;
                }
                out.u32(value);
            }
            return;
        case FieldKind::Region:
            for (uint32_t i = 0; i < field.count; ++i) encodeRegion(out, bases, hostPointer(host + i * sizeof(void*)));
            return;
        case FieldKind::PageTable:
            for (uint32_t i = 0; i < field.count && !out.failed; ++i) {
                uintptr_t slot;
                std::memcpy(&slot, host + i * sizeof slot, sizeof slot);
                encodePageEntry(out, bases, field.base, slot);
            }
            return;
        case FieldKind::CartridgeRam:
            // take(0) still returns a non-null pointer, so the size test keeps memcpy from running
            // on an absent cartridge RAM.
            if (uint8_t* at = out.take(bases.cartridgeRamSize); at != nullptr && bases.cartridgeRamSize != 0)
                std::memcpy(at, host, bases.cartridgeRamSize);
            return;
        case FieldKind::DmaSelector: return out.u8(host[0]);
        case FieldKind::LayerRenderer:
        case FieldKind::RangeRenderer:
            for (uint32_t i = 0; i < field.count; ++i) {
                uint8_t kind = 0;
                bool known;
                if (field.kind == FieldKind::LayerRenderer) {
                    KMRD::KPPU::LayerRenderFn function;
                    std::memcpy(&function, host + i * sizeof function, sizeof function);
                    known = layerRendererKind(function, kind);
                } else {
                    KMRD::KPPU::RenderLinesFn function;
                    std::memcpy(&function, host + i * sizeof function, sizeof function);
                    known = rangeRendererKind(function, kind);
                }
                if (!known) {
                    logMessage("StateSaver: a renderer slot holds no known renderer\n");
                    out.failed = true;
                    return;
                }
                out.u8(kind);
            }
            return;
        case FieldKind::SampleRing: {
            const uint32_t length = hostLength(field, bases, host);
            if (uint8_t* at = out.take(length)) std::memcpy(at, host, length);  // word, read, write, values
            return;
        }
        case FieldKind::Record: return;
    }
}

void writeFields(Output& out, Source& source, std::span<const Field> fields, uint32_t recordOffset) {
    for (const Field& field : fields) {
        if (out.failed) return;
        writeField(out, source, field, recordOffset);
    }
}

// The live machine as a source: host bytes straight from the record, or gathered into a scratch
// buffer when they are not one run.
class LiveSource final : public Source {
public:
    explicit LiveSource(KMRD::System& system) : system_(system), bases_(basesOf(system)) {}
    // Returns a direct pointer into the machine when a value field's elements are contiguous
    // (stride equals hostSize) and not kShared; a null locate result falls through. Otherwise the
    // bytes are gathered into scratch_, which only grows, so the returned pointer holds until the
    // next fetch.
    const uint8_t* fetch(const Field& field, uint32_t recordOffset) override {
        if (field.kind == FieldKind::Value && field.stride == field.hostSize && !(field.flags & kShared)) {
            const uint8_t* first = field.locate(system_);
            if (first != nullptr) return first + recordOffset;
        }
        if (field.kind == FieldKind::CartridgeRam) return system_.cartridgeRam;
        scratch_.resize(std::max<size_t>(scratch_.size(), hostBound(field, bases_)));
        gather(system_, field, recordOffset, scratch_.data());
        return scratch_.data();
    }
    const Bases& bases() const override { return bases_; }

private:
    KMRD::System& system_;
    Bases bases_;
    std::vector<uint8_t> scratch_;
};

// ================================================================ reading

struct Input {
    const uint8_t* at;
    const uint8_t* end;
    // A request larger than what is left is refused without moving. The 64-bit count keeps count ×
    // width products from wrapping.
    const uint8_t* take(uint64_t bytes) {
        if (bytes > uint64_t(end - at)) return nullptr;
        const uint8_t* here = at;
        at += bytes;
        return here;
    }
};

// The reader of one pass: `apply` false only checks, true stores (after a check that passed). The
// check pass puts the stream's values of the line event machine's fields into `schedule`.
struct Reader {
    KMRD::System& system;
    const Bases& bases;
    uint32_t version;
    bool apply;
    KMRD::RestoredSchedule* schedule = nullptr;

    bool fields(Input& in, std::span<const Field> list, uint32_t recordOffset);
    bool field(Input& in, const Field& field, uint32_t recordOffset);
    bool pageEntry(Input& in, uint8_t map, uintptr_t& slot);
    bool ring(Input& in);
};

// Decodes one page entry of 1 or 5 bytes. Kind 1 must stay below kFirstHostEntry. Kinds 2 and 4
// must leave a whole 4096-byte page inside their area, so for 64 KiB of work RAM the largest
// offset is 61,440.
bool Reader::pageEntry(Input& in, uint8_t map, uintptr_t& slot) {
    const uint8_t* kind = in.take(1);
    if (kind == nullptr || *kind > 4) return false;
    if (*kind == 0) {
        slot = 0;
        return true;
    }
    const uint8_t* word = in.take(4);
    if (word == nullptr) return false;
    const uint64_t value = readLE32(word);
    const auto block = [&](const uint8_t* base, uint64_t size) {
        if (base == nullptr || value + kPageBytes > size) return false;
        slot = KMRD::hostEntry(base + value);
        return true;
    };
    switch (*kind) {
        case 1:
            slot = uintptr_t(value);
            return value < KMRD::kFirstHostEntry;
        case 2: return block(bases.workRam, bases.workRamSize);
        case 4: return block(bases.pageArea[map], KMRD::kScratchRamSize);
        // Only the exact tail offset maps to the tail block. With a 1 MiB ROM, offset 0xFF800
        // would leave just 2048 bytes for a page, so it would fail the range test below.
        default:  // 3
            if (bases.rom != nullptr && bases.romSize >= kRomTailPageStart &&
                value == bases.romSize - kRomTailPageStart && value + kPageBytes > bases.romSize) {
                slot = KMRD::hostEntry(bases.romTailPage);
                return true;
            }
            return block(bases.rom, bases.romSize);
    }
}

// Restores the DSP's sample clock, ring contents and ring indices. From version 3 the stream holds
// the word, the read index and the write index (each below kRingValues), then only the values
// between the two indices.
bool Reader::ring(Input& in) {
    KMRD::SoundDSP& dsp = system.audio.dsp;
    uint32_t word;
    uint16_t read, write;
    const uint8_t* values;
    uint32_t count;
    if (version >= 3) {
        const uint8_t* head = in.take(8);
        if (head == nullptr) return false;
        word = readLE32(head);
        read = uint16_t(head[4] | head[5] << 8);
        write = uint16_t(head[6] | head[7] << 8);
        if (read >= kRingValues || write >= kRingValues) return false;
        // The count wraps at the ring end: with read = kRingValues − 2 and write = 3, the count is
        // 5, two values before the end and three from index 0.
        count = write >= read ? uint32_t(write - read) : kRingValues - read + write;
        values = in.take(2 * uint64_t(count));
        if (values == nullptr) return false;
    } else {
        // Older streams hold the whole ring, then the word, then the write index before the read
        // index; both indices are masked instead of checked.
        const uint8_t* whole = in.take(2 * uint64_t(kRingValues) + 8);
        if (whole == nullptr) return false;
        const uint8_t* tail = whole + 2 * kRingValues;
        word = readLE32(tail);
        write = uint16_t((tail[4] | tail[5] << 8) & (kRingValues - 1));
        read = uint16_t((tail[6] | tail[7] << 8) & (kRingValues - 1));
        values = whole;
        count = 0;
    }
    // The check pass stops here, after every length and index test has passed.
    if (!apply) return true;
    if (dsp.ring != nullptr) {
        if (version >= 3) {
            // The values are copied back to the same positions, split at the ring end in the same
            // way as the count.
            const uint32_t first = std::min(count, kRingValues - read);
            std::memcpy(dsp.ring + read, values, size_t(first) * 2);
            std::memcpy(dsp.ring, values + size_t(first) * 2, size_t(count - first) * 2);
        } else {
            std::memcpy(dsp.ring, values, 2 * size_t(kRingValues));
        }
    }
    dsp.sampleClock = word;
    // Each index is an atomic store between full fences, so the values and the clock written above
    // are ordered before each index changes.
    for (auto [index, value] : {std::pair{&dsp.ringRead, read}, std::pair{&dsp.ringWrite, write}}) {
        std::atomic_thread_fence(std::memory_order_seq_cst);
        std::atomic_ref<uint16_t>(*index).store(value, std::memory_order_seq_cst);
        std::atomic_thread_fence(std::memory_order_seq_cst);
    }
    return true;
}

// A field newer than the stream's version consumes no bytes and leaves the machine's value as it
// is.
bool Reader::field(Input& in, const Field& field, uint32_t recordOffset) {
    if (version < field.sinceVersion) return true;
    if (field.kind == FieldKind::Record) {
        for (uint32_t i = 0; i < field.count; ++i)
            if (!fields(in, field.sub, recordOffset + i * field.stride)) return false;
        return true;
    }
    if (field.kind == FieldKind::SampleRing) return ring(in);
    if (field.kind == FieldKind::CartridgeRam) {
        const uint8_t* bytes = in.take(bases.cartridgeRamSize);
        if (bytes == nullptr) return false;
        if (apply && bases.cartridgeRamSize != 0) std::memcpy(system.cartridgeRam, bytes, bases.cartridgeRamSize);
        return true;
    }
    // The host address is computed once and offset by recordOffset; each element then sits stride
    // bytes from the last.
    uint8_t* host = field.locate != nullptr ? field.locate(system) : nullptr;
    if (host != nullptr) host += recordOffset;
    switch (field.kind) {
        case FieldKind::Value: {
            const uint8_t* bytes = in.take(uint64_t(field.count) * field.width);
            if (bytes == nullptr) return false;
            // The bytes are still consumed so that later fields stay aligned.
            if (host == nullptr) return true;  // not held here: dropped
            // Only the check pass has a schedule. Values falling in the schedule's fields are
            // handed over for the line-event rebuild.
            const bool scheduled = schedule != nullptr && schedule->covers(host, size_t(field.count) * field.stride);
            for (uint32_t i = 0; i < field.count; ++i) {
                const uint8_t* value = bytes + size_t(i) * field.width;
                uint8_t* element = host + size_t(i) * field.stride;
                // Each element is tested in turn. Access times must be valid for the accelerator
                // map or the main map, as chosen by field.base, and accepts may veto a value.
                // Wait-loop indices may not exceed kWaitLoopDescriptorCount, and kMustMatch values
                // must equal the live machine's.
                if ((field.flags & kAccessTime) && !(field.base == kMapAccelerator ? KMRD::holdsAcceleratorMapAccessTime(value)
                                                                                   : KMRD::holdsMainMapAccessTime(value)))
                    return false;
                if (field.accepts != nullptr && !field.accepts(value)) return false;
                if (scheduled) schedule->take(element, value, field.hostSize);
                if (field.flags & kWaitLoopIndex) {
                    uint64_t stream = 0;
                    std::memcpy(&stream, value, field.width);
                    if (stream > KMRD::kWaitLoopDescriptorCount) return false;
                }
                if (field.flags & kMustMatch) {
                    uint64_t stream = 0, live = 0;
                    std::memcpy(&stream, value, field.width);
                    std::memcpy(&live, element, field.hostSize);
                    if (stream != live) return false;
                } else if (apply) {
                    // A boolean keeps only whether the first byte is nonzero. A contiguous field
                    // of matching widths is copied whole at its first element and returns; in the
                    // apply pass, the check pass has already tested every element.
                    if (field.flags & kBoolean)
                        *element = value[0] != 0;
                    else if (field.stride == field.width && field.hostSize == field.width) {
                        std::memcpy(element, value, size_t(field.count) * field.width);
                        return true;
                    } else
                        std::memcpy(element, value, field.hostSize);
                }
            }
            return true;
        }
        case FieldKind::Relative:
            for (uint32_t i = 0; i < field.count; ++i) {
                const uint8_t* word = in.take(4);
                if (word == nullptr) return false;
                const uint32_t value = readLE32(word);
                const uint8_t* pointer = nullptr;
                // An offset equal to the base size is an end pointer and is accepted; larger
                // offsets are refused.
                if (value != kNull) {
                    if (bases.base[field.base] == nullptr || value > bases.size[field.base]) return false;
                    pointer = bases.base[field.base] + value;
                }
                if (apply && host != nullptr) storePointer(host + size_t(i) * field.stride, pointer);
            }
            return true;
        case FieldKind::Region:
            for (uint32_t i = 0; i < field.count; ++i) {
                const uint8_t* bytes = in.take(5);
                if (bytes == nullptr) return false;
                const uint32_t offset = readLE32(bytes);
                const uint8_t* pointer = nullptr;
                // An unknown id, or an offset outside its region, stores null rather than failing
                // the load.
                if (offset != kNull)
                    for (const quicksave::MemoryRegion& region : bases.regions.regions)
                        if (region.id == bytes[4]) {
                            if (region.base != nullptr && offset < region.size) pointer = region.base + offset;
                            break;
                        }
                if (apply && host != nullptr) storePointer(host + size_t(i) * field.stride, pointer);
            }
            return true;
        case FieldKind::PageTable:
            for (uint32_t i = 0; i < field.count; ++i) {
                uintptr_t slot = 0;
                if (!pageEntry(in, field.base, slot)) return false;
                if (apply && host != nullptr) std::memcpy(host + size_t(i) * field.stride, &slot, sizeof slot);
            }
            return true;
        // Selector 1 chooses the indirect address, 0 or 2 the table address, and higher values are
        // refused.
        case FieldKind::DmaSelector: {
            const uint8_t* selector = in.take(1);
            if (selector == nullptr || *selector > 2) return false;
            if (apply)
                reinterpret_cast<KMRD::System::DmaChannel*>(host)->addressInUse =
                    *selector == 1 ? KMRD::System::kHdmaIndirectAddress : KMRD::System::kHdmaTableAddress;
            return true;
        }
        case FieldKind::LayerRenderer:
            for (uint32_t i = 0; i < field.count; ++i) {
                const uint8_t* kind = in.take(1);
                // Ids above kLastLayerKind, or listed in kRefusedLayerKinds, are refused.
                // Otherwise the last registry entry with that id supplies the function, and id 0
                // stores null.
                if (kind == nullptr || *kind > kLastLayerKind ||
                    std::find(std::begin(kRefusedLayerKinds), std::end(kRefusedLayerKinds), *kind) !=
                        std::end(kRefusedLayerKinds))
                    return false;
                KMRD::KPPU::LayerRenderFn function = nullptr;
                for (const KMRD::KPPU::RegistryEntry& entry : KMRD::KPPU::s_rendererRegistry)
                    if (*kind != 0 && entry.layerFunction != nullptr && entry.rendererId == *kind)
                        function = entry.layerFunction;
                if (*kind != 0 && function == nullptr) return false;
                if (apply) std::memcpy(host + size_t(i) * field.stride, &function, sizeof function);
            }
            return true;
        // The line-range slot uses the same lookup, up to kLastRangeKind, with no refused list.
        case FieldKind::RangeRenderer: {
            const uint8_t* kind = in.take(1);
            if (kind == nullptr || *kind > kLastRangeKind) return false;
            KMRD::KPPU::RenderLinesFn function = nullptr;
            for (const KMRD::KPPU::RegistryEntry& entry : KMRD::KPPU::s_rendererRegistry)
                if (*kind != 0 && entry.linesFunction != nullptr && entry.lineRangeNumber == *kind)
                    function = entry.linesFunction;
            if (*kind != 0 && function == nullptr) return false;
            if (apply) std::memcpy(host, &function, sizeof function);
            return true;
        }
        default: return false;
    }
}

bool Reader::fields(Input& in, std::span<const Field> list, uint32_t recordOffset) {
    for (const Field& each : list)
        if (!field(in, each, recordOffset)) return false;
    return true;
}

// The body from block 1 to the end: false when anything is refused or bytes are left over.
bool readBody(Reader& reader, Input in) {
    // Blocks newer than the stream are skipped. An optional block carries a fitted flag, one byte
    // for the graphics coprocessor and four bytes otherwise, and the flag must match this machine.
    // A block that is not fitted has no fields.
    for (const Block& block : blocks()) {
        if (reader.version < block.sinceVersion) continue;
        if (block.fitted != Fitted::Always) {
            const bool narrow = block.fitted == Fitted::GraphicsCoprocessor;
            const uint8_t* flag = in.take(narrow ? 1 : 4);
            if (flag == nullptr) return false;
            const bool streamFitted = narrow ? flag[0] != 0 : readLE32(flag) != 0;
            if (streamFitted != reader.bases.fitted[size_t(block.fitted)]) return false;
            if (!streamFitted) continue;
            // In the apply pass the coprocessor is reset before its fields land and finished after
            // them. RAM bank marks from older streams are dropped.
            if (reader.apply && block.fitted == Fitted::GraphicsCoprocessor) KMRD::g_rzp.reset();
        }
        if (!reader.fields(in, block.fields, 0)) return false;
        if (reader.apply && block.fitted == Fitted::GraphicsCoprocessor) {
            KMRD::g_rzp.finishRestore();
            if (reader.version < kPlacedLinesVersion) KMRD::g_rzp.dropOlderRamBankMarks();
        }
    }
    // Trailing bytes refuse the stream, so both passes see exactly the layout that Write produced.
    return in.at == in.end;
}

} // namespace

// Writes the header, then every block as readBody expects it, then digests the bytes from
// kDigestedFrom to the end into kDigestOffset. Returns the byte count, or 0 for a missing or short
// buffer or for any failed field.
uint32_t Write(Source& source, uint8_t* buffer, uint32_t capacity) {
    if (buffer == nullptr || capacity < kMinimumCapacity) return 0;
    Output out{buffer, capacity};
    out.u32(kMagic);
    out.u32(kVersion);
    // The rest of the header is zeroed; the version text and build text go to header offsets 28
    // and 48 in that zero-filled space.
    if (uint8_t* at = out.take(kHeaderBytes - 8)) {
        std::memset(at, 0, kHeaderBytes - 8);
        std::memcpy(at + 20, kVersionText, sizeof kVersionText - 1);
        std::memcpy(at + 40, kBuildText, sizeof kBuildText - 1);
    }
    for (const Block& block : blocks()) {
        if (block.fitted != Fitted::Always) {
            const bool fittedHere = source.bases().fitted[size_t(block.fitted)];
            if (block.fitted == Fitted::GraphicsCoprocessor)
                out.u8(fittedHere ? 1 : 0);
            else
                out.u32(fittedHere ? 1 : 0);
            if (!fittedHere) continue;
        }
        writeFields(out, source, block.fields, 0);
    }
    // The digest is taken only after every field has fit, over the final used length.
    if (out.failed) return 0;
    uint8_t digest[20];
    sha1Kernel(digest, buffer + kDigestedFrom, out.used - kDigestedFrom);
    std::memcpy(buffer + kDigestOffset, digest, sizeof digest);
    return out.used;
}

uint32_t WriteState(KMRD::System& system, uint8_t* buffer, uint32_t capacity) {
    // beforeStateSave runs before LiveSource takes the bases, so both the bases and the fields see
    // the machine as prepared for saving.
    system.beforeStateSave();
    LiveSource source(system);
    return Write(source, buffer, capacity);
}

namespace {

// Gives an upper bound on the bytes writeFields can emit for a list. Relative fields take 4 bytes
// per element; region and page entries take 5, although a page entry may take only 1. Remaining
// kinds take field.count bytes. The ring takes its 8-byte head plus at most kRingValues − 1
// values, since equal indices mean an empty ring.
uint64_t streamBound(std::span<const Field> fields, const Bases& bases) {
    uint64_t total = 0;
    for (const Field& field : fields) {
        switch (field.kind) {
            case FieldKind::Value: total += uint64_t(field.count) * field.width; break;
            case FieldKind::Relative: total += 4ull * field.count; break;
            case FieldKind::Region:
            case FieldKind::PageTable: total += 5ull * field.count; break;
            case FieldKind::CartridgeRam: total += bases.cartridgeRamSize; break;
            case FieldKind::SampleRing: total += 8 + 2ull * (kRingValues - 1); break;
            case FieldKind::Record: total += field.count * streamBound(field.sub, bases); break;
            default: total += field.count; break;
        }
    }
    return total;
}

} // namespace

uint32_t capacityFor(KMRD::System& system) {
    return capacityFor(basesOf(system));
}

// Adds the header, each optional block's flag and, when the block is fitted here, its fields. The
// total is raised to kMinimumCapacity, so Write never refuses a buffer of this size for being
// short.
uint32_t capacityFor(const Bases& bases) {
    uint64_t total = kHeaderBytes;
    for (const Block& block : blocks()) {
        if (block.fitted != Fitted::Always) {
            total += block.fitted == Fitted::GraphicsCoprocessor ? 1 : 4;
            if (!bases.fitted[size_t(block.fitted)]) continue;
        }
        total += streamBound(block.fields, bases);
    }
    return uint32_t(std::max<uint64_t>(total, kMinimumCapacity));
}

bool IsStateSaverData(const uint8_t* buffer, uint32_t length) {
    return buffer != nullptr && length >= 4 && readLE32(buffer) == kMagic;
}

// Mode 0 only tests the magic. Mode 1 also tests the version range and the digest over
// kDigestedFrom to the end. Any other mode goes on to load.
bool Read(int mode, KMRD::System& system, const uint8_t* buffer, uint32_t length) {
    if (!IsStateSaverData(buffer, length)) return false;
    if (mode == 0) return true;
    if (length < kDigestedFrom) return false;
    const uint32_t version = readLE32(buffer + 4);
    if (version < 1 || version > kVersion) return false;
    uint8_t digest[20];
    sha1Kernel(digest, buffer + kDigestedFrom, length - kDigestedFrom);
    if (std::memcmp(digest, buffer + kDigestOffset, sizeof digest) != 0) return false;
    if (mode == 1) return true;
    // Beyond the length test, two header bytes must be zero: the byte 19 past kDigestedFrom and
    // the last header byte.
    if (length < kHeaderBytes || buffer[kDigestedFrom + 19] != 0 || buffer[kHeaderBytes - 1] != 0) return false;
    const Bases bases = basesOf(system);
    const Input body{buffer + kHeaderBytes, buffer + length};
    KMRD::RestoredSchedule schedule(system);
    // The check pass stores nothing, so a refused stream leaves the machine as it was. The
    // schedule then rebuilds line events from the values collected and may name a field that no
    // running machine could hold.
    Reader check{system, bases, version, false, &schedule};
    if (!readBody(check, body)) return false;
    schedule.rebuildLineEvents();
    if (const KMRD::RestoredSchedule::Refusal refusal = schedule.refused(); refusal.name != nullptr) {
        logMessage("StateSaver: %s %s holds a value no running machine holds\n", refusal.owner, refusal.name);
        return false;
    }
    // A stream without the frame's visible-line count latches the register's.
    system.ppu.nFrameVisibleLines = 0;
    // The apply pass runs over the same body and the same fields, now without a schedule.
    Reader apply{system, bases, version, true};
    return readBody(apply, body);
}

// Only option 0 is accepted. After a full Read, the machine's own after-load step runs, then
// copySramAfterStateLoad.
bool Load(KMRD::System& system, const uint8_t* buffer, uint32_t length, uint32_t option) {
    if (option != 0 || !Read(2, system, buffer, length)) return false;
    system.afterStateLoad(0, 1);
    copySramAfterStateLoad(system);
    return true;
}

} // namespace statesaver
