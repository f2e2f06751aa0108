// Family 4244: the dialog's tiles replaced only when all three runs of video RAM are the expected ones.

#include <gtest/gtest.h>

#include <span>

#include "emulator/ppu/KPPU.h"
#include "emulator/titles/families/Family4244.h"
#include "emulator/titles/tests/FamilyCases.h"

namespace KMRD::testing {
namespace family4244_tests {

using Words = std::vector<uint16_t>;

Words words(std::span<const uint8_t> bytes) {
    Words result;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) result.push_back(uint16_t(bytes[i] | bytes[i + 1] << 8));
    return result;
}

// The game's own port mode before the PHP: step 64 after the low byte, remapped.
void gamePortMode(System& sys) { KPPU::writeVramControl(sys.ppu, 0x0D); }

std::vector<HookValue> portMode(int64_t incOnHigh, int64_t step, int64_t remap) {
    return {{"increment after the high byte", [](const System& s) -> int64_t { return s.ppu.nVramIncOnHigh; }, incOnHigh},
            {"step", [](const System& s) -> int64_t { return s.ppu.nVramStepLow + s.ppu.nVramStepHigh; }, step},
            {"remap", [](const System& s) -> int64_t { return s.ppu.nVramRemap; }, remap}};
}

// Which word of the runs differs from its reference: run 0-2, word index; run -1 for none.
struct Change {
    int run = -1;
    size_t word = 0;
};

TitleCase dialog(const char* name, uint16_t title, uint32_t at, Change change) {
    std::vector<VramWords> runs = {{0x3DB0, words(titles::family4244DialogRun)},
                                   {0x1050, words(titles::family4244FirstRun)},
                                   {0x1120, words(titles::family4244SecondRun)}};
    if (change.run >= 0) runs[size_t(change.run)].words[change.word] ^= 0x0100;
    const bool replaces = change.run < 0 && at == 0x0080B9;
    std::vector<VramWords> after = runs;
    if (replaces)
        after = {{0x3DB0, words(titles::pCgx2DB_1)}, {0x1050, words(titles::pCgx005_1)}, {0x1120, words(titles::pCgx012_1)}};
    // The words either side of the runs are never written.
    for (const uint16_t edge : {0x3DAF, 0x3E30, 0x104F, 0x1060, 0x111F, 0x1130}) {
        runs.push_back({edge, {0x6B6B}});
        after.push_back({edge, {0x6B6B}});
    }
    return {.name = name,
            .title = title,
            .code = {{at, {0x08}}},
            .before = {.s = 0x01F0, .pc = at},
            .vram = std::move(runs),
            .prepare = gamePortMode,
            .expect = {.s = 0x01EF, .pc = at + 1},
            .expectVram = std::move(after),
            .hooks = replaces ? portMode(1, 2, 0) : portMode(0, 64, 3)};
}

TEST(Family4244, Cases) {
    runTitleCases({
        dialog("all three runs match: the tiles replaced, port mode $80", 4244, 0x0080B9, {}),
        dialog("title 4387", 4387, 0x0080B9, {}),
        dialog("the dialog run's last word differs", 4244, 0x0080B9, {0, 127}),
        dialog("the first small run's first word differs", 4244, 0x0080B9, {1, 0}),
        dialog("the second small run's last word differs", 4387, 0x0080B9, {2, 15}),
        dialog("PHP elsewhere", 4244, 0x0080BA, {}),
        dialog("PHP in the mirror bank $80 (24-bit form)", 4244, 0x8080B9, {}),
    });
}

TEST(Family4244, VariantsActAsTheDefaultAwayFromTheirTriggers) { expectVariantsDefaultEquivalent({4244, 4387}); }

}  // namespace family4244_tests
}  // namespace KMRD::testing
