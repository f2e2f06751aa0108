#pragma once
// Shared fixtures of the console-core tests: a zero-filled System with the work RAM mapped, a
// generated ROM image whose every byte names its offset, and a way to install single handlers.

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "emulator/cpu/System.h"
#include "emulator/stubs/FakeLog.h"

namespace KMRD::test {

// ROM byte at an offset: a mix of all offset bits, so a read from the wrong page rarely matches.
inline uint8_t romByte(uint32_t offset) { return uint8_t((offset * 0x9E3779B1u) >> 24 ^ offset); }

struct HeaderFields {
    uint8_t map = 0x20;
    uint8_t type = 0x02;
    uint8_t romSize = 0x0A;
    uint8_t ramSize = 0x03;
    uint8_t region = 0x01;
    uint8_t maker = 0x01;     // $xFDA
    uint8_t expansionRam = 0; // $xFBD
};

// An image of `size` ROM bytes (plus `copierHeader` leading bytes) with a header block at
// ROM offset `headerOffset` ($7FB0 or $FFB0).
inline std::vector<uint8_t> makeImage(uint32_t size, uint32_t headerOffset, const HeaderFields& fields,
                                      uint32_t copierHeader = 0) {
    std::vector<uint8_t> image(copierHeader + size, 0xEE);
    uint8_t* rom = image.data() + copierHeader;
    for (uint32_t offset = 0; offset < size; ++offset) rom[offset] = romByte(offset);
    uint8_t* h = rom + headerOffset;
    h[0x00] = 'A';
    h[0x01] = 'B';
    h[0x02] = 'G';
    h[0x03] = 'C';
    h[0x04] = 'O';
    h[0x05] = 'D';
    h[0x0D] = fields.expansionRam;
    for (int i = 0; i < 21; ++i) h[0x10 + i] = uint8_t('a' + i);
    h[0x25] = fields.map;
    h[0x26] = fields.type;
    h[0x27] = fields.romSize;
    h[0x28] = fields.ramSize;
    h[0x29] = fields.region;
    h[0x2A] = fields.maker;
    h[0x2B] = 0x31;
    h[0x2C] = 0x34;
    h[0x2D] = 0x12;
    h[0x2E] = 0xCB;
    h[0x2F] = 0xED;
    return image;
}

// The ROM byte the generated image holds at ROM offset `offset` (headers included).
inline uint8_t imageRomByte(const std::vector<uint8_t>& image, uint32_t copierHeader, uint32_t offset) {
    return image[copierHeader + offset];
}

class SystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        System::s_load = LoadSettings{};
        System::s_lineLength = 349440;
        CPU65816<System>::internalCycle = 1536;
        for (auto& handler : CPU65816<System>::s_opcodeDispatch) handler = nullptr;
        fakes::FakeLog::reset();
        sys.reset(new System());
        sys->workRamPointer = sys->workRam;
        sys->workRamSize = sys->workRamSize2 = System::kWorkRamSize;
        cartridgeRam.assign(System::kCartridgeRamCapacity, 0);
        sys->cartridgeRam = cartridgeRam.data();
        sys->interruptVectors[kVectorReset] = 0xFFFC;
        sys->interruptVectors[kVectorNativeNmi] = 0xFFEA;
        sys->interruptVectors[kVectorNativeIrq] = 0xFFEE;
        sys->interruptVectors[kVectorEmulationNmi] = 0xFFFA;
        sys->interruptVectors[kVectorEmulationIrq] = 0xFFFE;
        System::clearMemoryMap(sys->kx1.pages);
        System::clearMemoryMap(sys->pages);
        sys->mapWorkRam();
        sys->kx1.system = sys.get();  // the accelerator's registers reach the console's maps
    }
    void TearDown() override { fakes::FakeLog::reset(); }

    // Maps a generated image; the header lies where the mapping kind reads it.
    void mapImage(uint8_t mappingKind = 20, uint32_t romSize = 1u << 20, HeaderFields header = {}) {
        System::s_load.mappingKind = mappingKind;
        image = makeImage(romSize, mappingKind == 20 ? 0x7FB0 : 0xFFB0, header);
        ASSERT_EQ(sys->parseCartridgeHeader(image.data(), uint32_t(image.size())), 1);
    }

    // Installs one handler in the process-wide table.
    static void install(uint8_t opcode, CPU65816<System>::Handler handler) {
        CPU65816<System>::s_opcodeDispatch[opcode] = handler;
    }
    static void install(std::initializer_list<std::pair<uint8_t, CPU65816<System>::Handler>> handlers) {
        for (const auto& [opcode, handler] : handlers) install(opcode, handler);
    }

    std::unique_ptr<System> sys;
    std::vector<uint8_t> cartridgeRam;
    std::vector<uint8_t> image;
};

}  // namespace KMRD::test
