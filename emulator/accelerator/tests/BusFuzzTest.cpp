// Random accelerator images and register values, then random accelerator bus traffic: nothing may
// touch memory outside the buffers behind the tables (run under AddressSanitizer in the checked
// build; the buffers are allocated to their exact sizes), and every host pointer the tables and the
// windows hold must lie in ROM, I-RAM or the cartridge-RAM buffer.

#include <gtest/gtest.h>

#include <random>

#include "emulator/accelerator/tests/Kx1TestSystem.h"

namespace KMRD::test {
namespace {

class Kx1BusFuzz : public Kx1Test {
protected:
    static bool inside(const uint8_t* first, size_t bytes, const uint8_t* base, size_t size) {
        return first >= base && first + bytes <= base + size;
    }
    bool knownBlock(const uint8_t* first, size_t bytes) {
        return inside(first, bytes, sys->romImage, sys->romSize) || inside(first, bytes, iram.data(), iram.size()) ||
               inside(first, bytes, cartridgeRam.data(), cartridgeRam.size());
    }
    void expectWindowsInside() {
        const KX1& k = kx1();
        ASSERT_TRUE(inside(k.cpuWindow, 0x2000, cartridgeRam.data(), cartridgeRam.size()));
        ASSERT_TRUE(inside(k.kx1Window, 0x2000, cartridgeRam.data(), cartridgeRam.size()));
    }
};

TEST_F(Kx1BusFuzz, RandomImagesRegistersAndAccessesStayInsideTheBuffers) {
    std::mt19937 random(20240917);
    auto pick = [&](uint32_t n) { return uint32_t(random() % n); };
    constexpr int kImages = 100;
    constexpr int kAccessesPerImage = 10'000;  // 1,000,000 in all
    const uint16_t titles[] = {4000, 4255, 4256};
    int accepted = 0;

    for (int round = 0; round < kImages; ++round) {
        SetUp();  // a fresh console for each image
        System::s_load.acceleratorFitted = 1;
        System::s_load.mappingKind = pick(2) ? 20 : 21;
        System::s_load.titleNumber = titles[pick(3)];

        // 64 KiB to 4 MiB in 8 KiB steps, sometimes with a copier header; a header block that is
        // often the accelerator's, with any RAM-size byte.
        const uint32_t romSize = (8 + pick(505)) * 8192;
        const uint32_t copier = pick(4) == 0 ? pick(8192) : 0;
        image.assign(copier + romSize, 0);
        uint32_t seed = random();
        for (auto& byte : image) byte = uint8_t((seed = seed * 1664525u + 1013904223u) >> 24);
        for (uint32_t headerOffset : {0x7FB0u, 0xFFB0u}) {
            uint8_t* h = image.data() + copier + headerOffset;
            if (pick(4) == 0) continue;
            h[0x25] = pick(2) ? 0x23 : 0x20;
            h[0x26] = pick(2) ? 0x35 : uint8_t(pick(6));
            h[0x27] = uint8_t(8 + pick(6));
            h[0x28] = uint8_t(pick(10));
            h[0x29] = uint8_t(pick(14));
        }
        accepted += sys->parseCartridgeHeader(image.data(), uint32_t(image.size()));
        KX1& k = kx1();
        k.bitmapFormat = uint8_t(random());
        k.setKx1WindowMap(uint8_t(random()));
        k.setCpuWindowMap(uint8_t(random()));
        expectWindowsInside();

        for (int i = 0; i < kAccessesPerImage; ++i) {
            const uint32_t address24 = uint32_t(random()) & 0xFFFFFF;
            const uint8_t bank = uint8_t(address24 >> 16);
            const uint16_t address = uint16_t(address24);
            switch (pick(8)) {
                case 0: (void)Cpu::read8(k, bank, address); break;
                case 1: Cpu::write8(k, bank, address, uint8_t(random())); break;
                case 2: (void)Cpu::read16(k, address24); break;
                case 3: Cpu::write16(k, address24, uint16_t(random())); break;
                case 4: k.bitmapFormat = uint8_t(random()); break;
                case 5:
                    k.setKx1WindowMap(uint8_t(random()));
                    k.setCpuWindowMap(uint8_t(random()));
                    expectWindowsInside();
                    break;
                case 6: {
                    // The main CPU's window and BW-RAM banks, on the same buffer.
                    const bool window = pick(2);
                    const uint8_t mainBank = uint8_t(window ? pick(0x40) : 0x40 + pick(4));
                    const uint16_t mainAddress = uint16_t(window ? 0x6000 | (random() & 0x1FFF) : random());
                    sys->write16(uint32_t(mainBank) << 16 | mainAddress, uint16_t(random()));
                    break;
                }
                default:
                    if (const uint8_t* p = sys->hostPointer(bank, address)) {
                        ASSERT_TRUE(knownBlock(p, 1) || inside(p, 1, sys->workRam, sizeof sys->workRam))
                            << std::hex << address24;
                    }
                    break;
            }
            if ((i & 4095) == 0) fakes::FakeLog::accesses.clear();
        }
        for (int page = 0; page < kPageCount; ++page) {
            for (uintptr_t entry : {k.pages.read[page], k.pages.write[page]}) {
                if (isHostEntry(entry)) {
                    ASSERT_TRUE(knownBlock(hostBlock(entry), 0x1000)) << "page " << page;
                }
            }
        }
    }
    EXPECT_GT(accepted, 20);
}

}  // namespace
}  // namespace KMRD::test
