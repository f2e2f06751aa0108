/*
 * Tests the block store into colour memory (aCgram) and the colour arithmetic helpers. Each table
 * case runs on its own freshly powered-on unit. It writes bytes or whole colours, then checks the
 * stored entries and the address. It also checks that the math copy (bit 15 cleared), the no-math
 * copy (bit 15 set) and the backdrop still agree with aCgram. A random test mixes single writes,
 * COLDATA sets, address changes and blocks, and checks that same agreement after every step;
 * hand-worked values pin the arithmetic.
 */
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "emulator/ppu/CgramStore.h"
#include "emulator/ppu/ColourArithmetic.h"
#include "emulator/ppu/KPPU.h"
#include "emulator/ppu/TitleSettings.h"
#include "emulator/ppu/tests/PpuTestSupport.h"
#include "emulator/titles/TitleHookState.h"

namespace KMRD::test {
namespace {

// Sets entry 256 directly, without the store, and keeps all three copies consistent so
// expectCopiesAgree holds before any write; the cases then check that the store leaves this entry
// alone.
void setFixedColour(KPPU& k, uint16_t colour) {
    k.aCgram[256] = colour;
    k.aCgramMath[256] = colour & 0x7FFF;
    k.aCgramNoMath[256] = colour | 0x8000;
}

// Byte i is (i*3 + seed) truncated to 8 bits, so seed 1 gives 1, 4, 7, and so on. Neighbouring
// bytes differ, which makes a swapped low/high byte show up in the checks.
std::vector<uint8_t> ramp(int count, int seed) {
    std::vector<uint8_t> bytes(count);
    for (int i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(i * 3 + seed);
    return bytes;
}

// Covers entries 0 to 256, so the fixed colour at 256 must keep its copies too. The backdrop must
// equal the backdrop flag ORed with the low 15 bits of entry 0.
void expectCopiesAgree(const KPPU& k) {
    for (int i = 0; i < 257; ++i) {
        ASSERT_EQ(k.aCgramMath[i], k.aCgram[i] & 0x7FFF) << i;
        ASSERT_EQ(k.aCgramNoMath[i], k.aCgram[i] | 0x8000) << i;
    }
    ASSERT_EQ(k.nBackdrop, k.nBackdropFlag | (k.aCgram[0] & 0x7FFF));
}

struct BlockCase {
    std::string what;
    std::function<void(KPPU&)> run;
};

// Every case gets its own powered-on unit in the loop below, so addresses and colours set by one
// case never reach the next.
TEST(CgramBlock, StoreCases) {
    const std::vector<BlockCase> cases = {
        {"1,024 bytes store 512 and keep the address",
         [](KPPU& k) {
             // Byte address 6 is entry 3. Only 512 bytes land: entry 3 holds bytes 0-1, and entry
             // 2, the last one reached after wrapping, holds bytes 510-511. 512 bytes advance the
             // address a full turn, so it is back at 6.
             k.nCgramAddr = 6;
             const auto bytes = ramp(1024, 1);
             KPPU::writeCGRAMBlock(k, bytes.data(), 1024);
             EXPECT_EQ(k.nCgramAddr, 6);
             EXPECT_EQ(k.aCgram[3], bytes[0] | bytes[1] << 8);
             EXPECT_EQ(k.aCgram[2], bytes[510] | bytes[511] << 8);
         }},
        {"32 bytes at 500: entries 250-255 and 0-9, address 20",
         [](KPPU& k) {
             // Entries 10 and 249 sit just outside the written range; their snapshots prove that
             // the wrap touches nothing else.
             const uint16_t before10 = k.aCgram[10], before249 = k.aCgram[249];
             // Byte address 500 is entry 250. 32 bytes are 16 entries: 250-255 take bytes 0-11,
             // then 0-9 take bytes 12-31. The address ends at (500 + 32) & 511 = 20.
             k.nCgramAddr = 500;
             const auto bytes = ramp(32, 7);
             KPPU::writeCGRAMBlock(k, bytes.data(), 32);
             EXPECT_EQ(k.nCgramAddr, 20);
             EXPECT_EQ(k.aCgram[250], bytes[0] | bytes[1] << 8);
             EXPECT_EQ(k.aCgram[255], bytes[10] | bytes[11] << 8);
             EXPECT_EQ(k.aCgram[0], bytes[12] | bytes[13] << 8);
             EXPECT_EQ(k.aCgram[9], bytes[30] | bytes[31] << 8);
             EXPECT_EQ(k.aCgram[10], before10);
             EXPECT_EQ(k.aCgram[249], before249);
         }},
        {"1 byte at 0: the low byte of entry 0, address 1",
         [](KPPU& k) {
             // A single byte replaces only the low half: 0x7C00 with 0x1F becomes 0x7C1F. The
             // no-math copy follows as 0xFC1F, so a partial write still refreshes the copies.
             k.aCgram[0] = 0x7C00;
             k.nCgramAddr = 0;
             const uint8_t byte = 0x1F;
             KPPU::writeCGRAMBlock(k, &byte, 1);
             EXPECT_EQ(k.aCgram[0], 0x7C1F);
             EXPECT_EQ(k.aCgramNoMath[0], 0xFC1F);
             EXPECT_EQ(k.nCgramAddr, 1);
         }},
        {"entry 256 never changes; 512 bytes from an odd address refresh all entries",
         [](KPPU& k) {
             setFixedColour(k, 0x1234);
             // From odd byte address 1, byte 0 is the high half of entry 0. After 511 more bytes
             // the store wraps, and byte 511 becomes its low half. Entry 256 keeps 0x1234
             // throughout.
             k.nCgramAddr = 1;
             const auto bytes = ramp(512, 3);
             KPPU::writeCGRAMBlock(k, bytes.data(), 512);
             EXPECT_EQ(k.aCgram[256], 0x1234);
             EXPECT_EQ(k.aCgram[0] >> 8, bytes[0]);
             EXPECT_EQ(k.aCgram[0] & 0xFF, bytes[511]);
         }},
        {"a locked 256-byte block of title 4252 changes nothing",
         [](KPPU& k) {
             // The title number and the lock flag are globals that outlive the case, so they are
             // saved and restored at the end.
             const int32_t saved = nTitleNumber;
             nTitleNumber = 4252;
             t4252_backdropHeld = 1;
             const std::vector<uint16_t> before(k.aCgram, k.aCgram + 257);
             // At address 0x1FF, a 256-byte block under the lock leaves all 257 entries and the
             // address as they were. A 254-byte block at the same address still stores.
             k.nCgramAddr = 0x1FF;
             const auto bytes = ramp(256, 9);
             KPPU::writeCGRAMBlock(k, bytes.data(), 256);
             EXPECT_EQ(std::vector<uint16_t>(k.aCgram, k.aCgram + 257), before);
             EXPECT_EQ(k.nCgramAddr, 0x1FF);
             KPPU::writeCGRAMBlock(k, bytes.data(), 254); // other sizes still store
             EXPECT_NE(std::vector<uint16_t>(k.aCgram, k.aCgram + 257), before);
             t4252_backdropHeld = 0;
             nTitleNumber = saved;
         }},
        {"a direct run from entry 250 wraps to entry 0",
         [](KPPU& k) {
             // directWriteColours takes whole 16-bit colours from the entry at the address (500
             // gives 250) and wraps after 255 to 0. Ten colours fill 250-255 and 0-3. Bit 15 is
             // kept in aCgram but cleared in the math copy. The address stays at 500, and entry
             // 256 is not touched.
             k.nCgramAddr = 500;
             setFixedColour(k, 0x4321);
             uint16_t colours[10];
             for (int i = 0; i < 10; ++i) colours[i] = static_cast<uint16_t>(0x8001 + i);
             ppu::directWriteColours(k, colours, 10);
             EXPECT_EQ(k.aCgram[250], 0x8001);
             EXPECT_EQ(k.aCgram[255], 0x8006);
             EXPECT_EQ(k.aCgram[0], 0x8007);
             EXPECT_EQ(k.aCgram[3], 0x800A);
             EXPECT_EQ(k.aCgramMath[3], 0x000A);
             EXPECT_EQ(k.aCgram[256], 0x4321);
             EXPECT_EQ(k.nCgramAddr, 500);
         }},
    };
    for (const BlockCase& c : cases) {
        // SCOPED_TRACE labels any failure, including one from expectCopiesAgree, with the case
        // text.
        SCOPED_TRACE(c.what);
        auto owner = makePoweredOn();
        c.run(owner->ppu);
        expectCopiesAgree(owner->ppu);
    }
}

TEST(CgramBlock, RandomMixesKeepTheCopiesInStep) {
    auto owner = makePoweredOn();
    KPPU& k = owner->ppu;
    // A fixed seed makes the 5000 steps the same on every run.
    std::mt19937 random(3);
    std::vector<uint8_t> bytes(700);
    for (int step = 0; step < 5000; ++step) {
        const uint32_t r = random();
        // The low two bits of each draw pick the operation, and the bits above bit 8 give its
        // data.
        switch (r % 4) {
        case 0: KPPU::writeCGRAMData(k, r >> 8); break;
        case 1: KPPU::setCOLDATA(k, r >> 8); break;
        case 2: k.nCgramAddr = static_cast<uint16_t>((r >> 8) & 0x1FF); break;
        default: {
            // The count runs from 0 to 699, so empty blocks and blocks longer than 512 bytes both
            // occur.
            const int count = static_cast<int>((r >> 8) % bytes.size());
            for (int i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(random());
            KPPU::writeCGRAMBlock(k, bytes.data(), count);
        }
        }
        expectCopiesAgree(k);
        // Stops at the first step that breaks the copies, instead of repeating the failure for the
        // rest of the 5000 steps.
        if (HasFatalFailure()) return;
    }
}

TEST(ColourArithmetic, ValuesByHand) {
    using namespace colour;
    // make packs 5-bit components with red in the lowest bits, as 25 | 25 << 5 | 25 << 10 shows.
    EXPECT_EQ(scaleColour25(0xFFFF), 25 | 25 << 5 | 25 << 10); // 31 x 25 / 31, bit 15 dropped
    EXPECT_EQ(scaleColour25(make(30, 1, 5)), make(24, 0, 4));    // 750/31 = 24, 25/31 = 0, 125/31 = 4
    EXPECT_EQ(blendComponent(0, 31, 0.5), 15);                    // 15.5 + 0.49999 truncates to 15
    EXPECT_EQ(blendComponent(10, 20, 0.45), 14);                  // 14.99998..., below 15
    EXPECT_EQ(blendComponent(31, 0, 0.3f), 22);                   // 31 - 9.3000004 + 0.49999 = 22.19
    EXPECT_EQ(blendComponent(0, 31, 2.0), 31);                    // clamped
    EXPECT_NEAR(greyLevel(make(0, 31, 0)), 18.18494f, 1e-4);      // 31 x 0.58661097
    EXPECT_EQ(warmColour(31.0f), make(31, 19, 19));               // 58.2 limited; 31 x 0.62585 = 19.40
}

} // namespace
} // namespace KMRD::test
