// The per-title hook state: which fields the two save-state formats carry and where, what power-on
// and reset leave of it, and the colour scaling of titles 4335 and 4336 that the frame runner ends.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "base/tests/ProgramFolder.h"
#include "emulator/shell/fuzz/FixtureMachine.h"
#include "emulator/shell/state/QuickSaveFields.h"
#include "emulator/shell/state/QuickSaveRows.h"
#include "emulator/shell/state/StateSaver.h"
#include "emulator/shell/state/tests/StateTestSupport.h"
#include "emulator/titles/TitleHookAccess.h"
#include "emulator/titles/tests/TitleRig.h"

namespace KMRD {
namespace {

// A carried field as the format defines it: its QuickSave tag, the width of one element in the
// record and in the stream, and whether the StateSaver format carries it too.
struct Carried {
    uint16_t tag;
    uint8_t width;
    uint8_t* (*at)(System&);
    uint32_t count = 1;
    bool stateSaver = true;
};

#define AT(expression) [](System& s) { return reinterpret_cast<uint8_t*>(&(expression)); }
#define ROW(tag, width, expression) Carried{tag, width, AT(expression)}
#define QUICKSAVE_ONLY(tag, width, expression) Carried{tag, width, AT(expression), 1, false}

const Carried kCarried[] = {
    ROW(0x3F0, 1, s.titleHooks.t4252_holdActive),
    ROW(0x3F1, 2, s.titleHooks.fadeCount),
    ROW(0x3F2, 2, s.titleHooks.t4252_restoreStep),
    Carried{0x3F3, 2, AT(s.titleHooks.savedPalette), 128},
    ROW(0x412, 1, s.titleHooks.t4271_flashScene),
    ROW(0x413, 1, s.titleHooks.t4271_filterOn),
    ROW(0x414, 1, s.titleHooks.t4271_flashHold),
    ROW(0x415, 1, s.titleHooks.t4271_spareA[0]),
    ROW(0x416, 1, s.titleHooks.t4271_spareA[1]),
    ROW(0x417, 1, s.titleHooks.t4271_dataIndex),
    ROW(0x418, 1, s.titleHooks.t4271_spareB[0]),
    ROW(0x419, 1, s.titleHooks.t4271_spareB[1]),
    ROW(0x42E, 4, s.titleHooks.t4278_branchCount),
    ROW(0x42F, 4, s.titleHooks.t4278_skipCount),
    ROW(0x431, 4, s.titleHooks.t4242_brightnessPercent),
    ROW(0x432, 4, s.titleHooks.t4206_flashCode),
    ROW(0x433, 4, s.titleHooks.t4206_holdFlag),
    ROW(0x434, 4, s.titleHooks.t4335_colourPercent),
    ROW(0x435, 4, s.titleHooks.t4335_strength),
    ROW(0x436, 4, s.titleHooks.t4335_flashFlags),
    ROW(0x437, 4, s.titleHooks.t4242_patternIndex),
    ROW(0x43A, 4, s.titleHooks.t4243_flashCountdown),
    ROW(0x43B, 4, s.titleHooks.t4243_flashMode),
    ROW(0x43C, 4, s.titleHooks.t4243_active),
    ROW(0x43D, 4, s.titleHooks.t4243_blinkMode),
    ROW(0x43E, 4, s.titleHooks.t4243_storeValue),
    QUICKSAVE_ONLY(0x43F, 2, s.titleHooks.t4319_fadeLevel),
    ROW(0x440, 4, s.titleHooks.t4342_flashTimer),
    ROW(0x444, 4, s.titleHooks.t4248_flashCountdown),
    ROW(0x445, 4, s.titleHooks.t4248_halveFixedColour),
    ROW(0x446, 2, s.titleHooks.t4248_sceneTimer),
    ROW(0x447, 4, s.titleHooks.t4316_flashHold),
    ROW(0x448, 4, s.titleHooks.t4316_fadeStep),
    ROW(0x449, 4, s.titleHooks.t4316_flashState),
    ROW(0x44A, 4, s.titleHooks.t4316_saved5C),
    ROW(0x44B, 4, s.titleHooks.t4316_armed),
    ROW(0x44C, 4, s.titleHooks.t4316_longHold),
    ROW(0x44D, 4, s.titleHooks.t4363_scene),
    ROW(0x44E, 4, s.titleHooks.t4363_fadeWeight),
    ROW(0x44F, 4, s.titleHooks.t4363_countdown),
    ROW(0x450, 4, s.titleHooks.t4363_passCount),
    ROW(0x451, 4, s.audio.portClearCountdown),  // the StateSaver format carries these three in the audio block
    ROW(0x452, 4, s.audio.t4363_guardFF10),
    ROW(0x453, 4, s.audio.t4363_guardFF14),
    ROW(0x454, 4, s.titleHooks.t4397_sceneTimer),
    ROW(0x455, 4, s.titleHooks.t4397_scene),
    ROW(0x456, 4, s.titleHooks.t4397_flashCount),
    ROW(0x457, 4, s.titleHooks.t4397_flashLevel),
    ROW(0x458, 2, t4397_cgramOverride(s)),
    ROW(0x459, 2, t4397_cgramColour(s)),
    ROW(0x45A, 4, s.titleHooks.t4397_mark),
    ROW(0x45B, 4, s.titleHooks.t4396_jslMark),
    ROW(0x45C, 4, s.titleHooks.t4396_flashFrames),
    ROW(0x45D, 4, s.titleHooks.t4396_flashLevel),
    ROW(0x45E, 4, s.titleHooks.t4353_flashCountdown),
    ROW(0x45F, 4, s.titleHooks.t4353_flashLevel),
    ROW(0x460, 4, s.titleHooks.t4353_scene),
    ROW(0x461, 4, s.titleHooks.t4367_blendArmed),
    ROW(0x462, 4, s.titleHooks.t4367_targetColour),
    QUICKSAVE_ONLY(0x463, 4, s.titleHooks.t4368_scene),
    QUICKSAVE_ONLY(0x464, 4, s.titleHooks.t4368_cyclePhase),
    QUICKSAVE_ONLY(0x465, 4, s.titleHooks.t4363_paletteKey),
    ROW(0x713, 4, s.interruptHoldOff),
};

#undef AT
#undef ROW
#undef QUICKSAVE_ONLY

// The rows of the hook ranges that no family names: bound to nothing, written as zeros.
const std::set<uint16_t> kUnnamedRows = {0x42C, 0x42D, 0x438, 0x439, 0x442, 0x443};

bool isHookRow(uint16_t tag) {
    return (tag >= 0x3F0 && tag <= 0x3F3) || (tag >= 0x412 && tag <= 0x465) || tag == 0x713;
}

uint32_t bytesOf(const Carried& c) {
    return uint32_t(c.width) * c.count;
}

// Fills every carried field and the whole hook record with one random pattern (`flip` gives its
// complement, so that every byte differs between the two).
class Pattern {
public:
    explicit Pattern(uint32_t seed) {
        std::mt19937 random(seed);
        for (uint8_t& byte : bytes_) byte = uint8_t(random());
    }
    uint8_t at(size_t i, bool flip) const { return uint8_t(bytes_[i % bytes_.size()] ^ (flip ? 0xFF : 0)); }

    void apply(System& s, bool flip) const {
        uint8_t* record = reinterpret_cast<uint8_t*>(&s.titleHooks);
        for (size_t i = 0; i < sizeof(TitleHookState); ++i) record[i] = at(i, flip);
        size_t n = sizeof(TitleHookState);
        for (const Carried& c : kCarried)
            if (!inRecord(s, c))
                for (uint32_t i = 0; i < bytesOf(c); ++i) c.at(s)[i] = at(n++, flip);
    }
    // The byte the pattern wrote at byte i of a field.
    uint8_t expected(System& s, const Carried& c, uint32_t i, bool flip) const {
        if (inRecord(s, c)) return at(size_t(c.at(s) - reinterpret_cast<uint8_t*>(&s.titleHooks)) + i, flip);
        size_t n = sizeof(TitleHookState);
        for (const Carried& other : kCarried) {
            if (inRecord(s, other)) continue;
            if (&other == &c) return at(n + i, flip);
            n += bytesOf(other);
        }
        return 0;
    }
    static bool inRecord(System& s, const Carried& c) {
        const uint8_t* record = reinterpret_cast<uint8_t*>(&s.titleHooks);
        return c.at(s) >= record && c.at(s) < record + sizeof(TitleHookState);
    }

private:
    std::vector<uint8_t> bytes_ = std::vector<uint8_t>(4096);
};

class HookState : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fixturemachine::loadFixtureMachine(image_));
    }
    void TearDown() override { g_kmrdEmu.Unload(); }

    // Read for each test: the load patches title 4272's ROM bytes in the buffer it is given, and the
    // machine runs from that buffer.
    fixturemachine::FixtureImage image_{zund::besideProgram(TRIGGERS_HIROM_IMAGE)};

    static System& machine() { return *KMRDEmuCore::s_system; }

    // Power-on and the emulator's reset, by name.
    static std::vector<std::pair<const char*, std::function<void()>>> powerOnAndReset() {
        return {{"power-on", [] { machine().powerOn(); }}, {"reset", [] { g_kmrdEmu.Reset(); }}};
    }

    // Pattern A in, `save`, pattern B in, `load`: every field the format carries holds A again, every
    // other byte of the record keeps B.
    void roundTrip(bool stateSaver, const std::function<std::vector<uint8_t>()>& save,
                   const std::function<bool(const std::vector<uint8_t>&)>& load,
                   const std::function<void(const std::vector<uint8_t>&, const Pattern&)>& checkStream) {
        System& s = machine();
        const Pattern pattern(stateSaver ? 9 : 98);
        pattern.apply(s, false);
        const std::vector<uint8_t> stream = save();
        ASSERT_FALSE(stream.empty());
        checkStream(stream, pattern);
        pattern.apply(s, true);
        ASSERT_TRUE(load(stream));

        std::vector<bool> carried(sizeof(TitleHookState), false);
        const uint8_t* record = reinterpret_cast<uint8_t*>(&s.titleHooks);
        for (const Carried& c : kCarried) {
            const bool isCarried = c.stateSaver || !stateSaver;
            for (uint32_t i = 0; i < bytesOf(c); ++i) {
                EXPECT_EQ(c.at(s)[i], pattern.expected(s, c, i, !isCarried))
                    << std::hex << "row " << c.tag << " byte " << i << (isCarried ? " restored" : " kept");
                if (Pattern::inRecord(s, c)) carried[size_t(c.at(s) - record) + i] = isCarried;
            }
        }
        for (size_t i = 0; i < sizeof(TitleHookState); ++i) {
            if (carried[i]) continue;
            EXPECT_EQ(record[i], pattern.at(i, true)) << "record byte " << i << " kept";
        }
    }
};

TEST_F(HookState, RowsOfTheHookStateAreBound) {
    EXPECT_EQ(quicksave::checkFieldTables(), std::vector<std::string>{});
    std::set<uint16_t> expected = kUnnamedRows;
    for (uint16_t tag = 0x5C1; tag <= 0x5CC; ++tag)
        if (quicksave::findQuickSaveRow(tag) < quicksave::kQuickSaveRowCount) expected.insert(tag);
    std::set<uint16_t> unbound;
    for (const uint16_t tag : quicksave::unboundRows())
        if (isHookRow(tag) || (tag >= 0x5C1 && tag <= 0x5CC)) unbound.insert(tag);
    EXPECT_EQ(unbound, expected);
    for (const Carried& c : kCarried) EXPECT_LT(quicksave::findQuickSaveRow(c.tag), quicksave::kQuickSaveRowCount);
}

// Each tag's chunk holds its field, big-endian, at the row's width: a field bound to another tag or
// width shows here.
TEST_F(HookState, QuickSaveCarriesEveryTaggedField) {
    System& s = machine();
    roundTrip(
        false,
        [&] {
            std::vector<uint8_t> save(quicksave::boundFor(s));
            save.resize(g_kmrdEmu.SaveData(1, save.data(), uint32_t(save.size()), 0));
            return save;
        },
        [&](const std::vector<uint8_t>& save) {
            return g_kmrdEmu.LoadData(1, save.data(), uint32_t(save.size()), 0, nullptr) == save.size();
        },
        [&](const std::vector<uint8_t>& save, const Pattern& pattern) {
            const std::vector<shell_test::QuickSaveChunk> chunks = shell_test::quickSaveChunks(save);
            for (const Carried& c : kCarried) {
                SCOPED_TRACE(::testing::Message() << std::hex << "row " << c.tag);
                const auto chunk = std::find_if(chunks.begin(), chunks.end(),
                                                [&](const shell_test::QuickSaveChunk& k) { return k.tag == c.tag; });
                ASSERT_NE(chunk, chunks.end());
                ASSERT_EQ(chunk->length, bytesOf(c));
                for (uint32_t e = 0; e < c.count; ++e)
                    for (uint32_t b = 0; b < c.width; ++b)
                        EXPECT_EQ(save[chunk->payload + e * c.width + (c.width - 1 - b)],
                                  pattern.expected(s, c, e * c.width + b, false))
                            << "element " << e << " byte " << b;
            }
            for (const shell_test::QuickSaveChunk& chunk : chunks) {
                if (kUnnamedRows.count(chunk.tag) == 0) continue;
                EXPECT_EQ(std::count(save.begin() + chunk.payload, save.begin() + chunk.payload + chunk.length, 0),
                          chunk.length)
                    << std::hex << "row " << chunk.tag;
            }
        });
}

// Block 4's hook part holds the backdrop hold (as rows 0x3F0-0x3F3); block 9 holds the hold-off, the
// two static bytes of titles 4252-4254, the eight hook bytes (rows 0x412-0x419) and 47 words (rows
// 0x42E-0x462 without 0x43F and 0x451-0x453, each widened to a little-endian word).
TEST_F(HookState, StateSaverCarriesBlocksFourAndNine) {
    System& s = machine();
    t4252_sceneCheck = 0x5A;
    t4252_backdropHeld = 0xA5;
    const uint32_t block4 = statesaver::kHeaderBytes + 105 + 131072 + 5;
    const uint32_t block9 = block4 + 279 + s.cartridgeRamSize + 8 + 8 * 34 + 19 + 30;
    const auto findCarried = [](uint16_t tag) -> const Carried* {
        for (const Carried& c : kCarried)
            if (c.tag == tag) return &c;
        return nullptr;
    };
    roundTrip(
        true,
        [&] {
            std::vector<uint8_t> stream(statesaver::capacityFor(s));
            stream.resize(g_kmrdEmu.WriteState(stream.data(), uint32_t(stream.size())));
            t4252_sceneCheck = t4252_backdropHeld = 0;
            return stream;
        },
        [&](const std::vector<uint8_t>& stream) {
            return g_kmrdEmu.LoadStateSaverData(stream.data(), uint32_t(stream.size()), 0);
        },
        [&](const std::vector<uint8_t>& stream, const Pattern& pattern) {
            // The little-endian value at `at`, `bytes` wide, against the field zero-extended.
            const auto expectAt = [&](uint32_t at, uint32_t bytes, const Carried& c, uint32_t element) {
                for (uint32_t b = 0; b < bytes; ++b) {
                    const uint8_t want = b < c.width ? pattern.expected(s, c, element * c.width + b, false) : 0;
                    EXPECT_EQ(stream[at + b], want) << std::hex << "row " << c.tag << " element " << element;
                }
            };
            uint32_t at = block4 + 10;
            for (uint16_t tag = 0x3F0; tag <= 0x3F3; ++tag) {
                const Carried& c = *findCarried(tag);
                for (uint32_t e = 0; e < c.count; ++e, at += c.width) expectAt(at, c.width, c, e);
            }
            expectAt(block9 + 14, 4, *findCarried(0x713), 0);
            EXPECT_EQ(stream[block9 + 18], 0x5A);
            EXPECT_EQ(stream[block9 + 21], 0xA5);
            for (uint16_t tag = 0x412; tag <= 0x419; ++tag) expectAt(block9 + 55 + (tag - 0x412), 1, *findCarried(tag), 0);
            at = block9 + 63;
            for (const quicksave::QuickSaveRow& row : quicksave::kQuickSaveRows) {
                if (row.tag < 0x42E || row.tag > 0x462 || row.tag == 0x43F || (row.tag >= 0x451 && row.tag <= 0x453))
                    continue;
                if (const Carried* c = findCarried(row.tag))
                    expectAt(at, 4, *c, 0);
                else
                    EXPECT_EQ(shell_test::le32(stream, at), 0u) << std::hex << "unnamed row " << row.tag;
                at += 4;
            }
            EXPECT_EQ(at, block9 + 251);
        });
    EXPECT_EQ(t4252_sceneCheck, 0x5A);
    EXPECT_EQ(t4252_backdropHeld, 0xA5);
    t4252_sceneCheck = t4252_backdropHeld = 0;
}

TEST_F(HookState, PowerOnAndResetSetOnlyThe4278Pair) {
    for (const auto& [name, run] : powerOnAndReset()) {
        SCOPED_TRACE(name);
        System& s = machine();
        Pattern(4278).apply(s, false);
        TitleHookState expected;
        std::memcpy(static_cast<void*>(&expected), &s.titleHooks, sizeof expected);
        expected.t4278_branchCount = expected.t4278_skipCount = 255;
        run();
        const uint8_t* after = reinterpret_cast<const uint8_t*>(&s.titleHooks);
        const uint8_t* want = reinterpret_cast<const uint8_t*>(&expected);
        for (size_t i = 0; i < sizeof expected; ++i) EXPECT_EQ(after[i], want[i]) << "record byte " << i;
    }
}

// The hook fields other units hold (title 4397's colour-RAM override pair in the picture unit) live on
// across power-on and reset as the record does.
TEST_F(HookState, PowerOnAndResetKeepTheFieldsOtherUnitsHold) {
    for (const auto& [name, run] : powerOnAndReset()) {
        SCOPED_TRACE(name);
        System& s = machine();
        t4397_cgramOverride(s) = 1;
        t4397_cgramColour(s) = 0x0421;
        run();
        EXPECT_EQ(t4397_cgramOverride(s), 1);
        EXPECT_EQ(t4397_cgramColour(s), 0x0421);
    }
}

// The runner counts the strength down and ends the scaling with it; the picture unit then writes
// the fixed colour as it stands.
TEST(HookStateTitle4335, ScalingEndsWithItsStrength) {
    testing::TitleRig rig(zund::besideProgram(TRIGGERS_LOROM_BIN), {.titleNumber = 4335});
    ASSERT_TRUE(rig.loaded()) << rig.error();
    rig.makeCurrent();
    TitleHookState& hooks = rig.system().titleHooks;
    hooks.t4335_colourPercent = 50;
    hooks.t4335_strength = 1;
    constexpr uint16_t kAllPlanes = 0xE0;
    rig.writeRegister(0x2132, kAllPlanes | 20);
    EXPECT_EQ(rig.system().ppu.aCgram[256], 10 | 10 << 5 | 10 << 10);  // 20 x 50 / 100
    rig.runFrames(1);
    EXPECT_EQ(hooks.t4335_strength, 0);
    EXPECT_EQ(hooks.t4335_colourPercent, 0);
    rig.writeRegister(0x2132, kAllPlanes | 20);
    EXPECT_EQ(rig.system().ppu.aCgram[256], 20 | 20 << 5 | 20 << 10);
}

}  // namespace
}  // namespace KMRD
