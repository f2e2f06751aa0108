// The host side of the StateSaver fields: the bases of the encodings and the host bytes of each
// field, read from the live machine the same way for the writer and for a snapshot.
#include <algorithm>
#include <atomic>
#include <cstring>

#include "emulator/cpu/System.h"
#include "emulator/shell/state/StateSaver.h"

namespace statesaver {

namespace {

// A full sequentially consistent fence, placed around reads of values that the audio thread also
// touches.
void fence() {
    std::atomic_thread_fence(std::memory_order_seq_cst);
}

// Reads a 16-bit index that is shared with another thread, using an atomic load with fences on
// both sides. const_cast is needed because atomic_ref wraps a non-const object.
uint16_t loadShared(const uint16_t& value) {
    fence();
    const uint16_t result = std::atomic_ref<uint16_t>(const_cast<uint16_t&>(value)).load(std::memory_order_seq_cst);
    fence();
    return result;
}

// Gives the number of values waiting between the read and write indices, wrapping at kRingValues.
// For example, read = kRingValues - 2 and write = 3 gives 2 + 3 = 5. Equal indices mean an empty
// ring, so at most kRingValues - 1 values are ever waiting.
uint32_t waiting(uint16_t read, uint16_t write) {
    return write >= read ? uint32_t(write - read) : kRingValues - read + write;
}

} // namespace

// Records a base pointer and size for each FieldBase. set gives a null base a zero size, so
// offsets can never fall inside a missing area. The colour base spans aCgramMath and aCgramNoMath
// together, and the DSP base spans mainMix and echoMix together.
Bases basesOf(KMRD::System& system) {
    Bases b;
    KMRD::KPPU& ppu = system.ppu;
    const auto set = [&](FieldBase which, const void* base, uint32_t size) {
        b.base[which] = static_cast<const uint8_t*>(base);
        b.size[which] = base != nullptr ? size : 0;
    };
    set(kBaseSoundRam, system.audio.cpu.ram, sizeof system.audio.cpu.ram);
    set(kBaseDspMix, system.audio.dsp.mainMix, sizeof system.audio.dsp.mainMix + sizeof system.audio.dsp.echoMix);
    set(kBaseColours, ppu.aCgramMath, sizeof ppu.aCgramMath + sizeof ppu.aCgramNoMath);
    set(kBaseVram, ppu.pVram, 4 * uint32_t(KMRD::KPPU::kVramSize));
    set(kBaseTileFlags2, ppu.aNonZero2bpp, sizeof ppu.aNonZero2bpp);
    set(kBaseTileFlags4, ppu.aNonZero4bpp, sizeof ppu.aNonZero4bpp);
    set(kBaseTileFlags8, ppu.aNonZero8bpp, sizeof ppu.aNonZero8bpp);
    // The frame base is set only when a current frame with pixels exists. Its size is the distance
    // from pPixels to the end of aPixelArea.
    if (ppu.pCurFrame != nullptr && ppu.pCurFrame->pPixels != nullptr) {
        const uint8_t* pixels = reinterpret_cast<const uint8_t*>(ppu.pCurFrame->pPixels);
        const uint8_t* end = ppu.pCurFrame->aPixelArea + sizeof ppu.pCurFrame->aPixelArea;
        set(kBaseFrame, pixels, uint32_t(end - pixels));
    }
    set(kBaseCartridgeRam, system.cartridgeRam, KMRD::System::kCartridgeRamCapacity);
    set(kBaseRom, system.romImage, system.romSize);
    // The BWRAM window shares cartridge RAM's base but is 8192 bytes shorter.
    constexpr uint32_t kWindowBytes = 8192;
    set(kBaseBwramWindow, system.cartridgeRam, KMRD::System::kCartridgeRamCapacity - kWindowBytes);
    quicksave::BeginStream(system, b.regions);
    b.workRam = system.workRam;
    b.workRamSize = KMRD::System::kWorkRamSize;
    b.pageArea[kMapMain] = system.pages.scratchRam;
    b.pageArea[kMapAccelerator] = system.kx1.pages.scratchRam;
    b.rom = system.romImage;
    // The ROM and cartridge RAM sizes drop to zero when their pointers are null.
    b.romSize = system.romImage != nullptr ? system.romSize : 0;
    b.romTailPage = system.romTailPage;
    b.cartridgeRamSize = system.cartridgeRam != nullptr ? system.cartridgeRamSize : 0;
    for (Fitted which : {Fitted::Always, Fitted::Accelerator, Fitted::Coprocessor7F40, Fitted::CommandCoprocessor,
                         Fitted::GraphicsCoprocessor})
        b.fitted[size_t(which)] = fitted(which);
    return b;
}

// Gives the most host bytes a field can produce. NONE entries have no locate function, so they
// give 0. A Record sums its sub-fields and multiplies by its count. A SampleRing allows an 8-byte
// header (clock, read index, write index) plus a full ring. Pointer kinds take one pointer per
// element.
uint32_t hostBound(const Field& field, const Bases& bases) {
    switch (field.kind) {
        case FieldKind::Value: return field.locate != nullptr ? field.count * field.hostSize : 0;
        case FieldKind::CartridgeRam: return bases.cartridgeRamSize;
        case FieldKind::SampleRing: return 8 + 2 * (kRingValues - 1);
        case FieldKind::DmaSelector: return 1;
        case FieldKind::Record: {
            uint32_t total = 0;
            for (const Field& sub : field.sub) total += hostBound(sub, bases);
            return total * field.count;
        }
        default: return field.count * uint32_t(sizeof(void*));
    }
}

// For a SampleRing, reads the indices at header offsets 4 and 6 of bytes that gather has already
// produced. For example, read 10 and write 14 give 8 + 2 × 4 = 16.
uint32_t hostLength(const Field& field, const Bases& bases, const uint8_t* at) {
    if (field.kind != FieldKind::SampleRing) return hostBound(field, bases);
    uint16_t read, write;
    std::memcpy(&read, at + 4, 2);
    std::memcpy(&write, at + 6, 2);
    return 8 + 2 * waiting(read, write);
}

// With out null, returns only the field's host length. Otherwise it copies the bytes, adding
// recordOffset when the field lies inside a record. A null located address is zero-filled so the
// length stays fixed. When the stride differs from the element size, elements are copied one at a
// time.
uint32_t gather(KMRD::System& system, const Field& field, uint32_t recordOffset, uint8_t* out) {
    switch (field.kind) {
        case FieldKind::Value:
        case FieldKind::Relative:
        case FieldKind::Region:
        case FieldKind::PageTable:
        case FieldKind::LayerRenderer:
        case FieldKind::RangeRenderer: {
            if (field.locate == nullptr) return 0;
            const uint8_t* first = field.locate(system);
            const uint32_t size = field.kind == FieldKind::Value ? field.hostSize : uint32_t(sizeof(void*));
            if (out == nullptr || first == nullptr) {
                if (out != nullptr) std::memset(out, 0, size_t(field.count) * size);
                return field.count * size;
            }
            first += recordOffset;
            if (field.flags & kShared) fence();
            if (field.stride == size) {
                std::memcpy(out, first, size_t(field.count) * size);
            } else {
                for (uint32_t i = 0; i < field.count; ++i)
                    std::memcpy(out + size_t(i) * size, first + size_t(i) * field.stride, size);
            }
            if (field.flags & kShared) fence();
            return field.count * size;
        }
        case FieldKind::CartridgeRam: {
            const uint32_t size = system.cartridgeRam != nullptr ? system.cartridgeRamSize : 0;
            if (out != nullptr && size != 0) std::memcpy(out, system.cartridgeRam, size);
            return size;
        }
        // Writes a one-byte selector: 1 for the indirect HDMA address, 0 when there is no source,
        // and 2 otherwise.
        case FieldKind::DmaSelector: {
            if (out != nullptr) {
                const auto& channel = *reinterpret_cast<const KMRD::System::DmaChannel*>(field.locate(system) + recordOffset);
                uint8_t selector = 2;
                if (channel.addressInUse == KMRD::System::kHdmaIndirectAddress)
                    selector = 1;
                else if (channel.source == nullptr)
                    selector = 0;
                out[0] = selector;
            }
            return 1;
        }
        case FieldKind::SampleRing: {
            // Each index once between barriers, then the values between them (the audio thread only
            // moves the read index on, so they stay as they were).
            const KMRD::SoundDSP& dsp = system.audio.dsp;
            // Masking keeps both indices inside the ring, provided kRingValues is a power of two.
            const uint16_t read = uint16_t(loadShared(dsp.ringRead) & (kRingValues - 1));
            const uint16_t write = uint16_t(loadShared(dsp.ringWrite) & (kRingValues - 1));
            const uint32_t count = dsp.ring != nullptr ? waiting(read, write) : 0;
            if (out != nullptr) {
                std::memcpy(out, &dsp.sampleClock, 4);
                std::memcpy(out + 4, &read, 2);
                // With no ring, the stored write index equals the read index, so the header
                // describes an empty ring, matching a count of 0.
                const uint16_t stored = dsp.ring != nullptr ? write : read;
                std::memcpy(out + 6, &stored, 2);
                // Copies in two parts across the wrap. For example, with read = kRingValues - 3
                // and count 5, three values come from the tail of the ring and then two from index
                // 0.
                const uint32_t first = std::min(count, kRingValues - read);
                if (count != 0) {
                    std::memcpy(out + 8, dsp.ring + read, size_t(first) * 2);
                    std::memcpy(out + 8 + size_t(first) * 2, dsp.ring, size_t(count - first) * 2);
                }
            }
            return 8 + 2 * count;
        }
        case FieldKind::Record: return 0;  // walked by the caller
    }
    return 0;
}

} // namespace statesaver
