// Random headers and load settings, then random bus traffic: nothing may touch memory outside the
// buffers behind the tables (run under AddressSanitizer in the checked build), and every host
// pointer must lie inside one of them.

#include <gtest/gtest.h>

#include <random>

#include "emulator/cpu/tests/TestSystem.h"

namespace KMRD::test {
namespace {

class BusFuzz : public SystemTest {
protected:
    bool inside(const uint8_t* p, const uint8_t* base, size_t size) {
        return base != nullptr && p >= base && p < base + size;
    }
    bool knownHostByte(const uint8_t* p) {
        return inside(p, sys->romImage, sys->romSize) || inside(p, sys->workRam, sizeof sys->workRam) ||
               inside(p, sys->pages.scratchRam, sizeof sys->pages.scratchRam) ||
               inside(p, sys->romTailPage, sizeof sys->romTailPage) ||
               inside(p, cartridgeRam.data(), cartridgeRam.size()) || inside(p, window, sizeof window) ||
               inside(p, iram, sizeof iram);
    }
    uint8_t iram[2048] = {};
    uint8_t window[8192] = {};
};

TEST_F(BusFuzz, RandomHeadersSettingsAndAccessesStayInsideTheBuffers) {
    std::mt19937 random(20240611);
    auto pick = [&](uint32_t n) { return uint32_t(random() % n); };
    constexpr int kImages = 100;
    constexpr int kAccessesPerImage = 10'000;  // 1,000,000 in all
    int accepted = 0;

    for (int round = 0; round < kImages; ++round) {
        // Load settings: any mapping kind byte, any mix of chips.
        LoadSettings& s = System::s_load;
        s = LoadSettings{};
        const uint8_t kinds[] = {20, 21, 25, uint8_t(random())};
        s.mappingKind = kinds[pick(4)];
        s.commandCoprocessorFitted = pick(4) == 0;
        s.chipKind3 = pick(8) == 0;
        s.coprocessor7F40Fitted = pick(8) == 0;
        s.chipKind5 = pick(8) == 0;
        s.acceleratorFitted = pick(4) == 0;
        s.graphicsCoprocessorFitted = pick(6) == 0;
        s.titleNumber = uint16_t(4096 + pick(700));
        sys->acceleratorIram = pick(2) ? iram : nullptr;
        sys->kx1.cpuWindow = pick(2) ? window : nullptr;
        sys->cartridgeRam = pick(8) ? cartridgeRam.data() : nullptr;

        // An image of 64 KiB to 1 MiB in 8 KiB steps, sometimes with a copier header, with a
        // header block of random bytes that is often close to a valid one.
        const uint32_t romSize = (8 + pick(121)) * 8192;
        const uint32_t copier = pick(3) == 0 ? pick(8192) : 0;
        std::vector<uint8_t> image(copier + romSize);
        for (auto& byte : image) byte = uint8_t(random());
        for (uint32_t headerOffset : {0x7FB0u, 0xFFB0u}) {
            uint8_t* h = image.data() + copier + headerOffset;
            if (pick(2)) {
                const uint8_t types[] = {0, 2, 3, 5, 0x13, 0x14, 0x1A, 0x35, 0x43, 0xF3};
                h[0x25] = pick(2) ? 0x23 : 0x20;
                h[0x26] = types[pick(10)];
                h[0x27] = uint8_t(8 + pick(6));
                h[0x28] = uint8_t(pick(10));
                h[0x29] = uint8_t(pick(2) ? pick(14) : 0x30);
                h[0x2A] = pick(2) ? 0x33 : 0x01;
            }
        }
        // Lengths below 64 KiB now and then.
        const uint32_t length = pick(10) == 0 ? pick(65536) : uint32_t(image.size());
        accepted += sys->parseCartridgeHeader(image.data(), length);

        for (int i = 0; i < kAccessesPerImage; ++i) {
            const uint32_t address24 = uint32_t(random()) & 0xFFFFFF;
            const uint8_t bank = uint8_t(address24 >> 16);
            const uint16_t address = uint16_t(address24);
            switch (pick(5)) {
                case 0: (void)sys->read8(bank, address); break;
                case 1: sys->write8(bank, address, uint8_t(random())); break;
                case 2: (void)sys->read16(address24); break;
                case 3: sys->write16(address24, uint16_t(random())); break;
                default:
                    if (uint8_t* p = sys->hostPointer(bank, address)) {
                        ASSERT_TRUE(knownHostByte(p)) << std::hex << address24;
                    }
                    break;
            }
            sys->dmaActive = pick(64) == 0;
            if ((i & 4095) == 0) fakes::FakeLog::accesses.clear();
        }
        // The tables themselves point only into the buffers.
        for (const PageTableBlock* block : {&sys->pages, &sys->kx1.pages}) {
            for (int page = 0; page < kPageCount; ++page) {
                for (uintptr_t entry : {block->read[page], block->write[page]}) {
                    if (!isHostEntry(entry)) continue;
                    const uint8_t* first = hostBlock(entry);
                    ASSERT_TRUE(knownHostByte(first) && knownHostByte(first + 0xFFF)) << "page " << page;
                }
            }
        }
        // The next image must not be served from this one's memory.
        sys->romImage = nullptr;
        System::clearMemoryMap(sys->kx1.pages);
        System::clearMemoryMap(sys->pages);
        sys->mapWorkRam();
    }
    EXPECT_GT(accepted, 10);
}

}  // namespace
}  // namespace KMRD::test
