// Every installed hook of the three title groups on random I-RAM, BW-RAM, window and work-RAM contents
// and random registers, 10,000 times each: each one ends, and under the sanitizers touches no byte
// outside its memories. I-RAM and BW-RAM are random places of one random pool, so a round costs
// little more than the hook.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "emulator/accelerator/hooks/AcceleratorHooks.h"
#include "emulator/accelerator/tests/Kx1TestSystem.h"

namespace KMRD::test {
namespace {

constexpr int kRoundsPerHook = 10000;

class Kx1HooksFuzz : public Kx1Test {
protected:
    void SetUp() override {
        Kx1Test::SetUp();
        mapAccelerator(2u << 20, 0x08);
        pool.resize(kx1().bwramSize * 2);
        std::mt19937_64 poolRandom(0x4255);
        for (uint8_t& b : pool) b = uint8_t(poolRandom());
    }

    // Points I-RAM and BW-RAM at random places of the pool (the hooks and the bus reach them through
    // the accelerator's pointers), copies the work-RAM ranges the hooks read, and sets random registers.
    void scramble(std::mt19937& random) {
        KX1& k = kx1();
        auto from = [&](size_t size) { return pool.data() + random() % (pool.size() - size); };
        k.iram = from(0x800);
        k.bwram = from(k.bwramSize);
        std::memcpy(sys->workRam, from(0x2000), 0x2000);
        std::memcpy(sys->workRam + 0x17800, from(0x200), 0x200);
        k.a = uint16_t(random());
        k.x = uint16_t(random());
        k.y = uint16_t(random());
        k.s = uint16_t(random());
        k.flagE = 0;
        Cpu::setP(k, uint8_t(random()));
        clearNarrowIndexHighBytes(k);
        k.cycles = int32_t(random() % 100000);
        sys->cycles = int32_t(random() % 100000);
        k.setKx1WindowMap(uint8_t(random() & 0x7F));
        k.setCpuWindowMap(uint8_t(random() & 0x7F));
    }
    void TearDown() override {
        kx1().iram = iram.data();
        Kx1Test::TearDown();
    }

    std::vector<uint8_t> pool;
};

TEST_F(Kx1HooksFuzz, EveryHookEndsOnRandomMemory) {
    std::mt19937 random(145);
    struct Group {
        const HookTable* table;
        uint16_t titles[3];
    } const groups[] = {{&g_hooks4252, {4252, 4253, 4254}}, {&g_hooks4255, {4255, 4256, 4257}},
                        {&g_hooks4258, {4258, 4259, 4260}}};
    // The state words of $D3:E4C8 filled, so its matching paths run too.
    for (uint8_t n = 0; n < 4; ++n) g_stateWords4255.rows[n] = {uint64_t(n), StateWordAction(n)};
    g_stateWords4255.count = 4;
    for (const Group& group : groups) {
        for (size_t r = 0; r < group.table->count; ++r) {
            const HookRow& row = group.table->rows[r];
            for (int round = 0; round < kRoundsPerHook; ++round) {
                const uint16_t title = group.titles[round % 3];
                System::s_load.titleNumber = title;
                setTitleHookAddresses(title, System::s_load.hookAddresses);
                scramble(random);
                kx1().pc = uint16_t(row.address);
                kx1().pbr = uint16_t(row.address >> 16);
                if (round % 8 == 0) g_stateWords4255.rows[0].word = uint64_t(sys->workRam[0x566]) << 48;
                if (!row.condition || row.condition(*sys)) applyHook(*sys, row);
                ASSERT_FALSE(kx1().flagX && (kx1().x | kx1().y) > 0xFF) << std::hex << row.address;
            }
        }
    }
    g_stateWords4255 = {};
}

}  // namespace
}  // namespace KMRD::test
